// The messages window's logic without a window or a service: the position
// prefix, the new message's length (and its memo, offscreen), the "do" date over midnight, the status
// texts, and how replies become the lists (change detection, kept row,
// alarms, the list of all messages).
#include "testapp.h"
#include <gtest/gtest.h>

#include "datetime.h"
#include "gdprefix.h"
#include "messagerecords.h"
#include "messagesql.h"
#include "textlimit.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSet>
#include <QTest>
#include <QTextCursor>

#include <array>

using namespace flotar;

namespace {

// ---- position prefix ---------------------------------------------------------------

TEST(GdPrefix, CoordinatesAsLittleEndianHex)
{
    // 2^-30 * 45 degrees is half a unit: the exact halves go to the even neighbour.
    const long double half = 45.0L / 1073741824.0L;
    const struct
    {
        const char *text;
        const char *hex;
    } cases[] = {
        {"45.9866", "E49AB320"},   // 548641508.48 -> 20B39AE4
        {"14.5746", "97395D0A"},   // 173881751
        {"-14.5746", "69C6A2F5"},  // two's complement
        {"180", "00000080"},       // 2^31 wraps to 80000000
        {"-180", "00000080"},
        {"0", "00000000"},
    };
    for (const auto &c : cases) {
        long double v = 0;
        ASSERT_TRUE(ParseCoordinate(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(GdCoordinateHex(v).toStdString(), c.hex) << c.text;
    }
    EXPECT_EQ(GdCoordinateHex(half).toStdString(), "00000000");      // 0.5 -> 0
    EXPECT_EQ(GdCoordinateHex(3 * half).toStdString(), "02000000");  // 1.5 -> 2
    EXPECT_EQ(GdCoordinateHex(5 * half).toStdString(), "02000000");  // 2.5 -> 2
    EXPECT_EQ(GdCoordinateHex(-3 * half).toStdString(), "FEFFFFFF"); // -1.5 -> -2
    EXPECT_EQ(GdPrefix(45.9866L, 14.5746L).toStdString(), "GD01E49AB32097395D0A");
}

TEST(GdPrefix, OnlyFiniteDecimalNumbersAreCoordinates)
{
    long double v = 7;
    for (const char *bad : {"", "abc", "45,98", "1e999", "-1e400", "nan", "inf", "12.5x", "0x10"})
        EXPECT_FALSE(ParseCoordinate(QString::fromLatin1(bad), v)) << bad;
    EXPECT_EQ(v, 7);
    ASSERT_TRUE(ParseCoordinate(QStringLiteral(" 45.9866 "), v));
    EXPECT_EQ(GdCoordinateHex(v), QStringLiteral("E49AB320"));
    EXPECT_TRUE(ParseCoordinate(QStringLiteral("1.5e1"), v));
    EXPECT_EQ(v, 15);
}

// ---- the new message's text ---------------------------------------------------------------

// At the limit an edit keeps what fits and nothing of what was there is lost;
// the cursor stays after what was taken. Limit 10 here.
TEST(MessageText, EditsBeyondTheLimitKeepTheTextAndTheCursor)
{
    const struct
    {
        const char *before, *after;
        int cursor;
        const char *text;
        int kept;
    } cases[] = {
        {"abcdefghij", "abcdXefghij", 5, "abcdefghij", 4},   // typed in the middle of a full text
        {"abcdefghij", "abcdefghijX", 11, "abcdefghij", 10}, // typed at the end
        {"aaaaaaaaaa", "aaaaaaaaaaa", 3, "aaaaaaaaaa", 2},   // the same letter: still refused
        {"abcdefgh", "abcdXYZWefgh", 8, "abcdXYefgh", 6},    // a paste: what fits of it
        {"abcdefgh", "XYZWabcdefgh", 4, "XYabcdefgh", 2},    // a paste at the start
        {"abcdefghij", "abXYZefghij", 5, "abXYefghij", 4},   // "cd" replaced by a paste
        {"abcdefghi", "abcdefghiX", 10, "abcdefghiX", 10},   // the last one that fits
        {"abcdefghij", "abcdefghi", 9, "abcdefghi", 9},      // a deletion
        {"", "0123456789abc", 0, "0123456789", 0},           // set whole, cursor at the start
    };
    for (const auto &c : cases) {
        const LimitedEdit e = LimitEdit(QString::fromLatin1(c.before), QString::fromLatin1(c.after), c.cursor, 10);
        EXPECT_EQ(e.text.toStdString(), c.text) << c.before << " -> " << c.after;
        EXPECT_EQ(e.cursor, c.kept) << c.before << " -> " << c.after;
    }
}

// What of an insertion fits: never half of a surrogate pair.
TEST(MessageText, AnInsertionKeepsWhatFits)
{
    EXPECT_EQ(FitInsertion(QStringLiteral("XYZ"), 2), QStringLiteral("XY"));
    EXPECT_EQ(FitInsertion(QStringLiteral("XYZ"), 3), QStringLiteral("XYZ"));
    EXPECT_EQ(FitInsertion(QStringLiteral("XYZ"), 0), QString());
    EXPECT_EQ(FitInsertion(QStringLiteral("XYZ"), -4), QString());
    EXPECT_EQ(FitInsertion(QString::fromUtf8("a\xF0\x9F\x98\x80"), 2), QStringLiteral("a"));
}

// The memo itself, driven as the user drives it: keys, the clipboard, drops
// and an input method, then undo and redo. A keystroke stops at the limit; a
// paste, a drop or a commit that does not fit whole is refused whole. Each
// step leaves the given text; undo and redo only ever reach texts that were
// shown, none over the limit, so no refused character comes in and none
// typed before goes. Limit 10.
struct Memo : LimitedTextEdit
{
    Memo() : LimitedTextEdit(10) {}
    // A drag's events, without a drag running.
    using LimitedTextEdit::dragEnterEvent;
    using LimitedTextEdit::dropEvent;
};

TEST(MessageText, UndoAndRedoReachOnlyTextsThatWereShown)
{
    ensureApplication("test_message_logic");
    enum Kind { Set, Type, Key, Select, Paste, Drop, DropMove, DropMoveOnly, Commit, Undo, Redo };
    struct Step
    {
        Kind kind;
        const char *text; // typed, pasted, dropped or committed; Set: the program's text
        int a, b;         // Select: anchor and position; Drop: at; Key: the key
        const char *after;
    };
    const struct
    {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"a keystroke past the end",
         {{Type, "0123456789", 0, 0, "0123456789"},
          {Type, "X", 0, 0, "0123456789"},
          {Undo, "", 0, 0, ""},
          {Redo, "", 0, 0, "0123456789"},
          {Undo, "", 0, 0, ""},
          {Redo, "", 0, 0, "0123456789"}}},
        {"a keystroke in the middle of a full text",
         {{Set, "abcdefgh", 0, 0, "abcdefgh"},
          {Select, "", 8, 8, "abcdefgh"},
          {Type, "ij", 0, 0, "abcdefghij"},
          {Select, "", 4, 4, "abcdefghij"},
          {Type, "X", 0, 0, "abcdefghij"},
          {Key, "", Qt::Key_Return, 0, "abcdefghij"},
          {Key, "", Qt::Key_Tab, 0, "abcdefghij"},
          {Undo, "", 0, 0, "abcdefgh"},
          {Undo, "", 0, 0, "abcdefgh"},
          {Redo, "", 0, 0, "abcdefghij"},
          {Redo, "", 0, 0, "abcdefghij"}}},
        {"a line break where there is room",
         {{Set, "abcdefghij", 0, 0, "abcdefghij"},
          {Select, "", 10, 10, "abcdefghij"},
          {Key, "", Qt::Key_Backspace, 0, "abcdefghi"},
          {Key, "", Qt::Key_Return, 0, "abcdefghi\n"},
          {Key, "", Qt::Key_Return, 0, "abcdefghi\n"},
          {Undo, "", 0, 0, "abcdefghi"},
          {Undo, "", 0, 0, "abcdefghij"},
          {Redo, "", 0, 0, "abcdefghi"},
          {Redo, "", 0, 0, "abcdefghi\n"}}},
        {"a paste into a full text",
         {{Set, "a123456789", 0, 0, "a123456789"},
          {Select, "", 5, 5, "a123456789"},
          {Paste, "ZZZZZ", 0, 0, "a123456789"},
          {Undo, "", 0, 0, "a123456789"},
          {Key, "", Qt::Key_Backspace, 0, "a12356789"},
          {Paste, "ZZ", 0, 0, "a12356789"},
          {Paste, "Z", 0, 0, "a123Z56789"},
          {Paste, "Z", 0, 0, "a123Z56789"},
          {Undo, "", 0, 0, "a12356789"},
          {Undo, "", 0, 0, "a123456789"},
          {Redo, "", 0, 0, "a12356789"},
          {Redo, "", 0, 0, "a123Z56789"},
          {Redo, "", 0, 0, "a123Z56789"}}},
        {"a paste that does not fit whole, and over a selection",
         {{Set, "abcdefgh", 0, 0, "abcdefgh"},
          {Select, "", 4, 4, "abcdefgh"},
          {Paste, "XYZ", 0, 0, "abcdefgh"},
          {Paste, "XY", 0, 0, "abcdXYefgh"},
          {Type, "Q", 0, 0, "abcdXYefgh"},
          {Select, "", 0, 4, "abcdXYefgh"},
          {Paste, "one\r\ntwo!", 0, 0, "abcdXYefgh"},
          {Paste, "on\r\ne", 0, 0, "on\neXYefgh"},
          {Undo, "", 0, 0, "abcdXYefgh"},
          {Undo, "", 0, 0, "abcdefgh"},
          {Redo, "", 0, 0, "abcdXYefgh"},
          {Redo, "", 0, 0, "on\neXYefgh"}}},
        {"a character of two halves does not split",
         {{Set, "abcdefghi", 0, 0, "abcdefghi"},
          {Select, "", 9, 9, "abcdefghi"},
          {Paste, "\xF0\x9F\x98\x80", 0, 0, "abcdefghi"},
          {Commit, "\xF0\x9F\x98\x80", 0, 0, "abcdefghi"},
          {Type, "j", 0, 0, "abcdefghij"},
          {Undo, "", 0, 0, "abcdefghi"}}},
        {"drops from elsewhere",
         {{Set, "abcdefgh", 0, 0, "abcdefgh"},
          {Drop, "XYZ", 2, 0, "abcdefgh"},
          {Drop, "XY", 2, 0, "abXYcdefgh"},
          {Drop, "Q", 5, 0, "abXYcdefgh"},
          {DropMove, "Q", 0, 0, "abXYcdefgh"},
          {Undo, "", 0, 0, "abcdefgh"},
          {DropMove, "1234", 8, 0, "abcdefgh"},
          {DropMove, "12", 8, 0, "abcdefgh12"},
          {Undo, "", 0, 0, "abcdefgh"},
          {DropMoveOnly, "1234", 8, 0, "abcdefgh"},
          {DropMoveOnly, "12", 8, 0, "abcdefgh12"},
          {Undo, "", 0, 0, "abcdefgh"},
          {Redo, "", 0, 0, "abcdefgh12"}}},
        {"an input method's commit",
         {{Set, "abcdefgh", 0, 0, "abcdefgh"},
          {Select, "", 8, 8, "abcdefgh"},
          {Commit, "XYZ", 0, 0, "abcdefgh"},
          {Commit, "XY", 0, 0, "abcdefghXY"},
          {Commit, "Q", 0, 0, "abcdefghXY"},
          {Select, "", 8, 10, "abcdefghXY"},
          {Commit, "\xC5\xBE\xC5\xA1\xC4\x8D", 0, 0, "abcdefghXY"},
          {Commit, "\xC5\xBE\xC5\xA1", 0, 0, "abcdefgh\xC5\xBE\xC5\xA1"},
          {Undo, "", 0, 0, "abcdefghXY"},
          {Undo, "", 0, 0, "abcdefgh"},
          {Redo, "", 0, 0, "abcdefghXY"},
          {Redo, "", 0, 0, "abcdefgh\xC5\xBE\xC5\xA1"}}},
        {"a text the program sets",
         {{Set, "0123456789abc", 0, 0, "0123456789"},
          {Undo, "", 0, 0, "0123456789"},
          {Select, "", 10, 10, "0123456789"},
          {Key, "", Qt::Key_Backspace, 0, "012345678"},
          {Undo, "", 0, 0, "0123456789"},
          {Undo, "", 0, 0, "0123456789"},
          {Redo, "", 0, 0, "012345678"}}},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Memo edit;
        edit.resize(300, 120);
        edit.show();
        QSet<QString> shown{edit.toPlainText()};
        auto press = [&edit](QKeySequence::StandardKey key) { QTest::keySequence(&edit, QKeySequence::keyBindings(key).value(0)); };
        auto drop = [&edit](const QString &text, int at, Qt::DropActions actions, Qt::KeyboardModifiers mods) {
            QMimeData mime;
            mime.setText(text);
            QTextCursor cursor(edit.document());
            cursor.setPosition(at);
            QDropEvent event(QPointF(edit.cursorRect(cursor).center()), actions, &mime, Qt::LeftButton, mods);
            // As the application delivers a drag: the drop only where the entry was taken.
            QDragEnterEvent enter(event.position().toPoint(), actions, &mime, Qt::LeftButton, mods);
            enter.ignore();
            edit.dragEnterEvent(&enter);
            if (!enter.isAccepted())
                return Qt::IgnoreAction;
            edit.dropEvent(&event);
            return event.isAccepted() ? event.dropAction() : Qt::IgnoreAction;
        };
        for (const Step &s : c.steps) {
            const QString text = QString::fromUtf8(s.text);
            const QString before = edit.toPlainText();
            switch (s.kind) {
            case Set:
                edit.setPlainText(text);
                break;
            case Type:
                QTest::keyClicks(&edit, text);
                break;
            case Key:
                QTest::keyClick(&edit, Qt::Key(s.a));
                break;
            case Select: {
                QTextCursor cursor = edit.textCursor();
                cursor.setPosition(s.a);
                cursor.setPosition(s.b, QTextCursor::KeepAnchor);
                edit.setTextCursor(cursor);
                break;
            }
            case Paste:
                QGuiApplication::clipboard()->setText(text);
                press(QKeySequence::Paste);
                break;
            case Drop:
                drop(text, s.a, Qt::CopyAction, Qt::NoModifier);
                break;
            case DropMove:
            case DropMoveOnly: {
                // Moved from another widget: what does not fit stays there.
                const Qt::DropActions actions = s.kind == DropMove ? Qt::CopyAction | Qt::MoveAction : Qt::MoveAction;
                const Qt::DropAction done = drop(text, s.a, actions, Qt::ShiftModifier);
                const QString got = edit.toPlainText();
                const bool whole = got.size() == before.size() + text.size();
                EXPECT_EQ(done, whole ? Qt::MoveAction : got != before ? Qt::CopyAction : Qt::IgnoreAction) << s.after;
                break;
            }
            case Commit: {
                QInputMethodEvent event;
                event.setCommitString(text);
                QCoreApplication::sendEvent(&edit, &event);
                break;
            }
            case Undo:
                press(QKeySequence::Undo);
                break;
            case Redo:
                press(QKeySequence::Redo);
                break;
            }
            const QString now = edit.toPlainText();
            EXPECT_EQ(now.toStdString(), s.after);
            EXPECT_LE(now.size(), 10) << now.toStdString();
            if (s.kind == Undo || s.kind == Redo) {
                EXPECT_TRUE(shown.contains(now)) << "never shown: " << now.toStdString();
            }
            shown.insert(now);
        }
    }
}

// ---- "do" and the day ------------------------------------------------------------------------

// "do" follows the clock past midnight while it shows the day it was; a date
// the user set stays.
TEST(MessageFilters, DoStaysAtTodayPastMidnightUnlessTheUserChangedIt)
{
    const QDate mon(2026, 3, 9), tue(2026, 3, 10), wed(2026, 3, 11);
    const struct
    {
        QDate shown, lastToday, today, expected;
    } cases[] = {
        {mon, mon, tue, tue}, // past midnight
        {mon, mon, wed, wed}, // left running for two days
        {tue, tue, tue, tue}, // the same day
        {mon, tue, tue, mon}, // set back by the user
        {mon, tue, wed, mon}, //   and kept there the next day
        {wed, tue, tue, wed}, // set ahead by the user
    };
    for (const auto &c : cases)
        EXPECT_EQ(FollowToday(c.shown, c.lastToday, c.today), c.expected)
            << c.shown.toString().toStdString() << " " << c.lastToday.toString().toStdString();
}

// ---- status texts ------------------------------------------------------------------------

TEST(StatusTexts, ReceivedByTypeAndCode)
{
    const struct
    {
        const char *type, *content, *text;
    } cases[] = {
        {"01", "01Sprejel", "SPREJEM SPOROČILA"}, {"01", "02", "POTRJUJEM"},
        {"01", "13Na malici", "NA MALICI"},       {"01", "15", ""},
        {"01", "20", ""},                          {"01", "21x", "OPRAVILO 20"},
        {"01", "25", "OPRAVILO 24"},               {"01", "26", ""},
        {"01", "1", ""},                           {"02", "01", ""},
        {"02", "03", "VOŽNJA 1"},                  {"02", "07", "VOŽNJA 5"},
        {"03", "", "DOLGO SPOROČILO"},             {"04", "zz", "PRIKAZ INFORMACIJ"},
        {"05", "", "IZBIRA OPREME"},               {"1", "01", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MsgInterText(QString::fromLatin1(c.type), QString::fromUtf8(c.content)), QString::fromUtf8(c.text))
            << c.type << " " << c.content;
    EXPECT_EQ(SentStatusText(0), QStringLiteral("ČAKA"));
    EXPECT_EQ(SentStatusText(2), QStringLiteral("POTRJEN"));
    EXPECT_EQ(SentStatusText(3), QString());
}

// ---- replies into lists --------------------------------------------------------------

struct In
{
    qint64 id;
    int readsta;
    const char *device = "1001";
    const char *type = "01";
    const char *text = "01Sprejel";
};

struct Out
{
    qint64 id;
    int status;
    int gd = 1;
    const char *device = "1002";
};

// A reply as the service sends it for "select * from msgin/msgout": id,
// msgdevice, msgtime, msgtype, msgcontent, then the state fields named.
template <class Row, class Fill>
QByteArray reply(const std::vector<Row> &rows, std::initializer_list<const char *> state, Fill fill)
{
    TClientDataSet ds;
    ds.AddField(QStringLiteral("id"), FieldType::Integer);
    ds.AddField(QStringLiteral("msgdevice"), FieldType::String, 20);
    ds.AddField(QStringLiteral("msgtime"), FieldType::DateTime);
    ds.AddField(QStringLiteral("msgtype"), FieldType::String, 10);
    ds.AddField(QStringLiteral("msgcontent"), FieldType::String, 200);
    for (const char *f : state)
        ds.AddField(QLatin1String(f), FieldType::Integer);
    ds.CreateDataSet();
    for (const Row &r : rows) {
        ds.Append();
        ds.FieldByName(QStringLiteral("id"))->SetAsInteger(r.id);
        ds.FieldByName(QStringLiteral("msgdevice"))->SetAsString(QString::fromLatin1(r.device));
        fill(ds, r);
        ds.Post();
    }
    return ds.SaveToPacket();
}

QByteArray receivedReply(const std::vector<In> &rows)
{
    return reply(rows, {"readsta", "arhsta"}, [](TClientDataSet &ds, const In &r) {
        ds.FieldByName(QStringLiteral("msgtime"))->SetAsDateTime(naive(QDate(2026, 3, 11), QTime(8, 0)).addSecs(r.id * 60));
        ds.FieldByName(QStringLiteral("msgtype"))->SetAsString(QString::fromLatin1(r.type));
        ds.FieldByName(QStringLiteral("msgcontent"))->SetAsString(QString::fromUtf8(r.text));
        ds.FieldByName(QStringLiteral("readsta"))->SetAsInteger(r.readsta);
    });
}

QByteArray sentReply(const std::vector<Out> &rows)
{
    return reply(rows, {"status", "gd"}, [](TClientDataSet &ds, const Out &r) {
        ds.FieldByName(QStringLiteral("msgtime"))->SetAsDateTime(naive(QDate(2026, 3, 11), QTime(9, 0)).addSecs(r.id * 60));
        ds.FieldByName(QStringLiteral("msgtype"))->SetAsString(QStringLiteral("01"));
        ds.FieldByName(QStringLiteral("msgcontent"))->SetAsString(QStringLiteral("poslano %1").arg(r.id));
        ds.FieldByName(QStringLiteral("status"))->SetAsInteger(r.status);
        ds.FieldByName(QStringLiteral("gd"))->SetAsInteger(r.gd);
    });
}

QString column(TClientDataSet *ds, const char *field)
{
    QStringList out;
    for (int row = 0; row < ds->RecordCount(); ++row)
        out << ds->TextAt(row, ds->FieldIndex(QLatin1String(field)));
    return out.join(QLatin1Char(','));
}

QString current(TClientDataSet *ds, const char *field)
{
    return ds->FieldByName(QLatin1String(field))->AsString();
}

struct Records : ::testing::Test
{
    QObject owner;
    TMessageRecords r{&owner};
    QStringList alarms; // per rebuild: "cas|type|descr" of its unread messages, joined by ","

    Records()
    {
        r.DeviceName = [](const QString &id) { return id == QLatin1String("1001") ? QStringLiteral("Kombi") : QString(); };
        r.RaiseAlarm = [this](const QList<AlarmKey> &keys) {
            QStringList one;
            for (const AlarmKey &k : keys)
                one << k.cas + QLatin1Char('|') + k.type + QLatin1Char('|') + k.descr;
            alarms << one.join(QLatin1Char(','));
        };
    }

    void reply(const std::vector<In> &in, const std::vector<Out> &out = {})
    {
        QByteArray a = receivedReply(in), b = sentReply(out);
        r.SynchroMessages(a, b);
        EXPECT_TRUE(a.isEmpty() && b.isEmpty()); // consumed
    }
    void mark(TClientDataSet *ds)
    {
        ds->Edit();
        ds->FieldByName(QStringLiteral("delsta"))->SetAsString(QStringLiteral("*"));
        ds->Post();
    }
};

TEST_F(Records, ReceivedListIsRebuiltOnlyWhenItsMessagesOrTheirReadStateChange)
{
    reply({{12, 0}, {11, 1, "1002", "01", "21x"}, {10, 1}});
    EXPECT_EQ(column(r.CMsgIn, "ido"), QStringLiteral("12,11,10"));
    EXPECT_EQ(column(r.CMsgIn, "MSGUSER"), QStringLiteral("Kombi,,Kombi"));
    EXPECT_EQ(column(r.CMsgIn, "MsgInter"), QStringLiteral("SPREJEM SPOROČILA,OPRAVILO 20,SPREJEM SPOROČILA"));
    r.CMsgIn->SetRecNo(2);
    mark(r.CMsgIn);

    struct Case
    {
        const char *what;
        std::vector<In> rows;
        bool rebuilt;
    } cases[] = {
        {"the same reply", {{12, 0}, {11, 1, "1002", "01", "21x"}, {10, 1}}, false},
        // the old sum id + readsta stays 33 + 2: a sum would miss both
        {"one message read, another unread", {{12, 1}, {11, 0, "1002", "01", "21x"}, {10, 1}}, true},
        {"one message replaced by another", {{13, 0}, {11, 0, "1002", "01", "21x"}, {9, 1}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(current(r.CMsgIn, "ido"), QStringLiteral("11"));
        mark(r.CMsgIn);
        reply(c.rows);
        // The current message stays current either way; marks go with a rebuild.
        EXPECT_EQ(current(r.CMsgIn, "ido"), QStringLiteral("11"));
        EXPECT_EQ(current(r.CMsgIn, "delsta"), c.rebuilt ? QString() : QStringLiteral("*"));
        QStringList ids;
        for (const In &i : c.rows)
            ids << QString::number(i.id);
        EXPECT_EQ(column(r.CMsgIn, "ido"), ids.join(QLatin1Char(',')));
    }
    // The current message gone: the list starts at its first row.
    reply({{14, 0}, {13, 0}});
    EXPECT_EQ(current(r.CMsgIn, "ido"), QStringLiteral("14"));
}

TEST_F(Records, EachDeviceNameIsAskedOncePerReply)
{
    QHash<QString, int> asked;
    r.DeviceName = [&asked](const QString &id) {
        ++asked[id];
        return id == QLatin1String("1001") ? QStringLiteral("Kombi") : QString();
    };
    // Received, sent and the list of all messages name the same devices.
    reply({{4, 0}, {3, 0, "1002"}, {2, 1}, {1, 1}}, {{7, 0}, {6, 1}, {5, 0, 1, "1001"}});
    EXPECT_EQ(column(r.CMsgIn, "MSGUSER"), QStringLiteral("Kombi,,Kombi,Kombi"));
    EXPECT_EQ(column(r.CMsgOut, "MSGUSER"), QStringLiteral(",,Kombi"));
    EXPECT_EQ(asked.value(QStringLiteral("1001")), 1);
    EXPECT_EQ(asked.value(QStringLiteral("1002")), 1);
    // The next reply asks again: a device may have been renamed since.
    r.DeviceName = [&asked](const QString &id) {
        ++asked[id];
        return id == QLatin1String("1001") ? QStringLiteral("Tovornjak") : QString();
    };
    reply({{8, 0}, {4, 0}});
    EXPECT_EQ(column(r.CMsgIn, "MSGUSER"), QStringLiteral("Tovornjak,Tovornjak"));
    EXPECT_EQ(asked.value(QStringLiteral("1001")), 2);
}

TEST_F(Records, RepliesThatLoadNothingLeaveTheListsAsTheyWere)
{
    reply({{2, 0}, {1, 1}}, {{5, 0}});
    r.CMsgIn->SetRecNo(2);
    mark(r.CMsgIn);
    for (const QByteArray &bad : {QByteArray("abc"), QByteArray(), QByteArray("this is no dataset packet at all")}) {
        QByteArray a = bad, b = bad;
        r.SynchroMessages(a, b);
        EXPECT_EQ(column(r.CMsgIn, "ido"), QStringLiteral("2,1"));
        EXPECT_EQ(current(r.CMsgIn, "delsta"), QStringLiteral("*"));
        EXPECT_EQ(column(r.CMsgOut, "ido"), QStringLiteral("5"));
    }
}

TEST_F(Records, SentListStatusTextsAndTheListOfAllMessages)
{
    reply({{3, 0}}, {{7, 0}, {6, 1, 2}, {5, 2}, {4, 3}});
    EXPECT_EQ(column(r.CMsgOut, "MSGTYPE"), QStringLiteral("ČAKA,POSLAN,POTRJEN,01"));
    EXPECT_EQ(column(r.CMsgOut, "MSGUSER"), QStringLiteral(",,,"));
    // All messages, newest first, each once by (ido, msgbox).
    EXPECT_EQ(column(r.cmsgall, "ido"), QStringLiteral("7,6,5,4,3"));
    EXPECT_EQ(column(r.cmsgall, "msgbox"), QStringLiteral("2,2,2,2,1"));
    EXPECT_EQ(column(r.cmsgall, "gd"), QStringLiteral("1,2,1,1,"));

    // A received message with the same id as a sent one is another message.
    r.cmsgall->Locate(QStringLiteral("ido;msgbox"), QVariantList{5, QStringLiteral("2")});
    reply({{5, 0}, {3, 0}}, {{7, 0}, {6, 1, 2}, {5, 2}, {4, 3}});
    EXPECT_EQ(column(r.cmsgall, "msgbox"), QStringLiteral("2,2,2,2,1,1"));
    EXPECT_EQ(current(r.cmsgall, "ido") + current(r.cmsgall, "msgbox"), QStringLiteral("52"));
    // The sent list changes alone: the received rows stay in the list of all.
    reply({{5, 0}, {3, 0}}, {{7, 2}});
    EXPECT_EQ(column(r.cmsgall, "ido"), QStringLiteral("7,5,3"));

    // The kind filter of the sent list.
    reply({{5, 0}, {3, 0}}, {{9, 0, 1}, {8, 0, 2}});
    const struct
    {
        bool messages, stop;
        const char *ids;
    } filters[] = {{true, true, "9,8"}, {true, false, "9"}, {false, true, "8"}, {false, false, "9,8"}};
    for (const auto &f : filters) {
        ASSERT_TRUE(r.CMsgOut->SetFilter(OutboxFilter(f.messages, f.stop)));
        r.CMsgOut->SetFiltered(true);
        EXPECT_EQ(column(r.CMsgOut, "ido").toStdString(), f.ids) << f.messages << f.stop;
    }
}

// The alarm list picks the one to raise (alarmlist.h); the records hand it
// what is unread whenever the received list is rebuilt.
TEST_F(Records, EachRebuildHandsTheAlarmListItsUnreadMessagesNewestFirst)
{
    reply({{3, 0, "1002"}, {2, 1}, {1, 0}});
    EXPECT_EQ(alarms, QStringList{QStringLiteral("11.03.2026 08:03:00|gd-in|garmin sporočilo: 1002,"
                                                 "11.03.2026 08:01:00|gd-in|garmin sporočilo: 1001")});
    alarms.clear();
    // The same reply: no rebuild, nothing handed over.
    reply({{3, 0, "1002"}, {2, 1}, {1, 0}});
    EXPECT_TRUE(alarms.isEmpty());
    // Reading one and archiving another: the one left.
    reply({{3, 1, "1002"}, {1, 0}});
    EXPECT_EQ(alarms, QStringList{QStringLiteral("11.03.2026 08:01:00|gd-in|garmin sporočilo: 1001")});
    alarms.clear();
    // Nothing unread: no call.
    reply({{3, 1, "1002"}});
    EXPECT_TRUE(alarms.isEmpty());
}

TEST_F(Records, ArchiveAndEventsFollowTheirKeys)
{
    auto archive = [this](const std::vector<std::array<int, 3>> &rows) { // box, id, status
        TClientDataSet ds;
        for (const char *f : {"id", "status", "box"})
            ds.AddField(QLatin1String(f), FieldType::Integer);
        ds.AddField(QStringLiteral("msgdevice"), FieldType::String, 20);
        ds.AddField(QStringLiteral("msgcontent"), FieldType::String, 200);
        ds.CreateDataSet();
        for (const auto &row : rows) {
            ds.Append();
            ds.FieldByName(QStringLiteral("box"))->SetAsInteger(row[0]);
            ds.FieldByName(QStringLiteral("id"))->SetAsInteger(row[1]);
            ds.FieldByName(QStringLiteral("status"))->SetAsInteger(row[2]);
            ds.FieldByName(QStringLiteral("msgdevice"))->SetAsString(QStringLiteral("1001"));
            ds.Post();
        }
        QByteArray p = ds.SaveToPacket();
        r.SynchroArchive(p);
    };
    archive({{1, 4, 1}, {2, 4, 2}});
    EXPECT_EQ(column(r.CmsgArh, "box"), QStringLiteral("1,2"));
    EXPECT_EQ(column(r.CmsgArh, "MSGUSER"), QStringLiteral("Kombi,Kombi"));
    r.CmsgArh->SetRecNo(2);
    mark(r.CmsgArh);
    archive({{1, 4, 1}, {2, 4, 2}});
    EXPECT_EQ(current(r.CmsgArh, "delsta"), QStringLiteral("*"));
    // The boxes swap: same ids, same sum of status + id, other messages.
    archive({{2, 4, 1}, {1, 4, 2}});
    EXPECT_EQ(current(r.CmsgArh, "delsta"), QString());
    EXPECT_EQ(current(r.CmsgArh, "box"), QStringLiteral("2"));

    TClientDataSet ev;
    ev.AddField(QStringLiteral("id"), FieldType::Integer);
    ev.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    ev.AddField(QStringLiteral("fakt2"), FieldType::Integer);
    ev.CreateDataSet();
    for (int id : {30, 20}) {
        ev.Append();
        ev.FieldByName(QStringLiteral("id"))->SetAsInteger(id);
        ev.FieldByName(QStringLiteral("fakt2"))->SetAsInteger(id / 10);
        ev.Post();
    }
    QByteArray p = ev.SaveToPacket();
    r.SynchroEvents(p);
    EXPECT_EQ(column(r.Cevents, "id"), QStringLiteral("30,20"));
    EXPECT_EQ(column(r.Cevents, "fakt2"), QStringLiteral("3,2"));
}

} // namespace
