// The map's device states, stops and searched position built into the
// viewer's layers, the hover hints, the page's geocoding and the map
// following the device chosen in the list; with the main window and a
// stand-in browser (no Chromium).
#include <gtest/gtest.h>

#include "appdir.h"
#include "chrome.h"
#include "datetime.h"
#include "mapwindowfixture.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fleg.h"
#include "formtag.h"
#include "fset.h"
#include "giscolor.h"
#include "gisviewer.h"
#include "lategeocoder.h"
#include "mapgeocoder.h"
#include "maprastercycle.h"
#include "pumpuntil.h"
#include "qtprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <map>

using namespace flotar;

namespace {

using Row = std::map<QString, QVariant>;

QDateTime at(double days)
{
    return fromDayCount(days);
}

QString centre(double lat, double lon, int zoom)
{
    return QStringLiteral("map.setCenter(new google.maps.LatLng(%1, %2) );map.setZoom(%3);")
        .arg(QString::number(lat, 'g', 15), QString::number(lon, 'g', 15))
        .arg(zoom);
}

class MapStates : public MapWindowFixture
{
protected:
    qint64 tickNow = 100000;
    // 15.03.2024 12:00:00
    double now = toDayCount(QDate(2024, 3, 15), QTime(12, 0));
    TFEarth1 *w = nullptr;

    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        f->Now = [this] { return now; };
        f->Cmirovanje->setValue(5.7); // whole minutes: 5
        f->par.setChecked(0, true);
        openWindow();
    }
    void openWindow()
    {
        w = FEarth1 = new TFEarth1;
        w->TickCount = [this] { return tickNow; };
        w->resize(600, 450);
        w->show();
        w->BtInicClick(); // the first page
    }
    void TearDown() override
    {
        TFEarth1::GaugeHook = nullptr;
        MapWindowFixture::TearDown();
    }

    void devices(const std::vector<Row> &rows)
    {
        TClientDataSet *n = f->Cnaprave;
        n->EmptyDataSet();
        for (const Row &r : rows) {
            n->Append();
            for (const auto &[name, value] : r)
                n->FieldByName(name)->SetValue(value);
            n->Post();
        }
        n->First();
        w->Cltstanje->CopyFrom(*n);
    }

    void exportRaster(double lat, double lon) { grabAt(w, lat, lon); }

    bool sent(const QString &statement) const
    {
        for (const QString &s : browser->scripts)
            if (s.contains(statement))
                return true;
        return false;
    }

    GisLayerVector *layer(const QString &name) const { return w->gis->findVectorLayer(name); }

    GisShape *shapeOf(const QString &layerName, const QString &id) const
    {
        GisLayerVector *l = layer(layerName);
        for (int i = 0; l && i < l->shapeCount(); ++i)
            if (l->shapeAt(i)->fieldText("uporabnik") == id)
                return l->shapeAt(i);
        return nullptr;
    }

    void hover(const QPointF &p) { w->gisMouseMove(p, Qt::NoButton); }
};

} // namespace

// ---- device states ------------------------------------------------------------

TEST_F(MapStates, StateMarkersColouredByStalenessWithLabelColoursFromParameters)
{
    const double minute = 1.0 / 1440;
    devices({
        // exactly the threshold's whole minutes old: fresh; no colours: yellow label, black text
        {{"idnaprava", "A"}, {"Cas", at(now - 5 * minute)}, {"wy", 46.05}, {"wx", 14.5}, {"dv", 49.5}},
        // a second older: stale
        {{"idnaprava", "B"}, {"Cas", at(now - 5 * minute - 1.0 / 86400)}, {"wy", 46.1}, {"wx", 14.6}, {"dv", 48.5},
         {"params", "color=255\r\ncolorf=16711680"}},
        // a colour that is no number: the default, and the row still draws
        {{"idnaprava", "C"}, {"Cas", at(now)}, {"wy", 46.2}, {"wx", 14.7}, {"params", "color=rdeča\r\ncolorf=65280"}},
        // a fix ahead of the clock is as stale as in the list; the colour line
        // is taken by its beginning, case counting: "colorf" comes first
        {{"idnaprava", "D"}, {"Cas", at(now + 10 * minute)}, {"wy", 46.3}, {"wx", 14.8},
         {"params", "Color=32768\r\ncolorf=0"}},
        // no time at all
        {{"idnaprava", "E"}, {"wy", 46.4}, {"wx", 14.9}, {"params", "color=-5"}},
    });
    exportRaster(46.05, 14.5);
    w->DrawStates();

    GisLayerVector *l = layer("stanje");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->shapeCount(), 5);
    EXPECT_EQ(l->opacity(), 70);
    EXPECT_TRUE(l->style().label.field.isEmpty());
    struct Want
    {
        const char *id;
        bool stale;
        int label, font, velocity;
        double lat, lon;
    };
    const Want want[] = {
        {"A", false, 65535, 0, 50, 46.05, 14.5},
        {"B", true, 255, 16711680, 48, 46.1, 14.6},
        {"C", false, 65535, 65280, 0, 46.2, 14.7},
        {"D", true, 0, 0, 0, 46.3, 14.8},
        {"E", true, 65535, 0, 0, 46.4, 14.9},
    };
    for (const Want &x : want) {
        SCOPED_TRACE(x.id);
        GisShape *s = shapeOf("Stanje", x.id);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->markerColor(), x.stale ? QColor(255, 0, 0) : QColor(0, 128, 0));
        EXPECT_EQ(s->markerRotation(), x.stale ? 2.0 : 1.0);
        EXPECT_EQ(colorToWin(s->labelColor()), x.label);
        EXPECT_EQ(colorToWin(s->labelFontColor()), x.font);
        EXPECT_EQ(s->fieldText("VELOCITY"), QString::number(x.velocity));
        const QPointF p = w->ToViewer(x.lat, x.lon);
        EXPECT_NEAR(s->point(0).x(), p.x(), 1e-6);
        EXPECT_NEAR(s->point(0).y(), p.y(), 1e-6);
    }
    EXPECT_EQ(shapeOf("Stanje", "A")->fieldText("cas"), formatDateTime(now - 5 * minute));

    // Only the devices the list shows; none while the states item is off.
    w->Cltstanje->SetFilter("idnaprava = 'B'");
    w->Cltstanje->SetFiltered(true);
    w->DrawStates();
    EXPECT_EQ(layer("Stanje")->shapeCount(), 1);
    f->par.setChecked(0, false);
    w->DrawStates();
    EXPECT_FALSE(layer("Stanje"));
}

TEST_F(MapStates, StateLabelPerChoiceAndStyleFile)
{
    devices({{{"idnaprava", "1001"}, {"Cas", at(now)}, {"msg", 3}, {"opis", "kombi"}, {"kraj1", "Ljubljana"},
              {"kraj2", "Celovška 1"}, {"dv", 42.5}, {"z", 295}, {"izhod1", 1}, {"izhod2", 0}, {"iizhod1", 0},
              {"iizhod2", 1}, {"wx", 14.5}, {"wy", 46.05}}});
    const std::pair<int, QString> table[] = {
        {0, ""},
        {1, "3"},
        {2, "kombi"},
        {3, "12:00:00"},
        {4, "15.03.2024 12:00:00"},
        {5, "1001"},
        {6, "Ljubljana"},
        {7, "Celovška 1"},
        {8, "42.5"},
        {9, "295"},
        {10, "1, 0"},
        {11, "0, 1"},
        {12, "(14.5 ; 46.05)"},
        {13, ""},
        {-1, ""},
    };
    // A style file may not bring a label field back: the labels are the choice's.
    QFile ini(home.filePath("Stanje.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Marker]\r\nSize=300\r\n[Label]\r\nField=uporabnik\r\n");
    ini.close();
    exportRaster(46.05, 14.5);
    for (const auto &[choice, text] : table) {
        SCOPED_TRACE(choice);
        SetTag(f->pstanje, choice);
        EXPECT_EQ(w->StateLabelText(w->Cltstanje), text);
        w->DrawStates();
        GisShape *s = shapeOf("Stanje", "1001");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->labelText(), text);
        EXPECT_EQ(s->markerSize(), 300);
    }
}

TEST_F(MapStates, SelectedDeviceFeedsTheGauge)
{
    devices({{{"idnaprava", "A"}, {"Cas", at(now)}, {"wy", 46.05}, {"wx", 14.5}, {"dv", 61.0},
              {"vehicleCounter", 123456}},
             {{"idnaprava", "B"}, {"Cas", at(now)}, {"wy", 46.1}, {"wx", 14.6}, {"dv", 12.0}}});
    exportRaster(46.05, 14.5);
    QStringList fed;
    TFEarth1::GaugeHook = [&](const QString &counter, double speed) { fed << counter + '/' + QString::number(speed); };
    w->SelectedDevice = "A";
    w->DrawStates();
    EXPECT_EQ(fed, QStringList{"123456/61"});
}

// ---- stops ---------------------------------------------------------------------

TEST_F(MapStates, StopsPlacedAtTheirHistoryRowOnceHistoryStarted)
{
    const double sec = 1.0 / 86400;
    const double day = toDayCount(QDate(2024, 3, 15));
    const double t1 = day + 8.0 / 24, t2 = day + 9.5 / 24, t3 = day + 11.0 / 24;
    devices({{{"idnaprava", "A"}, {"Cas", at(now)}, {"wy", 46.05}, {"wx", 14.5}},
             {{"idnaprava", "B"}, {"Cas", at(now)}, {"wy", 46.1}, {"wx", 14.6}}});
    TClientDataSet *czg = w->czg;
    czg->AddField("uporabnik", FieldType::String, 20);
    czg->AddField("cas", FieldType::DateTime);
    czg->AddField("x", FieldType::Float);
    czg->AddField("y", FieldType::Float);
    czg->CreateDataSet();
    // newest first, as fetched
    for (const auto &[t, lat, lon] : {std::tuple{t3, 46.3, 14.3}, {t2 + 30 * sec, 46.25, 14.25}, {t2, 46.2, 14.2},
                                      {t1, 46.1, 14.1}}) {
        czg->Append();
        czg->FieldByName("uporabnik")->SetAsString("A");
        czg->FieldByName("cas")->SetAsDateTime(at(t));
        czg->FieldByName("x")->SetAsFloat(lon);
        czg->FieldByName("y")->SetAsFloat(lat);
        czg->Post();
    }
    czg->SetRecNo(3);
    TClientDataSet *pst = w->pst;
    pst->AddField("uporabnik", FieldType::String, 20);
    pst->AddField("cas", FieldType::DateTime);
    pst->AddField("lokacija", FieldType::String, 100);
    pst->AddField("hitrost", FieldType::BCD, 15, 2);
    pst->AddField("razdalja", FieldType::Integer);
    pst->AddField("ptrajanjes", FieldType::String, 30);
    pst->AddField("trajanjes", FieldType::String, 30);
    pst->CreateDataSet();
    struct Stop
    {
        double t;
        const char *place;
        double speed;
    };
    // the middle stop lies outside the history (its time filter, say)
    for (const Stop &s : {Stop{t1, "Kranj", 2.5}, Stop{day + 10.0 / 24, "Bled", 1}, Stop{t2, "Jesenice", 3.5}}) {
        pst->Append();
        pst->FieldByName("uporabnik")->SetAsString("A");
        pst->FieldByName("cas")->SetAsDateTime(at(s.t));
        pst->FieldByName("lokacija")->SetAsString(s.place);
        pst->FieldByName("hitrost")->SetAsFloat(s.speed);
        pst->FieldByName("razdalja")->SetAsInteger(1200);
        pst->FieldByName("ptrajanjes")->SetAsString("0:45");
        pst->FieldByName("trajanjes")->SetAsString("1:30");
        pst->Post();
    }
    pst->First();
    f->par.setChecked(2, true);
    exportRaster(46.05, 14.5);

    // Not before a history fetch has started.
    w->DrawStops();
    EXPECT_FALSE(layer("Postanki"));
    f->HistoryStarted = true;
    w->DrawStops();
    GisLayerVector *l = layer("Postanki");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->opacity(), 50);
    ASSERT_EQ(l->shapeCount(), 2);
    EXPECT_EQ(czg->RecNo(), 3);
    const std::tuple<double, double, const char *, const char *> placed[] = {{46.1, 14.1, "Kranj", "2"},
                                                                              {46.2, 14.2, "Jesenice", "4"}};
    for (int i = 0; i < 2; ++i) {
        const auto &[lat, lon, place, speed] = placed[i];
        GisShape *s = l->shapeAt(i);
        const QPointF p = w->ToViewer(lat, lon);
        EXPECT_NEAR(s->point(0).x(), p.x(), 1e-6);
        EXPECT_NEAR(s->point(0).y(), p.y(), 1e-6);
        EXPECT_EQ(s->fieldText("lokacija"), place);
        EXPECT_EQ(s->fieldText("Hitrost"), speed); // halves to even
        EXPECT_EQ(s->fieldText("uporabnik"), "A");
        EXPECT_EQ(s->fieldText("ptrajanjes"), "0:45");
    }

    const std::pair<int, QString> labels[] = {{0, ""},         {1, "08:00:00"}, {2, "15.03.2024 08:00:00"},
                                              {3, "Kranj"},    {4, "1200"},     {5, "0:45"},
                                              {6, "1:30"},     {7, ""}};
    for (const auto &[choice, text] : labels) {
        SCOPED_TRACE(choice);
        SetTag(f->poppostanki, choice);
        w->DrawStops();
        EXPECT_EQ(layer("Postanki")->shapeAt(0)->labelText(), text);
    }

    // Stops of another device than the one chosen in the list, or the item off: no layer.
    f->Cnaprave->Locate("idnaprava", "B");
    w->DrawStops();
    EXPECT_FALSE(layer("Postanki"));
    f->Cnaprave->Locate("idnaprava", "A");
    f->par.setChecked(2, false);
    w->DrawStops();
    EXPECT_FALSE(layer("Postanki"));
}

// ---- hover -----------------------------------------------------------------------

TEST_F(MapStates, HoverHintsPerLayerKind)
{
    devices({{{"idnaprava", "1001"}, {"Cas", at(now)}, {"wy", 46.05}, {"wx", 14.5}, {"dv", 61.4}, {"kraj2", "Celovška"},
              {"reportTime", "11:55"}, {"vehicleCounter", 123456}, {"currentDS", 12345}, {"currentStart", "06:10"},
              {"currentDriveDT", "2:05"}, {"currentStopDT", "0:40"}, {"driverName", "Janez"}},
             {{"idnaprava", "1002"}, {"Cas", at(now)}, {"wy", 46.3}, {"wx", 14.9}}});
    exportRaster(46.05, 14.5);
    w->DrawStates();
    const QString cas = formatDateTime(now);

    hover(w->ToViewer(46.05, 14.5));
    EXPECT_EQ(w->HintText, "1001\r\n" + cas + "\r\nCelovška\r\n61 km/h\r\nstatistika ob: 11:55 :\r\n števec: 123456 km \r\n"
                           " današanja pot : 12 km \r\n start ob : 06:10\r\n današnja vožnja : 2:05\r\n"
                           " današnji postanki : 0:40\r\n trenutni voznik : Janez\r\n");
    EXPECT_FALSE(w->gis->toolTip().isEmpty());
    // Empty attributes give no line.
    hover(w->ToViewer(46.3, 14.9));
    EXPECT_EQ(w->HintText, "1002\r\n" + cas + "\r\n\r\n0 km/h\r\n");
    // A distance that is no number leaves its line out instead of failing.
    shapeOf("Stanje", "1001")->setField("currentds", "veliko");
    hover(w->ToViewer(46.05, 14.5));
    EXPECT_FALSE(w->HintText.contains("pot :"));
    EXPECT_TRUE(w->HintText.contains(" števec: 123456 km "));

    // The other kinds, on layers of their own.
    auto add = [this](const QString &name, const QPointF &p, const std::map<QString, QString> &fields, bool line) {
        auto l = std::make_unique<GisLayerVector>(name);
        for (const auto &[k, v] : fields)
            l->addField(k, GisFieldType::String);
        GisShape *s = line ? l->addPolyline({p - QPointF(20, 0), p + QPointF(20, 0)}) : l->addPoint(p);
        for (const auto &[k, v] : fields)
            s->setField(k, v);
        w->gis->addLayer(std::move(l));
    };
    const QPointF h = w->ToViewer(46.1, 14.6), h1 = w->ToViewer(46.12, 14.62), loc = w->ToViewer(46.14, 14.64),
                  stop = w->ToViewer(46.16, 14.66);
    add("Zgodovina", h, {{"cas", "15.03.2024 11:00:00"}, {"kraj1", "Kranj"}, {"kraj2", "Savska 2"}, {"VELOCITY", "55"},
                         {"z", "385"}}, true);
    add("Zgodovina1", h1, {{"cas", "x"}}, false);
    add("Moje", loc, {{"descr1", "skladišče"}, {"descr2", "vhod B"}, {"descr3", ""}}, false);
    add("Postanki", stop, {{"uporabnik", "1001"}, {"cas", "15.03.2024 10:00:00"}, {"lokacija", "Bled"},
                           {"ptrajanjes", "0:45"}}, false);
    w->LayerNames << "Moje;";

    hover(h + QPointF(5, 3)); // on the arc between its ends
    EXPECT_EQ(w->HintText, "15.03.2024 11:00:00\r\nKranj\r\nSavska 2\r\nhitrost: 55 km/h\r\nvišina: 385 m");
    hover(h1); // a history point: the hint stays
    EXPECT_EQ(w->HintText, "15.03.2024 11:00:00\r\nKranj\r\nSavska 2\r\nhitrost: 55 km/h\r\nvišina: 385 m");
    hover(loc);
    EXPECT_EQ(w->HintText, "skladišče\r\nvhod B\r\n\r\n");
    hover(stop);
    EXPECT_EQ(w->HintText, "1001\r\nPrihod: 15.03.2024 10:00:00\r\nLokacija: Bled\r\nPostanek: 0:45");
    EXPECT_EQ(w->gis->toolTip(), "1001\nPrihod: 15.03.2024 10:00:00\nLokacija: Bled\nPostanek: 0:45");

    // Nothing near: no hint.
    hover(w->ToViewer(46.05, 14.5) + QPointF(40, 40));
    EXPECT_TRUE(w->HintText.isEmpty());
    EXPECT_TRUE(w->gis->toolTip().isEmpty());

    // A tool window in use: the map leaves the mouse alone.
    Fleg = new TFleg;
    Fleg->show();
    const double lat = w->MouseLat;
    hover(stop);
    EXPECT_EQ(w->MouseLat, lat);
    EXPECT_TRUE(w->HintText.isEmpty());
    delete Fleg;
    Fleg = nullptr;
}

TEST_F(MapStates, HoverHintTakesTheGeocodersAddressWhenItComesThoughTheStatesWereDrawnAnew)
{
    // A reverse geocoder that answers after 1.5 s, asked by a map window
    // made for it.
    testpeers::PythonPeer stub;
    ASSERT_TRUE(useLateGeocoder(stub, home.path()));
    delete w;
    openWindow();
    constexpr int ceiling = 60000;

    // Three devices without an address: the stub knows the first one's.
    devices({{{"idnaprava", "1001"}, {"Cas", at(now)}, {"wy", 46.0514263}, {"wx", 14.5058588}},
             {{"idnaprava", "1002"}, {"Cas", at(now)}, {"wy", 46.06}, {"wx", 14.53}},
             {{"idnaprava", "1003"}, {"Cas", at(now)}, {"wy", 46.03}, {"wx", 14.47}}});
    exportRaster(46.0514263, 14.5058588);
    w->DrawStates();
    const QString cas = formatDateTime(now);
    const QPointF first = w->ToViewer(46.0514263, 14.5058588);

    // At once the gazetteer's place; the shape keeps no address yet.
    hover(first);
    EXPECT_EQ(w->HintText, "1001\r\n" + cas + "\r\nLjubljana\r\n0 km/h\r\n");
    EXPECT_TRUE(shapeOf("Stanje", "1001")->fieldText("kraj2").isEmpty());
    // The state timer draws the layer anew (its shapes freed) while the
    // answer is on its way, and the mouse rests.
    w->DrawStates();
    hover(first);
    w->DrawStates();
    ASSERT_TRUE(pumpUntil([this] { return w->HintText.contains("Slovenska"); }, ceiling));
    EXPECT_EQ(w->HintText, "1001\r\n" + cas + "\r\nSlovenska cesta 1, Ljubljana\r\n0 km/h\r\n");
    EXPECT_EQ(shapeOf("Stanje", "1001")->fieldText("kraj2"), "Slovenska cesta 1, Ljubljana");
    EXPECT_EQ(stub.lines().filter("GET /reverse").size(), 1);

    // The mouse leaves the second device before its answer: the hint stays
    // as the mouse left it.
    hover(w->ToViewer(46.06, 14.53));
    EXPECT_EQ(w->HintText, "1002\r\n" + cas + "\r\nLjubljana\r\n0 km/h\r\n");
    hover(first + QPointF(40, 40));
    EXPECT_TRUE(w->HintText.isEmpty());
    w->DrawStates();
    ASSERT_TRUE(pumpUntil([&stub] { return stub.lines().filter("GET /reverse").size() == 2; }, ceiling));
    ASSERT_TRUE(pumpUntil([this] { return !w->Geocoder()->reverse(46.06, 14.53).coming; }, ceiling));
    EXPECT_TRUE(w->HintText.isEmpty());

    // The mouse leaves the map on the third device before its answer (its
    // hint goes as the mouse does): the answer pops up no hint.
    hover(w->ToViewer(46.03, 14.47));
    EXPECT_TRUE(w->HintText.startsWith("1003\r\n")) << w->HintText.toStdString();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(w->gis, &leave);
    QToolTip::hideText();
    ASSERT_TRUE(pumpUntil([this] { return !w->Geocoder()->reverse(46.03, 14.47).coming; }, ceiling));
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(MapStates, HoverHintNamesThePositionUnderTheMouseAtEveryZoom)
{
    // The stub knows the addresses at both devices; none has one of its own.
    testpeers::PythonPeer stub;
    ASSERT_TRUE(useLateGeocoder(stub, home.path()));
    delete w;
    openWindow();
    constexpr int ceiling = 60000;
    devices({{{"idnaprava", "1004"}, {"Cas", at(now)}, {"wy", 46.0514263}, {"wx", 14.5058588}},
             {{"idnaprava", "1002"}, {"Cas", at(now)}, {"wy", 46.0787}, {"wx", 14.4867}}});
    exportRaster(46.065, 14.496);
    w->DrawStates();
    const QString cas = formatDateTime(now);
    const QPointF at1004 = w->ToViewer(46.0514263, 14.5058588), at1002 = w->ToViewer(46.0787, 14.4867);
    const QString hint1004 = "1004\r\n" + cas + "\r\nSlovenska cesta 1, Ljubljana\r\n0 km/h\r\n";
    const QString hint1002 = "1002\r\n" + cas + "\r\nCelovška cesta 150, Ljubljana\r\n0 km/h\r\n";

    // From one marker to the other: each hint asks for its own position and
    // never shows the other's address.
    hover(at1004);
    ASSERT_TRUE(pumpUntil([&] { return w->HintText == hint1004; }, ceiling)) << w->HintText.toStdString();
    hover(at1002);
    EXPECT_EQ(w->HintText, "1002\r\n" + cas + "\r\nLjubljana\r\n0 km/h\r\n");
    ASSERT_TRUE(pumpUntil([&] { return w->HintText == hint1002; }, ceiling)) << w->HintText.toStdString();
    EXPECT_EQ(stub.lines().filter("GET /reverse").size(), 2);
    EXPECT_NEAR(w->CursorLat, 46.0787, 1e-6);

    // Zoomed in, with new shapes that have no address: the addresses are
    // known and named at once, each its own; the cursor position keeps where
    // it was, the mouse position follows.
    w->DrawStates();
    w->gis->setZoom(2.5);
    for (int round = 0; round < 2; ++round) {
        hover(at1004);
        EXPECT_EQ(w->HintText, hint1004) << round;
        EXPECT_NEAR(w->MouseLat, 46.0514263, 1e-6);
        hover(at1002);
        EXPECT_EQ(w->HintText, hint1002) << round;
    }
    EXPECT_NEAR(w->CursorLat, 46.0787, 1e-6);
    hover(at1004);
    EXPECT_NEAR(w->CursorLat, 46.0787, 1e-6);
    EXPECT_EQ(stub.lines().filter("GET /reverse").size(), 2);
}

// ---- searched position and geocoding --------------------------------------------------

TEST_F(MapStates, GoToPositionTakesTwoNumbersOnly)
{
    exportRaster(46.0, 14.0);
    struct Case
    {
        const char *text;
        bool goes;
    };
    const Case cases[] = {
        {"46.05,14.51", true},   {"46.05;14.51", true},   {" 46.05 , 14.51 ", true},
        {"46,05;14,51", false},  {"46.05", false},        {"46.05;14.51;", true},
        {"sever;14.51", false},  {"46.05;", false},       {"", false},
        {"95;14.51", false},     {"46.05;1e999", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        w->gis->removeLayer("position");
        w->cfix->setOn(false);
        w->State.MapFixed = false;
        w->State.CenterLat = 46.0;
        w->State.CenterLon = 14.0;
        browser->scripts.clear();
        w->GoToPosition(c.text, "iskano");
        if (!c.goes) {
            EXPECT_FALSE(layer("position"));
            EXPECT_EQ(w->cfix->Tag(), 0);
            EXPECT_EQ(w->State.CenterLat, 46.0);
            EXPECT_TRUE(browser->scripts.isEmpty());
            continue;
        }
        EXPECT_EQ(w->cfix->Tag(), 1);
        EXPECT_TRUE(w->State.MapFixed);
        EXPECT_EQ(w->State.CenterLat, 46.05);
        EXPECT_EQ(w->State.CenterLon, 14.51);
        EXPECT_EQ(w->SearchLat, 46.05);
        EXPECT_EQ(w->SearchLon, 14.51);
        EXPECT_TRUE(sent(centre(46.05, 14.51, w->State.Zoom)));
        GisLayerVector *l = layer("position");
        ASSERT_TRUE(l);
        ASSERT_EQ(l->shapeCount(), 1);
        GisShape *s = l->shapeAt(0);
        EXPECT_EQ(s->fieldText("descr"), "iskano");
        EXPECT_EQ(s->markerSize(), 200);
        EXPECT_EQ(s->markerColor(), QColor(255, 0, 0));
        EXPECT_EQ(s->markerOutlineColor(), QColor(255, 0, 0));
        EXPECT_EQ(l->opacity(), 70);
        const QPointF p = w->ToViewer(46.05, 14.51);
        EXPECT_NEAR(s->point(0).x(), p.x(), 1e-6);
    }

    // The next raster (another zoom) places the searched position anew:
    // the local-layer drawing does, with the layer window the program has.
    struct LayerWindow
    {
        TFset window;
        LayerWindow() { Fset = &window; }
        ~LayerWindow() { Fset = nullptr; }
    } layers;
    w->GoToPosition("46.05;14.51", "iskano");
    w->State.Zoom = 10;
    w->State.ForceRedraw = true;
    w->setmap();
    browser->picture.fill(Qt::gray);
    w->Cycle()->googleTimerTimer();
    w->googleTimer->stop();
    ASSERT_EQ(w->State.RasterZoom, 10);
    const QPointF p = w->ToViewer(46.05, 14.51);
    ASSERT_TRUE(layer("position"));
    EXPECT_NEAR(layer("position")->shapeAt(0)->point(0).y(), p.y(), 1e-6);
    EXPECT_EQ(layer("position")->shapeAt(0)->fieldText("descr"), "iskano");
}

TEST_F(MapStates, GeocodeAsksThePageThenTheGazetteerAndWaitsAtMost2000ms)
{
    ASSERT_TRUE(QFile::copy(FLOTAR_BINARY_DIR "/app/places.js", home.filePath("places.js")));
    // the page finds typed positions only, as the shipped page does
    browser->answer = [this](const QString &script) {
        if (script.contains("getPos(") && !script.contains("Atlantida"))
            f->PageState.PageAnswer = script.contains("46.05") ? "point(46.05,14.51);" : "point(Not found);";
        return QVariant(QString());
    };
    EXPECT_EQ(w->Geocode("46.05, 14.51"), "point(46.05,14.51);");
    EXPECT_EQ(w->Geocode("Celje"), "point(46.2309,15.2604);");
    EXPECT_EQ(f->PageState.PageAnswer, "point(46.2309,15.2604);");
    EXPECT_EQ(w->Geocode("Flotarjevo"), "point(Not found);");

    // No answer of the page: empty once the clock has passed 2000 ms.
    int ticks = 0;
    w->TickCount = [&] {
        ++ticks;
        return tickNow += 50;
    };
    const qint64 start = tickNow;
    EXPECT_EQ(w->Geocode("Atlantida"), "");
    EXPECT_GT(tickNow - start, 2000);
    EXPECT_LT(tickNow - start, 2200);
    EXPECT_TRUE(messages.isEmpty());

    // reverse: the nearest place within 10 km, no street
    const struct { const char *position, *place; } reverse[] = {
        {"46.05, 14.51", "Ljubljana"}, {"46.05;14.51", "Ljubljana"}, {"45.5, 13", ""}, {"46,05, 14,51", ""}, {"x", ""}};
    for (const auto &c : reverse)
        EXPECT_EQ(w->ReverseGeocode(c.position), QString::fromUtf8(c.place)) << c.position;
}

// ---- the map follows the device chosen in the list -------------------------------------

TEST_F(MapStates, SelectionInTheListIsFollowedOnTheMap)
{
    devices({{{"idnaprava", "A"}, {"Cas", at(now)}, {"wy", 46.05}, {"wx", 14.5}},
             {{"idnaprava", "B"}, {"Cas", at(now)}, {"wy", 45.55}, {"wx", 13.73}}});
    f->Cnaprave->Locate("idnaprava", "A");
    w->tstanjeTimer();
    exportRaster(46.05, 14.5);
    ASSERT_TRUE(shapeOf("Stanje", "A"));

    auto choose = [this](const QString &id) {
        f->Cnaprave->Locate("idnaprava", id);
        f->SelectedDeviceId = id;
        f->PageState.SelectionChanged = true;
        f->PageState.GrabBackoff = 0;
        f->ShowSelectedDevice();
        ASSERT_TRUE(w->tstanje->isActive());
        w->tstanjeTimer();
    };
    browser->scripts.clear();
    choose("B");
    EXPECT_EQ(w->SelectedDevice, "B");
    EXPECT_EQ(w->State.CenterLat, 45.55);
    EXPECT_EQ(w->State.CenterLon, 13.73);
    EXPECT_TRUE(sent(centre(45.55, 13.73, w->State.Zoom)));
    // The overlays of the unchanged grab: no flash on a map that follows.
    w->Cycle()->googleTimerTimer();
    w->googleTimer->stop();
    EXPECT_FALSE(f->PageState.SelectionChanged);
    EXPECT_FALSE(w->gis->isFlashing());

    // A fixed map stays where it is and flashes the chosen device instead.
    w->cfixClick();
    ASSERT_EQ(w->cfix->Tag(), 1);
    browser->scripts.clear();
    choose("A");
    EXPECT_EQ(w->State.CenterLat, 45.55);
    w->Cycle()->googleTimerTimer();
    w->googleTimer->stop();
    EXPECT_FALSE(f->PageState.SelectionChanged);
    EXPECT_TRUE(w->gis->isFlashing());
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
