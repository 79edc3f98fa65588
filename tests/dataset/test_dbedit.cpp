// The line edit bound to a field: what it shows, when typed text reaches the
// field, and that it never posts nor leaks typing into another edit. The pick
// list over a dataset: its rows read afresh, the key it holds, the cursor it
// moves and its close-up.
#include "clientdataset.h"
#include "dblookupcombo.h"
#include "dbedit.h"
#include "ruleedit.h"
#include "testapp.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace flotar;

namespace {

class DBEdit : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication("test_dbedit");
    }
    void SetUp() override
    {
        ds.AddField(QStringLiteral("id"), FieldType::Integer);
        ds.AddField(QStringLiteral("name"), FieldType::String, 10);
        ds.AddField(QStringLiteral("n"), FieldType::Integer);
        ds.CreateDataSet();
        for (int i = 1; i <= 2; ++i) {
            ds.Append();
            ds.FieldByName(QStringLiteral("id"))->SetAsInteger(i);
            ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("row %1").arg(i));
            ds.Post();
        }
        ds.First();
        edit.setField(&ds, QStringLiteral("name"));
    }
    void type(const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&edit, &press);
        }
    }
    void leave()
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
    }
    QString name() const { return ds.FieldByName(QStringLiteral("name"))->AsString(); }

    TClientDataSet ds;
    TDBEdit edit;
};

} // namespace

TEST_F(DBEdit, ShowsTheCurrentRowAndFollowsTheCursor)
{
    EXPECT_EQ(edit.text(), QStringLiteral("row 1"));
    // The field's width is its rule's: a longer text is refused whole, not cut.
    ASSERT_NE(BoundRule(&edit), nullptr);
    EXPECT_EQ(BoundRule(&edit)->maxLength, 10);
    ds.Next();
    EXPECT_EQ(edit.text(), QStringLiteral("row 2"));
    ds.Edit();
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("other"));
    ds.Post();
    EXPECT_EQ(edit.text(), QStringLiteral("other"));
    ds.EmptyDataSet();
    EXPECT_EQ(edit.text(), QString());
}

TEST_F(DBEdit, TypingEditsTheRecordWhichTakesTheTextOnLeavingOrPostingButNeverPosts)
{
    type(QStringLiteral("'x"));
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    EXPECT_TRUE(edit.pending());
    EXPECT_EQ(name(), QStringLiteral("row 1")); // still only typed
    leave();
    EXPECT_EQ(name(), QStringLiteral("row 1'x"));
    EXPECT_EQ(ds.State(), DataSetState::Edit); // not posted

    type(QStringLiteral("y"));
    ds.Post(); // takes the typing on its way
    EXPECT_EQ(ds.TextAt(0, 1), QStringLiteral("row 1'xy"));
    EXPECT_FALSE(edit.pending());

    type(QStringLiteral("z"));
    ds.Cancel();
    EXPECT_EQ(edit.text(), QStringLiteral("row 1'xy"));
}

TEST_F(DBEdit, PendingTypingStaysOutOfALaterEditAndOutOfNumbersItCannotBe)
{
    type(QStringLiteral("!"));
    // Another writer ends the edit and starts its own rows without a signal
    // reaching the edit in between.
    ds.DisableControls();
    ds.Cancel();
    ds.Append();
    ds.FieldByName(QStringLiteral("id"))->SetAsInteger(3);
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("row 3"));
    ds.Post();
    ds.EnableControls();
    EXPECT_EQ(ds.TextAt(2, 1), QStringLiteral("row 3"));
    EXPECT_EQ(edit.text(), QStringLiteral("row 3"));

    TDBEdit number;
    number.setField(&ds, QStringLiteral("n"));
    for (const QChar c : QStringLiteral("1a")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&number, &press);
    }
    EXPECT_THROW(number.updateRecord(), EDatabaseError);
    EXPECT_TRUE(number.pending()); // kept for correcting
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("n"))->IsNull());
}

TEST_F(DBEdit, PickListHoldsTheKeyOfTheChosenRowAndMovesTheCursor)
{
    TDBLookupCombo pick;
    pick.setLookup(&ds, QStringLiteral("id"), QStringLiteral("name"));
    pick.setMovesCursor(true);
    int closed = 0;
    QObject::connect(&pick, &TDBLookupCombo::closeUp, [&closed] { ++closed; });
    EXPECT_EQ(pick.count(), 2);
    EXPECT_TRUE(pick.text().isEmpty());

    // A row added later is offered: the list reads the rows each time.
    ds.Append();
    ds.FieldByName(QStringLiteral("id"))->SetAsInteger(3);
    ds.FieldByName(QStringLiteral("name"))->SetAsString(QStringLiteral("row 3"));
    ds.Post();
    ds.First();
    ASSERT_TRUE(pick.choose(QStringLiteral("3")));
    EXPECT_EQ(pick.text(), QStringLiteral("3"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("row 3"));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(pick.model()->columnCount(), 2); // the key, then the list field

    // A key no row has is kept as typed; choosing it is refused.
    pick.setText(QStringLiteral("17"));
    pick.refreshItems();
    EXPECT_EQ(pick.text(), QStringLiteral("17"));
    EXPECT_FALSE(pick.choose(QStringLiteral("17")));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("id"))->AsInteger(), 3);

    // Closing the drop-down without a choice closes up too, after the event loop.
    pick.hidePopup();
    EXPECT_EQ(closed, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(closed, 2);
}
