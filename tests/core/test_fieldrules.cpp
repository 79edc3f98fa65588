// The rules of the fields the program writes: what each kind of rule
// refuses and in which words, the shared rules (a device of the user's list,
// a position on the globe, a day a two-digit-year query names), the
// dataset's post that holds every edit to them, and the editors that refuse
// as the user types.
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datetime.h"
#include "fieldrules.h"
#include "ruleedit.h"
#include "testapp.h"
#include "textlimit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <ostream>

using namespace flotar;

// Texts and days in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDate &d, std::ostream *os)
{
    *os << d.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

namespace flotar {
extern QString DeviceIds; // the poll's list (fflotar.h)
}

TEST(FieldRules, EachKindRefusesWhatItCannotHoldAndSaysSo)
{
    const FieldRule name = FieldRule::text("ime", QStringLiteral("ime"), 10).without(QStringLiteral(";,"));
    const FieldRule note = FieldRule::text("opomba", QStringLiteral("opomba"), 0).multiLine().anyCharacters();
    const FieldRule count = FieldRule::integer("stevec", QStringLiteral("števec"), 0, 9999999).notEmpty();
    const FieldRule litres = FieldRule::number("gorivo", QStringLiteral("gorivo"), 0.01, 10000);
    const FieldRule day = FieldRule::date("datum", QStringLiteral("datum"), QDate(2000, 1, 1), QDate(2049, 12, 30));
    const FieldRule hour = FieldRule::time("ura", QStringLiteral("ura"));
    struct Case
    {
        const FieldRule &rule;
        const char *text;
        const char *message; // nullptr: it fits
    };
    const Case cases[] = {
        {name, "Skupina 1", nullptr},
        {name, "", nullptr},
        {name, "Sk;upina", "Polje »ime« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu."},
        {name, "a,b;c,", "Polje »ime« ne sprejme znakov , ;: ločujejo vrednosti v datoteki ali seznamu."},
        {name, "Čebelica", nullptr},
        {name, "😀 Ω ñ 😀", "Polje »ime« ne sprejme znakov 😀 Ω ñ: shranjeni bi bili kot »?«."},
        {name, "中", "Polje »ime« ne sprejme znakov 中: shranjeni bi bili kot »?«."},
        {name, "C\u030C", "Polje »ime« ne sprejme znakov ◌\u030C: shranjeni bi bili kot »?«."},
        {name, "a\nb", "Polje »ime« ne sprejme preloma vrstice."},
        {name, "12345678901", "Polje »ime« sprejme največ 10 znakov, vpisanih je 11."},
        {note, "😀\nvrstica", nullptr},
        {count, "134400", nullptr},
        {count, " 7 ", nullptr},
        {count, "", "Polje »števec« ne sme biti prazno."},
        {count, "-5", "Vrednost -5 v polju »števec« ni dovoljena: biti mora med 0 in 9999999."},
        {count, "99999999999999", "Vrednost 99999999999999 v polju »števec« ni dovoljena: biti mora med 0 in 9999999."},
        {count, "1.5", "V polju »števec« »1.5« ni celo število."},
        {count, "1e3", "V polju »števec« »1e3« ni celo število."},
        {count, "abc", "V polju »števec« »abc« ni število."},
        {litres, "46.75", nullptr},
        {litres, "", nullptr},
        {litres, "1e308", "Vrednost 1e308 v polju »gorivo« ni dovoljena: biti mora med 0.01 in 10000."},
        {litres, "-40", "Vrednost -40 v polju »gorivo« ni dovoljena: biti mora med 0.01 in 10000."},
        {litres, "1e999", "V polju »gorivo« »1e999« ni število."},
        {litres, "46,75", "V polju »gorivo« »46,75« ni število."},
        {day, "06.12.2026", nullptr},
        {day, "31.02.2026", "V polju »datum« »31.02.2026« ni veljaven datum (DD.MM.LLLL)."},
        {day, "01.01.4836", "Vrednost 01.01.4836 v polju »datum« ni dovoljena: biti mora med 01.01.2000 in 30.12.2049."},
        {hour, "7:30", nullptr},
        {hour, "25:00", "V polju »ura« »25:00« ni veljaven čas (hh:mm)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Refusal(c.rule, QString::fromUtf8(c.text)), c.message ? QString::fromUtf8(c.message) : QString());
    }
    // Bounds on one side only.
    EXPECT_EQ(Refusal(FieldRule::integer("x", QStringLiteral("x"), 1, INFINITY), QStringLiteral("0")),
              QStringLiteral("Vrednost 0 v polju »x« ni dovoljena: biti mora najmanj 1."));
    EXPECT_THROW(RequireFits(count, QStringLiteral("-1")), EFieldRefused);
}

TEST(FieldRules, TypingIsRefusedOnlyForWhatMoreTypingCannotMend)
{
    const FieldRule name = FieldRule::text("ime", QStringLiteral("ime"), 5).without(QStringLiteral(";"));
    EXPECT_FALSE(CheckTyping(name, QStringLiteral("abc")));
    EXPECT_EQ(CheckTyping(name, QStringLiteral("abcdef")).what, RuleBreak::What::TooLong);
    EXPECT_EQ(CheckTyping(name, QStringLiteral("a;")).what, RuleBreak::What::Separator);
    EXPECT_EQ(CheckTyping(name, QStringLiteral("a😀")).what, RuleBreak::What::CodePage);
    // A text that came too long may still be shortened, not lengthened.
    EXPECT_FALSE(CheckTyping(name, QStringLiteral("abcdefg"), QStringLiteral("abcdefgh")));
    EXPECT_TRUE(CheckTyping(name, QStringLiteral("abcdefghi"), QStringLiteral("abcdefgh")));
    // What is not mendable by typing alone is left to the save: a range.
    EXPECT_FALSE(CheckTyping(FieldRule::integer("n", QStringLiteral("n"), 10, 20), QStringLiteral("1")));
}

TEST(FieldRules, TheSharedRulesKeepTheirWords)
{
    DeviceIds = QStringLiteral("1001,1002, 1003 ,A-7");
    const struct
    {
        const char *id;
        const char *message; // nullptr: taken
    } devices[] = {
        {"1001", nullptr},
        {"1003", nullptr},
        {"A-7", nullptr},
        {"1e308", "Naprave z ID 1e308 ni na seznamu naprav."},
        {"1011NaN", "Naprave z ID 1011NaN ni na seznamu naprav."},
        {"1001,1002", "Naprave z ID 1001,1002 ni na seznamu naprav."},
        {" 1001", "Naprave z ID  1001 ni na seznamu naprav."},
        {"a-7", "Naprave z ID a-7 ni na seznamu naprav."},
        {"", "Izberite napravo s seznama naprav."},
        {"  ", "Izberite napravo s seznama naprav."},
    };
    for (const auto &c : devices) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Refusal(rules::ListedDevice(), QString::fromUtf8(c.id)),
                  c.message ? QString::fromUtf8(c.message) : QString());
    }
    EXPECT_FALSE(IsListedDevice(QString(), QStringLiteral("1001,,1002"))); // an empty part names no device

    const struct
    {
        const char *text;
        bool latitude, longitude; // taken as each
    } positions[] = {
        {"46.05", true, true},     {"-90", true, true},        {"90", true, true},
        {"90.0001", false, true},  {"-90.5", false, true},     {"180", false, true},
        {"-180", false, true},     {"180.01", false, false},   {"-181", false, false},
        {"2147483648", false, false}, {"-2147483648", false, false}, {"1e308", false, false},
        {"", true, true},          {"  ", true, true},          // no position yet
        {"sever", false, false},
    };
    for (const auto &c : positions) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(Refusal(rules::Latitude(), text).isEmpty(), c.latitude);
        EXPECT_EQ(Refusal(rules::Longitude(), text).isEmpty(), c.longitude);
    }
    EXPECT_EQ(Refusal(rules::Latitude(), QStringLiteral(" 2147483648 ")),
              QStringLiteral("Zemljepisna širina 2147483648 ni med -90 in 90 stopinj."));
    EXPECT_EQ(Refusal(rules::Longitude(), QStringLiteral("-180.00001")),
              QStringLiteral("Zemljepisna dolžina -180.00001 ni med -180 in 180 stopinj."));
    for (double v : {std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_TRUE(CheckNumber(rules::Latitude(), v));

    EXPECT_EQ(shortDateFirst(), QDate(1950, 1, 1));
    EXPECT_EQ(shortDateLast(), QDate(2049, 12, 30));
    const struct
    {
        QDate day;
        bool fits;
    } days[] = {
        {QDate(1950, 1, 1), true},     {QDate(2025, 12, 10), true}, {QDate(2049, 12, 30), true},
        {QDate(1949, 12, 31), false},  {QDate(2049, 12, 31), false}, {QDate(4836, 12, 31), false},
        {QDate(9999, 12, 31), false},  {QDate(-4714, 11, 24), false}, {QDate(), false},
    };
    for (const auto &c : days) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(fitsShortDate(c.day), c.fits);
        EXPECT_EQ(ShortDateRefusal(c.day).isEmpty(), c.fits);
        // What fits comes back as itself, and so does its next day (the
        // history's end); of a day that does not fit, one of them comes back
        // as another day.
        auto roundTrip = [](const QDate &d) { return parseDate(formatDateShort(d)) == d; };
        if (c.day.isValid() && c.day.year() > 0) {
            EXPECT_EQ(roundTrip(c.day) && roundTrip(c.day.addDays(1)), c.fits);
        }
    }
    EXPECT_EQ(ShortDateRefusal(QDate(4836, 12, 31)),
              QStringLiteral("Datum 31.12.4836 je zunaj obsega, ki ga strežnik sprejme (01.01.1950 - 30.12.2049)."));
}

// The post holds what an edit changed to the fields' rules, before the
// write-through hook runs; rows copied in with the rules off keep their
// values, and an edit of another field of such a row still posts.
TEST(FieldRules, ThePostRefusesWhatAnEditChangedAndNothingElse)
{
    TClientDataSet ds;
    ds.AddField("uporabnik", FieldType::String, 20);
    ds.AddField("stevec", FieldType::Integer);
    ds.AddField("opis", FieldType::String, 30);
    ds.CreateDataSet();
    const FieldRule odometer = FieldRule::integer("stevec", QStringLiteral("števec"), 0, 9999999);
    SetRules(ds, {{"uporabnik", rules::ListedDevice()}, {"stevec", odometer}});
    EXPECT_THROW(SetRules(ds, {{"nima", odometer}}), EDatabaseError);
    DeviceIds = QStringLiteral("1001,1002");
    int hooked = 0;
    ds.BeforePost = [&](TClientDataSet &, DataSetState) { ++hooked; };

    ds.SetRulesChecked(false);
    ds.Append();
    ds.FieldByName("uporabnik")->SetAsString("9999");
    ds.FieldByName("stevec")->SetAsInteger(-5);
    ds.Post(); // as the service stored it
    ds.SetRulesChecked(true);
    ASSERT_EQ(hooked, 1);

    ds.Edit();
    ds.FieldByName("opis")->SetAsString("servis");
    ds.Post(); // the old values were not touched
    EXPECT_EQ(hooked, 2);

    const struct
    {
        const char *field;
        qint64 number; // for stevec
        const char *text;
        const char *message;
    } refused[] = {
        {"stevec", -6, nullptr, "Vrednost -6 v polju »števec« ni dovoljena: biti mora med 0 in 9999999."},
        {"uporabnik", 0, "1003", "Naprave z ID 1003 ni na seznamu naprav."},
        {"uporabnik", 0, "", "Izberite napravo s seznama naprav."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.field);
        ds.Edit();
        if (c.text)
            ds.FieldByName(c.field)->SetAsString(c.text);
        else
            ds.FieldByName(c.field)->SetAsInteger(c.number);
        try {
            ds.Post();
            ADD_FAILURE() << "posted";
        } catch (const EFieldRefused &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(ds.State(), DataSetState::Edit); // the record stays as typed
        ds.Cancel();
    }
    EXPECT_EQ(hooked, 2); // nothing refused reached the write-through

    // A new row is held whole: its empty device too.
    ds.Append();
    ds.FieldByName("stevec")->SetAsInteger(10);
    EXPECT_THROW(ds.Post(), EFieldRefused);
    ds.FieldByName("uporabnik")->SetAsString("1002");
    ds.Post();
    EXPECT_EQ(hooked, 3);
}

namespace {

struct Told
{
    Told() { RefusalToldHook = [this](QWidget *, const QString &m) { messages << m; }; }
    ~Told() { RefusalToldHook = nullptr; }
    QStringList messages;
};

} // namespace

// Where the user types: what can never fit is refused whole as typed,
// pasted or dropped, and said beside the editor; a number box keeps to the
// range and tells the key it refuses; the save's check finds the first
// editor that breaks its rule, brings its page up and gives it the keyboard.
TEST(FieldRules, EditorsRefuseWhereTheUserTypes)
{
    ensureApplication("test_fieldrules");
    Told told;
    const FieldRule name = FieldRule::text("ime", QStringLiteral("ime"), 8).without(QStringLiteral(";"));

    QLineEdit line;
    line.setMaxLength(3); // a length cut is replaced by the rule's refusal
    BindRule(&line, name);
    ASSERT_NE(BoundRule(&line), nullptr);
    EXPECT_EQ(BoundRule(&line)->name, QStringLiteral("ime"));
    QTest::keyClicks(&line, QStringLiteral("Sk;upina"));
    EXPECT_EQ(line.text(), QStringLiteral("Skupina"));
    QApplication::clipboard()->setText(QStringLiteral("123456789"));
    line.paste(); // too long: refused whole, not cut
    EXPECT_EQ(line.text(), QStringLiteral("Skupina"));
    QApplication::clipboard()->setText(QStringLiteral("😀"));
    line.paste();
    EXPECT_EQ(line.text(), QStringLiteral("Skupina"));
    EXPECT_EQ(told.messages,
              (QStringList{"Polje »ime« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu.",
                           "Polje »ime« sprejme največ 8 znakov, vpisanih je 16.",
                           "Polje »ime« ne sprejme znakov 😀: shranjeni bi bili kot »?«."}));
    // Undo holds nothing refused.
    line.undo();
    EXPECT_NE(line.text(), QStringLiteral("Skupina😀"));

    // A memo: typed, pasted and through the input method.
    told.messages.clear();
    QPlainTextEdit memo;
    BindRule(&memo, FieldRule::text("opomba", QStringLiteral("opomba"), 10).multiLine());
    QTest::keyClicks(&memo, QStringLiteral("ab"));
    QApplication::clipboard()->setText(QStringLiteral("Ω"));
    QTest::keySequence(&memo, QKeySequence::Paste);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(&memo, &commit);
    QApplication::clipboard()->setText(QStringLiteral("\nc"));
    QTest::keySequence(&memo, QKeySequence::Paste);
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("ab\nc"));
    EXPECT_EQ(told.messages.size(), 2);
    memo.undo();
    memo.undo();
    EXPECT_EQ(memo.toPlainText(), QString()); // only what was shown

    // The message memo keeps cutting to its length, and refuses the code page.
    told.messages.clear();
    LimitedTextEdit message(5);
    BindRule(&message, FieldRule::text("msg", QStringLiteral("sporočilo"), 5).multiLine());
    for (const QString &key : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("😀"),
                               QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(&message, &press);
    }
    EXPECT_EQ(message.toPlainText(), QStringLiteral("abcde"));
    EXPECT_EQ(told.messages.size(), 1);

    // A number box: the range is the rule's; the "e" of "1e308" is refused
    // with a word, not dropped unseen.
    told.messages.clear();
    QDoubleSpinBox box;
    box.setDecimals(2);
    BindRule(&box, FieldRule::number("mir", QStringLiteral("Čas mirovanja"), 1, 1440));
    EXPECT_EQ(box.minimum(), 1);
    EXPECT_EQ(box.maximum(), 1440);
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("1e"));
    EXPECT_EQ(box.text(), QStringLiteral("1"));
    EXPECT_EQ(told.messages, QStringList{"V polju »Čas mirovanja« »1e« ni število."});

    // Left below its minimum, a box keeps its value and the text typed: said, not silent.
    told.messages.clear();
    QSpinBox minutes;
    BindRule(&minutes, FieldRule::integer("trajanje", QStringLiteral("trajanje"), 2, 30));
    minutes.setValue(5);
    minutes.selectAll();
    QTest::keyClicks(&minutes, QStringLiteral("1"));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&minutes, &out);
    QCoreApplication::processEvents(); // said once the leave is done with
    EXPECT_EQ(minutes.value(), 5);
    EXPECT_EQ(minutes.text(), QStringLiteral("1"));
    EXPECT_EQ(told.messages, QStringList{"Vrednost 1 v polju »trajanje« ni dovoljena: biti mora med 2 in 30."});

    // The save's check: the first that breaks its rule, on a page not shown.
    QTabWidget tabs;
    auto *first = new QWidget;
    auto *second = new QWidget;
    tabs.addTab(first, QStringLiteral("a"));
    tabs.addTab(second, QStringLiteral("b"));
    auto *fine = new QLineEdit(QStringLiteral("1"), first);
    auto *radius = new QLineEdit(QStringLiteral("abc"), second);
    auto *later = new QLineEdit(QStringLiteral("-1"), second);
    const FieldRule meters = FieldRule::integer("polmer", QStringLiteral("polmer"), 0, 100000);
    for (QLineEdit *e : {fine, radius, later})
        BindRule(e, meters);
    tabs.show();
    const EditorCheck check = CheckEditors(&tabs);
    EXPECT_EQ(check.editor, radius);
    EXPECT_EQ(check.message, QStringLiteral("V polju »polmer« »abc« ni število."));
    EXPECT_EQ(tabs.currentWidget(), second);
    EXPECT_EQ(radius->text(), QStringLiteral("abc")); // nothing typed is lost
    radius->setText(QStringLiteral("50"));
    EXPECT_EQ(CheckEditors(&tabs).editor, later);
    later->setEnabled(false);
    EXPECT_EQ(CheckEditors(&tabs).editor, nullptr);
}

namespace {

// A window with the box under test, a field and a button after it, active.
struct BoxWindow
{
    explicit BoxWindow(QAbstractSpinBox *tested) : box(tested)
    {
        auto *lay = new QVBoxLayout(&window);
        box->setParent(&window);
        lay->addWidget(box);
        lay->addWidget(other);
        lay->addWidget(button);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        box->setFocus(Qt::OtherFocusReason);
    }
    QWidget window;
    QAbstractSpinBox *box;
    QLineEdit *other = new QLineEdit(&window);
    QPushButton *button = new QPushButton(QStringLiteral("potrdi"), &window);
};

QDateTimeEdit *dateBox(const char *kind)
{
    const QString k = QString::fromLatin1(kind);
    QDateTimeEdit *box = k == QLatin1String("date-time") ? new QDateTimeEdit : new QDateEdit;
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    box->setCalendarPopup(k != QLatin1String("date"));
    return box;
}

} // namespace

// A date typed over a selected one (Ctrl+A, Shift+Home) is the date the box
// holds, in each kind of date box, also from the least day and with the
// separators left out; nothing is refused on the way.
TEST(FieldRules, ADateTypedOverASelectedOneIsTheDateTheBoxHolds)
{
    ensureApplication("test_fieldrules");
    const FieldRule rule = FieldRule::date("datum", QStringLiteral("datum servisa"), QDate(1899, 12, 30), QDate(2099, 12, 31));
    const struct
    {
        QDate from;
        const char *typed;
        const char *shown; // as typed, before the box is left
        QDate day;
    } typings[] = {
        {QDate(2024, 5, 10), "31.12.2025", "31.12.2025", QDate(2025, 12, 31)},
        {QDate(1899, 12, 31), "15082026", "15.08.2026", QDate(2026, 8, 15)},
        {QDate(2024, 5, 10), "1.2.2003", "1.2.2003", QDate(2003, 2, 1)},
    };
    for (const char *kind : {"date", "date with a calendar", "date-time"})
        for (const bool selectAll : {true, false})
            for (const auto &c : typings) {
                SCOPED_TRACE(std::string(kind) + (selectAll ? " / Ctrl+A / " : " / Shift+Home / ") + c.typed);
                Told told;
                QDateTimeEdit *box = dateBox(kind);
                BindRule(box, rule);
                box->setDate(c.from);
                BoxWindow w(box);
                if (selectAll) {
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                } else {
                    QTest::keyClick(box, Qt::Key_End);
                    QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
                }
                QTest::keyClicks(box, QString::fromLatin1(c.typed));
                EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
                EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
                QTest::keyClick(box, Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), w.other);
                EXPECT_EQ(box->date(), c.day) << box->date().toString().toStdString();
                EXPECT_EQ(box->text(), formatDate(c.day));
                EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
            }

    // Parts taken back with Backspace, which steps over a separator, and typed anew.
    {
        Told told;
        QDateTimeEdit *box = dateBox("date");
        BindRule(box, rule);
        box->setDate(QDate(2025, 12, 31));
        BoxWindow w(box);
        QTest::keyClick(box, Qt::Key_End);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), QStringLiteral("31.1."));
        QTest::keyClicks(box, QStringLiteral("02030"));
        EXPECT_EQ(box->date(), QDate(2030, 10, 31));
        EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
    }

    // A time typed over a selected one.
    Told told;
    auto *time = new QTimeEdit;
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    BindRule(time, FieldRule::time("ura", QStringLiteral("ura")));
    time->setTime(QTime(8, 30));
    BoxWindow w(time);
    QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(time, QStringLiteral("1745"));
    EXPECT_EQ(time->time(), QTime(17, 45));
    EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
}

// A number below its minimum, a day not in the calendar and a year not yet
// whole, left by Tab, by a click elsewhere, by the keyboard given elsewhere
// or confirmed by Enter: the box keeps what was typed and says why once;
// its value stays, and the save's check names the text shown. A click on a
// button leaves the word to the button's action. A box whose value takes
// effect at once goes back to it, saying why.
TEST(FieldRules, ABoxLeftWithATextItCannotTakeKeepsItAndSaysWhyOnce)
{
    ensureApplication("test_fieldrules");
    enum Leave { Tab, Click, Focus, Enter, Button };
    const struct
    {
        const char *box;
        const char *typed;
        const char *message;
    } boxes[] = {
        {"minutes", "0", "Vrednost 0 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."},
        {"radius", "0", "Vrednost 0 v polju »polmer« ni dovoljena: biti mora med 1 in 1000000."},
        {"day", "31022026", "V polju »datum« »31.02.2026« ni veljaven datum (DD.MM.LLLL)."},
        {"day", "150819", "V polju »datum« »15.08.19« ni veljaven datum (DD.MM.LLLL)."},
        {"time", "2500", "V polju »ura« »25:00« ni veljaven čas (hh:mm)."},
    };
    for (const auto &c : boxes)
        for (const Leave leave : {Tab, Click, Focus, Enter, Button}) {
            SCOPED_TRACE(std::string(c.box) + " " + c.typed + " / " + std::to_string(leave));
            Told told;
            QAbstractSpinBox *box = nullptr;
            const QString kind = QString::fromLatin1(c.box);
            if (kind == QLatin1String("minutes")) {
                auto *minutes = new QDoubleSpinBox;
                minutes->setDecimals(1);
                BindRule(minutes, FieldRule::number("mir", QStringLiteral("Čas mirovanja"), 1, 1440));
                minutes->setValue(13);
                box = minutes;
            } else if (kind == QLatin1String("radius")) {
                auto *radius = new QSpinBox;
                radius->setRange(0, 1000000);
                BindRule(radius, FieldRule::integer("polmer", QStringLiteral("polmer"), 1, 1000000));
                radius->setValue(100);
                box = radius;
            } else if (kind == QLatin1String("day")) {
                QDateTimeEdit *day = dateBox("date with a calendar");
                BindRule(day, FieldRule::date("datum", QStringLiteral("datum"), QDate(1899, 12, 30), QDate(2099, 12, 31)));
                day->setDate(QDate(2024, 5, 10));
                box = day;
            } else {
                auto *time = new QTimeEdit;
                time->setDisplayFormat(QStringLiteral("HH:mm"));
                BindRule(time, FieldRule::time("ura", QStringLiteral("ura")));
                time->setTime(QTime(8, 30));
                box = time;
            }
            BoxWindow w(box);
            const QString before = box->text();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, QString::fromLatin1(c.typed));
            const QString typed = box->text();
            EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
            switch (leave) {
            case Tab:
                QTest::keyClick(box, Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), w.other);
                break;
            case Click:
                QTest::mouseClick(w.other, Qt::LeftButton);
                EXPECT_EQ(QApplication::focusWidget(), w.other);
                break;
            case Focus:
                w.other->setFocus();
                break;
            case Enter:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case Button:
                QTest::mouseClick(w.button, Qt::LeftButton);
                EXPECT_EQ(QApplication::focusWidget(), w.button);
                break;
            }
            QCoreApplication::processEvents(); // said once the leave is done with
            EXPECT_EQ(box->text(), typed);
            if (leave == Button)
                EXPECT_TRUE(told.messages.isEmpty()) << told.messages.join('|').toStdString();
            else
                EXPECT_EQ(told.messages, QStringList{QString::fromUtf8(c.message)});
            // Left again at once, and shown again (a page brought up): kept,
            // not told again.
            w.other->setFocus();
            box->hide();
            box->show();
            QCoreApplication::processEvents();
            EXPECT_EQ(box->text(), typed);
            EXPECT_LE(told.messages.size(), 1);
            // Back in the box and left again: told again.
            told.messages.clear();
            box->setFocus(Qt::TabFocusReason);
            w.other->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(box->text(), typed);
            EXPECT_EQ(told.messages, QStringList{QString::fromUtf8(c.message)});
            // The value is not moved; the check names what the box shows.
            EXPECT_EQ(box->text() == before, false);
            EXPECT_EQ(EditorRefusal(box), QString::fromUtf8(c.message));
            const EditorCheck check = CheckEditors(&w.window);
            EXPECT_EQ(check.editor, box);
            EXPECT_EQ(check.message, QString::fromUtf8(c.message));
            EXPECT_EQ(box->text(), typed);
        }

    // A setting that takes effect at once goes back to its value, saying why.
    Told told;
    auto *minutes = new QDoubleSpinBox;
    minutes->setDecimals(1);
    BindRule(minutes, FieldRule::number("mir", QStringLiteral("Čas mirovanja"), 1, 1440));
    GoBackOnLeave(minutes);
    minutes->setValue(13);
    BoxWindow w(minutes);
    QTest::keyClick(minutes, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(minutes, QStringLiteral("0"));
    QTest::mouseClick(w.button, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(minutes->value(), 13);
    EXPECT_EQ(EditorRefusal(minutes), QString());
    EXPECT_EQ(told.messages, QStringList{"Vrednost 0 v polju »Čas mirovanja« ni dovoljena: biti mora med 1 in 1440."});
}
