// The device settings window and its save: what the window opens with, what
// a confirmed save writes into the service's device row, and what a cancel,
// a refused geofence or a refused statement leave alone.
#include "mainwindowservice.h"

#include "deviceparams.h"
#include "flatcheckbox.h"
#include "formwidgets.h"
#include "radiogroup.h"
#include "utils.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

using namespace flotar;
using namespace flotar::testing;

namespace {

class DeviceSettings : public MainWindowService
{
protected:
    // Opens the settings of id; edit runs on the opened window and answers
    // whether the user confirms.
    void open(const QString &id, const std::function<bool(TFnaprava &)> &edit)
    {
        ASSERT_TRUE(poll());
        select(id);
        bool shown = false;
        TFflotar::DeviceDialogRunner = [&](TFnaprava *w) {
            shown = true;
            return edit(*w);
        };
        f->BtnSpremeniiClick();
        EXPECT_TRUE(shown);
    }
    QVariant stored(const QString &id, const char *column)
    {
        return value(QStringLiteral("SELECT %1 FROM naprave WHERE idnaprava=?1").arg(QLatin1String(column)), {id});
    }
    QStringList storedLines(const QString &id)
    {
        return DeviceParamLines(stored(id, "params").toString(), stored(id, "smsparams").toString());
    }
    void setParams(const QString &id, const QString &params)
    {
        service_->run(QStringLiteral("UPDATE naprave SET params=?1 WHERE idnaprava=?2"), {params, id});
    }
};

} // namespace

TEST_F(DeviceSettings, ConfirmedEditsReachTheDeviceRowQuotedAndStartAPoll)
{
    QString error;
    ASSERT_TRUE(flotar::service::addBulkDevices(service_->db, QStringLiteral("DEMO01"), QStringLiteral("B"), 2, &error))
        << error.toStdString();
    for (const char *device : {"1001", "B2"}) {
        const QString id = QString::fromLatin1(device);
        SCOPED_TRACE(device);
        fAlarm->FirstTick = false;
        QString title;
        open(id, [&](TFnaprava &w) {
            title = w.windowTitle();
            w.Eopis->setText(QStringLiteral("Janez's kombi"));
            w.EComent->setPlainText(QStringLiteral("Pri 'Francetu'\nzadaj"));
            w.epst->setPlainText(QStringLiteral("mode='x'"));
            w.an1->setText(QStringLiteral("tlak 'A'"));
            w.anf1->setValue(0.25);
            w.Erepemail->setText(QStringLiteral("o'brien@example.com"));
            w.esercounter->setValue(123456);
            w.cswEvents->setChecked(true);
            w.Estopduration->setValue(12);
            w.SetLabelColors(255, 16777215);
            return true;
        });
        // No language table: the constant reads "not defined".
        EXPECT_EQ(title, QStringLiteral("not defined (") + id + QLatin1Char(')'));
        EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(f->t1->Running()); // the poll after a save
        EXPECT_TRUE(fAlarm->FirstTick);
        EXPECT_EQ(stored(id, "opis").toString(), QStringLiteral("Janez's kombi"));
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
        EXPECT_EQ(GetListValue(lines, QStringLiteral("anf1"), QString()), QStringLiteral("0.25"));
        EXPECT_EQ(GetListValue(lines, QStringLiteral("color"), QString()), QStringLiteral("255"));
        EXPECT_EQ(GetListValue(lines, QStringLiteral("colorf"), QString()), QStringLiteral("16777215"));
        pumpUntil([this] { return !f->t1->Running(); });
        messages.clear();
    }
}

TEST_F(DeviceSettings, ASaveKeepsTheAlarmKeysOfTheService)
{
    open(QStringLiteral("1003"), [](TFnaprava &w) {
        EXPECT_TRUE(w.cal->isChecked());
        EXPECT_EQ(w.calvh->value(), 2);
        EXPECT_EQ(w.an1->text(), QStringLiteral("obrati"));
        w.Calemail->setChecked(true);
        return true;
    });
    const QStringList lines = storedLines(QStringLiteral("1003"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarm"), QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvhod"), QString()), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvalue"), QString()), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("calemail"), QString()), QStringLiteral("1"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("t11"), QString()), QStringLiteral("18:00:00"));
}

TEST_F(DeviceSettings, CancelARefusedGeofenceAndARefusedStatementLeaveTheRow)
{
    const QString id = QStringLiteral("1004");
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
        if (c.rule)
            fault(QString::fromLatin1(c.rule));
        const QString params = stored(id, "params").toString();
        const int execs = callCount(QStringLiteral("ExecSQL"));
        open(id, [&c](TFnaprava &w) {
            w.Eopis->setText(QStringLiteral("spremenjeno"));
            if (c.geofence)
                w.cgeowy->setText(QString::fromLatin1(c.geofence));
            return c.confirm;
        });
        EXPECT_FALSE(f->t1->Running()); // no poll
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs + (c.sent ? 1 : 0));
        if (c.message)
            EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        else
            EXPECT_TRUE(messages.isEmpty());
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
    const QString line49 = QString(49, QLatin1Char('a')) + QLatin1Char('\n') + QString(49, QLatin1Char('b'));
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
        for (const bool throughTheWindow : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (throughTheWindow ? " / potrdi" : " / confirmed by a runner"));
            messages.clear();
            const QVariant note = stored(id, "opomba"), posttype = stored(id, "posttype");
            const int execs = callCount(QStringLiteral("ExecSQL"));
            bool stayedOpen = false;
            QString noteAfter;
            open(id, [&](TFnaprava &w) {
                w.EComent->setPlainText(c.note);
                w.epst->setPlainText(c.posttype);
                if (!throughTheWindow)
                    return true;
                w.setResult(QDialog::Rejected);
                w.BtnCommitClick();
                stayedOpen = w.result() != QDialog::Accepted;
                noteAfter = w.EComent->toPlainText();
                return !stayedOpen;
            });
            if (c.message.isEmpty()) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
                EXPECT_FALSE(stayedOpen);
                EXPECT_EQ(stored(id, "opomba").toString(), QString(c.note).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
                EXPECT_EQ(stored(id, "posttype").toString(),
                          QString(c.posttype).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
                pumpUntil([this] { return !f->t1->Running(); });
                continue;
            }
            EXPECT_EQ(messages, QStringList{c.message});
            EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs); // nothing written
            EXPECT_EQ(stored(id, "opomba"), note);
            EXPECT_EQ(stored(id, "posttype"), posttype);
            if (throughTheWindow) {
                EXPECT_TRUE(stayedOpen);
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
    const QString id = QStringLiteral("1003");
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
                w.evh[1]->setText(c.input);
                if (!throughTheWindow)
                    return true;
                w.setResult(QDialog::Rejected);
                w.BtnCommitClick();
                stayedOpen = w.result() != QDialog::Accepted;
                emailAfter = w.aemail->text();
                return !stayedOpen;
            });
            const QStringList lines = storedLines(id);
            EXPECT_EQ(GetListValue(lines, QStringLiteral("alarm"), QStringLiteral("0")), QStringLiteral("1"));
            EXPECT_EQ(GetListValue(lines, QStringLiteral("alarmvhod"), QString()), QStringLiteral("2"));
            if (c.saved) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
                EXPECT_LE(stored(id, "params").toString().size(), 600);
                EXPECT_EQ(GetListValue(lines, QStringLiteral("aemail"), QString()), c.email);
                pumpUntil([this] { return !f->t1->Running(); });
                continue;
            }
            ASSERT_EQ(messages.size(), 1);
            static const QRegularExpression told(
                QStringLiteral("^Nastavitve naprave obsegajo (\\d+) znakov, zapis naprave jih sprejme 600: "
                               "skrajšajte imena vhodov, izhodov in obvestil; nič ni shranjeno\\.$"));
            const QRegularExpressionMatch m = told.match(messages.first());
            ASSERT_TRUE(m.hasMatch()) << messages.first().toStdString();
            EXPECT_GT(m.captured(1).toInt(), 600);
            EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), execs);
            EXPECT_EQ(stored(id, "params"), params);
            if (throughTheWindow) {
                EXPECT_TRUE(stayedOpen);
                EXPECT_EQ(emailAfter, c.email);
            }
        }
    }
}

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
        service_->run(QStringLiteral("UPDATE naprave SET firstmove=?1, stopduration=?2, FirstMoveDate=40000 "
                                     "WHERE idnaprava=?3"),
                      {c.firstmove, c.stopduration, id});
        open(id, [&c](TFnaprava &w) {
            EXPECT_EQ(w.Cfirstmove->isChecked(), c.tickedAtOpen);
            EXPECT_EQ(w.Estopduration->value(), c.durationAtOpen);
            EXPECT_EQ(w.EfirstMoveDateTime->text(), QStringLiteral("06.07.2009"));
            return true;
        });
        EXPECT_EQ(stored(id, "firstmove").toInt(), c.tickedAtOpen ? 1 : 0);
        EXPECT_DOUBLE_EQ(stored(id, "FirstMoveDate").toDouble(), c.savedDate);
        EXPECT_EQ(stored(id, "stopduration").toInt(), c.durationAtOpen);
    }
}

TEST_F(DeviceSettings, ADeviceWithAValueThatDoesNotConvertOpensWithItsOwnSettings)
{
    // A device with alarm and analog settings is opened first ...
    open(QStringLiteral("1003"), [](TFnaprava &w) {
        EXPECT_TRUE(w.cal->isChecked());
        EXPECT_TRUE(w.cvh[0]->isChecked());
        EXPECT_EQ(w.an1->text(), QStringLiteral("obrati"));
        return false;
    });
    // ... then one whose analog count is no number: every other key is its own.
    const QString id = QStringLiteral("1006");
    setParams(id, QStringLiteral("ancnt=x\r\nan1=kolo\r\nanf1=2\r\ncal=0\r\ncvh2=1\r\ncolor=65280\r\n"));
    open(id, [](TFnaprava &w) {
        EXPECT_EQ(w.ancnt->value(), 1);
        EXPECT_TRUE(w.an2->isHidden());
        EXPECT_EQ(w.an1->text(), QStringLiteral("kolo"));
        EXPECT_FALSE(w.cal->isChecked());
        EXPECT_EQ(w.calvh->value(), 0);
        EXPECT_TRUE(w.cvh[1]->isChecked());
        EXPECT_FALSE(w.cvh[0]->isChecked());
        w.ancnt->setValue(2);
        EXPECT_FALSE(w.an2->isHidden());
        return true;
    });
    const QStringList lines = storedLines(id);
    EXPECT_EQ(GetListValue(lines, QStringLiteral("ancnt"), QString()), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("an1"), QString()), QStringLiteral("kolo"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("anf1"), QString()), QStringLiteral("2"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("cal"), QString()), QStringLiteral("0"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("cvh1"), QString()), QStringLiteral("0"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("color"), QString()), QStringLiteral("65280"));
    EXPECT_EQ(GetListValue(lines, QStringLiteral("t11"), QString()), QStringLiteral("18:00:00"));
}

TEST_F(DeviceSettings, ASaveWaitsForAStopsRequestOnTheSameChannel)
{
    ASSERT_TRUE(poll());
    select(QStringLiteral("1007"));
    f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("09.12.2025"));
    fault(QStringLiteral("GetPostanki:delay=1500@1"));
    service_->startLog();
    f->t3->Start();
    ASSERT_TRUE(pumpUntil([] { return service_->svc->faults().isEmpty(); })); // the stops request is with the server
    TFflotar::DeviceDialogRunner = [](TFnaprava *w) {
        w->Eopis->setText(QStringLiteral("Servis 'A'"));
        return true;
    };
    f->BtnSpremeniiClick();
    // The save's statement reached the server after the late stops answer left it.
    const QStringList order = service_->callLines().filter(QRegularExpression(QStringLiteral(" (GetPostanki|ExecSQL) ")));
    ASSERT_EQ(order.size(), 2) << order.join('\n').toStdString();
    EXPECT_TRUE(order[0].contains(QStringLiteral(" GetPostanki "))) << order.join('\n').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("1007"), "opis").toString(), QStringLiteral("Servis 'A'"));
    EXPECT_TRUE(pumpUntil([this] { return !f->t3->Running(); }));
    EXPECT_EQ(f->Stops.device, QStringLiteral("1007"));
}
