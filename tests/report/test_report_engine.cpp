// The report engine: templates against the items they place, the walk and
// its hooks, the outputs (PDF text, HTML that parses, a workbook with typed
// cells, JPEG pages), template faults, the language copy of a template and
// the designer's save round trip (offscreen).
#include "pumpuntil.h"
#include "qtprint.h"
#include "testapp.h"
#include "zipread.h"
#include <gtest/gtest.h>

#include "clientdataset.h"
#include "datetime.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportoutput.h"
#include "reportpreview.h"
#include "reporttext.h"
#include "templatefile.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QXmlStreamReader>

#include <memory>

using namespace flotar;
using namespace flotar::report;

namespace {

QString tpl(const QString &body)
{
    return QStringLiteral("<report version=\"1\" page=\"A4\" margin=\"10\" name=\"Test\">\n") + body
           + QStringLiteral("\n</report>\n");
}

void writeText(const QString &path, const QString &text)
{
    // An ASSERT in a void helper ends only this helper, not the test. The text is written as
    // UTF-8.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QString readText(const QString &path)
{
    // An unreadable file reads as an empty string, so a comparison against expected text fails
    // instead of stopping the test.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// All texts, pages separated by "#".
QStringList allTexts(const PreparedReport &r)
{
    // Pages are joined into one list with "#" between them, so an expected list shows where each
    // page break falls.
    QStringList out;
    for (int p = 0; p < r.pageCount(); ++p) {
        if (p > 0)
            out << QStringLiteral("#");
        out << r.texts(p);
    }
    return out;
}

class ReportEngine : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication("test_report_engine");
    }

    void SetUp() override
    {
        // stops (bound as st) holds three stops over two days. days (dn) holds one row per day
        // whose SKUPAJ is that day's distance: 12345 + 2000 = 14345, and 800. hours (ur) holds
        // per-hour distances whose ID points at a day: 12000 + 2345 = 14345.
        const FieldType S = FieldType::String, DT = FieldType::DateTime, I = FieldType::Integer;
        stops.AddField(QStringLiteral("UPORABNIK"), S, 20);
        stops.AddField(QStringLiteral("DATUM"), DT);
        stops.AddField(QStringLiteral("CAS"), DT);
        stops.AddField(QStringLiteral("LOKACIJA"), S, 100);
        stops.AddField(QStringLiteral("RAZDALJA"), I);
        stops.AddField(QStringLiteral("HITROST"), FieldType::BCD, 15, 2);
        stops.CreateDataSet();
        addStop(QDate(2024, 3, 5), QTime(8, 0), QStringLiteral("Ljubljana, Dunajska 1"), 12345, 55.5);
        addStop(QDate(2024, 3, 5), QTime(9, 30), QStringLiteral("Kranj"), 2000, 40);
        addStop(QDate(2024, 3, 6), QTime(7, 15), QStringLiteral("Škofja Loka"), 800, 30);

        days.AddField(QStringLiteral("ID"), I);
        days.AddField(QStringLiteral("DATUM"), DT);
        days.AddField(QStringLiteral("SKUPAJ"), I);
        days.CreateDataSet();
        for (auto d : {std::make_tuple(1, 5, 14345), std::make_tuple(2, 6, 800)}) {
            days.Append();
            days.FieldByName(QStringLiteral("ID"))->SetAsInteger(std::get<0>(d));
            days.FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(naive(QDate(2024, 3, std::get<1>(d))));
            days.FieldByName(QStringLiteral("SKUPAJ"))->SetAsInteger(std::get<2>(d));
            days.Post();
        }

        hours.AddField(QStringLiteral("ID"), I);
        hours.AddField(QStringLiteral("URA"), I);
        hours.AddField(QStringLiteral("DS"), I);
        hours.CreateDataSet();
        for (auto h : {std::make_tuple(1, 8, 12000), std::make_tuple(1, 9, 2345), std::make_tuple(2, 7, 800)}) {
            hours.Append();
            hours.FieldByName(QStringLiteral("ID"))->SetAsInteger(std::get<0>(h));
            hours.FieldByName(QStringLiteral("URA"))->SetAsInteger(std::get<1>(h));
            hours.FieldByName(QStringLiteral("DS"))->SetAsInteger(std::get<2>(h));
            hours.Post();
        }
        // Datasets are bound under lowercase names, and the templates also write them as ST and
        // with mixed-case field names.
        rep.bindDataset(QStringLiteral("st"), &stops);
        rep.bindDataset(QStringLiteral("dn"), &days);
        rep.bindDataset(QStringLiteral("ur"), &hours);
        // A fixed clock makes {date} and {time} print 07.05.2024 and 14:05 on every run.
        rep.clock = [] { return naive(QDate(2024, 5, 7), QTime(14, 5, 9)); };
    }

    void addStop(const QDate &d, const QTime &t, const QString &place, int distance, double speed)
    {
        stops.Append();
        stops.FieldByName(QStringLiteral("UPORABNIK"))->SetAsString(QStringLiteral("12"));
        stops.FieldByName(QStringLiteral("DATUM"))->SetAsDateTime(naive(d));
        stops.FieldByName(QStringLiteral("CAS"))->SetAsDateTime(naive(d, t));
        stops.FieldByName(QStringLiteral("LOKACIJA"))->SetAsString(place);
        stops.FieldByName(QStringLiteral("RAZDALJA"))->SetAsInteger(distance);
        stops.FieldByName(QStringLiteral("HITROST"))->SetAsFloat(speed);
        stops.Post();
    }

    PreparedReport prepared(const QString &body)
    {
        // EXPECT rather than ASSERT, so a failed load still prepares and the case's own comparison
        // shows what came out.
        EXPECT_TRUE(rep.loadFromText(tpl(body))) << rep.errorString().toStdString();
        return rep.prepare();
    }

    // Each test gets fresh datasets, a fresh report and a fresh temporary folder; the folder is
    // deleted with the fixture.
    TClientDataSet stops, days, hours;
    Report rep;
    QTemporaryDir dir;
};

} // namespace

// ---- templates against the placed items ----------------------------------------------

TEST_F(ReportEngine, TemplatesPlaceTheExpectedTexts)
{
    struct Case
    {
        const char *name;
        const char *body;
        QStringList expected;
    };
    // Traced: ",##0.00" on 1234.5 gives "1,234.50", an unknown name prints nothing, "{{" prints
    // one brace and "nn" is minutes. count and sum restart per group (2 and 14,345, then 1 and
    // 800). The avg of 55.5, 40 and 30 is 41.83, "41.8" with "0.0". sum(dn.SKUPAJ) 15,145 comes
    // from a dataset no band walks. Two 120-high bands fit on a page, so the third goes to page 2.
    const Case cases[] = {
        {"variables, number masks, unknown names and the brace escape",
         R"(<title height="20"><text w="100" h="5">{uporabnik}</text><text y="5" w="50" h="5">{n|,##0.00}</text>
            <text y="10" w="50" h="5">[{manjka}]</text><text y="15" w="50" h="5">{{dobesedno} {date} {time|hh:nn}</text></title>)",
         {"O'Brien (12)", "1,234.50", "[]", "{dobesedno} 07.05.2024 14:05"}},
        {"fields without regard to case, with and without masks",
         R"(<data dataset="ST" height="5"><text w="40">{st.lokacija}</text><text x="40" w="20">{st.RAZDALJA|,##0}</text>
            <text x="60" w="20">{st.Cas|hh:nn}</text><text x="80" w="30">{st.datum}</text></data>)",
         {"Ljubljana, Dunajska 1", "12,345", "08:00", "05.03.2024", "Kranj", "2,000", "09:30", "05.03.2024",
          "Škofja Loka", "800", "07:15", "06.03.2024"}},
        {"groups with their own totals",
         R"(<data dataset="st" height="5"><groupHeader by="{st.DATUM}" height="6"><text>Dan {st.DATUM}</text></groupHeader>
            <text>{st.LOKACIJA}</text>
            <groupFooter height="5"><text>{count(st.LOKACIJA)} / {sum(st.RAZDALJA)|,##0}</text></groupFooter></data>)",
         {"Dan 05.03.2024", "Ljubljana, Dunajska 1", "Kranj", "2 / 14,345", "Dan 06.03.2024", "Škofja Loka",
          "1 / 800"}},
        {"a nested data band walks its dataset as it stands, filter included",
         R"(<data dataset="dn" height="5"><text>{dn.DATUM}</text><data dataset="ur" height="4"><text>{ur.URA}</text></data></data>)",
         {"05.03.2024", "8", "9", "06.03.2024", "8", "9"}},
        {"report totals over walked rows, and over a dataset no band walks",
         R"(<data dataset="st" height="0"/>
            <summary height="30"><text h="5">{count(st.LOKACIJA)}</text><text y="5" h="5">{min(st.CAS)|hh:nn}</text>
            <text y="10" h="5">{max(st.DATUM)}</text><text y="15" h="5">{avg(st.HITROST)|0.0}</text>
            <text y="20" h="5">{sum(dn.SKUPAJ)|,##0}</text></summary>)",
         {"3", "08:00", "06.03.2024", "41.8", "15,145"}},
        {"if hides a band with all it holds; rows of height 0 leave the groups alone",
         R"(<data dataset="st" height="5" if="post=1"><text>{st.LOKACIJA}</text></data>
            <data dataset="st" height="0" if="urni=1"><groupHeader by="{st.DATUM}" height="5"><text>{st.DATUM}</text></groupHeader></data>
            <summary height="5" if="urni=1"><text>urni</text></summary><pageFooter height="5" if="urni=0"><text>x</text></pageFooter>)",
         {"05.03.2024", "06.03.2024", "urni"}},
        {"a date mask on a text that reads as a date",
         R"(<title height="5"><text>{od|hh:nn} {od|dd.mm.yy} {ime|hh:nn}</text></title>)",
         {"08:30 05.03.24 O'Brien (12)"}},
        {"page breaks, the page header on every page and {page}/{pages}",
         R"(<pageHeader height="5"><text>glava</text></pageHeader>
            <data dataset="st" height="120"><text h="5">{st.LOKACIJA}</text></data>
            <pageFooter height="5"><text>{page}/{pages}</text></pageFooter>)",
         {"glava", "Ljubljana, Dunajska 1", "Kranj", "1/2", "#", "glava", "Škofja Loka", "2/2"}},
    };
    // The filter ID=1 stays on hours for every case, so the nested band prints hours 8 and 9 under
    // both days.
    hours.SetFilter(QStringLiteral("ID=1"));
    hours.SetFiltered(true);
    for (const Case &c : cases) {
        // Variables are cleared and set again for each case, so none carries over. "od" reads as a
        // date, so hh:nn and dd.mm.yy apply to it, while "ime" does not and prints unchanged.
        rep.clearVariables();
        rep.setVariable(QStringLiteral("uporabnik"), QStringLiteral("O'Brien (12)"));
        rep.setVariable(QStringLiteral("n"), 1234.5);
        rep.setVariable(QStringLiteral("post"), QStringLiteral("0"));
        rep.setVariable(QStringLiteral("urni"), QStringLiteral("1"));
        rep.setVariable(QStringLiteral("od"), QStringLiteral("05.03.2024 08:30:00"));
        rep.setVariable(QStringLiteral("ime"), QStringLiteral("O'Brien (12)"));
        const PreparedReport r = prepared(QString::fromUtf8(c.body));
        EXPECT_EQ(allTexts(r), c.expected) << c.name;
    }
}

TEST_F(ReportEngine, VariablesAreTypedAndCategoryEntriesAreDropped)
{
    // A name with a leading space is not kept. Names match without regard to case, so UPORABNIK
    // replaces the value set as uporabnik while the list keeps the first spelling.
    rep.setVariable(QStringLiteral(" Zelvo"), 0.0);
    rep.setVariable(QStringLiteral("uporabnik"), QStringLiteral("Kombi 'A' (7)"));
    rep.setVariable(QStringLiteral("UPORABNIK"), QStringLiteral("Kombi 'B' (7)"));
    rep.setVariable(QStringLiteral("ds"), 14345.0);
    EXPECT_EQ(rep.variableNames(), QStringList({QStringLiteral("uporabnik"), QStringLiteral("ds")}));
    EXPECT_EQ(rep.variable(QStringLiteral("Uporabnik")).toString(), QStringLiteral("Kombi 'B' (7)"));
    const PreparedReport r = prepared(QStringLiteral("<title height=\"10\"><text h=\"5\">{uporabnik}</text>"
                                                     "<text y=\"5\" h=\"5\">{ds|,##0}</text></title>"));
    ASSERT_EQ(r.pageCount(), 1);
    const auto &items = r.pages[0].items;
    EXPECT_EQ(items[0].text, QStringLiteral("Kombi 'B' (7)"));
    // A text variable leaves the item without a value, while a number keeps its value 14345 and
    // its mask ",##0" beside the printed text.
    EXPECT_FALSE(items[0].value.isValid());
    EXPECT_EQ(items[1].text, QStringLiteral("14,345"));
    EXPECT_EQ(items[1].value.toDouble(), 14345.0);
    EXPECT_EQ(items[1].format, QStringLiteral(",##0"));
    rep.clearVariables();
    EXPECT_TRUE(rep.variableNames().isEmpty());
}

// The hooks run after the cursor moved and before anything of the row is
// printed; a group's footer is printed before the cursor leaves its last row.
TEST_F(ReportEngine, HooksRunBeforeTheRowAndAfterTheGroupFooter)
{
    QStringList log;
    // The hook logs the row, then points days at the stop's date and filters hours by that day's
    // ID. What the bands print shows when the hook ran.
    auto onRow = [this, &log](const char *what) {
        const QString place = stops.FieldByName(QStringLiteral("LOKACIJA"))->AsString();
        log << QLatin1String(what) + place;
        // What a hook does to another dataset is what the row prints.
        days.Locate(QStringLiteral("DATUM"), stops.FieldByName(QStringLiteral("DATUM"))->Value());
        hours.SetFilter(QStringLiteral("ID=") + days.FieldByName(QStringLiteral("ID"))->AsString());
        hours.SetFiltered(true);
    };
    // The first hook runs on the first row, the second on every later row.
    rep.bindDataset(QStringLiteral("st"), &stops, {[&] { onRow("first:"); }, [&] { onRow("next:"); }});
    // days starts on its last row (800), so "H 14345" proves the hook moved it before the group
    // header printed.
    days.Last();
    // The cursor is put on row 1 so the test can check that the walk restores it.
    stops.First();
    const PreparedReport r = prepared(QStringLiteral(
        R"(<data dataset="st" height="5"><groupHeader by="{st.DATUM}" height="5"><text>H {dn.SKUPAJ}</text></groupHeader>
           <text>{st.LOKACIJA}</text>
           <groupFooter height="5"><text>F {dn.ID}</text><data dataset="ur" height="4"><text>u{ur.URA}</text></data></groupFooter></data>)"));
    EXPECT_EQ(log, QStringList({QStringLiteral("first:Ljubljana, Dunajska 1"), QStringLiteral("next:Kranj"),
                                QStringLiteral("next:Škofja Loka")}));
    // "F 1" followed by hours 8 and 9 shows the first group's footer printed before the hook for
    // Škofja Loka moved days to ID 2.
    EXPECT_EQ(allTexts(r), QStringList({"H 14345", "Ljubljana, Dunajska 1", "Kranj", "F 1", "u8", "u9", "H 800",
                                        "Škofja Loka", "F 2", "u7"}));
    // Every walked cursor is back where it was.
    EXPECT_EQ(stops.RecNo(), 1);
}

TEST_F(ReportEngine, BarsDrawOneBarPerRowWithLabels)
{
    // The bars read hours unfiltered: three rows, each giving a rect, its label from URA and, with
    // values="1", its value.
    const PreparedReport r = prepared(QStringLiteral(
        R"(<title height="50"><bars x="0" y="0" w="90" h="40" dataset="ur" field="DS" label="URA" values="1"/></title>)"));
    ASSERT_EQ(r.pageCount(), 1);
    int bars = 0;
    double tallest = 0;
    for (const ReportItem &it : r.pages[0].items)
        if (it.kind == ReportItem::Rect) {
            ++bars;
            tallest = std::max(tallest, it.rect.height());
        }
    EXPECT_EQ(bars, 3);
    EXPECT_EQ(r.texts(0), QStringList({"8", "12000", "9", "2345", "7", "800"}));
    // The bars are scaled to the box: the tallest must take more than 25 of its 40 units of
    // height.
    EXPECT_GT(tallest, 25.0);
}

// ---- outputs ---------------------------------------------------------------------------------

TEST_F(ReportEngine, PdfCarriesTheTextsWithTheirAccentsAndWithoutLigatures)
{
    // "official offline traffic" and "Škofljica" hold the letter pairs fi, ff and fl that a font
    // may draw as single ligature glyphs.
    const PreparedReport r = prepared(QStringLiteral(
        R"(<title height="22"><text size="14" bold="1">Poročilo o postankih: čšž ČŠŽ</text>
           <text y="15" w="150" h="5">Škofljica, Ajdovščina: official offline traffic</text></title>
           <data dataset="st" height="5"><text>{st.LOKACIJA}</text></data>)"));
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    QString err;
    ASSERT_TRUE(writePdf(r, pdf, &err)) << err.toStdString();
    QProcess p;
    // The external pdftotext tool writes the extracted text as UTF-8 to standard output ("-"); the
    // test needs it on the path.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Poročilo o postankih: čšž ČŠŽ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Škofja Loka"))) << text.toStdString();
    // Words are written letter by letter, never as ligature glyphs, so a
    // search for them finds them.
    EXPECT_TRUE(text.contains(QStringLiteral("Škofljica, Ajdovščina: official offline traffic"))) << text.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString props = QString::fromUtf8(info.readAllStandardOutput());
    // A4 is 595 × 842 points; the pattern also accepts 841 and a decimal part to allow for
    // rounding.
    EXPECT_TRUE(props.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts"))))
        << props.toStdString();
}

TEST_F(ReportEngine, HtmlIsOneWellFormedUtf8PageWithoutPictures)
{
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    // The picture lies in the temporary folder, which is passed as the template's base folder so
    // that src="logo.png" resolves.
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    // The second text's font name tries to end the font, the style and the element.
    ASSERT_TRUE(rep.loadFromText(tpl(QStringLiteral(
                                     R"(<title height="20"><image w="20" h="10" src="logo.png"/><text y="10" h="5" frame="all">A &amp; B &lt;č&gt;</text>
                                        <text y="15" h="5" size="7" font="x'&quot;&gt;&lt;/div&gt;&lt;script&gt;alert(1)&lt;/script&gt;';color:red;\">Z</text>
                                        <line y="15" w="100" h="0"/></title>)")),
                                 dir.path()))
        << rep.errorString().toStdString();
    const PreparedReport r = rep.prepare();
    ASSERT_EQ(r.pageCount(), 1);
    EXPECT_EQ(r.pages[0].items[0].kind, ReportItem::Image);
    const QString path = dir.filePath(QStringLiteral("r.htm"));
    ASSERT_TRUE(writeHtml(r, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Markup characters stay escaped and the accented letter is written as UTF-8 bytes, not as an
    // entity. Neither <img nor <script may appear.
    EXPECT_TRUE(bytes.contains("A &amp; B &lt;\xC4\x8D&gt;"));
    EXPECT_TRUE(bytes.contains("charset=\"utf-8\""));
    EXPECT_FALSE(bytes.contains("<img"));
    EXPECT_FALSE(bytes.contains("<script"));
    // Parsing as XML proves the page is well formed. Divs with class "page" are counted, and the
    // styles of those whose class begins with "t" are collected, one per text item.
    QXmlStreamReader xml(bytes);
    int pages = 0;
    QStringList styles;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("div")) {
            const QString cls = xml.attributes().value(QLatin1String("class")).toString();
            pages += cls == QLatin1String("page");
            if (cls.startsWith(QLatin1Char('t')))
                styles << xml.attributes().value(QLatin1String("style")).toString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(pages, 1);
    ASSERT_EQ(styles.size(), 2);
    // The hostile name stays one CSS string: the declarations after it hold.
    const QString family = styles[1].section(QStringLiteral("font-family:"), 1).section(QLatin1Char(';'), 0, 0);
    // The family is the text between "font-family:" and the next ";". It must hold exactly two
    // quotes, one at each end.
    EXPECT_EQ(family.count(QLatin1Char('\'')), 2) << styles[1].toStdString();
    EXPECT_TRUE(family.startsWith(QLatin1Char('\'')) && family.endsWith(QLatin1Char('\''))) << family.toStdString();
    EXPECT_TRUE(styles[1].contains(QStringLiteral(";font-size:7pt;color:#000000"))) << styles[1].toStdString();
    EXPECT_FALSE(styles[1].contains(QStringLiteral("color:red")));
}

TEST_F(ReportEngine, WorkbookHoldsTypedCellsInRowsAndColumns)
{
    // The title becomes row 1 and the three stops rows 2 to 4. Each text's x position picks its
    // column: 0 is A, 40 is B, 70 is C, 90 is D.
    rep.setVariable(QStringLiteral("oddat"), QStringLiteral("05.03.2024"));
    const PreparedReport r = prepared(QStringLiteral(
        R"(<title height="6"><text w="40" bold="1">od {oddat}</text><text x="40" w="30">Kraj</text></title>
           <data dataset="st" height="5"><text w="40">{st.DATUM}</text><text x="40" w="30">{st.LOKACIJA}</text>
           <text x="70" w="20">{st.RAZDALJA|,##0}</text><text x="90" w="30">{st.CAS|dd.mm.yyyy hh:nn}</text></data>)"));
    const QString path = dir.filePath(QStringLiteral("r.xlsx"));
    QString err;
    ASSERT_TRUE(writeXlsx(r, path, &err)) << err.toStdString();
    // written again over a file only its owner may read: it stays so
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    ASSERT_TRUE(QFile::setPermissions(path, ownerOnly));
    ASSERT_TRUE(writeXlsx(r, path, &err)) << err.toStdString();
    // The User and Owner flags can coincide depending on who runs the test, so the User bits are
    // masked off before comparing.
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), ownerOnly);
    // No "*.part" file may remain in the folder after the writes.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.part")}, QDir::Files), QStringList());
    const QString sheet = QString::fromUtf8(zipMember(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    const QString strings = QString::fromUtf8(zipMember(path, QStringLiteral("xl/sharedStrings.xml")));
    const QString styles = QString::fromUtf8(zipMember(path, QStringLiteral("xl/styles.xml")));
    ASSERT_FALSE(sheet.isEmpty());
    // Returns the whole <c> element for a reference such as "C2", or an empty string when there is
    // none.
    auto cell = [&](const QString &ref) {
        const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*>.*?</c>").arg(ref));
        return re.match(sheet).captured(0);
    };
    // Texts are shared strings; the number and the dates typed values.
    EXPECT_TRUE(cell(QStringLiteral("A1")).contains(QStringLiteral("t=\"s\""))) << sheet.toStdString();
    EXPECT_TRUE(strings.contains(QStringLiteral("od 05.03.2024")));
    EXPECT_TRUE(strings.contains(QStringLiteral("Škofja Loka")));
    EXPECT_TRUE(cell(QStringLiteral("B2")).contains(QStringLiteral("t=\"s\"")));
    // C2 holds the distance 12345 as a plain number: its <v> is 12345 and the cell carries no t
    // attribute.
    EXPECT_EQ(cell(QStringLiteral("C2")).section(QLatin1String("<v>"), 1).section(QLatin1String("</v>"), 0, 0),
              QStringLiteral("12345"));
    EXPECT_FALSE(cell(QStringLiteral("C2")).contains(QStringLiteral("t=\"")));
    // 5.3.2024 is day 45356 since 30.12.1899; 9:30 a fraction of the next row's day.
    EXPECT_TRUE(cell(QStringLiteral("A2")).contains(QStringLiteral("<v>45356</v>"))) << cell("A2").toStdString();
    EXPECT_TRUE(cell(QStringLiteral("D3")).contains(QStringLiteral("<v>45356.39583"))) << cell("D3").toStdString();
    EXPECT_TRUE(cell(QStringLiteral("C4")).contains(QStringLiteral("<v>800</v>")));
    // The masks turn into number formats: ",##0" becomes "#,##0", "dd.mm.yyyy hh:nn" becomes
    // "dd.mm.yyyy hh:mm", and a date-only format appears as well.
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"#,##0\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy hh:mm\"")));
    EXPECT_TRUE(styles.contains(QStringLiteral("formatCode=\"dd.mm.yyyy\"")));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".part")));
}

TEST(ReportOutput, SpreadsheetFormatsOfMasks)
{
    // Traced: a leading "," turns on grouping (",##0" → "#,##0"), a trailing "." is dropped and
    // literal text is quoted. In date masks "nn" becomes "mm" and "zzz" becomes "000". An empty
    // mask gives an empty format.
    const struct { const char *mask; bool date; const char *excel; } cases[] = {
        {",##0", false, "#,##0"},
        {",##0.00", false, "#,##0.00"},
        {",##0.", false, "#,##0"},
        {"0.0", false, "0.0"},
        {"#,##0 km", false, "#,##0\" km\""},
        {"dd.mm.yyyy", true, "dd.mm.yyyy"},
        {"hh:nn:ss.zzz", true, "hh:mm:ss.000"},
        {"", false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(excelNumberFormat(QString::fromUtf8(c.mask), c.date), QString::fromUtf8(c.excel)) << c.mask;
}

TEST_F(ReportEngine, JpegPagesAreNumberedFromOne)
{
    const PreparedReport r = prepared(QStringLiteral(
        R"(<data dataset="st" height="200"><rect w="50" h="50" fill="#ff0000"/></data>)"));
    // Each row's band is 200 high and leaves no room for another on the page, so the three rows
    // take three pages.
    ASSERT_EQ(r.pageCount(), 3);
    const QString base = dir.filePath(QStringLiteral("4711"));
    // Pages are written as base.1.jpg, base.2.jpg and so on, and nothing is written past the last
    // page.
    ASSERT_TRUE(writeJpeg(r, base));
    const QImage page1(base + QStringLiteral(".1.jpg"));
    // 794 × 1123 pixels is A4 at 96 dpi: 210 mm and 297 mm times 96 / 25.4, rounded.
    EXPECT_EQ(page1.size(), QSize(794, 1123));
    EXPECT_TRUE(QFileInfo::exists(base + QStringLiteral(".3.jpg")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral(".4.jpg")));
    // 10 mm margin at 96 dpi: the red box starts 38 pixels in.
    EXPECT_GT(qRed(page1.pixel(60, 60)), 200);
    // Pixel (60, 60) lies inside the red box, while (20, 20) lies in the white margin, so its
    // green is high.
    EXPECT_LT(qGreen(page1.pixel(60, 60)), 60);
    EXPECT_GT(qGreen(page1.pixel(20, 20)), 200);
}

// ---- template faults ---------------------------------------------------------------------------

TEST_F(ReportEngine, MissingTemplateGivesAnEmptyReportAndNoFiles)
{
    // The report first holds a good template, so the emptiness below comes from the failed load.
    ASSERT_TRUE(rep.loadFromText(tpl(QStringLiteral("<title height=\"5\"><text>x</text></title>"))));
    const QString missing = dir.filePath(QStringLiteral("nima.fr3"));
    EXPECT_FALSE(rep.load(missing));
    // A failed load empties the report, and its error names the file.
    EXPECT_TRUE(rep.isEmpty());
    EXPECT_TRUE(rep.errorString().contains(missing));
    const PreparedReport r = rep.prepare();
    EXPECT_EQ(r.pageCount(), 0);
    QString err;
    // Every writer refuses a report with no pages and the PDF writer says why; the folder must
    // still hold no files.
    EXPECT_FALSE(writePdf(r, dir.filePath(QStringLiteral("x.pdf")), &err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(writeXlsx(r, dir.filePath(QStringLiteral("x.xlsx"))));
    EXPECT_FALSE(writeJpeg(r, dir.filePath(QStringLiteral("x"))));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

namespace {

// Templates that do not load, as the windows and the designer meet them.
struct BadTemplate
{
    const char *what;
    QByteArray bytes;
    const char *why;
};
// Each entry's why must appear in the message. The line numbers count CR LF as one line break.
const BadTemplate kBadTemplates[] = {
    {"not XML", "x", "line 1: "},
    {"entities", "<?xml version=\"1.0\"?>\n<!DOCTYPE report [<!ENTITY a \"b\">]>\n<report version=\"1\"/>\n",
     "declares entities"},
    {"unknown element", "<report version=\"1\">\r\n<txt/></report>\r\n", "line 2: <txt>"},
    // The engine prints no text between bands: kept, it would pass for part of the template.
    {"text between bands",
     "<report version=\"1\">\r\n<pageFooter height=\"5\"><text>{page}</text></pageFooter>UNSAVED\r\n</report>\r\n",
     "line 2: text \"UNSAVED\""},
};

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate, so each template fully replaces the one written before it to the same file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(ReportEngine, ATemplateToPrintLoadsOrIsMissingOrSaysWhyItDoesNot)
{
    const QString before = tpl(QStringLiteral("<title height=\"5\"><text>prej</text></title>"));
    ASSERT_TRUE(rep.loadFromText(before));
    QString message;
    // A missing file is no fault: the report keeps what it held.
    EXPECT_EQ(loadTemplate(rep, dir.filePath(QStringLiteral("nima.fr3")), &message), TemplateLoad::Missing);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(rep.prepare().texts(0), QStringList{"prej"});

    const QString path = dir.filePath(QStringLiteral("slaba.fr3"));
    for (const BadTemplate &b : kBadTemplates) {
        // Each bad template is tried over a good one, so the empty report afterwards comes from
        // the failure.
        SCOPED_TRACE(b.what);
        writeBytes(path, b.bytes);
        ASSERT_TRUE(rep.loadFromText(before));
        message.clear();
        EXPECT_EQ(loadTemplate(rep, path, &message), TemplateLoad::Failed);
        EXPECT_TRUE(rep.isEmpty());
        EXPECT_EQ(rep.prepare().pageCount(), 0);
        // The message starts with the fixed text, names the path followed by ": " and carries the
        // reason.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Predloge poročila ni mogoče naložiti"))) << message.toStdString();
        EXPECT_TRUE(message.contains(path + QStringLiteral(": "))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(b.why))) << message.toStdString();
    }

    // In the language table's words when the program gave them.
    TextHook = [](const QString &form, const QString &name, const QString &param, const QString &) {
        return form + QLatin1Char('/') + name + QStringLiteral(" - ") + param;
    };
    writeBytes(path, "x");
    // TextHook is global. While it is set, the message is built from the form, name and parameter
    // it receives, here Report, loadfailed and the path, with the reason after them. It is cleared
    // right after so later tests get the fixed texts.
    EXPECT_EQ(loadTemplate(rep, path, &message), TemplateLoad::Failed);
    TextHook = nullptr;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Report/loadfailed - ") + path + QStringLiteral(": line 1: ")))
        << message.toStdString();

    writeText(path, tpl(QStringLiteral("<title height=\"5\"><text>nova</text></title>")));
    message.clear();
    // A good file loads, leaves no message and replaces "prej" with "nova".
    EXPECT_EQ(loadTemplate(rep, path, &message), TemplateLoad::Loaded);
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(rep.prepare().texts(0), QStringList{"nova"});
}

TEST(TemplateFile, TheLanguageCopyWhenItExists)
{
    QTemporaryDir dir;
    writeText(dir.filePath(QStringLiteral("naprave.fr3")), QStringLiteral("<report/>"));
    writeText(dir.filePath(QStringLiteral("LNG2_naprave.fr3")), QStringLiteral("<report/>"));
    // A folder with or without a trailing slash joins the same way. A language code prefixes the
    // name with "_" when that copy exists; otherwise the plain name comes back, whether or not
    // that file exists.
    const QString app = dir.path() + QLatin1Char('/');
    EXPECT_EQ(templateFile(app, QStringLiteral("LNG2"), QStringLiteral("naprave.fr3")),
              dir.filePath(QStringLiteral("LNG2_naprave.fr3")));
    EXPECT_EQ(templateFile(dir.path(), QStringLiteral("LNG3"), QStringLiteral("naprave.fr3")),
              dir.filePath(QStringLiteral("naprave.fr3")));
    EXPECT_EQ(templateFile(app, QStringLiteral("ControlCaption"), QStringLiteral("urni.fr3")),
              dir.filePath(QStringLiteral("urni.fr3")));
}

// ---- preview and designer -------------------------------------------------------------------------

TEST_F(ReportEngine, PreviewOffersTheThreeFilesBesidePrinting)
{
    ReportPreview preview(prepared(QStringLiteral("<data dataset=\"st\" height=\"5\"><text>{st.LOKACIJA}</text></data>")));
    // The toolbar must hold the PDF and workbook actions, while the HTML action is triggered
    // directly.
    auto *bar = preview.findChild<QToolBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->actions().contains(preview.savePdfAction));
    EXPECT_TRUE(bar->actions().contains(preview.saveXlsxAction));
    const QString path = dir.filePath(QStringLiteral("p.htm"));
    // chooseFile and tell replace the file dialog and the message box, so the test runs without
    // user input.
    preview.chooseFile = [&](const QString &, const QString &filter) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.htm")));
        return path;
    };
    preview.saveHtmlAction->trigger();
    EXPECT_TRUE(readText(path).contains(QStringLiteral("Škofja Loka")));

    // A file that cannot be written is told in the language table's words.
    QStringList told;
    preview.tell = [&](const QString &m) { told << m; };
    // A folder named like an HTML file cannot be written as one, so the save reports exactly one
    // message naming it.
    const QString folder = dir.filePath(QStringLiteral("mapa.htm"));
    ASSERT_TRUE(QDir().mkdir(folder));
    preview.chooseFile = [&](const QString &, const QString &) { return folder; };
    preview.saveHtmlAction->trigger();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Poročila ni bilo mogoče shraniti: ") + folder + QStringLiteral(": ")))
        << told[0].toStdString();
}

TEST_F(ReportEngine, DesignerPreviewsEditsAndSavesTheSource)
{
    const QString path = dir.filePath(QStringLiteral("urni.fr3"));
    const QString original = tpl(QStringLiteral("<data dataset=\"st\" height=\"5\"><text>{st.LOKACIJA}</text></data>"));
    writeText(path, original);
    ASSERT_TRUE(rep.load(path));
    ReportDesigner designer(rep, path);
    // The editor shows the file's text, and the first preview exists at once, with Škofja Loka as
    // its third text. Edits wait 400 ms before a new preview.
    EXPECT_EQ(designer.editor->toPlainText(), original);
    EXPECT_EQ(designer.preview().texts(0).value(2), QStringLiteral("Škofja Loka"));
    EXPECT_EQ(designer.previewDelay(), 400);

    // A fault shows its line; the preview keeps the last good pages.
    int updates = 0;
    // previewUpdated counts good previews only, so a text that does not parse must not raise it.
    QObject::connect(&designer, &ReportDesigner::previewUpdated, [&] { ++updates; });
    designer.editor->setPlainText(original + QStringLiteral("<oops"));
    // pumpUntil processes events until the condition holds, which lets the delayed preview run.
    ASSERT_TRUE(pumpUntil([&] { return !designer.status->text().isEmpty(); }));
    EXPECT_TRUE(designer.status->text().startsWith(QStringLiteral("line 4:"))) << designer.status->text().toStdString();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(designer.preview().pageCount(), 1);

    // With the distance added, the first row prints "Ljubljana, Dunajska 1 (12,345 m)", and the
    // status clears once the text parses again.
    const QString edited = QString(original).replace(QStringLiteral("{st.LOKACIJA}"), QStringLiteral("{st.LOKACIJA} ({st.RAZDALJA|,##0} m)"));
    designer.editor->setPlainText(edited);
    ASSERT_TRUE(pumpUntil([&] { return updates == 1; }));
    EXPECT_EQ(designer.preview().texts(0).value(0), QStringLiteral("Ljubljana, Dunajska 1 (12,345 m)"));
    EXPECT_TRUE(designer.status->text().isEmpty());

    // save writes the editor text unchanged. Save As writes the copy, and the designer then works
    // under that file name.
    ASSERT_TRUE(designer.save());
    EXPECT_EQ(readText(path), edited);
    const QString copy = dir.filePath(QStringLiteral("LNG1_urni.fr3"));
    designer.chooseFile = [&] { return copy; };
    designer.saveAsButton->click();
    EXPECT_EQ(readText(copy), edited);
    EXPECT_EQ(designer.fileName(), copy);
    // A new Report that loads the copy proves the saved file prepares on its own.
    Report again;
    ASSERT_TRUE(again.load(copy));
    again.bindDataset(QStringLiteral("st"), &stops);
    EXPECT_EQ(again.prepare().texts(0).value(1), QStringLiteral("Kranj (2,000 m)"));
}

TEST_F(ReportEngine, DesignerWritesNoTextThatDoesNotParseAndKeepsItInTheEditor)
{
    const QString path = dir.filePath(QStringLiteral("porociloSI.fr3"));
    // CR LF and accents: a rewrite of the same text would show.
    const QByteArray original =
        tpl(QStringLiteral("<title height=\"5\"><text>Poročilo</text></title>")).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toUtf8();
    writeBytes(path, original);
    ASSERT_TRUE(rep.load(path));
    ReportDesigner designer(rep, path);
    QStringList told;
    // tell collects the messages, and chooseFile gives the copy's name instead of showing a
    // dialog.
    designer.tell = [&](const QString &m) { told << m; };
    const QString copy = dir.filePath(QStringLiteral("kopija.fr3"));
    designer.chooseFile = [&] { return copy; };

    for (const BadTemplate &b : kBadTemplates) {
        SCOPED_TRACE(b.what);
        told.clear();
        const QString typed = QString::fromUtf8(b.bytes);
        // Selecting all and inserting replaces the editor text as typing would, so the document is
        // marked modified.
        designer.editor->selectAll();
        designer.editor->insertPlainText(typed);
        designer.saveButton->click();
        // The refused save leaves the file as it was, byte for byte, and gives one message that
        // also shows in the status line.
        EXPECT_EQ(readBytes(path), original);
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Predloga ni shranjena"))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String(b.why))) << told[0].toStdString();
        EXPECT_EQ(designer.status->text(), told[0]);
        // The editor keeps what was typed, with CR LF shown as LF.
        EXPECT_EQ(designer.editor->toPlainText(), QString(typed).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(designer.editor->document()->isModified());
        // Nor under another name.
        designer.saveAsButton->click();
        // Save As of a bad text writes nothing either: the file name is unchanged and a second
        // message is added.
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_EQ(designer.fileName(), path);
        EXPECT_EQ(told.size(), 2);
        // The caller's report keeps the last good template.
        EXPECT_FALSE(rep.isEmpty());
    }

    // Mended, it saves.
    const QString mended = tpl(QStringLiteral("<title height=\"5\"><text>Popravljeno</text></title>"));
    // Once the text parses, save succeeds without a message, and a fresh Report reads the file
    // back.
    designer.editor->setPlainText(mended);
    told.clear();
    ASSERT_TRUE(designer.save());
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(readText(path), mended);
    Report again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.prepare().texts(0), QStringList{"Popravljeno"});
}

// Closing with text that is not saved asks: "cancel" keeps the window and
// the text, a refused "save" too; "discard" closes and the report goes back
// to the saved text; "save" writes it. Esc and the close button alike.
TEST_F(ReportEngine, DesignerAsksBeforeUnsavedTextIsClosedAway)
{
    const QString path = dir.filePath(QStringLiteral("weekrep.fr3"));
    const QString saved = tpl(QStringLiteral("<title height=\"5\"><text>shranjeno</text></title>"));
    const QString typed = tpl(QStringLiteral("<title height=\"5\"><text>vpisano</text></title>"));
    writeText(path, saved);
    // answer decides what the unsaved-changes question returns. asked and told record the
    // questions and the messages.
    ReportDesigner::Unsaved answer = ReportDesigner::Unsaved::Cancel;
    QStringList asked, told;
    // open loads the saved file into the shared report and makes a designer that is deleted on
    // close; the QPointer turns null once it is gone.
    auto open = [&] {
        EXPECT_TRUE(rep.load(path));
        auto *d = new ReportDesigner(rep, path);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->askUnsaved = [&](const QString &q) {
            asked << q;
            return answer;
        };
        d->tell = [&](const QString &m) { told << m; };
        d->show();
        return QPointer<ReportDesigner>(d);
    };
    // refresh applies the typed text at once instead of waiting for the preview delay.
    auto type = [](ReportDesigner *d, const QString &text) {
        d->editor->selectAll();
        d->editor->insertPlainText(text);
        d->refresh();
    };
    auto escape = [](ReportDesigner *d) {
        // Esc is sent as a key press to the window, the same path a user's key takes.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(d, &esc);
    };

    // Nothing typed: no question.
    QPointer<ReportDesigner> d = open();
    // With nothing typed, close succeeds with no question, and the window is then deleted in the
    // event loop.
    EXPECT_FALSE(d->hasUnsavedText());
    EXPECT_TRUE(d->close());
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_TRUE(pumpUntil([&] { return !d; }));

    d = open();
    type(d, typed);
    ASSERT_EQ(rep.prepare().texts(0), QStringList{"vpisano"}); // the report follows the editor
    // With Cancel, both Esc and close ask, and both leave the window open, so asked holds two
    // questions.
    escape(d);
    EXPECT_FALSE(d->close());
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0], QStringLiteral("Predloga ") + path + QStringLiteral(" ima neshranjene spremembe. Jih shranim?"));
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->editor->toPlainText(), typed);

    // "Save" of a text that is no template: refused, the window stays.
    answer = ReportDesigner::Unsaved::Save;
    // Save with a text that does not parse is the third question. It is refused with one message,
    // and the file keeps the saved text.
    type(d, typed + QStringLiteral("<oops"));
    EXPECT_FALSE(d->close());
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(readText(path), saved);

    answer = ReportDesigner::Unsaved::Discard;
    // Discard, the fourth question, closes the window and puts the report back on the saved file
    // and text.
    escape(d);
    ASSERT_TRUE(pumpUntil([&] { return !d; }));
    EXPECT_EQ(readText(path), saved);
    EXPECT_EQ(rep.prepare().texts(0), QStringList{"shranjeno"});
    EXPECT_EQ(rep.fileName(), path);

    answer = ReportDesigner::Unsaved::Save;
    d = open();
    type(d, typed);
    // Save, the fifth question, writes the typed text and closes.
    EXPECT_TRUE(d->close());
    ASSERT_TRUE(pumpUntil([&] { return !d; }));
    EXPECT_EQ(readText(path), typed);
    EXPECT_EQ(asked.size(), 5);
}

// The designer shows what is on disk, not a text the report read before
// the file was replaced; a file it cannot read leaves nothing to save over it.
TEST_F(ReportEngine, DesignerOpensTheFileAsItIsOnDisk)
{
    const QString path = dir.filePath(QStringLiteral("stopres.fr3"));
    writeText(path, tpl(QStringLiteral("<title height=\"5\"><text>prej</text></title>")));
    // The report reads "prej", then the file is replaced with "zdaj" before the designer opens.
    ASSERT_TRUE(rep.load(path));
    const QString now = tpl(QStringLiteral("<title height=\"5\"><text>zdaj</text></title>"));
    writeText(path, now);
    {
        ReportDesigner designer(rep, path);
        // The designer reads the file from disk, so it shows "zdaj" with nothing unsaved, and
        // saving writes it unchanged.
        EXPECT_EQ(designer.editor->toPlainText(), now);
        EXPECT_FALSE(designer.hasUnsavedText());
        EXPECT_EQ(designer.preview().texts(0), QStringList{"zdaj"});
        ASSERT_TRUE(designer.save());
        EXPECT_EQ(readText(path), now);
    }

    const QString folder = dir.filePath(QStringLiteral("mapa.fr3"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A folder cannot be read as a template: the editor stays empty, the status names the folder,
    // and save refuses, leaving the folder as it is.
    ReportDesigner designer(rep, folder);
    QStringList told;
    designer.tell = [&](const QString &m) { told << m; };
    EXPECT_TRUE(designer.editor->toPlainText().isEmpty());
    EXPECT_TRUE(designer.status->text().startsWith(QStringLiteral("Predloge ni mogoče prebrati: ") + folder))
        << designer.status->text().toStdString();
    EXPECT_FALSE(designer.save());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ReportEngine, ShippedTemplatesLoadBuiltInAndPrepare)
{
    // The shipped templates read these dataset names, so the fixture's stops, days and hours are
    // bound under them.
    rep.bindDataset(QStringLiteral("dlogpst"), &stops);
    rep.bindDataset(QStringLiteral("dlogpsth"), &days);
    rep.bindDataset(QStringLiteral("rstatusrp"), &hours);
    TClientDataSet devices;
    devices.AddField(QStringLiteral("idnaprava"), FieldType::String, 30);
    devices.AddField(QStringLiteral("opis"), FieldType::String, 30);
    devices.CreateDataSet();
    for (const char *id : {"12", "13"}) {
        devices.Append();
        devices.FieldByName(QStringLiteral("idnaprava"))->SetAsString(QString::fromLatin1(id));
        devices.FieldByName(QStringLiteral("opis"))->SetAsString(QStringLiteral("Tovornjak ") + QLatin1String(id));
        devices.Post();
    }
    rep.bindDataset(QStringLiteral("ravto"), &devices);
    // Each case loads a built-in template and sets post and urni. It lists texts that must appear
    // and whether any bar is drawn.
    const struct { const char *name; const char *post; const char *urni; QStringList has; bool bars; } cases[] = {
        {"porociloSI.fr3", "1", "1", {"Poročilo o postankih in vožnjah", "Naprava: Kombi (12)", "Kranj", "urni profil", "stran 1 / 1"}, true},
        {"porociloSI.fr3", "1", "0", {"Kranj", "stran 1 / 1"}, false},
        {"porociloSI.fr3", "0", "1", {"Naprava: Kombi (12)", "05.03.2024", "06.03.2024"}, true},
        {"porociloSIu.fr3", "1", "0", {"Škofja Loka", "vrsta", "stran 1 / 1"}, false},
        {"naprave.fr3", "0", "0", {"Stanje naprav", "naprav: 2", "13", "Tovornjak 12"}, false},
        {"urni.fr3", "0", "0", {"12  05.03.2024", "pot [m]"}, true},
    };
    for (const auto &c : cases) {
        // The templates come from the ":/reports/" resources, not from files on disk.
        ASSERT_TRUE(rep.loadBuiltIn(QStringLiteral(":/reports/") + QLatin1String(c.name))) << rep.errorString().toStdString();
        rep.clearVariables();
        rep.setVariable(QStringLiteral("uporabnik"), QStringLiteral("Kombi (12)"));
        rep.setVariable(QStringLiteral("post"), QString::fromLatin1(c.post));
        rep.setVariable(QStringLiteral("urni"), QString::fromLatin1(c.urni));
        rep.setVariable(QStringLiteral("idnaprava"), QStringLiteral("12"));
        rep.setVariable(QStringLiteral("datum"), QStringLiteral("05.03.2024"));
        const PreparedReport r = rep.prepare();
        ASSERT_GE(r.pageCount(), 1) << c.name;
        const QStringList texts = allTexts(r);
        for (const QString &t : c.has)
            EXPECT_TRUE(texts.contains(t)) << c.name << " lacks " << t.toStdString() << " in " << texts.join('|').toStdString();
        int bars = 0;
        // Bars are counted as rects drawn without a pen and with a fill other than 0xffdde6f0, so
        // other filled rects do not count.
        for (const ReportItem &it : r.pages[0].items)
            bars += it.kind == ReportItem::Rect && it.pen == 0 && it.fill != 0xffdde6f0;
        EXPECT_EQ(bars > 0, c.bars) << c.name << " " << c.post << c.urni;
        // The stops list, seen through Kranj, must print exactly when post is "1".
        EXPECT_EQ(texts.contains(QStringLiteral("Kranj")), QLatin1String(c.post) == QLatin1String("1")) << c.name;
    }
}
