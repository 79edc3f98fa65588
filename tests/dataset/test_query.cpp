/*
 * Exercises filtering, indexing, locating and aggregating in TClientDataSet on one six-row fixture
 * built by history, whose last row is null except for its id. Each test fills a dataset, drives it
 * through the same cursor calls a caller would make, and reads the visible rows back as an id list
 * through ids. Expected lists are written in view order, so each one checks both which rows pass
 * and the order they come in.
 */
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datetime.h"

#include <functional>

using namespace flotar;

namespace {

// A small history: id, device, time, speed, place, digital input.
void history(TClientDataSet &ds)
{
    ds.AddField("id", FieldType::Integer);
    ds.AddField("uporabnik", FieldType::String, 20);
    ds.AddField("cas", FieldType::DateTime);
    ds.AddField("dv", FieldType::BCD, 15, 2);
    ds.AddField("kraj1", FieldType::String, 100);
    ds.AddField("izhod1", FieldType::Integer);
    ds.CreateDataSet();
    // The rows pair names that differ only in case (A1/a1, B2/b2) and put times one second either
    // side of 08:00 and 16:00, so case rules and inclusive time bounds both show up in the
    // results.
    const struct { const char *dev, *cas; double dv; const char *kraj; int iz; } rows[] = {
        {"A1", "01.02.2024 07:59:59", 0, "Ljubljana", 0},
        {"a1", "01.02.2024 08:00:00", 50, "Maribor", 1},
        {"B2", "01.02.2024 12:30:00", 90.5, "Novo mesto", 1},
        {"b2", "02.02.2024 16:00:00", 10, "ljubljana center", 0},
        {"C3", "02.02.2024 16:00:01", 120, "Koper", 1},
    };
    // These rows take ids 1 to 5, and the loop leaves id at 6 for the extra row after it.
    int id = 1;
    for (const auto &r : rows) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(id++);
        ds.FieldByName("uporabnik")->SetAsString(r.dev);
        ds.FieldByName("cas")->SetAsString(r.cas);
        ds.FieldByName("dv")->SetAsFloat(r.dv);
        ds.FieldByName("kraj1")->SetAsString(r.kraj);
        ds.FieldByName("izhod1")->SetAsInteger(r.iz);
        ds.Post();
    }
    // This row supplies the null cases below: ascending indexes put it first, descending ones
    // last, and neither a like nor its negation selects it.
    ds.Append(); // a row of nulls but the id
    ds.FieldByName("id")->SetAsInteger(id);
    ds.Post();
}

// Walks the current view from First to Eof, so the cursor ends past the last row; an empty view
// gives an empty string.
QString ids(TClientDataSet &ds)
{
    QStringList out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out << ds.FieldByName("id")->AsString();
    return out.join(',');
}

} // namespace

TEST(Filter, Language)
{
    TClientDataSet ds;
    history(ds);
    // Filtering is switched on once, and each SetFilter below takes effect at once without
    // switching it again.
    ds.SetFiltered(true);
    // The " + 5" case is pointer arithmetic that skips the leading " and ", leaving "izhod1=1 and
    // ( (DV>'50') ) ": izhod1=1 keeps 2,3,5 and dv>50 keeps 90.5 and 120, so 3,5. Row 2's dv is
    // exactly 50 and fails the strict comparison.
    const struct { const char *filter, *ids; } cases[] = {
        {"", "1,2,3,4,5,6"},
        {"id=3", "3"},
        {"id<>3", "1,2,4,5,6"},
        {"id<3", "1,2"},
        {"id>3", "4,5,6"},
        {"id<=3", "1,2,3"},
        {"id>=5", "5,6"},
        {"DV>'50'", "3,5"},                                   // quoted number takes the field's type
        {" and izhod1=1 and ( (DV>'50') ) " + 5, "3,5"},
        {"izhod1=1 and ((dv<'100') or (kraj1 like '%per'))", "2,3,5"},
        {"kraj1 like '%jub%'", "1,4"},
        {"kraj1 like 'Ljub%'", "1"},
        {"kraj1 like '_oper'", "5"},
        {"upper(kraj1) like '%LJUB%'", "1,4"},
        {"not (kraj1 like '%jub%')", "2,3,5,6"},               // a null does not match either way
        {"uporabnik='a1' or uporabnik='b2'", "2,4"},
        {"uporabnik=a1", ""},                                  // unquoted: a field name, see errors
        {"Time(cas)>='08:00' and Time(cas)<='16:00'", "2,3,4"},
        {"Time(cas)>='08:00:00' and Time(cas)<='16:00:00'", "2,3,4"},
        {"cas>='01.02.2024 12:30:00' and cas<'02.02.2024 16:00:01'", "3,4"},
        {"cas>='02.02.2024'", "4,5"},
        {"id=1 or id=2 and dv>0", "1,2"},                      // and binds tighter
        {"(id=1 or id=2) and dv>0", "2"},
        {"kraj1 is null", "6"},
        {"dv*2>100 and dv+1<100", "3"},
    };
    for (const auto &c : cases) {
        // This text is refused, because a1 is read as a field name; its error is checked in the
        // next test.
        if (QString(c.filter) == "uporabnik=a1")
            continue;
        QString err;
        EXPECT_TRUE(ds.SetFilter(c.filter, &err)) << c.filter << ": " << err.toStdString();
        EXPECT_EQ(ids(ds), c.ids) << c.filter;
    }
    // Numbers unquoted against a text field compare as text (the group filter's ids).
    ds.SetFilter("uporabnik=1");
    // No device is the text "1", so nothing passes.
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.SetFiltered(false);
    // Switching the filter off brings all six rows back without clearing the filter text.
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST(Filter, SyntaxErrorsLeaveTheDatasetUnfiltered)
{
    TClientDataSet ds;
    history(ds);
    ds.SetFiltered(true);
    ds.SetFilter("id=1");
    ASSERT_EQ(ds.RecordCount(), 1);
    const struct { const char *filter, *message; } cases[] = {
        {"id=", "incomplete"},
        {"(id=1", "expected ')'"},
        {"id=1)", "unexpected ')'"},
        {"nope=1", "field 'nope' not found"},
        {"dv>'abc'", "not a valid number"},
        {"Time(cas)>='25:00'", "not a valid time"},
        {"cas>'32.01.2024'", "not a valid date"},
        {"kraj1 like 5 and", "incomplete"},
        {"id=1 and", "incomplete"},
        {"id", "not a condition"},
        {"kraj1='x", "unterminated"},
        {"id ! 1", "unexpected character"},
        {"Time(kraj1)>'08:00'", "needs a date"},
        {"uporabnik=a1", "field 'a1' not found"},
    };
    for (const auto &c : cases) {
        QString err;
        EXPECT_FALSE(ds.SetFilter(c.filter, &err)) << c.filter;
        EXPECT_TRUE(err.contains(c.message, Qt::CaseInsensitive)) << c.filter << ": " << err.toStdString();
        // FilterError holds the same message that SetFilter reported.
        EXPECT_EQ(ds.FilterError(), err);
        // The count is 6, not the 1 left by "id=1", so each refused text also drops the earlier
        // filter.
        EXPECT_EQ(ds.RecordCount(), 6) << c.filter;
    }
}

TEST(Filter, PredicateAndPostsThatLeaveTheFilter)
{
    TClientDataSet ds;
    history(ds);
    const int idField = ds.FieldIndex("id");
    // The field index is looked up once and captured; the predicate keeps even ids.
    ds.SetFilterFunction([idField](const TRecordRef &r) { return r.asInteger(idField) % 2 == 0; });
    ds.SetFiltered(true);
    EXPECT_EQ(ids(ds), "2,4,6");
    ds.SetFilter("dv>20");
    // Among the even ids, id 2 has dv 50, id 4 has 10 and id 6 is null, so only 2 passes both.
    EXPECT_EQ(ids(ds), "2"); // both apply
    ds.SetFilter("");
    ds.First();
    ds.Edit();
    // First is id 2; 7 is odd, so after Post the row drops out of the view.
    ds.FieldByName("id")->SetAsInteger(7); // no longer passes
    ds.Post();
    EXPECT_EQ(ids(ds), "4,6");
    ds.Append();
    ds.FieldByName("id")->SetAsInteger(8);
    ds.Post();
    // After appending a row that passes, the cursor stays on that row.
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 8);
    EXPECT_EQ(ids(ds), "4,6,8");
}

// A filter switched off and on again without a change gives the same rows;
// after any change of the rows, the fields or the filter text it reads them anew.
TEST(Filter, OnAgainFollowsEveryChange)
{
    const struct
    {
        const char *what;
        std::function<void(TClientDataSet &)> change;
        const char *ids; // with "dv>20" on again
    } cases[] = {
        {"nothing", [](TClientDataSet &) {}, "2,3,5"},
        {"an edit", [](TClientDataSet &d) { d.First(); d.Edit(); d.FieldByName("dv")->SetAsFloat(30); d.Post(); },
         "1,2,3,5"},
        {"an insert", [](TClientDataSet &d) { d.Append(); d.FieldByName("id")->SetAsInteger(9); d.FieldByName("dv")->SetAsFloat(99); d.Post(); },
         "2,3,5,9"},
        {"a delete", [](TClientDataSet &d) { d.Last(); d.Prior(); d.Delete(); }, "2,3"},
        {"emptied", [](TClientDataSet &d) { d.EmptyDataSet(); }, ""},
        {"other rows",
         [](TClientDataSet &d) {
             TClientDataSet other;
             history(other);
             other.First();
             other.Edit();
             other.FieldByName("dv")->SetAsFloat(70);
             other.Post();
             // In other, id 1's dv becomes 70, so after the replace id 1 passes dv>20.
             d.ReplaceRowsFrom(other);
         },
         "1,2,3,5"},
        {"another filter", [](TClientDataSet &d) { d.SetFilter("dv>60"); d.SetFilter("dv>20"); }, "2,3,5"},
    };
    // Each case uses a fresh dataset. With filtering off, First is id 1, whose new dv of 30 lets
    // it in. Last is the null row and Prior moves to id 5, which the delete removes from 2,3,5.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TClientDataSet ds;
        history(ds);
        ds.SetFilter("dv>20");
        ds.SetFiltered(true);
        ASSERT_EQ(ids(ds), "2,3,5");
        // The change happens while filtering is off, so switching it on again must re-evaluate the
        // rows.
        ds.SetFiltered(false);
        c.change(ds);
        ds.SetFiltered(true);
        EXPECT_EQ(ids(ds), c.ids);
    }
}

TEST(Index, DescendingAndCaseInsensitiveFieldsStableOnEqualKeys)
{
    TClientDataSet ds;
    history(ds);
    // For "izhod1;dv" with dv descending, the null izhod1 of row 6 comes first. The zeros follow
    // with dv 10 before 0 (4,1), then the ones with 120, 90.5 and 50 (5,3,2).
    const struct { const char *fields, *desc, *ci, *ids; } cases[] = {
        {"cas", "", "", "6,1,2,3,4,5"},                          // null first
        {"cas", "cas", "", "5,4,3,2,1,6"},
        {"uporabnik", "", "", "6,1,3,5,2,4"},                     // with case: upper before lower
        {"uporabnik", "", "uporabnik", "6,1,2,3,4,5"},            // equal keys keep their order
        {"uporabnik", "uporabnik", "uporabnik", "5,3,4,1,2,6"},
        {"izhod1;dv", "dv", "", "6,4,1,5,3,2"},
        {"kraj1", "kraj1", "kraj1", "3,2,4,1,5,6"},
    };
    for (const auto &c : cases) {
        // Each pass rebuilds index "1" with new options; on the first pass no such index exists
        // yet.
        ds.DeleteIndex("1");
        ds.AddIndex("1", c.fields, c.desc, c.ci);
        ds.SetIndexName("1");
        EXPECT_EQ(ids(ds), c.ids) << c.fields << " desc=" << c.desc << " ci=" << c.ci;
    }
    // The definition read back is the one from the loop's last pass.
    const TIndexDef *d = ds.IndexDef("1");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fields, "kraj1");
    EXPECT_EQ(d->descFields, "kraj1");

    // Posts keep the order; the edited row stays current.
    ds.DeleteIndex("1");
    ds.AddIndex("1", "cas", "cas");
    ds.SetIndexName("1");
    // Under cas descending, the null row 6 is last. Giving it the latest time moves it to the
    // front, and the cursor follows it, hence RecNo 1.
    ds.Last();
    ds.Edit();
    ds.FieldByName("cas")->SetAsString("03.02.2024 00:00:00");
    ds.Post();
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 6);
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(ids(ds), "6,5,4,3,2,1");
    // An empty index name returns to the order in which rows were appended.
    ds.SetIndexName("");
    EXPECT_EQ(ids(ds), "1,2,3,4,5,6");
    EXPECT_THROW(ds.SetIndexName("missing"), EDatabaseError);
    EXPECT_THROW(ds.AddIndex("2", "nope"), EDatabaseError);
}

// Day-first date-time texts ordered by the moment they name, also across a
// month's and a year's end, while posts put a changed row in its place.
TEST(Index, DateTextFieldsFollowTheMomentTheyName)
{
    TClientDataSet ds;
    ds.AddField("cas", FieldType::String, 20);
    ds.CreateDataSet();
    // Besides full day-first texts, the rows hold a short form without leading zeros and two texts
    // that name no moment ("nič" and the empty one).
    for (const char *cas : {"01.02.2026 08:00:00", "31.01.2026 23:59:59", "nič", "", "1.2.2026 7:05",
                            "31.12.2025 12:00:00", "01.02.2026 08:00:01"}) {
        ds.Append();
        ds.FieldByName("cas")->SetAsString(cas);
        ds.Post();
    }
    TIndexDef byTime;
    byTime.name = "t";
    byTime.fields = "cas";
    byTime.descFields = "cas";
    byTime.dateTextFields = "cas";
    ds.AddIndex(byTime);
    ds.SetIndexName("t");
    auto texts = [&ds] {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName("cas")->AsString();
        return out.join('|');
    };
    // "1.2.2026 7:05" names 07:05 on 1 February, so it falls below 08:00:00 and above 31.01. The
    // two texts with no moment come last, "nič" before the empty one.
    EXPECT_EQ(texts(), "01.02.2026 08:00:01|01.02.2026 08:00:00|1.2.2026 7:05|31.01.2026 23:59:59|"
                       "31.12.2025 12:00:00|nič|");

    // The edited text becomes the latest moment, so after Post the row is first and still current.
    ds.Locate("cas", "31.12.2025 12:00:00");
    ds.Edit();
    ds.FieldByName("cas")->SetAsString("02.02.2026 00:00:00");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_TRUE(texts().startsWith("02.02.2026 00:00:00|01.02.2026 08:00:01|"));
}

// A sort that cannot take effect (a pending edit refused by its hook) leaves
// the order and its fields as they were.
TEST(Index, RefusedPendingPostKeepsTheOldSort)
{
    TClientDataSet ds;
    history(ds);
    ds.SetIndexFieldNames("cas");
    // The hook throws on every post attempt.
    ds.BeforePost = [](TClientDataSet &, DataSetState) { throw EDatabaseError("refused"); };
    ds.First();
    ds.Edit();
    ds.FieldByName("dv")->SetAsFloat(1);
    // Changing the sort with an edit pending first posts it; the hook's throw passes out and the
    // sort stays on "cas".
    EXPECT_THROW(ds.SetIndexFieldNames("id"), EDatabaseError);
    EXPECT_EQ(ds.IndexFieldNames(), "cas");
    ds.Cancel();
    ds.BeforePost = nullptr;
    // After Cancel the order is still by cas ascending, with the null row first.
    EXPECT_EQ(ids(ds), "6,1,2,3,4,5");
}

TEST(Locate, OneOrSeveralFieldsWithAndWithoutCase)
{
    TClientDataSet ds;
    history(ds);
    ds.AddIndex("1", "cas", "cas");
    ds.SetIndexName("1");
    // Under cas descending the view is 5,4,3,2,1,6, so a case-insensitive "b2" or "ljub" finds id
    // 4 before the older id 3 or id 1. A case-sensitive "Ljub" skips the lower-case "ljubljana
    // center".
    const struct { const char *fields; QVariantList values; bool ci, partial; int id; } cases[] = {
        {"uporabnik", {"B2"}, false, false, 3},
        {"uporabnik", {"b2"}, true, false, 4},       // first in index order (newest)
        {"UPORABNIK", {"x"}, true, false, 0},
        {"uporabnik;izhod1", {"a1", 1}, true, false, 2},
        {"uporabnik;izhod1", {"a1", 0}, true, false, 1},
        {"kraj1", {"ljub"}, true, true, 4},
        {"kraj1", {"Ljub"}, false, true, 1},
        {"id", {"5"}, false, false, 5},              // converted to the field's type
        {"id", {"abc"}, false, false, 0},
        {"cas", {QDateTime(naive(QDate(2024, 2, 1), QTime(12, 30)))}, false, false, 3},
        {"dv", {90.5}, false, false, 3},
        {"kraj1", {QVariant()}, false, false, 6},    // null finds a null
    };
    for (const auto &c : cases) {
        // Each look-up starts from the last row, so a miss shows as RecNo still equal to
        // RecordCount.
        ds.Last();
        const bool found = ds.Locate(c.fields, c.values, TLocateOptions{c.ci, c.partial});
        EXPECT_EQ(found, c.id != 0) << c.fields;
        if (found)
            EXPECT_EQ(ds.FieldByName("id")->AsInteger(), c.id) << c.fields;
        else
            EXPECT_EQ(ds.RecNo(), ds.RecordCount()) << "a miss does not move";
    }
    // The look-up follows edits, inserts, deletes and the filter.
    ASSERT_TRUE(ds.Locate("uporabnik", QVariant("C3")));
    ds.Edit();
    ds.FieldByName("uporabnik")->SetAsString("D4");
    ds.Post();
    EXPECT_FALSE(ds.Locate("uporabnik", QVariant("C3")));
    EXPECT_TRUE(ds.Locate("uporabnik", QVariant("D4")));
    ds.Append();
    ds.FieldByName("id")->SetAsInteger(9);
    ds.FieldByName("uporabnik")->SetAsString("C3");
    ds.Post();
    ds.First();
    EXPECT_TRUE(ds.Locate("uporabnik", QVariant("C3")));
    EXPECT_EQ(ds.FieldByName("id")->AsInteger(), 9);
    ds.Delete();
    EXPECT_FALSE(ds.Locate("uporabnik", QVariant("C3")));
    ds.SetFilter("id<>3");
    ds.SetFiltered(true);
    // With id 3 filtered out, no visible row is "B2"; id 4's "b2" differs in case and is not
    // matched under the default options.
    EXPECT_FALSE(ds.Locate("uporabnik", QVariant("B2")));
    EXPECT_THROW(ds.Locate("nope", QVariant(1)), EDatabaseError);
}

TEST(Aggregates, OverTheRowsInView)
{
    TClientDataSet ds;
    history(ds);
    ds.AddAggregate({"sdv", "sum(dv)", ",##0.00"});
    ds.AddAggregate({"st", "count(*)", ""});
    ds.AddAggregate({"ratio", "sum(dv)/sum(izhod1)*100", ",##0.00"});
    // sum(dv) is 0+50+90.5+10+120 = 270.5. avg(izhod1) is 3 over the 5 non-null values, 0.6, not 3
    // over 6.
    const struct { const char *expr; QVariant value; } cases[] = {
        {"sum(dv)", 270.5},
        {"count(*)", 6.0},
        {"count(dv)", 5.0},               // nulls are not counted
        {"min(dv)", 0.0},
        {"max(dv)", 120.0},
        {"avg(izhod1)", 0.6},
        {"sum(dv)/sum(izhod1)*100", 270.5 / 3 * 100},
        {"sum(dv)/sum(izhod1*0)", QVariant()}, // division by zero: null
        {"max(cas)", QVariant(naive(QDate(2024, 2, 2), QTime(16, 0, 1)))},
    };
    for (const auto &c : cases) {
        const QVariant v = ds.Aggregate(c.expr);
        // Doubles are compared within 1e-9; other types must match exactly.
        if (c.value.typeId() == QMetaType::Double)
            EXPECT_NEAR(v.toDouble(), c.value.toDouble(), 1e-9) << c.expr;
        else
            EXPECT_EQ(v, c.value) << c.expr;
    }
    EXPECT_EQ(ds.AggregateText("sdv"), "270.50");
    ds.SetFilter("izhod1=1");
    ds.SetFiltered(true);
    EXPECT_EQ(ds.AggregateValue("st").toInt(), 3);
    // The filter keeps ids 2, 3 and 5: 50+90.5+120 = 260.50.
    EXPECT_EQ(ds.AggregateText("sdv"), "260.50");
    ds.SetFilter("id>100");
    // With no rows in view, a sum is null while the count's text is "0".
    EXPECT_FALSE(ds.AggregateValue("sdv").isValid()); // no rows: null
    EXPECT_EQ(ds.AggregateText("st"), "0");
    // A bare field is not an aggregate, and sum over a text field is refused; both throw.
    EXPECT_THROW(ds.Aggregate("dv"), EDatabaseError);
    EXPECT_THROW(ds.Aggregate("sum(kraj1)"), EDatabaseError);
}
