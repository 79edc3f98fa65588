// The history query window: the extra condition from its controls (and that
// the map's filter takes it), the enabling rule, the bold days with data and
// their query against the stand-in service, and the modal result.
#include "chartfixture.h"
#include "chrome.h"
#include "fzgodovina.h"
#include "historycondition.h"
#include "langhooks.h"
#include "pumpuntil.h"
#include "radiogroup.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

using namespace flotar;
using namespace flotar::testing;

namespace {

// Tests the history dialog through the global Fzgodovina, which the fixture makes and deletes for
// each test on top of the chart fixture's service.
class Zgodovina : public ChartFixture
{
protected:
    TFzgodovina *d = nullptr;
    void SetUp() override
    {
        ChartFixture::SetUp();
        d = Fzgodovina = new TFzgodovina;
        // Fills the field combos with column titles; the enabling test expects 59 entries in each.
        d->FillFieldCombos();
    }
    void TearDown() override
    {
        delete Fzgodovina;
        Fzgodovina = nullptr;
        ChartFixture::TearDown();
    }
    // Fills one of the three condition rows. For any row after the first, join picks the item of
    // the radio group rin[i-1] that links it to the row above.
    void row(int i, const QString &title, const QString &op, const QString &value, int join = 0)
    {
        d->efield[size_t(i)]->setCurrentText(title);
        d->ec[size_t(i)]->setCurrentText(op);
        d->eval[size_t(i)]->setText(value);
        if (i > 0)
            d->rin[size_t(i - 1)]->setItemIndex(join);
    }
};

TEST_F(Zgodovina, ConditionFromTheControls)
{
    struct Case
    {
        const char *what;
        bool filter, dig1;
        int state1;
        bool dig2;
        int state2;
        bool custom;
        std::vector<std::array<QString, 4>> rows; // title, operator, value, join
        QString expected;
    };
    // Case values in order: filter, dig1, state1, dig2, state2, custom. For example, "row 1 empty"
    // skips the blank first row, so only DV<'10' remains, wrapped without the leading space. In
    // another case an apostrophe is doubled, so O'Brien becomes O''Brien.
    const Case cases[] = {
        {"input 1 on", true, true, 0, false, 0, false, {}, QStringLiteral(" and izhod1=1")},
        {"one free condition", true, false, 0, false, 0, true,
         {{QStringLiteral("hitrost"), QStringLiteral(">"), QStringLiteral("50"), QString()}},
         QStringLiteral(" and ( (DV>'50') ) ")},
        {"nothing chosen", true, false, 0, false, 0, false, {}, QString()},
        {"input 2 off and a like", true, false, 0, true, 1, true,
         {{QStringLiteral("kraj"), QStringLiteral("like"), QStringLiteral("%Ljub%"), QString()}},
         QStringLiteral(" and izhod2=0 and ( (KRAJ1 like '%Ljub%') ) ")},
        {"row 1 empty, row 2 joined by ali", true, false, 0, false, 0, true,
         {{QString(), QStringLiteral("="), QString(), QString()},
          {QStringLiteral("hitrost"), QStringLiteral("<"), QStringLiteral("10"), QStringLiteral("1")}},
         QStringLiteral(" and ((DV<'10') ) ")},
        {"an apostrophe in a value", true, false, 0, false, 0, true,
         {{QStringLiteral("naslov"), QStringLiteral("="), QStringLiteral("Ulica O'Brien"), QString()}},
         QStringLiteral(" and ( (KRAJ2='Ulica O''Brien') ) ")},
        {"a title of no column", true, false, 0, false, 0, true,
         {{QStringLiteral("ni stolpca"), QStringLiteral("="), QStringLiteral("1"), QString()}}, QString()},
        {"extra conditions off", false, true, 0, false, 0, true,
         {{QStringLiteral("hitrost"), QStringLiteral(">"), QStringLiteral("50"), QString()}}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d->cfilter->setChecked(c.filter);
        d->cdig1->setChecked(c.dig1);
        d->rdig1->setItemIndex(c.state1);
        d->cdig2->setChecked(c.dig2);
        d->rdig2->setItemIndex(c.state2);
        d->ccustom->setChecked(c.custom);
        // Clears all three rows, including their joins, so rows from an earlier case do not leak
        // into this one.
        for (int i = 0; i < 3; ++i)
            row(i, QString(), QStringLiteral("="), QString());
        for (size_t i = 0; i < c.rows.size(); ++i)
            row(int(i), c.rows[i][0], c.rows[i][1], c.rows[i][2], c.rows[i][3].toInt());
        // Rebuilds ExtraCondition from the current controls. With the filter unticked, the result
        // is empty even if an input or a free row is set.
        d->BuildCondition();
        EXPECT_EQ(d->ExtraCondition, c.expected);
    }
}

TEST_F(Zgodovina, TheMapsFilterTakesTheConditionWithAnApostrophe)
{
    TClientDataSet rows;
    rows.AddField(QStringLiteral("DV"), FieldType::Float);
    rows.AddField(QStringLiteral("KRAJ2"), FieldType::String, 100);
    rows.AddField(QStringLiteral("izhod1"), FieldType::Integer);
    rows.CreateDataSet();
    // Only the first row matches both parts: 60 fails izhod1=1 and 70 fails the address, which
    // leaves DV 40.
    for (const auto &[dv, kraj, in1] : {std::tuple{40.0, "Ulica O'Brien", 1}, std::tuple{60.0, "Ulica O'Brien", 0},
                                       std::tuple{70.0, "Celovška", 1}}) {
        rows.Append();
        rows.Fields(0)->SetAsFloat(dv);
        rows.Fields(1)->SetAsString(QString::fromUtf8(kraj));
        rows.Fields(2)->SetAsInteger(in1);
        rows.Post();
    }
    HistoryConditionInput in;
    in.filter = in.custom = true;
    in.digital = {true, false};
    in.rows[0] = {QStringLiteral("KRAJ2"), QStringLiteral("="), QStringLiteral("Ulica O'Brien"), false};
    QString error;
    // The condition is appended to a base filter, so it must begin with " and". The doubled
    // apostrophe has to parse as one quote inside the string.
    ASSERT_TRUE(rows.SetFilter(QStringLiteral("DV>=0") + BuildHistoryCondition(in), &error)) << error.toStdString();
    rows.SetFiltered(true);
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("DV"))->AsFloat(), 40);

    // A field that is no column of the grid never reaches the filter, whoever
    // builds the condition.
    for (const char *field : {"DV>0 or 1", "hitrost", "neznan"}) {
        in.rows[0].field = QString::fromLatin1(field);
        QString refusal;
        // Each of these names is refused, whether it is an expression, a title rather than a
        // column, or an unknown word. The result is empty and the refusal text names the column.
        EXPECT_TRUE(BuildHistoryCondition(in, &refusal).isEmpty()) << field;
        EXPECT_TRUE(refusal.contains(QStringLiteral("stolpec"))) << refusal.toStdString();
    }
}

TEST_F(Zgodovina, ExtraControlsAreEnabledExactlyWhileTheFilterIsTicked)
{
    const auto all = [this] {
        // Collects 16 widgets: seven input and join controls plus field, operator and value for
        // each of the three rows.
        std::vector<QWidget *> w{d->cdig1, d->cdig2, d->rdig1, d->rdig2, d->ccustom, d->rin[0], d->rin[1]};
        for (size_t i = 0; i < 3; ++i)
            w.insert(w.end(), {d->efield[i], d->ec[i], d->eval[i]});
        return w;
    };
    for (bool on : {true, false}) {
        d->cfilter->setChecked(on);
        for (QWidget *w : all())
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    }
    EXPECT_EQ(d->efield[0]->count(), 59);
    EXPECT_EQ(d->ColumnField(QStringLiteral("temper.")), QStringLiteral("temp"));
    // ColumnField turns a title into its column name, so "temper." becomes temp, and it returns
    // tcSpeed unchanged.
    EXPECT_EQ(d->ColumnField(QStringLiteral("tcSpeed")), QStringLiteral("tcSpeed"));
}

TEST_F(Zgodovina, DaysWithDataAreBold)
{
    TClientDataSet days;
    days.AddField(QStringLiteral("datum"), FieldType::DateTime);
    days.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    days.AddField(QStringLiteral("skupaj"), FieldType::Integer);
    days.CreateDataSet();
    for (int day : {3, 5}) {
        days.Append();
        days.Fields(0)->SetAsDateTime(naive(QDate(2024, 5, day)));
        days.Fields(1)->SetAsString(QStringLiteral("1001"));
        days.Fields(2)->SetAsInteger(1200);
        days.Post();
    }
    // The calendar page is set to May 2024 before the reply arrives, so the bold days are checked
    // on the shown month.
    d->zdatum->setCurrentPage(2024, 5);
    // Feeds a saved packet of two rows, for the 3rd and the 5th, as if the days query had
    // answered.
    d->SynchroEvent2(days.SaveToPacket());
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(d->zdatumGetItemStyle(QDate(2024, 5, day)), day == 3 || day == 5) << day;
    // A reply of 3 bytes or less leaves the days as they were.
    d->SynchroEvent2(QByteArray("abc"));
    EXPECT_TRUE(d->zdatumGetItemStyle(QDate(2024, 5, 5)));
}

TEST_F(Zgodovina, EveryShowingAsksTheServiceForTheDaysWithData)
{
    // The demo keeps day statistics of the day before: that day is bold.
    const QDate yesterday = chartDay().addDays(-1);
    for (const QString &device : {QStringLiteral("1001"), QStringLiteral("10'01")}) {
        SCOPED_TRACE(device.toStdString());
        d->DeviceId = device;
        // Runs inside the dialog's own event loop: it waits until the t2 query has finished and
        // its worker is gone, then closes the dialog.
        QTimer::singleShot(0, d, [this] {
            pumpUntil([this] { return !d->t2->Running() && d->t2->Worker() == nullptr; });
            d->reject();
        });
        EXPECT_EQ(d->exec(), QDialog::Rejected);
        // Waits again after exec returns, so the next showing does not start while t2 is still
        // running.
        ASSERT_TRUE(pumpUntil([this] { return !d->t2->Running(); }));
        // The quoted id 10'01 matches no device, so only 1001 makes yesterday bold.
        EXPECT_EQ(d->zdatumGetItemStyle(yesterday), device == QLatin1String("1001"));
    }
    // One statement per showing. The second shows the apostrophe in the id doubled inside the
    // literal.
    const QStringList asked = s_standIn->statements(QStringLiteral("from statusr"));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("select top 70 datum,uporabnik, skupaj,casmax,mincas  from statusr where "
                                       "uporabnik='1001' and skupaj>0 order by datum desc"));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("uporabnik='10''01' and")));
    EXPECT_FALSE(d->pin3->isVisible());
}

// A days query that fails makes no day bold (an earlier device's days would
// mislead) and says why under the calendar, until a query answers.
TEST_F(Zgodovina, ADaysQueryThatFailsShowsNoBoldDayAndSaysWhy)
{
    const QDate yesterday = chartDay().addDays(-1);
    const auto showing = [this] {
        QTimer::singleShot(0, d, [this] {
            pumpUntil([this] { return !d->t2->Running() && d->t2->Worker() == nullptr; });
            d->reject();
        });
        d->exec();
        ASSERT_TRUE(pumpUntil([this] { return !d->t2->Running(); }));
    };
    // Keeps the part of the failure text that comes before the placeholder, which is all that can
    // be checked when the error text comes from the transport.
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const struct
    {
        const char *fault;
        const char *error; // null: the connection is lost
    } cases[] = {{"GetSqlDataClt~from statusr:error=Timeout expired@1", "Timeout expired"},
                 {"GetSqlDataClt~from statusr:drop@1", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        d->DeviceId = QStringLiteral("1001");
        showing();
        // First showing, with no fault: yesterday is bold and the error label is hidden, which
        // sets up the state the failure must clear.
        ASSERT_TRUE(d->zdatumGetItemStyle(yesterday));
        EXPECT_TRUE(d->lerr->isHidden());

        d->DeviceId = QStringLiteral("1002");
        ASSERT_TRUE(s_standIn->svc->faults().add(QString::fromLatin1(c.fault)));
        showing();
        ASSERT_TRUE(s_standIn->svc->faults().isEmpty());
        EXPECT_FALSE(d->zdatumGetItemStyle(yesterday));
        EXPECT_FALSE(d->lerr->isHidden());
        // A service error is shown in full inside the failure text; a dropped connection is
        // checked only by the fixed prefix.
        if (c.error)
            EXPECT_EQ(d->lerr->text(), QueryFailedText(QString::fromLatin1(c.error)));
        else
            EXPECT_TRUE(d->lerr->text().startsWith(told)) << d->lerr->text().toStdString();
    }
    // A later query that succeeds hides the label again and restores yesterday's bold.
    d->DeviceId = QStringLiteral("1001");
    showing();
    EXPECT_TRUE(d->lerr->isHidden());
    EXPECT_TRUE(d->zdatumGetItemStyle(yesterday));
}

TEST_F(Zgodovina, PrikaziClosesWithOkAndTheConditionTheHideButtonLeavesIt)
{
    d->ExtraCondition = QStringLiteral(" and izhod2=1");
    d->cfilter->setChecked(true);
    d->cdig1->setChecked(true);
    // Hide leaves the dialog rejected and keeps the preset condition, even though the controls now
    // ask for input 1.
    QTimer::singleShot(0, d, [this] { d->BtnHide->click(); });
    EXPECT_EQ(d->exec(), QDialog::Rejected);
    EXPECT_EQ(d->ExtraCondition, QStringLiteral(" and izhod2=1"));
    // Prikazi accepts with 1, and ExtraCondition is rebuilt from the controls: the filter plus
    // input 1 at item 0 gives " and izhod1=1".
    QTimer::singleShot(0, d, [this] { d->EzRgnBtn8->click(); });
    EXPECT_EQ(d->exec(), 1);
    EXPECT_EQ(d->ExtraCondition, QStringLiteral(" and izhod1=1"));
}

} // namespace
