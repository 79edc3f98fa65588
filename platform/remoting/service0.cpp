/*
 * Describes every operation of the interface in a table of parameter names, types and directions,
 * and drives both sides from it. On the client, each proxy method passes its In and Var arguments
 * to call(). call() builds a request, sends it over the channel and returns the Result, Var and
 * Out values of the reply in table order; the method then unpacks them by index. On the server,
 * checkService0Request checks a decoded request against the same table. TlokacijaX converts to and
 * from the one complex value, with a field order that toValue and fromValue both fix.
 */
#include "service0.h"

#include <utility>

namespace flotar::remoting {

namespace {

constexpr TypeTag S = TypeTag::String;
constexpr TypeTag I = TypeTag::Integer;
constexpr TypeTag D = TypeTag::DateTime;
constexpr TypeTag B = TypeTag::Binary;
constexpr ParamDir In = ParamDir::In;
constexpr ParamDir Var = ParamDir::Var;
constexpr ParamDir Out = ParamDir::Out;

// Row order is significant. The proxy sends In and Var values and reads Var and Out values in this
// order, and the server checks request parameters by position against it. Names are compared
// exactly, so letter case is part of the wire format: GetData uses "Usr" while GetDataClt uses
// "usr". std::nullopt means the reply has no "Result" parameter.
std::vector<OperationInfo> makeOperations()
{
    return {
        {"GetLogCnt", {{"usr", S, In}, {"UsrID", S, In}, {"nekaj", S, Out}}, S},
        {"GetData", {{"Usr", S, In}, {"UsrID", S, In}, {"LastTime", D, In}, {"Data", B, Var}}, S},
        {"GetDataClt", {{"usr", S, In}, {"usrid", S, In}, {"lasttime", D, In}, {"data", B, Var}}, S},
        {"GetSqlData", {{"Usr", S, In}, {"Sql", S, In}, {"Data", B, Var}, {"err", S, Out}}, std::nullopt},
        {"DodajNapravo", {{"Usr", S, In}, {"idnaprava", S, In}, {"Opis", S, In}, {"err", S, Out}}, std::nullopt},
        {"NovoNarocilo",
         {{"usr", S, In}, {"kodanar", S, In}, {"nazivkupca", S, In}, {"naslovkupca", S, In}, {"postakupca", S, In},
          {"Datumpoteka", S, In}, {"err", S, Out}},
         std::nullopt},
        {"Brisinapravo", {{"usr", S, In}, {"idnaprava", S, In}, {"err", S, Out}}, std::nullopt},
        {"DodajNapravoNaNarocilo",
         {{"usr", S, In}, {"Idnaprava", S, In}, {"kodanar", S, In}, {"Poz", S, In}, {"err", S, Out}},
         std::nullopt},
        {"GetNewData",
         {{"usr", S, In}, {"nar", S, In}, {"LastTime", D, In}, {"data", B, Var}, {"err", S, Out}},
         std::nullopt},
        {"GetNewDataCLT",
         {{"usr", S, In}, {"nar", S, In}, {"LastTime", D, In}, {"data", B, Var}, {"err", S, Out}},
         std::nullopt},
        {"DeleteData",
         {{"Usr", S, In}, {"Idnaprava", S, In}, {"id1", S, In}, {"id2", S, In}, {"Err", S, Out}},
         std::nullopt},
        {"WebGeslo", {{"usr", S, In}, {"kodanar", S, In}, {"Geslo", S, In}, {"err", S, Out}}, std::nullopt},
        {"KillSvr", {{"Usr", S, In}, {"Kodanar", S, In}, {"restart", S, In}, {"Err", S, Out}}, std::nullopt},
        {"UrediNapravo",
         {{"usr", S, In}, {"idnaprava", S, In}, {"Opis", S, In}, {"tipnaprave", S, In}, {"Telefonska", S, In},
          {"err", S, Out}},
         std::nullopt},
        {"GetStatistic", {{"usr", S, In}, {"data", B, Var}, {"err", S, Var}}, std::nullopt},
        {"SetTimeDelay", {{"zamik", I, In}, {"err", S, Var}}, std::nullopt},
        {"AddWebGeslo",
         {{"id", S, In}, {"opis", S, In}, {"naslov", S, In}, {"posta", S, In}, {"un", S, In}, {"pw", S, In},
          {"kodanar", S, In}, {"naprave", S, In}, {"Ip", S, In}, {"email", S, In}, {"err", S, Var}},
         std::nullopt},
        {"ChangeIdName", {{"ID", S, In}, {"NewName", S, In}}, TypeTag::Boolean},
        {"UpdateLokacije", {{"Akcija", I, In}, {"Lokacija", TypeTag::Complex, In}, {"Error", S, Var}},
         TypeTag::Boolean},
        {"GetSqlDataClt", {{"Usr", S, In}, {"Sql", S, In}, {"Data", B, Var}, {"err", S, Out}}, std::nullopt},
        {"GetPostanki", {{"Usr", S, In}, {"Oddat", D, In}, {"DoDat", D, In}, {"err", S, Out}}, TypeTag::Boolean},
        {"GetEfektivnost", {{"usr", S, In}, {"dat", D, In}, {"par", S, In}, {"err", S, Out}}, TypeTag::Boolean},
        {"GetDigitalIN", {{"usr", S, In}, {"dat", D, In}, {"vhod", S, In}, {"par", S, In}, {"err", S, Out}},
         TypeTag::Boolean},
        {"ExecSQL", {{"Usr", S, In}, {"Sql", S, In}}, I},
        {"LoginFlotar",
         {{"un", S, In}, {"pw", S, In}, {"info", S, In}, {"data", B, Var}, {"err", S, Out}},
         std::nullopt},
        {"PostFile", {{"Data", B, In}, {"PrtID", S, In}}, S},
    };
}

const OperationInfo &op(const char *name)
{
    // Callers pass names from the table; findService0Operation returns null for any other name.
    return *findService0Operation(QString::fromLatin1(name));
}

std::string quoted(const QString &s)
{
    // Used only to build ProtocolError texts; quotes inside s are left as they are.
    return "\"" + s.toStdString() + "\"";
}

// std::get throws std::bad_variant_access when the value holds another alternative. call() has
// already checked each reply value's tag, so these succeed on what it returns.
const QString &str(const Value &v) { return std::get<QString>(v); }
const QByteArray &bin(const Value &v) { return std::get<QByteArray>(v); }
bool boolean(const Value &v) { return std::get<bool>(v); }
std::int32_t integer(const Value &v) { return std::get<std::int32_t>(v); }

} // namespace

const std::vector<OperationInfo> &service0Operations()
{
    // A function-local static is initialised once, thread-safely, on first use. The pointers
    // findService0Operation returns therefore stay valid for the program's lifetime.
    static const std::vector<OperationInfo> ops = makeOperations();
    return ops;
}

const OperationInfo *findService0Operation(const QString &name)
{
    // Linear search with a case-sensitive match; the first row with the name wins.
    for (const OperationInfo &o : service0Operations())
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

// ---- TlokacijaX -----------------------------------------------------------

bool TlokacijaX::operator==(const TlokacijaX &o) const
{
    // cas is a double and is compared with ==.
    return gkx == o.gkx && gky == o.gky && kraj1 == o.kraj1 && kraj2 == o.kraj2 && layer == o.layer
        && kodanar == o.kodanar && id == o.id && Operater == o.Operater && cas == o.cas && Field10 == o.Field10;
}

Value TlokacijaX::toValue() const
{
    auto c = std::make_shared<Complex>();
    c->typeName = QStringLiteral("TlokacijaX");
    // The field order is the one fromValue checks. cas is wrapped in DateTime so that it carries
    // the DateTime tag expected at position 9.
    c->fields = {{"gkx", gkx},         {"gky", gky},          {"kraj1", kraj1}, {"kraj2", kraj2},
                 {"layer", layer},     {"kodanar", kodanar},  {"id", id},       {"Operater", Operater},
                 {"cas", DateTime{cas}}, {"Field10", Field10}};
    return ComplexPtr(std::move(c));
}

TlokacijaX TlokacijaX::fromValue(const Value &v)
{
    const ComplexPtr *cp = std::get_if<ComplexPtr>(&v);
    // A null ComplexPtr is rejected along with any other type name.
    if (!cp || !*cp || (*cp)->typeName != QLatin1String("TlokacijaX"))
        throw ProtocolError("value is not a TlokacijaX");
    const Params &f = (*cp)->fields;
    // gkx and gky travel as 64-bit integers; every field is checked by position, name and tag.
    static const std::pair<const char *, TypeTag> layout[] = {
        {"gkx", TypeTag::Int64},     {"gky", TypeTag::Int64},    {"kraj1", S}, {"kraj2", S}, {"layer", I},
        {"kodanar", S},              {"id", I},                  {"Operater", S}, {"cas", D}, {"Field10", I}};
    // The count is checked first, so the loop below can index ten fields.
    if (f.size() != 10)
        throw ProtocolError("TlokacijaX has " + std::to_string(f.size()) + " fields, expected 10");
    // The index in the message is one-based. Example: a third field named "x" gives "TlokacijaX
    // field 3 is "x" (...), expected "kraj1" (...)".
    for (size_t i = 0; i < 10; ++i)
        if (f[i].name != QLatin1String(layout[i].first) || tagOf(f[i].value) != layout[i].second)
            throw ProtocolError("TlokacijaX field " + std::to_string(i + 1) + " is " + quoted(f[i].name) + " ("
                                + typeTagName(tagOf(f[i].value)) + "), expected \"" + layout[i].first + "\" ("
                                + typeTagName(layout[i].second) + ")");
    TlokacijaX x;
    // These std::get calls cannot throw, because the loop has verified every tag.
    x.gkx = std::get<std::int64_t>(f[0].value);
    x.gky = std::get<std::int64_t>(f[1].value);
    x.kraj1 = str(f[2].value);
    x.kraj2 = str(f[3].value);
    x.layer = integer(f[4].value);
    x.kodanar = str(f[5].value);
    x.id = integer(f[6].value);
    x.Operater = str(f[7].value);
    // Only the day count of the DateTime is kept.
    x.cas = std::get<DateTime>(f[8].value).days;
    x.Field10 = integer(f[9].value);
    return x;
}

// ---- proxy ----------------------------------------------------------------

std::vector<Value> TService0_Proxy::call(const OperationInfo &info, std::vector<Value> inputs)
{
    Message request;
    request.kind = MessageKind::Request;
    request.library = QString::fromLatin1(kLibraryName);
    request.interfaceName = InterfaceName();
    request.operation = QString::fromLatin1(info.name);
    // Walks the table and skips Out parameters, since the caller sends no value for them. Each
    // remaining parameter takes the next input, which must carry the table's type. For
    // GetStatistic, inputs {usr, data, err} map to usr (In), data (Var) and err (Var). A missing
    // or mistyped input throws before anything is sent; inputs beyond the last one are ignored.
    size_t next = 0;
    for (const ParamInfo &p : info.params) {
        if (p.dir == ParamDir::Out)
            continue;
        if (next >= inputs.size() || tagOf(inputs[next]) != p.type)
            throw ProtocolError(std::string("internal: wrong input for ") + info.name + "." + p.name);
        request.params.push_back({QString::fromLatin1(p.name), std::move(inputs[next++])});
    }

    // Request compression follows the BinMessage setting.
    const QByteArray replyFrame = m_channel.dispatch(encodeFrame(request, m_message.useCompression()));
    // A ProtocolError, meaning a reply that is malformed or does not match, closes the channel
    // before it propagates.
    try {
        Message reply = decodeFrame(replyFrame);
        if (reply.kind == MessageKind::Exception)
            throw ServiceError(reply.exceptionClass, reply.exceptionMessage);
        if (reply.kind != MessageKind::Reply)
            throw ProtocolError(std::string("answer to ") + info.name + " is not a reply");
        // The echoed operation must match, so a reply to a different request is not accepted.
        if (reply.operation != request.operation)
            throw ProtocolError(std::string("answer to ") + info.name + " names the operation "
                                + quoted(reply.operation));
        std::vector<Value> out;
        // Looks each expected value up by name with findParam and checks its tag. The output order
        // is "Result" first, then Var and Out in table order; for GetLogCnt, out is {Result,
        // nekaj}.
        auto take = [&](const char *name, TypeTag type) {
            const Param *p = findParam(reply.params, QString::fromLatin1(name));
            if (!p)
                throw ProtocolError(std::string("reply to ") + info.name + " lacks the parameter \"" + name + "\"");
            if (tagOf(p->value) != type)
                throw ProtocolError(std::string("reply to ") + info.name + ": parameter \"" + name + "\" is "
                                    + typeTagName(tagOf(p->value)) + ", expected " + typeTagName(type));
            out.push_back(p->value);
        };
        if (info.result)
            take("Result", *info.result);
        for (const ParamInfo &p : info.params)
            if (p.dir != ParamDir::In)
                take(p.name, p.type);
        return out;
    } catch (const ProtocolError &) {
        m_channel.close();
        throw;
    }
}

QString TService0_Proxy::GetLogCnt(const QString &usr, const QString &UsrID, QString &nekaj)
{
    // The Out parameter is emptied before the call, so it stays empty if the call throws.
    nekaj.clear();
    auto r = call(op("GetLogCnt"), {usr, UsrID});
    nekaj = str(r[1]);
    return str(r[0]);
}

QString TService0_Proxy::GetData(const QString &Usr, const QString &UsrID, TDateTime LastTime, QByteArray &Data)
{
    // Data is Var: its current value is sent and replaced only if the call returns. r[0] is Result
    // and r[1] is Data.
    auto r = call(op("GetData"), {Usr, UsrID, DateTime{LastTime}, Data});
    Data = bin(r[1]);
    return str(r[0]);
}

QString TService0_Proxy::GetDataClt(const QString &usr, const QString &usrid, TDateTime lasttime, QByteArray &data)
{
    auto r = call(op("GetDataClt"), {usr, usrid, DateTime{lasttime}, data});
    data = bin(r[1]);
    return str(r[0]);
}

void TService0_Proxy::GetSqlData(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err)
{
    err.clear();
    // There is no Result here, so r[0] is Data and r[1] is err.
    auto r = call(op("GetSqlData"), {Usr, Sql, Data});
    Data = bin(r[0]);
    err = str(r[1]);
}

void TService0_Proxy::DodajNapravo(const QString &Usr, const QString &idnaprava, const QString &Opis, QString &err)
{
    err.clear();
    // With no Result and no Var parameter, err is the only value returned.
    err = str(call(op("DodajNapravo"), {Usr, idnaprava, Opis})[0]);
}

void TService0_Proxy::NovoNarocilo(const QString &usr, const QString &kodanar, const QString &nazivkupca,
                                   const QString &naslovkupca, const QString &postakupca, const QString &Datumpoteka,
                                   QString &err)
{
    err.clear();
    err = str(call(op("NovoNarocilo"), {usr, kodanar, nazivkupca, naslovkupca, postakupca, Datumpoteka})[0]);
}

void TService0_Proxy::Brisinapravo(const QString &usr, const QString &idnaprava, QString &err)
{
    err.clear();
    err = str(call(op("Brisinapravo"), {usr, idnaprava})[0]);
}

void TService0_Proxy::DodajNapravoNaNarocilo(const QString &usr, const QString &Idnaprava, const QString &kodanar,
                                             const QString &Poz, QString &err)
{
    err.clear();
    err = str(call(op("DodajNapravoNaNarocilo"), {usr, Idnaprava, kodanar, Poz})[0]);
}

void TService0_Proxy::GetNewData(const QString &usr, const QString &nar, TDateTime LastTime, QByteArray &data,
                                 QString &err)
{
    err.clear();
    auto r = call(op("GetNewData"), {usr, nar, DateTime{LastTime}, data});
    data = bin(r[0]);
    err = str(r[1]);
}

void TService0_Proxy::GetNewDataCLT(const QString &usr, const QString &nar, TDateTime LastTime, QByteArray &data,
                                    QString &err)
{
    err.clear();
    auto r = call(op("GetNewDataCLT"), {usr, nar, DateTime{LastTime}, data});
    data = bin(r[0]);
    err = str(r[1]);
}

void TService0_Proxy::DeleteData(const QString &Usr, const QString &Idnaprava, const QString &id1, const QString &id2,
                                 QString &Err)
{
    Err.clear();
    Err = str(call(op("DeleteData"), {Usr, Idnaprava, id1, id2})[0]);
}

void TService0_Proxy::WebGeslo(const QString &usr, const QString &kodanar, const QString &Geslo, QString &err)
{
    err.clear();
    err = str(call(op("WebGeslo"), {usr, kodanar, Geslo})[0]);
}

void TService0_Proxy::KillSvr(const QString &Usr, const QString &Kodanar, const QString &restart, QString &Err)
{
    Err.clear();
    Err = str(call(op("KillSvr"), {Usr, Kodanar, restart})[0]);
}

void TService0_Proxy::UrediNapravo(const QString &usr, const QString &idnaprava, const QString &Opis,
                                   const QString &tipnaprave, const QString &Telefonska, QString &err)
{
    err.clear();
    err = str(call(op("UrediNapravo"), {usr, idnaprava, Opis, tipnaprave, Telefonska})[0]);
}

void TService0_Proxy::GetStatistic(const QString &usr, QByteArray &data, QString &err)
{
    // err is Var here, not Out, so it is not cleared; its current text is sent and replaced from
    // r[1].
    auto r = call(op("GetStatistic"), {usr, data, err});
    data = bin(r[0]);
    err = str(r[1]);
}

void TService0_Proxy::SetTimeDelay(std::int32_t zamik, QString &err)
{
    // There is no Result, so r[0] is the Var err.
    err = str(call(op("SetTimeDelay"), {zamik, err})[0]);
}

void TService0_Proxy::AddWebGeslo(const QString &id, const QString &opis, const QString &naslov, const QString &posta,
                                  const QString &un, const QString &pw, const QString &kodanar, const QString &naprave,
                                  const QString &Ip, const QString &email, QString &err)
{
    // No Result here either, so index 0 is the Var err.
    err = str(call(op("AddWebGeslo"), {id, opis, naslov, posta, un, pw, kodanar, naprave, Ip, email, err})[0]);
}

bool TService0_Proxy::ChangeIdName(const QString &ID, const QString &NewName)
{
    return boolean(call(op("ChangeIdName"), {ID, NewName})[0]);
}

bool TService0_Proxy::UpdateLokacije(std::int32_t Akcija, const TlokacijaX &Lokacija, QString &Error)
{
    // Lokacija goes out as the complex value. r[0] is the Boolean Result and r[1] is Error.
    auto r = call(op("UpdateLokacije"), {Akcija, Lokacija.toValue(), Error});
    Error = str(r[1]);
    return boolean(r[0]);
}

void TService0_Proxy::GetSqlDataClt(const QString &Usr, const QString &Sql, QByteArray &Data, QString &err)
{
    err.clear();
    auto r = call(op("GetSqlDataClt"), {Usr, Sql, Data});
    Data = bin(r[0]);
    err = str(r[1]);
}

bool TService0_Proxy::GetPostanki(const QString &Usr, TDateTime Oddat, TDateTime DoDat, QString &err)
{
    err.clear();
    // The Boolean Result comes first, so err is at r[1].
    auto r = call(op("GetPostanki"), {Usr, DateTime{Oddat}, DateTime{DoDat}});
    err = str(r[1]);
    return boolean(r[0]);
}

bool TService0_Proxy::GetEfektivnost(const QString &usr, TDateTime dat, const QString &par, QString &err)
{
    err.clear();
    auto r = call(op("GetEfektivnost"), {usr, DateTime{dat}, par});
    err = str(r[1]);
    return boolean(r[0]);
}

bool TService0_Proxy::GetDigitalIN(const QString &usr, TDateTime dat, const QString &vhod, const QString &par,
                                   QString &err)
{
    err.clear();
    auto r = call(op("GetDigitalIN"), {usr, DateTime{dat}, vhod, par});
    err = str(r[1]);
    return boolean(r[0]);
}

std::int32_t TService0_Proxy::ExecSQL(const QString &Usr, const QString &Sql)
{
    // The single value is the Integer Result.
    return integer(call(op("ExecSQL"), {Usr, Sql})[0]);
}

void TService0_Proxy::LoginFlotar(const QString &un, const QString &pw, const QString &info, QByteArray &data,
                                  QString &err)
{
    err.clear();
    auto r = call(op("LoginFlotar"), {un, pw, info, data});
    data = bin(r[0]);
    err = str(r[1]);
}

QString TService0_Proxy::PostFile(const QByteArray &Data, const QString &PrtID)
{
    // Data is In here: it is sent and never written back.
    return str(call(op("PostFile"), {Data, PrtID})[0]);
}

IService0Ptr CoService0::Create(BinMessage &message, TcpChannel &channel)
{
    // The proxy keeps references to message and channel.
    return std::make_shared<TService0_Proxy>(message, channel);
}

// ---- server side ----------------------------------------------------------

const OperationInfo &checkService0Request(const Message &request)
{
    // Checks the request in table order. The parameters must be exactly the operation's In and Var
    // parameters, in order, with matching names and tags.
    if (request.kind != MessageKind::Request)
        throw ProtocolError("the message is not a request");
    if (request.library != QLatin1String(kLibraryName))
        throw ProtocolError("unknown library " + quoted(request.library));
    if (request.interfaceName != QLatin1String(kInterfaceName))
        throw ProtocolError("unknown interface " + quoted(request.interfaceName));
    const OperationInfo *info = findService0Operation(request.operation);
    if (!info)
        throw ProtocolError("unknown operation " + quoted(request.operation));
    size_t i = 0;
    for (const ParamInfo &p : info->params) {
        if (p.dir == ParamDir::Out)
            continue;
        if (i >= request.params.size())
            throw ProtocolError(std::string(info->name) + ": parameter \"" + p.name + "\" is missing");
        const Param &got = request.params[i++];
        if (got.name != QLatin1String(p.name))
            throw ProtocolError(std::string(info->name) + ": expected parameter \"" + p.name + "\", got "
                                + quoted(got.name));
        if (tagOf(got.value) != p.type)
            throw ProtocolError(std::string(info->name) + ": parameter \"" + p.name + "\" is "
                                + typeTagName(tagOf(got.value)) + ", expected " + typeTagName(p.type));
        // A complex parameter is fully checked by decoding it; the result is discarded.
        if (p.type == TypeTag::Complex)
            TlokacijaX::fromValue(got.value);
    }
    // Example: a SetTimeDelay request with 4 parameters, where 2 are expected, fails with
    // "SetTimeDelay: 2 parameters too many".
    if (i != request.params.size())
        throw ProtocolError(std::string(info->name) + ": " + std::to_string(request.params.size() - i)
                            + " parameters too many");
    return *info;
}

} // namespace flotar::remoting
