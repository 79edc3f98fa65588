#include "weblink.h"

#include "debuglog.h"
#include "langhooks.h"

#include <QDesktopServices>
#include <QDir>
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

std::function<bool(const QUrl &)> DesktopOpen = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

void OpenWrittenFile(const QString &path, const std::function<void(const QString &)> &tell)
{
    if (path.isEmpty())
        return;
    if (DesktopOpen && DesktopOpen(QUrl::fromLocalFile(path)))
        return;
    WriteDebugLog(QStringLiteral(" flotar.. no program opens ") + path);
    if (tell)
        tell(WrittenFileText(path));
}

void OpenWebAddress(const QUrl &url, const std::function<void(const QString &)> &tell)
{
    if (!url.isValid())
        return;
    if (DesktopOpen && DesktopOpen(url))
        return;
    WriteDebugLog(QStringLiteral(" flotar.. no program opens ") + url.toString());
    if (tell)
        tell(UrlNotOpenedText(url));
}

QString UrlNotOpenedText(const QUrl &url)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("urlNotOpened"), url.toString(),
                    QStringLiteral("Naslova ni mogoče odpreti: <par>"));
}

QString LinkRefusedText(const QString &link)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("linkRefused"), link.trimmed(),
                    QStringLiteral("Povezava ni spletni naslov, zato je zavrnjena: <par>"));
}

QString WrittenFileText(const QString &path)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("fileWritten"), QDir::toNativeSeparators(path),
                    QStringLiteral("Datoteke ni mogoče odpreti, shranjena je: <par>"));
}

} // namespace flotar
