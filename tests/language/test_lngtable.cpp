// The language table's rules without widgets: codes and columns, look-ups
// with and without regard to case, constant texts, the harvest's row, the
// text source of a table and the report template rule.
#include "lngrows.h"
#include "lngtable.h"
#include "templatefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace flotar;

namespace {

// Checks the language table's rules on a bare data set. It covers how a language code maps to a
// column, how constant texts and error keys are looked up, how harvesting edits its row, how
// tab-separated sources load and which report template is chosen. Before each TEST_F the fixture
// defines the fields, creates the data set and appends five rows. Row indexes 0 to 4 are therefore
// fixed, and row 4 (Fflotar/LMenuMap/Caption) is the one the harvest test edits in place. The
// plain TEST cases build their own tables or files.
struct LngTable : ::testing::Test
{
    // The table under test. SetUp gives it the language fields and its rows before each test, so
    // every test starts from the same five records.
    TClientDataSet lng{QStringLiteral("LNG")};

    void SetUp() override
    {
        DefineLngFields(lng);
        lng.CreateDataSet();
        // Each row gives form, control and property as its key, then ControlCaption, Lng1 and
        // Lng10. For example, row 0 reads od, from and von. Row 1 has an empty Lng1, which the
        // look-up test uses to tell an empty text from a missing row.
        appendLngRows(lng, {
                               {"Fzgodovina", "const", "from", "od", "from", "von"},
                               {"Fzgodovina", "const", "to", "do", "", "bis"},
                               {"Flogin", "const", "pw0", "Uporabnik <par> ne obstaja (<par>).",
                                "No user <par> (<par>).", ""},
                               {"err", "main_5", "Caption", "Simulacija", "Replay", "Wiedergabe"},
                               {"Fflotar", "LMenuMap", "Caption", "zemljevid", "map", "Karte"},
                           });
    }

    // Reads one cell by row index and field name, turning the name into a column through
    // FieldIndex. Rows keep their append order, so RecordCount() taken before an append is the
    // index of the row appended next.
    QString field(int row, const char *name) const
    {
        return lng.TextAt(row, lng.FieldIndex(QString::fromLatin1(name)));
    }
};

} // namespace

// A language code is LNG, in any case, followed by a plain decimal number, and that number is the
// column's item. Only an empty code and LNG0 count as the built-in text.
TEST(LngCode, ItemOfTheListIsTheWholeNumberAfterLng)
{
    struct Case
    {
        const char *code;
        int index;
        bool builtin;
    };
    // Traced: LNG10 gives 10, and lng3 gives 3 because the prefix ignores case. LNG, LNGx, LNG1a
    // and LNG-1 have no clean run of digits and give -1, as does the over-long number and a digit
    // from another script. None of these is built-in.
    const Case cases[] = {
        {"", 0, true},       {"LNG0", 0, true},   {"LNG1", 1, false},  {"LNG10", 10, false},
        {"lng3", 3, false},  {"LNGx", -1, false}, {"LNG", -1, false},  {"LNG1a", -1, false},
        {"XNG1", -1, false}, {"LNG-1", -1, false}, {"LNG99999999999", -1, false},
        {"LNG\xd9\xa1", -1, false}, // a digit of another script
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(LngCodeIndex(QString::fromUtf8(c.code)), c.index);
        EXPECT_EQ(IsBuiltinLngCode(QString::fromUtf8(c.code)), c.builtin);
    }
    // The reverse direction: the index 10 formats back to the code LNG10.
    EXPECT_EQ(LngCodeOf(10), QStringLiteral("LNG10"));
}

TEST_F(LngTable, ConstantTextsReadTheCodesColumn)
{
    struct Case
    {
        const char *code, *form, *control, *property, *param, *want;
    };
    // The form/control/property key selects the row and the code selects the column, so LNG1 reads
    // Lng1 and LNG10 reads Lng10. A built-in code, or a code that parses to no index, reads
    // ControlCaption, as the cases expecting od show.
    const Case cases[] = {
        // a row: the code's field, its name matched without regard to case
        {"LNG1", "Fzgodovina", "const", "from", "", "from"},
        {"LNG10", "Fzgodovina", "const", "from", "", "von"},
        {"lng10", "FZGODOVINA", "CONST", "FROM", "", "von"},
        // the built-in texts, and a code that names no field
        {"ControlCaption", "Fzgodovina", "const", "from", "", "od"},
        {"LNG0", "Fzgodovina", "const", "from", "", "od"},
        {"", "Fzgodovina", "const", "from", "", "od"},
        {"LNGx", "Fzgodovina", "const", "from", "", "od"},
        // an empty field is an empty text, no row is "not defined"
        {"LNG1", "Fzgodovina", "const", "to", "", ""},
        {"LNG1", "Fzgodovina", "const", "until", "", "not defined"},
        {"LNG1", "Fnaprava", "const", "Caption", "x", "not defined"},
        // every "<par>" takes the parameter; without one it stays
        {"LNG1", "Flogin", "const", "pw0", "ana", "No user ana (ana)."},
        {"LNG1", "Flogin", "const", "pw0", "", "No user <par> (<par>)."},
        {"LNG1", "Flogin", "const", "pw0", "<par>", "No user <par> (<par>)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.property + " " + c.param);
        // The parameter replaces each <par> marker in the found text. An empty parameter leaves
        // the markers, and a parameter that is itself <par> yields the same text with both markers
        // standing.
        EXPECT_EQ(LngConstant(lng, QString::fromLatin1(c.code), QString::fromLatin1(c.form),
                              QString::fromLatin1(c.control), QString::fromLatin1(c.property),
                              QString::fromLatin1(c.param)),
                  QString::fromUtf8(c.want));
    }
}

// With exact set, LngFind compares form, control and property with case; with it cleared, case is
// ignored. A miss is std::nullopt, distinct from a row whose text is empty.
TEST_F(LngTable, ErrorKeysMatchOnlyWithExactCase)
{
    const QString code = QStringLiteral("LNG1");
    EXPECT_EQ(LngFind(lng, code, "err", "main_5", "Caption", true), QStringLiteral("Replay"));
    EXPECT_EQ(LngFind(lng, code, "err", "Main_5", "Caption", true), std::nullopt);
    EXPECT_EQ(LngFind(lng, code, "Err", "main_5", "Caption", true), std::nullopt);
    EXPECT_EQ(LngFind(lng, code, "err", "main_5", "caption", true), std::nullopt);
    EXPECT_EQ(LngFind(lng, code, "err", "Main_5", "caption", false), QStringLiteral("Replay"));
    // The first of two rows that differ only in case, whichever rule.
    appendLngRows(lng, {{"err", "Main_5", "Caption", "S", "second"}});
    // After the append, the exact look-up of Main_5 finds the new row, because the older main_5
    // row no longer matches with case. The case-blind look-up still returns the older row, so rows
    // are searched in order and the first match wins.
    EXPECT_EQ(LngFind(lng, code, "err", "Main_5", "Caption", true), QStringLiteral("second"));
    EXPECT_EQ(LngFind(lng, code, "err", "MAIN_5", "Caption", false), QStringLiteral("Replay"));
}

// LngHarvestRow stores a control's current caption and type in the row keyed by form, control name
// and property. It adds a row only when no existing key matches with case.
TEST_F(LngTable, HarvestEditsItsOwnRowAndKeepsTheTranslations)
{
    const int before = lng.RecordCount();
    // Two passes over the same key must neither add a row nor disturb the translation columns of
    // the matching row.
    for (int pass = 0; pass < 2; ++pass)
        LngHarvestRow(lng, "Fflotar", "flotar::chrome::ClickLabel", "LMenuMap", "karta", "Caption");
    ASSERT_EQ(lng.RecordCount(), before);
    // ControlCaption and ControlType take the harvested values, while Lng1 and Lng10 keep map and
    // Karte.
    EXPECT_EQ(field(4, "ControlCaption"), QStringLiteral("karta"));
    EXPECT_EQ(field(4, "ControlType"), QStringLiteral("flotar::chrome::ClickLabel"));
    EXPECT_EQ(field(4, "Lng1"), QStringLiteral("map"));
    EXPECT_EQ(field(4, "Lng10"), QStringLiteral("Karte"));

    // A key that differs in case is another row; a pending edit goes.
    lng.First();
    // An edit is left open on row 0 with an unsaved Lng1. After the harvest, row 0 still reads
    // from, so the pending value is dropped rather than posted.
    lng.Edit();
    lng.FieldByName(QStringLiteral("Lng1"))->SetAsString(QStringLiteral("unsaved"));
    LngHarvestRow(lng, "Fflotar", "QLabel", "lmenumap", "karta", "Caption");
    // lmenumap differs from LMenuMap only in case, so a new row is appended at index before. It
    // holds the key as given and an empty Lng1.
    ASSERT_EQ(lng.RecordCount(), before + 1);
    EXPECT_EQ(field(before, "FormName"), QStringLiteral("Fflotar"));
    EXPECT_EQ(field(before, "ControlName"), QStringLiteral("lmenumap"));
    EXPECT_EQ(field(before, "Controlproperty"), QStringLiteral("Caption"));
    EXPECT_EQ(field(before, "Lng1"), QString());
    EXPECT_EQ(field(0, "Lng1"), QStringLiteral("from"));
}

// ReadLngSource parses tab-separated text. Lines starting with # and blank lines are skipped, the
// first other line is the header naming the columns, and each later line is one row. Both CRLF and
// LF end a line, values keep their leading spaces, and an empty last field reads as an empty
// string.
TEST(LngSource, RowsAreReadExactlyAndUnsoundSourcesAddNothing)
{
    TClientDataSet lng;
    DefineLngFields(lng);
    lng.CreateDataSet();
    const QByteArray good = "# comment\r\n"
                            "FormName\tControlName\tControlproperty\tControlCaption\tLng1\tLng2\r\n"
                            "\r\n"
                            "Fflotar\tBtnAdvanced\tCaption\t napredna poro\xc4\x8dila\t advanced reports\t\r\n"
                            "err\tmain_1\tmsg\tBrez prijave\tNo login\tOhne Anmeldung\n";
    QString err;
    ASSERT_TRUE(ReadLngSource(good, lng, &err)) << err.toStdString();
    ASSERT_EQ(lng.RecordCount(), 2);
    EXPECT_EQ(lng.TextAt(0, lng.FieldIndex("ControlCaption")), QStringLiteral(" napredna poročila"));
    EXPECT_EQ(lng.TextAt(0, lng.FieldIndex("Lng2")), QString());
    EXPECT_EQ(lng.TextAt(1, lng.FieldIndex("Lng2")), QStringLiteral("Ohne Anmeldung"));

    // Shared header for the row cases. Its fourth column, Status, holds a non-text value, which is
    // why "many" there fails with a type error.
    const QByteArray header = "FormName\tControlName\tControlproperty\tStatus\tLng1\n";
    struct Case
    {
        const char *what;
        QByteArray source;
        const char *error;
    };
    // Each unsound source is rejected with a message that names the line. Duplicate keys are
    // compared without case, texts take at most 255 characters, key fields at most 50, and
    // characters the table cannot store are named in the message.
    const Case cases[] = {
        {"a field the table lacks", "FormName\tControlName\tControlproperty\tLng11\n", "line 1: \"Lng11\""},
        {"no key column", "FormName\tControlName\tLng1\n", "line 1: the header has no column Controlproperty"},
        {"a short row", header + "F\tc\tCaption\t1\n", "line 2: 4 fields where the header has 5"},
        {"an empty key", header + "F\t\tCaption\t1\tx\n", "line 2: an empty key field"},
        {"a key again, other case", header + "F\tc\tCaption\t1\tx\nf\tC\tcaption\t1\ty\n",
         "line 3: the row of line 2 again"},
        {"a text too long", header + "F\tc\tCaption\t1\t" + QByteArray(256, 'x') + "\n",
         "line 2: Polje »Lng1« sprejme največ 255 znakov"},
        {"a key too long", header + "F\t" + QByteArray(51, 'c') + "\tCaption\t1\tx\n",
         "line 2: Polje »ControlName« sprejme največ 50 znakov"},
        {"a character the file lacks", header + "F\tc\tCaption\t1\t\xe4\xb8\xad\n",
         "line 2: Polje »Lng1« ne sprejme znakov 中"},
        {"a value of the wrong type", header + "F\tc\tCaption\t1\tx\nF\td\tCaption\tmany\tx\n", "line 3:"},
        {"not UTF-8", header + "F\tc\tCaption\t1\t\xe8rno\n", "line 2: not UTF-8"},
        {"nothing", "# only a comment\n", "no header"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        err.clear();
        EXPECT_FALSE(ReadLngSource(c.source, lng, &err));
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.error))) << err.toStdString();
        // The table keeps its two rows even when good lines come before the faulty one, as in the
        // duplicate-key case. A failed read therefore adds nothing at all.
        EXPECT_EQ(lng.RecordCount(), 2);
    }
}

// templateFile prefers a regular file named with the code, an underscore and the plain name, if
// one exists in the folder. Otherwise it returns the plain path.
TEST(ReportTemplate, LanguageLayoutWhenItExistsElseThePlainOne)
{
    QTemporaryDir dir;
    for (const char *name : {"stops.fr3", "LNG1_stops.fr3", "profile.fr3"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir(QStringLiteral("LNG2_stops.fr3")); // a folder is no template
    const QString d = dir.path();
    struct Case
    {
        const char *code, *name, *want;
    };
    // LNG1 finds LNG1_stops.fr3. LNG2 matches only a folder and falls back. Built-in codes and
    // codes that are not language codes never take a prefix, and profile.fr3 has no LNG1 variant.
    const Case cases[] = {
        {"LNG1", "stops.fr3", "LNG1_stops.fr3"},
        {"LNG1", "profile.fr3", "profile.fr3"},
        {"LNG2", "stops.fr3", "stops.fr3"},
        {"ControlCaption", "stops.fr3", "stops.fr3"},
        {"LNG0", "stops.fr3", "stops.fr3"},
        {"", "stops.fr3", "stops.fr3"},
        // a missing template stays named, so the caller can say which
        {"LNG1", "missing.fr3", "missing.fr3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.name);
        const QString want = d + QLatin1Char('/') + QString::fromLatin1(c.want);
        EXPECT_EQ(templateFile(d, QString::fromLatin1(c.code), QString::fromLatin1(c.name)), want);
        // A folder path that already ends in a slash must give the same path, so the joined result
        // never holds a doubled slash.
        EXPECT_EQ(templateFile(d + QLatin1Char('/'), QString::fromLatin1(c.code), QString::fromLatin1(c.name)), want);
    }
}
