#include "numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>

namespace flotar {

QString formatFloat(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde±x
    char buf[40];
    // the digits printf's "%.14e" gives, without its locale and format parsing
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
    *r.ptr = '\0';
    const bool negative = buf[0] == '-';
    const char *p = buf + (negative ? 1 : 0);
    std::string digits;
    digits += p[0];
    const char *q = p + 2; // skip "d."
    while (*q && *q != 'e')
        digits += *q++;
    const int exp10 = std::atoi(q + 1); // value = d.ddd x 10^exp10
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int e = exp10 + 1; // value = 0.dddd x 10^e

    std::string out = negative ? "-" : "";
    if (e > 15 || e < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exp10);
    } else if (e <= 0) {
        out += "0.";
        out.append(size_t(-e), '0');
        out += digits;
    } else if (size_t(e) >= digits.size()) {
        out += digits;
        out.append(size_t(e) - digits.size(), '0');
    } else {
        out += digits.substr(0, size_t(e));
        out += '.';
        out += digits.substr(size_t(e));
    }
    return QString::fromLatin1(out.c_str());
}

double parseFloat(const QString &text, bool *ok)
{
    const QByteArray s = text.trimmed().toLatin1();
    bool good = !s.isEmpty();
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            good = false;
    double v = 0;
    if (good) {
        char *end = nullptr;
        v = std::strtod(s.constData(), &end);
        good = end && *end == '\0' && std::isfinite(v);
    }
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

} // namespace flotar
