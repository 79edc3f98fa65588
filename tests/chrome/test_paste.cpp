// Pastes and drops into the editors that take them themselves (a memo with a
// rule, the message text, a line edit and an editable combo box with a rule,
// a grid's cell editor): whatever the clipboard holds, nothing crashes,
// nothing is inserted and what was typed stays; a text on it is taken, and
// undo takes it back alone.
// Meant to run under the sanitizers too: a reader that asks vanished data
// again fails there.
#include "clipboards.h"
#include "testapp.h"
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "editgrid.h"
#include "fieldrule.h"
#include "ruleedit.h"
#include "textlimit.h"

#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>

using namespace flotar;

namespace {

// One editor as the user meets it: keys go to keys, drops to drops (none:
// not tried), the text is text().
struct Editor
{
    std::unique_ptr<TClientDataSet> rows; // a grid's
    std::unique_ptr<QWidget> top;
    QWidget *keys = nullptr;
    QWidget *drops = nullptr;
    std::function<QString()> text;
};

Editor memo(QPlainTextEdit *m, const FieldRule &rule)
{
    BindRule(m, rule);
    Editor e;
    e.top.reset(m);
    e.keys = m;
    e.drops = m->viewport();
    e.text = [m] { return m->toPlainText(); };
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
         e.keys = e.drops = line;
         e.text = [line] { return line->text(); };
         return e;
     }},
    {"combo box", [] {
         auto *box = new QComboBox;
         box->setEditable(true);
         BindRule(box, FieldRule::text("skupina", QStringLiteral("skupina"), 40));
         Editor e;
         e.top.reset(box);
         e.keys = box;
         e.drops = box->lineEdit();
         e.text = [box] { return box->currentText(); };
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
         e.keys = e.drops = line;
         e.text = [line] { return line ? line->text() : QStringLiteral("<no editor>"); };
         return e;
     }},
};

void paste(QWidget *keys)
{
    QTest::keySequence(keys, QKeySequence::keyBindings(QKeySequence::Paste).value(0));
}

} // namespace

TEST(Paste, WhateverTheClipboardHoldsNothingCrashesAndTheTypedTextStays)
{
    ensureApplication("test_paste");
    QStringList told;
    RefusalToldHook = [&told](QWidget *, const QString &m) { told << m; };
    for (const auto &kind : kEditors) {
        for (const clipboards::Hostile &clip : clipboards::kHostile) {
            SCOPED_TRACE(std::string(kind.name) + ", " + clip.name);
            Editor e = kind.make();
            ASSERT_NE(e.keys, nullptr);
            e.top->show();
            QTest::keyClicks(e.keys, QStringLiteral("vpisano"));
            ASSERT_EQ(e.text(), QStringLiteral("vpisano"));
            told.clear();

            clipboards::put(clip);
            paste(e.keys);
            EXPECT_EQ(e.text(), QStringLiteral("vpisano"));
            // A drop of such data.
            if (QMimeData *data = clipboards::put(clip)) {
                EXPECT_FALSE(clipboards::dragAndDrop(e.drops, data));
                EXPECT_EQ(e.text(), QStringLiteral("vpisano"));
            }
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();

            // A text on the clipboard is taken, as one step of the undo, and
            // one dropped.
            QTest::keyClick(e.keys, Qt::Key_End); // a drag moves a line edit's cursor
            QGuiApplication::clipboard()->setText(QStringLiteral(" in prilepljeno"));
            paste(e.keys);
            EXPECT_EQ(e.text(), QStringLiteral("vpisano in prilepljeno"));
            QTest::keySequence(e.keys, QKeySequence::keyBindings(QKeySequence::Undo).value(0));
            EXPECT_EQ(e.text(), QStringLiteral("vpisano"));
            QMimeData dropped;
            dropped.setText(QStringLiteral("!"));
            EXPECT_TRUE(clipboards::dragAndDrop(e.drops, &dropped));
            EXPECT_EQ(e.text().size(), 8) << e.text().toStdString();
        }
    }
    RefusalToldHook = nullptr;
}

// The clipboard's text is asked for once, whatever the data answers.
TEST(Paste, TheClipboardsTextIsReadOnce)
{
    ensureApplication("test_paste");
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
