// View options of the main window: the layer toggles against the view
// list's ticks with the history and stops they fetch, the label popups kept
// across a restart, the history period dialog and the tracking switch, and
// what a restart restores.
#include "mainwindowfixture.h"

#include "chrome.h"
#include "formtag.h"
#include "inifile.h"
#include "picturebutton.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QTimeEdit>
#include <QTimer>

using namespace flotar;

namespace {

// Helpers for the main-window fixture's view tests. They read the layer toggles and the tracking
// button's picture, and they move the demo device's latest fix.
class ViewOptions : public MainWindowFixture
{
protected:
    // Ticks and toggles agree, item by item.
    void expectTicksEqualToggles() const
    {
        // Index order matches the view list: item 0 is cn (states), 1 is cz (history), 2 is cp
        // (stops). The tests below rely on checked(1) and checked(2) meaning history and stops.
        const chrome::ToggleImage *toggles[] = {f->cn, f->cz, f->cp};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f->par.checked(i), toggles[i]->isOn()) << "item " << i;
    }
    bool slimShowsTracking() const
    {
        // Tracking counts as shown when slim's idle picture is the same pixmap data as its
        // disabled picture, compared by cache key. Two separately made pixmaps with equal pixels
        // would not match.
        return f->slim->idlePicture().cacheKey() == f->slim->disabledPicture().cacheKey();
    }
    // The fixture's day count `now`, formatted as the date the parameters and labels use.
    QString today() const { return formatDate(fromDayCount(now).date()); }
    // The current device's latest fix at a time of the demo day.
    void setFix(const QString &id, const QTime &t)
    {
        // A failed ASSERT here only leaves setFix, so the calling test keeps running with the old
        // fix time.
        ASSERT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), id));
        // The time goes into the Cas field of the located record between Edit and Post, so a later
        // read of Cnaprave sees it.
        f->Cnaprave->Edit();
        f->Cnaprave->FieldByName(QStringLiteral("Cas"))->SetAsDateTime(naive(fromDayCount(now).date(), t));
        f->Cnaprave->Post();
    }
};

} // namespace

TEST_F(ViewOptions, HistoryToggleFetchesAndDrawsTheTrackAndTheStopsToggleFetchesTheStops)
{
    open();
    f->par.setParam(QStringLiteral("zdatum"), today());
    f->SelectedDeviceId = QStringLiteral("1001");
    // Turning history on for device 1001 on today's date should start one fetch of that device's
    // track.
    click(f->cz);
    // The device show unticks the states on its way; the ticks still end as the toggles are.
    EXPECT_TRUE(f->par.checked(1));
    EXPECT_TRUE(f->cz->isOn());
    expectTicksEqualToggles();
    ASSERT_TRUE(waitHistory());
    ASSERT_GT(FEarth1->czg->RecordCount(), 10);
    EXPECT_EQ(historyDevices(), QStringList{QStringLiteral("1001")});
    // Exactly one loggps query: the toggle fetches once and nothing repeats it.
    EXPECT_EQ(service->statements(QStringLiteral("from loggps")).size(), 1);
    grab();
    ASSERT_NE(layer("Zgodovina"), nullptr);
    EXPECT_GT(layer("Zgodovina1")->shapeCount(), 0);
    // With no period set by the test, the label shows the whole day, written "0:00:00" without the
    // leading zero.
    EXPECT_EQ(f->lcas->text(), today() + QStringLiteral(" ob 0:00:00 do 23:59:59"));

    // Off only clears the tick: nothing is fetched.
    click(f->cz);
    EXPECT_FALSE(f->par.checked(1));
    expectTicksEqualToggles();
    // Turning history off only clears tick 1; t2 is not started, so no new fetch is pending.
    EXPECT_FALSE(f->t2->Running());

    click(f->cp);
    EXPECT_TRUE(f->par.checked(2));
    expectTicksEqualToggles();
    // t3 drives the stops fetch. Once it has stopped, one GetPostanki call and one logpst query
    // must have run.
    ASSERT_TRUE(pumpUntil([this] { return !f->t3->Running(); }));
    EXPECT_EQ(service->calls(QStringLiteral("GetPostanki")).size(), 1);
    EXPECT_EQ(service->statements(QStringLiteral("from logpst")).size(), 1);

    click(f->cn);
    expectTicksEqualToggles();
}

TEST_F(ViewOptions, LabelChoicesSurviveARestartUnderTheirStoredKeys)
{
    start();
    struct Choice
    {
        QMenu *popup;
        int index;
        const char *name;
        const char *caption;
    };
    // Each row gives the action's position in its popup, which becomes the popup's Tag; the
    // action's object name; and the caption its label must show.
    const Choice choices[] = {
        {f->pstanje, 12, "stateLatLon", "pozicija"},
        {f->popzgodovina, 9, "histLatLon", "pozicija"},
        {f->poppostanki, 5, "Popppoooo", "postanki"},
    };
    for (const Choice &c : choices) {
        QAction *item = c.popup->actions().value(c.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->objectName(), QString::fromLatin1(c.name));
        item->trigger();
        // Triggering an item stores its position as the popup's Tag.
        EXPECT_EQ(Tag(c.popup), c.index);
    }
    EXPECT_EQ(f->sp->text(), QStringLiteral("pozicija"));
    EXPECT_EQ(f->zp->text(), QStringLiteral("pozicija"));
    EXPECT_EQ(f->pp->text(), QStringLiteral("postanki"));

    // A second start() stands for a restart; the tags and captions must come back from Flotar.ini.
    start();
    EXPECT_EQ(Tag(f->pstanje), 12);
    EXPECT_EQ(Tag(f->popzgodovina), 9);
    EXPECT_EQ(Tag(f->poppostanki), 5);
    EXPECT_EQ(f->sp->text(), QStringLiteral("pozicija"));
    EXPECT_EQ(f->zp->text(), QStringLiteral("pozicija"));
    EXPECT_EQ(f->pp->text(), QStringLiteral("postanki"));
    const IniFile ini(home.filePath(QStringLiteral("Flotar.ini")));
    // The keys are "<popup>.Tag" and "<label>.Caption" in the Fflotar section; numbers are stored
    // as text.
    EXPECT_EQ(ini.readString(QStringLiteral("Fflotar"), QStringLiteral("pstanje.Tag")), QStringLiteral("12"));
    EXPECT_EQ(ini.readString(QStringLiteral("Fflotar"), QStringLiteral("sp.Caption")), QStringLiteral("pozicija"));
    EXPECT_EQ(ini.readString(QStringLiteral("Fflotar"), QStringLiteral("popzgodovina.Tag")), QStringLiteral("9"));

    // The map labels a device by the same choice.
    FEarth1 = new TFEarth1;
    // With state choice 12 (stateLatLon), the map's label for a device starts with "(".
    EXPECT_TRUE(FEarth1->StateLabelText(f->Cnaprave).startsWith(QLatin1Char('(')));
}

TEST_F(ViewOptions, HistoryPeriodDialogDecidesTrackingByDayAndEnd)
{
    open();
    // The preset's words are the dialog's constants of the language table.
    const std::pair<const char *, const char *> constants[] = {{"from", "od"}, {"to", "do"}, {"Caption", "Zgodovina"}};
    for (const auto &[name, text] : constants) {
        f->LNG->Append();
        f->LNG->FieldByName(QStringLiteral("FormName"))->SetAsString(QStringLiteral("Fzgodovina"));
        f->LNG->FieldByName(QStringLiteral("ControlName"))->SetAsString(QStringLiteral("const"));
        f->LNG->FieldByName(QStringLiteral("Controlproperty"))->SetAsString(QString::fromLatin1(name));
        f->LNG->FieldByName(QStringLiteral("ControlCaption"))->SetAsString(QString::fromLatin1(text));
        f->LNG->Post();
    }
    const QDate day = fromDayCount(now).date();
    struct Case
    {
        const char *what;
        int dayOffset;
        QTime to;
        QTime fix;       // the device's latest fix
        bool quick;      // take the quick range "od <fix - 1 s> do 23:59:59"
        const char *kindBefore;
        bool tracking;
        const char *kindAfter;
        const char *from; // zuraod after
    };
    // Tracking follows only when the day is today and the end is 23:59:59, or when the quick range
    // was taken. The quick range also sets the kind to ON-LINE and starts from the fix time minus
    // one second.
    const Case cases[] = {
        {"today to the end of the day", 0, QTime(23, 59, 59), QTime(14, 3, 20), false, "ZGODOVINA", true,
         "ZGODOVINA", "08:00:00"},
        {"today, a second short", 0, QTime(23, 59, 58), QTime(14, 3, 20), false, "ON-LINE", false, "ZGODOVINA",
         "08:00:00"},
        {"another day", -1, QTime(23, 59, 59), QTime(14, 3, 20), false, "ON-LINE", false, "ZGODOVINA", "08:00:00"},
        {"quick range from the fix", 0, QTime(23, 59, 59), QTime(14, 3, 20), true, "ON-LINE", true, "ON-LINE",
         "14:03:19"},
        // A fix in the day's first second starts the range at midnight, not at
        // 23:59:59 of the same day.
        {"quick range from a midnight fix", 0, QTime(23, 59, 59), QTime(0, 0, 0), true, "ON-LINE", true, "ON-LINE",
         "00:00:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setFix(QStringLiteral("1001"), c.fix);
        // Cleared so that the "1001" expected after the dialog must come from this run, not from
        // the previous case.
        f->SelectedDeviceId.clear();
        f->par.setParam(QStringLiteral("zvrsta"), QString::fromLatin1(c.kindBefore));
        f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("08:00:00"));
        f->ltime->setText(QStringLiteral("12:00:00"));
        FEarth1->Replaying = true;
        QString bod, bdo, title;
        // The lambda drives the dialog while BtnzgodovinaClick below runs it. It reads the preset
        // texts first, then sets the day and end, optionally takes the quick range, and confirms
        // with EzRgnBtn8.
        whenModal([&] {
            TFzgodovina *d = Fzgodovina;
            bod = d->bod->text();
            bdo = d->bdo->text();
            title = d->windowTitle();
            EXPECT_EQ(d->zuraod->time(), QTime(8, 0));
            d->zdatum->setSelectedDate(day.addDays(c.dayOffset));
            d->zurado->setTime(c.to);
            if (c.quick)
                d->bod->click();
            d->EzRgnBtn8->click();
        });
        f->BtnzgodovinaClick();
        // Worked example: a 14:03:20 fix gives 14:03:19. A 00:00:00 fix stays 00:00:00, because
        // QTime::addSecs(-1) would wrap it to 23:59:59 of the same day.
        const QString quickFrom = formatTime(c.fix == QTime(0, 0) ? c.fix : c.fix.addSecs(-1));
        EXPECT_EQ(bod, QStringLiteral("od ") + quickFrom + QStringLiteral(" do 23:59:59"));
        EXPECT_EQ(bdo, QStringLiteral("od 00:00:00 do 23:59:59"));
        EXPECT_EQ(title, QStringLiteral("Zgodovina (1001)"));
        EXPECT_EQ(f->par.param(QStringLiteral("zdatum")), formatDate(day.addDays(c.dayOffset)));
        EXPECT_EQ(f->par.param(QStringLiteral("zuraod")), QString::fromLatin1(c.from));
        EXPECT_EQ(f->par.param(QStringLiteral("zurado")), formatTime(c.to));
        EXPECT_EQ(Tag(f->LMainBtnTracking), c.tracking ? 1 : 0);
        EXPECT_EQ(slimShowsTracking(), c.tracking);
        EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QString::fromLatin1(c.kindAfter));
        EXPECT_FALSE(FEarth1->Replaying);
        EXPECT_TRUE(f->ltime->text().isEmpty());
        EXPECT_EQ(f->SelectedDeviceId, QStringLiteral("1001"));
        EXPECT_TRUE(f->par.checked(1));
        // For the first case this reads "<today> ob 08:00:00 do 23:59:59".
        EXPECT_EQ(f->lcas->text(), f->par.param(QStringLiteral("zdatum")) + QStringLiteral(" ob ")
                                       + QString::fromLatin1(c.from) + QStringLiteral(" do ") + formatTime(c.to));
        ASSERT_TRUE(waitHistory());
        EXPECT_EQ(historyDevices(), QStringList{QStringLiteral("1001")});
    }

    // The hide button: nothing is taken over.
    const QString before = f->par.itemsText();
    whenModal([] {
        Fzgodovina->zurado->setTime(QTime(10, 0));
        Fzgodovina->BtnHide->click();
    });
    f->BtnzgodovinaClick();
    EXPECT_EQ(f->par.itemsText(), before);
}

TEST_F(ViewOptions, AllDevicesReportWhileTrackingAsksForTheHistoryWindowFirst)
{
    open();
    for (const bool tracking : {true, false}) {
        SCOPED_TRACE(tracking ? "tracking" : "fixed day");
        // Tracking is set through the tag directly, without the button's click handler.
        SetTag(f->LMainBtnTracking, tracking ? 1 : 0);
        bool asked = false;
        // Queued so it runs inside BtnShowDateClick's event processing. It waits up to 60 s for
        // the history dialog when one is expected, and only 200 ms when none should appear.
        QTimer::singleShot(0, [&] {
            if (pumpUntil([] { return QApplication::activeModalWidget() == Fzgodovina; }, tracking ? 60000 : 200)) {
                asked = true;
                Fzgodovina->BtnHide->click();
            }
        });
        f->BtnShowDateClick();
        // Right after the call, either t4 still runs or ReportMode has left "0". The report work
        // has started; the next line waits for it to finish.
        EXPECT_TRUE(f->t4->Running() || f->ReportMode != QLatin1String("0"));
        ASSERT_TRUE(pumpUntil([this] { return !f->t4->Running() && f->ReportMode == QLatin1String("0"); }));
        EXPECT_EQ(asked, tracking);
        // Hidden unchanged, the window leaves tracking as it was.
        EXPECT_EQ(Tag(f->LMainBtnTracking), tracking ? 1 : 0);
        EXPECT_EQ(f->ReportAllDevices, QStringLiteral("1"));
    }
}

TEST_F(ViewOptions, TrackingSwitchStartsAtTheLatestFixAndAMidnightFixAtMidnight)
{
    open();
    struct Case
    {
        QTime fix;
        const char *from;
    };
    // Worked example: 14:03:20 starts the range at 14:03:19. A midnight fix starts it at 00:00:00,
    // not at 23:59:59.
    for (const Case &c : {Case{QTime(14, 3, 20), "14:03:19"}, Case{QTime(0, 0, 0), "00:00:00"}}) {
        SCOPED_TRACE(c.from);
        setFix(QStringLiteral("1001"), c.fix);
        f->SelectedDeviceId = QStringLiteral("1001");
        // A past date that the switch must replace with today.
        f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("01.12.2025"));
        click(f->LMainBtnTracking);
        EXPECT_EQ(Tag(f->LMainBtnTracking), 1);
        EXPECT_TRUE(slimShowsTracking());
        EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QStringLiteral("ON-LINE"));
        EXPECT_EQ(f->par.param(QStringLiteral("zdatum")), today());
        EXPECT_EQ(f->par.param(QStringLiteral("zuraod")), QString::fromLatin1(c.from));
        EXPECT_EQ(f->par.param(QStringLiteral("zurado")), QStringLiteral("23:59:59"));
        EXPECT_TRUE(f->par.checked(1));
        ASSERT_TRUE(waitHistory());
        if (c.fix == QTime(0, 0)) {
            // The whole day is in the window: the track is drawn.
            grab();
            ASSERT_NE(layer("Zgodovina1"), nullptr);
            EXPECT_GT(layer("Zgodovina1")->shapeCount(), 0);
        }

        click(f->slim); // the small button inside switches it the same way
        EXPECT_EQ(Tag(f->LMainBtnTracking), 0);
        EXPECT_FALSE(slimShowsTracking());
        // Switching off returns the kind to ZGODOVINA, and the history is fetched again.
        EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QStringLiteral("ZGODOVINA"));
        ASSERT_TRUE(waitHistory());
    }
}

TEST_F(ViewOptions, RestartShowsStatesOnlyForTodayWithTheStoredWindowAndHeight)
{
    start();
    f->setGeometry(40, 30, 780, 650);   // no wider than the test's screen (800)
    // The stored state before the restarts: a past day, a period from 08:00 to 12:30, history and
    // stops ticked, and states unticked.
    f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("01.12.2025"));
    f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("08:00:00"));
    f->par.setParam(QStringLiteral("zurado"), QStringLiteral("12:30:00"));
    f->par.setChecked(1, true);
    f->par.setChecked(2, true);
    f->par.setChecked(0, false);
    // Two restarts, so a value that one start changes and saves, such as the height, would show up
    // on the second.
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        start();
        EXPECT_EQ(f->height(), 650); // not 30 pixels less at every start
        EXPECT_EQ(f->width(), 780);
        // After a restart only states are ticked and the date is today. The stored period is still
        // kept, as the lcas text shows.
        EXPECT_TRUE(f->par.checked(0));
        EXPECT_FALSE(f->par.checked(1));
        EXPECT_FALSE(f->par.checked(2));
        EXPECT_TRUE(f->cn->isOn());
        EXPECT_FALSE(f->cz->isOn());
        EXPECT_FALSE(f->cp->isOn());
        EXPECT_EQ(f->par.param(QStringLiteral("zdatum")), today());
        EXPECT_EQ(f->par.param(QStringLiteral("zvrsta")), QStringLiteral("ON-LINE"));
        EXPECT_EQ(f->lcas->text(), today() + QStringLiteral(" ob 08:00:00 do 12:30:00"));
    }
}
