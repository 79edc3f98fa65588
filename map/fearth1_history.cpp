// The history track of the map window: "Zgodovina" (arcs between the drawn
// fixes, coloured by speed, the "START" and the newest-fix markers),
// "Zgodovina1" (a point per drawn fix) and, during a replay, the moving
// marker in "Mark". Built anew from czg over the raster at every call, in
// the raster's own zoom so that the track lies on the picture it covers.
#include "fearth1.h"

#include "appdir.h"
#include "chrome.h"
#include "datetime.h"
#include "fflotar.h"
#include "formtag.h"
#include "fzgodovina.h"
#include "gislayervector.h"
#include "gisviewer.h"
#include "langhooks.h"
#include "projection.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace flotar {

int NoHistoryShown = 0;

namespace {

const QString kHistory = QStringLiteral("Zgodovina");
const QString kHistoryPoints = QStringLiteral("Zgodovina1");
const QString kMark = QStringLiteral("Mark");
constexpr double kPi = 3.14159265358979323846;

// The attribute fields of both history layers, in their order.
const char *const kTextFields[] = {"uporabnik", "cas", "kraj2", "kraj1", "xy"};
// Number fields and the czg field each is taken from.
const char *const kNumberFields[][2] = {
    {"velocity", "dv"}, {"ds", "ds"},         {"dt", "dt"},         {"krajds", "krajds"}, {"stsat", "stsat"},
    {"fakt1", "fakt1"}, {"fakt2", "fakt2"},   {"izhod3", "izhod3"}, {"z", "z"},           {"gkx", "gkx"},
    {"gky", "gky"},     {"izhod1", "izhod1"}, {"izhod2", "izhod2"}, {"iizhod2", "iizhod2"}, {"iizhod1", "iizhod1"},
};
constexpr int kNumberCount = int(sizeof(kNumberFields) / sizeof(kNumberFields[0]));

void addHistoryFields(GisLayerVector *layer)
{
    for (const char *f : kTextFields)
        layer->addField(QString::fromLatin1(f), GisFieldType::String, 255, 0);
    for (const auto &f : kNumberFields)
        layer->addField(QString::fromLatin1(f[0]), GisFieldType::Number, 255, 0);
    layer->addField(QStringLiteral("operatorcode"), GisFieldType::String, 255, 0);
}

// Rounds half to even, as the history's integer attributes and speed classes do.
qint64 roundEven(double v)
{
    return qint64(std::nearbyint(v));
}

// The czg fields a drawing reads, looked up once.
struct HistoryFields
{
    const TField *text[5] = {};
    const TField *number[kNumberCount] = {};
    const TField *x = nullptr, *y = nullptr, *xf = nullptr, *yf = nullptr, *cas = nullptr, *dv = nullptr, *ds = nullptr;

    explicit HistoryFields(const TClientDataSet *ds_)
    {
        text[0] = ds_->FindField(QStringLiteral("uporabnik"));
        text[1] = ds_->FindField(QStringLiteral("cas"));
        text[2] = ds_->FindField(QStringLiteral("kraj2"));
        text[3] = ds_->FindField(QStringLiteral("kraj1"));
        for (int i = 0; i < kNumberCount; ++i)
            number[i] = ds_->FindField(QString::fromLatin1(kNumberFields[i][1]));
        x = ds_->FindField(QStringLiteral("x"));
        y = ds_->FindField(QStringLiteral("y"));
        xf = ds_->FindField(QStringLiteral("xf"));
        yf = ds_->FindField(QStringLiteral("yf"));
        cas = text[1];
        dv = ds_->FindField(QStringLiteral("dv"));
        ds = ds_->FindField(QStringLiteral("ds"));
    }
    // Missing, empty or unreadable: 0, as an empty value.
    static double num(const TField *f)
    {
        double v = 0;
        DrawableNumber(f, v);
        return v;
    }
};

// The current row's attribute values, in the layers' field order: the five
// texts, the numbers, operatorcode (never filled).
struct RowValues
{
    QVector<QVariant> values;

    RowValues(const HistoryFields &f) : values(5 + kNumberCount + 1)
    {
        for (int i = 0; i < 4; ++i)
            values[i] = f.text[i] ? f.text[i]->AsString() : QString();
        values[4] = (f.x ? f.x->AsString() : QString()) + QLatin1Char(' ') + (f.y ? f.y->AsString() : QString());
        for (int i = 0; i < kNumberCount; ++i) {
            double v = 0;
            // A value that is no number leaves its attribute empty.
            if (DrawableNumber(f.number[i], v) && std::fabs(v) < 9e18)
                values[5 + i] = double(roundEven(v));
        }
    }
    void applyTo(GisShape *s) const { s->setFields(values); }
};

// The time filter of the drawing plus the history window's extra condition.
void setHistoryFilter(TClientDataSet *czg, QLabel *status)
{
    const TParamCheckList &par = Fflotar->par;
    const QString timeFilter = QStringLiteral("Time(cas)>='") + par.param(QStringLiteral("zuraod"))
                               + QStringLiteral("' and Time(cas)<='") + par.param(QStringLiteral("zurado"))
                               + QLatin1Char('\'');
    const QString extra = Fzgodovina ? Fzgodovina->ExtraCondition : QString();
    QString error;
    if (!czg->SetFilter(timeFilter + extra, &error) && !extra.isEmpty()) {
        // A condition the filter cannot read: the time window alone, and say so.
        czg->SetFilter(timeFilter);
        status->setText(lngConst(QStringLiteral("FEarth1"), QStringLiteral("filterbad"), error,
                                  QStringLiteral("dodatni kriteriji niso veljavni: <par>")));
    }
    czg->SetFiltered(true);
}

bool extraFilterOn()
{
    return Fzgodovina && Fzgodovina->cfilter && Fzgodovina->cfilter->isChecked();
}

// How far beyond its position a shape can show, in screen pixels: a marker
// (the arrow is the largest), a line's pen, and a label, which the viewer
// draws only while its anchor is within 1000 pixels of the window. One more
// pixel absorbs the rounding of the projection.
constexpr double kMarkerReachPx = 24 + 1;
constexpr double kLineReachPx = 8 + 1;
constexpr double kLabelReachPx = 1000 + 8 + 1;

// Where the history's shapes can be seen: the viewer's extent now, and the
// one it takes when it shows the raster (fitted into the viewer, as a new
// raster is shown). Shapes that neither reaches are not made; what is made
// is drawn exactly as before. Without a raster there is no view yet and
// everything is made. The projection keeps the order of latitudes and of
// longitudes, so a fix is tested against the views as latitude and
// longitude bounds, without projecting it.
class HistoryView
{
public:
    // panning: the viewer is being moved; its extent is taken with half its
    // size to spare each way, so that it is not drawn again at every step.
    HistoryView(const GisViewer &gis, const MapWindowState &s, bool panning) : m_state(s)
    {
        if (s.RasterWidth <= 0 || s.RasterHeight <= 0)
            return;
        // The raster layer's extent; before it is loaded, the raster's own
        // place in viewer units (x from RasterX0, y mirrored about RasterY0).
        const GisLayer *picture = gis.findLayer(QStringLiteral("image1.jpg"));
        GisExtent raster = picture ? picture->extent() : GisExtent();
        if (raster.width() <= 0 || raster.height() <= 0)
            raster = GisExtent(s.RasterX0, s.RasterY0 - s.RasterHeight, s.RasterX0 + s.RasterWidth, s.RasterY0);
        const double w = std::max(1, gis.width()), h = std::max(1, gis.height());
        const double zoom = std::min(w / raster.width(), h / raster.height());
        const QPointF c = raster.center();
        add(GisExtent(c.x() - w / 2 / zoom, c.y() - h / 2 / zoom, c.x() + w / 2 / zoom, c.y() + h / 2 / zoom), zoom);
        GisExtent now = gis.visibleExtent();
        if (panning)
            now = GisExtent(now.xMin - now.width() / 2, now.yMin - now.height() / 2, now.xMax + now.width() / 2,
                            now.yMax + now.height() / 2);
        add(now, gis.zoom());
    }
    bool all() const { return m_views.empty(); }
    QVector<QRectF> cover() const
    {
        QVector<QRectF> out;
        for (const View &v : m_views)
            out.append(QRectF(QPointF(v.extent.xMin, v.extent.yMin), QPointF(v.extent.xMax, v.extent.yMax)));
        return out;
    }
    bool seesPoint(double lat, double lon) const { return sees(Marker, lat, lon, lat, lon); }
    bool seesArc(double lat0, double lon0, double lat1, double lon1, bool labelled) const
    {
        return sees(labelled ? Label : Line, lat0, lon0, lat1, lon1);
    }

private:
    enum Reach { Marker, Line, Label };
    struct Bounds
    {
        double latMin, latMax, lonMin, lonMax;
    };
    struct View
    {
        GisExtent extent;
        Bounds bounds[3];  // by Reach
    };
    void add(const GisExtent &e, double zoom)
    {
        if (e.isEmpty() || !(zoom > 0) || !std::isfinite(zoom))
            return;
        View v{e, {}};
        const double reach[3] = {kMarkerReachPx, kLineReachPx, kLabelReachPx};
        for (int r = 0; r < 3; ++r) {
            const double m = reach[r] / zoom;
            // Viewer y is mirrored: its top is the smallest global y, the northern edge.
            double north = 0, south = 0, west = 0, east = 0;
            TFEarth1::PixelToLatLon(m_state.RasterZoom, e.xMin - m, 2 * m_state.RasterY0 - (e.yMax + m), north, west);
            TFEarth1::PixelToLatLon(m_state.RasterZoom, e.xMax + m, 2 * m_state.RasterY0 - (e.yMin - m), south, east);
            v.bounds[r] = {south, north, west, east};
        }
        m_views.push_back(v);
    }
    bool sees(Reach r, double lat0, double lon0, double lat1, double lon1) const
    {
        if (all())
            return true;
        // as the projection takes them: the poles clamped
        lat0 = std::clamp(lat0, -MercatorMaxLatitude, MercatorMaxLatitude);
        lat1 = std::clamp(lat1, -MercatorMaxLatitude, MercatorMaxLatitude);
        const double latLo = std::min(lat0, lat1), latHi = std::max(lat0, lat1);
        const double lonLo = std::min(lon0, lon1), lonHi = std::max(lon0, lon1);
        for (const View &v : m_views) {
            const Bounds &b = v.bounds[r];
            if (latHi >= b.latMin && latLo <= b.latMax && lonHi >= b.lonMin && lonLo <= b.lonMax)
                return true;
        }
        return false;
    }
    const MapWindowState &m_state;
    std::vector<View> m_views;
};

} // namespace

double TFEarth1::HistoryThreshold(int zoom)
{
    if (zoom >= 17)
        return 2;
    switch (zoom) {
    case 16: return 20;
    case 15: return 50;
    case 14: return 100;
    case 13: return 150;
    case 12: return 300;
    case 11: return 700;
    case 10: return 1200;
    case 9: return 2000;
    case 8: return 4000;
    case 7: return 10000;
    case 6: return 20000;
    default: return 80000;
    }
}

QColor TFEarth1::SpeedColor(double dv)
{
    // No speed (not a number) is no speed: the lowest class.
    const double v = std::isnan(dv) ? 0 : std::nearbyint(dv);
    if (v < 50)
        return QColor(0, 0, 255);
    if (v < 100)
        return QColor(0, 255, 0);
    if (v < 135)
        return QColor(0, 128, 0);
    if (v < 160)
        return QColor(255, 0, 0);
    return QColor(255, 0, 128);
}

QString TFEarth1::HistoryLabelText(TClientDataSet *ds)
{
    if (!Fflotar || !ds || !ds->Active() || ds->IsEmpty())
        return QString();
    auto t = [ds](const char *name) {
        const TField *f = ds->FindField(QString::fromLatin1(name));
        return f ? f->AsString() : QString();
    };
    switch (Tag(Fflotar->popzgodovina)) {
    case 1: {
        const TField *cas = ds->FindField(QStringLiteral("cas"));
        try {
            return cas && !cas->IsNull() ? formatTime(cas->AsDateTime().time()) : QString();
        } catch (const std::exception &) {
            return QString(); // a time that is no time: no label
        }
    }
    case 2: return t("cas");
    case 3: return t("kraj1");
    case 4: return t("kraj2");
    case 5: return t("dv");
    case 6: return t("z");
    case 7: return t("izhod1") + QStringLiteral(", ") + t("izhod2");
    case 8: return t("iizhod1") + QStringLiteral(", ") + t("iizhod2");
    case 9: return QLatin1Char('(') + t("x") + QStringLiteral(" ; ") + t("y") + QLatin1Char(')');
    default: return QString();
    }
}

void TFEarth1::DrawHistory()
{
    if (!Fzgodovina || !Fflotar)
        return;
    Lstatus->clear();
    if (!czg->Active())
        return;
    gis->removeLayer(kHistory);
    gis->removeLayer(kHistoryPoints);
    RemoveReplayMarker();
    TFflotar *main = Fflotar;
    if (!Replaying)
        setHistoryFilter(czg, Lstatus);
    if (czg->IsEmpty()) {
        if (main->par.param(QStringLiteral("zvrsta")) == QLatin1String("ZGODOVINA") && main->cz->Tag() == 1
            && !(main->t2 && main->t2->Running()) && main->PageControl->currentWidget() == main->TabMap
            && NoHistoryShown == 0) {
            showMapError({QStringLiteral("Informacija"),
                          QStringLiteral("Podatki zgodovine za izbrane kriterije niso na voljo ..."),
                          QStringLiteral("map_4"), false, false});
            ++NoHistoryShown;
        }
        return;
    }
    if (!main->par.checked(1))
        return;

    auto lines = std::make_unique<GisLayerVector>(kHistory);
    auto points = std::make_unique<GisLayerVector>(kHistoryPoints);
    addHistoryFields(lines.get());
    addHistoryFields(points.get());
    const QString style = QDir(appDir()).filePath(QStringLiteral("Zgodovina.ini"));
    if (QFileInfo::exists(style))
        lines->loadStyleFile(style);
    lines->setOpacity(50);
    points->setOpacity(50);
    // Built off the viewer and added whole ("Zgodovina1" over "Zgodovina").
    GisLayerVector *arcs = lines.get();
    GisLayerVector *dots = points.get();

    const HistoryFields f(czg);
    czg->DisableControls();
    struct Enable
    {
        TClientDataSet *ds;
        ~Enable() { ds->EnableControls(); }
    } enable{czg};

    const HistoryView view(*gis, State, m_followingView);
    m_historyCover = view.cover();
    // Choices that label no arc (HistoryLabelText).
    const int labelChoice = Tag(main->popzgodovina);
    const bool labels = labelChoice >= 1 && labelChoice <= 9;
    if (Replaying) {
        // From the oldest fix up to one fix past the replay row.
        const int replayRow = czg->RecNo();
        bool stopped = false;
        czg->Last();
        while (!czg->Bof()) {
            const int row = czg->RecNo();
            const double lat = HistoryFields::num(f.yf), lon = HistoryFields::num(f.xf);
            const bool pointSeen = view.seesPoint(lat, lon);
            std::optional<RowValues> values;
            if (pointSeen)
                values.emplace(f);
            czg->Prior();
            const double endLat = HistoryFields::num(f.yf), endLon = HistoryFields::num(f.xf);
            bool arcSeen = view.seesArc(lat, lon, endLat, endLon, false);
            QString label;
            if (arcSeen || (labels && view.seesArc(lat, lon, endLat, endLon, true))) {
                label = HistoryLabelText(czg);
                arcSeen = arcSeen || !label.isEmpty();
            }
            if (arcSeen && !values) {
                const int endRow = czg->RecNo();
                const bool before = czg->Bof();
                czg->SetRecNo(row);
                values.emplace(f);
                czg->SetRecNo(endRow);
                if (before)
                    czg->Prior();  // marked before the first row again
            }
            const QPointF p = ToViewer(lat, lon);
            if (pointSeen)
                values->applyTo(arcs->addPoint(p));
            if (arcSeen) {
                GisShape *arc = arcs->addPolyline({p, ToViewer(endLat, endLon)});
                values->applyTo(arc);
                arc->setLabel(label);
            }
            feedGauge(HistoryFields::num(f.dv));
            if (czg->RecNo() < replayRow) {
                stopped = true;
                break;
            }
        }
        gis->add(std::move(lines));
        gis->add(std::move(points));
        if (!stopped)
            czg->SetFiltered(false);
        return;
    }

    const int zoom = State.RasterZoom;
    const double threshold = extraFilterOn() ? 0 : HistoryThreshold(zoom);
    const bool arrows = cdirection && cdirection->Tag() == 1;
    const double nowDays = main->Now ? main->Now() : nowDayCount();
    const int staleMinutes = main->StaleMinutes();
    // The rows are read in place by their place in the filtered view; the
    // cursor goes only where a shape is made (its values and label).
    const int rows = czg->RecordCount();
    auto numberAt = [czg = czg](const TField *field, int row) {
        double v = 0;
        if (field)
            DrawableNumber(field->Def(), czg->CellAt(row, field->Index()), v);
        return v;
    };
    const bool fine = threshold <= 20;  // zoom 16 and nearer, or every fix
    double sum = 0;
    // The previous drawn fix, projected only when an arrow needs it (the
    // first arrow turns from the display origin).
    std::optional<std::pair<double, double>> previous;
    bool done = false;
    int row = 0;
    double lat = numberAt(f.yf, row), lon = numberAt(f.xf, row);
    while (!done) {
        // The drawn fix and, after the walk, the end of its arc (the next drawn fix).
        const int startRow = row;
        const auto before = previous;
        previous.emplace(lat, lon);
        const bool pointSeen = view.seesPoint(lat, lon);
        const double dv = numberAt(f.dv, row);
        // Walk on until the distances add up to the threshold. A step past
        // the last row stays on it and adds its distance once more.
        for (;;) {
            const bool past = row + 1 >= rows;
            if (!past)
                ++row;
            // Rows lie apart in memory: ask for the cells of one a little
            // ahead now; its position too when nearly every row is drawn.
            if (f.ds)
                __builtin_prefetch(&czg->CellAt(row + 16, f.ds->Index()));
            if (fine)
                for (const TField *ahead : {f.yf, f.xf})
                    if (ahead)
                        __builtin_prefetch(&czg->CellAt(row + 16, ahead->Index()));
            sum += numberAt(f.ds, row);
            const bool reached = sum >= threshold;
            if (reached)
                sum = 0;
            if (reached || past) {
                done = past;
                break;
            }
        }
        const double endLat = numberAt(f.yf, row), endLon = numberAt(f.xf, row);
        // An arc out of sight is still made when its label may reach in.
        bool arcSeen = view.seesArc(lat, lon, endLat, endLon, false);
        QString label;
        if (arcSeen || (labels && view.seesArc(lat, lon, endLat, endLon, true))) {
            czg->SetRecNo(row + 1);
            label = HistoryLabelText(czg);
            arcSeen = arcSeen || !label.isEmpty();
        }
        std::optional<RowValues> values;
        if (pointSeen || arcSeen) {
            czg->SetRecNo(startRow + 1);
            values.emplace(f);
        }
        const QColor c = SpeedColor(dv);
        const QPointF p = pointSeen || arcSeen ? ToViewer(lat, lon) : QPointF();
        const QPointF end = arcSeen || done ? ToViewer(endLat, endLon) : QPointF();
        if (pointSeen) {
            GisShape *pt = dots->addPoint(p);
            values->applyTo(pt);
            if (arrows) {
                const QPointF d = p - (before ? ToViewer(before->first, before->second) : QPointF(0, 0));
                pt->setMarkerSymbol(GisMarkerSymbol::glyph(QStringLiteral("Arial"), 60));
                pt->setMarkerSize(200);
                pt->setMarkerColor(Qt::black);
                pt->setMarkerOutlineColor(Qt::black);
                pt->setMarkerRotation(2 * kPi - std::atan2(d.y(), d.x()));
                pt->setMarkerOutlineWidth(1);
            } else {
                pt->setMarkerSize(10);
                pt->setMarkerColor(c);
                pt->setMarkerOutlineColor(Qt::black);
            }
        }
        GisShape *arc = nullptr;
        if (arcSeen) {
            arc = arcs->addPolyline({p, end});
            values->applyTo(arc);
            arc->setLineWidth(50);
            arc->setLineColor(c);
        }
        if (done) {
            // The oldest fix: "START"; then the newest fix, red when standing.
            GisShape *start = arcs->addPoint(end);
            start->setLabel(QStringLiteral("START"));
            start->setLabelColor(QColor(128, 128, 128));
            start->setLabelFontColor(QColor(255, 255, 0));
            start->setLabelSolid(true);
            start->setMarkerColor(QColor(255, 0, 0));
            start->setMarkerOutlineColor(QColor(255, 0, 0));

            czg->First();
            GisShape *newest = arcs->addPoint(ToViewer(HistoryFields::num(f.yf), HistoryFields::num(f.xf)));
            feedGauge(HistoryFields::num(f.dv));
            // Red as the device's own marker is: the same threshold.
            newest->setMarkerColor(FixIsStale(f.cas, nowDays, staleMinutes) ? QColor(255, 0, 0) : QColor(0, 128, 0));
            RowValues(f).applyTo(newest);
            newest->setMarkerOutlineWidth(8);
            newest->setMarkerSize(228);
            newest->setMarkerOutlineColor(Qt::black);
            czg->Last();
        }
        if (arc)
            arc->setLabel(label);
        lat = endLat;
        lon = endLon;
    }
    gis->add(std::move(lines));
    gis->add(std::move(points));
    czg->SetFiltered(false);
}

void TFEarth1::RemoveReplayMarker()
{
    if (!MarkShapeUid)
        return;
    if (GisLayerVector *mark = gis->findVectorLayer(kMark))
        if (GisShape *s = mark->findShape(MarkShapeUid))
            mark->deleteShape(s);
    MarkShapeUid = 0;
}

void TFEarth1::followView()
{
    if (m_followingView || Replaying || m_historyCover.isEmpty() || !gis->findVectorLayer(kHistory))
        return;
    const GisExtent e = gis->visibleExtent();
    for (const QRectF &r : std::as_const(m_historyCover))
        if (r.left() <= e.xMin && r.right() >= e.xMax && r.top() <= e.yMin && r.bottom() >= e.yMax)
            return;
    m_followingView = true;
    DrawHistory();
    m_followingView = false;
}

void TFEarth1::ReplayStep()
{
    Lstatus->clear();
    GisLayerVector *arcs = gis->findVectorLayer(kHistory);
    if (!czg->Active() || !arcs || czg->IsEmpty())
        return;
    gis->moveLayerToTop(arcs);
    const HistoryFields f(czg);
    const double lat = HistoryFields::num(f.y), lon = HistoryFields::num(f.x);
    // The row inside the raster, at the raster's own zoom.
    double gx = 0, gy = 0;
    LatLonToPixel(State.RasterZoom, lat, lon, gx, gy);
    const double u = gx - State.RasterX0, v = gy - State.RasterY0;
    if (u < 0 || u > gis->width() || v < 0 || v > gis->height()) {
        CursorLat = lat;
        CursorLon = lon;
        State.CenterLat = lat;
        State.CenterLon = lon;
        State.ForceRedraw = true;
        RemoveReplayMarker();
        setmap();
        return;
    }
    GisShape *arc = arcs->addPolyline({ToViewer(lat, lon)});
    RowValues(f).applyTo(arc);
    czg->Prior();
    const QPointF p = ToViewer(HistoryFields::num(f.y), HistoryFields::num(f.x));
    arc->addPoint(p);
    GisShape *pt = arcs->addPoint(p);
    RowValues(f).applyTo(pt);
    pt->setMarkerSize(80);
    pt->setMarkerColor(QColor(0, 128, 0));
    pt->setMarkerOutlineWidth(2);
    pt->setMarkerOutlineColor(QColor(0, 128, 0));
    arc->setLabel(HistoryLabelText(czg));
    feedGauge(HistoryFields::num(f.dv));
    if (Fflotar && Fflotar->ltime && f.cas)
        Fflotar->ltime->setText(f.cas->AsString());

    GisLayerVector *mark = gis->findVectorLayer(kMark);
    if (!mark) {
        auto layer = std::make_unique<GisLayerVector>(kMark);
        layer->setOpacity(50);
        mark = gis->add(std::move(layer));
    }
    GisShape *marker = MarkShapeUid ? mark->findShape(MarkShapeUid) : nullptr;
    if (!marker) {
        marker = mark->addPoint(p);
        marker->setMarkerColor(QColor(255, 0, 0));
        marker->setMarkerOutlineWidth(8);
        marker->setMarkerSymbol(GisMarkerSymbol::circle());
        marker->setMarkerSize(250);
        marker->setMarkerOutlineColor(Qt::black);
        MarkShapeUid = marker->uid();
    }
    marker->moveTo(QPointF(std::round(p.x() * 10) / 10, std::round(p.y() * 10) / 10));
}

} // namespace flotar
