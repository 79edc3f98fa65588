// The IService0 proxy against a server on a loopback port, and the
// server-host rule.
#include "rawserver.h"
#include "server.h"
#include "serverhost.h"
#include "service0.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace flotar::remoting;

namespace {

// What the service declares, written out independently of the library's table.
const std::vector<std::pair<const char *, QStringList>> kWireNames = {
    {"GetLogCnt", {"usr", "UsrID"}},
    {"GetData", {"Usr", "UsrID", "LastTime", "Data"}},
    {"GetDataClt", {"usr", "usrid", "lasttime", "data"}},
    {"GetSqlData", {"Usr", "Sql", "Data"}},
    {"DodajNapravo", {"Usr", "idnaprava", "Opis"}},
    {"NovoNarocilo", {"usr", "kodanar", "nazivkupca", "naslovkupca", "postakupca", "Datumpoteka"}},
    {"Brisinapravo", {"usr", "idnaprava"}},
    {"DodajNapravoNaNarocilo", {"usr", "Idnaprava", "kodanar", "Poz"}},
    {"GetNewData", {"usr", "nar", "LastTime", "data"}},
    {"GetNewDataCLT", {"usr", "nar", "LastTime", "data"}},
    {"DeleteData", {"Usr", "Idnaprava", "id1", "id2"}},
    {"WebGeslo", {"usr", "kodanar", "Geslo"}},
    {"KillSvr", {"Usr", "Kodanar", "restart"}},
    {"UrediNapravo", {"usr", "idnaprava", "Opis", "tipnaprave", "Telefonska"}},
    {"GetStatistic", {"usr", "data", "err"}},
    {"SetTimeDelay", {"zamik", "err"}},
    {"AddWebGeslo", {"id", "opis", "naslov", "posta", "un", "pw", "kodanar", "naprave", "Ip", "email", "err"}},
    {"ChangeIdName", {"ID", "NewName"}},
    {"UpdateLokacije", {"Akcija", "Lokacija", "Error"}},
    {"GetSqlDataClt", {"Usr", "Sql", "Data"}},
    {"GetPostanki", {"Usr", "Oddat", "DoDat"}},
    {"GetEfektivnost", {"usr", "dat", "par"}},
    {"GetDigitalIN", {"usr", "dat", "vhod", "par"}},
    {"ExecSQL", {"Usr", "Sql"}},
    {"LoginFlotar", {"un", "pw", "info", "data"}},
    {"PostFile", {"Data", "PrtID"}},
};

// Picks one fixed reply value per type tag. Strings and binaries carry the parameter's name, so
// "Result" becomes "out:Result", which is what GetLogCnt returns in the first test. Integers are
// 7, which is why ExecSQL returns 7.
Value sample(TypeTag t, const QString &name)
{
    // Each enumerator returns inside the switch. The default-constructed Value after it is reached
    // only for a tag outside the enumeration.
    switch (t) {
    case TypeTag::String: return QString("out:" + name);
    case TypeTag::Integer: return std::int32_t(7);
    case TypeTag::Int64: return std::int64_t(7);
    case TypeTag::Boolean: return true;
    case TypeTag::DateTime: return DateTime{1.5};
    case TypeTag::Binary: return QByteArray("bin:" + name.toLatin1());
    // A Complex output is a default TlokacijaX in its Value form.
    case TypeTag::Complex: return TlokacijaX().toValue();
    }
    return {};
}

// A service that checks each request against the operation table, records
// it and answers every output with a sample value (var parameters with what
// was sent, followed by "+").
class FakeService {
public:
    // Builds the reply for one request. The operation entry returned by checkService0Request
    // decides which outputs exist. The reply holds Result first when the operation has one, then
    // each Out and Var parameter in declared order. In parameters add nothing to it.
    Params handle(const Message &req)
    {
        // The check runs before anything is recorded, so lastRequest only ever shows requests that
        // reached this point.
        const OperationInfo &op = checkService0Request(req);
        {
            // The lock pairs with the one in lastRequest, so the test body never reads a
            // half-written Message.
            std::lock_guard<std::mutex> l(m);
            last = req;
        }
        // ExecSQL's second sent parameter is its Sql text; text starting with "fail" makes the
        // server answer with a service error. The request is already recorded, so lastRequest
        // still shows the failed call.
        if (req.operation == "ExecSQL" && std::get<QString>(req.params[1].value).startsWith("fail"))
            throw ServiceError("EIBInterBaseError", "table naprave is locked");
        Params out;
        if (op.result)
            out.push_back({"Result", sample(*op.result, "Result")});
        // i walks req.params, which hold only the In and Var parameters in declared order; Out
        // parameters do not advance it. For GetSqlDataClt, Usr and Sql take params[0] and
        // params[1] and the Var Data takes params[2]; that value comes back with "+" appended. The
        // Out err gets "out:err".
        size_t i = 0;
        for (const ParamInfo &p : op.params) {
            if (p.dir == ParamDir::Out) {
                out.push_back({p.name, sample(p.type, p.name)});
                continue;
            }
            const Value &sent = req.params[i++].value;
            // Var values go back with "+" added for strings and binaries, so the caller can tell
            // the reply from what it sent. Other types go back unchanged.
            if (p.dir == ParamDir::Var) {
                if (p.type == TypeTag::String)
                    out.push_back({p.name, std::get<QString>(sent) + "+"});
                else if (p.type == TypeTag::Binary)
                    out.push_back({p.name, std::get<QByteArray>(sent) + "+"});
                else
                    out.push_back({p.name, sent});
            }
        }
        return out;
    }
    // Returns a copy taken under the lock; the recorded request can change as soon as the lock is
    // released.
    Message lastRequest()
    {
        std::lock_guard<std::mutex> l(m);
        return last;
    }

private:
    // m guards last.
    std::mutex m;
    Message last;
};

// Members are built in declaration order, and that order is required. The server needs fake for
// its handler, the channel connects to the port server.listen() returns, and svc needs both
// message and channel.
class Service0Test : public ::testing::Test {
protected:
    FakeService fake;
    RemotingServer server{[this](const Message &m) { return fake.handle(m); }};
    TcpChannel channel{"127.0.0.1", server.listen()};
    BinMessage message;
    IService0Ptr svc = CoService0::Create(message, channel);

    // Parameter names of the last recorded request, in the order they arrived, for comparison with
    // kWireNames.
    QStringList lastNames()
    {
        QStringList names;
        for (const Param &p : fake.lastRequest().params)
            names << p.name;
        return names;
    }
};

} // namespace

TEST_F(Service0Test, EveryOperationSendsItsWireNamesInDeclaredOrder)
{
    const auto &ops = service0Operations();
    // The library's table must list exactly the 26 operations of kWireNames, in the same order.
    ASSERT_EQ(ops.size(), 26u);
    for (size_t i = 0; i < ops.size(); ++i)
        EXPECT_STREQ(ops[i].name, kWireNames[i].first);

    // One string s is passed for every input. err and err2 start as "keep" so an untouched output
    // would show.
    QString s("v"), err("keep"), err2("keep");
    QByteArray data("d");
    // Each call goes through the server's request check.
    auto expectSent = [&](const char *op) {
        Message last = fake.lastRequest();
        EXPECT_EQ(last.operation, op);
        EXPECT_EQ(last.library, "NewLibrary");
        EXPECT_EQ(last.interfaceName, "Service0");
        for (const auto &w : kWireNames) {
            if (QLatin1String(w.first) == QLatin1String(op)) {
                EXPECT_EQ(lastNames(), w.second) << op;
            }
        }
    };
    EXPECT_EQ(svc->GetLogCnt(s, s, err), "out:Result");
    // err is GetLogCnt's Out parameter: the "keep" sent in is replaced by the sample for its
    // declared name.
    EXPECT_EQ(err, "out:nekaj");
    expectSent("GetLogCnt");
    // data is reset so the Var echo is checked from a known value: "d" is sent and "d+" comes
    // back.
    data = "d";
    EXPECT_EQ(svc->GetData(s, s, 2.5, data), "out:Result");
    EXPECT_EQ(data, "d+");
    expectSent("GetData");
    // data is "d+" by now and is sent as it is; only the names and the result are checked here.
    EXPECT_EQ(svc->GetDataClt(s, s, 2.5, data), "out:Result");
    expectSent("GetDataClt");
    svc->GetSqlData(s, s, data, err);
    expectSent("GetSqlData");
    svc->DodajNapravo(s, s, s, err);
    expectSent("DodajNapravo");
    svc->NovoNarocilo(s, s, s, s, s, s, err);
    expectSent("NovoNarocilo");
    svc->Brisinapravo(s, s, err);
    expectSent("Brisinapravo");
    svc->DodajNapravoNaNarocilo(s, s, s, s, err);
    expectSent("DodajNapravoNaNarocilo");
    svc->GetNewData(s, s, 1, data, err);
    expectSent("GetNewData");
    svc->GetNewDataCLT(s, s, 1, data, err);
    expectSent("GetNewDataCLT");
    svc->DeleteData(s, s, s, s, err);
    expectSent("DeleteData");
    svc->WebGeslo(s, s, s, err);
    expectSent("WebGeslo");
    svc->KillSvr(s, s, s, err);
    expectSent("KillSvr");
    svc->UrediNapravo(s, s, s, s, s, err);
    expectSent("UrediNapravo");
    // err2 is reset before each Var echo check, so "in" must come back as "in+".
    err2 = "in";
    svc->GetStatistic(s, data, err2);
    EXPECT_EQ(err2, "in+") << "var err is sent and returned";
    expectSent("GetStatistic");
    err2 = "in";
    svc->SetTimeDelay(5, err2);
    EXPECT_EQ(err2, "in+");
    expectSent("SetTimeDelay");
    svc->AddWebGeslo(s, s, s, s, s, s, s, s, s, s, err2);
    expectSent("AddWebGeslo");
    // Operations with a Boolean result get the sample true.
    EXPECT_TRUE(svc->ChangeIdName(s, s));
    expectSent("ChangeIdName");
    EXPECT_TRUE(svc->UpdateLokacije(1, TlokacijaX(), err2));
    expectSent("UpdateLokacije");
    svc->GetSqlDataClt(s, s, data, err);
    expectSent("GetSqlDataClt");
    EXPECT_TRUE(svc->GetPostanki(s, 1, 2, err));
    expectSent("GetPostanki");
    EXPECT_TRUE(svc->GetEfektivnost(s, 1, s, err));
    expectSent("GetEfektivnost");
    EXPECT_TRUE(svc->GetDigitalIN(s, 1, s, s, err));
    expectSent("GetDigitalIN");
    // s is "v", not "fail…", so the fake answers 7 instead of throwing.
    EXPECT_EQ(svc->ExecSQL(s, s), 7);
    expectSent("ExecSQL");
    svc->LoginFlotar(s, s, s, data, err);
    expectSent("LoginFlotar");
    EXPECT_EQ(svc->PostFile(data, s), "out:Result");
    expectSent("PostFile");
    // All 26 calls went over one connection.
    EXPECT_EQ(channel.connectCount(), 1);
}

TEST_F(Service0Test, QueryCarriesTextAndDatesAndReturnsThePacket)
{
    QByteArray data;
    QString err = "stale";
    // Text outside Latin-1 must reach the server unchanged.
    const QString sql = QString::fromUtf8("select * from naprave where opis = 'Čebelarstvo Žan'");
    svc->GetSqlDataClt("abcdefghij", sql, data, err);
    EXPECT_EQ(err, "out:err");
    // data was empty, so the Var echo is "" plus "+", and the stale err is replaced by the Out
    // sample.
    EXPECT_EQ(data, "+");
    Message last = fake.lastRequest();
    EXPECT_EQ(std::get<QString>(last.params[1].value), sql);
    // params[2] is the Var Data, sent empty.
    EXPECT_TRUE(std::get<QByteArray>(last.params[2].value).isEmpty());

    // The two numbers travel as DateTime day counts, including the half day in 45001.5.
    svc->GetPostanki("123", 45000, 45001.5, err);
    last = fake.lastRequest();
    EXPECT_EQ(std::get<DateTime>(last.params[1].value).days, 45000);
    EXPECT_EQ(std::get<DateTime>(last.params[2].value).days, 45001.5);
}

TEST_F(Service0Test, LocationStreamsItsTenFieldsInOrder)
{
    TlokacijaX x;
    // The value needs more than 32 bits, so gkx has to travel as a 64-bit field.
    x.gkx = 5000000000LL;
    x.gky = -3;
    x.kraj1 = QString::fromUtf8("Škofja Loka");
    x.kraj2 = "b";
    x.layer = 4;
    x.kodanar = "k";
    x.id = 99;
    x.Operater = "op";
    x.cas = 45000.5;
    x.Field10 = -1;
    QString e;
    svc->UpdateLokacije(2, x, e);
    const Message last = fake.lastRequest();
    const Value &v = last.params[1].value;
    // The Complex value carries its fields as an ordered list of named Params.
    const auto &fields = std::get<ComplexPtr>(v)->fields;
    QStringList names;
    for (const Param &p : fields)
        names << p.name;
    EXPECT_EQ(names, QStringList({"gkx", "gky", "kraj1", "kraj2", "layer", "kodanar", "id", "Operater", "cas",
                                  "Field10"}));
    // Decoding the sent value must give back every field of x. Assign must copy all ten of them as
    // well.
    EXPECT_EQ(TlokacijaX::fromValue(v), x);
    TlokacijaX y;
    y.Assign(x);
    EXPECT_EQ(y, x);
}

TEST_F(Service0Test, ServiceExceptionReachesTheCallerAndTheChannelStaysUsable)
{
    try {
        // "fail please" makes FakeService::handle throw its ServiceError.
        svc->ExecSQL("abcdefghij", "fail please");
        FAIL() << "no exception";
    } catch (const ServiceError &e) {
        EXPECT_EQ(e.className(), "EIBInterBaseError");
        EXPECT_STREQ(e.what(), "table naprave is locked");
    }
    // After a service error the same proxy goes on working, and connectCount stays 1: no reconnect
    // was needed.
    EXPECT_EQ(svc->ExecSQL("abcdefghij", "update x"), 7);
    EXPECT_EQ(channel.connectCount(), 1);
}

TEST_F(Service0Test, OutParametersAreEmptiedEvenWhenTheCallFails)
{
    // With the server stopped, the next call fails in transport.
    server.stop();
    QString err = "old";
    QByteArray data("keep");
    EXPECT_THROW(svc->GetSqlDataClt("u", "s", data, err), TransportError);
    // The Out parameter is cleared before the call fails, while the Var parameter keeps what the
    // caller put in.
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(data, "keep") << "a var parameter changes only on success";
}

TEST(Service0Reply, ParametersThatDoNotFitTheOperationFailThatCall)
{
    // Builds a raw Reply frame for an operation, GetSqlDataClt unless another is named, so the
    // proxy's checking of replies can be tested without a real service.
    auto reply = [](Params ps, const QString &op = "GetSqlDataClt") {
        Message m;
        m.kind = MessageKind::Reply;
        m.operation = op;
        m.params = std::move(ps);
        return encodeFrame(m, false);
    };
    // A reply that fits GetSqlDataClt: Binary Data and String err.
    const QByteArray good = reply({{"Data", QByteArray("pk")}, {"err", QString()}});
    struct Case {
        const char *name;
        QByteArray bad;
        const char *expect;
    };
    // Each case breaks one rule and gives a piece of text the ProtocolError must contain: err is
    // missing, Data has the wrong type, or the reply names another operation.
    const Case cases[] = {
        {"missing err", reply({{"Data", QByteArray("pk")}}), "lacks the parameter \"err\""},
        {"wrong type", reply({{"Data", QString("pk")}, {"err", QString()}}), "\"Data\" is String, expected Binary"},
        {"other operation", reply({{"Data", QByteArray()}, {"err", QString()}}, "ExecSQL"), "ExecSQL"},
    };
    for (const Case &c : cases) {
        std::atomic<int> n{0};
        // n++ == 0 holds only for the first request, so the first call gets the bad reply and
        // every later one gets the good one.
        RawServer srv([&](const QByteArray &) { return n++ == 0 ? c.bad : good; });
        TcpChannel ch("127.0.0.1", srv.port());
        BinMessage msg(false);
        auto svc = CoService0::Create(msg, ch);
        QByteArray data;
        QString err;
        try {
            svc->GetSqlDataClt("u", "s", data, err);
            ADD_FAILURE() << c.name;
        } catch (const ProtocolError &e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.name << ": " << e.what();
        }
        // The second call on the same proxy gets the good reply, so a protocol error leaves the
        // proxy usable.
        svc->GetSqlDataClt("u", "s", data, err);
        EXPECT_EQ(data, "pk") << c.name;
        // Two connections, unlike the single one after a service error: a malformed reply makes
        // the channel connect again.
        EXPECT_EQ(ch.connectCount(), 2) << c.name << ": the channel was reset";
    }
}

TEST(Service0Message, RequestCompressionFollowsTheMessageObject)
{
    for (bool compress : {true, false}) {
        // seen starts opposite to the expected value, so the final check passes only if the
        // handler really ran and read the request header.
        std::atomic<bool> seen{!compress};
        RawServer srv([&](const QByteArray &req) {
            seen = parseHeader(req.constData()).compressed;
            Message m;
            m.kind = MessageKind::Reply;
            m.operation = "ExecSQL";
            m.params = {{"Result", std::int32_t(0)}};
            // The reply uses the opposite compression of the request, so the client must decode by
            // the reply's header and not by its own setting.
            return encodeFrame(m, !compress);   // the reply is read as its header says
        });
        TcpChannel ch("127.0.0.1", srv.port());
        BinMessage msg(compress);
        EXPECT_EQ(CoService0::Create(msg, ch)->ExecSQL("u", "delete"), 0);
        EXPECT_EQ(seen, compress);
    }
    // A BinMessage built without an argument compresses.
    EXPECT_TRUE(BinMessage().useCompression());
}

TEST(ServerHost, Rule)
{
    struct Case {
        const char *ip, *def, *wan, *lan, *expect;
    };
    // Read together, the cases fix the rule. A host of "localhost" in any case is replaced by the
    // default host, while an empty host is not. When the result equals the outside address exactly
    // (case counts), the inside address is returned, even if that is empty. Otherwise the host is
    // returned as it is.
    const Case cases[] = {
        {"10.1.1.1", "svc.example", "", "", "10.1.1.1"},
        {"localhost", "svc.example", "", "", "svc.example"},
        {"LocalHost", "svc.example", "", "", "svc.example"},
        {"LOCALHOST", "svc.example", "", "", "svc.example"},
        {"93.1.2.3", "svc", "93.1.2.3", "192.168.1.5", "192.168.1.5"},
        {"Server.Example", "svc", "server.example", "192.168.1.5", "Server.Example"},  // case counts
        {"localhost", "93.1.2.3", "93.1.2.3", "192.168.1.5", "192.168.1.5"},         // default host compared too
        {"93.1.2.3", "svc", "93.1.2.3", "", ""},                                      // empty inside address taken
        {"", "svc", "", "192.168.1.5", "192.168.1.5"}, // an empty host matches an empty EwanIP
        {"", "svc", "", "", ""},
        {"10.1.1.1", "svc", "", "192.168.1.5", "10.1.1.1"},
        {"", "svc", "93.1.2.3", "192.168.1.5", ""},
        {"localhost", "", "", "192.168.1.5", "192.168.1.5"},
    };
    // Each failing case prints all four inputs.
    for (const Case &c : cases)
        EXPECT_EQ(serverHost(c.ip, c.def, c.wan, c.lan), QString(c.expect))
            << c.ip << " / " << c.def << " / " << c.wan << " / " << c.lan;
}
