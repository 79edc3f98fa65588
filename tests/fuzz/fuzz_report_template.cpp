// The report template reader on arbitrary text: it either reads a template
// or names a fault with a line inside the text, and never crashes.
#include "reporttemplate.h"

#include <QString>

#include <cstdlib>

using namespace flotar::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportTemplate t;
    TemplateError e;
    if (ReportTemplate::parse(source, &t, &e)) {
        if (t.page.width() <= t.marginLeft + t.marginRight || t.page.height() <= t.marginTop + t.marginBottom)
            std::abort();
    } else {
        // XML counts a lone CR as a line break too.
        const qsizetype lines = QString(source).replace(QLatin1String("\r\n"), QLatin1String("\n"))
                                    .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                    .count(QLatin1Char('\n'))
                                + 1;
        if (e.message.isEmpty() || e.line < 0 || e.line > lines || !t.isEmpty())
            std::abort();
    }
    TemplateText text;
    QString err;
    if (!TemplateText::compile(source, &text, &err) && err.isEmpty())
        std::abort();
    return 0;
}
