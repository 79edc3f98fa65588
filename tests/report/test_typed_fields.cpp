// What the user types into the report windows (custom reports of the charts
// window, the special reports, the history query), the main window's
// settings page and stops dates, the login and the chart properties: every
// field refuses what it cannot hold, in its own words, where it is typed or
// when it is saved or run; nothing is written to "Flotar.ini" or
// "reports/reports.xml" for it, nothing is asked of the service, and the
// window keeps what was typed. Also the statements and conditions that hold
// the values to the same rules, and the template editor's text.
#include "../core/mainwindowservice.h"

#include "analysisqueries.h"
#include "chartproperties.h"
#include "clientdataset.h"
#include "customreports.h"
#include "datetime.h"
#include "dblookupcombo.h"
#include "fchart.h"
#include "flogin.h"
#include "fzgodovina.h"
#include "historycondition.h"
#include "iecl.h"
#include "machineintervals.h"
#include "numbers.h"
#include "radvance.h"
#include "report.h"
#include "reportdesigner.h"
#include "ruleedit.h"
#include "settingsfile.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <functional>

using namespace flotar;

namespace {

// A file that cannot be opened gives an empty array, so a missing file and an empty file look the
// same in the snapshots that files() compares.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Types text as the keyboard does, over what the editor holds (a date or
// time edit: over its chosen section): one key per character, a character
// beyond the basic plane as one key.
void typeInto(QWidget *editor, const QString &text, QDateTimeEdit::Section section = QDateTimeEdit::NoSection)
{
    // The editor takes focus first so the key events below reach it as typing, and the selection
    // made next makes the typed text replace what it held.
    editor->setFocus();
    // A date or time edit with a section named selects only that section, so typing "4836" over
    // YearSection replaces the year and keeps the day and month. Any other editor has its whole
    // text selected.
    if (auto *when = qobject_cast<QDateTimeEdit *>(editor); when && section != QDateTimeEdit::NoSection)
        when->setSelectedSection(section);
    else if (auto *box = qobject_cast<QAbstractSpinBox *>(editor))
        box->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->lineEdit()->selectAll();
    // A control character comes with a paste, not from a key.
    if (auto *line = qobject_cast<QLineEdit *>(editor); line && text.contains(QChar(1))) {
        // insert() replaces the selection in one step, and the early return keeps the key loop
        // from typing the same text a second time.
        line->insert(text);
        return;
    }
    // Each character is sent as one click of Qt::Key_unknown whose event text is that character,
    // so the editor reacts to the text and not to a key code.
    for (int i = 0; i < text.size(); ++i) {
        // A high surrogate and the low one after it make one character, so both go into a single
        // event. "10😀" gives three events: "1", "0" and "😀".
        const int n = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        // Together with the loop's ++i this steps past the low surrogate that was just sent.
        i += n - 1;
    }
}

// Puts back what the editor held before a case.
void putBack(QWidget *editor, const QString &text)
{
    // Turns the text that EditorText captured before the case back into each editor's own kind of
    // value. The lookup combo is tried before the plain combo so that it is restored through its
    // own setText. An editor of no type listed here is left as it is.
    if (auto *pick = qobject_cast<TDBLookupCombo *>(editor))
        pick->setText(text);
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setEditText(text);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
    else if (auto *spin = qobject_cast<QSpinBox *>(editor))
        spin->setValue(text.toInt());
    else if (auto *real = qobject_cast<QDoubleSpinBox *>(editor))
        real->setValue(parseFloat(text));
    else if (auto *time = qobject_cast<QTimeEdit *>(editor))
        time->setTime(parseTime(text));
    else if (auto *day = qobject_cast<QDateEdit *>(editor))
        day->setDate(parseDate(text));
}

// Anchors the message and escapes it, so the whole message must match and its dots, parentheses
// and quotes count literally. Unescaped, "(01.01.1950 - 30.12.2049)." would act as a group and
// wildcards.
QString exactly(const QString &message)
{
    return QLatin1Char('^') + QRegularExpression::escape(message) + QLatin1Char('$');
}

// The refusal of a day outside the rule's years, as a date edit names the
// day while its year is typed over (any year the keys have made so far).
QString outsideTheYears(const QString &tail)
{
    // Only the tail is matched literally. The first word and the date are left open to any
    // dd.mm.yyyy value, because the date edit names whatever year it holds when the refusal comes.
    return QStringLiteral("^(Datum|Vrednost) \\d\\d\\.\\d\\d\\.\\d{4} ") + QRegularExpression::escape(tail) + QLatin1Char('$');
}

// Builds the report windows, the login and the chart properties dialog on top of
// MainWindowService. f, home, messages, service_ and poll() are used here and come from that base
// fixture.
class TypedFields : public flotar::testing::MainWindowService
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first because f, home and the service are used by everything
        // below.
        MainWindowService::SetUp();
        // If the poll fails, SetUp returns here. TearDown then deletes pointers that are still
        // null, which does nothing.
        ASSERT_TRUE(poll());
        // w and the global radvance name the same window and are cleared together in TearDown. The
        // period 5–9 Dec 2025 and device 1005 are values the cases treat as accepted, so each case
        // changes only the field it tests.
        w = radvance = new Tradvance;
        w->epod->setDate(QDate(2025, 12, 5));
        w->epdo->setDate(QDate(2025, 12, 9));
        w->Eiddevice->setText(QStringLiteral("1005"));
        // Each window is also stored in its global pointer, and TearDown nulls that pointer after
        // deleting the window.
        chart = Fchart = new TFchart;
        history = Fzgodovina = new TFzgodovina;
        // The field combos are filled before any case types a column into efield.
        history->FillFieldCombos();
        // The login's messages go into the same list that the save-or-run branch of the main test
        // counts.
        login = new TFlogin(f->Cusr, {});
        login->ShowMessage = [this](const QString &m) { messages << m; };
        // heights[0] starts at 35, which the below-minimum test expects settings() to still report
        // after a refused accept.
        panes = new TChartPropertiesDialog(ChartPaneSettings{{35, 15, 49, 1}, {true, true, true, false}});
        // Refusals told while typing land in told. The main test decides from told whether a value
        // was refused as typed or must be refused by the commit.
        RefusalToldHook = [this](QWidget *, const QString &m) { told << m; };
        // The files as they are before anything is typed: a custom report,
        // and every window's stored values.
        chart->creportNavigate(TFchart::NavAdd);
        chart->eopis->setText(QStringLiteral("Moj izpis"));
        chart->edatoteka->setText(QStringLiteral("moj.fr3"));
        chart->creportNavigate(TFchart::NavPost);
        // The settings and each window's stored values are written now, so that a write caused by
        // a case would change the bytes of the snapshot.
        f->fs.save();
        w->SaveStorage();
        login->SaveStorage();
        // Anything said while the windows were built is dropped, so the tests count only their own
        // messages.
        messages.clear();
    }
    void TearDown() override
    {
        // The hook is cleared first so that nothing left running can call a lambda holding this
        // fixture after it is gone.
        RefusalToldHook = nullptr;
        // The windows are deleted in the reverse order of their creation. Each global is nulled
        // right after its window is deleted, so no later code sees a dangling pointer.
        delete panes;
        delete login;
        delete history;
        Fzgodovina = nullptr;
        delete chart;
        Fchart = nullptr;
        delete w;
        radvance = nullptr;
        MainWindowService::TearDown();
    }

    // A snapshot of what a case could write to: the settings file's bytes, the report list's bytes
    // and the names of the files in the reports folder. Equality needs all three to match, so a
    // new template file counts as a change too.
    struct Files
    {
        QByteArray ini, list;
        QStringList templates;
        bool operator==(const Files &o) const { return ini == o.ini && list == o.list && templates == o.templates; }
    };
    Files files() const
    {
        return {readBytes(home.filePath(QStringLiteral("Flotar.ini"))),
                readBytes(home.filePath(QStringLiteral("reports/reports.xml"))),
                QDir(home.filePath(QStringLiteral("reports"))).entryList(QDir::Files)};
    }
    // True while any of w's three workers or the login's worker runs. Any of them running means a
    // refused value reached background work.
    bool anyWorkerRuns() const
    {
        return w->t1->Running() || w->t2->Running() || w->t3->Running() || login->LoginRunning();
    }

    Tradvance *w = nullptr;
    TFchart *chart = nullptr;
    TFzgodovina *history = nullptr;
    TFlogin *login = nullptr;
    TChartPropertiesDialog *panes = nullptr;
    // Refusals told while typing, filled by RefusalToldHook and cleared before each case.
    QStringList told;
};

} // namespace

// Every writable field of these windows with a value it cannot hold: what
// the keys cannot mend is refused as it is typed; what typing could still
// mend is refused when the window saves or runs it. Either way it is named
// in the field's words, the files and the service see nothing of it, and the
// field keeps what the user typed.
TEST_F(TypedFields, EveryFieldRefusesWhatItCannotHoldAndNothingGoesOut)
{
    // 31 characters, one more than the 30 that the description and driver fields accept.
    const QString tooLong31 = QString(31, QLatin1Char('a'));
    // 37 letters plus ".fr3" make 41 characters with a valid ending, so only the length is
    // refused.
    const QString name41 = QString(37, QLatin1Char('m')) + QStringLiteral(".fr3");
    using S = QDateTimeEdit::Section;
    struct Case
    {
        const char *what;
        QWidget *editor;
        QString typed;
        QString message;               // a pattern
        std::function<void()> commit;  // the save or run that would take it
        // prepare runs before the snapshot and the captured text, so whatever it sets is part of
        // the "before" state.
        std::function<void()> prepare = [] {};
        S section = S::NoSection;
    };
    // For the chart cases, add opens a fresh record as prepare, and post is the commit that must
    // refuse the value.
    const auto post = [this] { chart->creportNavigate(TFchart::NavPost); };
    const auto add = [this] { chart->creportNavigate(TFchart::NavAdd); };
    const auto show = [this] { history->EzRgnBtn8Click(); };
    // Turns on the filter and the custom conditions and picks a column for the first row, so the
    // query reads the condition rows that the cases type into.
    const auto custom = [this] {
        history->cfilter->setChecked(true);
        history->ccustom->setChecked(true);
        history->efield[0]->setCurrentText(QStringLiteral("hitrost"));
    };
    const auto save = [this] { f->fs.save(); };
    // The device is filled only for the run and cleared right after, so Eidnaprava is left empty
    // for the next case.
    const auto stops = [this] {
        f->Eidnaprava->setText(QStringLiteral("1005"));
        f->BtnpostankiClick();
        f->Eidnaprava->clear();
    };
    const auto none = [] {};
    // The shared tail of the date refusals, put after outsideTheYears's open start.
    const QString shortDay = QStringLiteral("je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049).");
    // Each case names an editor, the text typed, the expected message as a pattern and the commit
    // that would take the value. Only the date and time cases name a section to type over.
    const std::vector<Case> cases = {
        // The charts window's custom reports.
        {"description too long", chart->eopis, tooLong31,
         exactly(QStringLiteral("Polje »opis« sprejme največ 30 znakov, vpisanih je 31.")), post, add},
        {"description with a control character", chart->eopis, QStringLiteral("Izpis\x01"),
         exactly(QStringLiteral("Opis izpisa ne sme vsebovati znakov U+0001: seznam izpisov jih ne more shraniti.")), post, add},
        {"file name too long", chart->edatoteka, name41,
         exactly(QStringLiteral("Polje »datoteka« sprejme največ 40 znakov, vpisanih je 41.")), post, add},
        {"file name out of the folder", chart->edatoteka, QStringLiteral("../ven.fr3"),
         exactly(QStringLiteral("Ime datoteke predloge ne sme vsebovati znakov /: predloga je datoteka v mapi »reports«.")),
         post, add},
        {"file name beyond the code page", chart->edatoteka, QStringLiteral("moj😀.fr3"),
         exactly(QStringLiteral("Polje »datoteka« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")), post, add},
        {"file name without .fr3", chart->edatoteka, QStringLiteral("moj"),
         exactly(QStringLiteral("Ime datoteke predloge »moj« se mora končati s ».fr3«.")), post, add},
        {"no file name", chart->edatoteka, QString(), exactly(QStringLiteral("Polje »datoteka« ne sme biti prazno.")),
         post, [this, add] {
             // A new record with a description, so the empty file name is the only value refused
             // when it is posted.
             add();
             chart->eopis->setText(QStringLiteral("Brez datoteke"));
         }},
        // The special reports: the analyses.
        {"period from", w->epod, QStringLiteral("4836"), outsideTheYears(shortDay), [this] { w->AdvGlassButton6Click(); },
         none, S::YearSection},
        {"period to", w->epdo, QStringLiteral("4836"), outsideTheYears(shortDay), [this] { w->AdvGlassButton6Click(); },
         none, S::YearSection},
        {"device not the user's", w->Eiddevice, QStringLiteral("9999"),
         exactly(QStringLiteral("Naprave z ID 9999 ni na seznamu naprav.")), [this] { w->AdvGlassButton6Click(); }},
        {"device beyond the code page", w->Eiddevice, QStringLiteral("10😀"),
         exactly(QStringLiteral("Polje »naprava« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")),
         [this] { w->AdvGlassButton6Click(); }},
        {"group not the user's", w->efilters, QStringLiteral("Nobena"),
         exactly(QStringLiteral("Vrednosti »Nobena« v polju »skupina« ni na seznamu.")), [this] { w->btnpostClick(); },
         [this] { w->cfilter->setChecked(true); }},
        {"top speed from", w->emaxhitrost, QStringLiteral("1e308"),
         exactly(QStringLiteral("V polju »max. hitrost od« »1e« ni število.")), [this] { w->AdvGlassButton6Click(); }},
        {"top speed to", w->emaxhitrost1, QStringLiteral("1001"),
         exactly(QStringLiteral("Vrednost 1001 v polju »max. hitrost do« ni dovoljena: biti mora med 0 in 1000.")),
         [this] { w->AdvGlassButton6Click(); }},
        {"stop from", w->ptrajanje, QStringLiteral("100001"),
         exactly(QStringLiteral("Vrednost 100001 v polju »trajanje od« ni dovoljena: biti mora med 0 in 100000.")),
         [this] { w->AdvGlassButton5Click(); }},
        {"stop to", w->ptrajanje1, QStringLiteral("-1"), exactly(QStringLiteral("V polju »trajanje do« »-« ni število.")),
         [this] { w->AdvGlassButton5Click(); }},
        {"place beyond the code page", w->Elocation, QStringLiteral("Ljubljana 😀"),
         exactly(QStringLiteral("Polje »Lokacija« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")),
         [this] { w->btnpostClick(); }},
        {"place too long", w->Elocation, QString(101, QLatin1Char('k')),
         exactly(QStringLiteral("Polje »Lokacija« sprejme največ 100 znakov, vpisanih je 101.")),
         [this] { w->btnpostClick(); }},
        {"position of one number", w->Epos, QStringLiteral("45.123"),
         exactly(QStringLiteral("vpišite geo pozicijo, primer: 45.123;15.76542 ")), [this] { w->btnpostClick(); }},
        {"position with commas", w->Epos, QStringLiteral("45,1;15,7"),
         exactly(QStringLiteral("vpišite geo pozicijo, primer: 45.123;15.76542 ")), [this] { w->btnpostClick(); }},
        {"radius", w->eradius, QStringLiteral("2000000"),
         exactly(QStringLiteral("Vrednost 2000000 v polju »polmer (m)« ni dovoljena: biti mora med 1 in 1000000.")),
         [this] { w->btnpostClick(); }},
        {"departure from", w->tod, QStringLiteral("25"),
         exactly(QStringLiteral("V polju »odhod od« »25:00« ni veljaven čas (hh:mm).")), [this] { w->AdvGlassButton8Click(); },
         none, S::HourSection},
        {"departure to", w->tdo, QStringLiteral("25"),
         exactly(QStringLiteral("V polju »odhod do« »25:00« ni veljaven čas (hh:mm).")), [this] { w->AdvGlassButton8Click(); },
         none, S::HourSection},
        {"hour from", w->uraod, QStringLiteral("25"),
         exactly(QStringLiteral("Vrednost 25 v polju »ura od« ni dovoljena: biti mora med 0 in 24.")),
         [this] { w->AdvGlassButton10Click(); }},
        {"hour to", w->urado, QStringLiteral("99"),
         exactly(QStringLiteral("Vrednost 99 v polju »ura do« ni dovoljena: biti mora med 0 in 24.")),
         [this] { w->AdvGlassButton10Click(); }},
        {"temperature from", w->tempod, QStringLiteral("-101"),
         exactly(QStringLiteral("Vrednost -101 v polju »temp. od« ni dovoljena: biti mora med -100 in 1000.")),
         [this] { w->AdvGlassButton10Click(); }},
        {"temperature to", w->tempdo, QStringLiteral("1e308"), exactly(QStringLiteral("V polju »temp. do« »1e« ni število.")),
         [this] { w->AdvGlassButton10Click(); }},
        {"a record every", w->edt, QStringLiteral("1441"),
         exactly(QStringLiteral("Vrednost 1441 v polju »podatek vsakih (minut)« ni dovoljena: biti mora med 0 in 1440.")),
         [this] { w->AdvGlassButton10Click(); }},
        {"distance", w->eds, QStringLiteral("1e308"),
         exactly(QStringLiteral("V polju »razdalja večja od (m)« »1e« ni število.")), [this] { w->AdvGlassButton12Click(); }},
        // The special reports: drivers and weeks.
        {"driver not on the list", w->Edriver, QStringLiteral("D999"),
         exactly(QStringLiteral("Vrednosti »D999« v polju »voznik« ni na seznamu.")), [this] { w->BtnPost1Click(); }},
        {"driver too long", w->Edriver, tooLong31,
         exactly(QStringLiteral("Polje »voznik« sprejme največ 30 znakov, vpisanih je 31.")), [this] { w->BtnPost1Click(); }},
        {"driver period from", w->Epod1, QStringLiteral("4836"), outsideTheYears(shortDay), [this] { w->BtnPost1Click(); },
         none, S::YearSection},
        {"driver period to", w->epdo1, QStringLiteral("4836"), outsideTheYears(shortDay), [this] { w->BtnPost1Click(); },
         none, S::YearSection},
        {"week's driver beyond the code page", w->RxLookupEdit1, QStringLiteral("😀"),
         exactly(QStringLiteral("Polje »voznik« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")),
         [this] { w->AdvGlassButton9Click(); }},
        {"week from", w->etedod, QStringLiteral("54"),
         exactly(QStringLiteral("Vrednost 54 v polju »teden od« ni dovoljena: biti mora med 1 in 53.")),
         [this] { w->AdvGlassButton9Click(); }},
        {"week to", w->eteddo, QStringLiteral("99"),
         exactly(QStringLiteral("Vrednost 99 v polju »teden do« ni dovoljena: biti mora med 1 in 53.")),
         [this] { w->AdvGlassButton9Click(); }},
        // The special reports: efficiency and digital inputs.
        {"machine not the user's", w->EidSelect, QStringLiteral("9999"),
         exactly(QStringLiteral("Naprave z ID 9999 ni na seznamu naprav.")), [this] { w->BtnCalcShowClick(); }},
        {"efficiency day", w->pdat, QStringLiteral("2100"),
         outsideTheYears(QStringLiteral("v polju »datum« ni dovoljena: biti mora med 01.01.1950 in 31.12.2099.")),
         [this] {
             // Choosing device 1005 lets the run reach the day check. An ASSERT inside this lambda
             // returns only from the lambda, not from the test.
             ASSERT_TRUE(w->EidSelect->choose(QStringLiteral("1005")));
             w->BtnCalcShowClick();
             // The device is emptied again so the editor is as it was before the case.
             w->EidSelect->setText(QString());
         },
         none, S::YearSection},
        {"revolutions", w->Ez, QStringLiteral("100001"),
         exactly(QStringLiteral("Vrednost 100001 v polju »obrati« ni dovoljena: biti mora med 0 in 100000.")),
         [this] { w->BtnCalcShowClick(); }},
        {"factor", w->Efact, QStringLiteral("1e308"), exactly(QStringLiteral("V polju »faktor« »1e« ni število.")),
         [this] { w->BtnCalcShowClick(); }},
        {"N", w->en, QStringLiteral("31"),
         exactly(QStringLiteral("Vrednost 31 v polju »N« ni dovoljena: biti mora med 1 in 30.")),
         [this] { w->BtnCalcShowClick(); }},
        {"input's device beyond the code page", w->EidSelection, QStringLiteral("😀"),
         exactly(QStringLiteral("Polje »naprava« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")),
         [this] { w->AdvGlassButton2Click(); }},
        {"inputs' day", w->datDigit, QStringLiteral("2100"),
         outsideTheYears(QStringLiteral("v polju »datum« ni dovoljena: biti mora med 01.01.1950 in 31.12.2099.")),
         [this] {
             // As in the efficiency case: the device is set only for the run and then cleared.
             w->EidSelectInput->setText(QStringLiteral("1005"));
             w->AdvGlassButton2Click();
             w->EidSelectInput->clear();
         },
         none, S::YearSection},
        // The history query.
        {"time from", history->zuraod, QStringLiteral("25"),
         exactly(QStringLiteral("V polju »čas od« »25:00:00« ni veljaven čas (hh:mm).")), show, none, S::HourSection},
        {"time to", history->zurado, QStringLiteral("25"),
         exactly(QStringLiteral("V polju »čas do« »25:00:00« ni veljaven čas (hh:mm).")), show, none, S::HourSection},
        // The main window: settings and the stops report's days.
        {"standstill time", f->Cmirovanje, QStringLiteral("1e308"),
         exactly(QStringLiteral("V polju »Čas mirovanja« »1e« ni število.")), save},
        {"standstill time of more than a day", f->Cmirovanje, QStringLiteral("2000"),
         exactly(QStringLiteral("Vrednost 2000 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440.")), save},
        {"outside address beyond the code page", f->EwanIP, QStringLiteral("strežnik😀"),
         exactly(QStringLiteral("Polje »Zunaji IP naslov« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")), save},
        {"local address too long", f->ElocalIp, QString(101, QLatin1Char('h')),
         exactly(QStringLiteral("Polje »Lokalni IP naslov« sprejme največ 100 znakov, vpisanih je 101.")), save},
        {"stops from", f->epod, QStringLiteral("4836"), outsideTheYears(shortDay), stops, none, S::YearSection},
        {"stops to", f->epdo, QStringLiteral("4836"), outsideTheYears(shortDay), stops, none, S::YearSection},
        {"all devices' day", f->pdat, QStringLiteral("4836"), outsideTheYears(shortDay), [this] { f->BtnShowDateClick(); },
         none, S::YearSection},
        // The login.
        {"user name beyond the code page", login->Eusr, QStringLiteral("Žan😀"),
         exactly(QStringLiteral("Polje »uporabniško ime« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")),
         [this] { login->btnok1Click(); }},
        {"password too long", login->Epw, QString(21, QLatin1Char('p')),
         exactly(QStringLiteral("Polje »geslo« sprejme največ 20 znakov, vpisanih je 21.")), [this] { login->btnok1Click(); }},
        {"a remembered user name too long", login->Eusr, QString(),
         exactly(QStringLiteral("Polje »uporabniško ime« sprejme največ 20 znakov, vpisanih je 21.")),
         [this] { login->btnok1Click(); },
         [this] {
             login->Eusr->setText(QString(21, QLatin1Char('u'))); // as a hand-edited settings file gives it
             // A password is given so that the remembered user name is the only value refused.
             login->Epw->setText(QStringLiteral("geslo"));
         }},
    };
    // A copy is taken because cases is const and the loops below append the per-row and per-pane
    // cases.
    std::vector<Case> all = cases;
    // The history query's three free conditions.
    for (size_t i = 0; i < 3; ++i) {
        // efield[i] can name a column only from the list that FillFieldCombos made.
        all.push_back({"a column the grid has not", history->efield[i], QStringLiteral("ni stolpca"),
                       exactly(QStringLiteral("Vrednosti »ni stolpca« v polju »stolpec« ni na seznamu.")), show, custom});
        all.push_back({"an operator the filter does not read", history->ec[i], QStringLiteral("=>"),
                       exactly(QStringLiteral("Vrednosti »=>« v polju »primerjava« ni na seznamu.")), show, custom});
        all.push_back({"a value beyond the code page", history->eval[i], QStringLiteral("Ljub😀"),
                       exactly(QStringLiteral("Polje »vrednost« ne sprejme znakov 😀: shranjeni bi bili kot »?«.")), show,
                       custom});
        all.push_back({"a value too long", history->eval[i], QString(101, QLatin1Char('v')),
                       exactly(QStringLiteral("Polje »vrednost« sprejme največ 100 znakov, vpisanih je 101.")), show,
                       custom});
    }
    // The chart's four pane heights.
    for (QSpinBox *height : panes->heights)
        all.push_back({"pane height", height, QStringLiteral("101"),
                       exactly(QStringLiteral("Vrednost 101 v polju »višina [%]« ni dovoljena: biti mora med 1 in 100.")),
                       [this] { panes->accept(); }});
    for (const Case &c : all) {
        SCOPED_TRACE(c.what);
        // A field without a bound rule would test nothing, so the test stops there.
        ASSERT_NE(BoundRule(c.editor), nullptr);
        c.prepare();
        messages.clear();
        told.clear();
        // The snapshot, the history condition and the editor's text are taken after prepare and
        // before typing, so only the typing and the commit can change them.
        const Files before = files();
        const QString extra = history->ExtraCondition;
        const QString held = EditorText(c.editor);
        service_->startLog();
        typeInto(c.editor, c.typed, c.section);
        const QRegularExpression expected(c.message);
        // Only the first refusal told is matched against the pattern.
        if (!told.isEmpty()) {
            // Refused as typed: the field holds nothing that more typing
            // could not mend, and nothing was cut.
            EXPECT_TRUE(expected.match(told.first()).hasMatch()) << told.first().toStdString();
            EXPECT_FALSE(CheckTyping(*BoundRule(c.editor), EditorText(c.editor))) << EditorText(c.editor).toStdString();
        } else {
            // Taken as typed: the save or run refuses it and the field keeps it.
            const QString typed = EditorText(c.editor);
            c.commit();
            // Exactly one message: a save or run that also said something else, or said nothing,
            // fails here.
            ASSERT_EQ(messages.size(), 1) << messages.join('|').toStdString();
            EXPECT_TRUE(expected.match(messages.first()).hasMatch()) << messages.first().toStdString();
            EXPECT_EQ(EditorText(c.editor), typed);
            // A date edit's text holds the whole date, so it is only required to contain the typed
            // year or hour. "4836" typed over the year must appear somewhere in the text.
            if (qobject_cast<QDateTimeEdit *>(c.editor)) {
                EXPECT_TRUE(typed.contains(c.typed)) << typed.toStdString(); // the part typed over
            } else if (!c.typed.isEmpty()) {
                EXPECT_EQ(typed, c.typed);
            }
        }
        // These checks hold for both branches: no worker, no service call, no file change, the
        // same history condition and neither dialog accepted.
        EXPECT_FALSE(anyWorkerRuns());
        EXPECT_TRUE(service_->callLines().isEmpty()) << service_->callLines().join('|').toStdString();
        EXPECT_TRUE(files() == before);
        EXPECT_EQ(history->ExtraCondition, extra);
        EXPECT_NE(history->result(), QDialog::Accepted);
        EXPECT_NE(panes->result(), QDialog::Accepted);
        // The next case starts from the window as it was.
        putBack(c.editor, held);
        if (chart->creport->State() != DataSetState::Browse)
            chart->creportNavigate(TFchart::NavCancel);
        w->cfilter->setChecked(false);
    }
}

// A number below its minimum ("višina [%]" 0 of a chart pane, "Čas
// mirovanja" 0), left by Tab, by a click elsewhere or by Enter, is told each
// way, once. The pane height stays shown and "OK" names it, the dialog open
// and its panes as they were; the standstill time, which the poll reads as
// it is, goes back to the one in use, so what it shows is what runs and is
// saved.
TEST_F(TypedFields, ANumberBelowItsMinimumIsToldHoweverItIsLeft)
{
    enum Leave { Tab, Click, Enter };
    // The same refusal is expected whether it is told on leaving the field or by OK.
    const QString height = QStringLiteral("Vrednost 0 v polju »višina [%]« ni dovoljena: biti mora med 1 in 100.");
    const QString standstill =
        QStringLiteral("Vrednost 0 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440.");
    // 13 is the value in use that the refused 0 must give way to.
    f->Cmirovanje->setValue(13);
    for (QWidget *window : {static_cast<QWidget *>(panes), static_cast<QWidget *>(f)}) {
        // The window is shown and made active so that Tab, clicks and Enter move focus as they
        // would for a user.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        for (const Leave leave : {Tab, Click, Enter}) {
            // The leave is traced by its enum number: 0 is Tab, 1 is Click and 2 is Enter.
            SCOPED_TRACE(window->objectName().toStdString() + " " + std::to_string(leave));
            // Each window has one box under test and another widget to click.
            QAbstractSpinBox *box = window == panes ? static_cast<QAbstractSpinBox *>(panes->heights[0]) : f->Cmirovanje;
            QWidget *elsewhere = window == panes ? static_cast<QWidget *>(panes->heights[2]) : f->EwanIP;
            ShowEditor(box);
            // Ctrl+A selects the box's whole text, so "0" replaces it.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QStringLiteral("0"));
            // told and messages are cleared after typing, so only what leaving the box says is
            // counted.
            told.clear();
            messages.clear();
            switch (leave) {
            case Tab:
                QTest::keyClick(box, Qt::Key_Tab);
                break;
            case Click:
                QTest::mouseClick(elsewhere, Qt::LeftButton);
                // The click must move the focus, or the box was never left.
                EXPECT_TRUE(elsewhere->hasFocus());
                break;
            case Enter:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            }
            QCoreApplication::processEvents(); // said once the leave is done with
            // The pane height stays at 0 and is told once. OK then says the same refusal as a
            // message, the dialog stays open and settings() still gives 35.
            if (window == panes) {
                EXPECT_EQ(told, QStringList{height});
                EXPECT_EQ(box->text(), QStringLiteral("0"));
                EXPECT_NE(panes->result(), QDialog::Accepted);
                // accept() is called as OK would be, to show that the refused 0 blocks it.
                panes->accept();
                EXPECT_EQ(messages, QStringList{height});
                EXPECT_NE(panes->result(), QDialog::Accepted);
                EXPECT_EQ(panes->settings().heights[0], 35);
                EXPECT_EQ(box->text(), QStringLiteral("0"));
            } else {
                // The standstill time goes back to 13. The editor keeps no refusal, StaleMinutes()
                // reads 13, and no message follows.
                EXPECT_EQ(told, QStringList{standstill});
                EXPECT_EQ(f->Cmirovanje->value(), 13);
                EXPECT_EQ(EditorRefusal(box), QString());
                EXPECT_EQ(f->StaleMinutes(), 13);
                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            }
        }
        window->hide();
    }
    // After saving, the settings file holds 13, so the refused 0 never reached it.
    f->fs.save();
    EXPECT_EQ(SettingsFile().readString(QStringLiteral("Fflotar"), QStringLiteral("Cmirovanje.Value")),
              QStringLiteral("13"));
}

// A stored value its field's rule refuses (a hand-edited settings file, or
// one written before the rule) does not come back unnoticed: the field keeps
// its own value and the user is told which.
TEST_F(TypedFields, AStoredValueOutsideItsRuleDoesNotComeBack)
{
    // The old window is deleted before the values are written, so its own writes cannot overwrite
    // them. The new window is deleted by TearDown.
    delete w; // it writes its values as it goes
    IniFile &ini = SettingsFile();
    // Three of these values are outside their rules. etedod's 7 fits its rule and must come back
    // unchanged.
    ini.writeString(QStringLiteral("radvance"), QStringLiteral("eradius.Value"), QStringLiteral("0"));
    ini.writeString(QStringLiteral("radvance"), QStringLiteral("en.Value"), QStringLiteral("31"));
    ini.writeString(QStringLiteral("radvance"), QStringLiteral("Epod1.Date"), QStringLiteral("01.01.2050"));
    ini.writeString(QStringLiteral("radvance"), QStringLiteral("etedod.Value"), QStringLiteral("7"));
    // The values are written to disk before the new window reads them.
    ASSERT_TRUE(SaveSettingsFile());
    messages.clear();
    w = radvance = new Tradvance;
    const QString told = QStringLiteral("Shranjena vrednost ni uporabljena, velja privzeta: ");
    // The expected list fixes the order of the messages: the date, then N, then the radius. Each
    // message carries the prefix told.
    EXPECT_EQ(messages,
              QStringList({told + QStringLiteral("Datum 01.01.2050 je zunaj obsega, ki ga strežnik sprejme "
                                                 "(01.01.1950 - 30.12.2049)."),
                           told + QStringLiteral("Vrednost 31 v polju »N« ni dovoljena: biti mora med 1 in 30."),
                           told + QStringLiteral("Vrednost 0 v polju »polmer (m)« ni dovoljena: biti mora med 1 in "
                                                 "1000000.")}));
    // The refused radius and N give way to 100 and 10.
    EXPECT_EQ(w->eradius->value(), 100);
    EXPECT_EQ(w->en->value(), 10);
    EXPECT_EQ(w->etedod->value(), 7) << "a value that fits comes back";
}

// The map tab's focus sink holds the focus and nothing typed.
TEST_F(TypedFields, TheFocusSinkTakesNoTyping)
{
    // The focus sink has no rule for typing, yet Tab still reaches it. Keys typed into it leave
    // its text empty.
    EXPECT_FALSE(TakesTyping(f->Efocus));
    EXPECT_TRUE(f->Efocus->focusPolicy() & Qt::TabFocus);
    typeInto(f->Efocus, QStringLiteral("abc"));
    EXPECT_TRUE(f->Efocus->text().isEmpty());
}

// The statements hold every value they send to its field's rule, also one
// that no editor gave them.
TEST_F(TypedFields, TheStatementsHoldTheValuesToTheFieldsRules)
{
    struct Case
    {
        const char *what;
        QString mode;
        std::function<void(AnalysisInput &)> set;
        QString message;
    };
    // Each case starts from accepted values (the dates, device 1005) and changes one value. The
    // message must then match exactly and no SQL may be built.
    const std::vector<Case> cases = {
        {"a device not the user's", analysis::Events, [](AnalysisInput &in) { in.device = QStringLiteral("9999"); },
         QStringLiteral("Naprave z ID 9999 ni na seznamu naprav.")},
        {"no device", analysis::Distance, [](AnalysisInput &in) { in.device.clear(); },
         QStringLiteral("Izberite napravo s seznama naprav.")},
        {"a place beyond the code page", analysis::Place, [](AnalysisInput &in) { in.place = QStringLiteral("Ω"); },
         QStringLiteral("Polje »Lokacija« ne sprejme znakov Ω: shranjeni bi bili kot »?«.")},
        {"a position of three parts", analysis::Place, [](AnalysisInput &in) { in.position = QStringLiteral("1;2;3"); },
         QStringLiteral("vpišite geo pozicijo, primer: 45.123;15.76542 ")},
        {"a radius of none", analysis::Place,
         [](AnalysisInput &in) {
             // A valid position is set so that the zero radius is the only value refused.
             in.position = QStringLiteral("46.05;14.5");
             in.radius = 0;
         },
         QStringLiteral("Vrednost 0 v polju »polmer (m)« ni dovoljena: biti mora med 1 in 1000000.")},
        {"a stop of minus minutes", analysis::Duration, [](AnalysisInput &in) { in.stopFrom = -5; },
         QStringLiteral("Vrednost -5 v polju »trajanje od« ni dovoljena: biti mora med 0 in 100000.")},
        {"a speed of no number", analysis::Speed, [](AnalysisInput &in) { in.speedTo = HUGE_VAL; },
         QStringLiteral("V polju »max. hitrost do« »INF« ni število.")},
        {"no time", analysis::TimeOfDay, [](AnalysisInput &in) { in.timeTo = QTime(); },
         QStringLiteral("V polju »odhod do« »?« ni veljaven čas (hh:mm).")},
        {"an hour of the next day", analysis::Temperature, [](AnalysisInput &in) { in.hourTo = 25; },
         QStringLiteral("Vrednost 25 v polju »ura do« ni dovoljena: biti mora med 0 in 24.")},
        {"a temperature of 1e308", analysis::Temperature, [](AnalysisInput &in) { in.tempTo = 1e308; },
         QStringLiteral("Vrednost 1E308 v polju »temp. do« ni dovoljena: biti mora med -100 in 1000.")},
        {"a record every two days", analysis::Temperature, [](AnalysisInput &in) { in.minutes = 2880; },
         QStringLiteral("Vrednost 2880 v polju »podatek vsakih (minut)« ni dovoljena: biti mora med 0 in 1440.")},
        {"a week 0", analysis::Week, [](AnalysisInput &in) { in.weekFrom = 0; },
         QStringLiteral("Vrednost 0 v polju »teden od« ni dovoljena: biti mora med 1 in 53.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AnalysisInput in;
        in.mode = c.mode;
        in.from = QDate(2025, 12, 5);
        in.to = QDate(2025, 12, 9);
        in.device = QStringLiteral("1005");
        in.driverDevice = QStringLiteral("1005");
        c.set(in);
        // The statement is built against the window's iEcl, with no editor involved.
        const AnalysisStatement s = BuildAnalysisStatement(in, *w->iEcl);
        EXPECT_TRUE(s.sql.isEmpty()) << s.sql.toStdString();
        EXPECT_EQ(s.message, c.message);
    }
    // Only the last argument differs between these two calls: 0 is refused with the »N« message,
    // and 10 is accepted with an empty string.
    EXPECT_EQ(EfficiencyRefusal(QStringLiteral("1005"), QDate(2025, 12, 9), 1180, 3.5, 0),
              QStringLiteral("Vrednost 0 v polju »N« ni dovoljena: biti mora med 1 in 30."));
    EXPECT_EQ(EfficiencyRefusal(QStringLiteral("1005"), QDate(2025, 12, 9), 1180, 3.5, 10), QString());
    // A day in 2100 lies past 31.12.2099, the last day the message allows.
    EXPECT_EQ(DigitalInputRefusal(QStringLiteral("1005"), QDate(2100, 1, 1), 3.5),
              QStringLiteral("Vrednost 01.01.2100 v polju »datum« ni dovoljena: biti mora med 01.01.1950 in 31.12.2099."));

    // The history condition takes no operator or value its filter cannot hold.
    HistoryConditionInput in;
    // Both the filter and the custom flag are on, so the rows are read.
    in.filter = in.custom = true;
    in.rows[0] = {QStringLiteral("DV"), QStringLiteral(">"), QStringLiteral("50"), false};
    QString refusal;
    // One accepted row gives the condition in the form " and ( (DV>'50') ) ", with an empty
    // refusal.
    EXPECT_EQ(BuildHistoryCondition(in, &refusal), QStringLiteral(" and ( (DV>'50') ) "));
    EXPECT_TRUE(refusal.isEmpty());
    // One refused row empties the whole condition, not just that row, and puts its message in
    // refusal.
    in.rows[1] = {QStringLiteral("KRAJ1"), QStringLiteral("like"), QStringLiteral("%Čeb😀%"), true};
    EXPECT_TRUE(BuildHistoryCondition(in, &refusal).isEmpty());
    EXPECT_EQ(refusal, QStringLiteral("Polje »vrednost« ne sprejme znakov 😀: shranjeni bi bili kot »?«."));
    // refusal now holds the operator's message, not the earlier one, so each refused call writes
    // it.
    in.rows[1] = {QStringLiteral("KRAJ1"), QStringLiteral("~"), QStringLiteral("x"), true};
    EXPECT_TRUE(BuildHistoryCondition(in, &refusal).isEmpty());
    EXPECT_EQ(refusal, QStringLiteral("Vrednosti »~« v polju »primerjava« ni na seznamu."));
}

// The template editor holds the text of a UTF-8 file: any character, any
// number of lines, saved as it stands.
TEST_F(TypedFields, TheTemplateEditorKeepsEveryCharacterOfItsUtf8File)
{
    // The designer edits the template at home's "moj.fr3".
    report::Report rep;
    const QString path = home.filePath(QStringLiteral("moj.fr3"));
    report::ReportDesigner designer(rep, path);
    ASSERT_NE(BoundRule(designer.editor), nullptr);
    // The text mixes Latin, Greek and a character beyond the basic plane over several lines. Its
    // rule refuses none of it, and the file saved is the text's UTF-8 bytes.
    const QString text = QStringLiteral("<report version=\"1\" name=\"Čas 😀 Ω\">\n"
                                        "<title height=\"10\"><text w=\"100\" h=\"5\">Čas 😀 Ω</text></title>\n</report>\n");
    EXPECT_TRUE(Refusal(*BoundRule(designer.editor), text).isEmpty());
    designer.editor->setPlainText(text);
    // The designer reports no error for this text before it is saved.
    ASSERT_EQ(designer.errorText(), QString());
    ASSERT_TRUE(designer.save());
    EXPECT_EQ(readBytes(path), text.toUtf8());
}

