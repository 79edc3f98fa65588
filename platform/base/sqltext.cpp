#include "sqltext.h"

namespace flotar {

QString sqlQuote(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        out += c;
        if (c == QLatin1Char('\''))
            out += QLatin1Char('\'');
    }
    out += QLatin1Char('\'');
    return out;
}

} // namespace flotar
