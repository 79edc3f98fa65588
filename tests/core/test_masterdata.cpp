// The main window's master data against the stand-in service: loads and
// refills, the write-through of new and edited rows (read back from the
// service's database), deletes and their flags, the driver save, the SMS
// account, the point-file upload and the outside-map link.
#include "mainwindowservice.h"

#include "chrome.h"
#include "dbedit.h"
#include "dbgrid.h"
#include "editgrid.h"
#include "fcounter.h"
#include "fdriverlist.h"
#include "fgeslo.h"
#include "formtag.h"
#include "fset.h"
#include "langhooks.h"
#include "masterdata.h"
#include "numbers.h"
#include "ruleedit.h"
#include "userprofile.h"
#include "utils.h"

#include <QAbstractItemDelegate>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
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
    // Calls the given load on the main window, then waits for every request. A failed ASSERT here
    // only returns from this helper, so the calling test goes on.
    void load(Load what)
    {
        (f->*what)();
        ASSERT_TRUE(requestsDone());
    }
    // Sends one key press per character, carrying the character as its text with an unknown key
    // code, so the widget handles it as typed input; no key releases are sent.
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
    // The record's id as a 64-bit integer, used to tell rows apart across reloads.
    static qint64 id(const TClientDataSet *ds) { return field(ds, "id").toLongLong(); }
    // The user's devices, as the poll lists them.
    static QString userDevices()
    {
        // A subquery for the devices of user code DEMO01 in either owner column, spliced into the
        // count queries below.
        return QStringLiteral("(SELECT idnaprava FROM naprave WHERE kodanar='DEMO01' OR kodanar1='DEMO01')");
    }
    // Counts the statements the service received that contain the given text.
    int statementsWith(const QString &part) const { return int(service_->statements(part).size()); }
};

} // namespace

TEST_F(MasterData, LoadsFillTheDatasetsAndARefillReturnsToItsRowWithoutWriting)
{
    // The poll fills the device list that the counter loads ask for. The groups are loaded and the
    // cursor is put on group 1, so the point load asks for that group's points.
    ASSERT_TRUE(poll());
    load(&TFflotar::LoadPoiGroups);
    ASSERT_TRUE(f->Cpoih->Locate(QStringLiteral("groupID"), 1));
    // Each case names a load, the dataset it fills and a count query that gives how many rows the
    // service holds for it.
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
        // The dataset is reached through the member pointer, so each case works on the window's
        // own dataset.
        TClientDataSet *ds = f->*c.data;
        load(c.load);
        // The expected count comes straight from the service's database. It must be positive, or
        // the cursor check below proves nothing.
        const int rowsNow = value(c.count).toInt();
        ASSERT_GT(rowsNow, 0);
        EXPECT_EQ(ds->RecordCount(), rowsNow);
        // The dataset's Tag is expected back at 0 once the load ends.
        EXPECT_EQ(ds->Tag(), 0);
        // The cursor goes to row 2, or to row 1 when only one row exists, and that row's id is
        // kept. The refill must then keep the row count and return the cursor to the row with the
        // kept id.
        ds->SetRecNo(std::min(2, rowsNow));
        const qint64 kept = id(ds);
        // ExecSQL calls are counted before the refill, so any write the refill made would show.
        const int execs = callCount(QStringLiteral("ExecSQL"));
        load(c.load);
        EXPECT_EQ(ds->RecordCount(), rowsNow);
        EXPECT_EQ(id(ds), kept);
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // a refill writes nothing back
    }

    // The row the cursor stood on is gone: the cursor stays on the last row.
    f->Cvoziladat->SetRecNo(1);
    // Row 1 is removed from the service behind the window's back. After the reload the cursor
    // stands on the last row, with RecNo equal to RecordCount.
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
    // Each case names a load, its dataset and a text of its statement for the fault rule. For
    // points the text is "from poi where", which the groups' statement, "from poih where", does
    // not contain.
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
    // The fixed part of the failure message. Formatting with "@" as the reason and cutting at the
    // first "@" keeps only what comes before the reason; it is used where the dropped connection's
    // reason text is not fixed.
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet *ds = f->*c.data;
        load(c.load);
        const int shown = ds->RecordCount();
        ASSERT_GT(shown, 0);
        // Two failures per load: an error reply carrying a reason, and a dropped connection.
        for (const char *kind : {"error=Timeout expired", "drop"}) {
            SCOPED_TRACE(kind);
            messages.clear();
            fault(QStringLiteral("GetSqlDataClt~%1:%2@1").arg(QLatin1String(c.table), QLatin1String(kind)));
            load(c.load);
            // An empty fault list shows that the load's request did take the fault.
            ASSERT_TRUE(service_->svc->faults().isEmpty());
            // The list keeps the rows it showed before the failure.
            EXPECT_EQ(ds->RecordCount(), shown);
            // For the partner, the drop comes right after the timeout with no answer in between,
            // so it is not told again.
            if (c.load == &TFflotar::LoadPartner && QLatin1String(kind) == QLatin1String("drop")) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString(); // still failing: said before
                continue;
            }
            ASSERT_EQ(messages.size(), 1);
            // A drop is checked only by the message's fixed prefix; an error reply must give
            // exactly the failure text with its reason.
            if (QLatin1String(kind) == QLatin1String("drop"))
                EXPECT_TRUE(messages[0].startsWith(told)) << messages[0].toStdString();
            else
                EXPECT_EQ(messages[0], QueryFailedText(QStringLiteral("Timeout expired")));
        }
    }

    // The timer's load: once it answers, the next failure is said again.
    messages.clear();
    // A successful partner load clears the told state, so the timer's next failure is told once
    // more.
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
    // The poll's device ids, put back at the start of each case that does not set its own.
    const QString deviceIds = DeviceIds;
    const struct {
        const char *name;
        // goupDrivers: null leaves the user record's driver groups as they are. deviceIds: null
        // keeps the saved ids, and " , " holds only blanks and separators.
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
        // Writes the case's driver-group text into the user record.
        if (c.goupDrivers) {
            f->Cusr->Edit();
            f->Cusr->FieldByName(QStringLiteral("goupDrivers"))->SetAsString(QString::fromLatin1(c.goupDrivers));
            f->Cusr->Post();
        }
        DeviceIds = c.deviceIds ? QString::fromLatin1(c.deviceIds) : deviceIds;
        StatementDone = -1;
        const int queries = callCount(QStringLiteral("GetSqlDataClt"));
        const int execs = callCount(QStringLiteral("ExecSQL"));
        // Each action must return without creating a request, without any call reaching the
        // service and without touching StatementDone.
        c.act(f);
        EXPECT_TRUE(f->findChildren<TSqlRequest *>().isEmpty());
        ASSERT_TRUE(requestsDone());
        EXPECT_EQ(callCount(QStringLiteral("GetSqlDataClt")), queries);
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
        EXPECT_EQ(StatementDone, -1);
        // Logs in again with partner 1 before the next case.
        login(QVariant(1));
    }
    EXPECT_TRUE(messages.isEmpty());

    // An id with a quote is asked for as it is.
    DeviceIds = QStringLiteral("1001,O'Neil");
    // The second id contains a quote. It is sent doubled inside one statement, and the count
    // equals that of device 1001 alone, since the other id has no rows.
    load(&TFflotar::LoadVehicleCounters);
    EXPECT_EQ(f->Cvoziladat->RecordCount(),
              value(QStringLiteral("SELECT count(*) FROM voziladat WHERE tip=1 AND uporabnik='1001'")).toInt());
    EXPECT_EQ(service_->statements(QStringLiteral("O''Neil")).size(), 1);
}

TEST_F(MasterData, OdometerAndFuelEntriesAreWrittenAndANewRowCanBeEditedAtOnce)
{
    ASSERT_TRUE(poll());
    // Odometer entries are type 1, with the reading in stevec; fuel entries are type 2, with the
    // litres in gorivo. The first value is posted as a new row, and the second is edited into it.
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
        // Appending and posting a row writes it through to the service.
        ds->Append();
        ds->FieldByName(QStringLiteral("uporabnik"))->SetAsString(QStringLiteral("1002"));
        ds->FieldByName(QStringLiteral("datum"))->SetAsDateTime(naive(QDate(2025, 12, 5)));
        ds->FieldByName(column)->SetAsFloat(c.first);
        ds->Post();
        ASSERT_TRUE(requestsDone());
        // The row is read back by type, device and value, and exactly one row must match.
        const auto stored = rows(QStringLiteral("SELECT id, datum, timest, %1 FROM voziladat WHERE tip=?1 AND "
                                                "uporabnik='1002' AND %1=?2").arg(column),
                                 {c.tip, c.first});
        ASSERT_EQ(stored.size(), 1);
        // datum must hold the day count of the date that was set; timest holds a fixed day count
        // with no time part.
        EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), toDayCount(QDate(2025, 12, 5)));
        EXPECT_DOUBLE_EQ(stored[0][2].toDouble(), toDayCount(QDate(2025, 12, 10)));
        EXPECT_EQ(stored[0][3].toDouble(), c.first);

        // The list was read again: the new row has its id and can be edited.
        ASSERT_TRUE(ds->Locate(column, c.first));
        // After the save the list is read again, so the new row carries the service's id, and
        // editing it writes an update of that id.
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
    // The quote in the description must reach the service unchanged; the edit below checks the
    // same for an update.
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
    // The cursor stands on the new group 7, so the point load asks for its points and finds none.
    EXPECT_EQ(f->cpoi->RecordCount(), 0);
    f->cpoi->Append();
    f->cpoi->FieldByName(QStringLiteral("prtID"))->SetAsInteger(1);
    f->cpoi->FieldByName(QStringLiteral("groupID"))->SetAsInteger(7);
    f->cpoi->FieldByName(QStringLiteral("opis1"))->SetAsString(QStringLiteral("Pri 'Francetu'"));
    f->cpoi->FieldByName(QStringLiteral("naslov"))->SetAsString(QStringLiteral("Vaška pot 1"));
    // The post fills the values left unset: dist becomes 100 and gkx 0 in the dataset. The service
    // row gets 0 for both coordinates and both grid values, and 100 for dist.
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

    // The reload after the insert gives the row the service's id, so the edit of address and
    // latitude updates that row.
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
    // An empty partner makes PrtId "-1"; the groups query then asks for prtID=-1 and gets no rows.
    login(QVariant());
    EXPECT_EQ(PrtId, QStringLiteral("-1"));
    load(&TFflotar::LoadPoiGroups);
    EXPECT_EQ(f->Cpoih->RecordCount(), 0);
    EXPECT_EQ(service_->statements(QStringLiteral("from poih where prtID=-1")).size(), 1);
    // Neither the timer nor a direct partner load may send a partner query while there is no
    // partner.
    const int partnerQueries = statementsWith(QStringLiteral("from partner"));
    f->tsmsTimer();
    f->LoadPartner();
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries);
    // Restores partner 1 for the fixture's teardown and later use.
    login(QVariant(1));
    EXPECT_EQ(PrtId, QStringLiteral("1"));
}

TEST_F(MasterData, DeletesSetBothFlagsAlsoWhenRefused)
{
    ASSERT_TRUE(poll());
    load(&TFflotar::LoadVehicleCounters);
    load(&TFflotar::LoadFuelEntries);
    // Group 2 is chosen so that the point load returns points to delete.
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
        // The refused case installs an ExecSQL fault with code -5 and starts from the first point,
        // because the point case before it already deleted the last one.
        TClientDataSet *ds = f->*c.data;
        if (c.rule)
            ds->First(); // the last one is gone already
        else
            ds->Last();
        const qint64 gone = id(ds);
        const QString exists = QStringLiteral("SELECT count(*) FROM %1 WHERE id=?1").arg(QLatin1String(c.table));
        // Both flags start at -1. StatementDone is 0 right after the call, while the delete is
        // pending, and both flags are 1 once it ends, even when it is refused.
        StatementDone = StatementDoneFuel = -1;
        c.del(f);
        EXPECT_EQ(StatementDone, 0);
        ASSERT_TRUE(requestsDone());
        EXPECT_EQ(StatementDone, 1);
        EXPECT_EQ(StatementDoneFuel, 1);
        // The row is gone unless the delete was refused; a refusal shows one message naming the
        // code.
        EXPECT_EQ(value(exists, {gone}).toInt(), c.rule ? 1 : 0);
        EXPECT_EQ(messages, c.rule ? QStringList{QStringLiteral("Exception: -5")} : QStringList());
    }
}

TEST_F(MasterData, TheDriverSaveIsWrittenAndARefusalIsShownBeforeTheReload)
{
    ASSERT_TRUE(poll()); // the user's devices, which the default device must be one of
    load(&TFflotar::LoadDrivers);
    // Driver D002 is saved with a description containing a quote, an emso and device 1001, which
    // the poll listed.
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
    // timeinput is stamped with the fixture's clock value, kNow.
    EXPECT_DOUBLE_EQ(stored[0][3].toDouble(), kNow);
    // The list shows the new description, and the cursor stays on the same driver.
    EXPECT_EQ(f->CdriverList->FieldByName(QStringLiteral("driverDescr"))->AsString(), QStringLiteral("Janez's kombi"));
    EXPECT_EQ(id(f->CdriverList), driver);
    EXPECT_TRUE(messages.isEmpty());

    // A refusal with code 5 shows one message. The driver list is queried exactly once more, and
    // it still shows the description from the earlier save.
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
    // The fixture partner has one account record, whose user name and id fill the two boxes.
    load(&TFflotar::LoadPartner);
    ASSERT_EQ(f->csms->RecordCount(), 1);
    EXPECT_EQ(f->EsmsUN->text(), QStringLiteral("demosms"));
    EXPECT_EQ(f->EprtID->text(), QStringLiteral("1"));
    // Confirming with nothing edited sends no ExecSQL.
    const int execs = callCount(QStringLiteral("ExecSQL"));
    f->btnpotrdiClick();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // unchanged: nothing sent

    // Typing into both boxes puts the account record into Edit.
    type(f->EsmsUN, QStringLiteral("x"));
    type(f->EsmsPW, QStringLiteral("'s"));
    EXPECT_EQ(f->csms->State(), DataSetState::Edit);
    const int partnerQueries = statementsWith(QStringLiteral("from partner"));
    f->tsmsTimer(); // the 30 s refresh: skipped
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries);
    // A timed reload whose reply comes while the user types: the typing stays.
    f->LoadPartner();
    // A partner load whose reply lands while the record is in Edit leaves the typed text in the
    // box.
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(f->EsmsUN->text(), QStringLiteral("demosmsx"));

    // "osveži": the account as stored, the typing dropped.
    f->btnosvezi->click();
    // The refresh button reloads. There are two more partner queries than before, one from the
    // load above and one from the click, and the record is back in Browse with the stored values.
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries + 2);
    EXPECT_EQ(f->csms->State(), DataSetState::Browse);
    EXPECT_EQ(f->EsmsUN->text(), QStringLiteral("demosms"));
    EXPECT_EQ(f->csms->FieldByName(QStringLiteral("smsPW"))->AsString(), QStringLiteral("sms123"));
    // With the edit dropped there is nothing to save, so no ExecSQL is sent.
    const int sent = callCount(QStringLiteral("ExecSQL"));
    f->btnpotrdiClick();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), sent); // nothing left to save

    type(f->EsmsUN, QStringLiteral("x"));
    type(f->EsmsPW, QStringLiteral("'s"));
    // The confirm posts at once, leaving Browse right after the click, and the service stores both
    // typed additions, the quote included.
    f->btnpotrdiClick();
    EXPECT_EQ(f->csms->State(), DataSetState::Browse);
    ASSERT_TRUE(requestsDone());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    const auto stored = rows(QStringLiteral("SELECT smsUN, smsPW FROM partner WHERE id=1"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toString(), QStringLiteral("demosmsx"));
    EXPECT_EQ(stored[0][1].toString(), QStringLiteral("sms123's"));
    // With the record no longer in Edit, the timer queries the partner again: the third query
    // since the count was taken.
    f->tsmsTimer();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(statementsWith(QStringLiteral("from partner")), partnerQueries + 3);

    // Without a partner, the confirm shows only the message that no prtID is set.
    login(QVariant());
    type(f->EsmsUN, QStringLiteral("y"));
    f->btnpotrdiClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral(
                            "Za vaše uporabniško ime ni nastavljen prtID, kontaktirajte administratorja.")});
}

TEST_F(MasterData, ARefillThatFailsHalfWayLeavesTheWriteThroughOn)
{
    ASSERT_TRUE(poll());
    // A counter row of device 1001 with no date.
    service_->run(QStringLiteral("INSERT INTO voziladat (tip,uporabnik,stevec) VALUES (1,'1001',5)"));
    TField *datum = f->Cvoziladat->FieldByName(QStringLiteral("datum"));
    // With datum required, the load meets a row that cannot be posted.
    datum->SetRequired(true); // the row without a date cannot be posted
    load(&TFflotar::LoadVehicleCounters);
    // The dataset's Tag is back at 0 even though one row failed during the load, and a later edit
    // of the first row is still written through.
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
    // The file holds a quote and CRLF line ends, so the upload can be checked to keep its bytes
    // exactly.
    const QString file = home.filePath(QStringLiteral("tocke.csv"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("opis;naslov\r\nPri 'Francetu';Vas 1\r\n");
    out.close();
    // The upload folder sits next to the service's database file; its file count is taken before
    // the upload.
    const QDir uploads(QFileInfo(service_->db.path()).absolutePath() + QStringLiteral("/uploads"));
    const int before = int(uploads.entryList(QDir::Files).size());
    f->UploadPoiFile(file);
    EXPECT_TRUE(messages.isEmpty());
    // Files named for partner 1, sorted newest first. Exactly one more file must exist, and its
    // bytes must equal the source.
    const QStringList files = uploads.entryList({QStringLiteral("poi_1_*")}, QDir::Files, QDir::Time);
    ASSERT_EQ(int(uploads.entryList(QDir::Files).size()), before + 1);
    QFile in(uploads.filePath(files.value(0)));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("opis;naslov\r\nPri 'Francetu';Vas 1\r\n"));

    // Without a partner the upload only shows the no-partner message, and a file that does not
    // exist makes the upload throw.
    login(QVariant());
    f->UploadPoiFile(file);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Prenos POI: partner ni določen")});
    EXPECT_THROW(f->UploadPoiFile(home.filePath(QStringLiteral("ni.csv"))), std::exception);
}

TEST_F(MasterData, TheOutsideMapLinkCarriesTheDeviceAsOneQueryValue)
{
    // The description gets a quote, doubled in the SQL literal, and an ampersand, which must stay
    // inside one query value.
    service_->run(QStringLiteral("UPDATE naprave SET opis='Janez''s kombi & Co' WHERE idnaprava='1008'"));
    ASSERT_TRUE(poll());
    select(QStringLiteral("1008"));
    QList<QUrl> opened;
    bool opens = true;
    // DesktopOpen is replaced: it records each address it is given and reports success while opens
    // is true.
    DesktopOpen = [&](const QUrl &u, const std::function<void()> &) {
        opened << u;
        return opens;
    };
    f->googlelokacija1Click(); // no address configured: nothing
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    // With a base address configured, the link is opened exactly once.
    configure(service_->port, QStringLiteral("https://maps.example.com/maps"));
    f->googlelokacija1Click();
    ASSERT_EQ(opened.size(), 1);
    const QUrl &u = opened[0];
    EXPECT_EQ(u.host(), QStringLiteral("maps.example.com"));
    // Decoding the query must give three items. q carries wy, a comma, wx, and the description
    // with the device's time in parentheses, so the ampersand did not split it.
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
    // When nothing opens the address, one message is shown, built from the address that was tried.
    f->googlelokacija1Click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(messages, QStringList{UrlNotOpenedText(opened[1])});
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("https://maps.example.com/maps?q="))) << messages.value(0).toStdString();
    // The failed address is dropped from the record, so the loop below can check that nothing else
    // is opened.
    opened.removeLast();
    messages.clear();

    // Bases that are a file, a share or a script are refused: nothing is opened, and the one
    // message ends with the base.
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

// ---- what the master data's fields hold ----------------------------------------------------

namespace {

// Every window over the master data, shown, its lists loaded.
class MasterDataFields : public MasterData
{
protected:
    // Loads every list, puts the group cursor on group 1 and the driver cursor on D002, then
    // creates and shows the counter, driver list and settings windows, and creates the password
    // window. Two hooks are installed: refusals told in place go into told, and the password
    // dialog is driven by clicking its change button.
    void SetUp() override
    {
        MasterData::SetUp();
        ASSERT_TRUE(poll());
        for (Load l : {&TFflotar::LoadDrivers, &TFflotar::LoadVehicleCounters, &TFflotar::LoadFuelEntries,
                       &TFflotar::LoadPoiGroups, &TFflotar::LoadPartner})
            load(l);
        ASSERT_TRUE(f->Cpoih->Locate(QStringLiteral("groupID"), 1));
        load(&TFflotar::LoadPois);
        ASSERT_TRUE(f->CdriverList->Locate(QStringLiteral("driverID"), QStringLiteral("D002")));
        fCounter = new TfCounter;
        fdriverList = new TfdriverList;
        Fgeslo = new TFgeslo;
        Fset = new TFset;
        fCounter->FormActivate();
        for (QWidget *w : {static_cast<QWidget *>(f), static_cast<QWidget *>(fCounter),
                           static_cast<QWidget *>(fdriverList), static_cast<QWidget *>(Fset)})
            w->show();
        RefusalToldHook = [this](QWidget *, const QString &m) { told << m; };
        TFflotar::PasswordDialogRunner = [](TFgeslo *g) { g->BtnPwChange->click(); };
    }
    void TearDown() override
    {
        // The hooks are cleared before the windows are deleted, and each global is set to null
        // after its delete.
        RefusalToldHook = nullptr;
        TFflotar::PasswordDialogRunner = nullptr;
        delete fCounter;
        fCounter = nullptr;
        delete fdriverList;
        fdriverList = nullptr;
        delete Fgeslo;
        Fgeslo = nullptr;
        delete Fset;
        Fset = nullptr;
        MasterData::TearDown();
    }
    // Every row the windows write, as the service keeps it.
    QString stored()
    {
        // Every row of the six tables the windows write, ordered by id, one line per row.
        // Comparing it before and after the checks shows that nothing was written.
        QStringList out;
        for (const char *table : {"voziladat", "poih", "poi", "driverList", "partner", "web"})
            for (const auto &row : rows(QStringLiteral("SELECT * FROM %1 ORDER BY id").arg(QLatin1String(table)))) {
                QStringList cells;
                for (const QVariant &v : row)
                    cells << v.toString();
                out << QLatin1String(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
            }
        return out.join(QLatin1Char('\n'));
    }
    // Pasted into the editor over all it holds, as a user pastes.
    static void paste(QLineEdit *e, const QString &text)
    {
        // Puts the text on the clipboard and pastes it over the whole content, so that whatever
        // the editor checks on input sees it as it would a user's paste, unlike setText.
        QApplication::clipboard()->setText(text);
        e->selectAll();
        e->paste();
    }
    QStringList told;
};

// For an editable combo box this returns its line edit, for a line edit the editor itself, and for
// anything else null.
QLineEdit *lineOf(QWidget *editor)
{
    if (auto *box = qobject_cast<QComboBox *>(editor))
        return box->lineEdit();
    return qobject_cast<QLineEdit *>(editor);
}

} // namespace

// Each field of the master data's windows with a value it cannot hold:
// refused with its message where it is typed, and again on its save, the
// window keeping what was typed; nothing of it reaches the service.
TEST_F(MasterDataFields, EveryFieldRefusesWhatItCannotHoldAndTheServiceKeepsItsRows)
{
    // The stored rows and the ExecSQL count before any refusal, compared at the end.
    const QString before = stored();
    const int execs = callCount(QStringLiteral("ExecSQL"));
    const QString x31 = QString(31, QLatin1Char('x'));

    // The edit boxes: typed, then saved with the window's button.
    struct Box
    {
        // editor gives the line edit; data gives the dataset the box edits, or null for a plain
        // box; save runs the window's save; text is the refused value; and message is the exact
        // text expected.
        const char *name;
        std::function<QLineEdit *()> editor;
        TClientDataSet *TFflotar::*data; // the record it edits (null: a plain box)
        std::function<void()> save;
        QString text;
        const char *message;
    };
    auto profile = [this] { f->BtnCommitChng->click(); };
    auto sms = [this] { f->btnpotrdi->click(); };
    auto driver = [] { fdriverList->btnAdd->click(); };
    auto password = [this] { f->BtnGesloClick(); };
    using F = TFflotar;
    // The refusals cover characters the column cannot store, lengths over its limit, device ids
    // missing from the device list and an empty file name.
    const Box boxes[] = {
        {"profile opis", [this] { return f->EusrOpis; }, &F::Cusr, profile, "Opis 😀",
         "Polje »Opis« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"profile naslov", [this] { return f->EusrNaslov; }, &F::Cusr, profile, "中 1",
         "Polje »Naslov« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"profile posta", [this] { return f->EusrPosta; }, &F::Cusr, profile, QString(101, QLatin1Char('p')),
         "Polje »Pošta« sprejme največ 100 znakov, vpisanih je 101."},
        {"profile email", [this] { return f->EusrEmail; }, &F::Cusr, profile, "Ω@example.com",
         "Polje »email« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"sms user", [this] { return f->EsmsUN; }, &F::csms, sms, "niño",
         "Polje »SMS uporabnik« ne sprejme znakov ñ: shranjeni bi bili kot »?«."},
        {"sms password", [this] { return f->EsmsPW; }, &F::csms, sms, QString(21, QLatin1Char('s')),
         "Polje »SMS geslo« sprejme največ 20 znakov, vpisanih je 21."},
        {"driver name", [] { return fdriverList->EdriverDescr; }, &F::CdriverList, driver, "Ωmega",
         "Polje »ime - opis voznika« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"driver emso of 30", [] { return fdriverList->Eemso; }, &F::CdriverList, driver,
         "150398050045612345678901234567", "Polje »EMŠO« sprejme največ 20 znakov, vpisanih je 30."},
        {"driver emso accented", [] { return fdriverList->Eemso; }, &F::CdriverList, driver, "C\u030C",
         "Polje »EMŠO« ne sprejme znakov ◌\u030C: shranjeni bi bili kot »?«."},
        {"driver device 9999", [] { return fdriverList->Euporabnik; }, &F::CdriverList, driver, "9999",
         "Naprave z ID 9999 ni na seznamu naprav."},
        {"driver device -1", [] { return fdriverList->Euporabnik; }, &F::CdriverList, driver, "-1",
         "Naprave z ID -1 ni na seznamu naprav."},
        {"old password", [] { return Fgeslo->g1; }, nullptr, password, "Ωmega",
         "Polje »Staro geslo« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"new password", [] { return Fgeslo->g2; }, nullptr, password, QString(21, QLatin1Char('g')),
         "Polje »Novo geslo« sprejme največ 20 znakov, vpisanih je 21."},
        {"new password again", [] { return Fgeslo->g3; }, nullptr, password, "señor",
         "Polje »Ponovi novo geslo« ne sprejme znakov ñ: shranjeni bi bili kot »?«."},
        {"point file", [] { return Fset->edat; }, nullptr, [] { Fset->btnUvozGlobalClick(); }, "",
         "Polje »datoteka za uvoz« ne sme biti prazno."},
    };
    for (const Box &c : boxes) {
        SCOPED_TRACE(c.name);
        QLineEdit *e = c.editor();
        TClientDataSet *record = c.data ? f->*c.data : nullptr;
        const QString shown = e->text();
        const QString message = QString::fromUtf8(c.message);
        // Typed (pasted): what more typing cannot mend goes no further than the box.
        told.clear();
        // If the editor took the whole paste, nothing is told; otherwise exactly the message is
        // told and the box shows its earlier text again. An empty text skips the paste.
        if (!c.text.isEmpty()) {
            paste(e, c.text);
            const bool whole = e->text() == c.text;
            EXPECT_EQ(told, whole ? QStringList() : QStringList{message});
            EXPECT_EQ(e->text(), whole ? c.text : shown);
        }
        // Held in the box all the same (its edit begun): the save says why, sends nothing, keeps it.
        if (record)
            paste(e, QStringLiteral("1"));
        // setText puts the refused text in place, bypassing the checks that a paste goes through.
        e->setText(c.text);
        messages.clear();
        // The save must show exactly the message, send nothing and leave the text in the box.
        c.save();
        ASSERT_TRUE(requestsDone());
        EXPECT_EQ(messages, QStringList{message});
        EXPECT_EQ(e->text(), c.text);
        // The record's edit is cancelled, or the plain box cleared, so the next case starts from
        // the stored values.
        if (record)
            record->Cancel();
        else
            e->clear();
    }
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);

    // The grids' cells: typed into the cell's editor, committed; the record
    // keeps its value and the editor opens again with the text.
    struct Cell
    {
        // grid gives the table view, data the dataset behind it, field the column's field name,
        // text the refused value and message the expected text.
        const char *name;
        std::function<QTableView *()> grid;
        TClientDataSet *TFflotar::*data;
        const char *field;
        QString text;
        const char *message;
    };
    // The counter window's two grids and the settings window's groups and points grids, all
    // handled as QTableView.
    auto counters = [] { return static_cast<QTableView *>(fCounter->grdiEvents); };
    auto fills = [] { return static_cast<QTableView *>(fCounter->gridFuel); };
    auto groupsGrid = [] { return Fset->gridFuel; };
    auto points = [] { return Fset->RxDBGrid2; };
    // The cell refusals cover invalid and out-of-range dates, numbers outside their ranges, an
    // empty required number, characters a column cannot store, lengths over the limit and
    // coordinates off the globe.
    const Cell cells[] = {
        {"odometer day 31.02.", counters, &F::Cvoziladat, "datum", "31.02.2026",
         "V polju »datum« »31.02.2026« ni veljaven datum (DD.MM.LLLL)."},
        {"odometer day 4836", counters, &F::Cvoziladat, "datum", "01.01.4836",
         "Vrednost 01.01.4836 v polju »datum« ni dovoljena: biti mora med 01.01.1950 in 30.12.2049."},
        {"odometer day 1949", counters, &F::Cvoziladat, "datum", "01.01.1949",
         "Vrednost 01.01.1949 v polju »datum« ni dovoljena: biti mora med 01.01.1950 in 30.12.2049."},
        {"odometer -5", counters, &F::Cvoziladat, "stevec", "-5",
         "Vrednost -5 v polju »stevec« ni dovoljena: biti mora med 0 in 9999999."},
        {"odometer 14 digits", counters, &F::Cvoziladat, "stevec", "99999999999999",
         "Vrednost 99999999999999 v polju »stevec« ni dovoljena: biti mora med 0 in 9999999."},
        {"odometer vehicle", counters, &F::Cvoziladat, "uporabnik", "9999", "Naprave z ID 9999 ni na seznamu naprav."},
        {"fuel 1e308", fills, &F::CvoziladatG, "gorivo", "1e308",
         "Vrednost 1e308 v polju »gorivo (L)« ni dovoljena: biti mora med 0.01 in 10000."},
        {"fuel -40", fills, &F::CvoziladatG, "gorivo", "-40",
         "Vrednost -40 v polju »gorivo (L)« ni dovoljena: biti mora med 0.01 in 10000."},
        {"fuel day", fills, &F::CvoziladatG, "datum", "01.01.4836",
         "Vrednost 01.01.4836 v polju »datum« ni dovoljena: biti mora med 01.01.1950 in 30.12.2049."},
        {"fuel vehicle", fills, &F::CvoziladatG, "uporabnik", "-1", "Naprave z ID -1 ni na seznamu naprav."},
        {"group number 0", groupsGrid, &F::Cpoih, "groupID", "0",
         "Vrednost 0 v polju »groupID« ni dovoljena: biti mora med 1 in 2147483647."},
        {"group number empty", groupsGrid, &F::Cpoih, "groupID", "", "Polje »groupID« ne sme biti prazno."},
        {"group name Ω", groupsGrid, &F::Cpoih, "Description", "Skupina Ω",
         "Polje »Description« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"group name of 31", groupsGrid, &F::Cpoih, "Description", x31,
         "Polje »Description« sprejme največ 30 znakov, vpisanih je 31."},
        {"group reportAct", groupsGrid, &F::Cpoih, "reportAct", "2",
         "Vrednost 2 v polju »reportAct« ni dovoljena: biti mora med 0 in 1."},
        {"group replaceAddress", groupsGrid, &F::Cpoih, "replaceAddress", "-1",
         "Vrednost -1 v polju »replaceAddress« ni dovoljena: biti mora med 0 in 1."},
        {"point latitude", points, &F::cpoi, "wx", "91", "Zemljepisna širina 91 ni med -90 in 90 stopinj."},
        {"point longitude", points, &F::cpoi, "wy", "-181", "Zemljepisna dolžina -181 ni med -180 in 180 stopinj."},
        {"point radius 0", points, &F::cpoi, "dist", "0",
         "Vrednost 0 v polju »dist« ni dovoljena: biti mora med 1 in 100000."},
        {"point radius 1e308", points, &F::cpoi, "dist", "1e308",
         "Vrednost 1e308 v polju »dist« ni dovoljena: biti mora med 1 in 100000."},
        {"point opis1", points, &F::cpoi, "opis1", "Kava 😀",
         "Polje »opis1« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"point par1", points, &F::cpoi, "par1", "中", "Polje »par1« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"point par2", points, &F::cpoi, "par2", "C\u030C",
         "Polje »par2« ne sprejme znakov ◌\u030C: shranjeni bi bili kot »?«."},
        {"point par3", points, &F::cpoi, "par3", "ñ", "Polje »par3« ne sprejme znakov ñ: shranjeni bi bili kot »?«."},
        {"point naslov", points, &F::cpoi, "naslov", QString(201, QLatin1Char('n')),
         "Polje »naslov« sprejme največ 200 znakov, vpisanih je 201."},
        {"point posta", points, &F::cpoi, "posta", "España",
         "Polje »posta« ne sprejme znakov ñ: shranjeni bi bili kot »?«."},
        {"point kraj", points, &F::cpoi, "kraj", "Ω", "Polje »kraj« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"point barcode", points, &F::cpoi, "barcode", x31, "Polje »barcode« sprejme največ 30 znakov, vpisanih je 31."},
        {"point posta_n", points, &F::cpoi, "posta_n", "😀",
         "Polje »posta_n« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"point prtKey", points, &F::cpoi, "prtKey", QString(21, QLatin1Char('k')),
         "Polje »prtKey« sprejme največ 20 znakov, vpisanih je 21."},
    };
    for (const Cell &c : cells) {
        SCOPED_TRACE(c.name);
        QTableView *grid = c.grid();
        TClientDataSet *ds = f->*c.data;
        // The grid's model must be a TDataSetModel, whose columnField maps each column to its
        // field name.
        auto *model = qobject_cast<TDataSetModel *>(grid->model());
        ASSERT_NE(model, nullptr);
        // Finds the column whose field name matches; if several match, the last one wins, and if
        // none matches the test fails.
        int column = -1;
        for (int i = 0; i < model->columnCount(); ++i)
            if (model->columnField(i) == QLatin1String(c.field))
                column = i;
        ASSERT_GE(column, 0);
        // The first row is the one edited, and its current value is kept for comparison.
        ds->First();
        const QVariant kept = ds->FieldByName(QString::fromLatin1(c.field))->Value();
        const QModelIndex cell = model->index(0, column);
        ShowEditor(grid); // its page brought up
        // Opens the editor on that cell, then takes its line edit.
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        QWidget *editor = grid->indexWidget(cell);
        ASSERT_NE(editor, nullptr);
        QLineEdit *line = lineOf(editor);
        ASSERT_NE(line, nullptr);
        const QString message = QString::fromUtf8(c.message);
        told.clear();
        const QString shown = line->text();
        if (!c.text.isEmpty()) {
            paste(line, c.text);
            const bool whole = line->text() == c.text;
            EXPECT_EQ(told, whole ? QStringList() : QStringList{message});
            EXPECT_EQ(line->text(), whole ? c.text : shown);
        }
        // The refused text goes back into the editor, whatever the paste did.
        line->setText(c.text);
        messages.clear();
        // Enter, as the user ends the typing.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return is sent to the editor widget itself, which may be a combo box and not the line
        // edit.
        QApplication::sendEvent(editor, &enter);
        // Waits until a message has been shown and an editor is open on the cell again.
        ASSERT_TRUE(pumpUntil([&] { return !messages.isEmpty() && grid->indexWidget(cell); }));
        // The record is back in Browse with its old value, and the reopened editor holds the typed
        // text.
        EXPECT_EQ(messages, QStringList{message});
        EXPECT_EQ(EditorText(grid->indexWidget(cell)), c.text);
        EXPECT_EQ(ds->State(), DataSetState::Browse);
        EXPECT_EQ(ds->FieldByName(QString::fromLatin1(c.field))->Value(), kept);
        // Closing the reopened editor with RevertModelCache lets the next case open a fresh one.
        emit grid->itemDelegateForIndex(cell)->closeEditor(grid->indexWidget(cell),
                                                          QAbstractItemDelegate::RevertModelCache);

        // Set in code, the post refuses it before anything is written (a
        // text longer than its field the dataset itself cuts as it is set).
        TField *value = ds->FieldByName(QString::fromLatin1(c.field));
        // Skipped when the field has a size and the text is longer; for example, the 31-character
        // group name against a 30-character field.
        if (value->Size() > 0 && c.text.size() > value->Size())
            continue;
        // A refusal must carry the same message, compared without regard to case. An
        // EDatabaseError means the text is no value of the field's type at all, and a successful
        // post fails the test.
        ds->Edit();
        try {
            value->SetAsString(c.text);
            ds->Post();
            ADD_FAILURE() << "posted";
        } catch (const EFieldRefused &e) {
            // The post names a number as it holds it ("1E308").
            EXPECT_EQ(e.message().toLower(), message.toLower());
        } catch (const EDatabaseError &) {
            // no value of the field's type at all
        }
        // The edit is cancelled in every branch.
        ds->Cancel();
    }
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
    EXPECT_EQ(stored(), before);

    // The overview's period keeps to the days the fleet book takes.
    for (QDateEdit *day : {fCounter->epod1, fCounter->epdo1}) {
        // Both date editors of the counter window are limited to the same range the date cells
        // accept.
        EXPECT_EQ(day->minimumDate(), QDate(1950, 1, 1));
        EXPECT_EQ(day->maximumDate(), QDate(2049, 12, 30));
    }
}

// A writer handed a value its column cannot hold refuses it whole: no
// window that forgets to ask can store it.
TEST(MasterDataWriters, RefuseWhatTheirColumnsCannotHold)
{
    // The timestamp text handed to the driver builder.
    const QString now = QStringLiteral("10.12.2025 15:00:00");
    const QString emso30 = QStringLiteral("150398050045612345678901234567");
    const struct
    {
        const char *name;
        std::function<QString()> build;
        const char *message; // nullptr: built
    } cases[] = {
        {"driver", [&] { return DriverUpdateStatement("5", "Janez", "1503980500456", "", now); }, nullptr},
        {"driver emso of 30", [&] { return DriverUpdateStatement("5", "Janez", emso30, "", now); },
         "Polje »EMŠO« sprejme največ 20 znakov, vpisanih je 30."},
        {"driver name", [&] { return DriverUpdateStatement("5", "Janez 😀", "", "", now); },
         "Polje »ime - opis voznika« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"driver device", [&] { return DriverUpdateStatement("5", "Janez", "", "9999", now); },
         "Naprave z ID 9999 ni na seznamu naprav."},
        {"sms", [] { return SmsAccountStatement("1", "demosms", QString(21, QLatin1Char('x'))); },
         "Polje »SMS geslo« sprejme največ 20 znakov, vpisanih je 21."},
        {"profile", [] { return ProfileStatement("Opis", "Naslov\n2", "", "", "demo"); },
         "Polje »Naslov« ne sprejme preloma vrstice."},
        {"password", [] { return PasswordStatement("geslo中", "demo"); },
         "Polje »Novo geslo« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
    };
    // Devices 1001 and 1002 are the listed ones, so 9999 is refused while an empty device passes.
    DeviceIds = QStringLiteral("1001,1002");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A built case must return non-empty text with no message expected. A refused case must
        // throw the expected message, and an unexpected throw is compared against "built" so that
        // it fails.
        try {
            EXPECT_FALSE(c.build().isEmpty());
            EXPECT_EQ(c.message, nullptr);
        } catch (const EFieldRefused &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message ? c.message : "built"));
        }
    }
}

// A new group belongs to the user's partner and a new point to the partner
// and the chosen group, at the grid position of its place: both are listed
// after their save. Without a partner or a stored group chosen nothing is
// written, and the user is told why.
TEST_F(MasterData, ANewGroupAndPointAreListedWithTheirPartnerGroupAndGridPosition)
{
    // Group 9 is posted without a prtID; the save must give it the user's partner.
    load(&TFflotar::LoadPoiGroups);
    const int groups = f->Cpoih->RecordCount();
    f->Cpoih->Append();
    f->Cpoih->FieldByName(QStringLiteral("groupID"))->SetAsInteger(9);
    f->Cpoih->FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("Dostave"));
    f->Cpoih->Post();
    // Waits until the list has been read again with the new group and all requests are done.
    ASSERT_TRUE(pumpUntil([&] { return f->Cpoih->RecordCount() == groups + 1 && requestsDone(); }));
    EXPECT_EQ(value(QStringLiteral("SELECT prtID FROM poih WHERE groupID=9")).toInt(), 1);
    // The cursor on the new group, its id the service's.
    EXPECT_EQ(field(f->Cpoih, "groupID").toInt(), 9);
    EXPECT_EQ(id(f->Cpoih), value(QStringLiteral("SELECT id FROM poih WHERE groupID=9")).toLongLong());
    // chosenPoiGroup reports the new group, so the next point is stored under it.
    EXPECT_EQ(f->chosenPoiGroup(), QStringLiteral("9"));

    load(&TFflotar::LoadPois);
    ASSERT_EQ(f->cpoi->RecordCount(), 0);
    // The point is posted with only its description and coordinates set; partner, group and grid
    // position are left to the save.
    f->cpoi->Append();
    f->cpoi->FieldByName(QStringLiteral("opis1"))->SetAsString(QStringLiteral("Skladišče"));
    f->cpoi->FieldByName(QStringLiteral("wx"))->SetAsFloat(46.0667);
    f->cpoi->FieldByName(QStringLiteral("wy"))->SetAsFloat(14.543);
    f->cpoi->Post();
    ASSERT_TRUE(pumpUntil([&] { return f->cpoi->RecordCount() == 1 && requestsDone(); }));
    // The expected grid position comes from converting the same latitude and longitude, with a
    // third argument of 0.
    qint32 x = 0, y = 0;
    ASSERT_TRUE(Wgs84ToGaussKrueger(46.0667, 14.543, 0, x, y));
    const auto stored = rows(QStringLiteral("SELECT prtID, groupID, gkx, gky, id FROM poi WHERE opis1='Skladišče'"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0][0].toInt(), 1);
    EXPECT_EQ(stored[0][1].toInt(), 9);
    // The stored gkx and gky must be that position, with partner 1 and group 9, and the reloaded
    // row must carry the service's id and the same gkx.
    EXPECT_EQ(stored[0][2].toInt(), x);
    EXPECT_EQ(stored[0][3].toInt(), y);
    EXPECT_EQ(id(f->cpoi), stored[0][4].toLongLong());
    EXPECT_EQ(field(f->cpoi, "gkx").toInt(), x);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // No group chosen that the service has: a group being made, or none.
    const QString noGroup = QStringLiteral("Izberite shranjeno skupino, ki ji nova točka pripada.");
    const QString noPartner = QStringLiteral("Za vaše uporabniško ime ni nastavljen prtID: nova skupina ali točka ne bi "
                                             "bila na nobenem seznamu, zato ni shranjena. Kontaktirajte administratorja.");
    const int execs = callCount(QStringLiteral("ExecSQL"));
    // Returns the refusal message after cancelling the record, or an empty text if the post went
    // through.
    auto refusedPost = [](TClientDataSet *ds) {
        try {
            ds->Post();
        } catch (const EDatabaseError &e) {
            ds->Cancel();
            return e.message();
        }
        return QString();
    };
    // A group that is being appended and is not yet stored is the chosen one, so a new point is
    // refused with the no-group message.
    f->Cpoih->Append();
    f->cpoi->Append();
    f->cpoi->FieldByName(QStringLiteral("opis1"))->SetAsString(QStringLiteral("brez skupine"));
    EXPECT_EQ(refusedPost(f->cpoi), noGroup);
    f->Cpoih->Cancel();
    // Without a partner, both a new group and a new point are refused with the no-partner message;
    // no ExecSQL is sent, and no group 10 appears in the service.
    login(QVariant());
    f->Cpoih->Append();
    f->Cpoih->FieldByName(QStringLiteral("groupID"))->SetAsInteger(10);
    EXPECT_EQ(refusedPost(f->Cpoih), noPartner);
    f->cpoi->Append();
    EXPECT_EQ(refusedPost(f->cpoi), noPartner);
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM poih WHERE groupID=10")).toInt(), 0);
}
