/*
 * Checks how the dataset cursor moves and how it edits rows. It covers Bof and Eof at both ends of
 * the rows, record numbers, insert, edit, cancel and delete with bookmarks, the BeforePost and
 * AfterPost hooks, batched change signals and copying then closing. Each test builds its rows with
 * the fill helper and reads the order back with the names helper. The names helper moves the
 * cursor itself, so a test that calls it must position the cursor again before reading a single
 * row.
 */
#include <gtest/gtest.h>

#include "clientdataset.h"


using namespace flotar;

namespace {
// Declares an integer "id" and a 20-wide "name", opens the dataset, then appends one posted row
// per name with ids counting from 1. For {"a","b","c"} the rows are 1/a, 2/b, 3/c, and an empty
// list leaves an open dataset with no rows.
void fill(TClientDataSet &ds, std::initializer_list<const char *> names)
{
    ds.AddField("id", FieldType::Integer);
    ds.AddField("name", FieldType::String, 20);
    ds.CreateDataSet();
    int id = 1;
    for (const char *n : names) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(id++);
        ds.FieldByName("name")->SetAsString(n);
        ds.Post();
    }
}
// Walks from First until Eof, so it returns the names in row order. It leaves the cursor on the
// last row with Eof true, which later lines in the tests depend on.
QStringList names(TClientDataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("name")->AsString();
    return out;
}
} // namespace

TEST(Cursor, BofAndEof)
{
    TClientDataSet ds;
    fill(ds, {"a", "b", "c"});
    ds.First();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    ds.Prior(); // stays on the first row
    EXPECT_TRUE(ds.Bof());
    // Prior on the first row keeps the record number at 1; it does not go to 0.
    EXPECT_EQ(ds.RecNo(), 1);
    ds.Next();
    EXPECT_FALSE(ds.Bof());
    EXPECT_EQ(ds.RecNo(), 2);
    ds.Last();
    EXPECT_TRUE(ds.Eof());
    ds.Next(); // stays on the last row
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "c");
    ds.Prior();
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 2);
    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "c");
    ds.SetRecNo(9); // ignored
    EXPECT_EQ(ds.RecNo(), 3);

    TClientDataSet empty;
    fill(empty, {});
    empty.First();
    EXPECT_TRUE(empty.Bof());
    EXPECT_TRUE(empty.Eof());
    // A dataset with no rows is at Bof and at Eof together, has record number 0, and its fields
    // read as null.
    EXPECT_EQ(empty.RecNo(), 0);
    EXPECT_TRUE(empty.FieldByName("name")->IsNull());
}

TEST(Cursor, EditingInsertDeleteAndBookmarks)
{
    TClientDataSet ds;
    fill(ds, {"a", "b", "c"});
    ds.SetRecNo(2);
    const auto mark = ds.GetBookmark();
    ds.Insert();
    ds.FieldByName("name")->SetAsString("x");
    ds.Post();
    // Insert puts the new row before the current row 2, so "x" becomes row 2 and "b" moves to row
    // 3.
    EXPECT_EQ(names(ds), QStringList({"a", "x", "b", "c"}));
    // The bookmark follows the row and not the position: it still finds "b" even though "b" is now
    // row 3.
    EXPECT_TRUE(ds.GotoBookmark(mark));
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "b");
    ds.Edit();
    ds.FieldByName("name")->SetAsString("B");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "b");
    ds.Edit();
    ds.FieldByName("name")->SetAsString("B");
    ds.Next(); // moving posts the edit
    EXPECT_EQ(ds.State(), DataSetState::Browse);
    EXPECT_EQ(names(ds), QStringList({"a", "x", "B", "c"}));
    ds.SetRecNo(2);
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "B"); // the next row becomes current
    EXPECT_FALSE(ds.BookmarkValid(0));
    ds.Last();
    // The cursor is on the last row, "c". Deleting it moves the cursor to the new last row, "B",
    // and leaves two rows.
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("name")->AsString(), "B");
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    // Delete on an empty dataset throws; it does not do nothing quietly.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(Cursor, HooksSeeTheStateAndCanStopAPost)
{
    TClientDataSet ds;
    fill(ds, {"a"});
    std::vector<DataSetState> before, after;
    // BeforePost runs while the dataset is still in Insert or Edit. It receives that state, and a
    // throw from it refuses the post.
    ds.BeforePost = [&](TClientDataSet &d, DataSetState s) {
        before.push_back(s);
        EXPECT_EQ(d.State(), s);
        if (d.FieldByName("name")->AsString() == "bad")
            throw EDatabaseError("refused");
    };
    ds.AfterPost = [&](TClientDataSet &d, DataSetState s) {
        after.push_back(s);
        EXPECT_EQ(d.State(), DataSetState::Browse);
    };
    ds.Append();
    ds.FieldByName("name")->SetAsString("b");
    ds.Post();
    ds.Edit();
    ds.FieldByName("name")->SetAsString("bad");
    EXPECT_THROW(ds.Post(), EDatabaseError);
    // The refused post leaves the record in Edit with the typed value, so Cancel is still needed
    // to drop it.
    EXPECT_EQ(ds.State(), DataSetState::Edit);
    ds.Cancel();
    // Both attempts reached BeforePost, but only the accepted insert reached AfterPost.
    EXPECT_EQ(before, (std::vector<DataSetState>{DataSetState::Insert, DataSetState::Edit}));
    EXPECT_EQ(after, (std::vector<DataSetState>{DataSetState::Insert}));
    ds.SetTag(1);
    EXPECT_EQ(ds.Tag(), 1);
}

TEST(Cursor, DisableControlsBatchesNotifications)
{
    TClientDataSet ds;
    fill(ds, {"a", "b"});
    int changed = 0, rows = 0;
    QObject::connect(&ds, &TClientDataSet::changed, [&] { ++changed; });
    QObject::connect(&ds, &TClientDataSet::rowChanged, [&] { ++rows; });
    // The calls nest: two disables need two enables before any signal is sent again.
    ds.DisableControls();
    ds.DisableControls();
    for (int i = 0; i < 10; ++i) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(i);
        ds.Post();
        ds.First();
        ds.Edit();
        ds.FieldByName("name")->SetAsString(QString::number(i));
        ds.Post();
    }
    ds.EnableControls();
    // The first EnableControls only lowers the count, so nothing is emitted yet. The second one
    // sends a single changed signal for all twenty posts, and it sends no rowChanged.
    EXPECT_EQ(changed, 0);
    ds.EnableControls();
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(rows, 0);
    ds.Edit();
    ds.FieldByName("name")->SetAsString("z");
    ds.Post();
    EXPECT_EQ(rows, 1);
}

TEST(Cursor, CopyFromAndClose)
{
    TClientDataSet src;
    fill(src, {"a", "b"});
    TClientDataSet dst;
    dst.CopyFrom(src);
    EXPECT_EQ(names(dst), QStringList({"a", "b"}));
    dst.Close();
    EXPECT_FALSE(dst.Active());
    EXPECT_EQ(dst.FieldCount(), 0); // fields came from the source, not declared
    src.Close();
    // A declared dataset keeps its two fields after Close, unlike the copy, but any cursor move on
    // it now throws.
    EXPECT_EQ(src.FieldCount(), 2);
    EXPECT_THROW(src.First(), EDatabaseError);
}
