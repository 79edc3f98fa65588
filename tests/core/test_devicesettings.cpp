// The device settings window and its save: what the window opens with, what
// a confirmed save writes into the service's device row, and what a cancel,
// a refused geofence or a refused statement leave alone.
#include "mainwindowservice.h"

#include "deviceparams.h"
#include "devicesettings.h"
#include "fieldrules.h"
#include "flatcheckbox.h"
#include "formwidgets.h"
#include "radiogroup.h"
#include "ruleedit.h"
#include "utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimeEdit>

using namespace flotar;
using namespace flotar::testing;

namespace {

// Fixture for the device settings window, built on MainWindowService. The window opens through the
// replaceable TFflotar::DeviceDialogRunner, so no modal loop runs: the runner's return value
// stands for the user's choice. The helpers read back and overwrite the service's naprave row
// directly, so each test can plant a state and check what a save wrote.
class DeviceSettings : public MainWindowService
{
protected:
    // Opens the settings of id; edit runs on the opened window and answers
    // whether the user confirms.
    void open(const QString &id, const std::function<bool(TFnaprava &)> &edit)
    {
        // Polls first so that select can find id in the device list. A failed poll aborts the
        // calling test before any window opens.
        ASSERT_TRUE(poll());
        select(id);
        bool shown = false;
        // The runner replaces the modal dialog. It records that the window was reached and hands
        // it to edit; true from edit confirms the save, false leaves the window as cancelled.
        TFflotar::DeviceDialogRunner = [&](TFnaprava *w) {
            shown = true;
            return edit(*w);
        };
        // The click runs open, edit and save synchronously, so shown and the row's new state can
        // be checked as soon as it returns.
        f->BtnSpremeniiClick();
        // Fails if the click returned without reaching the runner.
        EXPECT_TRUE(shown);
    }
    QVariant stored(const QString &id, const char *column)
    {
        // The column name is spliced in as text and id is bound as ?1. Callers pass only fixed
        // column literals.
        return value(QStringLiteral("SELECT %1 FROM naprave WHERE idnaprava=?1").arg(QLatin1String(column)), {id});
    }
    QStringList storedLines(const QString &id)
    {
        // Joins the row's params and smsparams texts through DeviceParamLines, giving the line
        // list that GetListValue searches by key.
        return DeviceParamLines(stored(id, "params").toString(), stored(id, "smsparams").toString());
    }
    void setParams(const QString &id, const QString &params)
    {
        // Writes params straight into the row, bypassing the window and its rules. This is how a
        // test plants values the window would refuse.
        service_->run(QStringLiteral("UPDATE naprave SET params=?1 WHERE idnaprava=?2"), {params, id});
    }
};

} // namespace

// Runs for 1001 and for B2, a device made by the bulk add. Each text carries a single quote, and
// the note also carries a line break. The row must give each text back as typed, except that the
// break is stored as CR LF. The save must also start poll timer t1 and set fAlarm->FirstTick.
TEST_F(DeviceSettings, ConfirmedEditsReachTheDeviceRowQuotedAndStartAPoll)
{
    QString error;
    // B2 is opened below, so the bulk add must succeed. On failure its error text is printed.
    ASSERT_TRUE(flotar::service::addBulkDevices(service_->db, QStringLiteral("DEMO01"), QStringLiteral("B"), 2, &error))
        << error.toStdString();
    for (const char *device : {"1001", "B2"}) {
        const QString id = QString::fromLatin1(device);
        SCOPED_TRACE(device);
        // Cleared for each device, so the EXPECT_TRUE below can only pass if this device's save
        // set it again.
        fAlarm->FirstTick = false;
        QString title;
        open(id, [&](TFnaprava &w) {
            title = w.windowTitle();
            // Quotes in opis, opomba, posttype, an1 and repemail mean a value read back equal to
            // the typed one proves the statement quoted it instead of breaking on it.
            w.Eopis->setText(QStringLiteral("Janez's kombi"));
            w.EComent->setPlainText(QStringLiteral("Pri 'Francetu'\nzadaj"));
            w.epst->setPlainText(QStringLiteral("mode='x'"));
            w.an1->setText(QStringLiteral("tlak 'A'"));
            w.anf1->setValue(0.25);
            w.Erepemail->setText(QStringLiteral("o'brien@example.com"));
            w.esercounter->setValue(123456);
            w.cswEvents->setChecked(true);
            w.Estopduration->setValue(12);
            // The two colour numbers come back as the color and colorf keys of the stored lines.
            w.SetLabelColors(255, 16777215);
            return true;
        });
        // No language table: the constant reads "not defined".
        EXPECT_EQ(title, QStringLiteral("not defined (") + id + QLatin1Char(')'));
        // An empty message list means no field was refused and the statement went through.
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f->t1->Running()); // the poll after a save
        EXPECT_TRUE(fAlarm->FirstTick);
        EXPECT_EQ(stored(id, "opis").toString(), QStringLiteral("Janez's kombi"));
        // The memo's "\n" is stored as "\r\n".
        EXPECT_EQ(stored(id, "opomba").toString(), QStringLiteral("Pri 'Francetu'\r\nzadaj"));
        EXPECT_EQ(stored(id, "posttype").toString(), QStringLiteral("mode='x'"));
        EXPECT_EQ(stored(id, "repemail").toString(), QStringLiteral("o'brien@example.com"));
        EXPECT_EQ(stored(id, "sercounter").toLongLong(), 123456);
        EXPECT_EQ(stored(id, "swevents").toInt(), 1);
        EXPECT_EQ(stored(id, "stopduration").toInt(), 12);
        // A device without a service date keeps none.
        EXPECT_EQ(stored(id, "serdat").isNull(), id == QLatin1String("B2"));
        const QStringList lines = storedLines(id);
        EXPECT_EQ(GetListValue(lines, QStringLiteral("an1"), QString()), QStringLiteral("tlak 'A'"));
        // The factor 0.25 is expected as the text "0.25" among the params lines.
        EXPECT_EQ(GetListValue(lines, QStringLiteral("anf1"), QString()), QStringLiteral("0.25"));
        EXPECT_EQ(GetListValue(lines, QStringLiteral("color"), QString()), QStringLiteral("255"));
        EXPECT_EQ(GetListValue(lines, QStringLiteral("colorf"), QString()), QStringLiteral("16777215"));
        // Waits for the poll the save started to finish. The next device then begins with t1
        // stopped, so its own save's poll is what the check sees. Messages are cleared for the
        // same reason.
        pumpUntil([this] { return !f->t1->Running(); });
        messages.clear();
    }
}

// Device 1003 is seeded with an alarm rule. The window must open with that rule, and a save that
// only ticks Calemail must keep alarm, alarmvhod and alarmvalue in the stored lines, with t11
// beside them.
TEST_F(DeviceSettings, ASaveKeepsTheAlarmKeysOfTheService)
{
    open(QStringLiteral("1003"), [](TFnaprava &w) {
        // cal ticked and calvh at 2 mirror the stored alarm and alarmvhod keys that the save is
        // expected to keep.
        EXPECT_TRUE(w.cal->isChecked());
        EXPECT_EQ(w.calvh->value(), 2);
        EXPECT_EQ(w.an1->text(), QStringLiteral("obrati"));
        w.Calemail->setChecked(true);
        return true;
    });
    const QStringList lines = storedLines(QStringLiteral("1003"));
    // The default "0" makes a missing alarm key fail the comparison with "1" instead of passing.
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarm"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvhod"), QString()), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvalue"), QString()), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("calemail"), QString()), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("t11"), QString()), QStringLiteral("18:00:00"));
}

// Three ways a save stops without a write, each checked on device 1004: a cancel, a latitude with
// a decimal comma, and a statement the service refuses. None of them starts a poll, and opis and
// params stay as seeded. Only the refused statement counts an ExecSQL call.
TEST_F(DeviceSettings, CancelARefusedGeofenceAndARefusedStatementLeaveTheRow)
{
    const QString id = QStringLiteral("1004");
    // sent tells whether one ExecSQL call is expected: only the statement case reaches the
    // service.
    const struct {
        const char *name;
        bool confirm;
        const char *geofence;  // cgeowy typed
        const char *rule;      // service fault
        const char *message;   // shown, null: none
        bool sent;
    } cases[] = {
        {"cancel", false, nullptr, nullptr, nullptr, false},
        {"geofence with a comma", true, "46,05", nullptr, "V polju »zemljepisna širina« »46,05« ni število.", false},
        {"statement refused", true, nullptr, "ExecSQL:code=7@1", "Can not change settings for device : 7", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // Installs the case's fault on the service before the window opens, so the save's ExecSQL
        // meets it. The expected message carries the 7 from the rule.
        if (c.rule)
            fault(QString::fromLatin1(c.rule));
        // Baselines are taken per case, so each comparison is against the state just before this
        // open.
        const QString params = stored(id, "params").toString();
        const int execs = callCount(QStringLiteral("ExecSQL"));
        open(id, [&c](TFnaprava &w) {
            w.Eopis->setText(QStringLiteral("spremenjeno"));
            if (c.geofence)
                w.cgeowy->setText(QString::fromLatin1(c.geofence));
            // Returns the case's confirmation. The cancel case returns false even though opis was
            // edited.
            return c.confirm;
        });
        EXPECT_FALSE(f->t1->Running()); // no poll
        // Worked: cancel and geofence give execs + 0; the refused statement gives execs + 1.
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs + (c.sent ? 1 : 0));
        if (c.message)
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        else
            EXPECT_TRUE(messages.isEmpty());
        // The seeded description must survive every case. A case that wrote would also break the
        // ones after it.
        EXPECT_EQ(stored(id, "opis").toString(), QStringLiteral("Osebno LJ AB-101"));
        EXPECT_EQ(stored(id, "params").toString(), params);
    }
}

// The note and the stop-computation parameters are kept by the device row
// up to 100 and 500 characters, a line break as CR LF: a longer text is
// refused at "potrdi" (the window stays open with it) and never written,
// where it would have come back cut at the next poll.
TEST_F(DeviceSettings, MemosLongerThanTheRowKeepsAreRefusedAndTheWindowKeepsThem)
{
    const QString id = QStringLiteral("1004");
    // 49 + 1 + 49 = 99 characters typed, which become 100 once the break is stored as CR LF.
    // Appending one more 'b' gives 100 typed and 101 stored, which is refused.
    const QString line49 = QString(49, QLatin1Char('a')) + QLatin1Char('\n') + QString(49, QLatin1Char('b'));
    // The message templates take the stored length as %1, so a break counts twice. Worked: 497 'p'
    // plus two breaks is 499 typed and 501 stored, and 501 is refused.
    const QString kept = QStringLiteral("Opomba obsega %1 znakov (prelom vrstice šteje za dva), zapis naprave jih sprejme 100: nič ni shranjeno.");
    const QString keptPst = QStringLiteral("Parametri za izračun postankov obsega %1 znakov (prelom vrstice šteje za dva), zapis naprave jih sprejme 500: nič ni shranjeno.");
    const struct {
        const char *name;
        QString note, posttype;
        QString message; // empty: saved
    } cases[] = {
        {"note of 100", QString(100, QLatin1Char('n')), QStringLiteral("p"), {}},
        {"note of 101", QString(101, QLatin1Char('n')), QStringLiteral("p"), kept.arg(101)},
        {"note of 99 with a break: 100 kept", line49, QStringLiteral("p"), {}},
        {"note of 100 with a break: 101 kept", line49 + QLatin1Char('b'), QStringLiteral("p"), kept.arg(101)},
        {"parameters of 500", QStringLiteral("n"), QString(500, QLatin1Char('p')), {}},
        {"parameters of 499 and two breaks", QStringLiteral("n"), QString(497, QLatin1Char('p')) + QStringLiteral("\n\n"),
         keptPst.arg(501)},
    };
    for (const auto &c : cases) {
        // Each case runs twice. The first pass goes through the window's own BtnCommitClick. The
        // second lets the runner confirm directly, so the length check must also hold in the save
        // itself, without the button.
        for (const bool throughTheWindow : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (throughTheWindow ? " / potrdi" : " / confirmed by a runner"));
            messages.clear();
            // The note and posttype are read before each pass, so a refused pass can be shown to
            // leave them exactly as they were.
            const QVariant note = stored(id, "opomba"), posttype = stored(id, "posttype");
            const int execs = callCount(QStringLiteral("ExecSQL"));
            bool stayedOpen = false;
            QString noteAfter;
            open(id, [&](TFnaprava &w) {
                w.EComent->setPlainText(c.note);
                w.epst->setPlainText(c.posttype);
                if (!throughTheWindow)
                    return true;
                // Rejected is set first, so a result of Accepted after the click can only come
                // from BtnCommitClick accepting.
                w.setResult(QDialog::Rejected);
                w.BtnCommitClick();
                stayedOpen = w.result() != QDialog::Accepted;
                noteAfter = w.EComent->toPlainText();
                // The window is confirmed only when commit accepted it, so a refusal is never
                // saved by the runner either.
                return !stayedOpen;
            });
            if (c.message.isEmpty()) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
                EXPECT_FALSE(stayedOpen);
                // The expected stored note is the typed one with each "\n" turned into "\r\n",
                // matching the length rule above.
                EXPECT_EQ(stored(id, "opomba").toString(), QString(c.note).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
                EXPECT_EQ(stored(id, "posttype").toString(),
                          QString(c.posttype).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
                // Saved passes wait for their poll to end before the next pass opens the window
                // again.
                pumpUntil([this] { return !f->t1->Running(); });
                continue;
            }
            EXPECT_EQ(messages, QStringList{c.message});
            // Refused passes must not reach ExecSQL at all, not even with a shortened value.
            EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // nothing written
            EXPECT_EQ(stored(id, "opomba"), note);
            EXPECT_EQ(stored(id, "posttype"), posttype);
            if (throughTheWindow) {
                EXPECT_TRUE(stayedOpen);
                // Checked only on the button pass: after the refusal the window still holds the
                // typed note.
                EXPECT_EQ(noteAfter, c.note); // what was typed is still there
            }
        }
    }
}

// The settings texts are kept by the device row up to 600 characters; the
// service's own lines (the alarm rule) stand at their end. Names and
// addresses that would make them longer are refused at "potrdi" and by the
// save, and the row, alarm rule included, stays as it was.
TEST_F(DeviceSettings, SettingsLongerThanTheRowKeepsAreRefusedAndTheAlarmRuleStays)
{
    // Device 1003 carries the alarm rule whose keys must remain after every case, saved or
    // refused.
    const QString id = QStringLiteral("1003");
    // The address is 90 'e' plus "@example.com", which is 102 characters. The input name is 100
    // characters. Each of these is expected to push the settings text past 600; the short names
    // are not.
    const struct {
        const char *name;
        QString email, input;
        bool saved;
    } cases[] = {
        {"short names", QStringLiteral("janez@example.com"), QStringLiteral("vrata"), true},
        {"a long address", QString(90, QLatin1Char('e')) + QStringLiteral("@example.com"), QStringLiteral("vrata"), false},
        {"a long input name", QStringLiteral("janez@example.com"), QString(100, QLatin1Char('v')), false},
    };
    for (const auto &c : cases) {
        for (const bool throughTheWindow : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (throughTheWindow ? " / potrdi" : " / confirmed by a runner"));
            messages.clear();
            const QVariant params = stored(id, "params");
            const int execs = callCount(QStringLiteral("ExecSQL"));
            bool stayedOpen = false;
            QString emailAfter;
            open(id, [&](TFnaprava &w) {
                w.aemail->setText(c.email);
                // evh[1] is the second input's name, stored under the key evh2.
                w.evh[1]->setText(c.input);
                if (!throughTheWindow)
                    return true;
                w.setResult(QDialog::Rejected);
                w.BtnCommitClick();
                stayedOpen = w.result() != QDialog::Accepted;
                emailAfter = w.aemail->text();
                return !stayedOpen;
            });
            // Both alarm keys are checked in every case, whether the save went through or was
            // refused.
            const QStringList lines = storedLines(id);
            EXPECT_EQ(GetListValue(lines, QStringLiteral("alarm"), QStringLiteral("0")), QStringLiteral("1"));
            EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvhod"), QString()), QStringLiteral("2"));
            if (c.saved) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
                // A saved row's params stays within the 600 characters the row keeps.
                EXPECT_LE(stored(id, "params").toString().size(), 600);
                EXPECT_EQ(GetListValue(lines, QStringLiteral("aemail"), QString()), c.email);
                pumpUntil([this] { return !f->t1->Running(); });
                continue;
            }
            ASSERT_EQ(messages.size(), 1);
            // The count the message gives depends on the whole settings text, so only its bound is
            // checked: the number captured must exceed 600.
            static const QRegularExpression told(
                QStringLiteral("^Nastavitve naprave obsegajo (\\d+) znakov, zapis naprave jih sprejme 600: "
                               "skrajšajte imena vhodov, izhodov in obvestil; nič ni shranjeno\\.$"));
            const QRegularExpressionMatch m = told.match(messages.first());
            ASSERT_TRUE(m.hasMatch()) << messages.first().toStdString();
            EXPECT_GT(m.captured(1).toInt(), 600);
            // A refusal means no ExecSQL call and a params text equal to the one read before.
            EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
            EXPECT_EQ(stored(id, "params"), params);
            if (throughTheWindow) {
                EXPECT_TRUE(stayedOpen);
                EXPECT_EQ(emailAfter, c.email);
            }
        }
    }
}

// firstmove and stopduration as stored, as opened and as saved. Worked: 1/10 opens ticked with 10;
// 0/null opens unticked with 5; null/45 opens ticked with 30; 0/1 opens unticked with 2. A ticked
// save writes FirstMoveDate as kNow; an unticked one writes the day count of 1 January 2010.
TEST_F(DeviceSettings, FirstMoveAndStopDurationAsOpenedAndSaved)
{
    const QString id = QStringLiteral("1005");
    const struct {
        const char *name;
        QVariant firstmove;     // stored before
        QVariant stopduration;  // stored before
        bool tickedAtOpen;
        int durationAtOpen;
        double savedDate;       // FirstMoveDate written
    } cases[] = {
        {"watched", 1, 10, true, 10, kNow},
        {"not watched", 0, QVariant(), false, 5, toDayCount(QDate(2010, 1, 1))},
        {"never set", QVariant(), 45, true, 30, kNow},
        {"below the range", 0, 1, false, 2, toDayCount(QDate(2010, 1, 1))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The row is seeded directly. FirstMoveDate is the same 40000 in every case, and it opens
        // showing 06.07.2009 whatever firstmove holds.
        service_->run(QStringLiteral("UPDATE naprave SET firstmove=?1, stopduration=?2, FirstMoveDate=40000 "
                                     "WHERE idnaprava=?3"),
                      {c.firstmove, c.stopduration, id});
        // The runner changes nothing, so what is saved is exactly what the window opened with.
        open(id, [&c](TFnaprava &w) {
            EXPECT_EQ(w.Cfirstmove->isChecked(), c.tickedAtOpen);
            EXPECT_EQ(w.Estopduration->value(), c.durationAtOpen);
            EXPECT_EQ(w.EfirstMoveDateTime->text(), QStringLiteral("06.07.2009"));
            return true;
        });
        // The saved duration is the value shown at open. Worked: the stored 45 comes back as 30
        // and 1 comes back as 2, so nothing outside the box's range is written back.
        EXPECT_EQ(stored(id, "firstmove").toInt(), c.tickedAtOpen ? 1 : 0);
        EXPECT_DOUBLE_EQ(stored(id, "FirstMoveDate").toDouble(), c.savedDate);
        EXPECT_EQ(stored(id, "stopduration").toInt(), c.durationAtOpen);
    }
}

// A device whose analog count is not a number must open with its own keys, not with values left by
// the device opened before it.
TEST_F(DeviceSettings, ADeviceWithAValueThatDoesNotConvertOpensWithItsOwnSettings)
{
    // A device with alarm and analog settings is opened first ...
    open(QStringLiteral("1003"), [](TFnaprava &w) {
        // 1003 leaves cal ticked, cvh[0] ticked, calvh at 2 and an1 "obrati" in the window.
        // Returning false saves nothing.
        EXPECT_TRUE(w.cal->isChecked());
        EXPECT_TRUE(w.cvh[0]->isChecked());
        EXPECT_EQ(w.an1->text(), QStringLiteral("obrati"));
        return false;
    });
    // ... then one whose analog count is no number: every other key is its own.
    const QString id = QStringLiteral("1006");
    // ancnt "x" does not convert. The other keys are readable, and cal=0 and cvh2=1 differ from
    // what 1003 left behind.
    setParams(id, QStringLiteral("ancnt=x\r\nan1=kolo\r\nanf1=2\r\ncal=0\r\ncvh2=1\r\ncolor=65280\r\n"));
    open(id, [](TFnaprava &w) {
        // An unconvertible ancnt opens as 1, which hides an2.
        EXPECT_EQ(w.ancnt->value(), 1);
        EXPECT_TRUE(w.an2->isHidden());
        EXPECT_EQ(w.an1->text(), QStringLiteral("kolo"));
        EXPECT_FALSE(w.cal->isChecked());
        // calvh reads 0 here, not 1003's 2, and the input ticks swap to cvh[1] only.
        EXPECT_EQ(w.calvh->value(), 0);
        EXPECT_TRUE(w.cvh[1]->isChecked());
        EXPECT_FALSE(w.cvh[0]->isChecked());
        // Raising the count to 2 shows an2 at once, before any save.
        w.ancnt->setValue(2);
        EXPECT_FALSE(w.an2->isHidden());
        return true;
    });
    const QStringList lines = storedLines(id);
    EXPECT_EQ(GetListValue(lines, QStringLiteral("ancnt"), QString()), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("an1"), QString()), QStringLiteral("kolo"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("anf1"), QString()), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("cal"), QString()), QStringLiteral("0"));
    // cvh1 is stored as "0" after the open, not left out and not carried over from 1003.
    EXPECT_EQ(GetListValue(lines, QStringLiteral("cvh1"), QString()), QStringLiteral("0"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("color"), QString()), QStringLiteral("65280"));
    // t11 is expected as "18:00:00" here, the same as for 1003.
    EXPECT_EQ(GetListValue(lines, QStringLiteral("t11"), QString()), QStringLiteral("18:00:00"));
}

// A save made while a stops request (GetPostanki) for device 1007 is held back by a delay. The
// save's ExecSQL must reach the server only after GetPostanki, the save must succeed, and the late
// stops answer must still land on 1007.
TEST_F(DeviceSettings, ASaveWaitsForAStopsRequestOnTheSameChannel)
{
    ASSERT_TRUE(poll());
    select(QStringLiteral("1007"));
    // Sets zdatum, which the stops request started by t3 is expected to use.
    f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("09.12.2025"));
    // Installs a delay on the first GetPostanki, so its answer arrives late.
    fault(QStringLiteral("GetPostanki:delay=1500@1"));
    // Logs calls from here on, so callLines gives the order of the two requests.
    service_->startLog();
    f->t3->Start();
    // The fault list empties once the delayed request has consumed its rule. Only then is the save
    // started, so the two requests overlap.
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); })); // the stops request is with the server
    TFflotar::DeviceDialogRunner = [](TFnaprava *w) {
        w->Eopis->setText(QStringLiteral("Servis 'A'"));
        return true;
    };
    // The click returns only after the save is done, so both calls are already in the log.
    f->BtnSpremeniiClick();
    // The save's statement reached the server after the late stops answer left it.
    const QStringList order = service_->callLines().filter(QRegularExpression(QStringLiteral(" (GetPostanki|ExecSQL) ")));
    ASSERT_EQ(order.size(), 2) << order.join('\n').toStdString();
    EXPECT_TRUE(order[0].contains(QStringLiteral(" GetPostanki "))) << order.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("1007"), "opis").toString(), QStringLiteral("Servis 'A'"));
    // t3 stops once the delayed answer is handled, and the stops data it kept belongs to 1007.
    EXPECT_TRUE(pumpUntil([this] { return !f->t3->Running(); }));
    EXPECT_EQ(f->Stops.device, QStringLiteral("1007"));
}

namespace {

// The device row's columns the save writes.
const char *const kSavedColumns = "opis,stopduration,params,smsparams,posttype,swevents,firstmove,firstmovedate,"
                                  "opomba,serdat,sercounter,serper,serdist,repdays,repdist,repemail";

// Types text into w a key at a time (a character beyond ASCII as the key's
// text, as a keyboard layout gives it).
void typeInto(QWidget *w, const QString &text)
{
    // Worked: "Kombi😀" gives five keyClicks, then one press and release pair whose text is the
    // emoji's two UTF-16 units.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString key = text.mid(i, 1);
        // A high surrogate is sent together with its low half, and i++ moves past it here, before
        // the loop's own ++i.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            key = text.mid(i++, 2);
        // ASCII goes through QTest::keyClick, as a real key press would. Anything else is sent as
        // key events with key code 0 that carry only the text.
        if (key.at(0).unicode() < 128) {
            QTest::keyClick(w, key.at(0).toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, key);
        QApplication::sendEvent(w, &release);
    }
}

// Collects what RefusalToldHook reports while the object lives. Refusals that fields tell at a
// keystroke can then be told apart from the messages list that commit refusals fill.
struct Told
{
    // The hook captures this, so a Told must stay where it was built for as long as the hook is
    // set.
    Told() { RefusalToldHook = [this](QWidget *, const QString &m) { messages << m; }; }
    // Clearing the hook on destruction keeps it from calling into a Told that no longer exists.
    ~Told() { RefusalToldHook = nullptr; }
    QStringList messages;
};

} // namespace

// Every field of the window the user types into, with a value it cannot
// hold. An edit or memo that holds it (set, pasted before, or come so) is
// refused at "potrdi" with a message naming the field: the window stays
// open with it and with a note typed before, its page brought up. A number
// box refuses the keystroke and says why; a time or date box keeps what was
// typed (a year past the range, an hour 25) and "potrdi" refuses it by name,
// the window open. Either way the device row on the service stays as it was.
TEST_F(DeviceSettings, EveryFieldRefusesWhatItCannotHoldAndTheRowStays)
{
    // Every editable field fed a value it cannot hold, one case at a time on device 1003. For each
    // case the window must either refuse a keystroke or refuse at commit, and the naprave row must
    // stay identical across kSavedColumns.
    const QString id = QStringLiteral("1003");
    // Set puts the value whole into the field and commits. Type sends it key by key, as a user
    // would.
    enum How { Set, Type };
    const struct {
        const char *field;
        How how;
        QString value;
        // For Type cases only the message's end is compared. Worked: "999999999" in Eserper is
        // told as "Vrednost 999 …", so the box is expected to take only three digits before it
        // refuses.
        const char *message; // Type: the told message's end
    } cases[] = {
        {"Eopis", Set, QStringLiteral("Kombi 😀"), "Polje »Opis naprave« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"Eopis", Set, QString(31, QLatin1Char('o')), "Polje »Opis naprave« sprejme največ 30 znakov, vpisanih je 31."},
        {"Eopis", Type, QStringLiteral("Kombi😀"), "Polje »Opis naprave« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"EComent", Set, QStringLiteral("Ω"), "Polje »Opomba« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"ancnt", Type, QStringLiteral("3"), "Vrednost 3 v polju »Število analognih vhodov« ni dovoljena: biti mora med 1 in 2."},
        {"an1", Set, QStringLiteral("tlak=1"),
         "Polje »ime 1. analognega vhoda« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"an1", Type, QStringLiteral("tlak="),
         "Polje »ime 1. analognega vhoda« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"anf1", Type, QStringLiteral("2000000"),
         "Vrednost 2000000 v polju »faktor 1. analognega vhoda« ni dovoljena: biti mora med -1000000 in 1000000."},
        {"anem1", Set, QString(), "Polje »enota 1. analognega vhoda« ne sme biti prazno."},
        {"an2", Set, QStringLiteral("中"), "Polje »ime 2. analognega vhoda« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"anf2", Type, QStringLiteral("-2000000"),
         "Vrednost -2000000 v polju »faktor 2. analognega vhoda« ni dovoljena: biti mora med -1000000 in 1000000."},
        {"anem2", Set, QStringLiteral("ñ"), "Polje »enota 2. analognega vhoda« ne sprejme znakov ñ: shranjeni bi bili kot »?«."},
        {"evh1", Set, QStringLiteral("a=b"), "Polje »ime vhoda 1« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"evh2", Set, QStringLiteral("C\u030C"), "Polje »ime vhoda 2« ne sprejme znakov ◌\u030C: shranjeni bi bili kot »?«."},
        {"evh3", Set, QStringLiteral("😀"), "Polje »ime vhoda 3« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"evh4", Set, QStringLiteral("Ω"), "Polje »ime vhoda 4« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"eiz1", Set, QStringLiteral("x=1"), "Polje »ime izhoda 1« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"eiz2", Set, QStringLiteral("中"), "Polje »ime izhoda 2« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"t01", Type, QStringLiteral("25"), "V polju »tabela intervalov« »25:00« ni veljaven čas (hh:mm)."},
        {"t64", Type, QStringLiteral("25"), "V polju »tabela intervalov« »25:00« ni veljaven čas (hh:mm)."},
        {"aod", Type, QStringLiteral("2100"),
         "v polju »startni datum alarm.« ni dovoljena: biti mora med 30.12.1899 in 31.12.2099."},
        {"ado", Type, QStringLiteral("2100"),
         "v polju »končni datum alarm.« ni dovoljena: biti mora med 30.12.1899 in 31.12.2099."},
        {"Estopduration", Type, QStringLiteral("45"),
         "Vrednost 45 v polju »min.čas postanka« ni dovoljena: biti mora med 2 in 30."},
        {"epst", Set, QStringLiteral("mode=😀"),
         "Polje »Parametri za izračun postankov« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"atel", Set, QStringLiteral("386中"), "Polje »mobilni tel. za obvestila« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {"aemail", Set, QStringLiteral("ime=priimek@example.com"),
         "Polje »email za obvestila o dogodkih« ne sprejme znakov =: ločujejo vrednosti v datoteki ali seznamu."},
        {"calvh", Type, QStringLiteral("7"), "Vrednost 7 v polju »vhod alarma« ni dovoljena: biti mora med 0 in 6."},
        {"calval", Type, QStringLiteral("2"), "Vrednost 2 v polju »vrednost alarma« ni dovoljena: biti mora med 0 in 1."},
        {"CoverSpeed", Type, QStringLiteral("501"),
         "Vrednost 501 v polju »prekoračitev hitrosti (km/h)« ni dovoljena: biti mora med 0 in 500."},
        {"cgeowy", Set, QStringLiteral("91"), "Zemljepisna širina 91 ni med -90 in 90 stopinj."},
        {"cgeowx", Set, QStringLiteral("2147483648"), "Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."},
        {"cgeod", Set, QStringLiteral("-1"), "Vrednost -1 v polju »premer/d [m]« ni dovoljena: biti mora med 0 in 1000000."},
        {"eserdat", Type, QStringLiteral("2100"),
         "v polju »datum zadnjega servisa« ni dovoljena: biti mora med 30.12.1899 in 31.12.2099."},
        {"esercounter", Type, QStringLiteral("99999999"),
         "Vrednost 99999999 v polju »stanje števca ob servisu (km)« ni dovoljena: biti mora med 0 in 9999999."},
        {"esercounter", Type, QStringLiteral("-134400"), "V polju »stanje števca ob servisu (km)« »-« ni število."},
        {"Eserper", Type, QStringLiteral("999999999"),
         "Vrednost 999 v polju »servisni interval (mesecev)« ni dovoljena: biti mora med 0 in 120."},
        {"Eserdist", Type, QStringLiteral("9999999"),
         "Vrednost 9999999 v polju »servisni interval (km)« ni dovoljena: biti mora med 0 in 1000000."},
        {"Erepdays", Type, QStringLiteral("-14"), "V polju »obvestilo dni pred servisom« »-« ni število."},
        {"Erepdays", Type, QStringLiteral("400"),
         "Vrednost 400 v polju »obvestilo dni pred servisom« ni dovoljena: biti mora med 0 in 365."},
        {"Erepdist", Type, QStringLiteral("999999"),
         "Vrednost 999999 v polju »obvestilo km pred servisom« ni dovoljena: biti mora med 0 in 100000."},
        {"Erepemail", Set, QStringLiteral("ñ@example.com"),
         "Polje »email za obvestila o servisu« ne sprejme znakov ñ: shranjeni bi bili kot »?«."},
    };
    // kSavedColumns limits the snapshot to what the save writes, and row() compares them before
    // and after each case.
    const QString columns = QString::fromLatin1(kSavedColumns);
    const auto row = [&] {
        return rows(QStringLiteral("SELECT %1 FROM naprave WHERE idnaprava=?1").arg(columns), {id});
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.value.toStdString());
        messages.clear();
        // Each case gets its own Told, so the hook's messages start empty and the hook is cleared
        // when the case ends.
        Told told;
        const auto before = row();
        const int execs = callCount(QStringLiteral("ExecSQL"));
        open(id, [&](TFnaprava &w) {
            // The window is shown so that focus and the current page can be checked after a
            // refusal.
            w.show();
            // Every case starts with a note typed beforehand, which must survive the refusal.
            // ancnt is set to 2 so that an2, anf2 and anem2 are shown. aod and ado are ticked
            // before their date cases are typed into.
            w.EComent->setPlainText(QStringLiteral("nova opomba"));
            w.ancnt->setValue(2);
            w.aod->setChecked(true);
            w.ado->setChecked(true);
            // Fields are found by object name. A CheckedDateEdit is replaced by its inner date
            // box, which is where the keys and the focus go.
            QWidget *field = w.findChild<QWidget *>(QString::fromLatin1(c.field));
            if (auto *dated = qobject_cast<chrome::CheckedDateEdit *>(field))
                field = dated->dateEdit();
            EXPECT_NE(field, nullptr);
            if (!field)
                return false;
            if (c.how == Type) {
                ShowEditor(field);
                // A time by its hour, a day by its year; a number whole.
                if (auto *te = qobject_cast<QTimeEdit *>(field)) {
                    // Worked: the hour is selected in a time box, so typing "25" over it gives
                    // "25:00". A date box is set to 2000-01-01 with its year selected, so "2100"
                    // replaces 2000. Spin boxes are selected whole and line edits are emptied.
                    te->setSelectedSection(QDateTimeEdit::HourSection);
                } else if (auto *de = qobject_cast<QDateTimeEdit *>(field)) {
                    de->setDate(QDate(2000, 1, 1));
                    de->setSelectedSection(QDateTimeEdit::YearSection);
                } else if (auto *box = qobject_cast<QAbstractSpinBox *>(field)) {
                    box->selectAll();
                }
                else if (auto *line = qobject_cast<QLineEdit *>(field))
                    line->clear();
                typeInto(field, c.value);
                // Time and date boxes tell nothing at the keystroke. Commit refuses once, through
                // messages, and keeps the keyboard on the box.
                if (qobject_cast<QDateTimeEdit *>(field)) {
                    EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
                    w.setResult(QDialog::Rejected);
                    w.BtnCommitClick();
                    EXPECT_NE(w.result(), QDialog::Accepted);
                    EXPECT_EQ(messages.size(), 1);
                    if (!messages.isEmpty()) {
                        EXPECT_TRUE(messages.first().endsWith(QString::fromUtf8(c.message)))
                            << messages.first().toStdString();
                    }
                    // Still empty after commit: the refusal reaches the user once, not also
                    // through the hook.
                    EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString(); // once
                    EXPECT_EQ(w.focusWidget(), field);
                    return false;
                }
                // Every other typed field must have told a refusal while the value was typed.
                // Worked: "-" first in esercounter is told as not a number.
                EXPECT_FALSE(told.messages.isEmpty());
                if (!told.messages.isEmpty()) {
                    EXPECT_TRUE(told.messages.last().endsWith(QString::fromUtf8(c.message)))
                        << told.messages.last().toStdString();
                }
                // What the box holds still fits.
                EXPECT_EQ(EditorRefusal(field), QString());
                // Returning false cancels, so the unchanged row checked after open comes from the
                // refusals alone.
                return false;
            }
            // The Set cases use only line edits and memos. Other widgets are left as they were.
            if (auto *line = qobject_cast<QLineEdit *>(field))
                line->setText(c.value);
            else if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
                memo->setPlainText(c.value);
            // Rejected is set first, so an Accepted result could only come from commit.
            w.setResult(QDialog::Rejected);
            w.BtnCommitClick();
            EXPECT_NE(w.result(), QDialog::Accepted); // the window stays open
            // Set cases compare the full message, which names the field by its label.
            EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(EditorText(field), c.value);
            // Skipped when the refused field is the note itself, whose text is then the case's own
            // value.
            if (field != w.EComent) {
                EXPECT_EQ(w.EComent->toPlainText(), QStringLiteral("nova opomba"));
            }
            EXPECT_EQ(w.focusWidget(), field);
            // The page holding the refused field is brought to the front along with the focus.
            EXPECT_TRUE(w.PageControl1->currentWidget()->isAncestorOf(field));
            return false;
        });
        // No ExecSQL call and an identical row, checked after the window is gone.
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
        EXPECT_EQ(row(), before);
    }
}

// "abc" as the geofence's diameter: "potrdi" says which field holds what,
// the window stays open with every edit on every page (a new note too) and
// the diameter gets the keyboard; mended, the same window saves them all.
TEST_F(DeviceSettings, ANumberThatIsNoneKeepsTheWindowOpenWithEveryEdit)
{
    // "abc" as the geofence diameter is refused with every other edit kept. Once it is mended, the
    // same window's second commit saves all the edits in one statement.
    const QString id = QStringLiteral("1004");
    const int execs = callCount(QStringLiteral("ExecSQL"));
    QStringList firstMessages;
    bool stayedOpen = false;
    open(id, [&](TFnaprava &w) {
        w.show();
        w.Eopis->setText(QStringLiteral("Dostavni kombi"));
        w.EComent->setPlainText(QStringLiteral("Nova opomba\nv dveh vrsticah"));
        w.an1->setText(QStringLiteral("tlak"));
        w.evh[1]->setText(QStringLiteral("vrata"));
        w.aemail->setText(QStringLiteral("dispecer@example.com"));
        w.cgeowy->setText(QStringLiteral("46.05"));
        w.cgeowx->setText(QStringLiteral("14.5"));
        // The only value here that is not a number, so the first commit refuses on cgeod and on
        // nothing else.
        w.cgeod->setText(QStringLiteral("abc"));
        w.esercounter->setValue(134400);
        // Page 0 is brought up first, so the switch to TabEvents can only come from the refusal.
        w.PageControl1->setCurrentIndex(0);
        w.setResult(QDialog::Rejected);
        w.BtnCommitClick();
        stayedOpen = w.result() != QDialog::Accepted;
        // The first commit's messages are kept aside before they are cleared for the second
        // commit.
        firstMessages = messages;
        EXPECT_EQ(w.PageControl1->currentWidget()->objectName(), QStringLiteral("TabEvents"));
        EXPECT_EQ(w.focusWidget(), w.cgeod);
        EXPECT_EQ(w.cgeod->text(), QStringLiteral("abc"));
        EXPECT_EQ(w.Eopis->text(), QStringLiteral("Dostavni kombi"));
        EXPECT_EQ(w.EComent->toPlainText(), QStringLiteral("Nova opomba\nv dveh vrsticah"));
        EXPECT_EQ(w.an1->text(), QStringLiteral("tlak"));
        EXPECT_EQ(w.evh[1]->text(), QStringLiteral("vrata"));
        EXPECT_EQ(w.aemail->text(), QStringLiteral("dispecer@example.com"));
        EXPECT_EQ(w.esercounter->value(), 134400);
        // The refusal happened before any write.
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // nothing written yet
        messages.clear();
        // The same window is mended and committed again. Rejected was already set, so Accepted can
        // only come from this second commit.
        w.cgeod->setText(QStringLiteral("150"));
        w.BtnCommitClick();
        return w.result() == QDialog::Accepted;
    });
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(firstMessages, QStringList{QStringLiteral("V polju »premer/d [m]« »abc« ni število.")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // Exactly one statement for both commits together.
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs + 1);
    EXPECT_EQ(stored(id, "opis").toString(), QStringLiteral("Dostavni kombi"));
    EXPECT_EQ(stored(id, "opomba").toString(), QStringLiteral("Nova opomba\r\nv dveh vrsticah"));
    EXPECT_EQ(stored(id, "sercounter").toLongLong(), 134400);
    const QStringList lines = storedLines(id);
    EXPECT_EQ(GetListValue(lines, QStringLiteral("cgeod"), QString()), QStringLiteral("150"));
    // The latitude "46.05" typed with a point is stored as typed, unlike the comma case above.
    EXPECT_EQ(GetListValue(lines, QStringLiteral("cgeowy"), QString()), QStringLiteral("46.05"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("an1"), QString()), QStringLiteral("tlak"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("evh2"), QString()), QStringLiteral("vrata"));
}

// Numbers a row holds from before their rules (the counter -134400, 999999999
// months, a factor of 1e9) open as they are: a save names the first, nothing
// is stored clamped, and once mended every other edit goes out.
TEST_F(DeviceSettings, AStoredNumberItsRuleRefusesOpensAsItIsAndIsNamedAtTheSave)
{
    // Values older than the rules open unclamped. Worked: sercounter -134400, serper 999999999,
    // repdays -14 and anf1 1e9 are shown as they are. The first commit is refused naming the
    // counter; once all four are mended the note goes out too.
    const QString id = QStringLiteral("1004");
    // Seeded directly so the rules the window applies never touch these values.
    service_->run(QStringLiteral("UPDATE naprave SET sercounter=-134400, serper=999999999, repdays=-14 "
                                 "WHERE idnaprava=?1"),
                  {id});
    setParams(id, QStringLiteral("ancnt=1\r\nan1=kolo\r\nanf1=1000000000\r\nanem1=m\r\n"));
    const int execs = callCount(QStringLiteral("ExecSQL"));
    QStringList firstMessages;
    open(id, [&](TFnaprava &w) {
        w.show();
        // The boxes show the stored values unchanged, outside their ranges.
        EXPECT_EQ(w.esercounter->value(), -134400);
        EXPECT_EQ(w.Eserper->value(), 999999999);
        EXPECT_EQ(w.Erepdays->value(), -14);
        EXPECT_EQ(w.anf1->value(), 1e9);
        w.EComent->setPlainText(QStringLiteral("samo opomba"));
        w.setResult(QDialog::Rejected);
        // The first commit must refuse, keep the new note and write nothing.
        w.BtnCommitClick();
        firstMessages = messages;
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(w.EComent->toPlainText(), QStringLiteral("samo opomba"));
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
        messages.clear();
        // All four are set inside their ranges, so the second commit is expected to accept and
        // write every edit.
        w.esercounter->setValue(134400);
        w.Eserper->setValue(12);
        w.Erepdays->setValue(14);
        w.anf1->setValue(2);
        w.BtnCommitClick();
        return w.result() == QDialog::Accepted;
    });
    ASSERT_FALSE(firstMessages.isEmpty());
    // Only the first message is checked, and it must carry -134400, the counter's value.
    EXPECT_TRUE(firstMessages.first().contains(QStringLiteral("-134400"))) << firstMessages.first().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(id, "opomba").toString(), QStringLiteral("samo opomba"));
    EXPECT_EQ(stored(id, "sercounter").toLongLong(), 134400);
    EXPECT_EQ(stored(id, "serper").toLongLong(), 12);
    EXPECT_EQ(stored(id, "repdays").toLongLong(), 14);
    EXPECT_EQ(GetListValue(storedLines(id), QStringLiteral("anf1"), QString()), QStringLiteral("2"));
}

// The statement holds every field to its rule whoever builds it: a value
// that did not come through the window's editors is refused with the words
// of its field, and no statement is made.
TEST(DeviceSettingsStatement, RefusesWhatTheRowCannotHold)
{
    // The statement checks idnaprava against DeviceIds, so 9999 below is outside this two-device
    // list.
    DeviceIds = QStringLiteral("1001,1002");
    // fine builds a row that passes. The numeric text fields are all "0" so that only the changed
    // field can fail.
    const auto fine = [] {
        DeviceSettingsRow r;
        r.idnaprava = QStringLiteral("1001");
        r.opis = QStringLiteral("Kombi");
        r.sercounter = r.serper = r.serdist = r.repdays = r.repdist = QStringLiteral("0");
        return r;
    };
    // Baseline: the good row yields an update statement that begins with the quoted description.
    EXPECT_TRUE(DeviceSettingsStatement(fine()).startsWith(QStringLiteral("update naprave set opis='Kombi'")));
    const struct {
        const char *name;
        std::function<void(DeviceSettingsRow &)> set;
        const char *message;
    } cases[] = {
        {"a device not of the list", [](DeviceSettingsRow &r) { r.idnaprava = QStringLiteral("9999"); },
         "Naprave z ID 9999 ni na seznamu naprav."},
        {"service counter -134400", [](DeviceSettingsRow &r) { r.sercounter = QStringLiteral("-134400"); },
         "Vrednost -134400 v polju »stanje števca ob servisu (km)« ni dovoljena: biti mora med 0 in 9999999."},
        {"notice days -14", [](DeviceSettingsRow &r) { r.repdays = QStringLiteral("-14"); },
         "Vrednost -14 v polju »obvestilo dni pred servisom« ni dovoljena: biti mora med 0 in 365."},
        {"999999999 months", [](DeviceSettingsRow &r) { r.serper = QStringLiteral("999999999"); },
         "Vrednost 999999999 v polju »servisni interval (mesecev)« ni dovoljena: biti mora med 0 in 120."},
        {"service distance abc", [](DeviceSettingsRow &r) { r.serdist = QStringLiteral("abc"); },
         "V polju »servisni interval (km)« »abc« ni število."},
        {"notice distance 1.5", [](DeviceSettingsRow &r) { r.repdist = QStringLiteral("1.5"); },
         "V polju »obvestilo km pred servisom« »1.5« ni celo število."},
        {"stop duration 1", [](DeviceSettingsRow &r) { r.stopduration = 1; },
         "Vrednost 1 v polju »min.čas postanka« ni dovoljena: biti mora med 2 in 30."},
        {"service day 2100", [](DeviceSettingsRow &r) { r.serdat = QStringLiteral("01.01.2100 10:00:00"); },
         "Vrednost 01.01.2100 10:00:00 v polju »datum zadnjega servisa« ni dovoljena: biti mora med 30.12.1899 in "
         "31.12.2099."},
        {"a description of 31", [](DeviceSettingsRow &r) { r.opis = QString(31, QLatin1Char('x')); },
         "Polje »Opis naprave« sprejme največ 30 znakov, vpisanih je 31."},
        {"a note of 99 and a line break", [](DeviceSettingsRow &r) { r.opomba = QString(99, QLatin1Char('x')) + "\r\n"; },
         "Polje »Opomba« sprejme največ 100 znakov, vpisanih je 101."},
        {"an emoji in the stop parameters", [](DeviceSettingsRow &r) { r.posttype = QStringLiteral("😀"); },
         "Polje »Parametri za izračun postankov« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"a Chinese address", [](DeviceSettingsRow &r) { r.repemail = QStringLiteral("中@example.com"); },
         "Polje »email za obvestila o servisu« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fine() row and changes one field.
        DeviceSettingsRow r = fine();
        c.set(r);
        // Building a statement at all is a failure. The refusal must come as EFieldRefused
        // carrying the exact message; any other exception propagates and fails the test.
        try {
            const QString sql = DeviceSettingsStatement(r);
            ADD_FAILURE() << "built: " << sql.toStdString();
        } catch (const EFieldRefused &e) {
            // Worked: 99 'x' plus "\r\n" is 101 characters, so CR LF counts as two here as well as
            // in the window.
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// The service date (a date-time box) and the first alarm day (a date box),
// both with a calendar: a date typed over the one shown, selected whole, is
// the day saved, also from the least day and without separators. A day the
// calendar lacks, a year not yet whole and a number below its minimum keep
// the window open at "potrdi" with the field's message and what was typed;
// nothing is written.
TEST_F(DeviceSettings, TheDayTypedIsSavedOrTheWindowStaysOpenNamingIt)
{
    // Dates typed over a shown date. Worked: "15082026" over 31.12.1899 shows 15.08.2026 and is
    // saved. "31022026" shows 31.02.2026 and is refused. "150819" leaves the year as 19 and is
    // refused. "310" into the day section alone shows 31.0.1899 and is refused. "1" in
    // Estopduration is below its minimum of 2 and is refused.
    const QString id = QStringLiteral("1004");
    // All selects the whole box with Ctrl+A. Home goes to the end and then Shift+Home selects back
    // to the start. Day selects only the day section.
    enum Select { All, Home, Day };
    // %1 takes the text shown in the box, not a parsed date.
    const QString service = QStringLiteral("V polju »datum zadnjega servisa« »%1« ni veljaven datum (DD.MM.LLLL).");
    const QString alarm = QStringLiteral("V polju »startni datum alarm.« »%1« ni veljaven datum (DD.MM.LLLL).");
    const struct
    {
        const char *field;
        Select select;
        QDate from;
        const char *typed;
        const char *shown;
        QDate saved;     // valid: saved
        QString message; // else: refused
    } cases[] = {
        {"eserdat", All, QDate(1899, 12, 31), "15082026", "15.08.2026", QDate(2026, 8, 15), {}},
        {"eserdat", Home, QDate(2024, 5, 10), "31.12.2025", "31.12.2025", QDate(2025, 12, 31), {}},
        {"aod", All, QDate(2024, 5, 10), "1.3.2026", "1.3.2026", QDate(2026, 3, 1), {}},
        {"aod", Home, QDate(1899, 12, 31), "15082026", "15.08.2026", QDate(2026, 8, 15), {}},
        {"eserdat", All, QDate(2024, 5, 10), "31022026", "31.02.2026", {}, service.arg("31.02.2026")},
        {"eserdat", Home, QDate(2024, 5, 10), "150819", "15.08.19", {}, service.arg("15.08.19")},
        {"eserdat", Day, QDate(1899, 12, 31), "310", "31.0.1899", {}, service.arg("31.0.1899")},
        {"aod", All, QDate(2024, 5, 10), "31022026", "31.02.2026", {}, alarm.arg("31.02.2026")},
        {"aod", Day, QDate(2024, 5, 10), "15.08.19", "15.08.19", {}, alarm.arg("15.08.19")},
        {"Estopduration", All, {}, "1", "1", {},
         QStringLiteral("Vrednost 1 v polju »min.čas postanka« ni dovoljena: biti mora med 2 in 30.")},
    };
    const QString columns = QString::fromLatin1(kSavedColumns);
    const auto row = [&] {
        return rows(QStringLiteral("SELECT %1 FROM naprave WHERE idnaprava=?1").arg(columns), {id});
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        messages.clear();
        const auto before = row();
        const int execs = callCount(QStringLiteral("ExecSQL"));
        open(id, [&](TFnaprava &w) {
            w.show();
            // aod is ticked so its date box holds a day that the save writes.
            w.aod->setChecked(true);
            QWidget *field = w.findChild<QWidget *>(QString::fromLatin1(c.field));
            if (auto *dated = qobject_cast<chrome::CheckedDateEdit *>(field))
                field = dated->dateEdit();
            // Every field here is a spin box of some kind. A missing one ends the case with a
            // cancel.
            auto *box = qobject_cast<QAbstractSpinBox *>(field);
            EXPECT_NE(box, nullptr);
            if (!box)
                return false;
            // day is null for Estopduration. That case uses All, so the Day branch, which needs
            // it, never runs for it.
            auto *day = qobject_cast<QDateTimeEdit *>(box);
            // The starting date is set before typing, so each case types over a known day,
            // including the least one.
            if (day)
                day->setDate(c.from);
            ShowEditor(box);
            if (c.select == All) {
                QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            } else if (c.select == Home) {
                QTest::keyClick(box, Qt::Key_End);
                QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
            } else {
                day->setSelectedSection(QDateTimeEdit::DaySection);
            }
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            // The text is checked before commit, so a refusal can be traced to what the box
            // actually shows.
            EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
            w.setResult(QDialog::Rejected);
            w.BtnCommitClick();
            // A valid saved date means commit must accept. The runner then confirms and the save
            // goes through.
            if (c.saved.isValid()) {
                EXPECT_EQ(w.result(), QDialog::Accepted) << messages.join('|').toStdString();
                return w.result() == QDialog::Accepted;
            }
            // Refused cases keep the window, the typed text and the focus on the box.
            EXPECT_NE(w.result(), QDialog::Accepted); // the window stays open
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(w.focusWidget(), box);
            return false;
        });
        // A refusal writes nothing: no ExecSQL and an identical row.
        if (!c.saved.isValid()) {
            EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
            EXPECT_EQ(row(), before);
            continue;
        }
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs + 1);
        // aod is stored in the params lines as a whole day count. The service date is checked by
        // reopening, after the poll, to see it come back as the same day.
        if (QLatin1String(c.field) == QLatin1String("aod")) {
            EXPECT_EQ(GetListValue(storedLines(id), QStringLiteral("aod"), QString()),
                      QString::number(int(toDayCount(c.saved))));
        } else {
            pumpUntil([this] { return !f->t1->Running(); });
            // Reopening the window reads eserdat from the row that was saved, and it must show the
            // day typed.
            open(id, [&](TFnaprava &w) {
                EXPECT_EQ(w.eserdat->date(), c.saved);
                return false;
            });
        }
        pumpUntil([this] { return !f->t1->Running(); });
    }
}
