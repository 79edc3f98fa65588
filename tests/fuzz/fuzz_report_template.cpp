// The report template reader on arbitrary text: it either reads a template
// or names a fault with a line inside the text, and never crashes.
#include "reporttemplate.h"

#include <QString>

#include <cstdlib>

using namespace flotar::report;

namespace {

// Lines as an XML reader counts them: LF, CR LF and a lone CR each end one.
qsizetype lineCount(const QString &text)
{
    qsizetype n = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool crOnly = text[i] == QLatin1Char('\r') && (i + 1 == text.size() || text[i + 1] != QLatin1Char('\n'));
        if (text[i] == QLatin1Char('\n') || crOnly)
            ++n;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    ReportTemplate t;
    TemplateError e;
    if (ReportTemplate::parse(source, &t, &e)) {
        if (t.page.width() <= t.marginLeft + t.marginRight || t.page.height() <= t.marginTop + t.marginBottom)
            std::abort();
    } else {
        if (e.message.isEmpty() || e.line < 0 || e.line > lineCount(source) || !t.isEmpty())
            std::abort();
    }
    TemplateText text;
    QString err;
    if (!TemplateText::compile(source, &text, &err) && err.isEmpty())
        std::abort();
    return 0;
}
