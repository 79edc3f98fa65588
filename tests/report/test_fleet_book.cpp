// The fleet book: the two merges of the consumption overview (a table of
// day-statistics cases, both orders of arrival), and the window against the
// stand-in service: the overview with its fills on the first and last day
// and two on one day, a failed query, the lists' edits and deletes with
// their reload, the vehicle choice, the stored inputs and the print.
#include "mainwindowservice.h"

#include "chrome.h"
#include "deviceselector.h"
#include "editgrid.h"
#include "fcounter.h"
#include "fleetbook.h"
#include "fsporocila.h"
#include "inifile.h"
#include "langhooks.h"
#include "report.h"
#include "reportpreview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

using namespace flotar;
using namespace flotar::testing;

namespace {

struct Day
{
    const char *day;
    double pot1, pot2, pot3;
    qint64 pot3min, pot3x;
    double porabamin, porabax, porabalit;
};

// A day-statistics reply as the service sends it, a row per day.
void fillStatus(TClientDataSet &r, const QString &device, std::initializer_list<Day> days)
{
    if (!r.Active()) {
        const FieldType F = FieldType::Float, L = FieldType::LargeInt;
        r.AddField(QStringLiteral("id"), FieldType::Integer);
        r.AddField(QStringLiteral("datum"), FieldType::DateTime);
        r.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
        for (const char *f : {"pot1", "pot2", "pot3", "poraba", "porabalit", "porabax", "porabamin"})
            r.AddField(QString::fromLatin1(f), F);
        r.AddField(QStringLiteral("pot1r"), FieldType::Integer);
        r.AddField(QStringLiteral("pot3min"), L);
        r.AddField(QStringLiteral("pot3x"), L);
        r.CreateDataSet();
    }
    int id = r.RecordCount() + 1;
    for (const Day &d : days) {
        r.Append();
        auto set = [&r](const char *f, const QVariant &v) { r.FieldByName(QString::fromLatin1(f))->SetValue(v); };
        set("id", id++);
        set("datum", naive(parseDate(QString::fromLatin1(d.day))));
        set("uporabnik", device);
        set("pot1", d.pot1);
        set("pot2", d.pot2);
        set("pot3", d.pot3);
        set("pot3min", d.pot3min);
        set("pot3x", d.pot3x);
        set("porabamin", d.porabamin);
        set("porabax", d.porabax);
        set("poraba", d.porabax - d.porabamin);
        set("porabalit", d.porabalit);
        r.Post();
    }
}

void fillFuel(TClientDataSet &r, const QString &device, std::initializer_list<std::pair<const char *, double>> fills)
{
    if (!r.Active()) {
        r.AddField(QStringLiteral("id"), FieldType::Integer);
        r.AddField(QStringLiteral("tip"), FieldType::Integer);
        r.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
        r.AddField(QStringLiteral("datum"), FieldType::DateTime);
        r.AddField(QStringLiteral("gorivo"), FieldType::Float);
        r.CreateDataSet();
    }
    for (const auto &[when, litres] : fills) {
        r.Append();
        r.FieldByName(QStringLiteral("tip"))->SetAsInteger(2);
        r.FieldByName(QStringLiteral("uporabnik"))->SetAsString(device);
        r.FieldByName(QStringLiteral("datum"))->SetAsString(QString::fromLatin1(when));
        r.FieldByName(QStringLiteral("gorivo"))->SetAsFloat(litres);
        r.Post();
    }
}

double number(TClientDataSet &c, const char *field)
{
    return c.FieldByName(QString::fromLatin1(field))->AsFloat();
}

// Every row of the overview as text, in its order.
QStringList rowsOf(TClientDataSet &c)
{
    QStringList out;
    for (int r = 0; r < c.RecordCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < c.FieldCount(); ++f)
            cells << c.TextAt(r, f);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

const qint64 kNone = kNoReading;

} // namespace

TEST(FleetBookQueries, TheVehicleIsQuotedAndTheFillsTakeWholeDays)
{
    EXPECT_EQ(DayStatusQuery(QStringLiteral("O'Neil"), QDate(2024, 3, 5), QDate(2024, 3, 7)),
              QStringLiteral("select * from statusr where uporabnik='O''Neil' and datum>='05.03.2024' and "
                             "datum<='07.03.2024' order by datum "));
    EXPECT_EQ(FuelFillsQuery(QStringLiteral("O'Neil"), QDate(2024, 3, 5), QDate(2024, 3, 31)),
              QStringLiteral("select * from voziladat where tip=2 and uporabnik='O''Neil' and datum>='05.03.2024' "
                             "and datum<'01.04.2024'"));
}

TEST(FleetBookMerge, DayStatisticsCases)
{
    struct Case
    {
        const char *name;
        std::initializer_list<Day> days; // the last one is checked
        qint64 pot3min;
        double pot3, poraba, porabalit;
        qint64 pot1r;
    };
    const Case cases[] = {
        {"no reading, no previous day: the distance stays as copied",
         {{"05.03.2024", 0, 0, 500, kNone, 0, kNone, 0, 0}}, 0, 500, 0, 0, 0},
        {"no reading after a day with one: still from 0 (the reset comes first)",
         {{"04.03.2024", 0, 0, 121000, 120000, 121000, 10, 20, 0}, {"05.03.2024", 0, 0, 500, kNone, 0, kNone, 0, 0}},
         0, 500, 0, 0, 0},
        {"a day starting above the previous day's last reading counts from it",
         {{"04.03.2024", 0, 0, 120000, 110000, 120000, 10, 20, 0},
          {"05.03.2024", 0, 0, 125000, 121000, 125000, 22, 30, 0}},
         120000, 5000, 10, 200, 0},
        {"a lower reading of its own is kept",
         {{"04.03.2024", 0, 0, 120000, 110000, 120000, 10, 20, 0},
          {"05.03.2024", 0, 0, 125000, 119000, 125000, 22, 30, 0}},
         119000, 6000, 10, 10.0 / 6000 * 100000, 0},
        {"exactly 1000 keeps the copied consumption",
         {{"05.03.2024", 0, 0, 51000, 50000, 51000, 40, 40.5, 7.5}}, 50000, 1000, 0.5, 7.5, 0},
        {"1001 computes it", {{"05.03.2024", 0, 0, 51001, 50000, 51001, 40, 40.5, 7.5}}, 50000, 1001, 0.5,
         0.5 / 1001 * 100000, 0},
        {"pot1 300 and pot2 120", {{"05.03.2024", 300, 120, 0, kNone, 0, kNone, 0, 0}}, 0, 0, 0, 0, 180},
        {"a negative distance is 0", {{"05.03.2024", 0, 0, -40, kNone, 0, kNone, 0, 0}}, 0, 0, 0, 0, 0},
        {"no fuel reading: fuel from 0",
         {{"05.03.2024", 0, 0, 0, kNone, 0, kNone, 12, 0}}, 0, 0, 12, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ccons, reply;
        SetupConsDataSet(ccons);
        fillStatus(reply, QStringLiteral("12"), c.days);
        MergeDayStatus(ccons, reply);
        ASSERT_EQ(ccons.RecordCount(), int(c.days.size()));
        ccons.First(); // the newest day first
        EXPECT_EQ(ccons.FieldByName(QStringLiteral("datum"))->AsString(), QString::fromLatin1((c.days.end() - 1)->day));
        EXPECT_EQ(ccons.FieldByName(QStringLiteral("pot3min"))->AsLargeInt(), c.pot3min);
        EXPECT_DOUBLE_EQ(number(ccons, "pot3"), c.pot3);
        EXPECT_NEAR(number(ccons, "poraba"), c.poraba, 1e-9);
        EXPECT_NEAR(number(ccons, "porabalit"), c.porabalit, 1e-9);
        EXPECT_EQ(ccons.FieldByName(QStringLiteral("pot1r"))->AsLargeInt(), c.pot1r);
    }
}

TEST(FleetBookMerge, AFillThatCannotBeReadLeavesNoRowHalfMerged)
{
    TClientDataSet ccons, fuel;
    SetupConsDataSet(ccons);
    fuel.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    fuel.AddField(QStringLiteral("datum"), FieldType::DateTime);
    fuel.AddField(QStringLiteral("gorivo"), FieldType::String, 10);
    fuel.CreateDataSet();
    for (const char *litres : {"12.5", "ni"}) {
        fuel.Append();
        fuel.FieldByName(QStringLiteral("uporabnik"))->SetAsString(QStringLiteral("1001"));
        fuel.FieldByName(QStringLiteral("datum"))->SetAsString(QStringLiteral("05.03.2024"));
        fuel.FieldByName(QStringLiteral("gorivo"))->SetAsString(QString::fromLatin1(litres));
        fuel.Post();
    }
    EXPECT_THROW(MergeFuelFills(ccons, fuel), EDatabaseError);
    // The second fill's edit is cancelled; the first stays, and the views hear again.
    EXPECT_EQ(ccons.State(), DataSetState::Browse);
    EXPECT_FALSE(ccons.ControlsDisabled());
    ASSERT_EQ(ccons.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(number(ccons, "gorivo"), 12.5);
}

TEST(FleetBookMerge, EitherOrderOfTheRepliesGivesTheSameOverview)
{
    TClientDataSet status, fuel;
    fillStatus(status, QStringLiteral("1001"),
               {{"05.03.2024", 30500, 1000, 410000, 380000, 410000, 100, 103, 0},
                {"06.03.2024", 20000, 0, 432000, 411000, 432000, 103.5, 105, 0}});
    // A fill on a day without statistics, one on each day, two on the 6th.
    fillFuel(fuel, QStringLiteral("1001"),
             {{"04.03.2024", 20}, {"05.03.2024", 40.5}, {"06.03.2024", 10}, {"06.03.2024 15:30:00", 12.25}});
    TClientDataSet a, b;
    SetupConsDataSet(a);
    SetupConsDataSet(b);
    MergeDayStatus(a, status);
    MergeFuelFills(a, fuel);
    MergeFuelFills(b, fuel);
    MergeDayStatus(b, status);
    EXPECT_EQ(rowsOf(a), rowsOf(b));
    ASSERT_EQ(a.RecordCount(), 3);
    a.First();
    EXPECT_EQ(a.FieldByName(QStringLiteral("datum"))->AsString(), QStringLiteral("06.03.2024"));
    EXPECT_DOUBLE_EQ(number(a, "gorivo"), 22.25);
    EXPECT_DOUBLE_EQ(number(a, "pot3"), 22000); // from the 5th's last reading
    EXPECT_EQ(a.FieldByName(QStringLiteral("id"))->AsInteger(), 2);
    EXPECT_EQ(a.AggregateValue(QStringLiteral("st")).toInt(), 3);
    EXPECT_DOUBLE_EQ(a.AggregateValue(QStringLiteral("sgorivo")).toDouble(), 82.75);
    EXPECT_EQ(a.AggregateText(QStringLiteral("spot3")), QStringLiteral("52,000"));
}

// ---- the window against the service ----------------------------------------------------

namespace {

class FleetBook : public MainWindowService
{
protected:
    void SetUp() override
    {
        MainWindowService::SetUp();
        ResetFlags();
        w = fCounter = new TfCounter;
        service_->startLog();
    }
    void TearDown() override
    {
        delete w;
        w = fCounter = nullptr;
        LngCode.clear();
        MainWindowService::TearDown();
    }
    static void ResetFlags()
    {
        StatementDone = 0;
        StatementDoneFuel = 0;
    }
    // The overview of the vehicle over the days, its queries answered.
    void show(const QString &id, const QDate &from, const QDate &to)
    {
        w->eid1->setText(id);
        w->epod1->setDate(from);
        w->epdo1->setDate(to);
        w->BtnShow1Click();
        EXPECT_FALSE(w->pe->isHidden()); // until the day statistics have come
        ASSERT_TRUE(requestsDone());
    }
    void addStatus(const QString &id, const QDate &day, double pot3, qint64 pot3min, double porabamin, double porabax)
    {
        service_->run(QStringLiteral("INSERT INTO statusr (datum,uporabnik,pot1,pot2,pot3,pot3min,pot3x,porabamin,"
                                     "porabax,poraba,porabalit) VALUES (?1,?2,1000,400,?3,?4,?3,?5,?6,?6-?5,0)"),
                      {toDayCount(day), id, pot3, pot3min, porabamin, porabax});
    }
    void addFill(const QString &id, const QDateTime &when, double litres)
    {
        service_->run(QStringLiteral("INSERT INTO voziladat (tip,uporabnik,datum,gorivo,timest) VALUES (2,?1,?2,?3,?2)"),
                      {id, toDayCount(when), litres});
    }
    QStringList printed() const { return w->PreviewWindow ? w->PreviewWindow->report().texts(0) : QStringList(); }
    TfCounter *w = nullptr;
};

} // namespace

TEST_F(FleetBook, TheOverviewTakesTheFillsOfTheFirstAndTheLastDayAndAddsTwoOnOneDay)
{
    const QString id = QStringLiteral("FB-1");
    const QDate d1(2024, 3, 29), d2(2024, 3, 30), d3(2024, 3, 31);
    addStatus(id, d1, 210000, 200000, 50, 52);
    addStatus(id, d2, 222000, 215000, 52, 53.5);
    addStatus(id, d3, 230000, 222000, 53.5, 54);
    addFill(id, naive(d1.addDays(-1), QTime(18, 0)), 99); // before the period
    addFill(id, naive(d1), 30);                           // the first day
    addFill(id, naive(d2, QTime(7, 30)), 10);
    addFill(id, naive(d2, QTime(16, 45)), 15.5);          // a second fill that day
    addFill(id, naive(d3, QTime(20, 15)), 40);            // late on the last day
    addFill(id, naive(d3.addDays(1)), 77);                // the day after

    show(id, d1, d3);
    EXPECT_TRUE(w->pe->isHidden());
    TClientDataSet *c = w->Ccons;
    ASSERT_EQ(c->RecordCount(), 3);
    const double fuel[] = {40, 25.5, 30}; // newest first
    const double distance[] = {8000, 12000, 10000}; // the 30th counts from the 29th's last reading
    c->First();
    for (int i = 0; i < 3; ++i, c->Next()) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(number(*c, "gorivo"), fuel[i]);
        EXPECT_DOUBLE_EQ(number(*c, "pot3"), distance[i]);
        EXPECT_EQ(c->FieldByName(QStringLiteral("pot1r"))->AsInteger(), 600);
    }
    // The totals strip: the number of days first.
    EXPECT_EQ(w->Lst->text(), QStringLiteral("3"));
    EXPECT_EQ(w->Lsgorivo->text(), QStringLiteral("96"));
    EXPECT_EQ(w->Lspot3->text(), QStringLiteral("30,000"));
    EXPECT_EQ(w->Lspot1->text(), QStringLiteral("3,000"));
    EXPECT_EQ(w->Lsporabalit->text(), QStringLiteral("13.33")); // 4 L over 30 km
    EXPECT_EQ(service_->statements(QStringLiteral("statusr")).size(), 1);
    EXPECT_EQ(service_->statements(QStringLiteral("voziladat")).size(), 1);

    // Shown again before the first answers came: the late ones add nothing.
    fault(QStringLiteral("GetSqlDataClt~voziladat:delay=600@1"));
    w->BtnShow1Click();
    show(id, d1, d3);
    ASSERT_EQ(c->RecordCount(), 3);
    c->First();
    EXPECT_DOUBLE_EQ(number(*c, "gorivo"), 40);
    EXPECT_EQ(w->Lsgorivo->text(), QStringLiteral("96"));
}

TEST_F(FleetBook, AFailedDayStatisticsQueryStopsTheBusySignAndSaysWhy)
{
    fault(QStringLiteral("GetSqlDataClt~statusr:error=Timeout expired@1"));
    show(QStringLiteral("1001"), QDate(2025, 12, 1), QDate(2025, 12, 10));
    EXPECT_TRUE(w->pe->isHidden());
    EXPECT_FALSE(w->pe->spinning());
    EXPECT_EQ(messages, QStringList{"Timeout expired"});
    EXPECT_EQ(w->Lst->text(), QString::number(w->Ccons->RecordCount())); // the fills still came
    // The overview says it is not whole, and is not printed as if it were.
    EXPECT_FALSE(w->lerr->isHidden());
    EXPECT_EQ(w->lerr->text(), QueryFailedText(QStringLiteral("Timeout expired")));
    messages.clear();
    w->AdvGlassButton5Click();
    EXPECT_FALSE(w->PreviewWindow);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Pregled porabe ni celoten, zato ni natisnjen: ")
                                    + QueryFailedText(QStringLiteral("Timeout expired"))});
}

TEST_F(FleetBook, FillsThatCannotBeReadAreToldNotShownAsDaysWithoutFuel)
{
    const QString id = QStringLiteral("FB-2");
    const QDate day(2024, 4, 2);
    addStatus(id, day, 210000, 200000, 50, 52);
    addFill(id, naive(day, QTime(9, 0)), 30);
    const struct
    {
        const char *fault;
        const char *error; // null: the connection is lost
    } cases[] = {{"GetSqlDataClt~voziladat:error=Timeout expired@1", "Timeout expired"},
                 {"GetSqlDataClt~voziladat:drop@1", nullptr}};
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        messages.clear();
        fault(QString::fromLatin1(c.fault));
        show(id, day, day);
        ASSERT_TRUE(service_->svc->faults().isEmpty());
        ASSERT_EQ(messages.size(), 1);
        if (c.error)
            EXPECT_EQ(messages[0], QueryFailedText(QString::fromLatin1(c.error)));
        else
            EXPECT_TRUE(messages[0].startsWith(told)) << messages[0].toStdString();
        EXPECT_EQ(w->Ccons->RecordCount(), 1); // the day statistics came
        // Marked as not whole, and nothing to print with an empty fill column.
        EXPECT_FALSE(w->lerr->isHidden());
        EXPECT_EQ(w->lerr->text(), messages[0]);
        messages.clear();
        w->AdvGlassButton5Click();
        EXPECT_FALSE(w->PreviewWindow);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Pregled porabe ni celoten, zato ni natisnjen: ") + told))
            << messages[0].toStdString();
    }
    // Answered, the same overview holds the fill, says nothing and prints.
    messages.clear();
    show(id, day, day);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(w->Lsgorivo->text(), QStringLiteral("30"));
    EXPECT_TRUE(w->lerr->isHidden());
    w->AdvGlassButton5Click();
    EXPECT_TRUE(w->PreviewWindow);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FleetBook, ADeleteReloadsBothListsOnceItHasRun)
{
    ASSERT_TRUE(poll());
    f->LoadVehicleCounters();
    f->LoadFuelEntries();
    ASSERT_TRUE(requestsDone());
    // The timer runs from creation: nothing has finished yet, nothing reloads.
    pumpUntil([] { return false; }, 150);
    EXPECT_TRUE(w->Timer1->isActive());
    const int counters = f->Cvoziladat->RecordCount(), fills = f->CvoziladatG->RecordCount();
    ASSERT_GT(counters, 1);
    const qint64 gone = f->Cvoziladat->FieldByName(QStringLiteral("id"))->AsLargeInt();
    service_->startLog();
    w->AdvGlassButton1Click();
    EXPECT_EQ(StatementDone, 0);
    ASSERT_TRUE(pumpUntil([this] { return !w->Timer1->isActive() && StatementDone == -1 && StatementDoneFuel == -1; }));
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(service_->calls(QStringLiteral("ExecSQL")),
              QStringList{QStringLiteral("usr=testaccess sql=delete from voziladat  where id=%1").arg(gone)});
    EXPECT_EQ(service_->statements(QStringLiteral("tip=1")).size(), 1);
    EXPECT_EQ(service_->statements(QStringLiteral("tip=2")).size(), 1);
    EXPECT_EQ(f->Cvoziladat->RecordCount(), counters - 1);
    EXPECT_FALSE(f->Cvoziladat->Locate(QStringLiteral("id"), gone));
    EXPECT_EQ(f->CvoziladatG->RecordCount(), fills);
}

TEST_F(FleetBook, ANewRowIsTypedInTheGridAndWrittenOnConfirm)
{
    ASSERT_TRUE(poll());
    f->LoadFuelEntries();
    ASSERT_TRUE(requestsDone());
    const int before = f->CvoziladatG->RecordCount();
    w->FormActivate();
    EXPECT_EQ(w->gridFuel->pickList(QStringLiteral("uporabnik")), DeviceIds.split(QLatin1Char(',')));
    w->AdvGlassButton7Click();
    TEditGridModel *m = w->gridFuel->editModel();
    ASSERT_EQ(m->rowCount(), before + 1); // the new line shows before it is stored
    EXPECT_EQ(m->activeRow(), before);
    EXPECT_EQ(m->index(before, 1).data().toString(), formatDate(fromDayCount(kNow).date()));
    EXPECT_TRUE(m->flags(m->index(before, 0)) & Qt::ItemIsEditable);
    ASSERT_TRUE(m->setData(m->index(before, 0), QStringLiteral("1003")));
    ASSERT_TRUE(m->setData(m->index(before, 2), QStringLiteral("41.5")));
    EXPECT_FALSE(m->setData(m->index(before, 2), QStringLiteral("veliko"))); // no number: the typing is refused
    EXPECT_EQ(service_->calls(QStringLiteral("ExecSQL")).size(), 0); // nothing written while typing
    w->AdvGlassButton9Click();
    ASSERT_TRUE(requestsDone());
    ASSERT_TRUE(pumpUntil([&] { return f->CvoziladatG->RecordCount() == before + 1; }));
    EXPECT_EQ(value(QStringLiteral("SELECT gorivo FROM voziladat WHERE tip=2 AND uporabnik='1003' AND gorivo=41.5")).toDouble(),
              41.5);
    EXPECT_EQ(m->rowCount(), before + 1);
    EXPECT_EQ(m->activeRow(), -1);

    // "uredi": the current row changes in the grid and is written as an update on "potrdi".
    f->CvoziladatG->First();
    const qint64 edited = f->CvoziladatG->FieldByName(QStringLiteral("id"))->AsLargeInt();
    w->AdvGlassButton8Click();
    const int row = m->activeRow();
    ASSERT_EQ(row, 0);
    ASSERT_TRUE(m->setData(m->index(row, 2), QStringLiteral("12.5")));
    EXPECT_EQ(m->index(row, 2).data(Qt::EditRole).toString(), QStringLiteral("12.5"));
    w->AdvGlassButton9Click();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(value(QStringLiteral("SELECT gorivo FROM voziladat WHERE id=?1"), {edited}).toDouble(), 12.5);
}

TEST_F(FleetBook, TheVehicleComesFromTheMessagesWindowsListAndTheInputsAreKept)
{
    EXPECT_EQ(w->eid1->text(), QStringLiteral("00000"));
    ASSERT_TRUE(poll());
    auto *messagesWindow = Fsporocila = new TFsporocila;
    messagesWindow->Enapravas1->copyItemsFrom(*f->EnapravaSelect);
    w->FormActivate();
    EXPECT_EQ(w->Enapravas1->count(), f->EnapravaSelect->count());
    EXPECT_EQ(w->eid1->text(), QStringLiteral("00000")); // filling the list chooses nothing
    w->Enapravas1->setCurrentIndex(w->Enapravas1->findData(QStringLiteral("1004")));
    EXPECT_EQ(w->eid1->text(), QStringLiteral("1004"));
    w->epod1->setDate(QDate(2025, 11, 20));
    w->epdo1->setDate(QDate(2025, 11, 30));
    delete w;
    w = fCounter = new TfCounter;
    EXPECT_EQ(w->eid1->text(), QStringLiteral("1004"));
    EXPECT_EQ(w->epod1->date(), QDate(2025, 11, 20));
    EXPECT_EQ(w->epdo1->date(), QDate(2025, 11, 30));
    w->FormActivate();
    EXPECT_EQ(w->Enapravas1->selectedId(), QStringLiteral("1004"));
    delete messagesWindow;
    Fsporocila = nullptr;
}

TEST_F(FleetBook, ThePrintTakesTheLanguageCopyThenTheFileThenTheBuiltInLayout)
{
    const QString id = QStringLiteral("FB-2");
    addStatus(id, QDate(2024, 3, 29), 210000, 200000, 50, 52);
    show(id, QDate(2024, 3, 29), QDate(2024, 3, 29));
    f->Lpartner->setText(QStringLiteral("Demo prevozi d.o.o."));
    auto write = [this](const QString &name, const QString &title) {
        QFile file(home.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("<report version=\"1\"><title height=\"10\"><text x=\"0\" y=\"0\" w=\"100\" h=\"5\">%1 "
                                  "{vozilo} {poraba}</text></title></report>")
                       .arg(title)
                       .toUtf8());
    };
    QFile::remove(home.filePath(QStringLiteral("cons.fr3")));
    w->AdvGlassButton5Click();
    QStringList texts = printed();
    EXPECT_TRUE(texts.contains(QStringLiteral("Poročila o porabi")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Demo prevozi d.o.o.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("FB-2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("29.03.2024")));
    EXPECT_TRUE(texts.contains(QStringLiteral("20.00"))); // 2 L over 10 km
    EXPECT_TRUE(texts.contains(QStringLiteral("poraba goriva - tc  podatki")));

    write(QStringLiteral("cons.fr3"), QStringLiteral("datoteka"));
    w->AdvGlassButton5Click();
    EXPECT_EQ(printed(), QStringList{"datoteka FB-2 20.00"});

    write(QStringLiteral("LNG2_cons.fr3"), QStringLiteral("jezik"));
    LngCode = QStringLiteral("LNG2");
    w->AdvGlassButton5Click();
    EXPECT_EQ(printed(), QStringList{"jezik FB-2 20.00"});

    // A template that is no template: said, and nothing printed.
    QFile bad(home.filePath(QStringLiteral("LNG2_cons.fr3")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("<report version=\"1\"><txt/></report>");
    bad.close();
    messages.clear();
    w->AdvGlassButton5Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(home.filePath(QStringLiteral("LNG2_cons.fr3: line 1:")))) << messages[0].toStdString();
}

// A vehicle the device list does not know is refused wherever the id comes
// in: typed into either list's cell (the record keeps its value, no row goes
// into edit) or left empty on "potrdi" (the row stays, nothing is written).
TEST_F(FleetBook, AnIdTheDeviceListDoesNotKnowIsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(poll());
    f->LoadVehicleCounters();
    f->LoadFuelEntries();
    ASSERT_TRUE(requestsDone());
    w->FormActivate();
    ASSERT_TRUE(DeviceIds.split(',').contains("1003"));
    service_->startLog();
    const char *refused[] = {"1e308", "1011NaN", "inf", " 1003", "1003 ", "1003,1004", "0", "", "'; drop table voziladat"};
    for (TEditGrid *grid : {w->grdiEvents, w->gridFuel}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        TEditGridModel *m = grid->editModel();
        TClientDataSet *ds = m->dataSet();
        // A stored row: typing over its vehicle.
        ds->First();
        const QString before = ds->FieldByName("uporabnik")->AsString();
        for (const char *id : refused) {
            SCOPED_TRACE(id);
            messages.clear();
            EXPECT_FALSE(m->setData(m->index(0, 0), QString::fromUtf8(id)));
            EXPECT_EQ(ds->State(), DataSetState::Browse); // no edit begun
            EXPECT_EQ(ds->FieldByName("uporabnik")->AsString(), before);
            ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
            const QString expected = QString::fromUtf8(id).trimmed().isEmpty()
                                         ? QStringLiteral("Izberite napravo s seznama naprav.")
                                         : QStringLiteral("Naprave z ID %1 ni na seznamu naprav.").arg(QString::fromUtf8(id));
            EXPECT_EQ(messages, QStringList{expected});
        }
        // The same through the cell's editor (the pick list that takes typing).
        grid->setCurrentIndex(m->index(0, 0));
        grid->edit(m->index(0, 0));
        auto *box = grid->viewport()->findChild<QComboBox *>();
        ASSERT_NE(box, nullptr);
        box->setCurrentText(QStringLiteral("1e308"));
        messages.clear();
        grid->itemDelegate()->setModelData(box, m, m->index(0, 0));
        ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages, QStringList{"Naprave z ID 1e308 ni na seznamu naprav."});
        EXPECT_EQ(ds->FieldByName("uporabnik")->AsString(), before);
        EXPECT_EQ(m->index(0, 0).data().toString(), before);

        // A new row without a vehicle: "potrdi" refuses it and keeps it.
        const int rows = ds->RecordCount();
        (grid == w->grdiEvents ? w->AdvGlassButton2Click() : w->AdvGlassButton7Click());
        messages.clear();
        (grid == w->grdiEvents ? w->AdvGlassButton4Click() : w->AdvGlassButton9Click());
        EXPECT_EQ(messages, QStringList{"Izberite napravo s seznama naprav."});
        EXPECT_EQ(ds->State(), DataSetState::Insert);
        messages.clear();
        EXPECT_FALSE(m->setData(m->index(rows, 0), QStringLiteral("1011NaN")));
        EXPECT_TRUE(ds->FieldByName("uporabnik")->IsNull());
        // The refusal is told after the event loop turns: wait for it here.
        ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages, QStringList{"Naprave z ID 1011NaN ni na seznamu naprav."});
        ds->Cancel();
        grid->refreshState();
    }
    ASSERT_TRUE(requestsDone());
    EXPECT_TRUE(service_->calls(QStringLiteral("ExecSQL")).isEmpty());

    // A vehicle of the list still goes through.
    w->AdvGlassButton7Click();
    TEditGridModel *m = w->gridFuel->editModel();
    const int row = m->activeRow();
    ASSERT_TRUE(m->setData(m->index(row, 0), QStringLiteral("1003")));
    ASSERT_TRUE(m->setData(m->index(row, 2), QStringLiteral("33.5")));
    messages.clear();
    w->AdvGlassButton9Click();
    ASSERT_TRUE(requestsDone());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(value("SELECT count(*) FROM voziladat WHERE tip=2 AND uporabnik='1003' AND gorivo=33.5").toInt(), 1);
}

// ---- the user's row across the lists' reloads ------------------------------------------

namespace {

class FleetBookRows : public FleetBook
{
protected:
    void SetUp() override
    {
        FleetBook::SetUp();
        ASSERT_TRUE(poll());
        f->LoadFuelEntries();
        ASSERT_TRUE(requestsDone());
        w->FormActivate();
        w->show();
        w->PageControl->setCurrentWidget(w->TabFuel);
        m = w->gridFuel->editModel();
        ds = f->CvoziladatG;
        // The user stands on 1008's fill of 46.75.
        ASSERT_TRUE(ds->Locate(QStringLiteral("uporabnik;gorivo"), {QStringLiteral("1008"), 46.75}));
        fill1008 = rowId();
    }
    qint64 rowId() const { return ds->FieldByName(QStringLiteral("id"))->AsLargeInt(); }
    // The id of the row on the grid's current line.
    qint64 gridRowId() const
    {
        const int row = w->gridFuel->currentIndex().row();
        return row < 0 ? -1 : ds->ValueAt(row, ds->FieldIndex(QStringLiteral("id"))).toLongLong();
    }
    double litres(qint64 id) { return value(QStringLiteral("SELECT gorivo FROM voziladat WHERE id=?1"), {id}).toDouble(); }
    // Types into the grid's current line, in the fuel column, and confirms.
    void typeLitres(const QString &text)
    {
        const QModelIndex cell = m->index(w->gridFuel->currentIndex().row(), 2);
        ASSERT_TRUE(m->setData(cell, text));
        w->AdvGlassButton9Click();
        ASSERT_TRUE(requestsDone());
    }
    TEditGridModel *m = nullptr;
    TClientDataSet *ds = nullptr;
    qint64 fill1008 = 0;
};

} // namespace

// "nov", "potrdi": the list is read again, and the service gives the new row
// its place among the vehicle's rows. The cursor and the grid go with the new
// row, so the next typing lands in it, not in 1008's fill.
TEST_F(FleetBookRows, AfterAnInsertTheReloadKeepsTheNewRowForTheNextTyping)
{
    const int before = ds->RecordCount();
    w->AdvGlassButton7Click();
    const int row = m->activeRow();
    ASSERT_TRUE(m->setData(m->index(row, 0), QStringLiteral("1003")));
    ASSERT_TRUE(m->setData(m->index(row, 2), QStringLiteral("41.5")));
    w->AdvGlassButton9Click();
    ASSERT_TRUE(pumpUntil([&] { return ds->RecordCount() == before + 1 && requestsDone(); }));
    const qint64 stored =
        value(QStringLiteral("SELECT id FROM voziladat WHERE tip=2 AND uporabnik='1003' AND gorivo=41.5")).toLongLong();
    ASSERT_GT(stored, 0);
    // Not the list's last row: the reload did not leave the cursor where its rows ended.
    EXPECT_NE(ds->ValueAt(ds->RecordCount() - 1, ds->FieldIndex(QStringLiteral("id"))).toLongLong(), stored);
    EXPECT_EQ(rowId(), stored);
    EXPECT_EQ(gridRowId(), stored);

    typeLitres(QStringLiteral("40"));
    EXPECT_EQ(litres(stored), 40);
    EXPECT_EQ(litres(fill1008), 46.75);
    // Typed again: the row keeps its place after the write, also without a reload.
    typeLitres(QStringLiteral("39.5"));
    EXPECT_EQ(litres(stored), 39.5);
    EXPECT_EQ(litres(fill1008), 46.75);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// A reload that comes while a row is edited ("uredi"), or while a cell's
// editor is open, waits: the rows do not move under the typing. Once the
// edit is confirmed the list is read again, the cursor on the user's row.
TEST_F(FleetBookRows, AReloadWaitsForTheEditAndKeepsTheUsersRow)
{
    const int before = ds->RecordCount();
    auto dropFirstRow = [this] {
        const qint64 first = ds->ValueAt(0, ds->FieldIndex(QStringLiteral("id"))).toLongLong();
        ASSERT_NE(first, fill1008);
        service_->run(QStringLiteral("DELETE FROM voziladat WHERE id=?1"), {first});
    };

    w->AdvGlassButton8Click();
    ASSERT_TRUE(m->setData(m->index(m->activeRow(), 2), QStringLiteral("47")));
    dropFirstRow();
    f->LoadFuelEntries(); // as the timer or "osveži" asks
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(ds->State(), DataSetState::Edit);
    EXPECT_EQ(ds->RecordCount(), before);
    EXPECT_EQ(rowId(), fill1008);
    EXPECT_EQ(ds->FieldByName(QStringLiteral("gorivo"))->AsFloat(), 47);
    w->AdvGlassButton9Click();
    ASSERT_TRUE(pumpUntil([&] { return ds->RecordCount() == before - 1 && requestsDone(); }));
    EXPECT_EQ(litres(fill1008), 47);
    EXPECT_EQ(rowId(), fill1008);
    EXPECT_EQ(gridRowId(), fill1008);

    // The cell's editor open, nothing in the record yet.
    const QModelIndex cell = m->index(w->gridFuel->currentIndex().row(), 2);
    w->gridFuel->setCurrentIndex(cell);
    w->gridFuel->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(w->gridFuel->indexWidget(cell));
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("48"));
    EXPECT_EQ(ds->State(), DataSetState::Browse);
    dropFirstRow();
    f->LoadFuelEntries();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(ds->RecordCount(), before - 1);
    w->AdvGlassButton9Click(); // the editor's text into the row, posted
    ASSERT_TRUE(pumpUntil([&] { return ds->RecordCount() == before - 2 && requestsDone(); }));
    EXPECT_EQ(litres(fill1008), 48);
    EXPECT_EQ(rowId(), fill1008);
    EXPECT_EQ(gridRowId(), fill1008);

    // An editor closed without a change lets the held reload run.
    w->gridFuel->edit(w->gridFuel->currentIndex());
    dropFirstRow();
    f->LoadFuelEntries();
    ASSERT_TRUE(requestsDone());
    EXPECT_EQ(ds->RecordCount(), before - 2);
    QWidget *open = w->gridFuel->indexWidget(w->gridFuel->currentIndex());
    ASSERT_NE(open, nullptr);
    emit w->gridFuel->itemDelegate()->closeEditor(open, QAbstractItemDelegate::RevertModelCache);
    ASSERT_TRUE(pumpUntil([&] { return ds->RecordCount() == before - 3 && requestsDone(); }));
    EXPECT_EQ(rowId(), fill1008);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
