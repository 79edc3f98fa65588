// The overlay drawings of the map window. Each removes its layer and builds
// it anew over the raster, in viewer coordinates (TFEarth1::ToViewer): the
// device states ("Stanje"), the stops of the shown day ("Postanki"), the
// searched position ("position") and the invisible corners that widen the
// viewer's full extent ("extens"). Also the hover hints, the geocoding through
// the page and the jump to a typed position. The history track is drawn in
// fearth1_history.cpp.
#include "fearth1.h"

#include "appdir.h"
#include "chrome.h"
#include "datetime.h"
#include "debuglog.h"
#include "falarm.h"
#include "fchart.h"
#include "fflotar.h"
#include "ffilters.h"
#include "fleg.h"
#include "formtag.h"
#include "fsearch.h"
#include "fset.h"
#include "fsporocila.h"
#include "fsporocilo.h"
#include "fstevec.h"
#include "giscolor.h"
#include "gisviewer.h"
#include "mapgeocoder.h"
#include "mappagebridge.h"
#include "numbers.h"
#include "utils.h"

#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QToolTip>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace flotar {

// A replaceable callable. feedGauge passes it the selected device's vehicle-counter text and its
// speed. When it is left empty, feedGauge does nothing.
std::function<void(const QString &, double)> TFEarth1::GaugeHook = &TFstevec::SetGauge;

namespace {

// Layer names. Each drawing removes its layer by this name before adding the new one. hoverHint
// picks a hint's form by comparing a shape's layer name with these, ignoring case.
const QString kStates = QStringLiteral("Stanje");
const QString kStops = QStringLiteral("Postanki");
const QString kPosition = QStringLiteral("position");
const QString kExtent = QStringLiteral("extens");
const QString kHistory = QStringLiteral("Zgodovina");
// Hint lines are joined with CR LF. HintText keeps them that way; the tooltip gets plain newlines.
const QString kCrLf = QStringLiteral("\r\n");

// Used by parameterColor when a device's params have no such key, or a value that gives no valid
// colour.
constexpr int kDefaultLabelColor = 65535; // yellow
constexpr int kDefaultLabelFontColor = 0; // black

// "lat,lon" or "lat;lon": exactly two numbers, a position on the globe.
bool positionOf(const QString &text, double &lat, double &lon)
{
    QString t = text;
    // Commas become semicolons so that both separators split the same way. "46.05,14.5" gives two
    // parts, while "46,05;14,5" gives four and is refused.
    t.replace(QLatin1Char(','), QLatin1Char(';'));
    QStringList parts;
    SplitBySemicolon(t, parts);
    if (parts.size() != 2)
        return false;
    bool okLat = false, okLon = false;
    lat = parseFloat(parts[0], &okLat);
    lon = parseFloat(parts[1], &okLon);
    // Both numbers must parse and lie on the globe. "95;10" fails the latitude bound of 90, and
    // "10;190" fails the longitude bound of 180.
    return okLat && okLon && std::fabs(lat) <= 90 && std::fabs(lon) <= 180;
}

QString fieldText(const TClientDataSet *ds, const char *name)
{
    // A missing field gives empty text rather than a failure.
    const TField *f = ds->FindField(QString::fromLatin1(name));
    return f ? f->AsString() : QString();
}

// A value of a row as a day count: date-times as they are, texts parsed
// ("DD.MM.YYYY hh:mm:ss"), numbers taken as day counts.
bool dayCountOf(const QVariant &v, double &days)
{
    // An invalid or null value gives false, and the caller skips that row.
    if (!v.isValid() || v.isNull())
        return false;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        days = toDayCount(v.toDateTime());
        return true;
    case QMetaType::QDate:
        days = toDayCount(v.toDate());
        return true;
    case QMetaType::QString: {
        bool ok = false;
        const QDateTime dt = parseDateTime(v.toString(), &ok);
        if (!ok)
            return false;
        days = toDayCount(dt);
        return true;
    }
    // Any other type is read as a number. NaN or infinity is refused, as is a value that does not
    // convert.
    default: {
        bool ok = false;
        days = v.toDouble(&ok);
        return ok && std::isfinite(days);
    }
    }
}

// The whole second of a day count: stop and history times are compared as the
// date and time their texts show.
qint64 secondOf(double days)
{
    // Rounding to the nearest second gives both datasets the same key for the same shown time. For
    // example, 0.5 days gives 43200, and a few microseconds of floating-point noise round to that
    // same key.
    return qint64(std::llround(days * 86400.0));
}

// A label colour from the device's parameter text (Windows colour integer).
// A value that is no colour gives the default: one device's bad setting must
// not keep the others off the map.
QColor parameterColor(const QString &params, const QString &key, int def)
{
    // The default is passed as text, so a missing key yields def itself.
    const QString text = GetTextValue(params, key, QString::number(def)).trimmed();
    bool ok = false;
    const int value = text.toInt(&ok);
    // Text that is no integer, or an integer colorFromWin turns into an invalid colour, falls to
    // the logged default below.
    const QColor c = ok ? colorFromWin(value) : QColor();
    if (!c.isValid()) {
        WriteDebugLog(QStringLiteral(" fearth1.. label colour ") + key + QStringLiteral("=") + text
                      + QStringLiteral(" is no colour"));
        return colorFromWin(def);
    }
    return c;
}

void loadStyleIfPresent(GisLayerVector *layer, const QString &file)
{
    // The style file is looked up beside the application. Without it, the layer keeps the style it
    // was built with.
    const QString path = appPath(file);
    if (QFileInfo::exists(path))
        layer->loadStyleFile(path);
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString textOf(const TField *f)
{
    return f ? f->AsString() : QString();
}

// The label of a state marker for a choice of the states' menu; its fields
// are found once, not for every marker.
class StateLabel
{
public:
    StateLabel(const TClientDataSet *ds, int choice) : m_choice(choice)
    {
        // Indexed by the menu choice. Slot 0 is empty, so choice 0 gives no label.
        static const char *const first[] = {nullptr, "msg", "opis", "cas", "cas", "idnaprava", "kraj1",
                                            "kraj2", "dv", "z", "izhod1", "iizhod1", "wx"};
        // A choice out of range leaves both fields null, and text() returns an empty string.
        if (choice < 1 || choice >= int(std::size(first)))
            return;
        m_a = ds->FindField(QString::fromLatin1(first[choice]));
        // Only choices 10 to 12 show two values, so only they look up a second field.
        const char *second = choice == 10 ? "izhod2" : choice == 11 ? "iizhod2" : choice == 12 ? "wy" : nullptr;
        if (second)
            m_b = ds->FindField(QString::fromLatin1(second));
    }
    QString text() const
    {
        switch (m_choice) {
        case 1: case 2: case 4: case 5: case 6: case 7: case 8: case 9: return textOf(m_a);
        // Choice 3 shows only the time of day of "cas". A missing or null field gives empty text.
        case 3: return m_a && !m_a->IsNull() ? formatTime(m_a->AsDateTime().time()) : QString();
        case 10:
        case 11: return textOf(m_a) + QStringLiteral(", ") + textOf(m_b);
        // Shows the pair in brackets, as "(wx ; wy)" with the two field texts.
        case 12: return QStringLiteral("(") + textOf(m_a) + QStringLiteral(" ; ") + textOf(m_b) + QStringLiteral(")");
        default: return QString();
        }
    }

private:
    int m_choice;
    const TField *m_a = nullptr, *m_b = nullptr;
};

} // namespace

// In either direction as in the device list, so the list's icon and the
// markers agree. Compared in milliseconds: a fix exactly at the threshold is
// still fresh.
bool FixIsStale(const TField *cas, double now, int minutes)
{
    double fix = 0;
    // A time that cannot be read counts as stale, so such a marker is drawn red.
    if (!DrawableNumber(cas, fix))
        return true;
    const double ageMs = (now - fix) * double(kMsPerDay);
    // fabs makes a fix in the future age the same way as one in the past. With 30 minutes the
    // limit is 1,800,000 ms: an age of exactly that is fresh, and one more millisecond is stale.
    return !std::isfinite(ageMs) || std::llround(std::fabs(ageMs)) > qint64(minutes) * 60000;
}

// ---- device states -------------------------------------------------------------

QString TFEarth1::StateLabelText(TClientDataSet *ds) const
{
    // With no active, non-empty dataset the label is empty.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return QString();
    // The choice is the Tag of the states menu; with no main window it is 0, which gives no label.
    // StateLabel reads the dataset's current row.
    return StateLabel(ds, Fflotar ? Tag(Fflotar->pstanje) : 0).text();
}

void TFEarth1::DrawStates()
{
    // The layer is removed first, so turning the option off leaves no stale markers.
    gis->removeLayer(kStates);
    TFflotar *main = Fflotar;
    if (!main || !main->par.checked(0))
        return;

    // The unique_ptr owns the layer until addLayer takes it. The raw pointer is used only while
    // the layer is built.
    auto owned = std::make_unique<GisLayerVector>(kStates);
    GisLayerVector *layer = owned.get();
    for (const char *name : {"uporabnik", "cas", "kraj2", "xy"})
        layer->addField(QString::fromLatin1(name), GisFieldType::String);
    layer->addField(QStringLiteral("VELOCITY"), GisFieldType::Number);
    for (const char *name : {"reporttime", "vehiclecounter", "currentds", "currentstart", "currentdrivedt",
                             "currentstopdt", "driverName"})
        layer->addField(QString::fromLatin1(name), GisFieldType::String);
    layer->setOpacity(70);
    loadStyleIfPresent(layer, QStringLiteral("Stanje.ini"));
    // The style comes from the file, but its label field is cleared. Labels therefore come only
    // from each shape's setLabel.
    GisLayerStyle style = layer->style();
    style.label.field.clear();
    layer->setStyle(style);

    GisShape *selected = nullptr;
    TClientDataSet *ds = Cltstanje;
    // An empty or inactive dataset still adds an empty layer below.
    if (ds->Active() && !ds->IsEmpty()) {
        // main->Now, when set, replaces the clock.
        const double now = main->Now ? main->Now() : nowDayCount();
        const int minutes = main->StaleMinutes();
        // The fields by name once a drawing, not once a row.
        const TField *cas = ds->FindField(QStringLiteral("cas"));
        const TField *wy = ds->FindField(QStringLiteral("wy"));
        const TField *wx = ds->FindField(QStringLiteral("wx"));
        const TField *paramsField = ds->FindField(QStringLiteral("params"));
        const TField *idField = ds->FindField(QStringLiteral("idnaprava"));
        const TField *dv = ds->FindField(QStringLiteral("dv"));
        static const char *const shown[] = {"cas", "kraj2", "reporttime", "vehiclecounter", "currentds",
                                            "currentstart", "currentdrivedt", "currentstopdt", "driverName"};
        // Parallel to shown: names and fields share an index, and a missing field stays null and
        // yields empty text.
        QString shownNames[std::size(shown)];
        const TField *shownFields[std::size(shown)];
        for (size_t i = 0; i < std::size(shown); ++i) {
            shownNames[i] = QString::fromLatin1(shown[i]);
            shownFields[i] = ds->FindField(shownNames[i]);
        }
        const StateLabel label(ds, Tag(main->pstanje));
        // A missing field reads as 0.0.
        auto number = [](const TField *f) { return f ? f->AsFloat() : 0.0; };
        // The row is restored after the loop, so the cursor that the rest of the program sees is
        // unchanged.
        const int keepRow = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next()) {
            try {
                // wy is passed as latitude and wx as longitude, the order ToViewer takes.
                GisShape *pt = layer->addPoint(ToViewer(number(wy), number(wx)));
                if (FixIsStale(cas, now, minutes)) {
                    pt->setMarkerColor(QColor(255, 0, 0));
                    pt->setMarkerRotation(2);
                } else {
                    pt->setMarkerColor(QColor(0, 128, 0));
                    pt->setMarkerRotation(1);
                }
                // StateLabel's fields follow the cursor, so each marker gets its own row's label.
                pt->setLabel(label.text());
                const QString params = textOf(paramsField);
                pt->setLabelColor(parameterColor(params, QStringLiteral("color"), kDefaultLabelColor));
                pt->setLabelFontColor(parameterColor(params, QStringLiteral("colorf"), kDefaultLabelFontColor));

                const QString id = textOf(idField);
                const double speed = number(dv);
                pt->setField(QStringLiteral("uporabnik"), id);
                for (size_t i = 0; i < std::size(shown); ++i)
                    pt->setField(shownNames[i], textOf(shownFields[i]));
                // A speed that is not finite leaves VELOCITY unset. Any other is rounded to a
                // whole number.
                if (std::isfinite(speed))
                    pt->setField(QStringLiteral("VELOCITY"), std::nearbyint(speed));

                // An empty ID never counts as selected. The selected device's marker is kept, and
                // its speed feeds the gauge.
                if (!id.isEmpty() && id == SelectedDevice) {
                    feedGauge(speed);
                    selected = pt;
                }
            } catch (const std::exception &e) {
                // One bad row keeps its own marker off the map, not the others'.
                WriteDebugLog(QStringLiteral(" fearth1.. state row skipped: ") + QString::fromUtf8(e.what()));
            }
        }
        ds->SetRecNo(keepRow);
    }
    gis->addLayer(std::move(owned));

    // SelectionChanged is handled once and then cleared, whether or not a marker was flashed.
    if (m_page->SelectionChanged) {
        // An unfixed map centres on the chosen device anyway; a fixed one shows it.
        if (selected && cfix->Tag() == 1)
            gis->flashShape(selected, 2, 200);
        m_page->SelectionChanged = false;
    }
}

void TFEarth1::feedGauge(double speed) const
{
    // With no hook or no main window, the gauge is left as it was.
    if (!GaugeHook || !Fflotar)
        return;
    TClientDataSet *nap = Fflotar->Cnaprave;
    // The counter comes from Cnaprave's current row; an empty dataset gives empty text.
    GaugeHook(nap->IsEmpty() ? QString() : fieldText(nap, "vehiclecounter"), speed);
}

// ---- stops ---------------------------------------------------------------------------

void TFEarth1::DrawStops()
{
    // The layer is removed before any check, so each condition below that returns leaves no stops
    // on the map.
    gis->removeLayer(kStops);
    TFflotar *main = Fflotar;
    if (!main || !main->par.checked(2) || !czg->Active() || !pst->Active() || pst->IsEmpty()
        || !main->HistoryStarted)
        return;
    // Stops are drawn only when pst belongs to the device under the cursor.
    const QString selectedId = main->DeviceUnderCursor();
    if (fieldText(pst, "uporabnik") != selectedId)
        return;

    auto owned = std::make_unique<GisLayerVector>(kStops);
    GisLayerVector *layer = owned.get();
    for (const char *name : {"uporabnik", "cas", "lokacija", "Hitrost"})
        layer->addField(QString::fromLatin1(name), GisFieldType::String);
    layer->addField(QStringLiteral("razdalja"), GisFieldType::Number);
    for (const char *name : {"tipopis", "datum", "ptrajanjes", "trajanjes"})
        layer->addField(QString::fromLatin1(name), GisFieldType::String);
    loadStyleIfPresent(layer, QStringLiteral("Postanki.ini"));
    layer->setOpacity(50);

    // Indexed by the stops menu's Tag. Slot 0 means no label, and "samocas" is the arrival's time
    // of day rather than a field.
    static const char *const labelFields[] = {nullptr, "samocas", "cas", "Lokacija", "Razdalja", "ptrajanjes",
                                              "trajanjes"};
    const int choice = Tag(main->poppostanki);
    const QString labelField =
        choice >= 0 && choice < int(std::size(labelFields)) && labelFields[choice] ? QString::fromLatin1(labelFields[choice])
                                                                                    : QString();

    // History rows by the second of their time; read without moving czg's
    // cursor, which the replay relies on.
    QHash<qint64, int> historyRow;
    // If any of these history fields is missing, the map stays empty and every stop is skipped.
    const int hCas = czg->FieldIndex(QStringLiteral("cas"));
    const int hY = czg->FieldIndex(QStringLiteral("y"));
    const int hX = czg->FieldIndex(QStringLiteral("x"));
    if (hCas >= 0 && hY >= 0 && hX >= 0)
        for (int r = czg->RecordCount() - 1; r >= 0; --r) { // the first row of a second wins
            double days = 0;
            if (dayCountOf(czg->ValueAt(r, hCas), days))
                historyRow[secondOf(days)] = r;
        }

    const int sCas = pst->FieldIndex(QStringLiteral("cas"));
    // Set to -1 for no label or for "samocas", which is formatted from the arrival instead.
    const int sLabel = labelField.isEmpty() || labelField == QLatin1String("samocas") ? -1 : pst->FieldIndex(labelField);
    const int sSpeed = pst->FieldIndex(QStringLiteral("hitrost"));
    // The field is looked up on each call; a missing one gives empty text.
    auto text = [this](int row, const char *name) {
        const int i = pst->FieldIndex(QString::fromLatin1(name));
        return i >= 0 ? pst->TextAt(row, i) : QString();
    };
    // Without "cas" in pst, no stop is drawn.
    for (int r = 0; sCas >= 0 && r < pst->RecordCount(); ++r) {
        double arrival = 0;
        if (!dayCountOf(pst->ValueAt(r, sCas), arrival))
            continue;
        // A stop is placed at the history row with the same whole second, since pst holds no
        // coordinates of its own.
        const auto at = historyRow.constFind(secondOf(arrival));
        if (at == historyRow.constEnd())
            continue; // no history row at its time (outside the time filter, say)
        bool okY = false, okX = false;
        // y gives latitude and x gives longitude, as ToViewer takes them.
        const double lat = czg->ValueAt(*at, hY).toDouble(&okY);
        const double lon = czg->ValueAt(*at, hX).toDouble(&okX);
        if (!okY || !okX)
            continue;
        GisShape *pt = layer->addPoint(ToViewer(lat, lon));
        if (labelField == QLatin1String("samocas"))
            pt->setLabel(formatTime(fromDayCount(arrival).time()));
        else if (sLabel >= 0)
            pt->setLabel(pst->TextAt(r, sLabel));
        for (const char *name : {"uporabnik", "cas", "lokacija", "ptrajanjes"})
            pt->setField(QString::fromLatin1(name), text(r, name));
        if (sSpeed >= 0) {
            bool ok = false;
            const double speed = pst->ValueAt(r, sSpeed).toDouble(&ok);
            if (ok && std::isfinite(speed))
                pt->setField(QStringLiteral("Hitrost"), QString::number(qint64(std::nearbyint(speed))));
        }
    }
    gis->addLayer(std::move(owned));
}

// ---- searched position and the extent corners -----------------------------------------

void TFEarth1::GoToPosition(const QString &position, const QString &descr)
{
    double lat = 0, lon = 0;
    // Typed text: anything but a position on the globe is ignored.
    if (!positionOf(position, lat, lon)) {
        WriteDebugLog(QStringLiteral(" fearth1.. no position: ") + position);
        return;
    }
    // The map is fixed on the found position and forced to redraw, centred on it.
    cfix->setOn(true);
    State.MapFixed = true;
    State.ForceRedraw = true;
    State.CenterLat = lat;
    State.CenterLon = lon;
    // DrawPosition places its marker from SearchLat and SearchLon, not from its arguments, so
    // these are set before it runs.
    SearchLat = lat;
    SearchLon = lon;
    SearchText = position;
    SearchDescr = descr;
    setmap();
    DrawPosition(position, descr);
}

void TFEarth1::DrawPosition(const QString &, const QString &descr)
{
    gis->removeLayer(kPosition);
    auto layer = std::make_unique<GisLayerVector>(kPosition);
    layer->addField(QStringLiteral("position"), GisFieldType::String);
    // The description gets a field width of 400.
    layer->addField(QStringLiteral("descr"), GisFieldType::String, 400);
    layer->setOpacity(70);
    // A large red point marks the position.
    GisShape *pt = layer->addPoint(ToViewer(SearchLat, SearchLon));
    pt->setField(QStringLiteral("descr"), descr);
    pt->setMarkerSize(200);
    pt->setMarkerColor(QColor(255, 0, 0));
    pt->setMarkerOutlineColor(QColor(255, 0, 0));
    gis->addLayer(std::move(layer));
}

void TFEarth1::DrawExtentLayer()
{
    gis->removeLayer(kExtent);
    auto layer = std::make_unique<GisLayerVector>(kExtent);
    const MapExtent &e = State.RasterExtent;
    // Two corner points, the minimum and the maximum of the raster extent, make the layer span
    // that extent.
    layer->addPoint(QPointF(e.XMin, e.YMin));
    layer->addPoint(QPointF(e.XMax, e.YMax));
    gis->addLayer(std::move(layer));
}

// ---- geocoding -----------------------------------------------------------------

QString TFEarth1::Geocode(const QString &address)
{
    try {
        // With no browser there is nothing to ask. The last page answer is cleared, and the result
        // is empty.
        if (!HasBrowser()) {
            m_page->PageAnswer.clear();
            return QString();
        }
        // The bridge waits up to GeocodeWaitMs for the page's answer.
        return m_bridge->Geocode(address, GeocodeWaitMs);
    } catch (const std::exception &e) {
        WriteDebugLog(QStringLiteral(" fearth1.. geocode failed: ") + QString::fromUtf8(e.what()));
    } catch (...) {
    }
    // Reached only after an exception; the caller gets an empty answer.
    showMessage(QStringLiteral("err reverse geocoding"));
    return QString();
}

QString TFEarth1::ReverseGeocode(const QString &position)
{
    double lat = 0, lon = 0;
    // Text that is not a valid position gives an empty name without asking the geocoder.
    return positionOf(position, lat, lon) ? m_geocoder->reverse(lat, lon).text : QString();
}

// ---- hover ----------------------------------------------------------------------------------

bool TFEarth1::hoverTakesFocus()
{
    TFflotar *main = Fflotar;
    // With no main window or focus field, or with that field already focused, the map may take the
    // hover.
    if (!main || !main->Efocus || main->Efocus->hasFocus())
        return true;
    // A tool window is being used: the map leaves the mouse and the focus alone.
    for (const QWidget *w : std::initializer_list<const QWidget *>{Fsporocila, Fset, Fchart, Fleg, fAlarm,
                                                                   FSporocilo, FFilters, Fsearch})
        if (w && w->isVisible())
            return false;
    // The focus moves to the main window's field only when this window's Tag is 0.
    if (Tag(this) == 0)
        main->Efocus->setFocus(Qt::OtherFocusReason);
    return true;
}

QString TFEarth1::hintShapeKey(const GisShape &shape)
{
    // A shape with no points is keyed at (0,0).
    const QPointF p = shape.pointCount() > 0 ? shape.point(0) : QPointF();
    // The layer, device and first point identify a shape across redraws. Seventeen significant
    // digits keep two points apart even when they differ only in their last digits.
    return shape.layer()->name() + QLatin1Char('|') + shape.fieldText(QStringLiteral("uporabnik")) + QLatin1Char('|')
        + QString::number(p.x(), 'g', 17) + QLatin1Char(',') + QString::number(p.y(), 'g', 17);
}

void TFEarth1::hintAnswered(const QString &key)
{
    // Only the answer being waited for counts; others are ignored.
    if (!m_hintWait || m_hintWait->key != key)
        return;
    // The wait is cleared before the hint is rebuilt, so one answer rebuilds it at most once.
    const HintWait wait = *std::exchange(m_hintWait, std::nullopt);
    if (!gis->isVisible())
        return;
    // The layer may have been drawn anew since: the shape is looked for again.
    const GisShape *shape = gis->locateShape(wait.at, 10);
    // The hint is rebuilt only if the same shape still lies under the old point.
    if (shape && hintShapeKey(*shape) == wait.shape)
        hoverHint(wait.at, wait.cursor);
}

void TFEarth1::hoverHint(const QPointF &map, const QString &cursor)
{
    // Any earlier wait is dropped. place() sets a new one only when an address is still to come.
    m_hintWait.reset();
    GisShape *shape = gis->locateShape(map, 10);
    // No shape under the cursor clears the hint, the viewer's tooltip and any shown tooltip.
    if (!shape) {
        HintText.clear();
        gis->setToolTip(QString());
        QToolTip::hideText();
        return;
    }
    auto v = [shape](const char *name) { return shape->fieldText(QString::fromLatin1(name)); };
    const QString layer = shape->layer()->name();
    // The cursor's place now; when the geocoder's address is still to come,
    // the hint is built again on its arrival.
    auto place = [&]() {
        double lat = 0, lon = 0;
        MapGeocoder::Naming n;
        if (positionOf(cursor, lat, lon))
            n = m_geocoder->reverseLatest(lat, lon);
        if (n.coming)
            m_hintWait = HintWait{n.key, hintShapeKey(*shape), map, cursor};
        return n;
    };
    QString text;
    // Local layers are listed in LayerNames as name followed by a semicolon, compared ignoring
    // case. They show their three descriptions, or the cursor's place when the first is empty.
    if (LayerNames.contains(layer + QLatin1Char(';'), Qt::CaseInsensitive)) {
        if (!v("descr1").isEmpty())
            text = v("descr1") + kCrLf + v("descr2") + kCrLf + v("descr3") + kCrLf;
        else
            text = place().text;
    } else if (sameName(layer, kHistory)) {
        text = v("cas") + kCrLf + v("kraj1") + kCrLf + v("kraj2") + kCrLf + QStringLiteral("hitrost: ") + v("VELOCITY")
               + QStringLiteral(" km/h") + kCrLf + QStringLiteral("višina: ") + v("z") + QStringLiteral(" m");
    } else if (sameName(layer, kStates)) {
        // A state with no place text gets the geocoder's name for the cursor position.
        QString kraj2 = v("kraj2");
        if (kraj2.isEmpty()) {
            const MapGeocoder::Naming n = place();
            kraj2 = n.text;
            if (!n.coming) // the shape keeps only the last word on its place
                shape->setField(QStringLiteral("kraj2"), kraj2);
        }
        text = v("uporabnik") + kCrLf + v("cas") + kCrLf + kraj2 + kCrLf + v("VELOCITY") + QStringLiteral(" km/h")
               + kCrLf;
        // Adds a line only when the field has text, wrapped in its labels.
        auto line = [&](const char *field, const QString &before, const QString &after) {
            const QString value = v(field);
            if (!value.isEmpty())
                text += before + value + after + kCrLf;
        };
        line("reportTime", QStringLiteral("statistika ob: "), QStringLiteral(" :"));
        line("vehiclecounter", QStringLiteral(" števec: "), QStringLiteral(" km "));
        if (!v("currentds").isEmpty()) {
            // Metres of today's drive in whole kilometres; a value that is no
            // number leaves the line out.
            bool ok = false;
            const double metres = parseFloat(v("currentds"), &ok);
            // The bound keeps the conversion to qint64 in range. "12345" gives 12 km, and "-1500"
            // gives -1.
            if (ok && std::isfinite(metres) && std::fabs(metres) < 9e18)
                text += QStringLiteral(" današanja pot : ") + QString::number(qint64(std::trunc(metres / 1000)))
                        + QStringLiteral(" km ") + kCrLf;
        }
        line("currentstart", QStringLiteral(" start ob : "), QString());
        line("currentdriveDT", QStringLiteral(" današnja vožnja : "), QString());
        line("currentstopDT", QStringLiteral(" današnji postanki : "), QString());
        line("driverName", QStringLiteral(" trenutni voznik : "), QString());
    } else if (sameName(layer, kStops)) {
        text = v("uporabnik") + kCrLf + QStringLiteral("Prihod: ") + v("cas") + kCrLf + QStringLiteral("Lokacija: ")
               + v("Lokacija") + kCrLf + QStringLiteral("Postanek: ") + v("ptrajanjes");
    } else {
        // A shape of another layer leaves HintText and the tooltip as they were.
        return; // another layer's shape: the hint stays as it was
    }
    // HintText keeps CR LF; the shown copy uses newlines with the trailing ones removed.
    HintText = text;
    QString shown = text;
    shown.replace(kCrLf, QStringLiteral("\n"));
    while (shown.endsWith(QLatin1Char('\n')))
        shown.chop(1);
    gis->setToolTip(shown);
    // The tooltip appears 10 pixels right of and 10 above the point under the cursor.
    const QPoint at = gis->mapToScreen(map).toPoint() + QPoint(10, -10);
    QToolTip::showText(gis->mapToGlobal(at), shown, gis);
}

} // namespace flotar
