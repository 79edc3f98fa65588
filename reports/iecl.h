#pragma once
// TiEcl: the grid conversion component of the special-reports window. The
// window uses it for one thing, the WGS84 -> national grid conversion of the
// radius search. It also carries the settings of an outside map display and
// a UDP listener whose datagrams become the GetData and MouseClick events;
// nothing in the program binds the listener or reads the settings, so they
// are plain values here.
//
//   TiEcl ecl;
//   qint32 e, n;
//   ecl.Wgs84ToGaussKrueger(45.123, 15.76542, 100.0, e, n);
#include <QColor>
#include <QObject>
#include <QString>

class QUdpSocket;

namespace flotar {

class TiEcl : public QObject
{
    Q_OBJECT
public:
    enum class TCoordTypes { GaussKrueger, LaFiD48, WGS84 };

    // The receive buffer: a longer datagram is cut to this many bytes.
    static constexpr int kDatagramLimit = 501;

    explicit TiEcl(QObject *owner = nullptr);
    ~TiEcl() override;

    // ---- settings of the outside display ---------------------------------
    bool SetPropFromReg() const { return m_setPropFromReg; }
    void setSetPropFromReg(bool on) { m_setPropFromReg = on; }
    QString IassPath, klop, RemoteHost, RemotePort;
    TCoordTypes CoordType = TCoordTypes::GaussKrueger;
    QString LLayerName;
    int LIconIASS = 0;
    QString LPoints, LToolTips;
    bool LEnableToolTtip = false;
    QString LLabelsOrder;
    bool LDrawLabels = false;
    QString LLabels;
    QColor LLabelColor = Qt::black;
    bool LLabelOnTop = false;
    bool LDrawLine = false;
    QColor LLineColor = Qt::black;
    int LLineWidth = 0;
    bool LAnimation = false;
    QString LInfo;
    bool LDraw = false;
    bool LClickAble = false;

    // ---- the conversion -----------------------------------------------------
    // The program's grid routine (utils.h): easting and northing truncated
    // toward zero; the height is taken as 100 m whatever is passed. A
    // position the routine refuses gives 0 and 0. Pure: any thread.
    void Wgs84ToGaussKrueger(long double latitude, long double longitude, long double height, qint32 &easting,
                             qint32 &northing) const;

    // Skips n + 1 delimiters and answers the text up to the next one; empty
    // when there are fewer delimiters (a field not closed by one is empty).
    // "p#q#r#": n 0 gives "q", n 1 "r", n 2 "".
    static QString GetToken(const QString &text, int n, QChar delimiter);

    // ---- the listener ---------------------------------------------------------
    // One datagram (Windows-1250 text, cut to kDatagramLimit bytes): kept in
    // ReceivedText; "|REFRESH_COMPLETE|" sets RefreshComplete to 1; every
    // datagram raises OnGetData, one with "|MOUSE_CLICK|" also OnMouseClick
    // with its third and fourth "#" fields.
    void UDPRead(const QByteArray &datagram);
    QString ReceivedText;
    int RefreshComplete = 0;
    // Owned, never bound: the program opens no port for it.
    QUdpSocket *UDPServer() const { return m_udp; }

signals:
    void OnGetData(QObject *sender, const QString &fromIP, const QString &txt);
    void OnMouseClick(QObject *sender, const QString &gx, const QString &gy);

private:
    void readPending();

    bool m_setPropFromReg = false;
    QUdpSocket *m_udp; // child of this component
};

} // namespace flotar
