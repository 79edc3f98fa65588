#pragma once
// The tracking service's interface IService0 ("Service0" in library
// "NewLibrary"), its proxy over a TcpChannel and the message settings.
#include "channel.h"
#include "wire.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace flotar::remoting {

// A message object: whether the request bodies it writes are compressed.
// Messages laid out on windows compress; the messages window's messages and
// the ad-hoc worker's, made in code, do not. Replies are read as their header
// says, whatever this setting.
class BinMessage {
public:
    explicit BinMessage(bool useCompression = true) : m_compress(useCompression) {}
    bool useCompression() const { return m_compress; }
    void setUseCompression(bool on) { m_compress = on; }

private:
    bool m_compress;
};

// Day count since 30.12.1899 (platform/base/datetime.h).
using TDateTime = double;

// The one complex type of the interface; fields stream in this order.
struct TlokacijaX {
    std::int64_t gkx = 0;
    std::int64_t gky = 0;
    QString kraj1;
    QString kraj2;
    std::int32_t layer = 0;
    QString kodanar;
    std::int32_t id = 0;
    QString Operater;
    TDateTime cas = 0;
    std::int32_t Field10 = 0;

    void Assign(const TlokacijaX &source) { *this = source; }
    bool operator==(const TlokacijaX &o) const;

    Value toValue() const;
    // Throws ProtocolError when v is not a TlokacijaX with the ten fields.
    static TlokacijaX fromValue(const Value &v);
};

// ---- operation table ------------------------------------------------------

enum class ParamDir { In, Var, Out };

struct ParamInfo {
    const char *name;
    TypeTag type;
    ParamDir dir;
};

struct OperationInfo {
    const char *name;
    std::vector<ParamInfo> params;
    std::optional<TypeTag> result;
};

// The 26 operations in declaration order, with wire names, types and
// directions. The server side uses it to read requests.
const std::vector<OperationInfo> &service0Operations();
const OperationInfo *findService0Operation(const QString &name);   // exact name

// ---- the interface --------------------------------------------------------

// Every operation runs on the caller's thread and returns when the reply has
// been read. out parameters are emptied first. Failures (no connection, read
// time-out, malformed reply, the service's exception) are thrown as
// RemotingError (ServiceError for the service's own). var parameters are
// changed only on success.
class IService0 {
public:
    static constexpr char kInterfaceId[] = "{73A4D124-553C-4F83-962E-F7C5F0775CD9}";
    virtual ~IService0() = default;

    virtual QString GetLogCnt(const QString &usr, const QString &UsrID, QString &nekaj) = 0;
    virtual QString GetData(const QString &Usr, const QString &UsrID, TDateTime LastTime, QByteArray &Data) = 0;
    virtual QString GetDataClt(const QString &usr, const QString &usrid, TDateTime lasttime, QByteArray &data) = 0;
    virtual void GetSqlData(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err) = 0;
    virtual void DodajNapravo(const QString &Usr, const QString &idnaprava, const QString &Opis, QString &err) = 0;
    virtual void NovoNarocilo(const QString &usr, const QString &kodanar, const QString &nazivkupca,
                              const QString &naslovkupca, const QString &postakupca, const QString &Datumpoteka,
                              QString &err) = 0;
    virtual void Brisinapravo(const QString &usr, const QString &idnaprava, QString &err) = 0;
    virtual void DodajNapravoNaNarocilo(const QString &usr, const QString &Idnaprava, const QString &kodanar,
                                        const QString &Poz, QString &err) = 0;
    virtual void GetNewData(const QString &usr, const QString &nar, TDateTime LastTime, QByteArray &data,
                            QString &err) = 0;
    virtual void GetNewDataCLT(const QString &usr, const QString &nar, TDateTime LastTime, QByteArray &data,
                               QString &err) = 0;
    virtual void DeleteData(const QString &Usr, const QString &Idnaprava, const QString &id1, const QString &id2,
                            QString &Err) = 0;
    virtual void WebGeslo(const QString &usr, const QString &kodanar, const QString &Geslo, QString &err) = 0;
    virtual void KillSvr(const QString &Usr, const QString &Kodanar, const QString &restart, QString &Err) = 0;
    virtual void UrediNapravo(const QString &usr, const QString &idnaprava, const QString &Opis,
                              const QString &tipnaprave, const QString &Telefonska, QString &err) = 0;
    virtual void GetStatistic(const QString &usr, QByteArray &data, QString &err) = 0;
    virtual void SetTimeDelay(std::int32_t zamik, QString &err) = 0;
    virtual void AddWebGeslo(const QString &id, const QString &opis, const QString &naslov, const QString &posta,
                             const QString &un, const QString &pw, const QString &kodanar, const QString &naprave,
                             const QString &Ip, const QString &email, QString &err) = 0;
    virtual bool ChangeIdName(const QString &ID, const QString &NewName) = 0;
    virtual bool UpdateLokacije(std::int32_t Akcija, const TlokacijaX &Lokacija, QString &Error) = 0;
    virtual void GetSqlDataClt(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err) = 0;
    virtual bool GetPostanki(const QString &Usr, TDateTime Oddat, TDateTime DoDat, QString &err) = 0;
    virtual bool GetEfektivnost(const QString &usr, TDateTime dat, const QString &par, QString &err) = 0;
    virtual bool GetDigitalIN(const QString &usr, TDateTime dat, const QString &vhod, const QString &par,
                              QString &err) = 0;
    virtual std::int32_t ExecSQL(const QString &Usr, const QString &Sql) = 0;
    virtual void LoginFlotar(const QString &un, const QString &pw, const QString &info, QByteArray &data,
                             QString &err) = 0;
    virtual QString PostFile(const QByteArray &Data, const QString &PrtID) = 0;
};

using IService0Ptr = std::shared_ptr<IService0>;

// The proxy: holds the message and the channel it was made on (both must
// outlive it); the channel's host may change between calls.
class TService0_Proxy : public IService0 {
public:
    TService0_Proxy(BinMessage &message, TcpChannel &channel) : m_message(message), m_channel(channel) {}

    static QString InterfaceName() { return QStringLiteral("Service0"); }

    // Sends one request: inputs are the In and Var values in declaration
    // order; the answer is "Result" (when the operation has one) followed by
    // the Var and Out values in declaration order, each checked for its type.
    std::vector<Value> call(const OperationInfo &op, std::vector<Value> inputs);

    QString GetLogCnt(const QString &usr, const QString &UsrID, QString &nekaj) override;
    QString GetData(const QString &Usr, const QString &UsrID, TDateTime LastTime, QByteArray &Data) override;
    QString GetDataClt(const QString &usr, const QString &usrid, TDateTime lasttime, QByteArray &data) override;
    void GetSqlData(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err) override;
    void DodajNapravo(const QString &Usr, const QString &idnaprava, const QString &Opis, QString &err) override;
    void NovoNarocilo(const QString &usr, const QString &kodanar, const QString &nazivkupca, const QString &naslovkupca,
                      const QString &postakupca, const QString &Datumpoteka, QString &err) override;
    void Brisinapravo(const QString &usr, const QString &idnaprava, QString &err) override;
    void DodajNapravoNaNarocilo(const QString &usr, const QString &Idnaprava, const QString &kodanar,
                                const QString &Poz, QString &err) override;
    void GetNewData(const QString &usr, const QString &nar, TDateTime LastTime, QByteArray &data,
                    QString &err) override;
    void GetNewDataCLT(const QString &usr, const QString &nar, TDateTime LastTime, QByteArray &data,
                       QString &err) override;
    void DeleteData(const QString &Usr, const QString &Idnaprava, const QString &id1, const QString &id2,
                    QString &Err) override;
    void WebGeslo(const QString &usr, const QString &kodanar, const QString &Geslo, QString &err) override;
    void KillSvr(const QString &Usr, const QString &Kodanar, const QString &restart, QString &Err) override;
    void UrediNapravo(const QString &usr, const QString &idnaprava, const QString &Opis, const QString &tipnaprave,
                      const QString &Telefonska, QString &err) override;
    void GetStatistic(const QString &usr, QByteArray &data, QString &err) override;
    void SetTimeDelay(std::int32_t zamik, QString &err) override;
    void AddWebGeslo(const QString &id, const QString &opis, const QString &naslov, const QString &posta,
                     const QString &un, const QString &pw, const QString &kodanar, const QString &naprave,
                     const QString &Ip, const QString &email, QString &err) override;
    bool ChangeIdName(const QString &ID, const QString &NewName) override;
    bool UpdateLokacije(std::int32_t Akcija, const TlokacijaX &Lokacija, QString &Error) override;
    void GetSqlDataClt(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err) override;
    bool GetPostanki(const QString &Usr, TDateTime Oddat, TDateTime DoDat, QString &err) override;
    bool GetEfektivnost(const QString &usr, TDateTime dat, const QString &par, QString &err) override;
    bool GetDigitalIN(const QString &usr, TDateTime dat, const QString &vhod, const QString &par,
                      QString &err) override;
    std::int32_t ExecSQL(const QString &Usr, const QString &Sql) override;
    void LoginFlotar(const QString &un, const QString &pw, const QString &info, QByteArray &data,
                     QString &err) override;
    QString PostFile(const QByteArray &Data, const QString &PrtID) override;

private:
    BinMessage &m_message;
    TcpChannel &m_channel;
};

class CoService0 {
public:
    // A new proxy on message and channel; the caller owns the reference.
    static IService0Ptr Create(BinMessage &message, TcpChannel &channel);
};

// The server-side view of a request: checks that it names library
// "NewLibrary", interface "Service0" and a known operation, and that the
// parameters are the operation's In and Var parameters by name and type.
// Returns the operation; throws ProtocolError naming the problem.
const OperationInfo &checkService0Request(const Message &request);

} // namespace flotar::remoting
