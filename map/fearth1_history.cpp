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

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>

#include <cmath>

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
    for (const char *f : {"uporabnik", "cas", "kraj2", "kraj1", "xy"})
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

// The current row's attribute values.
struct RowValues
{
    QString text[5];
    QVariant number[kNumberCount];

    RowValues(const HistoryFields &f)
    {
        for (int i = 0; i < 4; ++i)
            if (f.text[i])
                text[i] = f.text[i]->AsString();
        text[4] = (f.x ? f.x->AsString() : QString()) + QLatin1Char(' ') + (f.y ? f.y->AsString() : QString());
        for (int i = 0; i < kNumberCount; ++i) {
            double v = 0;
            // A value that is no number leaves its attribute empty.
            if (DrawableNumber(f.number[i], v) && std::fabs(v) < 9e18)
                number[i] = qlonglong(roundEven(v));
        }
    }
    void applyTo(GisShape *s) const
    {
        for (int i = 0; i < 5; ++i)
            s->setField(QString::fromLatin1(kTextFields[i]), text[i]);
        for (int i = 0; i < kNumberCount; ++i)
            if (number[i].isValid())
                s->setField(QString::fromLatin1(kNumberFields[i][0]), number[i]);
    }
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
        status->setText(QStringLiteral("dodatni kriteriji niso veljavni: ") + error);
    }
    czg->SetFiltered(true);
}

bool extraFilterOn()
{
    return Fzgodovina && Fzgodovina->cfilter && Fzgodovina->cfilter->isChecked();
}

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

    if (Replaying) {
        // From the oldest fix up to one fix past the replay row.
        const int replayRow = czg->RecNo();
        bool stopped = false;
        czg->Last();
        while (!czg->Bof()) {
            const QPointF p = ToViewer(HistoryFields::num(f.yf), HistoryFields::num(f.xf));
            const RowValues values(f);
            values.applyTo(arcs->addPoint(p));
            GisShape *arc = arcs->addPolyline({p});
            values.applyTo(arc);
            czg->Prior();
            arc->addPoint(ToViewer(HistoryFields::num(f.yf), HistoryFields::num(f.xf)));
            arc->setLabel(HistoryLabelText(czg));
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
    double sum = 0;
    QPointF q(0, 0);
    czg->First();
    while (!czg->Eof()) {
        const QPointF p = ToViewer(HistoryFields::num(f.yf), HistoryFields::num(f.xf));
        const RowValues values(f);
        GisShape *pt = dots->addPoint(p);
        values.applyTo(pt);
        GisShape *arc = arcs->addPolyline({p});
        const QPointF d = p - q;
        const QColor c = SpeedColor(HistoryFields::num(f.dv));
        if (arrows) {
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
        values.applyTo(arc);
        arc->setLineWidth(50);
        arc->setLineColor(c);
        q = p;
        // Walk on until the distances add up to the threshold.
        while (!czg->Eof()) {
            czg->Next();
            sum += HistoryFields::num(f.ds);
            if (sum >= threshold) {
                sum = 0;
                break;
            }
        }
        arc->addPoint(ToViewer(HistoryFields::num(f.yf), HistoryFields::num(f.xf)));
        if (czg->Eof()) {
            // The oldest fix: "START"; then the newest fix, red when standing.
            GisShape *start = arcs->addPoint(ToViewer(HistoryFields::num(f.yf), HistoryFields::num(f.xf)));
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
        arc->setLabel(HistoryLabelText(czg));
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
