// The main window's master data against the stand-in service: loads and
// refills, the write-through of new and edited rows (read back from the
// service's database), deletes and their flags, the driver save, the SMS
// account, the point-file upload and the outside-map link.
#include "mainwindowservice.h"

#include "chrome.h"
#include "dbedit.h"
#include "langhooks.h"
#include "numbers.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QUrlQuery>

#include <stdexcept>

using namespace flotar;
using namespace flotar::testing;

namespace {

using Load = void (TFflotar::*)();
using Data = TClientDataSet *TFflotar::*;

class MasterData : public MainWindowService
{
protected:
    void load(Load what)
    {
        (f->*what)();
        ASSERT_TRUE(requestsDone());
    }
    static void type(QWidget *w, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }
    static QVariant field(const TClientDataSet *ds, const char *name)
    {
        return ds->FieldByName(QString::fromLatin1(name))->Value();
    }
    static qint64 id(const TClientDataSet *ds) { return field(ds, "id").toLongLong(); }
    // The user's devices, as the poll lists them.
    static QString userDevices()
    {
        return QStringLiteral("(SELECT idnaprava FROM naprave WHERE kodanar='DEMO01' OR kodanar1='DEMO01')");
    }
    int statementsWith(const QString &part) const { return int(service_->statements(part).size()); }
};

} // namespace

TEST_F(MasterData, LoadsFillTheDatasetsAndARefillReturnsToItsRowWithoutWriting)
{
    ASSERT_TRUE(poll());
    load(&TFflotar::LoadPoiGroups);
    ASSERT_TRUE(f->Cpoih->Locate(QStringLiteral("groupID"), 1));
    const struct {
        const char *name;
        Load load;
        Data data;
        QString count;
    } cases[] = {
        {"drivers", &TFflotar::LoadDrivers, &TFflotar::CdriverList,
         QStringLiteral("SELECT count(*) FROM driverList WHERE groupId IN (1,2)")},
        {"odometer", &TFflotar::LoadVehicleCounters, &TFflotar::Cvoziladat,
         QStringLiteral("SELECT count(*) FROM voziladat WHERE tip=1 AND uporabnik IN ") + userDevices()},
        {"fuel", &TFflotar::LoadFuelEntries, &TFflotar::CvoziladatG,
         QStringLiteral("SELECT count(*) FROM voziladat WHERE tip=2 AND uporabnik IN ") + userDevices()},
        // Points of the current group (1) before the groups' refill moves it.
        {"points", &TFflotar::LoadPois, &TFflotar::cpoi,
         QStringLiteral("SELECT count(*) FROM poi WHERE prtID=1 AND groupID=1")},
        {"groups", &TFflotar::LoadPoiGroups, &TFflotar::Cpoih, QStringLiteral("SELECT count(*) FROM poih WHERE prtID=1")},
        {"partner", &TFflotar::LoadPartner, &TFflotar::csms, QStringLiteral("SELECT count(*) FROM partner WHERE id=1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet *ds = f->*c.data;
        load(c.load);
        const int rowsNow = value(c.count).toInt();
        ASSERT_GT(rowsNow, 0);
        EXPECT_EQ(ds->RecordCount(), rowsNow);
        EXPECT_EQ(ds->Tag(), 0);
        ds->SetRecNo(std::min(2, rowsNow));
        const qint64 kept = id(ds);
        const int execs = callCount(QStringLiteral("ExecSQL"));
        load(c.load);
        EXPECT_EQ(ds->RecordCount(), rowsNow);
        EXPECT_EQ(id(ds), kept);
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // a refill writes nothing back
    }

    // The row the cursor stood on is gone: the cursor stays on the last row.
    f->Cvoziladat->SetRecNo(1);
    service_->run(QStringLiteral("DELETE FROM voziladat WHERE id=?1"), {id(f->Cvoziladat)});
    load(&TFflotar::LoadVehicleCounters);
    EXPECT_EQ(f->Cvoziladat->RecNo(), f->Cvoziladat->RecordCount());
}

// A load that fails keeps the list and says why: an outage is not an empty
// list. The account, asked again by the timer, says it once until it answers.
TEST_F(MasterData, AFailedLoadIsToldAndKeepsTheListTheTimedOneOnceUntilItAnswers)
{
    ASSERT_TRUE(poll());
    load(&TFflotar::LoadPoiGroups);
    ASSERT_TRUE(f->Cpoih->Locate(QStringLiteral("groupID"), 1));
    const struct {
        const char *name;
        Load load;
        Data data;
        const char *table;
    } cases[] = {
        {"drivers", &TFflotar::LoadDrivers, &TFflotar::CdriverList, "driverList"},
        {"odometer", &TFflotar::LoadVehicleCounters, &TFflotar::Cvoziladat, "voziladat"},
        {"fuel", &TFflotar::LoadFuelEntries, &TFflotar::CvoziladatG, "voziladat"},
        {"points", &TFflotar::LoadPois, &TFflotar::cpoi, "from poi where"},
        {"groups", &TFflotar::LoadPoiGroups, &TFflotar::Cpoih, "poih"},
        {"partner", &TFflotar::LoadPartner, &TFflotar::csms, "partner"},
    };
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet *ds = f->*c.data;
        load(c.load);
        const int shown = ds->RecordCount();
        ASSERT_GT(shown, 0);
        for (const char *kind : {"error=Timeout expired", "drop"}) {
            SCOPED_TRACE(kind);
            messages.clear();
            fault(QStringLiteral("GetSqlDataClt~%1:%2@1").arg(QLatin1String(c.table), QLatin1String(kind)));
            load(c.load);
            ASSERT_TRUE(service_->svc->faults().isEmpty());
            EXPECT_EQ(ds->RecordCount(), shown);
            if (c.load == &TFflotar::LoadPartner && QLatin1String(kind) == QLatin1String("drop")) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString(); // still failing: said before
                continue;
            }
            ASSERT_EQ(messages.size(), 1);
            if (QLatin1String(kind) == QLatin1String("drop"))
                EXPECT_TRUE(messages[0].startsWith(told)) << messages[0].toStdString();
            else
                EXPECT_EQ(messages[0], QueryFailedText(QStringLiteral("Timeout expired")));
        }
    }

    // The timer's load: once it answers, the next failure is said again.
    messages.clear();
    load(&TFflotar::LoadPartner);
    EXPECT_TRUE(messages.isEmpty());
    fault(QStringLiteral("GetSqlDataClt~partner:error=Deadlock@1"));
    f->tsmsTimer();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(messages, QStringList{QueryFailedText(QStringLiteral("Deadlock"))});
    // The user's own "osveži" while it still fails is answered, told or not before.
    messages.clear();
    fault(QStringLiteral("GetSqlDataClt~partner:error=Deadlock@1"));
    f->btnosveziClick();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(messages, QStringList{QueryFailedText(QStringLiteral("Deadlock"))});
}

TEST_F(MasterData, NothingToAskForSendsNothing)
{
    ASSERT_TRUE(poll());
    const QString deviceIds = DeviceIds;
    const struct {
        const char *name;
        const char *goupDrivers;
        const char *deviceIds;
        std::function<void(TFflotar *)> act;
    } cases[] = {
        {"no driver groups", "", nullptr, [](TFflotar *w) { w->LoadDrivers(); }},
        {"driver groups that are no numbers", "a, 1;2", nullptr, [](TFflotar *w) { w->LoadDrivers(); }},
        {"no devices: odometer", nullptr, "", [](TFflotar *w) { w->LoadVehicleCounters(); }},
        {"no devices: fuel", nullptr, " , ", [](TFflotar *w) { w->LoadFuelEntries(); }},
        {"no current group", nullptr, nullptr, [](TFflotar *w) { w->LoadPois(); }},
        {"delete without a row", nullptr, nullptr, [](TFflotar *w) { w->DeleteCounterEntry(); }},
        {"delete without a point", nullptr, nullptr, [](TFflotar *w) { w->DeletePoi(); }},
        {"driver save without a driver", nullptr, nullptr, [](TFflotar *w) { w->UpdateDriver(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.goupDrivers) {
            f->Cusr->Edit();
            f->Cusr->FieldByName(QStringLiteral("goupDrivers"))->SetAsString(QString::fromLatin1(c.goupDrivers));
            f->Cusr->Post();
        }
        DeviceIds = c.deviceIds ? QString::fromLatin1(c.deviceIds) : deviceIds;
        StatementDone = -1;
        const int queries = callCount(QStringLiteral("GetSqlDataClt"));
        const int execs = callCount(QStringLiteral("ExecSQL"));
        c.act(f);
        EXPECT_TRUE(f->findChildren<TSqlRequest *>().isEmpty());
        ASSERT_TRUE(requestsDone());
        EXPECT_EQ(callCount(QStringLiteral("GetSqlDataClt")), queries);
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
        EXPECT_EQ(StatementDone, -1);
        login(QVariant(1));
    }
    EXPECT_TRUE(messages.isEmpty());

    // An id with a quote is asked for as it is.
    DeviceIds = QStringLiteral("1001,O'Neil");
    load(&TFflotar::LoadVehicleCounters);
    EXPECT_EQ(f->Cvoziladat->RecordCount(),
              value(QStringLiteral("SELECT count(*) FROM voziladat WHERE tip=1 AND uporabnik='1001'")).toInt());
    EXPECT_EQ(service_->statements(QStringLiteral("O''Neil")).size(), 1);
}

TEST_F(MasterData, OdometerAndFuelEntriesAreWrittenAndANewRowCanBeEditedAtOnce)
{
    ASSERT_TRUE(poll());
    const struct {
        const char *name;
        Data data;
        Load load;
        int tip;
        const char *column;
        double first, second;
    } cases[] = {
        {"odometer", &TFflotar::Cvoziladat, &TFflotar::LoadVehicleCounters, 1, "stevec", 123456, 123999},
        {"fuel", &TFflotar::CvoziladatG, &TFflotar::LoadFuelEntries, 2, "gorivo", 45.5, 50.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet *ds = f->*c.data;
        const QString column = QString::fromLatin1(c.column);
        load(c.load);
        ds->Append();
        ds->FieldByName(QStringLiteral("uporabnik"))->SetAsString(QStringLiteral("1002"));
        ds->FieldByName(QStringLiteral("datum"))->SetAsDateTime(naive(QDate(2025, 12, 5)));
        ds->FieldByName(column)->SetAsFloat(c.first);
        ds->Post();
        ASSERT_TRUE(requestsDone());
        const auto stored = rows(QStringLiteral("SELECT id, datum, timest, %1 FROM voziladat WHERE tip=?1 AND "
                                                "uporabnik='1002' AND %1=?2").arg(column),
                                 {c.tip, c.first});
        ASSERT_EQ(stored.size(), 1);
        EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), toDayCount(QDate(2025, 12, 5)));
        EXPECT_DOUBLE_EQ(stored[0][2].toDouble(), toDayCount(QDate(2025, 12, 10)));
        EXPECT_EQ(stored[0][3].toDouble(), c.first);

        // The list was read again: the new row has its id and can be edited.
        ASSERT_TRUE(ds->Locate(column, c.first));
        EXPECT_EQ(id(ds), stored[0][0].toLongLong());
        ds->Edit();
        ds->FieldByName(column)->SetAsFloat(c.second);
        ds->Post();
        ASSERT_TRUE(requestsDone());
        EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM voziladat WHERE id=?1").arg(column), {stored[0][0]}).toDouble(),
                  c.second);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(MasterData, PointsAndGroupsAreWrittenWithTheirDefaultsAndQuotes)
{
    load(&TFflotar::LoadPoiGroups);
    f->Cpoih->Append();
    f->Cpoih->FieldByName(QStringLiteral("prtID"))->SetAsInteger(1);
    f->Cpoih->FieldByName(QStringLiteral("groupID"))->SetAsInteger(7);
    f->Cpoih->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Janez's skupina"));
    f->Cpoih->Post();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM poih WHERE prtID=1 AND groupID=7")).toString(),
              QStringLiteral("Janez's skupina"));
    ASSERT_TRUE(f->Cpoih->Locate(QStringLiteral("groupID"), 7));
    f->Cpoih->Edit();
    f->Cpoih->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Pri 'Francetu'"));
    f->Cpoih->Post();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(value(QStringLiteral("SELECT Description FROM poih WHERE groupID=7")).toString(),
              QStringLiteral("Pri 'Francetu'"));

    // A point without a position: 0, 0, 0, 0 and 100 m, here and there.
    load(&TFflotar::LoadPois);
    EXPECT_EQ(f->cpoi->RecordCount(), 0);
    f->cpoi->Append();
    f->cpoi->FieldByName(QStringLiteral("prtID"))->SetAsInteger(1);
    f->cpoi->FieldByName(QStringLiteral("groupID"))->SetAsInteger(7);
    f->cpoi->FieldByName(QStringLiteral("opis1"))->SetAsString(QStringLiteral("Pri 'Francetu'"));
    f->cpoi->FieldByName(QStringLiteral("naslov"))->SetAsString(QStringLiteral("Vaška pot 1"));
    f->cpoi->Post();
    EXPECT_EQ(field(f->cpoi, "dist").toDouble(), 100);
    EXPECT_EQ(field(f->cpoi, "gkx").toInt(), 0);
    ASSERT_TRUE(requestsDone());
    const auto stored = rows(QStringLiteral("SELECT id, wx, wy, gkx, gky, dist, opis1 FROM poi WHERE groupID=7"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][1].toDouble(), 0);
    EXPECT_EQ(stored[0][2].toDouble(), 0);
    EXPECT_EQ(stored[0][3].toInt(), 0);
    EXPECT_EQ(stored[0][4].toInt(), 0);
    EXPECT_EQ(stored[0][5].toDouble(), 100);
    EXPECT_EQ(stored[0][6].toString(), QStringLiteral("Pri 'Francetu'"));

    ASSERT_EQ(f->cpoi->RecordCount(), 1);
    EXPECT_EQ(id(f->cpoi), stored[0][0].toLongLong());
    f->cpoi->Edit();
    f->cpoi->FieldByName(QStringLiteral("naslov"))->SetAsString(QStringLiteral("Janez's dvorišče"));
    f->cpoi->FieldByName(QStringLiteral("wx"))->SetAsFloat(46.0512);
    f->cpoi->Post();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(value(QStringLiteral("SELECT naslov FROM poi WHERE id=?1"), {stored[0][0]}).toString(),
              QStringLiteral("Janez's dvorišče"));
    EXPECT_EQ(value(QStringLiteral("SELECT wx FROM poi WHERE id=?1"), {stored[0][0]}).toDouble(), 46.0512);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
}

TEST_F(MasterData, WithoutAPartnerThePointQueriesAskForMinusOne)
{
    login(QVariant());
    EXPECT_EQ(PrtId, QStringLiteral("-1"));
    load(&TFflotar::LoadPoiGroups);
    EXPECT_EQ(f->Cpoih->RecordCount(), 0);
    EXPECT_EQ(service_->statements(QStringLiteral("from poih where prtID=-1")).size(), 1);
    const int partnerQueries = statementsWith(QStringLiteral("from partner"));
    f->tsmsTimer();
    f->LoadPartner();
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries);
    login(QVariant(1));
    EXPECT_EQ(PrtId, QStringLiteral("1"));
}

TEST_F(MasterData, DeletesSetBothFlagsAlsoWhenRefused)
{
    ASSERT_TRUE(poll());
    load(&TFflotar::LoadVehicleCounters);
    load(&TFflotar::LoadFuelEntries);
    load(&TFflotar::LoadPoiGroups);
    ASSERT_TRUE(f->Cpoih->Locate(QStringLiteral("groupID"), 2));
    load(&TFflotar::LoadPois);
    const struct {
        const char *name;
        Data data;
        std::function<void(TFflotar *)> del;
        const char *table;
        const char *rule;
    } cases[] = {
        {"odometer", &TFflotar::Cvoziladat, [](TFflotar *w) { w->DeleteCounterEntry(); }, "voziladat", nullptr},
        {"fuel", &TFflotar::CvoziladatG, [](TFflotar *w) { w->DeleteFuelEntry(); }, "voziladat", nullptr},
        {"point", &TFflotar::cpoi, [](TFflotar *w) { w->DeletePoi(); }, "poi", nullptr},
        {"refused", &TFflotar::cpoi, [](TFflotar *w) { w->DeletePoi(); }, "poi", "ExecSQL:code=-5@1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        if (c.rule)
            fault(QString::fromLatin1(c.rule));
        TClientDataSet *ds = f->*c.data;
        if (c.rule)
            ds->First(); // the last one is gone already
        else
            ds->Last();
        const qint64 gone = id(ds);
        const QString exists = QStringLiteral("SELECT count(*) FROM %1 WHERE id=?1").arg(QLatin1String(c.table));
        StatementDone = StatementDoneFuel = -1;
        c.del(f);
        EXPECT_EQ(StatementDone, 0);
        ASSERT_TRUE(requestsDone());
        EXPECT_EQ(StatementDone, 1);
        EXPECT_EQ(StatementDoneFuel, 1);
        EXPECT_EQ(value(exists, {gone}).toInt(), c.rule ? 1 : 0);
        EXPECT_EQ(messages, c.rule ? QStringList{QStringLiteral("Exception: -5")} : QStringList());
    }
}

TEST_F(MasterData, TheDriverSaveIsWrittenAndARefusalIsShownBeforeTheReload)
{
    load(&TFflotar::LoadDrivers);
    ASSERT_TRUE(f->CdriverList->Locate(QStringLiteral("driverID"), QStringLiteral("D002")));
    const qint64 driver = id(f->CdriverList);
    f->UpdateDriver(QStringLiteral("Janez's kombi"), QStringLiteral("0101975"), QStringLiteral("1001"));
    ASSERT_TRUE(requestsDone());
    const auto stored =
        rows(QStringLiteral("SELECT driverDescr, emso, uporabnik, timeinput FROM driverList WHERE id=?1"), {driver});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("Janez's kombi"));
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("0101975"));
    EXPECT_EQ(stored[0][2].toString(), QStringLiteral("1001"));
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), kNow);
    EXPECT_EQ(f->CdriverList->FieldByName(QStringLiteral("driverDescr"))->AsString(), QStringLiteral("Janez's kombi"));
    EXPECT_EQ(id(f->CdriverList), driver);
    EXPECT_TRUE(messages.isEmpty());

    fault(QStringLiteral("ExecSQL:code=5@1"));
    const int reloads = statementsWith(QStringLiteral("from driverList"));
    f->UpdateDriver(QStringLiteral("drugo"), QString(), QString());
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Exception: 5")});
    EXPECT_EQ(statementsWith(QStringLiteral("from driverList")), reloads + 1);
    EXPECT_EQ(f->CdriverList->FieldByName(QStringLiteral("driverDescr"))->AsString(), QStringLiteral("Janez's kombi"));
}

TEST_F(MasterData, TheSmsAccountIsSavedOnlyWhenEditedAndOnlyTheTimedRefreshKeepsTheTyping)
{
    load(&TFflotar::LoadPartner);
    ASSERT_EQ(f->csms->RecordCount(), 1);
    EXPECT_EQ(f->EsmsUN->text(), QStringLiteral("demosms"));
    EXPECT_EQ(f->EprtID->text(), QStringLiteral("1"));
    const int execs = callCount(QStringLiteral("ExecSQL"));
    f->btnpotrdiClick();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // unchanged: nothing sent

    type(f->EsmsUN, QStringLiteral("x"));
    type(f->EsmsPW, QStringLiteral("'s"));
    EXPECT_EQ(f->csms->State(), DataSetState::Edit);
    const int partnerQueries = statementsWith(QStringLiteral("from partner"));
    f->tsmsTimer(); // the 30 s refresh: skipped
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries);
    // A timed reload whose reply comes while the user types: the typing stays.
    f->LoadPartner();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(f->EsmsUN->text(), QStringLiteral("demosmsx"));

    // "osveži": the account as stored, the typing dropped.
    f->btnosvezi->click();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries + 2);
    EXPECT_EQ(f->csms->State(), DataSetState::Browse);
    EXPECT_EQ(f->EsmsUN->text(), QStringLiteral("demosms"));
    EXPECT_EQ(f->csms->FieldByName(QStringLiteral("smsPW"))->AsString(), QStringLiteral("sms123"));
    const int sent = callCount(QStringLiteral("ExecSQL"));
    f->btnpotrdiClick();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), sent); // nothing left to save

    type(f->EsmsUN, QStringLiteral("x"));
    type(f->EsmsPW, QStringLiteral("'s"));
    f->btnpotrdiClick();
    EXPECT_EQ(f->csms->State(), DataSetState::Browse);
    ASSERT_TRUE(requestsDone());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const auto stored = rows(QStringLiteral("SELECT smsUN, smsPW FROM partner WHERE id=1"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("demosmsx"));
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("sms123's"));
    f->tsmsTimer();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries + 3);

    login(QVariant());
    type(f->EsmsUN, QStringLiteral("y"));
    f->btnpotrdiClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Za vaše uporabniško ime ni nastavljen prtID, kontaktirajte administratorja.")});
}

TEST_F(MasterData, ARefillThatFailsHalfWayLeavesTheWriteThroughOn)
{
    ASSERT_TRUE(poll());
    service_->run(QStringLiteral("INSERT INTO voziladat (tip,uporabnik,stevec) VALUES (1,'1001',5)"));
    TField *datum = f->Cvoziladat->FieldByName(QStringLiteral("datum"));
    datum->SetRequired(true); // the row without a date cannot be posted
    load(&TFflotar::LoadVehicleCounters);
    EXPECT_EQ(f->Cvoziladat->Tag(), 0);
    datum->SetRequired(false);
    ASSERT_FALSE(f->Cvoziladat->IsEmpty());
    f->Cvoziladat->First();
    const QVariant row = id(f->Cvoziladat);
    f->Cvoziladat->Edit();
    f->Cvoziladat->FieldByName(QStringLiteral("stevec"))->SetAsInteger(777);
    f->Cvoziladat->Post();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(value(QStringLiteral("SELECT stevec FROM voziladat WHERE id=?1"), {row}).toInt(), 777);
}

TEST_F(MasterData, APointFileLandsInTheUploadFolderOrItsRefusalIsShown)
{
    const QString file = home.filePath(QStringLiteral("tocke.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("opis;naslov\r\nPri 'Francetu';Vas 1\r\n");
    out.close();
    const QDir uploads(QFileInfo(service_->db.path()).absolutePath() + QStringLiteral("/uploads"));
    const int before = int(uploads.entryList(QDir::Files).size());
    f->UploadPoiFile(file);
    EXPECT_TRUE(messages.isEmpty());
    const QStringList files = uploads.entryList({QStringLiteral("poi_1_*")}, QDir::Files, QDir::Time);
    ASSERT_EQ(int(uploads.entryList(QDir::Files).size()), before + 1);
    QFile in(uploads.filePath(files.value(0)));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("opis;naslov\r\nPri 'Francetu';Vas 1\r\n"));

    login(QVariant());
    f->UploadPoiFile(file);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Prenos POI: partner ni določen")});
    EXPECT_THROW(f->UploadPoiFile(home.filePath(QStringLiteral("ni.csv"))), std::exception);
}

TEST_F(MasterData, TheOutsideMapLinkCarriesTheDeviceAsOneQueryValue)
{
    service_->run(QStringLiteral("UPDATE naprave SET opis='Janez''s kombi & Co' WHERE idnaprava='1008'"));
    ASSERT_TRUE(poll());
    select(QStringLiteral("1008"));
    QList<QUrl> opened;
    bool opens = true;
    DesktopOpen = [&](const QUrl &u, const std::function<void()> &) {
        opened << u;
        return opens;
    };
    f->googlelokacija1Click(); // no address configured: nothing
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    configure(service_->port, QStringLiteral("https://maps.example.com/maps"));
    f->googlelokacija1Click();
    ASSERT_EQ(opened.size(), 1);
    const QUrl &u = opened[0];
    EXPECT_EQ(u.host(), QStringLiteral("maps.example.com"));
    const QUrlQuery query(u);
    const auto items = query.queryItems(QUrl::FullyDecoded);
    ASSERT_EQ(items.size(), 3);
    const TClientDataSet *n = f->Cnaprave;
    const QString expected = formatFloat(n->FieldByName(QStringLiteral("wy"))->AsFloat()) + QLatin1Char(',')
                             + formatFloat(n->FieldByName(QStringLiteral("wx"))->AsFloat())
                             + QStringLiteral("(Janez's kombi & Co ob ")
                             + dateTimeToStr(n->FieldByName(QStringLiteral("Cas"))->AsDateTime()) + QLatin1Char(')');
    EXPECT_EQ(items[0], qMakePair(QStringLiteral("q"), expected));
    EXPECT_EQ(items[1], qMakePair(QStringLiteral("iwloc"), QStringLiteral("A")));
    EXPECT_EQ(items[2], qMakePair(QStringLiteral("hl"), QStringLiteral("en")));

    // as the link labels: a web address, never a file, a share or a script
    EXPECT_TRUE(messages.isEmpty());

    // Nothing on the desktop opens it: the user is told, with the address.
    opens = false;
    f->googlelokacija1Click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(messages, QStringList{UrlNotOpenedText(opened[1])});
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("https://maps.example.com/maps?q="))) << messages.value(0).toStdString();
    opened.removeLast();
    messages.clear();

    for (const char *base : {"file:///usr/bin/xterm", "smb://server/share/run.exe", "javascript:alert(1)"}) {
        SCOPED_TRACE(base);
        configure(service_->port, QString::fromLatin1(base));
        f->googlelokacija1Click();
        EXPECT_EQ(opened.size(), 1);
        EXPECT_EQ(messages, QStringList{LinkRefusedText(QString::fromLatin1(base))});
        EXPECT_TRUE(messages.value(0).endsWith(QString::fromLatin1(base))) << messages.value(0).toStdString();
        messages.clear();
    }
}
