#pragma once
// XML documents whose DTD declares entities: expanded, each would take
// hundreds of megabytes; a reader must refuse them at the DTD.
#include <QByteArray>
#include <QString>

#include <sys/resource.h>

#include <vector>

namespace hostilexml {

struct Document
{
    const char *what;
    QByteArray xml;
};

// Each DTD in front of body, where every "@" of body stands for the
// references that blow the document up.
inline std::vector<Document> documents(const QByteArray &root, const QByteArray &body)
{
    const QByteArray big = QByteArray(4000, 'A');
    QByteArray many;
    for (int i = 0; i < 50000; ++i)
        many += "&e;";
    QByteArray laughs = "<!ENTITY e0 \"" + QByteArray(100, 'L') + "\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY e" + QByteArray::number(i) + " \"" + QByteArray("&e" + QByteArray::number(i - 1) + ";").repeated(10)
                  + "\">";
    laughs += "<!ENTITY e \"&e9;\">";
    const auto doc = [&](const QByteArray &dtd, const QByteArray &refs) {
        QByteArray b = body;
        return "<?xml version=\"1.0\"?>\n<!DOCTYPE " + root + " [\n" + dtd + "\n]>\n" + b.replace("@", refs) + "\n";
    };
    return {
        {"one entity referenced 50,000 times", doc("<!ENTITY e \"" + big + "\">", many)},
        {"nested entities", doc(laughs, "&e;&e;&e;&e;")},
        {"a parameter entity", doc("<!ENTITY % p \"" + big + "\">", "")},
        {"an external entity", doc("<!ENTITY e SYSTEM \"file:///etc/passwd\">", "&e;")},
    };
}

// The process's peak resident size so far, in megabytes.
inline long peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

} // namespace hostilexml
