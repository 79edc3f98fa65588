// The point import window over a dataset with the fields of a layer's
// positions: encodings, line ends, the header check, the lines that cannot
// be stored (listed, their neighbours imported), the file checks, and when
// the window closes.
#include <gtest/gtest.h>

#include "mapwindowfixture.h"
#include "programfolder.h"

#include "appdir.h"
#include "clientdataset.h"
#include "fearth1.h"
#include "fset.h"
#include "fuvoz.h"
#include "layerfiles.h"
#include "pointimport.h"
#include "qtprint.h"
#include "utils.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <stdexcept>

#include <vector>

using namespace flotar;

namespace {

// One expected row of the points dataset: the position in wx and wy, and the descr1 text as UTF-8
// bytes, which the check turns into a QString with fromUtf8 before comparing.
struct Point
{
    double wx, wy;
    const char *descr1; // UTF-8
};

// Every test gets a fresh temporary folder used as the program folder, an empty points dataset
// with the layer's point fields, and a Tfuvoz window. The window's Target returns that dataset,
// and ShowMessage appends to messages instead of showing anything, so messages holds what the user
// would have seen, in order.
class PointImport : public ::testing::Test
{
protected:
    QTemporaryDir home;
    TClientDataSet points;
    std::unique_ptr<Tfuvoz> window;
    QStringList messages;

    void SetUp() override
    {
        // Runs before the window is made, because the window's starting path is checked against
        // appDir() later. TearDown undoes it with resetAppDirForTests.
        useProgramFolder(home);
        DeclarePointFields(points);
        points.CreateDataSet();
        // the layer window's post handling: the grid position from wx and wy
        points.BeforePost = [](TClientDataSet &ds, DataSetState) {
            qint32 e = 0, n = 0;
            Wgs84ToGaussKrueger(ds.FieldByName("wx")->AsFloat(), ds.FieldByName("wy")->AsFloat(), 0, e, n);
            ds.FieldByName("gkx")->SetAsInteger(e);
            ds.FieldByName("gky")->SetAsInteger(n);
        };
        // Declared after points, so it is destroyed before the dataset that its Target lambda
        // points to.
        window = std::make_unique<Tfuvoz>();
        window->Target = [this] { return &points; };
        window->ShowMessage = [this](const QString &text) { messages << text; };
    }
    void TearDown() override { resetAppDirForTests(); }

    // Every call writes to the same file, tocke.csv, and truncates it, so a case never sees bytes
    // left by the one before. The path is returned even if the open fails; the EXPECT records that
    // failure.
    QString write(const QByteArray &bytes)
    {
        const QString path = home.filePath("tocke.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
};

} // namespace

TEST_F(PointImport, FilesIntoTheLayersPositions)
{
    // 201 characters, one more than the 200 that the expected message for descr1 allows.
    const QString longText(201, QLatin1Char('x'));
    // The exact message expected when a header name, here "naziv", is not a field of the target
    // dataset; the import then adds nothing and the window stays open.
    const QString notFound = "V ciljni tabeli polja: naziv ni mogoče najti, preverite definicijo uvozne datoteke!";
    // message is compared with all shown messages joined by "|", so an empty message means nothing
    // was shown. closes tells whether the import hides the window.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        std::vector<Point> rows;
        QString message; // empty: none
        bool closes;
    };
    // Skipped lines are numbered from the file's first line, the header. Empty lines keep their
    // number but are not counted as skipped. In the decimal comma case the lines are: 1 header, 2
    // "46,05", 3 empty, 4 long text, 5 empty, 6 "46.1". That gives "vrstica 2" and "vrstica 4",
    // with 2 skipped and 1 added.
    const Case cases[] = {
        {"Windows-1250, CR LF", "wx;wy;descr1\r\n46.05;14.51;Skladi\x9a\xe8" "e\r\n", {{46.05, 14.51, "Skladišče"}}, "", true},
        {"UTF-8 with its mark, LF", "\xEF\xBB\xBFwx;wy;descr1\n46.05;14.51;Skladišče\n", {{46.05, 14.51, "Skladišče"}}, "",
         true},
        {"CR alone, names in another order and case, no end of the last line",
         "DESCR1;Wy;wx\r\x8akofja Loka;14.31;46.17", {{46.17, 14.31, "Škofja Loka"}}, "", true},
        {"a name that is no field", "wx;naziv\n46.05;x\n", {}, notFound, false},
        {"a short line between good ones", "wx;wy;descr1\n46.05;14.51;A\n46.06;14.52\n46.07;14.53;C\n",
         {{46.05, 14.51, "A"}, {46.07, 14.53, "C"}},
         "Uvoženih točk: 2. Vrstice, ki niso bile uvožene: 1\nvrstica 3: premalo vrednosti (2 od 3)", true},
        {"an empty last column", "wx;wy;descr1\r\n46.05;14.51;\r\n", {{46.05, 14.51, ""}}, "", true},
        {"a decimal comma and a text too long; empty lines not counted",
         "wx;wy;descr1\n46,05;14.51;A\n\n46.05;14.51;" + longText.toLatin1() + "\n\n46.1;14.6;ok\n\n",
         {{46.1, 14.6, "ok"}},
         "Uvoženih točk: 1. Vrstice, ki niso bile uvožene: 2\nvrstica 2: V polju »zemljepisna širina« »46,05« ni število.\n"
         "vrstica 4: Polje »descr1« sprejme največ 200 znakov, vpisanih je 201.",
         true},
        {"values the positions file cannot hold, in their fields' words",
         "\xEF\xBB\xBFwx;wy;dist;descr1\n46.05;14.51;300;Skladišče 😀\n46.05;181;300;A\n46.05;14.51;-5;B\n"
         "46.1;14.6;0;ok\n",
         {{46.1, 14.6, "ok"}},
         "Uvoženih točk: 1. Vrstice, ki niso bile uvožene: 3\n"
         "vrstica 2: Polje »descr1« ne sprejme znakov 😀: shranjeni bi bili kot »?«.\n"
         "vrstica 3: Zemljepisna dolžina 181 ni med -180 in 180 stopinj.\n"
         "vrstica 4: Vrednost -5 v polju »dist« ni dovoljena: biti mora med 0 in 100000.",
         true},
        {"the header alone", "wx;wy;descr1\r\n", {}, "", true},
    };
    // One window and one dataset serve every case. The dataset is emptied, the messages are
    // cleared and the window is shown again, because the case before may have closed it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        points.EmptyDataSet();
        messages.clear();
        window->show();
        window->edat->setText(write(c.bytes));
        // Imports the file named in edat into the dataset that Target returns.
        window->EzRgnBtn4Click();
        EXPECT_EQ(messages.join("|"), c.message);
        // The window is hidden exactly for the cases marked closes. An unknown header name leaves
        // it open so the path can be changed.
        EXPECT_EQ(window->isVisible(), !c.closes);
        // ASSERT rather than EXPECT, so the row loop below never reads past the rows that were
        // imported.
        ASSERT_EQ(points.RecordCount(), int(c.rows.size()));
        // Rows are compared from First in file order, so the import must append them in the order
        // the file lists them.
        points.First();
        for (const Point &p : c.rows) {
            EXPECT_EQ(points.FieldByName("wx")->AsFloat(), p.wx);
            EXPECT_EQ(points.FieldByName("wy")->AsFloat(), p.wy);
            EXPECT_EQ(points.FieldByName("descr1")->AsString(), QString::fromUtf8(p.descr1));
            // No line end may reach a stored text field. The CR LF and CR-alone cases would fail
            // here if a line's end were kept.
            EXPECT_FALSE(points.FieldByName("descr2")->AsString().contains('\r'));
            qint32 e = 0, n = 0;
            // Recomputed here the same way BeforePost does, so a row stored without posting would
            // show up as a grid mismatch.
            Wgs84ToGaussKrueger(p.wx, p.wy, 0, e, n);
            EXPECT_EQ(points.FieldByName("gkx")->AsInteger(), e);
            EXPECT_EQ(points.FieldByName("gky")->AsInteger(), n);
            points.Next();
        }
        // After the import no row may be left open in Edit or Insert, whether or not some lines
        // were skipped.
        EXPECT_EQ(points.State(), DataSetState::Browse);
    }
}

TEST_F(PointImport, FolderMissingOrUnreadableFileImportsNothing)
{
    // the window starts on the program folder, which is no file
    EXPECT_EQ(window->edat->text(), appDir());
    // message is a prefix only, because the text after "/proc/self/mem: " comes from the system's
    // read error.
    const struct
    {
        QString file;
        QString message; // a prefix
    } cases[] = {
        {appDir(), "Izvorna datoteka ne obstaja!"},
        {home.filePath("ni.csv"), "Izvorna datoteka ne obstaja!"},
        {"", "Izvorna datoteka ne obstaja!"},
        {"/proc/self/mem", "/proc/self/mem: "}, // opens, but no byte can be read
        // A name with a line break names no file: refused in its rule's words.
        {home.filePath("a\nb.csv"), "Polje »CSV datoteka« ne sprejme preloma vrstice."},
    };
    // The dataset is never emptied between cases, since no case may add a row; RecordCount stays 0
    // throughout.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        messages.clear();
        window->show();
        window->edat->setText(c.file);
        window->EzRgnBtn4Click();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(points.RecordCount(), 0);
        // The typed path stays in edat unchanged, so the user can correct it and try again.
        EXPECT_EQ(window->edat->text(), c.file);
    }
}

TEST_F(PointImport, ARowThatCannotBePostedStopsTheImportAndKeepsItsEdit)
{
    // Append leaves an unposted row in Insert, standing for the user's half-typed row in the layer
    // window.
    points.Append();
    points.FieldByName("descr1")->SetAsString("v delu");
    // Every post now throws, so the first imported row fails and the import stops. The exception's
    // text must appear in the single message.
    points.BeforePost = [](TClientDataSet &, DataSetState) { throw std::runtime_error("manjka pozicija"); };
    window->show();
    window->edat->setText(write("wx;wy;descr1\n46.05;14.51;A\n"));
    window->EzRgnBtn4Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("manjka pozicija")) << messages[0].toStdString();
    EXPECT_TRUE(window->isVisible());
    // the user's row is still open as typed, and nothing was added
    EXPECT_EQ(points.State(), DataSetState::Insert);
    EXPECT_EQ(points.FieldByName("descr1")->AsString(), QStringLiteral("v delu"));
    // The user's unposted row is not counted, and the failed imported row was not added.
    EXPECT_EQ(points.RecordCount(), 0);
}

TEST(PointImportText, ManySkippedLinesListTheFirstOnes)
{
    PointImportResult r;
    r.added = 3;
    for (int i = 0; i < MaxListedLines + 5; ++i)
        r.skipped.append({i + 2, "premalo vrednosti (1 od 2)"});
    const QStringList lines = SkippedLinesMessage(r).split('\n');
    // One summary line, MaxListedLines listed lines, and one line for the rest.
    ASSERT_EQ(lines.size(), 1 + MaxListedLines + 1);
    EXPECT_EQ(lines.first(), "Uvoženih točk: 3. Vrstice, ki niso bile uvožene: 25");
    // The summary says 25, so MaxListedLines is 20. lines[20] is the 20th listed entry,
    // skipped[19], whose number is 19 + 2 = 21.
    EXPECT_EQ(lines[MaxListedLines], "vrstica 21: premalo vrednosti (1 od 2)");
    // The rest is 25 - 20 = 5 lines that are not listed.
    EXPECT_EQ(lines.last(), "... in še 5");
}

// ---- into the layer window ------------------------------------------------------------

namespace {

// The main, map and layer windows on a program folder with the layer
// "Stranke" (ID 1, one position of its own), or with no layer at all.
class ImportIntoLayer : public MapWindowFixture
{
protected:
    // Writes the layer files before Fset is created, so Fset can find layer 1 with its one own
    // point (LoadedLayerId is "1" in the tests). The import window's path is set to the demo file
    // in the source tree.
    void open(bool withLayer)
    {
        FEarth1 = new TFEarth1;
        if (withLayer) {
            // The layers folder must exist before the list and points files can be saved into it.
            ASSERT_TRUE(QDir().mkpath(home.filePath("layers")));
            TClientDataSet list;
            DeclareLayerFields(list);
            list.CreateDataSet();
            list.Append();
            list.FieldByName("ID")->SetAsInteger(1);
            list.FieldByName("ime")->SetAsString("Stranke");
            list.FieldByName("prikaz")->SetAsInteger(1);
            list.Post();
            ASSERT_TRUE(list.SaveToFile(LayerListFile()));
            TClientDataSet own;
            DeclarePointFields(own);
            own.CreateDataSet();
            own.Append();
            own.FieldByName("wx")->SetAsFloat(46.0578);
            own.FieldByName("wy")->SetAsFloat(14.5101);
            own.FieldByName("descr1")->SetAsString("Kolodvor");
            own.Post();
            ASSERT_TRUE(own.SaveToFile(LayerPointsFile("1")));
        }
        Fset = new TFset;
        fuvoz = new Tfuvoz;
        fuvoz->edat->setText(FLOTAR_SOURCE_DIR "/resources/demo/tocke.csv");
    }
    // Deletes the import window before Fset and nulls both globals before the base teardown runs,
    // so no pointer to a deleted window is left behind.
    void TearDown() override
    {
        delete fuvoz;
        fuvoz = nullptr;
        delete Fset;
        Fset = nullptr;
        MapWindowFixture::TearDown();
    }

    // Reads every row through ValueAt and column indexes, so the dataset's cursor is never moved
    // and the dataset can be const.
    static void expectGridPositions(const TClientDataSet &ds)
    {
        const int wx = ds.FieldIndex("wx"), wy = ds.FieldIndex("wy"), gkx = ds.FieldIndex("gkx"),
                  gky = ds.FieldIndex("gky");
        for (int r = 0; r < ds.RecordCount(); ++r) {
            qint32 e = 0, n = 0;
            ASSERT_TRUE(Wgs84ToGaussKrueger(ds.ValueAt(r, wx).toDouble(), ds.ValueAt(r, wy).toDouble(), 0, e, n));
            EXPECT_EQ(ds.ValueAt(r, gkx).toInt(), e) << r;
            EXPECT_EQ(ds.ValueAt(r, gky).toInt(), n) << r;
        }
    }
};

} // namespace

TEST_F(ImportIntoLayer, DemoFileJoinsTheLoadedLayerShowsInItsGridAndIsSavedWithIt)
{
    open(true);
    ASSERT_EQ(Fset->LoadedLayerId, "1");
    // Opens the import window; the ASSERT below checks that it became visible.
    Fset->EzRgnBtn5Click(); // "uvozi >>"
    ASSERT_TRUE(fuvoz->isVisible());
    fuvoz->EzRgnBtn4Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(fuvoz->isVisible());

    // 9 = the layer's own point plus the 8 rows that the demo file gives a new, empty layer in the
    // next test.
    ASSERT_EQ(Fset->clayersp->RecordCount(), 9);
    expectGridPositions(*Fset->clayersp);
    // Every cell text of the grid model is collected. The own point "Kolodvor" and texts from the
    // demo file must all be shown.
    const QAbstractItemModel *grid = Fset->RxDBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 9);
    QStringList cells;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            cells << grid->index(r, c).data().toString();
    for (const char *text : {"Kolodvor", "Pekarna Škofja Loka", "Šutna 24", "Domžale"})
        EXPECT_TRUE(cells.contains(QString::fromUtf8(text))) << text;

    Fset->EzRgnBtn4Click(); // "shrani"
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    TClientDataSet saved;
    // Read back from disk, so the rows and grid positions were written with the layer, not only
    // kept in memory.
    ASSERT_TRUE(saved.LoadFromFile(LayerPointsFile("1")));
    ASSERT_EQ(saved.RecordCount(), 9);
    expectGridPositions(saved);
    ASSERT_TRUE(saved.Locate("descr1", QStringLiteral("Pekarna Škofja Loka")));
    EXPECT_EQ(saved.FieldByName("city")->AsString(), "Škofja Loka");
    EXPECT_EQ(saved.FieldByName("post")->AsString(), "4220");
    EXPECT_EQ(saved.FieldByName("dist")->AsFloat(), 100);
    EXPECT_EQ(Fset->custompostanki->RecordCount(), 9);
}

// Imported while a new layer waits to be saved: the points are the new
// layer's and go to its file with it; the layer shown before keeps its file.
TEST_F(ImportIntoLayer, ANewLayerTakesTheImportIntoItsOwnFile)
{
    // The bytes of layer 1's points file are kept here, to be compared after the new layer is
    // saved.
    open(true);
    QFile own(LayerPointsFile("1"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray stranke = own.readAll();
    own.close();
    Fset->EzRgnBtn1Click(); // "nova"
    Fset->clayers->FieldByName("ID")->SetAsInteger(2);
    Fset->clayers->FieldByName("ime")->SetAsString("Uvoz");
    // The new layer starts with no points, so the import below adds exactly the demo file's 8.
    ASSERT_EQ(Fset->clayersp->RecordCount(), 0);
    fuvoz->show();
    fuvoz->EzRgnBtn4Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(Fset->clayersp->RecordCount(), 8);
    Fset->EzRgnBtn4Click(); // "shrani": the new layer, and its positions with it
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // Saving makes the new layer, ID 2, the loaded one.
    EXPECT_EQ(Fset->LoadedLayerId, "2");
    TClientDataSet saved;
    ASSERT_TRUE(saved.LoadFromFile(LayerPointsFile("2")));
    EXPECT_EQ(saved.RecordCount(), 8);
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    // Layer 1's file is byte for byte what it was, so the imported points went only to layer 2's
    // file.
    EXPECT_EQ(own.readAll(), stranke);
}

TEST_F(ImportIntoLayer, NoLayerLoadedImportsNothing)
{
    open(false);
    ASSERT_TRUE(Fset->LoadedLayerId.isEmpty());
    fuvoz->show();
    fuvoz->EzRgnBtn4Click();
    // With no layer loaded the import refuses with this one message, keeps the window open and
    // adds no row.
    EXPECT_EQ(messages, QStringList{"napaka: ni izbrane plasti"});
    EXPECT_TRUE(fuvoz->isVisible());
    EXPECT_EQ(Fset->clayersp->RecordCount(), 0);
}

int main(int argc, char **argv)
{
    // Set before QApplication is constructed, so the windows can be created and shown with no
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
