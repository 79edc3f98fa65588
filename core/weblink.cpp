#include "weblink.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace flotar {

QUrl WebAddress(const QString &caption)
{
    const QString text = caption.trimmed();
    if (text.isEmpty())
        return QUrl();
    // A scheme is letters, digits, "+", "-", "." before "://" or before a
    // ":" that no digit follows ("host:8080" is a host with a port).
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const QRegularExpressionMatch m = scheme.match(text);
    const QString address = m.hasMatch() ? text : QStringLiteral("http://") + text;
    const QUrl url(address, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    if (!url.isValid() || (s != QLatin1String("http") && s != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

bool IsLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

} // namespace flotar
