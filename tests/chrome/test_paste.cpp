// Pastes and drops into the editors that take them themselves (a memo with a
// rule, the message text, a line edit, an editable combo box, a number box
// and a date box with a rule, a grid's cell editor), by the keys, the
// editor's menu and the middle button's selection: whatever the clipboard
// holds, nothing crashes, nothing is inserted and what was typed stays; a
// text on it is read once and taken, and undo takes it back alone; a drop
// asks its data once. An editor closed while its menu is open takes the menu
// along.
// Meant to run under the sanitizers too: a reader that asks vanished data
// again fails there. On a display of its own: the offscreen platform has no
// selection for the middle button.
#include "clipboards.h"
#include "xdesktop.h"
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "editgrid.h"
#include "fieldrule.h"
#include "ruleedit.h"
#include "textlimit.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace flotar;

namespace {

// One editor as the user meets it: keys go to keys, the mouse (its menu,
// its middle button, a drop) to mouse, the text is text().
struct Editor
{
    std::unique_ptr<TClientDataSet> rows; // a grid's
    std::unique_ptr<QWidget> top;
    QWidget *editor = nullptr; // what a window closes
    QWidget *keys = nullptr;
    QWidget *mouse = nullptr;
    bool drops = true; // takes a drop of text
    std::function<QString()> text;
    // Typed keys (over a selected text) and what they show; a text pasted at
    // its end and what that shows; whether undo takes the paste back.
    QString typed = QStringLiteral("vpisano");
    QString shown = QStringLiteral("vpisano");
    QString pasted = QStringLiteral(" in prilepljeno");
    QString after = QStringLiteral("vpisano in prilepljeno");
    bool undoes = true;
};

Editor memo(QPlainTextEdit *m, const FieldRule &rule)
{
    BindRule(m, rule);
    Editor e;
    e.top.reset(m);
    e.editor = e.keys = m;
    e.mouse = m->viewport();
    e.text = [m] { return m->toPlainText(); };
    return e;
}

Editor box(QAbstractSpinBox *b, const FieldRule &rule)
{
    BindRule(b, rule);
    Editor e;
    e.top.reset(b);
    e.editor = e.keys = b;
    e.mouse = b->findChild<QLineEdit *>();
    e.drops = false;
    e.text = [b] { return b->text(); };
    return e;
}

const struct
{
    const char *name;
    std::function<Editor()> make;
} kEditors[] = {
    {"memo", [] { return memo(new QPlainTextEdit, FieldRule::text("opomba", QStringLiteral("opomba"), 40).multiLine()); }},
    {"message text", [] {
         return memo(new LimitedTextEdit(180), FieldRule::text("msg", QStringLiteral("sporočilo"), 180).multiLine());
     }},
    {"line edit", [] {
         auto *line = new QLineEdit;
         BindRule(line, FieldRule::text("ime", QStringLiteral("ime"), 40));
         Editor e;
         e.top.reset(line);
         e.editor = e.keys = e.mouse = line;
         e.text = [line] { return line->text(); };
         return e;
     }},
    {"combo box", [] {
         auto *box = new QComboBox;
         box->setEditable(true);
         BindRule(box, FieldRule::text("skupina", QStringLiteral("skupina"), 40));
         Editor e;
         e.top.reset(box);
         e.editor = e.keys = box;
         e.mouse = box->lineEdit();
         e.text = [box] { return box->currentText(); };
         return e;
     }},
    {"number box", [] {
         auto *b = new QSpinBox;
         Editor e = box(b, FieldRule::integer("polmer", QStringLiteral("polmer"), 0, 100000));
         e.typed = e.shown = QStringLiteral("12");
         e.pasted = QStringLiteral("34");
         e.after = QStringLiteral("1234");
         return e;
     }},
    {"date box", [] {
         auto *b = new QDateEdit(QDate(2000, 1, 1));
         b->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
         Editor e = box(b, FieldRule::date("servis", QStringLiteral("servis"), QDate(1899, 12, 30),
                                           QDate(2099, 12, 31)));
         e.typed = QStringLiteral("1508202");
         e.shown = QStringLiteral("15.08.202");
         e.pasted = QStringLiteral("6");
         e.after = QStringLiteral("15.08.2026");
         e.undoes = false; // a whole day is written out as the box's value
         return e;
     }},
    {"cell editor", [] {
         Editor e;
         e.rows = std::make_unique<TClientDataSet>();
         e.rows->AddField("ime", FieldType::String, 40);
         e.rows->CreateDataSet();
         e.rows->Append();
         e.rows->Post();
         auto *grid = new TEditGrid(e.rows.get());
         e.top.reset(grid);
         grid->show();
         const QModelIndex cell = grid->model()->index(0, 0);
         grid->setCurrentIndex(cell);
         grid->edit(cell);
         QLineEdit *line = grid->viewport()->findChild<QLineEdit *>();
         e.editor = e.keys = e.mouse = line;
         e.text = [line] { return line ? line->text() : QStringLiteral("<no editor>"); };
         return e;
     }},
};

void rightClick(QWidget *mouse)
{
    const QPoint at = mouse->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, mouse->mapToGlobal(at));
    QCoreApplication::sendEvent(mouse, &e);
}

QMenu *shownMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Text data that counts how often it is asked for its text.
struct Counting : QMimeData
{
    mutable int asked = 0;
    QVariant answer;
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    QVariant retrieveData(const QString &, QMetaType) const override
    {
        ++asked;
        return answer;
    }
};

// The editor's menu as the right button opens it, open after the click
// (null: none, or one the click waited for, closed here).
QMenu *openMenu(QWidget *mouse)
{
    QTimer waited;
    waited.setSingleShot(true);
    QObject::connect(&waited, &QTimer::timeout, [] {
        if (QMenu *menu = shownMenu())
            menu->close();
    });
    waited.start(0);
    rightClick(mouse);
    waited.stop();
    return shownMenu();
}

// The ways a paste comes, and the clipboard each reads.
const struct
{
    const char *name;
    QClipboard::Mode mode;
    std::function<void(const Editor &)> paste;
} kWays[] = {
    {"keys", QClipboard::Clipboard,
     [](const Editor &e) { QTest::keySequence(e.keys, QKeySequence::keyBindings(QKeySequence::Paste).value(0)); }},
    {"menu", QClipboard::Clipboard,
     [](const Editor &e) {
         QMenu *menu = openMenu(e.mouse);
         ASSERT_NE(menu, nullptr);
         QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
         ASSERT_NE(paste, nullptr);
         paste->trigger();
         menu->close();
     }},
    {"middle button", QClipboard::Selection,
     [](const Editor &e) {
         // At the end of the text, as a click past it puts the cursor there.
         QTest::mouseClick(e.mouse, Qt::MiddleButton, {}, QPoint(e.mouse->width() - 2, e.mouse->height() / 2));
     }},
};

struct Paste : ::testing::Test
{
    static void SetUpTestSuite() { xdesktop::startDesktop(false); }
    void SetUp() override { FLOTAR_DESKTOP_READY(false); }
};

} // namespace

TEST_F(Paste, WhateverTheClipboardHoldsNothingCrashesAndTheTypedTextStays)
{
    QStringList told;
    RefusalToldHook = [&told](QWidget *, const QString &m) { told << m; };
    for (const auto &kind : kEditors) {
        for (const auto &way : kWays) {
            for (const clipboards::Hostile &clip : clipboards::kHostile) {
                SCOPED_TRACE(std::string(kind.name) + ", " + way.name + ", " + clip.name);
                Editor e = kind.make();
                ASSERT_NE(e.keys, nullptr);
                e.top->show();
                QTest::keySequence(e.keys, QKeySequence::keyBindings(QKeySequence::SelectAll).value(0));
                QTest::keyClicks(e.keys, e.typed);
                ASSERT_EQ(e.text(), e.shown);
                told.clear();

                clipboards::put(clip, way.mode);
                way.paste(e);
                EXPECT_EQ(e.text(), e.shown);
                // A drop of such data.
                if (QMimeData *data = e.drops ? clipboards::put(clip) : nullptr) {
                    EXPECT_FALSE(clipboards::dragAndDrop(e.mouse, data));
                    EXPECT_EQ(e.text(), e.shown);
                }
                EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();

                // A text on the clipboard is taken, read once, as one step
                // of the undo; and one dropped.
                QTest::keyClick(e.keys, Qt::Key_End); // a drag moves a line edit's cursor
                auto *text = new Counting;
                text->answer = e.pasted;
                QGuiApplication::clipboard()->setMimeData(text, way.mode);
                way.paste(e);
                EXPECT_EQ(e.text(), e.after);
                EXPECT_EQ(text->asked, 1);
                if (e.undoes) {
                    QTest::keySequence(e.keys, QKeySequence::keyBindings(QKeySequence::Undo).value(0));
                    EXPECT_EQ(e.text(), e.shown);
                }
                if (e.drops) {
                    Counting dropped;
                    dropped.answer = QStringLiteral("!");
                    const QString before = e.text();
                    EXPECT_TRUE(clipboards::dragAndDrop(e.mouse, &dropped));
                    EXPECT_EQ(e.text().size(), before.size() + 1) << e.text().toStdString();
                    EXPECT_EQ(dropped.asked, 1);
                }
            }
        }
    }
    RefusalToldHook = nullptr;
}

// A cell editor a grid's reload closes, or any editor whose window goes,
// while its menu is open: the menu goes with it.
TEST_F(Paste, AnEditorClosedWhileItsMenuIsOpenTakesTheMenuAlong)
{
    for (const auto &kind : kEditors) {
        SCOPED_TRACE(kind.name);
        Editor e = kind.make();
        e.top->show();
        QPointer<QWidget> editor = e.editor;
        if (e.editor == e.top.get())
            e.top.release(); // it goes by itself
        QTimer::singleShot(0, e.editor, &QObject::deleteLater);
        rightClick(e.mouse);
        const QPointer<QMenu> menu = shownMenu();
        ASSERT_TRUE(menu);
        QTRY_VERIFY_WITH_TIMEOUT(!editor, 60000);
        EXPECT_TRUE(!menu);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

// The clipboard's text is asked for once, whatever the data answers.
TEST_F(Paste, TheClipboardsTextIsReadOnce)
{
    const struct
    {
        const char *name;
        QVariant answer;
        const char *text;
    } cases[] = {
        {"text", QStringLiteral("46.05;14.5"), "46.05;14.5"},
        {"bytes", QByteArray("Žalec"), "Žalec"},
        {"nothing", QVariant(), ""},
        {"an empty text", QString(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Counting data;
        data.answer = c.answer;
        EXPECT_EQ(MimeText(&data), QString::fromUtf8(c.text));
        EXPECT_EQ(data.asked, 1);
    }
    EXPECT_EQ(MimeText(nullptr), QString());
}
