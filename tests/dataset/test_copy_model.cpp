/*
 * Tests record copying between datasets, bulk appending and replacing of rows, number and date
 * masks, and the grid model over a dataset. CopyRecordFields pairs fields by name without regard
 * to case and reports each field it cut or could not convert, leaving the record in edit.
 * AppendRowsFrom and ReplaceRowsFrom are checked against what posting row by row into the same
 * index would give. TDataSetModel follows the dataset's cursor both ways, refuses a cell text its
 * field could not hold whole, and can show a row being inserted before it is posted.
 */
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "copyrecordfields.h"
#include "datasetmodel.h"
#include "datetime.h"
#include "displayformat.h"

using namespace flotar;

namespace {
// Upper-case names here against lower-case ones in the destination, and lookups like "id" for
// "ID", show the name matching ignores case; "opis" and "only_src" stay null in the one posted
// row.
void reply(TClientDataSet &src)
{
    src.AddField("ID", FieldType::Integer);
    src.AddField("IDNAPRAVA", FieldType::String, 30);
    src.AddField("cas", FieldType::DateTime);
    src.AddField("dv", FieldType::Float);
    src.AddField("gkx", FieldType::String, 10);
    src.AddField("opis", FieldType::String, 50);
    src.AddField("only_src", FieldType::Integer);
    src.CreateDataSet();
    src.Append();
    src.FieldByName("id")->SetAsInteger(7);
    src.FieldByName("idnaprava")->SetAsString("123");
    src.FieldByName("cas")->SetAsDateTime(naive(QDate(2024, 1, 2), QTime(3, 4, 5, 678)));
    src.FieldByName("dv")->SetAsFloat(45.678);
    src.FieldByName("gkx")->SetAsString("x12");
    src.Post();
}
} // namespace

TEST(CopyRecordFields, MessagesAndCopies)
{
    TClientDataSet src, dst;
    dst.AddField("id", FieldType::Integer);
    dst.AddField("idnaprava", FieldType::String, 2);   // shorter: cut
    dst.AddField("Cas", FieldType::DateTime);
    dst.AddField("dv", FieldType::BCD, 15, 2);         // Float -> BCD rounded
    dst.AddField("gkx", FieldType::Integer);           // text that is no integer
    dst.AddField("opis", FieldType::String, 30);       // null stays null
    dst.AddField("only_dst", FieldType::Integer);
    dst.CreateDataSet();

    // Neither side is ready yet, and the source's message is the one given, so the source is
    // checked first.
    CopyResult r = CopyRecordFields(src, dst, true);
    EXPECT_EQ(r.status, CopyResult::SourceNotActive);
    EXPECT_EQ(r.message, "Src. Dataset is not active");
    reply(src);
    r = CopyRecordFields(src, dst, true);
    EXPECT_EQ(r.status, CopyResult::DestinationNotEditing);
    EXPECT_EQ(r.message, "Dst. Dataset is not in edit mode");

    // Append puts the destination in edit; the values set next show which fields the copy
    // overwrites and which it leaves alone.
    dst.Append();
    dst.FieldByName("opis")->SetAsString("old");
    dst.FieldByName("gkx")->SetAsInteger(5);
    dst.FieldByName("only_dst")->SetAsInteger(9);
    // With true the ID field is skipped (it stays null below); with false it is copied (7 further
    // on).
    r = CopyRecordFields(src, dst, true);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.message.isEmpty());
    // "x12" is no integer, so gkx keeps its old 5 and is listed, yet the copy as a whole still
    // counts as ok.
    EXPECT_EQ(r.failedFields, QStringList({"gkx"}));
    // "123" into a field of width 2 is stored as "12" and listed as cut.
    EXPECT_EQ(r.cutFields, QStringList({"idnaprava"})); // a reader that saves later must know
    EXPECT_TRUE(dst.FieldByName("id")->IsNull()); // skipped
    EXPECT_EQ(dst.FieldByName("idnaprava")->AsString(), "12");
    // The milliseconds of the source time survive into the destination.
    EXPECT_EQ(dst.FieldByName("cas")->AsDateTime().time().msec(), 678);
    // 45.678 into a BCD of scale 2 rounds to 45.68.
    EXPECT_EQ(dst.FieldByName("dv")->AsString(), "45.68");
    EXPECT_EQ(dst.FieldByName("gkx")->AsInteger(), 5);
    // A null source value overwrites the destination's "old" with null.
    EXPECT_TRUE(dst.FieldByName("opis")->IsNull());
    // A field with no counterpart in the source keeps its value.
    EXPECT_EQ(dst.FieldByName("only_dst")->AsInteger(), 9);
    dst.Post();

    // The same source copied with false into a new row brings ID 7 over; the row is then
    // cancelled.
    dst.Append();
    EXPECT_TRUE(CopyRecordFields(src, dst, false).ok());
    EXPECT_EQ(dst.FieldByName("id")->AsInteger(), 7);
    dst.Cancel();

    // Different structures afterwards are noticed.
    TClientDataSet other;
    // Here dv is text of width 10, so the float 45.678 arrives as the text "45.678"; the fields
    // are matched anew for each pair of datasets.
    other.AddField("dv", FieldType::String, 10);
    other.CreateDataSet();
    other.Append();
    EXPECT_TRUE(CopyRecordFields(src, other, true).ok());
    EXPECT_EQ(other.FieldByName("dv")->AsString(), "45.678");
}

// The value comes at the destination's scale, rounded: 1.2346 at scale 3 gives 1.235, not 1.234.
TEST(CopyRecordFields, DecimalTakesTheDestinationScale)
{
    TClientDataSet src, dst;
    src.AddField("z", FieldType::BCD, 15, 4);
    src.CreateDataSet();
    src.Append();
    src.FieldByName("z")->SetAsString("1.2346");
    src.Post();
    dst.AddField("z", FieldType::BCD, 10, 3);
    dst.CreateDataSet();
    dst.Append();
    EXPECT_TRUE(CopyRecordFields(src, dst, true).ok());
    EXPECT_EQ(dst.FieldByName("z")->AsString(), "1.235");
}

TEST(AppendRowsFrom, BulkAppendKeepsIndexOrderAndEndsOnTheLastRow)
{
    auto make = [](TClientDataSet &d) {
        d.AddField("ID", FieldType::Integer);
        d.AddField("uporabnik", FieldType::String, 20);
        d.AddField("cas", FieldType::DateTime);
        d.CreateDataSet();
    };
    TClientDataSet src, dst;
    make(src);
    make(dst);
    // The index orders by cas, and with cas named again as the third argument the rows come out
    // newest first, 14, 12, 09.
    dst.AddIndex("1", "cas", "cas");
    dst.SetIndexName("1");
    auto add = [](TClientDataSet &d, int id, int hour) {
        d.Append();
        d.FieldByName("ID")->SetAsInteger(id);
        d.FieldByName("uporabnik")->SetAsString("1001");
        d.FieldByName("cas")->SetAsDateTime(naive(QDate(2025, 12, 10), QTime(hour, 0)));
        d.Post();
    };
    add(dst, 1, 12);
    add(src, 2, 14); // newest first, as the history reply comes
    add(src, 3, 9);

    // With the second argument 0 the copies leave their ID out; without it the ID would be copied
    // too.
    ASSERT_TRUE(dst.AppendRowsFrom(src, 0));
    ASSERT_EQ(dst.RecordCount(), 3);
    // After the append the cursor is on the last row appended from the source, the 9:00 one.
    EXPECT_EQ(dst.FieldByName("cas")->AsDateTime().time(), QTime(9, 0)); // the last appended row
    QStringList hours;
    for (dst.First(); !dst.Eof(); dst.Next()) {
        hours << dst.FieldByName("cas")->AsDateTime().time().toString("hh");
        // In index order the second row is dst's own 12:00 row with ID 1; both copies have a null
        // ID.
        EXPECT_EQ(dst.FieldByName("ID")->IsNull(), hours.size() != 2) << "only the copies lose their ID";
    }
    EXPECT_EQ(hours, QStringList({"14", "12", "09"}));
    // The source keeps its rows.
    EXPECT_EQ(src.RecordCount(), 2);

    TClientDataSet other; // other fields: refused, nothing appended
    other.AddField("ID", FieldType::Integer);
    other.CreateDataSet();
    // A source whose fields differ from the destination's is refused whole, so the count stays 3.
    EXPECT_FALSE(dst.AppendRowsFrom(other));
    EXPECT_EQ(dst.RecordCount(), 3);

    // Replacing leaves what emptying, merging and appending would: src's rows
    // only, as new changes, the cursor on the last one; also over more rows
    // than it had and down to none.
    for (int rows : {2, 5, 0}) {
        src.EmptyDataSet();
        for (int i = 0; i < rows; ++i)
            add(src, 10 + i, 20 - i);
        TClientDataSet expected;
        make(expected);
        expected.AddIndex("1", "cas", "cas");
        expected.SetIndexName("1");
        // The expected state is built by appending into a fresh dataset with the same index, so
        // cursor, order and values can be compared row by row.
        ASSERT_TRUE(expected.AppendRowsFrom(src, 0));
        ASSERT_TRUE(dst.ReplaceRowsFrom(src, 0));
        ASSERT_EQ(dst.RecordCount(), rows);
        // Only the new rows count as changes; the rows replaced leave no change behind.
        EXPECT_EQ(dst.ChangeCount(), rows);
        EXPECT_EQ(dst.RecNo(), expected.RecNo());
        for (dst.First(), expected.First(); !dst.Eof(); dst.Next(), expected.Next())
            for (const char *f : {"ID", "uporabnik", "cas"})
                EXPECT_EQ(dst.FieldByName(f)->AsString(), expected.FieldByName(f)->AsString()) << rows << f;
    }
    // Replacing refuses a source of other fields just as appending does.
    EXPECT_FALSE(dst.ReplaceRowsFrom(other));
}

TEST(AppendRowsFrom, AnAutoIncrementIdLeftOutOfTheCopyIsNumberedAsPostingWould)
{
    // The source's ID is a plain integer; here it is auto-increment.
    TClientDataSet src, dst;
    src.AddField("ID", FieldType::Integer);
    dst.AddField("ID", FieldType::AutoInc);
    for (TClientDataSet *d : {&src, &dst}) {
        d->AddField("cas", FieldType::Integer);
        d->CreateDataSet();
    }
    for (int i = 0; i < 2; ++i) {
        src.Append();
        src.FieldByName("ID")->SetAsInteger(70 + i);
        src.FieldByName("cas")->SetAsInteger(i);
        src.Post();
    }
    dst.Append();
    // Posting numbers the empty row 1; its null cas shows as "1:".
    dst.Post(); // numbered 1 by posting
    const auto ids = [&dst] {
        QStringList out;
        for (dst.First(); !dst.Eof(); dst.Next())
            out << dst.FieldByName("ID")->AsString() + ":" + dst.FieldByName("cas")->AsString();
        return out;
    };
    ASSERT_TRUE(dst.AppendRowsFrom(src, 0));
    // The two copies are numbered 2 and 3, as two posts would number them, and the source's 70 and
    // 71 are dropped.
    EXPECT_EQ(ids(), QStringList({"1:", "2:0", "3:1"}));
    // Replacing numbers on, as emptying and appending would; the rows keep
    // their numbers when more are appended.
    ASSERT_TRUE(dst.ReplaceRowsFrom(src, 0));
    ASSERT_TRUE(dst.AppendRowsFrom(src, 0));
    // After replacing, numbering goes on at 4 rather than starting again at 1, and the next append
    // takes 6 and 7.
    EXPECT_EQ(ids(), QStringList({"4:0", "5:1", "6:0", "7:1"}));
    // Copying the ID would put a plain integer into the auto-increment field, so the append is
    // refused.
    EXPECT_FALSE(dst.AppendRowsFrom(src)) << "an ID copied must have the same type";
}

TEST(DisplayFormat, Masks)
{
    // The leading comma asks for thousands separators; -0.001 at two places prints "0.00" with no
    // sign, a trailing point with no digits rounds 999.9 to "1,000" with no point, and "#.##"
    // drops the leading zero of 0.5.
    const struct { const char *mask; double v; const char *out; } numbers[] = {
        {",##0", 1234567.6, "1,234,568"}, {",##0.00", 1234.5, "1,234.50"}, {",##0.00", -0.001, "0.00"},
        {",##0.", 999.9, "1,000"}, {",##0.##", 12.5, "12.5"}, {",##0.##", 12, "12"}, {",##0.##", 0.126, "0.13"},
        {"0.000", 3.14159, "3.142"}, {"#.##", 0.5, ".5"}, {",##0", -1234, "-1,234"},
    };
    for (const auto &c : numbers)
        EXPECT_EQ(formatNumberMask(c.mask, c.v), c.out) << c.mask << " " << c.v;
    const QDateTime t = naive(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
    // "nn" is minutes, "mm" after an hour is minutes too ("7:08") but the month in a date
    // ("05.03"); "zzz" pads the 12 ms to "012", and quoted text comes out as written.
    const struct { const char *mask, *out; } times[] = {
        {"hh:nn:ss", "07:08:09"}, {"hh:nn", "07:08"}, {"h:mm", "7:08"}, {"dd.mm.yyyy", "05.03.2024"},
        {"d.m.yy hh:nn:ss.zzz", "5.3.24 07:08:09.012"}, {"'ura' hh", "ura 07"},
    };
    for (const auto &c : times)
        EXPECT_EQ(formatDateTimeMask(c.mask, t), c.out) << c.mask;
}

TEST(DataSetModel, RowsColumnsFormatsAndCurrentRow)
{
    TClientDataSet ds;
    ds.AddField("id", FieldType::Integer);
    ds.AddField("cas", FieldType::DateTime);
    ds.AddField("dv", FieldType::Float)->SetDisplayFormat(",##0.00");
    ds.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(i);
        ds.FieldByName("cas")->SetAsDateTime(naive(QDate(2024, 1, i), QTime(10, i)));
        ds.FieldByName("dv")->SetAsFloat(1000.0 * i);
        ds.Post();
    }
    TDataSetModel model(&ds);
    // Without columns set, the model has one column per field in field order, and a cell uses its
    // field's display format.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), "2,000.00");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "cas");

    // Each column names a field, a title and a mask; the mask replaces the field's own format, and
    // a column whose field does not exist is still counted but gives no data.
    model.setColumns({{"dv", "hitrost", ""}, {"cas", "", "hh:nn:ss"}, {"missing", "", ""}});
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "hitrost");
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "10:01:00");
    EXPECT_FALSE(model.data(model.index(0, 2)).isValid());

    int resets = 0, current = -2;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &TDataSetModel::currentRowChanged, [&](int r) { current = r; });
    // Setting the index resets the model, and with id named again as the third argument the order
    // is id descending, so row 0 now holds 3,000.00.
    ds.AddIndex("1", "id", "id");
    ds.SetIndexName("1");
    EXPECT_GE(resets, 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "3,000.00");
    // Choosing model row 2 moves the dataset to id 1 and reports row 2; moving the dataset to its
    // first row reports row 0 back to the model.
    model.setCurrentRow(2);
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 1);
    EXPECT_EQ(current, 2);
    ds.First();
    EXPECT_EQ(current, 0);
    EXPECT_EQ(model.currentRow(), 0);

    model.setEditable(true);
    EXPECT_TRUE(model.setData(model.index(1, 0), "12.5"));
    EXPECT_EQ(ds.FieldByName("dv")->AsFloat(), 12.5);
    // A text that is no number is refused, and the dataset is left browsing, not in edit.
    EXPECT_FALSE(model.setData(model.index(1, 0), "abc"));
    EXPECT_EQ(ds.State(), DataSetState::Browse);
}

// A grid cell takes a text its field holds whole or not at all: a text
// field would cut a longer one, and the cut text would be stored unseen.
TEST(DataSetModel, TextLongerThanItsFieldIsRefusedNotCut)
{
    TClientDataSet ds;
    ds.AddField("ime", FieldType::String, 5);
    ds.AddField("kod", FieldType::FixedChar, 3);
    ds.AddField("opis", FieldType::String); // no width given: 20
    ds.AddField("memo", FieldType::Memo);
    ds.AddField("st", FieldType::Integer);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ime")->SetAsString("staro");
    ds.FieldByName("kod")->SetAsString("abc");
    ds.FieldByName("opis")->SetAsString("opis");
    ds.FieldByName("memo")->SetAsString("m");
    ds.FieldByName("st")->SetAsInteger(1);
    ds.Post();
    TDataSetModel model(&ds);
    model.setEditable(true);
    // A text field's width is its limit; a memo, a number field and a column past the last have no
    // limit, given as 0.
    EXPECT_EQ(model.columnRule(0).maxLength, 5);
    EXPECT_EQ(model.columnRule(1).maxLength, 3);
    EXPECT_EQ(model.columnRule(2).maxLength, 20);
    EXPECT_EQ(model.columnRule(3).maxLength, 0);
    EXPECT_EQ(model.columnRule(4).maxLength, 0);
    EXPECT_EQ(model.columnRule(9).maxLength, 0);
    QStringList told;
    QObject::connect(&model, &TDataSetModel::valueRefused, [&](const QString &m) { told << m; });

    struct Case { int column; QString text; bool stored; QString kept; };
    const Case cases[] = {
        {0, "Nova", true, "Nova"},
        {0, "Novak", true, "Novak"},       // exactly the width
        {0, "Novaki", false, "Novak"},     // one over: not "Novak" by a cut
        {0, QString(300, 'x'), false, "Novak"},
        {0, QString::fromUtf8("Žnidaršič"), false, "Novak"},
        {1, "xy", true, "xy"},
        {1, "wxyz", false, "xy"},
        {2, QString(20, 'o'), true, QString(20, 'o')},
        {2, QString(21, 'o'), false, QString(20, 'o')},
        {3, QString(5000, 'm'), true, QString(5000, 'm')}, // a memo has no width
        {4, "12345678901234567890", false, "1"},           // numbers: the type refuses
    };
    // For each case, a refused text leaves the old value, leaves the dataset browsing and sends
    // exactly one message; a stored text sends none.
    for (const Case &c : cases) {
        told.clear();
        EXPECT_EQ(model.setData(model.index(0, c.column), c.text), c.stored) << c.column << " " << c.text.size();
        EXPECT_EQ(ds.Fields(c.column)->AsString(), c.kept) << c.column << " " << c.text.size();
        EXPECT_EQ(ds.State(), DataSetState::Browse); // a refusal leaves no row in edit
        EXPECT_EQ(told.size(), c.stored ? 0 : 1) << c.column << " " << c.text.size(); // and is told
    }
    told.clear();
    model.setData(model.index(0, 0), "Novaki");
    // The message gives the field's name, its width and the number of characters entered.
    EXPECT_EQ(told, QStringList{"Polje »ime« sprejme največ 5 znakov, vpisanih je 6."});

    // A value that fits, in a row whose post fails: told, not dropped unseen.
    told.clear();
    // A BeforePost that throws makes the post fail: the model returns false, passes the
    // exception's text on, and puts back the old value.
    ds.BeforePost = [](TClientDataSet &, DataSetState) { throw EDatabaseError(QStringLiteral("zavrnjeno")); };
    EXPECT_FALSE(model.setData(model.index(0, 0), "Nova"));
    EXPECT_EQ(told, QStringList{"zavrnjeno"});
    EXPECT_EQ(ds.FieldByName("ime")->AsString(), "Novak");
    EXPECT_EQ(ds.State(), DataSetState::Browse);
}

// A row being inserted shows at its place; leaving it for another row posts
// it and lands on the row asked for, whether the post put it before that
// row or (ordered by an index, or filtered out) elsewhere.
TEST(DataSetModel, InsertedRowShowsAtItsPlaceUntilPosted)
{
    struct Case
    {
        const char *name;
        const char *index;  // "" natural order
        const char *filter; // ""
        int target;         // model row clicked while inserting
        int wantId;         // the row the cursor lands on
    } cases[] = {
        {"natural order, a later row", "", "", 4, 40},
        {"natural order, an earlier row", "", "", 0, 10},
        {"an index puts the new row last", "id", "", 3, 30},
        {"the filter hides the new row", "", "id<>99", 4, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet ds;
        ds.AddField("id", FieldType::Integer);
        ds.CreateDataSet();
        for (int id : {10, 20, 30, 40}) {
            ds.Append();
            ds.FieldByName("id")->SetAsInteger(id);
            ds.Post();
        }
        if (*c.index) {
            ds.AddIndex("1", c.index);
            ds.SetIndexName("1");
        }
        if (*c.filter) {
            ds.SetFilter(c.filter);
            ds.SetFiltered(true);
        }
        TDataSetModel model(&ds);
        model.setShowsInsertedRow(true);
        model.setEditable(true);
        // Inserting at id 30 puts the new row at model row 2 and pushes 30 down to row 3.
        ds.SetRecNo(3); // id 30
        ds.Insert();
        ds.FieldByName("id")->SetAsInteger(99);
        ASSERT_EQ(model.rowCount(), 5);
        EXPECT_EQ(model.insertedRow(), 2);
        EXPECT_EQ(model.currentRow(), 2);
        EXPECT_EQ(model.data(model.index(2, 0)).toString(), "99");
        EXPECT_EQ(model.data(model.index(3, 0)).toString(), "30");
        // The target is a model row counted with the inserted row in place (10, 20, 99, 30, 40);
        // after the post the cursor lands on the row that target named, wherever the new row went.
        model.setCurrentRow(c.target);
        EXPECT_EQ(ds.State(), DataSetState::Browse);
        EXPECT_EQ(ds.FieldByName("id")->AsInteger(), c.wantId);
        EXPECT_EQ(model.insertedRow(), -1);
        // Once posted, the inserted row no longer shows apart, so the count is the dataset's own:
        // 4 when the filter hides 99, 5 otherwise.
        EXPECT_EQ(model.rowCount(), ds.RecordCount());
    }

    // Without the switch only stored rows show; a cancel takes the row away.
    TClientDataSet ds;
    ds.AddField("id", FieldType::Integer);
    ds.CreateDataSet();
    // Two models over one dataset: only the one with the switch counts the appended row that is
    // not yet posted.
    TDataSetModel plain(&ds), shows(&ds);
    shows.setShowsInsertedRow(true);
    ds.Append();
    EXPECT_EQ(plain.rowCount(), 0);
    EXPECT_EQ(shows.rowCount(), 1);
    ds.Cancel();
    EXPECT_EQ(shows.rowCount(), 0);
}
