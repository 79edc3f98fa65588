// The history track on the map window (offscreen, a stand-in browser): the
// thinning per zoom, the speed colours, the "START" and newest-fix markers,
// the time filter with the history window's extra condition, and the replay
// step with its moving marker.
#include <gtest/gtest.h>

#include "appdir.h"
#include "chrome.h"
#include "datetime.h"
#include "mapwindowfixture.h"
#include "fearth1.h"
#include "fflotar.h"
#include "formtag.h"
#include "fzgodovina.h"
#include "gislayervector.h"
#include "gisviewer.h"
#include "projection.h"
#include "testapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <map>

using namespace flotar;

namespace {

const double kNow = toDayCount(QDate(2025, 12, 10), QTime(15, 0));
const double kLat = 46.05, kLon = 14.5;

struct Fix
{
    double secondsBeforeNow; // age of the fix
    double dv = 20;
    double ds = 10;
    double dLat = 0;         // offset from (kLat, kLon) in degrees
    int izhod1 = 0;
    double dLon = 0;
};

class HistoryDraw : public MapWindowFixture
{
protected:
    TFEarth1 *w = nullptr;
    double now = kNow;

    void SetUp() override
    {
        ensureApplication("test_history_draw");
        browserPicture = QSize(430, 330);
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        f->Now = [this] { return now; };
        f->par.setChecked(1, true);
        f->par.setParam(QStringLiteral("zdatum"), QStringLiteral("10.12.2025"));
        f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("0:00:00"));
        f->par.setParam(QStringLiteral("zurado"), QStringLiteral("23:59:59"));
        w = FEarth1 = new TFEarth1;
        w->gis->resize(400, 300);
        Fzgodovina = new TFzgodovina;
        NoHistoryShown = 0;
    }
    void TearDown() override
    {
        MapWindowFixture::TearDown();
        delete Fzgodovina;
        Fzgodovina = nullptr;
    }

    // czg as the loader leaves it: newest fix first.
    void history(const std::vector<Fix> &fixes)
    {
        TClientDataSet *c = w->czg;
        c->Close();
        if (c->FieldCount() == 0) {
            c->AddField("uporabnik", FieldType::String, 20);
            c->AddField("cas", FieldType::DateTime);
            for (const char *n : {"y", "x", "yf", "xf", "dv", "ds", "z"})
                c->AddField(n, FieldType::Float);
            c->AddField("kraj1", FieldType::String, 100);
            c->AddField("kraj2", FieldType::String, 100);
            c->AddField("izhod1", FieldType::Integer);
            c->AddIndex("1", "cas", "cas");
        }
        c->CreateDataSet();
        c->SetIndexName("1");
        for (const Fix &x : fixes) {
            c->Append();
            c->FieldByName("uporabnik")->SetAsString("1001");
            c->FieldByName("cas")->SetAsDateTime(fromDayCount(kNow - x.secondsBeforeNow / 86400.0));
            for (const char *n : {"y", "yf"})
                c->FieldByName(n)->SetAsFloat(kLat + x.dLat);
            for (const char *n : {"x", "xf"})
                c->FieldByName(n)->SetAsFloat(kLon + x.dLon);
            c->FieldByName("dv")->SetAsFloat(x.dv);
            c->FieldByName("ds")->SetAsFloat(x.ds);
            c->FieldByName("kraj1")->SetAsString("Ljubljana");
            c->FieldByName("izhod1")->SetAsInteger(x.izhod1);
            c->Post();
        }
        c->First();
    }
    // n fixes a minute apart going north, ds 10 each.
    std::vector<Fix> track(int n)
    {
        std::vector<Fix> out;
        for (int i = 0; i < n; ++i)
            out.push_back({60.0 * i, 20, 10, -0.0005 * i});
        return out;
    }
    // The raster at zoom, its corner such that (kLat, kLon) lies in the middle.
    void raster(int zoom)
    {
        double x = 0, y = 0;
        LatLonToPixel(zoom, kLat, kLon, x, y);
        w->State.RasterZoom = zoom;
        w->State.RasterX0 = x - 200;
        w->State.RasterY0 = y - 150;
    }
    QPointF at(double lat, double lon) const
    {
        double x = 0, y = 0;
        LatLonToPixel(w->State.RasterZoom, lat, lon, x, y);
        return QPointF(x, 2 * w->State.RasterY0 - y);
    }
    GisLayerVector *layer(const char *name) const { return w->gis->findVectorLayer(QString::fromLatin1(name)); }
    std::vector<GisShape *> shapes(const char *name, GisShapeType type) const
    {
        std::vector<GisShape *> out;
        if (GisLayerVector *l = layer(name))
            for (int i = 0; i < l->shapeCount(); ++i)
                if (l->shapeAt(i)->type() == type)
                    out.push_back(l->shapeAt(i));
        return out;
    }
    GisShape *labelled(const QString &text) const
    {
        for (GisShape *s : shapes("Zgodovina", GisShapeType::Point))
            if (s->hasOwnLabel() && s->labelText() == text)
                return s;
        return nullptr;
    }
    GisShape *newestMarker() const
    {
        for (GisShape *s : shapes("Zgodovina", GisShapeType::Point))
            if (s->markerSize() == 228)
                return s;
        return nullptr;
    }
};

} // namespace

TEST_F(HistoryDraw, ThinningFollowsTheRastersZoomUnlessExtraConditionsAreOn)
{
    struct Case
    {
        int zoom;
        bool cfilter;
        int drawn; // of 25 fixes, ds 10 each
    };
    const Case cases[] = {{18, false, 25}, {17, false, 25}, {16, false, 13}, {15, false, 5},
                          {14, false, 3},  {5, false, 1},   {3, false, 1},   {5, true, 25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.zoom);
        history(track(25));
        raster(c.zoom);
        w->State.Zoom = 12; // the page may have moved on; the track follows the raster
        Fzgodovina->cfilter->setChecked(c.cfilter);
        w->DrawHistory();
        ASSERT_NE(layer("Zgodovina1"), nullptr);
        EXPECT_EQ(layer("Zgodovina1")->shapeCount(), c.drawn);
        EXPECT_EQ(shapes("Zgodovina", GisShapeType::Polyline).size(), size_t(c.drawn));
        // The newest fix is always drawn, at the raster's zoom.
        EXPECT_EQ(layer("Zgodovina1")->shapeAt(0)->point(0), at(kLat, kLon));
        EXPECT_EQ(layer("Zgodovina1")->opacity(), 50);
        EXPECT_EQ(layer("Zgodovina")->opacity(), 50);
        EXPECT_EQ(w->gis->layerIndex(layer("Zgodovina1")), w->gis->layerIndex(layer("Zgodovina")) + 1);
        EXPECT_FALSE(w->czg->Filtered());
    }
    EXPECT_EQ(TFEarth1::HistoryThreshold(16), 20);
    EXPECT_EQ(TFEarth1::HistoryThreshold(6), 20000);
    EXPECT_EQ(TFEarth1::HistoryThreshold(5), 80000);
}

TEST_F(HistoryDraw, SpeedClassesRoundHalvesToEvenAndColourTheArcByItsNewerFix)
{
    const struct
    {
        double dv;
        QColor colour;
    } classes[] = {
        {49, QColor(0, 0, 255)},     {49.5, QColor(0, 255, 0)},  {50, QColor(0, 255, 0)},
        {99, QColor(0, 255, 0)},     {100, QColor(0, 128, 0)},   {134, QColor(0, 128, 0)},
        {134.5, QColor(0, 128, 0)},  {135, QColor(255, 0, 0)},   {159, QColor(255, 0, 0)},
        {160, QColor(255, 0, 128)},  {230, QColor(255, 0, 128)},
    };
    std::vector<Fix> fixes;
    for (size_t i = 0; i < std::size(classes); ++i) {
        EXPECT_EQ(TFEarth1::SpeedColor(classes[i].dv), classes[i].colour) << classes[i].dv;
        fixes.push_back({60.0 * i, classes[i].dv, 10, -0.0005 * i});
    }
    history(fixes);
    raster(17);
    w->DrawHistory();
    const auto arcs = shapes("Zgodovina", GisShapeType::Polyline);
    ASSERT_EQ(arcs.size(), std::size(classes));
    for (size_t i = 0; i < arcs.size(); ++i) {
        SCOPED_TRACE(classes[i].dv);
        EXPECT_EQ(arcs[i]->lineColor(), classes[i].colour);
        EXPECT_EQ(arcs[i]->lineWidth(), 50);
        EXPECT_EQ(arcs[i]->point(0), at(kLat - 0.0005 * i, kLon));
        // the arc's attributes are its newer fix's, rounded half to even
        EXPECT_EQ(arcs[i]->field("velocity").toDouble(), std::nearbyint(classes[i].dv));
        EXPECT_EQ(layer("Zgodovina1")->shapeAt(int(i))->markerColor(), classes[i].colour);
    }
}

TEST_F(HistoryDraw, StartAtTheOldestFixAndTheNewestRedOnlyOnceStanding)
{
    f->Cmirovanje->setValue(5);
    struct Case
    {
        double newestAge; // seconds
        QColor colour;
    };
    for (const Case &c : {Case{300, QColor(0, 128, 0)}, Case{301, QColor(255, 0, 0)}}) {
        SCOPED_TRACE(c.newestAge);
        history({{c.newestAge, 20, 10, 0}, {c.newestAge + 60, 20, 10, -0.001}, {c.newestAge + 120, 20, 10, -0.002}});
        raster(17);
        w->DrawHistory();
        GisShape *start = labelled(QStringLiteral("START"));
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->point(0), at(kLat - 0.002, kLon));
        EXPECT_EQ(start->labelFontColor(), QColor(255, 255, 0));
        EXPECT_EQ(start->labelColor(), QColor(128, 128, 128));
        EXPECT_EQ(start->markerColor(), QColor(255, 0, 0));
        GisShape *newest = newestMarker();
        ASSERT_NE(newest, nullptr);
        EXPECT_EQ(newest->point(0), at(kLat, kLon));
        EXPECT_EQ(newest->markerColor(), c.colour);
        EXPECT_EQ(newest->markerOutlineWidth(), 8);
        EXPECT_EQ(newest->fieldText("uporabnik"), QStringLiteral("1001"));
    }

    // The threshold's whole minutes, either way from now, as the device list
    // and the device's own marker on the map tell it.
    f->Cmirovanje->setValue(5.9);
    for (const Case &c : {Case{299, QColor(0, 128, 0)}, Case{330, QColor(255, 0, 0)}, Case{-600, QColor(255, 0, 0)}}) {
        SCOPED_TRACE(c.newestAge);
        history({{c.newestAge, 20, 10, 0}, {c.newestAge + 60, 20, 10, -0.001}});
        w->DrawHistory();
        ASSERT_NE(newestMarker(), nullptr);
        EXPECT_EQ(newestMarker()->markerColor(), c.colour);
    }

    // One fix: one point, one arc whose ends coincide, both markers on it.
    history({{10}});
    w->DrawHistory();
    ASSERT_EQ(layer("Zgodovina1")->shapeCount(), 1);
    const auto arcs = shapes("Zgodovina", GisShapeType::Polyline);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0]->point(0), arcs[0]->point(1));
    ASSERT_NE(labelled(QStringLiteral("START")), nullptr);
    EXPECT_EQ(labelled(QStringLiteral("START"))->point(0), newestMarker()->point(0));
}

TEST_F(HistoryDraw, ArrowsPointAlongTheTrackAndArcsCarryTheHistoryLabel)
{
    history(track(3));
    raster(17);
    w->cdirection->setOn(true);
    SetTag(f->popzgodovina, 1);
    w->DrawHistory();
    const auto points = shapes("Zgodovina1", GisShapeType::Point);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->markerSymbol(), GisMarkerSymbol::glyph(QStringLiteral("Arial"), 60));
    // the first arrow turns from the display origin
    const QPointF p0 = at(kLat, kLon);
    EXPECT_DOUBLE_EQ(points[0]->markerRotation(), 2 * 3.14159265358979323846 - std::atan2(p0.y(), p0.x()));
    // later ones from the fix before: straight south (the track goes north to south)
    EXPECT_NEAR(points[1]->markerRotation(), 2 * 3.14159265358979323846 + 3.14159265358979323846 / 2, 1e-9);
    // an arc is labelled with its older end's time
    const auto arcs = shapes("Zgodovina", GisShapeType::Polyline);
    EXPECT_EQ(arcs[0]->labelText(), formatTime(fromDayCount(kNow - 60 / 86400.0).time()));
}

TEST_F(HistoryDraw, TimeWindowAndExtraConditionFilterTheFixesAndAnEmptyResultIsToldOnce)
{
    history({{0, 20, 10, 0, 1}, {3600, 20, 10, -0.001, 0}, {7200, 20, 10, -0.002, 1}, {10800, 20, 10, -0.003, 1}});
    raster(17);
    f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("12:30:00"));
    f->par.setParam(QStringLiteral("zurado"), QStringLiteral("14:30:00"));
    Fzgodovina->ExtraCondition = QStringLiteral(" and izhod1=1");
    w->DrawHistory();
    ASSERT_NE(layer("Zgodovina1"), nullptr);
    ASSERT_EQ(layer("Zgodovina1")->shapeCount(), 1); // only 13:00 is in the window with input 1
    EXPECT_EQ(layer("Zgodovina1")->shapeAt(0)->point(0), at(kLat - 0.002, kLon));

    // A condition the filter cannot read: the time window alone, and the map says so.
    Fzgodovina->ExtraCondition = QStringLiteral(" and (izhod1=");
    w->DrawHistory();
    EXPECT_EQ(layer("Zgodovina1")->shapeCount(), 2);
    EXPECT_FALSE(w->Lstatus->text().isEmpty());

    // Nothing in the window of a fixed day: the message once, no layers; only
    // while the history layer switch is on, whatever the view list says.
    Fzgodovina->ExtraCondition.clear();
    f->par.setParam(QStringLiteral("zvrsta"), QStringLiteral("ZGODOVINA"));
    f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("20:00:00"));
    f->par.setParam(QStringLiteral("zurado"), QStringLiteral("21:00:00"));
    f->PageControl->setCurrentWidget(f->TabMap);
    f->cz->setOn(false);
    w->DrawHistory();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(NoHistoryShown, 0);
    f->cz->setOn(true);
    f->par.setChecked(1, false);
    w->DrawHistory();
    f->par.setChecked(1, true);
    w->DrawHistory();
    EXPECT_EQ(layer("Zgodovina"), nullptr);
    EXPECT_EQ(layer("Zgodovina1"), nullptr);
    EXPECT_TRUE(w->czg->Filtered());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Informacija|Podatki zgodovine za izbrane kriterije niso na voljo "
                                                 "...|map_4")});

    // History layer off: nothing drawn.
    f->par.setParam(QStringLiteral("zuraod"), QStringLiteral("0:00:00"));
    f->par.setParam(QStringLiteral("zurado"), QStringLiteral("23:59:59"));
    f->par.setChecked(1, false);
    w->DrawHistory();
    EXPECT_EQ(layer("Zgodovina"), nullptr);
}

TEST_F(HistoryDraw, SpeedGaugeFollowsTheDrawnFix)
{
    // The speed gauge follows the drawn fix: the newest of a whole drawing,
    // each fix of a replay drawing, the new fix of a replay step.
    QList<double> gauge;
    TFEarth1::GaugeHook = [&](const QString &, double speed) { gauge << speed; };
    struct Unhook
    {
        ~Unhook() { TFEarth1::GaugeHook = nullptr; }
    } unhook;
    history({{0, 31}, {60, 32, 10, -0.0005}, {120, 33, 10, -0.001}});
    raster(17);
    w->DrawHistory();
    EXPECT_EQ(gauge, QList<double>{31});
    gauge.clear();
    w->Replaying = true;
    w->czg->Last();
    w->DrawHistory();
    EXPECT_EQ(gauge, QList<double>{32});
    gauge.clear();
    w->ReplayStep();
    EXPECT_EQ(gauge, QList<double>{31});
    w->Replaying = false;
}

TEST_F(HistoryDraw, ReplayStepsMoveTheMarkerAndOneOutsideTheRasterRecentresTheMap)
{
    history(track(4)); // newest at kLat, oldest 0.0015 degrees south
    raster(17);
    w->Replaying = true;
    w->czg->Last(); // the replay starts at the oldest fix
    w->DrawHistory();
    // one arc, oldest to the next newer fix; czg stays on that newer row
    EXPECT_EQ(shapes("Zgodovina", GisShapeType::Polyline).size(), 1u);
    EXPECT_EQ(w->czg->RecNo(), 3);

    w->ReplayStep();
    EXPECT_EQ(w->czg->RecNo(), 2);
    GisLayerVector *mark = layer("Mark");
    ASSERT_NE(mark, nullptr);
    ASSERT_NE(w->MarkShapeUid, 0);
    EXPECT_EQ(mark->findShape(w->MarkShapeUid)->point(0).x(), std::round(at(kLat - 0.0005, kLon).x() * 10) / 10);
    EXPECT_EQ(w->gis->layerIndex(mark), w->gis->layerCount() - 1);
    EXPECT_EQ(f->ltime->text(), w->czg->FieldByName("cas")->AsString());
    const int arcs = int(shapes("Zgodovina", GisShapeType::Polyline).size());
    EXPECT_EQ(arcs, 2);

    // The next row lies far outside the raster: the map goes there, draws
    // nothing, drops the marker, and the row is drawn by a later step.
    w->czg->Edit();
    w->czg->FieldByName("y")->SetAsFloat(kLat + 0.5);
    w->czg->Post();
    const int row = w->czg->RecNo();
    w->ReplayStep();
    EXPECT_EQ(w->czg->RecNo(), row);
    EXPECT_EQ(int(shapes("Zgodovina", GisShapeType::Polyline).size()), arcs);
    EXPECT_EQ(w->MarkShapeUid, 0);
    EXPECT_EQ(mark->shapeCount(), 0);
    EXPECT_DOUBLE_EQ(w->State.CenterLat, kLat + 0.5);
    EXPECT_DOUBLE_EQ(w->State.CenterLon, kLon);
    EXPECT_DOUBLE_EQ(w->CursorLat, kLat + 0.5);
    EXPECT_DOUBLE_EQ(w->State.SentLat, kLat + 0.5); // setmap sent the centre to the page
}

TEST_F(HistoryDraw, ValuesThatAreNoNumbersCountAsEmptyAndNeverEscapeTheDrawing)
{
    // A history whose speed and altitude came as text, with a hole in a
    // position and a distance: the track is drawn, nothing is thrown out of
    // the drawing (the grab timer and the wheel call it), no point is NaN.
    TClientDataSet *c = w->czg;
    c->AddField("uporabnik", FieldType::String, 20);
    c->AddField("cas", FieldType::DateTime);
    for (const char *n : {"y", "x", "yf", "xf", "ds"})
        c->AddField(n, FieldType::Float);
    c->AddField("dv", FieldType::String, 10);
    c->AddField("z", FieldType::String, 10);
    c->CreateDataSet();
    const double nan = std::nan("");
    const struct
    {
        double age, lat, ds;
        const char *dv, *z;
    } rows[] = {{0, kLat, 10, "?", "n/a"}, {60, nan, nan, "55", "300"}, {120, kLat - 0.001, 10, "170", ""}};
    for (const auto &r : rows) {
        c->Append();
        c->FieldByName("uporabnik")->SetAsString("1001");
        c->FieldByName("cas")->SetAsDateTime(fromDayCount(kNow - r.age / 86400.0));
        for (const char *n : {"y", "yf"})
            c->FieldByName(n)->SetAsFloat(r.lat);
        for (const char *n : {"x", "xf"})
            c->FieldByName(n)->SetAsFloat(kLon);
        c->FieldByName("ds")->SetAsFloat(r.ds);
        c->FieldByName("dv")->SetAsString(r.dv);
        c->FieldByName("z")->SetAsString(r.z);
        c->Post();
    }
    c->First();
    raster(17);
    Fzgodovina->cfilter->setChecked(true); // every fix, whatever the distances
    SetTag(f->popzgodovina, 5);
    EXPECT_NO_THROW(w->DrawHistory());
    ASSERT_NE(layer("Zgodovina1"), nullptr);
    EXPECT_EQ(layer("Zgodovina1")->shapeCount(), 3);
    const auto arcs = shapes("Zgodovina", GisShapeType::Polyline);
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_EQ(arcs[0]->lineColor(), QColor(0, 0, 255)); // "?" km/h: no speed
    EXPECT_EQ(arcs[1]->lineColor(), QColor(0, 255, 0));
    EXPECT_EQ(arcs[2]->lineColor(), QColor(255, 0, 128));
    EXPECT_EQ(arcs[0]->fieldText("z"), QString());
    EXPECT_EQ(arcs[1]->fieldText("z"), QStringLiteral("300"));
    for (const char *name : {"Zgodovina", "Zgodovina1"})
        for (int i = 0; i < layer(name)->shapeCount(); ++i)
            for (const QPointF &p : layer(name)->shapeAt(i)->points())
                EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << name << ' ' << i;
    EXPECT_EQ(TFEarth1::SpeedColor(nan), QColor(0, 0, 255));

    // The replay reads the same rows.
    w->Replaying = true;
    c->Last();
    EXPECT_NO_THROW(w->DrawHistory());
    EXPECT_NO_THROW(w->ReplayStep());
    EXPECT_NO_THROW(w->ReplayStep());
    w->Replaying = false;
}

namespace {

// A shape as the viewer shows it: kind, place, look, label and attributes.
QString signature(const GisShape *s)
{
    QStringList parts{QString::number(int(s->type()))};
    for (const QPointF &p : s->points())
        parts << QString::number(p.x(), 'g', 17) + QLatin1Char(',') + QString::number(p.y(), 'g', 17);
    parts << s->lineColor().name() << s->markerColor().name() << QString::number(s->markerRotation(), 'g', 17)
          << QString::number(s->markerSize()) << s->labelText() << s->fieldText("cas") << s->fieldText("velocity");
    return parts.join(QLatin1Char('|'));
}

} // namespace

// The history drawn for the viewer's extent only is what a user saw of the
// whole drawing: the same picture, the same shapes where the window shows
// them, in the same order, at a far and a near zoom, with arrows and labels,
// after a new raster and while the viewer is dragged.
TEST_F(HistoryDraw, OnlyWhatTheViewerCanShowIsMadeAndItLooksTheSame)
{
    // A day's wandering track: it leaves the window and comes back many times.
    std::vector<Fix> fixes;
    for (int i = 0; i < 3000; ++i)
        fixes.push_back({10.0 * i, 20.0 + i % 150, 10, 0.006 * std::sin(i / 60.0), 0, -0.02 + i * 0.000014});
    history(fixes);
    struct Case
    {
        int zoom;
        bool arrows;
        int label;  // the history label choice
    };
    for (const Case c : {Case{13, false, 0}, Case{15, true, 0}, Case{17, false, 1}, Case{17, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " arrows " << c.arrows << " label " << c.label);
        w->cdirection->setOn(c.arrows);
        SetTag(f->popzgodovina, c.label);
        for (const QPointF pan : {QPointF(0, 0), QPointF(330, -170)}) {
            raster(c.zoom);
            w->State.RasterX0 += pan.x();
            w->State.RasterY0 += pan.y();
            const GisExtent shown(w->State.RasterX0, w->State.RasterY0 - 300, w->State.RasterX0 + 400,
                                  w->State.RasterY0);
            w->gis->setVisibleExtent(shown);

            // Everything, as without a raster to cull against.
            w->State.RasterWidth = w->State.RasterHeight = 0;
            w->DrawHistory();
            const QImage whole = w->gis->renderToImage();
            std::map<std::string, std::vector<QString>> all, seen;
            for (const char *name : {"Zgodovina", "Zgodovina1"})
                for (int i = 0; i < layer(name)->shapeCount(); ++i) {
                    const GisShape *s = layer(name)->shapeAt(i);
                    all[name].push_back(signature(s));
                    if (s->extent().intersects(shown))
                        seen[name].push_back(signature(s));
                }

            w->State.RasterWidth = 400;
            w->State.RasterHeight = 300;
            w->DrawHistory();
            EXPECT_TRUE(w->gis->renderToImage() == whole);
            for (const char *name : {"Zgodovina", "Zgodovina1"}) {
                std::vector<QString> made;
                for (int i = 0; i < layer(name)->shapeCount(); ++i)
                    made.push_back(signature(layer(name)->shapeAt(i)));
                if (c.zoom >= 15) {  // at 13 the whole track fits the window
                    EXPECT_LT(made.size(), all[name].size()) << name;
                }
                // Made: a part of the whole drawing, in its order, holding all the window shows.
                EXPECT_TRUE(std::includes(all[name].begin(), all[name].end(), made.begin(), made.end(),
                                          [&](const QString &a, const QString &b) {
                                              return std::find(all[name].begin(), all[name].end(), a)
                                                     < std::find(all[name].begin(), all[name].end(), b);
                                          }))
                    << name;
                for (const QString &v : seen[name])
                    EXPECT_NE(std::find(made.begin(), made.end(), v), made.end()) << name << ' ' << v.toStdString();
            }
        }
        // Dragged by a third of the window: what comes into view is drawn at once.
        w->gis->setCenter(w->gis->center() + QPointF(-140, 90));
        const QImage dragged = w->gis->renderToImage();
        w->State.RasterWidth = w->State.RasterHeight = 0;
        w->DrawHistory();
        EXPECT_TRUE(w->gis->renderToImage() == dragged);

        // A replay drawn up to the middle of the day, and where it leaves czg.
        w->Replaying = true;
        w->czg->SetRecNo(1500);
        w->DrawHistory();
        const QImage replayWhole = w->gis->renderToImage();
        const int replayRow = w->czg->RecNo();
        w->State.RasterWidth = 400;
        w->State.RasterHeight = 300;
        w->czg->SetRecNo(1500);
        w->DrawHistory();
        EXPECT_TRUE(w->gis->renderToImage() == replayWhole);
        EXPECT_EQ(w->czg->RecNo(), replayRow);
        w->Replaying = false;
    }
}
