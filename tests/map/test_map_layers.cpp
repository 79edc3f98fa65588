// The local point layers: the layer window's files and handlers, the map
// menu's layer entries, the local-layer drawing and the legend's "uredi", on a
// temporary program folder with the map window and a stand-in browser; the
// stop naming against the stand-in service.
#include <gtest/gtest.h>

#include "clipboards.h"
#include "editablefields.h"
#include "mapwindowfixture.h"
#include "pumpuntil.h"
#include "qtprint.h"
#include "standin.h"

#include "appconfig.h"
#include "adhocsql.h"
#include "appdir.h"
#include "chrome.h"
#include "cp1250.h"
#include "datasetmodel.h"
#include "datetime.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fleg.h"
#include "fset.h"
#include "gislayerdialog.h"
#include "gislegend.h"
#include "gisviewer.h"
#include "layerfiles.h"
#include "layerstyleedit.h"
#include "ruleedit.h"
#include "maprastercycle.h"
#include "channel.h"
#include "service0.h"
#include "toolstrip.h"
#include "utils.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSpinBox>
#include <QTableView>

#include <map>
#include <optional>

using namespace flotar;

namespace {

struct LayerRow
{
    QVariant id;
    const char *ime;
    int prikaz;
};

struct PointRow
{
    QVariant wx, wy;
    double dist;
    const char *descr1, *descr2, *descr3, *address, *post, *city;
};

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A file read back as the program reads it.
std::unique_ptr<TClientDataSet> readDataSet(const QString &path)
{
    auto ds = std::make_unique<TClientDataSet>();
    QString error;
    EXPECT_TRUE(ds->LoadFromFile(path, &error)) << path.toStdString() << ": " << error.toStdString();
    return ds;
}

QStringList column(const TClientDataSet &ds, const char *field)
{
    QStringList out;
    const int f = ds.FieldIndex(QString::fromLatin1(field));
    for (int r = 0; r < ds.RecordCount(); ++r)
        out << ds.TextAt(r, f);
    return out;
}

class MapLayers : public MapWindowFixture
{
protected:
    TFEarth1 *w = nullptr;
    QString clipboard;
    std::function<QString()> windowClipboard; // the window's own reader
    bool answerYes = true;
    QStringList questions;
    QList<int> pauses;

    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        w = openMap(46.05, 14.5);
        ASSERT_GT(w->State.RasterZoom, 0);
    }
    void TearDown() override
    {
        delete Fleg;
        Fleg = nullptr;
        delete Fset;
        Fset = nullptr;
        LayerDialogRunner = nullptr;
        MapWindowFixture::TearDown();
    }

    QString path(const QString &relative) const { return home.filePath(relative); }

    void writeLayers(const std::vector<LayerRow> &rows)
    {
        TClientDataSet ds;
        DeclareLayerFields(ds);
        ds.CreateDataSet();
        ds.SetRulesChecked(false); // also lists an older program wrote
        for (const LayerRow &r : rows) {
            ds.Append();
            ds.FieldByName("ID")->SetValue(r.id);
            ds.FieldByName("ime")->SetAsString(QString::fromUtf8(r.ime));
            ds.FieldByName("prikaz")->SetAsInteger(r.prikaz);
            ds.FieldByName("tip")->SetAsInteger(1);
            ds.Post();
        }
        ASSERT_TRUE(QDir().mkpath(path("layers")));
        ASSERT_TRUE(ds.SaveToFile(path("layers.cds")));
    }
    void writePoints(int id, const std::vector<PointRow> &rows)
    {
        TClientDataSet ds;
        DeclarePointFields(ds);
        ds.CreateDataSet();
        ds.SetRulesChecked(false); // also files an older program wrote
        for (const PointRow &r : rows) {
            ds.Append();
            ds.FieldByName("wx")->SetValue(r.wx);
            ds.FieldByName("wy")->SetValue(r.wy);
            ds.FieldByName("dist")->SetAsFloat(r.dist);
            const std::pair<const char *, const char *> texts[] = {
                {"descr1", r.descr1}, {"descr2", r.descr2}, {"descr3", r.descr3},
                {"address", r.address}, {"post", r.post}, {"city", r.city}};
            for (auto [field, value] : texts)
                ds.FieldByName(field)->SetAsString(QString::fromUtf8(value));
            ds.Post();
        }
        ASSERT_TRUE(QDir().mkpath(path("layers")));
        ASSERT_TRUE(ds.SaveToFile(path(QStringLiteral("layers/%1.lay").arg(id))));
    }

    // The layer window as the program creates it, its dialogs answered here.
    TFset *open()
    {
        delete Fset;
        Fset = new TFset;
        Fset->Confirm = [this](const QString &q) {
            questions << q;
            return answerYes;
        };
        windowClipboard = Fset->ClipboardText;
        Fset->ClipboardText = [this] { return clipboard; };
        Fset->Pause = [this](int ms) { pauses << ms; };
        return Fset;
    }

    // Moves the layer list's cursor to the layer in code (no pick in the grid).
    void cursorTo(const QVariant &id) { ASSERT_TRUE(Fset->clayers->Locate("ID", id)); }
    void clickLayer(const QVariant &id)
    {
        cursorTo(id);
        Fset->RXGridnapraveCellClick();
    }
    void addPosition(double wx, double wy, const char *descr1)
    {
        TClientDataSet *p = Fset->clayersp;
        p->Append();
        p->FieldByName("wx")->SetAsFloat(wx);
        p->FieldByName("wy")->SetAsFloat(wy);
        p->FieldByName("dist")->SetAsFloat(300);
        p->FieldByName("descr1")->SetAsString(QString::fromUtf8(descr1));
        p->Post();
    }

    GisLayerVector *mapLayer(const QString &name) const { return w->gis->findVectorLayer(name); }

    // The page finds the typed position "46.0569, 14.5058" only, as the
    // shipped page does offline; asked keeps the questions.
    QStringList asked;
    void answerTypedPosition()
    {
        browser->answer = [this](const QString &script) {
            if (script.contains("getPos(")) {
                asked << script;
                f->PageState.PageAnswer =
                    script.contains("46.0569, 14.5058") ? "point(46.0569,14.5058);" : "point(Not found);";
            }
            return QVariant(QString());
        };
    }
};

const PointRow kKolodvor{46.0578, 14.5101, 300, "Kolodvor", "peron 1", "", "Trg OF 6", "1000", "Ljubljana"};
const PointRow kTivoli{46.0550, 14.4960, 150, "Tivoli", "vhod", "park", "Celovška 25", "1000", "Ljubljana"};

} // namespace

// ---- files -------------------------------------------------------------------------------

TEST_F(MapLayers, CsvCarriesTheLoadedLayerByteForByte)
{
    writeLayers({{1, "Stranke", 1}, {2, "Dobavitelji", 0}});
    writePoints(1, {kKolodvor, {46.1, 14.6, 50, "A;B", "vrstica\r\nena", "x\ny", "Šmartinska 1", "1000", "Lj"}});
    open();
    clickLayer(1);
    cursorTo(2); // the grid's cursor elsewhere: the CSV is still the loaded layer's
    f->Cusr->Append();
    f->Cusr->FieldByName("prtID")->SetAsString("77");
    f->Cusr->Post();
    Fset->AdvGlassButton10Click();
    EXPECT_EQ(bytesOf(path("77_lay.csv")),
              toCp1250("prtID;groupID;barcode;gkx;gky;posta_n;posta;naslov;kraj;wx;wy;dist;opis1;par1;par2;par3;"
                       "$$id=1$ime=Stranke;\r\n"
                       "77;1;;;;Ljubljana;1000;Trg OF 6;;46.0578;14.5101;300;Kolodvor;peron 1;;;\r\n"
                       // a ";" or line break in a value would shift every later field
                       "77;1;;;;Lj;1000;Šmartinska 1;;46.1;14.6;50;A,B;vrstica  ena;x y;;\r\n"));
    EXPECT_TRUE(messages.isEmpty());

    // Without a partner id: told, and still written, as "_lay.csv".
    f->Cusr->Edit();
    f->Cusr->FieldByName("prtID")->Clear();
    f->Cusr->Post();
    Fset->AdvGlassButton10Click();
    EXPECT_EQ(messages, QStringList{"Partner ID ni določen, obrnite se na admionistratorja sistema"});
    EXPECT_TRUE(bytesOf(path("_lay.csv")).startsWith("prtID;"));

    // A layer without positions writes no file.
    QFile::remove(path("_lay.csv"));
    clickLayer(2);
    Fset->AdvGlassButton10Click();
    EXPECT_FALSE(QFile::exists(path("_lay.csv")));
}

TEST_F(MapLayers, LayerPositionsAndStyleSurviveARestart)
{
    open();
    EXPECT_TRUE(QFileInfo(path("layers")).isDir());
    EXPECT_FALSE(QFile::exists(path("layers.cds")));
    Fset->EzRgnBtn1Click(); // "nova"
    EXPECT_EQ(Fset->clayers->FieldByName("prikaz")->AsString(), "1");
    EXPECT_EQ(Fset->clayers->FieldByName("tip")->AsString(), "1");
    Fset->clayers->FieldByName("ID")->SetAsInteger(3);
    Fset->clayers->FieldByName("ime")->SetAsString("Skladišča");
    Fset->clayers->FieldByName("cas")->SetAsString("01.02.2026 08:30:00");
    Fset->EshraniClick();
    ASSERT_TRUE(QFile::exists(path("layers.cds")));

    // A layer without a positions file gets an empty one when clicked.
    clickLayer(3);
    ASSERT_TRUE(QFile::exists(path("layers/3.lay")));
    EXPECT_EQ(readDataSet(path("layers/3.lay"))->RecordCount(), 0);
    addPosition(46.0578, 14.5101, "Kolodvor");
    addPosition(46.0550, 14.4960, "Tivoli");
    Fset->EzRgnBtn4Click(); // "shrani" of the positions
    EXPECT_EQ(Fset->custompostanki->RecordCount(), 2);

    LayerDialogRunner = [](GisLayerPropertiesDialog &d) {
        d.findChild<QSpinBox *>("markerSize")->setValue(333);
        d.accept();
        return int(d.result());
    };
    w->DrawLocalLayers();
    Fset->EzRgnBtn6Click(); // "lastnosti"
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_TRUE(QFile::exists(path("layers/Skladišča.ini")));

    // The program again: the same list, the last layer's positions, the style.
    w->gis->removeLayer("Skladišča");
    open();
    ASSERT_EQ(Fset->clayers->RecordCount(), 1);
    EXPECT_EQ(Fset->clayers->FieldByName("ime")->AsString(), "Skladišča");
    EXPECT_EQ(Fset->clayers->FieldByName("cas")->AsString(), "01.02.2026 08:30:00");
    EXPECT_EQ(Fset->LoadedLayerId, "3");
    EXPECT_EQ(column(*Fset->clayersp, "descr1"), (QStringList{"Kolodvor", "Tivoli"}));
    qint32 x = 0, y = 0;
    ASSERT_TRUE(Wgs84ToGaussKrueger(46.0578, 14.5101, 0, x, y));
    EXPECT_EQ(Fset->clayersp->FieldByName("gkx")->AsInteger(), x);
    EXPECT_EQ(Fset->clayersp->FieldByName("gky")->AsInteger(), y);
    EXPECT_EQ(column(*Fset->custompostanki, "gkx").first(), QString::number(x));
    w->DrawLocalLayers();
    ASSERT_TRUE(mapLayer("Skladišča"));
    EXPECT_EQ(mapLayer("Skladišča")->style().marker.size, 333);
}

TEST_F(MapLayers, GridCellsGoIntoTheRecordWhichIsPostedWhenTheRowIsLeft)
{
    writeLayers({{1, "Prva", 1}, {2, "Druga", 1}});
    open();
    QAbstractItemModel *m = Fset->RXGridnaprave->model();
    const QByteArray before = bytesOf(path("layers.cds"));
    cursorTo(1);
    ASSERT_TRUE(m->setData(m->index(0, 2), "Prva plast"));
    EXPECT_FALSE(m->setData(m->index(0, 0), "ena")); // no number: refused, the edit goes on
    EXPECT_EQ(Fset->clayers->State(), DataSetState::Edit);
    EXPECT_EQ(m->index(0, 2).data().toString(), "Prva plast");
    EXPECT_EQ(bytesOf(path("layers.cds")), before);
    // The picked row: the edited one is posted, and the list saved.
    Fset->RXGridnaprave->setCurrentIndex(m->index(1, 0));
    EXPECT_EQ(Fset->clayers->State(), DataSetState::Browse);
    EXPECT_EQ(Fset->clayers->FieldByName("ime")->AsString(), "Druga");
    EXPECT_EQ(column(*readDataSet(path("layers.cds")), "ime"), (QStringList{"Prva plast", "Druga"}));

    // "nova": the new row shows at the end and takes the typed ID.
    Fset->EzRgnBtn1Click();
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->index(2, 3).data().toString(), "1");
    ASSERT_TRUE(m->setData(m->index(2, 0), "7"));
    Fset->EshraniClick();
    EXPECT_EQ(column(*readDataSet(path("layers.cds")), "ID"), (QStringList{"1", "2", "7"}));
}

TEST_F(MapLayers, TheFirstLayerOfANewListKeepsThePositionsTypedForIt)
{
    // "lastnosti" saves the list as "shrani" does.
    for (void (TFset::*save)() : {&TFset::EshraniClick, &TFset::EzRgnBtn6Click}) {
        SCOPED_TRACE(save == &TFset::EshraniClick ? "shrani" : "lastnosti");
        QFile::remove(path("layers.cds"));
        QFile::remove(path("layers/4.lay"));
        open(); // no list yet: the map menu names no layer
        for (QAction *a : {w->plast1, w->plast2, w->plast51, w->plast101})
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
        QAbstractItemModel *m = Fset->RXGridnaprave->model();
        Fset->EzRgnBtn1Click();
        ASSERT_TRUE(m->setData(m->index(0, 0), "4"));
        ASSERT_TRUE(m->setData(m->index(0, 2), "Nova"));
        addPosition(46.1, 14.6, "prva");
        (Fset->*save)();
        EXPECT_EQ(Fset->LoadedLayerId, "4");
        addPosition(46.2, 14.7, "druga");
        Fset->EzRgnBtn4Click();
        messages.removeAll(QStringLiteral("napaka: plast \"Nova\" ni na karti")); // "lastnosti" on a new layer
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        clickLayer(4);
        EXPECT_EQ(column(*Fset->clayersp, "descr1"), (QStringList{"prva", "druga"}));
        EXPECT_EQ(column(*readDataSet(path("layers/4.lay")), "descr1"), (QStringList{"prva", "druga"}));
        EXPECT_TRUE(w->plast4->isVisible());
    }
}

TEST_F(MapLayers, AnIdOfTheListIsRefusedAndAFileAnotherRowNamesIsKept)
{
    writeLayers({{1, "Stranke", 1}, {2, "Dobavitelji", 1}});
    writePoints(1, {kKolodvor, kTivoli});
    writePoints(2, {kTivoli});
    open();
    const QByteArray list = bytesOf(path("layers.cds"));
    const QByteArray points = bytesOf(path("layers/1.lay"));
    const QString taken = QStringLiteral("napaka: plast z ID 1 že obstaja, vpišite drugo številko");

    // "nova" with the ID of "Stranke": refused, nothing written; the row
    // waits for another number.
    Fset->EzRgnBtn1Click();
    Fset->clayers->FieldByName("ID")->SetAsInteger(1);
    Fset->clayers->FieldByName("ime")->SetAsString("Kopija");
    Fset->EshraniClick();
    EXPECT_EQ(messages, QStringList{taken});
    EXPECT_EQ(Fset->clayers->State(), DataSetState::Insert);
    EXPECT_EQ(bytesOf(path("layers.cds")), list);
    // Deleting the refused row deletes nothing else.
    Fset->EzRgnBtn8Click();
    EXPECT_EQ(Fset->clayers->RecordCount(), 2);
    EXPECT_EQ(bytesOf(path("layers/1.lay")), points);

    // An existing row given a taken ID, typed in the grid: refused as well.
    messages.clear();
    QAbstractItemModel *m = Fset->RXGridnaprave->model();
    cursorTo(2);
    ASSERT_TRUE(m->setData(m->index(1, 0), "1"));
    Fset->RXGridnaprave->setCurrentIndex(m->index(0, 0));
    EXPECT_EQ(messages, QStringList{taken});
    Fset->clayers->Cancel();
    EXPECT_EQ(bytesOf(path("layers.cds")), list);
    EXPECT_EQ(column(*Fset->clayers, "ID"), (QStringList{"1", "2"}));

    // A list written before: two rows of ID 1, each editable as it is.
    // Deleting the copy leaves the file that "Stranke" still names.
    writeLayers({{1, "Stranke", 1}, {1, "Kopija", 1}, {2, "Dobavitelji", 1}});
    open();
    messages.clear();
    cursorTo(1);
    Fset->clayers->Next();
    ASSERT_EQ(Fset->clayers->FieldByName("ime")->AsString(), "Kopija");
    Fset->clayers->Edit();
    Fset->clayers->FieldByName("prikaz")->SetAsInteger(0);
    Fset->clayers->Post();
    Fset->EzRgnBtn8Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(column(*readDataSet(path("layers.cds")), "ime"), (QStringList{"Stranke", "Dobavitelji"}));
    EXPECT_EQ(bytesOf(path("layers/1.lay")), points);
    EXPECT_EQ(Fset->custompostanki->RecordCount(), 3);
    // The last row of an ID empties its file (it stays).
    cursorTo(1);
    Fset->EzRgnBtn8Click();
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->RecordCount(), 0);
}

// A position off the globe (wx is the latitude, wy the longitude) is refused
// wherever it is typed: in the positions grid (the record keeps its value),
// pasted, or set otherwise and saved (the post fails); the file stays as it was.
TEST_F(MapLayers, APositionOffTheGlobeIsRefusedAndTheFileKeepsItsBytes)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    Fset->EzRgnBtn4Click(); // the file as the program writes it
    const QByteArray saved = bytesOf(path("layers/1.lay"));
    QAbstractItemModel *m = Fset->RxDBGrid1->model();
    TClientDataSet *p = Fset->clayersp;
    const struct
    {
        int column;
        const char *text, *message;
    } refused[] = {
        {0, "90.0001", "Zemljepisna širina 90.0001 ni med -90 in 90 stopinj."},
        {0, "-91", "Zemljepisna širina -91 ni med -90 in 90 stopinj."},
        {0, "2147483648", "Zemljepisna širina 2147483648 ni med -90 in 90 stopinj."},
        {0, "1e308", "Zemljepisna širina 1e308 ni med -90 in 90 stopinj."},
        {1, "2147483648", "Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."},
        {1, "180.5", "Zemljepisna dolžina 180.5 ni med -180 in 180 stopinj."},
        {1, " -181 ", "Zemljepisna dolžina -181 ni med -180 in 180 stopinj."},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.text);
        messages.clear();
        p->First();
        EXPECT_FALSE(m->setData(m->index(0, c.column), QString::fromUtf8(c.text)));
        EXPECT_EQ(p->State(), DataSetState::Browse);
        EXPECT_EQ(p->FieldByName("wx")->AsString(), "46.0578");
        EXPECT_EQ(p->FieldByName("wy")->AsString(), "14.5101");
        ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.message)});
        Fset->EzRgnBtn4Click();
        EXPECT_EQ(bytesOf(path("layers/1.lay")), saved);
    }

    // Pasted: the row stays as it was.
    for (const char *clip : {"214748364;14.5", "46.05;-200", "-90.5;14.5"}) {
        SCOPED_TRACE(clip);
        messages.clear();
        clipboard = QString::fromUtf8(clip);
        p->First();
        Fset->prilepigeopozicijo1Click();
        EXPECT_EQ(p->State(), DataSetState::Browse);
        EXPECT_EQ(p->FieldByName("wx")->AsString(), "46.0578");
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Zemljepisna ")) << messages[0].toStdString();
    }

    // Set in code (an import, a geocoder's answer) and saved: the post fails.
    messages.clear();
    p->First();
    p->Edit();
    p->FieldByName("wy")->SetAsFloat(2147483648.0);
    Fset->EzRgnBtn4Click();
    EXPECT_EQ(messages, QStringList{"napaka: Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."});
    EXPECT_EQ(bytesOf(path("layers/1.lay")), saved);
    p->Cancel();

    // The ends of the ranges and an emptied cell go through.
    messages.clear();
    p->First();
    ASSERT_TRUE(m->setData(m->index(0, 0), "-90"));
    ASSERT_TRUE(m->setData(m->index(0, 1), "180"));
    Fset->EzRgnBtn4Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    auto back = readDataSet(path("layers/1.lay"));
    EXPECT_EQ(column(*back, "wx"), QStringList{"-90"});
    EXPECT_EQ(column(*back, "wy"), QStringList{"180"});
}

// A layer without an ID can hold no positions: "shrani" and "lastnosti"
// refuse it as they refuse a taken one, and the grid takes no emptied ID.
TEST_F(MapLayers, ALayerWithoutAnIdIsRefusedAndNothingIsWritten)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    const QByteArray list = bytesOf(path("layers.cds"));
    const QByteArray points = bytesOf(path("layers/1.lay"));
    const QStringList files = QDir(path("layers")).entryList(QDir::Files);
    const QString empty = QStringLiteral("vpišite ID plasti: plast brez ID ne more imeti pozicij");
    for (void (TFset::*save)() : {&TFset::EshraniClick, &TFset::EzRgnBtn6Click}) {
        SCOPED_TRACE(save == &TFset::EshraniClick ? "shrani" : "lastnosti");
        messages.clear();
        Fset->EzRgnBtn1Click();
        Fset->clayers->FieldByName("ime")->SetAsString("Brez");
        (Fset->*save)();
        EXPECT_EQ(messages, QStringList{"napaka: " + empty});
        EXPECT_EQ(Fset->clayers->State(), DataSetState::Insert); // the row waits for its ID
        EXPECT_EQ(bytesOf(path("layers.cds")), list);
        EXPECT_EQ(bytesOf(path("layers/1.lay")), points);
        EXPECT_EQ(QDir(path("layers")).entryList(QDir::Files), files);
        EXPECT_TRUE(Fset->PointsOfNewLayer()); // the new layer's, none
        EXPECT_EQ(Fset->clayersp->RecordCount(), 0);
        Fset->EzRgnBtn8Click(); // dropped: Stranke's positions again
        EXPECT_EQ(Fset->LoadedLayerId, "1");
        EXPECT_EQ(Fset->clayersp->RecordCount(), 1);
    }
    questions.clear();

    // The grid: an emptied ID is refused, the row keeps its own.
    messages.clear();
    QAbstractItemModel *m = Fset->RXGridnaprave->model();
    cursorTo(1);
    for (const char *id : {"", "   "}) {
        EXPECT_FALSE(m->setData(m->index(0, 0), QString::fromUtf8(id)));
        EXPECT_EQ(Fset->clayers->FieldByName("ID")->AsString(), "1");
    }
    EXPECT_EQ(Fset->clayers->State(), DataSetState::Browse);
    ASSERT_TRUE(pumpUntil([this] { return messages.size() == 2; }));
    EXPECT_EQ(messages, (QStringList{empty, empty}));
    EXPECT_EQ(bytesOf(path("layers.cds")), list);

    // With an ID the new layer is saved.
    messages.clear();
    Fset->EzRgnBtn1Click();
    ASSERT_TRUE(m->setData(m->index(1, 0), "5"));
    ASSERT_TRUE(m->setData(m->index(1, 2), "Nova"));
    Fset->EshraniClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(column(*readDataSet(path("layers.cds")), "ID"), (QStringList{"1", "5"}));
}

TEST_F(MapLayers, ReadingTheListNeverWritesIt)
{
    // A list written by someone else, with a field of its own: a save would
    // drop that field.
    TClientDataSet ds;
    DeclareLayerFields(ds);
    ds.AddField("opomba", FieldType::String, 30);
    ds.CreateDataSet();
    for (int id : {1, 2, 3}) {
        ds.Append();
        ds.FieldByName("ID")->SetAsInteger(id);
        ds.FieldByName("ime")->SetAsString(QStringLiteral("L%1").arg(id));
        ds.FieldByName("opomba")->SetAsString("x");
        ds.Post();
    }
    ASSERT_TRUE(ds.SaveToFile(path("layers.cds")));
    const QByteArray before = bytesOf(path("layers.cds"));
    open();
    EXPECT_EQ(Fset->clayers->RecordCount(), 3);
    EXPECT_EQ(bytesOf(path("layers.cds")), before);

    // An unreadable list: told, kept aside, the window starts empty.
    QFile bad(path("layers.cds"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a dataset");
    bad.close();
    open();
    EXPECT_EQ(Fset->clayers->RecordCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("napaka: layers.cds: ")) << messages[0].toStdString();
    EXPECT_EQ(bytesOf(path("layers.cds.bak")), QByteArray("not a dataset"));

    // An unreadable positions file: told, and nothing is saved over it.
    writeLayers({{1, "Stranke", 1}});
    QFile points(path("layers/1.lay"));
    ASSERT_TRUE(points.open(QIODevice::WriteOnly));
    points.write("broken");
    points.close();
    messages.clear();
    open();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("napaka: 1.lay: ")) << messages[0].toStdString();
    EXPECT_TRUE(Fset->LoadedLayerId.isEmpty());
    addPosition(46.1, 14.6, "nova");
    Fset->EzRgnBtn4Click();
    EXPECT_EQ(messages.last(), "napaka: ni izbrane plasti");
    EXPECT_EQ(bytesOf(path("layers/1.lay")), QByteArray("broken"));
}

// A file whose values do not all come across (a text longer than the
// window's field, a value of another kind) is kept aside before a save can
// replace it, once however often it is read, and the user is told.
TEST_F(MapLayers, AFileReadWithValuesLostIsKeptAsideBeforeASaveReplacesIt)
{
    const QString longName = QStringLiteral("Stranke na Gorenjskem in Koroškem"); // more than 20
    const QString longText = QString(260, QLatin1Char('d'));                      // more than 200
    struct Case
    {
        const char *what;
        const char *file;
        std::function<void(TClientDataSet &)> declare; // the file's own fields
        std::function<void(TClientDataSet &)> fill;     // its one row
        const char *lost;
        std::function<void()> save;                     // a save the window makes later
    };
    const auto layerOne = [this] { writeLayers({{1, "Stranke", 1}}); };
    const Case cases[] = {
        {"a layer name longer than the list's field", "layers.cds",
         [](TClientDataSet &ds) {
             ds.AddField("ID", FieldType::Integer);
             ds.AddField("ime", FieldType::String, 60);
             ds.AddField("prikaz", FieldType::SmallInt);
         },
         [&](TClientDataSet &ds) {
             ds.FieldByName("ID")->SetAsInteger(1);
             ds.FieldByName("ime")->SetAsString(longName);
             ds.FieldByName("prikaz")->SetAsInteger(1);
         },
         "ime", [] { Fset->EshraniClick(); }},
        {"a description longer than the positions' field", "layers/1.lay",
         [](TClientDataSet &ds) {
             ds.AddField("wx", FieldType::Float);
             ds.AddField("wy", FieldType::Float);
             ds.AddField("descr1", FieldType::String, 400);
         },
         [&](TClientDataSet &ds) {
             ds.FieldByName("wx")->SetAsFloat(46.1);
             ds.FieldByName("wy")->SetAsFloat(14.6);
             ds.FieldByName("descr1")->SetAsString(longText);
         },
         "descr1", [] { Fset->EzRgnBtn4Click(); }},
        {"a latitude written as text with a comma", "layers/1.lay",
         [](TClientDataSet &ds) {
             ds.AddField("wx", FieldType::String, 20);
             ds.AddField("wy", FieldType::Float);
         },
         [](TClientDataSet &ds) {
             ds.FieldByName("wx")->SetAsString("46,1");
             ds.FieldByName("wy")->SetAsFloat(14.6);
         },
         "wx", [] { Fset->EzRgnBtn4Click(); }},
    };
    // Where no copy can be made (a full disk) the user is told so, and the
    // file is never written over.
    const auto copyAside = KeepAsideCopy;
    for (const bool copyFails : {false, true})
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what + std::string(copyFails ? ", no copy" : ""));
        KeepAsideCopy = copyFails ? [](const QString &, const QString &) { return false; } : copyAside;
        for (const QString &old : QDir(path("layers")).entryList({"*.bak"}, QDir::Files))
            QFile::remove(path("layers/" + old));
        QFile::remove(path("layers.cds.bak"));
        if (QLatin1String(c.file) != QLatin1String("layers.cds"))
            layerOne();
        TClientDataSet ds;
        c.declare(ds);
        ds.CreateDataSet();
        ds.Append();
        c.fill(ds);
        ds.Post();
        ASSERT_TRUE(QDir().mkpath(path("layers")));
        ASSERT_TRUE(ds.SaveToFile(path(c.file)));
        const QByteArray before = bytesOf(path(c.file));

        for (int start = 0; start < 2; ++start) {
            messages.clear();
            open();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QFileInfo(c.file).fileName() + ": " + c.lost)) << messages[0].toStdString();
            EXPECT_EQ(messages[0].contains("kopije datoteke ni bilo mogoče shraniti ob strani, zato je program ne "
                                           "prepiše"),
                      copyFails)
                << messages[0].toStdString();
            EXPECT_EQ(messages[0].contains(".bak"), !copyFails) << messages[0].toStdString();
            EXPECT_EQ(bytesOf(path(c.file)), before); // reading writes nothing
        }
        c.save();
        EXPECT_EQ(bytesOf(path(c.file)) == before, copyFails);
        EXPECT_EQ(QFileInfo::exists(path(QString::fromLatin1(c.file) + ".bak")), !copyFails);
        if (!copyFails) {
            EXPECT_EQ(bytesOf(path(QString::fromLatin1(c.file) + ".bak")), before);
        }
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(c.file) + ".1.bak"))); // read twice, kept once
    }
    KeepAsideCopy = copyAside;

    // The same for a list that cannot be read at all: a layer added later is
    // not saved over it.
    KeepAsideCopy = [](const QString &, const QString &) { return false; };
    QFile bad(path("layers.cds"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a dataset");
    bad.close();
    messages.clear();
    open();
    KeepAsideCopy = copyAside;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("napaka: layers.cds: ")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith("\nKopije datoteke layers.cds ni bilo mogoče shraniti ob strani, zato je "
                                     "program ne prepiše: spremembe se ne shranijo."))
        << messages[0].toStdString();
    messages.clear();
    Fset->EzRgnBtn1Click();
    Fset->clayers->FieldByName("ID")->SetAsInteger(5);
    Fset->clayers->FieldByName("ime")->SetAsString("Nova");
    Fset->EshraniClick();
    EXPECT_TRUE(messages.contains("Kopije datoteke layers.cds ni bilo mogoče shraniti ob strani, zato je program ne "
                                  "prepiše: spremembe se ne shranijo."))
        << messages.join('|').toStdString();
    EXPECT_EQ(bytesOf(path("layers.cds")), QByteArray("not a dataset"));
    EXPECT_FALSE(QFileInfo::exists(path("layers.cds.bak")));
}

// A layer's new ID the list cannot save (a lossy list with no copy aside):
// its positions stay in the file the list on disk names, also for the
// positions saved meanwhile, and the program finds them again.
TEST_F(MapLayers, AnIdTheListCouldNotSaveLeavesThePositionsWithTheListOnDisk)
{
    TClientDataSet ds;
    ds.AddField("ID", FieldType::Integer);
    ds.AddField("ime", FieldType::String, 60);
    ds.AddField("prikaz", FieldType::SmallInt);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("ID")->SetAsInteger(1);
    ds.FieldByName("ime")->SetAsString(QStringLiteral("Stranke na Gorenjskem in Koroškem")); // more than 20
    ds.FieldByName("prikaz")->SetAsInteger(1);
    ds.Post();
    ASSERT_TRUE(QDir().mkpath(path("layers")));
    ASSERT_TRUE(ds.SaveToFile(path("layers.cds")));
    writePoints(1, {kKolodvor});
    const QByteArray list = bytesOf(path("layers.cds"));

    const auto copyAside = KeepAsideCopy;
    KeepAsideCopy = [](const QString &, const QString &) { return false; };
    open();
    KeepAsideCopy = copyAside;
    ASSERT_EQ(Fset->LoadedLayerId, "1");
    messages.clear();
    QAbstractItemModel *layers = Fset->RXGridnaprave->model();
    ASSERT_TRUE(layers->setData(layers->index(0, 0), "4"));
    Fset->EshraniClick();
    EXPECT_TRUE(messages.contains("Kopije datoteke layers.cds ni bilo mogoče shraniti ob strani, zato je program ne "
                                  "prepiše: spremembe se ne shranijo."))
        << messages.join('|').toStdString();
    EXPECT_EQ(bytesOf(path("layers.cds")), list);
    EXPECT_FALSE(QFile::exists(path("layers/4.lay")));
    EXPECT_EQ(Fset->LoadedLayerId, "1");
    addPosition(46.1, 14.1, "nova");
    Fset->EzRgnBtn4Click();
    EXPECT_FALSE(QFile::exists(path("layers/4.lay")));
    EXPECT_EQ(column(*readDataSet(path("layers/1.lay")), "descr1"), (QStringList{"Kolodvor", "nova"}));

    open();
    EXPECT_EQ(Fset->LoadedLayerId, "1");
    EXPECT_EQ(column(*Fset->clayersp, "descr1"), (QStringList{"Kolodvor", "nova"}));
}

// ---- the map menu ----------------------------------------------------------------------------

TEST_F(MapLayers, MenuOffersLayersOneToTenAndItsItemsShowThem)
{
    writeLayers({{1, "Stranke", 1}, {5, "Servisi", 0}, {11, "Enajsta", 1}, {QVariant(), "Brez", 1}});
    writePoints(5, {kKolodvor});
    open();
    const std::map<QAction *, std::optional<std::pair<QString, bool>>> want = {
        {w->plast1, std::pair{QString("Stranke"), true}},
        {w->plast51, std::pair{QString("Servisi"), false}},
        {w->plast2, std::nullopt}, {w->plast4, std::nullopt}, {w->plast101, std::nullopt}};
    for (const auto &[item, shown] : want) {
        SCOPED_TRACE(item->objectName().toStdString());
        EXPECT_EQ(item->isVisible(), shown.has_value());
        if (shown) {
            EXPECT_EQ(item->text(), shown->first);
            EXPECT_EQ(item->isChecked(), shown->second);
        }
    }
    EXPECT_EQ(Fset->FindLayerMenuItem(5), w->plast51);
    EXPECT_EQ(Fset->FindLayerMenuItem(11), nullptr);
    EXPECT_EQ(Fset->FindLayerMenuItem(0), nullptr);
    EXPECT_TRUE(w->N1->isSeparator());

    // The item shows its layer, saves the list and leaves the list's cursor
    // where it was.
    cursorTo(11);
    w->plast51->trigger();
    EXPECT_TRUE(w->plast51->isChecked());
    EXPECT_EQ(Fset->clayers->FieldByName("ID")->AsString(), "11");
    auto saved = readDataSet(path("layers.cds"));
    ASSERT_TRUE(saved->Locate("ID", 5));
    EXPECT_EQ(saved->FieldByName("prikaz")->AsString(), "1");
    ASSERT_TRUE(mapLayer("Servisi"));
    EXPECT_EQ(mapLayer("Servisi")->shapeCount(), 1);
    ASSERT_TRUE(mapLayer("Enajsta")); // saved and drawn, though it has no menu entry
    w->plast51->trigger();
    EXPECT_FALSE(mapLayer("Servisi"));

    // An item whose layer is gone changes no list; the map is drawn anyway.
    const QByteArray list = bytesOf(path("layers.cds"));
    w->gis->removeLayer("Stranke");
    w->plast2->setVisible(true);
    w->plast2->trigger();
    EXPECT_EQ(bytesOf(path("layers.cds")), list);
    EXPECT_TRUE(mapLayer("Stranke"));
}

TEST_F(MapLayers, LeavingTheWindowLetsTheMapTakeStatesAgain)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    for (const bool byIzhod : {false, true}) {
        SCOPED_TRACE(byIzhod);
        f->Conline->setChecked(false); // as the main window's "plasti" leaves it
        SkipActivate = false;
        Fset->show();
        EXPECT_TRUE(SkipActivate);
        w->gis->removeLayer("Stranke");
        if (byIzhod)
            Fset->BtnizhodClick();
        else
            Fset->TopStrip->BtnHide->click();
        EXPECT_FALSE(Fset->isVisible());
        EXPECT_TRUE(f->Conline->isChecked());
        EXPECT_EQ(mapLayer("Stranke") != nullptr, byIzhod); // "izhod" draws the layers
    }
}

// ---- the map drawing -----------------------------------------------------------------------------

TEST_F(MapLayers, ShownLayersAreDrawnWithTheirStyleAndGoneOnesLeaveTheMap)
{
    writeLayers({{1, "Stranke", 1}, {2, "Skrito", 0}});
    writePoints(1, {kKolodvor, kTivoli, {QVariant(), QVariant(), 100, "brez pozicije", "", "", "Ulica 1", "", ""}});
    writePoints(2, {kTivoli});
    QFile ini(path("layers/Stranke.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Marker]\r\nSize=250\r\nColor=255\r\n");
    ini.close();
    open();
    w->DrawLocalLayers();

    EXPECT_EQ(w->LayerNames, (QStringList{"Stranke;", "Skrito;"}));
    GisLayerVector *l = mapLayer("Stranke");
    ASSERT_TRUE(l);
    EXPECT_FALSE(mapLayer("Skrito"));
    EXPECT_EQ(l->opacity(), 70);
    EXPECT_EQ(l->style().marker.size, 250);
    for (const auto &[field, width] : {std::pair{"descr1", 400}, {"descr2", 400}, {"descr3", 400}, {"dist", 10}}) {
        ASSERT_GE(l->fieldIndex(field), 0) << field;
        EXPECT_EQ(l->field(l->fieldIndex(field)).width, width);
    }
    ASSERT_EQ(l->shapeCount(), 2); // the position without coordinates has no place
    const QPointF at = w->ToViewer(46.0550, 14.4960);
    EXPECT_NEAR(l->shapeAt(1)->point(0).x(), at.x(), 1e-6);
    EXPECT_NEAR(l->shapeAt(1)->point(0).y(), at.y(), 1e-6);
    EXPECT_EQ(l->shapeAt(1)->fieldText("descr3"), "park");
    EXPECT_EQ(w->gis->layerIndex(l), w->gis->layerCount() - 1);

    // Hidden: gone at the next drawing.
    cursorTo(1);
    Fset->clayers->Edit();
    Fset->clayers->FieldByName("prikaz")->SetAsInteger(0);
    Fset->clayers->Post();
    w->DrawLocalLayers();
    EXPECT_FALSE(mapLayer("Stranke"));

    // Renamed or deleted: its old map layer goes too.
    Fset->clayers->Edit();
    Fset->clayers->FieldByName("prikaz")->SetAsInteger(1);
    Fset->clayers->Post();
    w->DrawLocalLayers();
    ASSERT_TRUE(mapLayer("Stranke"));
    Fset->clayers->Edit();
    Fset->clayers->FieldByName("ime")->SetAsString("Kupci");
    Fset->clayers->Post();
    w->DrawLocalLayers();
    EXPECT_FALSE(mapLayer("Stranke"));
    ASSERT_TRUE(mapLayer("Kupci"));
    Fset->EzRgnBtn8Click();
    ASSERT_EQ(questions, QStringList{"Ste res prepričani, da želite odstraniti trenutni layer: Kupci?"});
    w->DrawLocalLayers();
    EXPECT_FALSE(mapLayer("Kupci"));
    EXPECT_EQ(w->LayerNames, QStringList{"Skrito;"});

    // Without the layer window the drawing leaves the map as it is.
    Fset->clayers->Last();
    Fset->clayers->Edit();
    Fset->clayers->FieldByName("prikaz")->SetAsInteger(1);
    Fset->clayers->Post();
    w->DrawLocalLayers();
    ASSERT_TRUE(mapLayer("Skrito"));
    delete Fset;
    Fset = nullptr;
    w->DrawLocalLayers();
    EXPECT_TRUE(mapLayer("Skrito"));
    EXPECT_EQ(w->LayerNames, QStringList{"Skrito;"});
}

TEST_F(MapLayers, ARedrawTakesThePositionsFileAsItIsNow)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    const QString file = path("layers/1.lay");
    auto drawn = [this] {
        QStringList out;
        if (GisLayerVector *l = mapLayer("Stranke"))
            for (int i = 0; i < l->shapeCount(); ++i) {
                const QPointF at = l->shapeAt(i)->point(0);
                out << l->shapeAt(i)->fieldText("descr1") + QStringLiteral(" %1 %2").arg(at.x()).arg(at.y());
            }
        return out;
    };
    auto expected = [this](const PointRow &p) {
        const QPointF at = w->ToViewer(p.wx.toDouble(), p.wy.toDouble());
        return QString::fromUtf8(p.descr1) + QStringLiteral(" %1 %2").arg(at.x()).arg(at.y());
    };
    w->DrawLocalLayers();
    EXPECT_EQ(drawn(), QStringList{expected(kKolodvor)});
    w->DrawLocalLayers(); // unchanged: the same drawing
    EXPECT_EQ(drawn(), QStringList{expected(kKolodvor)});

    // Another position of the same length, the file's time put back: drawn anew.
    PointRow moved = kKolodvor;
    moved.wx = 46.0555;
    moved.descr1 = "Kolodvox";
    const QDateTime time = QFileInfo(file).lastModified();
    writePoints(1, {moved});
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
    }
    w->DrawLocalLayers();
    EXPECT_EQ(drawn(), QStringList{expected(moved)});

    // A file that is no dataset draws no positions; whole again, it draws them.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("no positions");
    }
    w->DrawLocalLayers();
    ASSERT_TRUE(mapLayer("Stranke"));
    EXPECT_TRUE(drawn().isEmpty());
    writePoints(1, {kKolodvor, moved});
    w->DrawLocalLayers();
    EXPECT_EQ(drawn(), (QStringList{expected(kKolodvor), expected(moved)}));
    // Gone: no positions.
    ASSERT_TRUE(QFile::remove(file));
    w->DrawLocalLayers();
    EXPECT_TRUE(drawn().isEmpty());
}

TEST_F(MapLayers, PropertiesShowAHiddenLayerAndWriteItsStyleOnlyInsideLayers)
{
    writeLayers({{1, "Stranke", 0}, {2, "a/b", 1}, {3, "..", 1}, {4, "", 1}});
    writePoints(1, {kKolodvor});
    open();
    int dialogs = 0;
    LayerDialogRunner = [&dialogs](GisLayerPropertiesDialog &d) {
        ++dialogs;
        d.findChild<QSpinBox *>("markerSize")->setValue(411);
        d.accept();
        return int(d.result());
    };
    w->DrawLocalLayers();
    cursorTo(1);
    Fset->EzRgnBtn6Click();
    // Not on the map until this click: shown and saved, the dialog fails.
    EXPECT_EQ(messages, QStringList{"napaka: plast \"Stranke\" ni na karti"});
    EXPECT_EQ(dialogs, 0);
    EXPECT_FALSE(QFile::exists(path("layers/Stranke.ini")));
    auto saved = readDataSet(path("layers.cds"));
    ASSERT_TRUE(saved->Locate("ID", 1));
    EXPECT_EQ(saved->FieldByName("prikaz")->AsString(), "1");
    w->DrawLocalLayers();
    ASSERT_TRUE(mapLayer("Stranke"));

    messages.clear();
    Fset->EzRgnBtn6Click();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(QFile::exists(path("layers/Stranke.ini")));
    EXPECT_EQ(mapLayer("Stranke")->style().marker.size, 411); // drawn again with it

    // Names that would write outside "layers" are refused before the dialog.
    const struct { int id; const char *message; } refused[] = {
        {2, "napaka: ime plasti \"a/b\" ne sme vsebovati znakov / in \\"},
        {3, "napaka: ime plasti \"..\" ni ime datoteke"},
        {4, "napaka: plast nima imena"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.id);
        messages.clear();
        cursorTo(r.id);
        Fset->EzRgnBtn6Click();
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(r.message)});
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(QFile::exists(path("a/b.ini")));
    EXPECT_FALSE(QFile::exists(path("layers/...ini")));
    EXPECT_FALSE(QFile::exists(path(".ini")));
}

// ---- positions -------------------------------------------------------------------------------------

// A pasted position is taken whole or refused whole, with the whole number
// in the message: a latitude or longitude cut to a few characters would be
// another place.
TEST_F(MapLayers, PasteTakesTwoWholeNumbersOrSaysWhyNotAndPostsNothing)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    Fset->EzRgnBtn4Click(); // the file as the program writes it
    const QByteArray saved = bytesOf(path("layers/1.lay"));
    const struct
    {
        const char *clip;
        const char *wx, *wy; // what the row holds after
        const char *message; // empty: none
    } cases[] = {
        {"46.0512345678;14.5056789012", "46.0512345678", "14.5056789012", ""},
        {"46.05;14.5", "46.05", "14.5", ""},
        {" -33.8688197 ; 151.2092955 ", "-33.8688197", "151.2092955", ""},
        {"90;-180", "90", "-180", ""},
        {"46.05, 14.5", "46.0578", "14.5101", ""}, // no ";": no position, passed over
        {"", "46.0578", "14.5101", ""},
        {"46.1;-180.00001", "46.0578", "14.5101", "Zemljepisna dolžina -180.00001 ni med -180 in 180 stopinj."},
        {"46.1;2147483648", "46.0578", "14.5101", "Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."},
        {"-90.0000001;14.5", "46.0578", "14.5101", "Zemljepisna širina -90.0000001 ni med -90 in 90 stopinj."},
        {"Ljubljana;center", "46.0578", "14.5101", "V polju »zemljepisna širina« »Ljubljana« ni število."},
        {"46.05;14.5;3", "46.0578", "14.5101", "V polju »zemljepisna dolžina« »14.5;3« ni število."},
        {"46.05;", "46.0578", "14.5101", "Polje »zemljepisna dolžina« ne sme biti prazno."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clip);
        messages.clear();
        clipboard = QString::fromUtf8(c.clip);
        Fset->clayersp->First();
        Fset->prilepigeopozicijo1Click();
        EXPECT_EQ(Fset->clayersp->FieldByName("wx")->AsString(), c.wx);
        EXPECT_EQ(Fset->clayersp->FieldByName("wy")->AsString(), c.wy);
        EXPECT_EQ(messages.join('|'), QString::fromUtf8(c.message));
        Fset->clayersp->Cancel();
        EXPECT_EQ(bytesOf(path("layers/1.lay")), saved);
    }

    // "nova": a new position with the clipboard's position, not yet posted.
    messages.clear();
    clipboard = "46.1;14.6";
    Fset->EzRgnBtn7Click();
    EXPECT_EQ(Fset->clayersp->State(), DataSetState::Insert);
    EXPECT_EQ(Fset->clayersp->FieldByName("wx")->AsString(), "46.1");
    EXPECT_EQ(Fset->clayersp->RecordCount(), 1);
    EXPECT_EQ(Fset->RxDBGrid1->model()->rowCount(), 2); // the grid shows it
    Fset->EzRgnBtn4Click();
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->RecordCount(), 2);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// The positions' paste reading the clipboard itself, whatever it holds: no
// crash, the row as it was and nothing said; "nova" a new row without a
// position. A position on it is taken.
TEST_F(MapLayers, APasteOfAClipboardWithoutTextChangesNoPosition)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    Fset->ClipboardText = windowClipboard;
    Fset->EzRgnBtn4Click();
    for (const clipboards::Hostile &clip : clipboards::kHostile) {
        SCOPED_TRACE(clip.name);
        messages.clear();
        clipboards::put(clip);
        Fset->clayersp->First();
        Fset->prilepigeopozicijo1Click();
        EXPECT_EQ(Fset->clayersp->State(), DataSetState::Browse);
        EXPECT_EQ(Fset->clayersp->FieldByName("wx")->AsString(), "46.0578");
        clipboards::put(clip);
        Fset->EzRgnBtn7Click(); // "nova"
        EXPECT_EQ(Fset->clayersp->State(), DataSetState::Insert);
        EXPECT_TRUE(Fset->clayersp->FieldByName("wx")->IsNull());
        Fset->clayersp->Cancel();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("46.1;14.6"));
    Fset->clayersp->First();
    Fset->prilepigeopozicijo1Click();
    EXPECT_EQ(Fset->clayersp->FieldByName("wx")->AsString(), "46.1");
    EXPECT_EQ(Fset->clayersp->FieldByName("wy")->AsString(), "14.6");
    Fset->clayersp->Cancel();
}

TEST_F(MapLayers, GeocodingAsksOnlyForPositionsWithoutLatitude)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {{QVariant(), QVariant(), 300, "Tipkano", "", "", "46.0569, 14.5058", "", ""},
                    kKolodvor,
                    {QVariant(), QVariant(), 300, "Neznano", "", "", "Atlantida 1", "9999", "Nikjer"}});
    open();
    answerTypedPosition();
    Fset->AdvGlassButton9Click();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].contains("Atlantida 1 9999 Nikjer"));
    EXPECT_EQ(column(*Fset->clayersp, "wx"), (QStringList{"46.0569", "46.0578", ""}));
    EXPECT_EQ(column(*Fset->clayersp, "wy"), (QStringList{"14.5058", "14.5101", ""}));
    qint32 x = 0, y = 0;
    Wgs84ToGaussKrueger(46.0569, 14.5058, 0, x, y);
    EXPECT_EQ(column(*Fset->clayersp, "gkx").first(), QString::number(x));
    EXPECT_EQ(pauses, QList<int>{300});
    EXPECT_TRUE(messages.isEmpty());
    // Only "shrani" writes the file.
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->FieldByName("wx")->AsString(), "");
}

TEST_F(MapLayers, PositionsGoToTheLayerTheyWereLoadedFrom)
{
    writeLayers({{1, "Prva", 1}, {2, "Druga", 1}, {3, "Tretja", 1}});
    writePoints(1, {kKolodvor});
    writePoints(2, {kTivoli, kTivoli});
    writePoints(3, {kKolodvor, kTivoli, kKolodvor});
    open();
    EXPECT_EQ(Fset->LoadedLayerId, "3"); // the last layer at start
    clickLayer(1);
    ASSERT_EQ(Fset->clayersp->RecordCount(), 1);

    // The list's cursor moved in code (a menu item, the drawing): "shrani",
    // "briši" and "briši vse pozicije" still act on the first layer's file.
    cursorTo(2);
    addPosition(46.2, 14.2, "nova");
    Fset->EzRgnBtn4Click();
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->RecordCount(), 2);
    EXPECT_EQ(readDataSet(path("layers/2.lay"))->RecordCount(), 2);
    Fset->EzRgnBtn3Click();
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->RecordCount(), 1);
    EXPECT_EQ(readDataSet(path("layers/2.lay"))->RecordCount(), 2);
    Fset->briivsepozicije1Click();
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->RecordCount(), 0);
    EXPECT_EQ(readDataSet(path("layers/2.lay"))->RecordCount(), 2);

    // A menu item edits its own row and returns the cursor.
    w->plast3->trigger();
    EXPECT_EQ(Fset->clayers->FieldByName("ID")->AsString(), "2");

    // Deleting layer 2 while layer 1's positions are loaded: layer 2's file
    // is emptied (it stays), layer 1's is not, and the positions shown are
    // those of the layer now current.
    addPosition(46.3, 14.3, "ostane");
    Fset->EzRgnBtn4Click();
    answerYes = false;
    Fset->EzRgnBtn8Click();
    EXPECT_EQ(Fset->clayers->RecordCount(), 3);
    answerYes = true;
    Fset->EzRgnBtn8Click();
    EXPECT_EQ(questions.last(), "Ste res prepričani, da želite odstraniti trenutni layer: Druga?");
    EXPECT_EQ(column(*readDataSet(path("layers.cds")), "ime"), (QStringList{"Prva", "Tretja"}));
    ASSERT_TRUE(QFile::exists(path("layers/2.lay")));
    EXPECT_EQ(readDataSet(path("layers/2.lay"))->RecordCount(), 0);
    EXPECT_EQ(readDataSet(path("layers/1.lay"))->RecordCount(), 1);
    const QString now = Fset->clayers->FieldByName("ID")->AsString();
    EXPECT_EQ(Fset->LoadedLayerId, now);
    EXPECT_EQ(Fset->clayersp->RecordCount(), readDataSet(path("layers/" + now + ".lay"))->RecordCount());
    // The stop places follow: layer 1 (1) and 3 (3).
    EXPECT_EQ(Fset->custompostanki->RecordCount(), 4);
}

// "Stranke" picked, "nova", ID 4, "shrani": the new layer shows no positions,
// and a position added to it is saved into its own file, also after a
// restart; Stranke's file keeps its bytes.
TEST_F(MapLayers, ANewLayersPositionsGoIntoItsOwnFile)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor, kTivoli});
    open();
    clickLayer(1);
    ASSERT_EQ(Fset->clayersp->RecordCount(), 2);
    const QByteArray stranke = bytesOf(path("layers/1.lay"));
    QAbstractItemModel *layers = Fset->RXGridnaprave->model();
    QAbstractItemModel *points = Fset->RxDBGrid1->model();

    Fset->EzRgnBtn1Click(); // "nova"
    EXPECT_EQ(points->rowCount(), 0);
    ASSERT_TRUE(layers->setData(layers->index(1, 0), "4"));
    ASSERT_TRUE(layers->setData(layers->index(1, 2), "Nova"));
    Fset->EshraniClick();
    EXPECT_EQ(Fset->LoadedLayerId, "4");
    EXPECT_EQ(points->rowCount(), 0);
    EXPECT_EQ(readDataSet(path("layers/4.lay"))->RecordCount(), 0);

    clipboard = "46.1;14.6";
    Fset->EzRgnBtn7Click(); // "nova" of the positions
    ASSERT_TRUE(points->setData(points->index(0, 3), "Skladišče"));
    Fset->EzRgnBtn4Click(); // "shrani"
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(column(*readDataSet(path("layers/4.lay")), "descr1"), QStringList{"Skladišče"});
    EXPECT_EQ(bytesOf(path("layers/1.lay")), stranke);

    // Positions typed before the new layer is saved are its own as well:
    // "shrani" of the positions saves the layer with them.
    Fset->EzRgnBtn1Click();
    ASSERT_TRUE(layers->setData(layers->index(2, 0), "5"));
    addPosition(46.2, 14.7, "prej");
    Fset->EzRgnBtn4Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(Fset->LoadedLayerId, "5");
    EXPECT_EQ(column(*readDataSet(path("layers/5.lay")), "descr1"), QStringList{"prej"});
    EXPECT_EQ(column(*readDataSet(path("layers.cds")), "ID"), (QStringList{"1", "4", "5"}));

    // The program again: each layer shows its own.
    open();
    const std::pair<int, QStringList> own[] = {{1, {"Kolodvor", "Tivoli"}}, {4, {"Skladišče"}}, {5, {"prej"}}};
    for (const auto &[id, descr] : own) {
        clickLayer(id);
        EXPECT_EQ(column(*Fset->clayersp, "descr1"), descr) << id;
    }
    EXPECT_EQ(bytesOf(path("layers/1.lay")), stranke);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

// Whatever changes the current layer, the positions shown are one known
// layer's and go to its file: a row entered in the grid, "nova" and "briši"
// of the new row, a menu item while a new layer waits, a layer's ID changed
// (its file goes along; refused onto a file that holds positions), a new ID
// whose file a lost list left behind.
// Another layer picked, or the program ended, while the shown positions have
// changes not saved: the user is asked, and they are saved or dropped as he
// answers; with nothing changed nothing is asked.
TEST_F(MapLayers, PickingAnotherLayerAsksAboutPositionsNotSaved)
{
    writeLayers({{1, "Stranke", 1}, {2, "Dobavitelji", 1}});
    writePoints(1, {kKolodvor, kTivoli});
    writePoints(2, {kTivoli});
    open();
    clickLayer(1);
    const QByteArray one = bytesOf(path("layers/1.lay"));
    Fset->clayersp->Edit();
    Fset->clayersp->Post(); // nothing changed
    clickLayer(2);
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();

    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "saved" : "dropped");
        clickLayer(1);
        addPosition(46.3, 14.3, "nova");
        questions.clear();
        answerYes = save;
        clickLayer(2);
        EXPECT_EQ(questions, QStringList{"Pozicije plasti Stranke niso shranjene. Jih shranim?"});
        EXPECT_EQ(Fset->LoadedLayerId, "2");
        EXPECT_EQ(column(*Fset->clayersp, "descr1"), QStringList{"Tivoli"});
        EXPECT_EQ(column(*readDataSet(path("layers/1.lay")), "descr1"),
                  save ? (QStringList{"Kolodvor", "Tivoli", "nova"}) : (QStringList{"Kolodvor", "Tivoli"}));
        if (!save) {
            EXPECT_EQ(bytesOf(path("layers/1.lay")), one);
        }
    }
    answerYes = true;

    addPosition(46.4, 14.4, "konec");
    questions.clear();
    EXPECT_TRUE(f->UnsavedWorkLetGo());
    EXPECT_EQ(questions, QStringList{"Pozicije plasti Dobavitelji niso shranjene. Jih shranim?"});
    EXPECT_EQ(column(*readDataSet(path("layers/2.lay")), "descr1"), (QStringList{"Tivoli", "konec"}));
    questions.clear();
    EXPECT_TRUE(f->UnsavedWorkLetGo());
    EXPECT_TRUE(questions.isEmpty()) << questions.join('|').toStdString();
}

TEST_F(MapLayers, ThePositionsShownAlwaysBelongToOneKnownLayer)
{
    writeLayers({{1, "Stranke", 1}, {2, "Dobavitelji", 1}});
    writePoints(1, {kKolodvor, kTivoli});
    writePoints(2, {kTivoli});
    open();
    Fset->show();
    QAbstractItemModel *layers = Fset->RXGridnaprave->model();
    ASSERT_EQ(Fset->LoadedLayerId, "2");

    // A row entered in the grid, as the keyboard does: its positions.
    Fset->RXGridnaprave->setCurrentIndex(layers->index(0, 1));
    EXPECT_EQ(Fset->LoadedLayerId, "1");
    EXPECT_EQ(Fset->clayersp->RecordCount(), 2);
    // The shown layer picked again keeps what is not saved yet.
    addPosition(46.3, 14.3, "neshranjena");
    Fset->RXGridnapraveCellClick();
    EXPECT_EQ(Fset->clayersp->RecordCount(), 3);
    Fset->clayersp->Delete();

    // "nova", then "briši" of the new row: the current layer's positions again.
    Fset->EzRgnBtn1Click();
    EXPECT_TRUE(Fset->PointsOfNewLayer());
    EXPECT_EQ(Fset->clayersp->RecordCount(), 0);
    Fset->EzRgnBtn8Click();
    EXPECT_FALSE(Fset->PointsOfNewLayer());
    EXPECT_EQ(Fset->LoadedLayerId, "1");
    EXPECT_EQ(Fset->clayersp->RecordCount(), 2);

    // A menu item while a new layer waits: the layer is saved with its
    // positions and stays the current one.
    Fset->EzRgnBtn1Click();
    ASSERT_TRUE(layers->setData(layers->index(2, 0), "3"));
    ASSERT_TRUE(layers->setData(layers->index(2, 2), "Tretja"));
    addPosition(46.4, 14.4, "tretja");
    w->plast1->trigger(); // hides "Stranke"
    EXPECT_EQ(Fset->LoadedLayerId, "3");
    EXPECT_EQ(Fset->clayers->FieldByName("ID")->AsString(), "3");
    EXPECT_EQ(column(*readDataSet(path("layers/3.lay")), "descr1"), QStringList{"tretja"});

    // Its ID changed: the file goes along, and the positions shown with it.
    // A click in the row while the ID is typed loads nothing.
    ASSERT_TRUE(layers->setData(layers->index(2, 0), "7"));
    Fset->RXGridnapraveCellClick();
    EXPECT_EQ(Fset->LoadedLayerId, "3");
    EXPECT_FALSE(QFile::exists(path("layers/7.lay")));
    Fset->EshraniClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(path("layers/3.lay")));
    EXPECT_EQ(Fset->LoadedLayerId, "7");
    addPosition(46.5, 14.5, "sedem");
    Fset->EzRgnBtn4Click();
    EXPECT_EQ(column(*readDataSet(path("layers/7.lay")), "descr1"), (QStringList{"tretja", "sedem"}));

    // Onto a file that holds positions (one a lost list left): refused,
    // nothing moved or written.
    writePoints(9, {kKolodvor});
    const QByteArray list = bytesOf(path("layers.cds")), two = bytesOf(path("layers/2.lay")),
                     nine = bytesOf(path("layers/9.lay"));
    ASSERT_TRUE(layers->setData(layers->index(1, 0), "9"));
    Fset->EshraniClick();
    EXPECT_EQ(messages, QStringList{"napaka: v datoteki layers/9.lay so že pozicije, vpišite drugo številko"});
    EXPECT_EQ(bytesOf(path("layers.cds")), list);
    EXPECT_EQ(bytesOf(path("layers/2.lay")), two);
    EXPECT_EQ(bytesOf(path("layers/9.lay")), nine);
    EXPECT_EQ(Fset->clayers->State(), DataSetState::Edit); // the typed ID waits
    // Onto an empty file (a deleted layer's): taken.
    messages.clear();
    writePoints(8, {});
    ASSERT_TRUE(layers->setData(layers->index(1, 0), "8"));
    Fset->EshraniClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(bytesOf(path("layers/8.lay")), two);
    EXPECT_FALSE(QFile::exists(path("layers/2.lay")));
    EXPECT_EQ(Fset->LoadedLayerId, "7"); // another layer's file moved: the shown stay

    // A new layer of an ID whose file a lost list left: its positions, then
    // the typed ones.
    Fset->EzRgnBtn1Click();
    ASSERT_TRUE(layers->setData(layers->index(3, 0), "9"));
    addPosition(46.6, 14.6, "devet");
    Fset->EshraniClick();
    EXPECT_EQ(Fset->LoadedLayerId, "9");
    EXPECT_EQ(column(*Fset->clayersp, "descr1"), (QStringList{"Kolodvor", "devet"}));
    EXPECT_EQ(column(*readDataSet(path("layers/9.lay")), "descr1"), (QStringList{"Kolodvor", "devet"}));

    // The program again: each layer's positions where they were put.
    open();
    const std::pair<int, QStringList> own[] = {
        {1, {"Kolodvor", "Tivoli"}}, {8, {"Tivoli"}}, {7, {"tretja", "sedem"}}, {9, {"Kolodvor", "devet"}}};
    for (const auto &[id, descr] : own) {
        clickLayer(id);
        EXPECT_EQ(column(*Fset->clayersp, "descr1"), descr) << id;
    }
    EXPECT_EQ(column(*Fset->clayers, "ID"), (QStringList{"1", "8", "7", "9"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

namespace {

// The column of a grid that shows field.
int columnOf(QTableView *grid, const char *field)
{
    auto *model = qobject_cast<TDataSetModel *>(grid->model());
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->columnField(c) == QLatin1String(field))
            return c;
    return -1;
}

} // namespace

// Every field of the local layers, typed as the user types (the cell's
// editor, then Enter), with what its file cannot hold: refused in the rule's
// words, the record as it was, the files' bytes as they were, and the
// cell's editor open again with what was typed.
TEST_F(MapLayers, EveryFieldRefusesWhatItsFileCannotHoldAndKeepsTheTyping)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    Fset->show();
    Fset->EshraniClick();
    Fset->EzRgnBtn4Click(); // the files as the program writes them
    const QByteArray list = bytesOf(path("layers.cds")), points = bytesOf(path("layers/1.lay"));
    QTableView *layerGrid = Fset->RXGridnaprave, *pointGrid = Fset->RxDBGrid1;
    const QString dotted = QString(QChar(0x25CC)) + QChar(0x0301);
    const struct
    {
        QTableView *grid;
        const char *field;
        QString typed;
        QString message;
    } cases[] = {
        {layerGrid, "ID", "2147483648", "Vrednost 2147483648 v polju »ID« ni dovoljena: biti mora med 1 in 2147483647."},
        {layerGrid, "ID", "0", "Vrednost 0 v polju »ID« ni dovoljena: biti mora med 1 in 2147483647."},
        {layerGrid, "ID", "4.5", "V polju »ID« »4.5« ni celo število."},
        {layerGrid, "cas", "31.02.2026 08:00:00", "V polju »cas« »31.02.2026 08:00:00« ni veljaven datum (DD.MM.LLLL)."},
        {layerGrid, "cas", "01.01.2100 00:00:00",
         "Vrednost 01.01.2100 00:00:00 v polju »cas« ni dovoljena: biti mora med 01.01.1900 in 31.12.2099."},
        {layerGrid, "ime", "Ω", "Polje »ime« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {layerGrid, "ime", "Stranke 😀", "Polje »ime« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {layerGrid, "ime", "Strane" + QString(QChar(0x0301)), "Polje »ime« ne sprejme znakov " + dotted + ": shranjeni bi bili kot »?«."},
        {layerGrid, "ime", "Stranke;Lj",
         "Ime plasti ne sme vsebovati znakov ;: ime plasti je ime datoteke njenega sloga in del glave izvoza za strežnik."},
        {layerGrid, "ime", "Stranke/Lj",
         "Ime plasti ne sme vsebovati znakov /: ime plasti je ime datoteke njenega sloga in del glave izvoza za strežnik."},
        {layerGrid, "ime", QString(21, QLatin1Char('x')), "Polje »ime« sprejme največ 20 znakov, vpisanih je 21."},
        {layerGrid, "ime", "Stranke\nLj", "Polje »ime« ne sprejme preloma vrstice."},
        {layerGrid, "prikaz", "2", "Vrednost 2 v polju »prikaz« ni dovoljena: biti mora med 0 in 1."},
        {layerGrid, "tip", "-1", "Vrednost -1 v polju »tip« ni dovoljena: biti mora med 0 in 1."},
        {pointGrid, "wx", "90.5", "Zemljepisna širina 90.5 ni med -90 in 90 stopinj."},
        {pointGrid, "wy", "-180.00001", "Zemljepisna dolžina -180.00001 ni med -180 in 180 stopinj."},
        {pointGrid, "dist", "-1", "Vrednost -1 v polju »dist« ni dovoljena: biti mora med 0 in 100000."},
        {pointGrid, "dist", "2147483648", "Vrednost 2147483648 v polju »dist« ni dovoljena: biti mora med 0 in 100000."},
        {pointGrid, "dist", "300m", "V polju »dist« »300m« ni število."},
        {pointGrid, "descr1", "ñ中", "Polje »descr1« ne sprejme znakov ñ 中: shranjeni bi bili kot »?«."},
        {pointGrid, "descr1", "vhod;peron", "Polje »descr1« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu."},
        {pointGrid, "descr2", "peron\r\n1", "Polje »descr2« ne sprejme preloma vrstice."},
        {pointGrid, "descr3", QString(201, QLatin1Char('d')), "Polje »descr3« sprejme največ 200 znakov, vpisanih je 201."},
        {pointGrid, "address", "Trg OF 6 😀", "Polje »address« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {pointGrid, "address", "Trg OF 6;7", "Polje »address« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu."},
        {pointGrid, "post", "1000 Ljubljana center", "Polje »post« sprejme največ 20 znakov, vpisanih je 21."},
        {pointGrid, "city", "Ljubljana;Center", "Polje »city« ne sprejme znakov ;: ločujejo vrednosti v datoteki ali seznamu."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((QString::fromLatin1(c.field) + ": " + c.typed).toStdString());
        messages.clear();
        auto *model = qobject_cast<TDataSetModel *>(c.grid->model());
        TClientDataSet *ds = model->dataSet();
        ds->First();
        const QString before = ds->FieldByName(QString::fromLatin1(c.field))->AsString();
        const QModelIndex cell = model->index(0, columnOf(c.grid, c.field));
        c.grid->setCurrentIndex(cell);
        c.grid->edit(cell);
        QWidget *editor = c.grid->indexWidget(cell);
        ASSERT_TRUE(editor);
        auto *line = qobject_cast<QLineEdit *>(editor);
        QAbstractItemDelegate *delegate = c.grid->itemDelegateForIndex(cell);
        if (line) {
            line->setText(c.typed);
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        } else {
            // A pick list offers 0 and 1 only: its value as the list would set it.
            emit delegate->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            EXPECT_FALSE(model->setData(cell, c.typed));
        }
        ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(ds->State(), DataSetState::Browse);
        EXPECT_EQ(ds->FieldByName(QString::fromLatin1(c.field))->AsString(), before);
        if (line) {
            // Open again with the typed text.
            ASSERT_TRUE(pumpUntil([&] {
                auto *again = qobject_cast<QLineEdit *>(c.grid->indexWidget(cell));
                return again && again->text() == c.typed;
            }));
            QWidget *again = c.grid->indexWidget(cell);
            emit c.grid->itemDelegateForIndex(cell)->closeEditor(again, QAbstractItemDelegate::RevertModelCache);
        }
        Fset->EshraniClick();
        Fset->EzRgnBtn4Click();
        EXPECT_EQ(bytesOf(path("layers.cds")), list);
        EXPECT_EQ(bytesOf(path("layers/1.lay")), points);
    }
}

// The style dialog ("lastnosti") binds the style file's rules to its fields:
// OK with a value the file cannot hold keeps the dialog open with what was
// typed and told, and writes nothing.
TEST_F(MapLayers, TheStyleDialogRefusesWhatTheStyleFileCannotHold)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    w->DrawLocalLayers();
    LayerDialogRunner = [](GisLayerPropertiesDialog &d) {
        d.accept();
        return int(d.result());
    };
    cursorTo(1);
    Fset->EzRgnBtn6Click(); // the style file as the program writes it
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    const QByteArray style = bytesOf(path("layers/Stranke.ini"));
    ASSERT_FALSE(style.isEmpty());

    QStringList told;
    RefusalToldHook = [&told](QWidget *, const QString &m) { told << m; };
    const struct
    {
        const char *editor;
        QString typed;
        QString message;
    } cases[] = {
        {"labelFont", "Ω Sans", "Polje »pisava napisa« ne sprejme znakov Ω: shranjeni bi bili kot »?«."},
        {"labelFont", "Arial\nBold", "Polje »pisava napisa« ne sprejme preloma vrstice."},
        {"labelFont", QString(65, QLatin1Char('A')), "Polje »pisava napisa« sprejme največ 64 znakov, vpisanih je 65."},
        {"glyphFont", "Wingdings 😀", "Polje »pisava znaka« ne sprejme znakov 😀: shranjeni bi bili kot »?«."},
        {"glyphFont", "  ", "Polje »pisava znaka« ne sme biti prazno."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        told.clear();
        bool ran = false;
        LayerDialogRunner = [&](GisLayerPropertiesDialog &d) {
            ran = true;
            EXPECT_TRUE(unruledFields({&d}).isEmpty()) << unruledFields({&d}).join('\n').toStdString();
            d.findChild<QComboBox *>("markerShape")->setCurrentIndex(int(GisMarkerShape::Glyph));
            auto *edit = d.findChild<QLineEdit *>(c.editor);
            edit->setText(c.typed); // as pasted: refused at once where it can be
            told.clear();
            d.accept();
            EXPECT_NE(d.result(), int(QDialog::Accepted));
            EXPECT_EQ(told, QStringList{c.message});
            EXPECT_EQ(edit->text(), c.typed); // nothing typed is lost
            d.reject();
            return int(d.result());
        };
        Fset->EzRgnBtn6Click();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
        EXPECT_EQ(bytesOf(path("layers/Stranke.ini")), style);
    }
    RefusalToldHook = nullptr;
}

// ---- the legend ------------------------------------------------------------------------------------------

TEST_F(MapLayers, LegendEditsTheSelectedLayersStyleAtOnceAndAfterARestart)
{
    writeLayers({{1, "Stranke", 1}});
    writePoints(1, {kKolodvor});
    open();
    Fleg = new TFleg;
    Fleg->show();
    w->DrawLocalLayers();

    Fleg->leg->clearSelection();
    Fleg->BtnSaveClick();
    EXPECT_EQ(messages, QStringList{"First select layer on the list ..."});

    // Cancel: nothing written, nothing said.
    messages.clear();
    Fleg->leg->selectLayer("Stranke");
    LayerDialogRunner = [](GisLayerPropertiesDialog &d) {
        d.findChild<QSpinBox *>("markerSize")->setValue(999);
        d.reject();
        return int(d.result());
    };
    Fleg->BtnSaveClick();
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_FALSE(QFile::exists(path("layers/Stranke.ini")));

    // Accepted: the new file, and the map's layer drawn with it at once, even
    // when the map drew the layer anew while the dialog was open.
    LayerDialogRunner = [this](GisLayerPropertiesDialog &d) {
        d.findChild<QSpinBox *>("markerSize")->setValue(275);
        w->DrawLocalLayers();
        d.accept();
        return int(d.result());
    };
    Fleg->BtnSaveClick();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_TRUE(QFile::exists(path("layers/Stranke.ini")));
    EXPECT_EQ(mapLayer("Stranke")->style().marker.size, 275);
    delete Fleg;
    Fleg = nullptr;
    w->gis->removeLayer("Stranke");
    open();
    w->DrawLocalLayers();
    EXPECT_EQ(mapLayer("Stranke")->style().marker.size, 275);

    // A file that cannot be written is said, not swallowed.
    Fleg = new TFleg;
    Fleg->show();
    Fleg->leg->selectLayer("Stranke");
    ASSERT_TRUE(QDir(path("layers")).removeRecursively());
    QFile blocker(path("layers"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Fleg->BtnSaveClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("napaka: ")) << messages[0].toStdString();
}

// ---- the stops report against the stand-in service -----------------------------------------------------

TEST_F(MapLayers, StopWithinAPositionsRadiusTakesItsName)
{
    StandIn service(QStringLiteral("testaccess"), toDayCount(QDate(2025, 12, 10), QTime(15, 0)), 2);
    remoting::BinMessage message;
    remoting::TcpChannel channel(QStringLiteral("127.0.0.1"), service.port);
    remoting::IService0Ptr proxy = remoting::CoService0::Create(message, channel);
    auto stops = [&] {
        QByteArray data;
        QString error;
        proxy->GetSqlDataClt(QStringLiteral("testaccess"),
                             "select * from logpst where uporabnik='1001' order by datum, cas", data, error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return data;
    };
    QByteArray reply = stops();
    TClientDataSet rows;
    ASSERT_TRUE(rows.LoadFromPacket(reply));
    ASSERT_GE(rows.RecordCount(), 3);
    // A stop of the day, and a position 80 m north of it.
    rows.SetRecNo(2);
    const double lat = rows.FieldByName("wy")->AsFloat() + 80.0 / 111320, lon = rows.FieldByName("wx")->AsFloat();
    const QDateTime arrival = rows.FieldByName("cas")->AsDateTime();

    writeLayers({{1, "Stranke", 0}, {2, "Daleč", 1}});
    writePoints(2, {{lat + 0.5, lon, 300, "Daleč", "stran", "", "", "", ""}});
    writePoints(1, {{lat, lon, 50, "Premajhen", "krog", "", "", "", ""},
                    {lat, lon, 300, "Stranka", "Vhod", "", "", "", ""},
                    {lat, lon, 300, "Druga", "stranka", "", "", "", ""}});
    open(); // a hidden layer names stops too
    f->Setdata(reply, f->Clogpst2);
    TClientDataSet *x = f->Clogpst2x;
    ASSERT_TRUE(x->Locate("CAS", arrival));
    EXPECT_EQ(x->FieldByName("LOKACIJA")->AsString(), "Stranka, Vhod");
}

TEST_F(MapLayers, DemoLayerNamesTheStandOfTheReserveVehicle)
{
    // The demo folder's layer as the build writes it.
    for (const char *file : {"layers.cds", "layers/1.lay", "layers/Stranke.ini"}) {
        QDir().mkpath(path("layers"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(FLOTAR_BINARY_DIR "/app/demo/") + file, path(file))) << file;
    }
    StandIn service(QStringLiteral("testaccess"), toDayCount(QDate(2025, 12, 10), QTime(15, 0)), 2);
    remoting::BinMessage message;
    remoting::TcpChannel channel(QStringLiteral("127.0.0.1"), service.port);
    remoting::IService0Ptr proxy = remoting::CoService0::Create(message, channel);
    QByteArray reply;
    QString error;
    proxy->GetSqlDataClt(QStringLiteral("testaccess"), "select * from logpst where uporabnik='1010'", reply, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    open();
    EXPECT_EQ(Fset->clayers->FieldByName("ime")->AsString(), "Stranke");
    EXPECT_EQ(Fset->custompostanki->RecordCount(), 3);
    f->Setdata(reply, f->Clogpst2);
    TClientDataSet *x = f->Clogpst2x;
    ASSERT_GE(x->RecordCount(), 2); // a stand of each day
    for (x->First(); !x->Eof(); x->Next())
        EXPECT_EQ(x->FieldByName("LOKACIJA")->AsString(), "Stranka Vič, parkirišče rezervnega vozila");
    w->DrawLocalLayers();
    ASSERT_TRUE(mapLayer("Stranke"));
    EXPECT_EQ(mapLayer("Stranke")->shapeCount(), 3);
}

// ---- points of interest against the stand-in service ----------------------------------------------------

class MapLayersPoi : public MapLayers
{
protected:
    std::unique_ptr<StandIn> service;

    void SetUp() override
    {
        MapLayers::SetUp();
        if (HasFatalFailure())
            return;
        service = std::make_unique<StandIn>(QStringLiteral("testaccess"),
                                            toDayCount(QDate(2025, 12, 10), QTime(15, 0)), 1);
        AppConfig cfg = appConfig();
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = service->port;
        cfg.accessCode = QStringLiteral("testaccess");
        setAppConfig(cfg);
        f->Cusr->Append();
        f->Cusr->FieldByName("un")->SetAsString("demo");
        f->Cusr->FieldByName("Ip")->SetAsString("LOCALHOST");
        f->Cusr->FieldByName("prtID")->SetAsString("1");
        f->Cusr->Post();
        open();
    }
    void TearDown() override
    {
        MapLayers::TearDown();
        service.reset();
    }

    // The first group's points, as "osveži" of the groups and of the points load them.
    void loadGroupOne(int atLeast)
    {
        Fset->btnFuelClick();
        ASSERT_TRUE(pumpUntil([this] { return f->Cpoih->RecordCount() > 0; }));
        ASSERT_TRUE(f->Cpoih->Locate("groupID", 1));
        Fset->AdvGlassButton13Click();
        ASSERT_TRUE(pumpUntil([this, atLeast] { return f->cpoi->RecordCount() >= atLeast; }));
    }
    QVariant onService(const QString &sql)
    {
        service::ResultSet rs;
        EXPECT_TRUE(service->db.select(sql, {}, rs));
        return rs.rows.value(0).value(0);
    }
};

// A point of interest's position off the globe (wx latitude, wy longitude)
// is refused in the grid and on "potrdi": no statement reaches the service.
TEST_F(MapLayersPoi, APointOffTheGlobeIsRefusedAndNothingIsSent)
{
    loadGroupOne(1);
    service->startLog();
    QAbstractItemModel *m = Fset->RxDBGrid2->model();
    TClientDataSet *cpoi = f->cpoi;
    cpoi->First();
    const QString wx = cpoi->FieldByName("wx")->AsString(), wy = cpoi->FieldByName("wy")->AsString();
    const int fx = cpoi->FieldIndex("wx"), fy = cpoi->FieldIndex("wy");
    const struct
    {
        int field;
        const char *text;
    } refused[] = {{fx, "91"}, {fx, "2147483648"}, {fy, "2147483648"}, {fy, "-180.01"}};
    for (const auto &c : refused) {
        SCOPED_TRACE(c.text);
        messages.clear();
        EXPECT_FALSE(m->setData(m->index(0, c.field), QString::fromUtf8(c.text)));
        EXPECT_EQ(cpoi->State(), DataSetState::Browse);
        EXPECT_EQ(cpoi->FieldByName("wx")->AsString(), wx);
        EXPECT_EQ(cpoi->FieldByName("wy")->AsString(), wy);
        ASSERT_TRUE(pumpUntil([this] { return !messages.isEmpty(); }));
        EXPECT_TRUE(messages[0].startsWith("Zemljepisna ")) << messages[0].toStdString();
    }
    // Set in code and confirmed: refused before any statement.
    messages.clear();
    cpoi->Edit();
    cpoi->FieldByName("wx")->SetAsFloat(-2147483648.0);
    Fset->AdvGlassButton21Click();
    EXPECT_EQ(messages, QStringList{"napaka: Zemljepisna širina -2147483648 ni med -90 in 90 stopinj."});
    cpoi->Cancel();
    // A write would have started its worker at once; once every worker has
    // ended, all that was sent has reached the service's log.
    ASSERT_TRUE(pumpUntil([this] { return f->findChildren<TSqlRequest *>().isEmpty(); }));
    EXPECT_TRUE(service->calls("ExecSQL").isEmpty());

    // A position on the globe is written.
    messages.clear();
    const QString id = cpoi->FieldByName("id")->AsString();
    ASSERT_TRUE(m->setData(m->index(0, fx), "-45.5"));
    Fset->AdvGlassButton21Click();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    ASSERT_TRUE(pumpUntil([&] { return onService("select wx from poi where id=" + id).toDouble() == -45.5; }));
    ASSERT_TRUE(pumpUntil([this] { return f->findChildren<TSqlRequest *>().isEmpty(); }));
    EXPECT_EQ(service->calls("ExecSQL").size(), 1) << service->calls("ExecSQL").join('|').toStdString();
}

TEST_F(MapLayersPoi, DeletedPointIsGoneAndTheCursorStaysOnItsRowNumber)
{
    loadGroupOne(4);
    const int count = f->cpoi->RecordCount();
    f->cpoi->SetRecNo(2);
    const QString gone = f->cpoi->FieldByName("id")->AsString();
    f->cpoi->SetRecNo(3);
    const QString next = f->cpoi->FieldByName("id")->AsString();
    f->cpoi->SetRecNo(2);

    Fset->PoiDeleteWait = 60000; // ends as soon as the delete has run
    Fset->AdvGlassButton14Click();
    EXPECT_EQ(StatementDone, -1); // the delete ran within the wait
    EXPECT_EQ(onService("select count(*) from poi where id=" + gone).toInt(), 0);
    ASSERT_TRUE(pumpUntil([&] { return f->cpoi->RecordCount() == count - 1; }));
    EXPECT_EQ(f->cpoi->RecNo(), 2);
    EXPECT_EQ(f->cpoi->FieldByName("id")->AsString(), next);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // "izvoz": the points as "poi.cds", handed to "exp.exe" when it is
    // there, beside the running program (never one from the program folder);
    // without it the user is told where the file is.
    QStringList started;
    Fset->StartProgram = [&](const QString &program, const QStringList &arguments) {
        started << program + ' ' + arguments.join(' ');
        return true;
    };
    Fset->AdvGlassButton16Click();
    EXPECT_EQ(readDataSet(path("poi.cds"))->RecordCount(), count - 1);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(messages, QStringList{"Datoteke ni mogoče odpreti, shranjena je: " + path("poi.cds")});
    messages.clear();
    for (const QString &where : {path("exp.exe"), besideProgramFile("exp.exe")}) {
        QFile exe(where);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.close();
        Fset->AdvGlassButton16Click();
    }
    QFile::remove(besideProgramFile("exp.exe"));
    EXPECT_EQ(started, QStringList{besideProgramFile("exp.exe") + " poi.cds"});
    EXPECT_EQ(messages, QStringList{"Datoteke ni mogoče odpreti, shranjena je: " + path("poi.cds")});
    messages.clear();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MapLayersPoi, GeocodingAsksForPointsWithoutPositionOrWithZero)
{
    for (const char *sql : {"INSERT INTO poi (prtID,groupID,naslov,posta,kraj,wx,wy,dist,opis1) VALUES "
                            "(1,1,'46.0569, 14.5058','','',0,0,100,'Ničla')",
                            "INSERT INTO poi (prtID,groupID,naslov,posta,kraj,dist,opis1) VALUES "
                            "(1,1,'Atlantida 1','9999','Nikjer',100,'Brez')"}) {
        QString error;
        ASSERT_TRUE(service->db.run(QString::fromUtf8(sql), {}, &error)) << error.toStdString();
    }
    loadGroupOne(6);
    answerTypedPosition();
    Fset->btnGooglePOIClick();
    ASSERT_EQ(asked.size(), 2) << asked.join('|').toStdString(); // the demo's points have positions
    EXPECT_EQ(pauses, QList<int>{1000});
    ASSERT_TRUE(f->cpoi->Locate("opis1", "Ničla"));
    EXPECT_EQ(f->cpoi->FieldByName("wx")->AsString(), "46.0569");
    qint32 x = 0, y = 0;
    Wgs84ToGaussKrueger(46.0569, 14.5058, 0, x, y);
    EXPECT_EQ(f->cpoi->FieldByName("gkx")->AsInteger(), x);
    // Posted, so written through to the service.
    EXPECT_TRUE(pumpUntil([&] {
        return onService("select wy from poi where opis1='Ničla'").toDouble() == 14.5058
               && onService("select gkx from poi where opis1='Ničla'").toInt() == x;
    }));
    ASSERT_TRUE(f->cpoi->Locate("opis1", "Brez"));
    EXPECT_TRUE(f->cpoi->FieldByName("wx")->IsNull());
}

// "nov" and "potrdi" of the groups, then of the points: the new group and
// its new point are listed after their save, with the partner, the group
// and the grid position of the place. Without a partner "nov" says why and
// makes no row.
TEST_F(MapLayersPoi, ANewGroupAndItsNewPointAreListedAfterTheirSave)
{
    auto idle = [this] { return pumpUntil([this] { return f->findChildren<TSqlRequest *>().isEmpty(); }); };
    auto columnOf = [](QTableView *grid, const char *field) {
        auto *m = qobject_cast<TDataSetModel *>(grid->model());
        for (int c = 0; m && c < m->columnCount(); ++c)
            if (m->columnField(c) == QLatin1String(field))
                return c;
        return -1;
    };
    Fset->btnFuelClick();
    ASSERT_TRUE(pumpUntil([this] { return f->Cpoih->RecordCount() > 0; }));
    ASSERT_TRUE(idle());
    const int groups = f->Cpoih->RecordCount();
    QAbstractItemModel *gm = Fset->gridFuel->model();
    Fset->AdvGlassButton18Click();
    ASSERT_EQ(f->Cpoih->State(), DataSetState::Insert);
    ASSERT_TRUE(gm->setData(gm->index(groups, columnOf(Fset->gridFuel, "groupID")), "5"));
    ASSERT_TRUE(gm->setData(gm->index(groups, columnOf(Fset->gridFuel, "Description")), "Nova skupina"));
    Fset->AdvGlassButton20Click();
    ASSERT_TRUE(pumpUntil([&] { return f->Cpoih->RecordCount() == groups + 1; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(f->Cpoih->FieldByName("groupID")->AsInteger(), 5);
    EXPECT_EQ(f->Cpoih->FieldByName("prtID")->AsInteger(), 1);
    EXPECT_EQ(onService("select prtID from poih where groupID=5").toInt(), 1);

    Fset->AdvGlassButton13Click();
    ASSERT_TRUE(idle());
    ASSERT_EQ(f->cpoi->RecordCount(), 0);
    QAbstractItemModel *pm = Fset->RxDBGrid2->model();
    Fset->AdvGlassButton15Click();
    ASSERT_EQ(f->cpoi->State(), DataSetState::Insert);
    ASSERT_TRUE(pm->setData(pm->index(0, columnOf(Fset->RxDBGrid2, "opis1")), "Nova točka"));
    ASSERT_TRUE(pm->setData(pm->index(0, columnOf(Fset->RxDBGrid2, "wx")), "46.0569"));
    ASSERT_TRUE(pm->setData(pm->index(0, columnOf(Fset->RxDBGrid2, "wy")), "14.5058"));
    Fset->AdvGlassButton21Click();
    ASSERT_TRUE(pumpUntil([this] { return f->cpoi->RecordCount() == 1 && !f->cpoi->FieldByName("id")->IsNull(); }));
    ASSERT_TRUE(idle());
    qint32 x = 0, y = 0;
    ASSERT_TRUE(Wgs84ToGaussKrueger(46.0569, 14.5058, 0, x, y));
    EXPECT_EQ(f->cpoi->FieldByName("opis1")->AsString(), "Nova točka");
    EXPECT_EQ(f->cpoi->FieldByName("prtID")->AsInteger(), 1);
    EXPECT_EQ(f->cpoi->FieldByName("groupID")->AsInteger(), 5);
    EXPECT_EQ(f->cpoi->FieldByName("gkx")->AsInteger(), x);
    EXPECT_EQ(f->cpoi->FieldByName("gky")->AsInteger(), y);
    EXPECT_EQ(onService("select gky from poi where groupID=5 and prtID=1").toInt(), y);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // No partner: no row begins, and the user is told.
    f->Cusr->Edit();
    f->Cusr->FieldByName("prtID")->Clear();
    f->Cusr->Post();
    for (auto click : {&TFset::AdvGlassButton18Click, &TFset::AdvGlassButton15Click}) {
        messages.clear();
        (Fset->*click)();
        EXPECT_EQ(messages, QStringList{"Za vaše uporabniško ime ni nastavljen prtID: nova skupina ali točka ne bi "
                                        "bila na nobenem seznamu, zato ni shranjena. Kontaktirajte administratorja."});
    }
    EXPECT_EQ(f->Cpoih->State(), DataSetState::Browse);
    EXPECT_EQ(f->cpoi->State(), DataSetState::Browse);
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
