/*
 * A QObject that passes grid conversion to the shared routine and turns each datagram on its owned
 * UDP socket into OnGetData, and click messages also into OnMouseClick. The socket's readyRead
 * drives readPending, which hands every queued datagram to UDPRead.
 */
#include "iecl.h"

#include "cp1250.h"
#include "utils.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace flotar {

TiEcl::TiEcl(QObject *owner)
    : QObject(owner), m_udp(new QUdpSocket(this))
{
    m_udp->setObjectName(QStringLiteral("UDPServer"));
    connect(m_udp, &QUdpSocket::readyRead, this, &TiEcl::readPending);
}

TiEcl::~TiEcl() = default;

void TiEcl::Wgs84ToGaussKrueger(long double latitude, long double longitude, long double height, qint32 &easting,
                                qint32 &northing) const
{
    ::flotar::Wgs84ToGaussKrueger(latitude, longitude, height, easting, northing);
}

QString TiEcl::GetToken(const QString &text, int n, QChar delimiter)
{
    qsizetype at = 0;
    // skipped runs from 0 to n, so n + 1 delimiters are passed: in "p#q#r#" with n 0 the loop
    // stops after the first "#" and reads "q".
    for (int skipped = 0; skipped <= n; ++skipped) {
        const qsizetype next = text.indexOf(delimiter, at);
        if (next < 0)
            return QString();
        at = next + 1;
    }
    const qsizetype end = text.indexOf(delimiter, at);
    return end < 0 ? QString() : text.mid(at, end - at);
}

void TiEcl::UDPRead(const QByteArray &datagram)
{
    ReceivedText = fromCp1250(datagram.left(kDatagramLimit));
    if (ReceivedText.contains(QLatin1String("|REFRESH_COMPLETE|")))
        RefreshComplete = 1;
    emit OnGetData(m_udp, QString(), ReceivedText);
    if (ReceivedText.contains(QLatin1String("|MOUSE_CLICK|")))
        emit OnMouseClick(m_udp, GetToken(ReceivedText, 1, QLatin1Char('#')),
                          GetToken(ReceivedText, 2, QLatin1Char('#')));
}

void TiEcl::readPending()
{
    // Drains the whole queue, since one readyRead can stand for several datagrams.
    while (m_udp->hasPendingDatagrams())
        UDPRead(m_udp->receiveDatagram(kDatagramLimit).data());
}

} // namespace flotar
