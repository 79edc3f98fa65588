/*
 * Keeps a vector layer's shapes, their typed attribute values and per-shape style overrides, and
 * reads and writes the layer style as an INI file. Each GisShape holds a pointer back to its layer
 * and reports every edit through GisLayerVector::shapeChanged, which keeps the cached extent
 * current and then calls the layer's changed(). Attribute values are converted to the type and
 * width of the layer field at the same position. A style getter returns the shape's own value when
 * its bit in m_own is set, and the layer style's value otherwise. Shapes sit in m_shapes in
 * creation order, which is also ascending uid order, so findShape can binary-search them.
 */
#include "gislayervector.h"

#include "datetime.h"
#include "giscolor.h"
#include "gisviewer.h"
#include "inifile.h"
#include "numbers.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace flotar {

GisShape::GisShape(GisLayerVector *layer, GisShapeType type, int uid)
    : m_layer(layer), m_type(type), m_uid(uid)
{
}

GisShape::~GisShape() = default;

// Used for edits that leave the points alone (attributes, style), so Geometry::Same keeps the
// cached extent as it is.
void GisShape::changed()
{
    m_layer->shapeChanged(this, GisLayerVector::Geometry::Same);
}

void GisShape::addPoint(const QPointF &p)
{
    // A Point shape that already has a position is replaced, not extended. That can shrink the
    // extent, so it reports Moved and forces a recount. A first point, or a polyline vertex, can
    // only grow the extent.
    const bool moved = m_type == GisShapeType::Point && !m_points.isEmpty();
    if (m_type == GisShapeType::Point)
        m_points = {p};
    else
        m_points.append(p);
    m_layer->shapeChanged(this, moved ? GisLayerVector::Geometry::Moved : GisLayerVector::Geometry::Grown);
}

void GisShape::moveTo(const QPointF &p)
{
    // An empty shape just takes p as its first point. Otherwise every vertex is shifted by the
    // same delta: first vertex (1,1) and p (4,5) give delta (3,4), which is added to all points.
    if (m_points.isEmpty()) {
        m_points.append(p);
    } else {
        const QPointF delta = p - m_points.first();
        for (QPointF &q : m_points)
            q += delta;
    }
    m_layer->shapeChanged(this, GisLayerVector::Geometry::Moved);
}

GisExtent GisShape::extent() const
{
    GisExtent e;
    for (const QPointF &p : m_points)
        e.include(p);
    return e;
}

namespace {
// A value already of the type its field keeps (a text within the width).
bool ownType(const GisField &f, const QVariant &v)
{
    // Null and invalid values never match, so setFieldAt sends them down its conversion branch,
    // where they end up stored as an empty QVariant.
    if (!v.isValid() || v.isNull())
        return false;
    // Only Number and String fields can match here; a Boolean or Date value always goes through
    // conversion.
    if (f.type == GisFieldType::Number)
        return v.typeId() == QMetaType::Double;
    // Width check: with width 5, a 6-character QString does not match and gets truncated in
    // setFieldAt. A width of 0 or less means no limit.
    return f.type == GisFieldType::String && v.typeId() == QMetaType::QString
           && !(f.width > 0 && static_cast<const QString *>(v.constData())->size() > f.width);
}
} // namespace

bool GisShape::setField(const QString &name, const QVariant &value)
{
    // An unknown name gives index -1, which setFieldAt refuses.
    return setFieldAt(m_layer->fieldIndex(name), value);
}

bool GisShape::setFieldAt(int i, const QVariant &value)
{
    if (i < 0 || i >= m_layer->fieldCount())
        return false;
    const GisField &f = m_layer->field(i);
    // Stays empty for a null or invalid value, so such a value clears the field rather than being
    // refused.
    QVariant v;
    if (ownType(f, value)) {
        v = value;  // kept as it is
    } else if (value.isValid() && !value.isNull()) {
        switch (f.type) {
        case GisFieldType::String: {
            QString s = value.toString();
            // With width 3, "abcdef" is stored as "abc".
            if (f.width > 0 && s.size() > f.width)
                s.truncate(f.width);
            v = s;
            break;
        }
        case GisFieldType::Number: {
            bool ok = false;
            double d;
            // Strings go through parseFloat instead of QVariant's own conversion. A failed parse
            // returns false and leaves the old value in place.
            if (value.typeId() == QMetaType::QString)
                d = parseFloat(value.toString(), &ok);
            else
                d = value.toDouble(&ok);
            if (!ok)
                return false;
            v = d;
            break;
        }
        case GisFieldType::Boolean:
            if (!value.canConvert<bool>())
                return false;
            v = value.toBool();
            break;
        case GisFieldType::Date: {
            // QVariant's own conversion is tried first; parseDateTime is the fallback for strings
            // it cannot read.
            QDateTime dt = value.toDateTime();
            if (!dt.isValid() && value.typeId() == QMetaType::QString)
                dt = parseDateTime(value.toString());
            if (!dt.isValid())
                return false;
            v = dt;
            break;
        }
        }
    }
    // m_values can be shorter than the field list (nothing set yet, or fields added later), so it
    // is grown to the current field count before writing.
    if (m_values.size() <= i)
        m_values.resize(m_layer->fieldCount());
    m_values[i] = v;
    // Only a change to the field that supplies the label alters what is drawn, so other fields
    // send no notification. The case-insensitive match is the same one fieldIndex uses.
    if (!(m_own & OwnLabelText) && m_layer->style().label.field.compare(f.name, Qt::CaseInsensitive) == 0)
        changed();
    return true;
}

bool GisShape::setFields(const QVector<QVariant> &values)
{
    // Sharing needs exactly one value per field, each either invalid or already of its field's own
    // type.
    bool share = values.size() == m_layer->fieldCount();
    for (int i = 0; share && i < values.size(); ++i)
        share = !values[i].isValid() || ownType(m_layer->field(i), values[i]);
    if (!share) {
        bool ok = true;
        // Invalid entries are skipped and leave the field as it was. Putting "&& ok" last means
        // every remaining field is still tried after a refusal. Entries beyond the field count are
        // refused and make the result false.
        for (int i = 0; i < values.size(); ++i)
            ok = (!values[i].isValid() || setFieldAt(i, values[i])) && ok;
        return ok;
    }
    // QVector is implicitly shared: the shapes hold one copy of the data until one of them writes
    // to it.
    m_values = values;  // shared with the other shapes given the same list
    // Any field, the label field among them, may have changed, so notify whenever the layer labels
    // by a field.
    if (!(m_own & OwnLabelText) && !m_layer->style().label.field.isEmpty())
        changed();
    return true;
}

QVariant GisShape::field(const QString &name) const
{
    const int i = m_layer->fieldIndex(name);
    // A known field that was never set, or whose index lies past this shape's value list, reads as
    // an empty QVariant.
    if (i < 0 || i >= m_values.size())
        return QVariant();
    return m_values.at(i);
}

QString GisShape::fieldText(const QString &name) const
{
    const QVariant v = field(name);
    if (!v.isValid() || v.isNull())
        return QString();
    // Any other type, such as a string, goes through toString.
    switch (v.typeId()) {
    case QMetaType::Double: return formatFloat(v.toDouble());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime: return formatDateTime(v.toDateTime());
    default: return v.toString();
    }
}

// Generates a setter that stores the value, sets the override bit and notifies the layer, and a
// getter that reads the shape's member only when that bit is set. std::decay_t turns a parameter
// type like const QColor & into a plain QColor return type.
#define GIS_OVERRIDE(setter, getter, bit, member, type, stylePath) \
    void GisShape::setter(type value) { member = value; m_own |= bit; changed(); } \
    std::decay_t<type> GisShape::getter() const { return (m_own & bit) ? member : m_layer->style().stylePath; }

GIS_OVERRIDE(setMarkerColor, markerColor, OwnMarkerColor, m_markerColor, const QColor &, marker.color)
GIS_OVERRIDE(setMarkerOutlineColor, markerOutlineColor, OwnMarkerOutlineColor, m_markerOutlineColor, const QColor &, marker.outlineColor)
GIS_OVERRIDE(setMarkerOutlineWidth, markerOutlineWidth, OwnMarkerOutlineWidth, m_markerOutlineWidth, int, marker.outlineWidth)
GIS_OVERRIDE(setMarkerSize, markerSize, OwnMarkerSize, m_markerSize, int, marker.size)
GIS_OVERRIDE(setMarkerSymbol, markerSymbol, OwnMarkerSymbol, m_markerSymbol, const GisMarkerSymbol &, marker.symbol)
GIS_OVERRIDE(setMarkerRotation, markerRotation, OwnMarkerRotation, m_markerRotation, double, marker.rotation)
GIS_OVERRIDE(setLineColor, lineColor, OwnLineColor, m_lineColor, const QColor &, line.color)
GIS_OVERRIDE(setLineWidth, lineWidth, OwnLineWidth, m_lineWidth, int, line.width)
GIS_OVERRIDE(setLabelColor, labelColor, OwnLabelColor, m_labelColor, const QColor &, label.color)
GIS_OVERRIDE(setLabelFontColor, labelFontColor, OwnLabelFontColor, m_labelFontColor, const QColor &, label.fontColor)
GIS_OVERRIDE(setLabelSolid, labelSolid, OwnLabelSolid, m_labelSolid, bool, label.solid)
GIS_OVERRIDE(setLabelPosition, labelPosition, OwnLabelPosition, m_labelPosition, GisLabelPosition, label.position)
#undef GIS_OVERRIDE

void GisShape::setLabel(const QString &text)
{
    m_labelText = text;
    // The bit is set even for empty text, so an empty own label hides the layer's label field for
    // this shape.
    m_own |= OwnLabelText;
    changed();
}

bool GisShape::hasOwnLabel() const
{
    return m_own & OwnLabelText;
}

QString GisShape::labelText() const
{
    if (m_own & OwnLabelText)
        return m_labelText;
    const QString &f = m_layer->style().label.field;
    // When the layer has no label field the text is empty and no label is drawn.
    return f.isEmpty() ? QString() : fieldText(f);
}

// ---------------------------------------------------------------------------

GisLayerVector::GisLayerVector(const QString &name)
    : GisLayer(name), m_style(GisLayerStyle::builtIn())
{
}

GisLayerVector::~GisLayerVector() = default;

GisExtent GisLayerVector::extent() const
{
    // The extent is rebuilt only after a move or a deletion marked it stale. It is mutable, so
    // this const getter can refresh it.
    if (m_extentDirty) {
        m_extent = GisExtent();
        for (const auto &s : m_shapes)
            m_extent.include(s->extent());
        m_extentDirty = false;
    }
    return m_extent;
}

void GisLayerVector::addField(const QString &name, GisFieldType type, int width, int decimals)
{
    // Empty names and duplicates (ignoring case) are dropped without notice. Existing shapes are
    // not resized; setFieldAt grows their value lists on demand.
    if (name.isEmpty() || fieldIndex(name) >= 0)
        return;
    m_fields.push_back(GisField{name, type, width, decimals});
}

int GisLayerVector::fieldIndex(const QString &name) const
{
    // Linear search, first case-insensitive match.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

GisShape *GisLayerVector::newShape(GisShapeType type)
{
    // m_nextUid only increases, so uids are never reused and appending keeps m_shapes sorted by
    // uid, which findShape relies on.
    m_shapes.push_back(std::unique_ptr<GisShape>(new GisShape(this, type, m_nextUid++)));
    return m_shapes.back().get();
}

GisShape *GisLayerVector::addPoint(const QPointF &p)
{
    GisShape *s = newShape(GisShapeType::Point);
    // Goes through GisShape::addPoint so the extent update and change notification run as Grown.
    s->addPoint(p);
    return s;
}

GisShape *GisLayerVector::addPolyline(const QVector<QPointF> &points)
{
    GisShape *s = newShape(GisShapeType::Polyline);
    // Assigned directly (GisShape is a friend), followed by a single Grown notification instead of
    // one per vertex.
    s->m_points = points;
    shapeChanged(s, Geometry::Grown);
    return s;
}

bool GisLayerVector::deleteShape(GisShape *shape)
{
    for (auto it = m_shapes.begin(); it != m_shapes.end(); ++it) {
        if (it->get() == shape) {
            // The viewer is told while the shape still exists, because its uid is read from it.
            if (viewer())
                viewer()->shapeGone(this, shape->uid());
            m_shapes.erase(it);
            // Removing a shape may shrink the extent, so it is recounted on next use.
            m_extentDirty = true;
            changed();
            return true;
        }
    }
    return false;
}

void GisLayerVector::clearShapes()
{
    // -1 stands for every shape of this layer.
    if (viewer())
        viewer()->shapeGone(this, -1);
    m_shapes.clear();
    m_extent = GisExtent();
    // An empty extent is already exact, so there is nothing to recount.
    m_extentDirty = false;
    changed();
}

GisShape *GisLayerVector::findShape(int uid) const
{
    // Shapes are kept in uid order.
    auto it = std::lower_bound(m_shapes.begin(), m_shapes.end(), uid,
                               [](const std::unique_ptr<GisShape> &s, int u) { return s->uid() < u; });
    // lower_bound returns the first shape with uid not below the requested one; the uid must still
    // match exactly.
    return it != m_shapes.end() && (*it)->uid() == uid ? it->get() : nullptr;
}

void GisLayerVector::setStyle(const GisLayerStyle &style)
{
    m_style = style;
    changed(true);
}

void GisLayerVector::shapeChanged(const GisShape *shape, Geometry g)
{
    // Growing keeps the cached extent exact; a move may shrink it, so recount later.
    if (g == Geometry::Moved)
        m_extentDirty = true;
    else if (g == Geometry::Grown && !m_extentDirty)
        m_extent.include(shape->extent());
    // Same leaves the extent alone; every kind of change still reaches the layer's changed().
    changed();
}

// ---------------------------------------------------------------------------
// Style files

namespace {
const QString kLayer = QStringLiteral("Layer");
const QString kMarker = QStringLiteral("Marker");
const QString kLine = QStringLiteral("Line");
const QString kLabel = QStringLiteral("Label");

// A missing key leaves *out unchanged. The value may be "$" plus hex, "0x" plus hex, or decimal:
// "$FF", "0xff" and "255" all read as 255. Text that does not parse also leaves *out unchanged.
void readColor(const IniFile &ini, const QString &sec, const QString &key, QColor *out)
{
    if (!ini.valueExists(sec, key))
        return;
    bool ok = false;
    QString t = ini.readString(sec, key).trimmed();
    int v;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toInt(&ok, 16);
    else
        v = t.toInt(&ok);
    if (ok)
        *out = colorFromWin(v); // -1 and other out-of-range values: no colour
}

void readSize(const IniFile &ini, const QString &sec, const QString &key, int *out)
{
    bool ok = false;
    const int v = ini.readString(sec, key).trimmed().toInt(&ok);
    // Only whole numbers from 0 to 14400 twips (ten inches at 1440 per inch) are taken; anything
    // else leaves *out as it was.
    if (ok && v >= 0 && v <= 1440 * 10)
        *out = v;
}
} // namespace

bool GisLayerVector::loadStyleFile(const QString &path, QString *error)
{
    // Existence and readability are checked separately so the error text says which one failed.
    if (!QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("File not found: %1").arg(path);
        return false;
    }
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot read %1: %2").arg(path, probe.errorString());
        return false;
    }
    probe.close();
    IniFile ini(path);
    QString err;
    if (!ini.reload(&err)) {
        if (error)
            *error = err;
        return false;
    }

    // Keys absent from the file take built-in values, not the layer's current ones.
    GisLayerStyle s = GisLayerStyle::builtIn();
    readColor(ini, kMarker, QStringLiteral("Color"), &s.marker.color);
    readColor(ini, kMarker, QStringLiteral("OutlineColor"), &s.marker.outlineColor);
    readSize(ini, kMarker, QStringLiteral("OutlineWidth"), &s.marker.outlineWidth);
    readSize(ini, kMarker, QStringLiteral("Size"), &s.marker.size);
    if (auto sym = GisMarkerSymbol::fromText(ini.readString(kMarker, QStringLiteral("Symbol"))))
        s.marker.symbol = *sym;
    {
        bool ok = false;
        const double r = parseFloat(ini.readString(kMarker, QStringLiteral("Rotation")), &ok);
        // isfinite rejects infinite and NaN rotations even when they parse.
        if (ok && std::isfinite(r))
            s.marker.rotation = r;
    }
    readColor(ini, kLine, QStringLiteral("Color"), &s.line.color);
    readSize(ini, kLine, QStringLiteral("Width"), &s.line.width);
    // Tested with valueExists so that a present but empty Field key clears the label field, while
    // a missing key keeps the built-in one.
    if (ini.valueExists(kLabel, QStringLiteral("Field")))
        s.label.field = ini.readString(kLabel, QStringLiteral("Field")).trimmed();
    const QString font = ini.readString(kLabel, QStringLiteral("Font")).trimmed();
    // An empty Font value keeps the built-in font name.
    if (!font.isEmpty())
        s.label.fontName = font;
    readSize(ini, kLabel, QStringLiteral("FontSize"), &s.label.fontSize);
    readColor(ini, kLabel, QStringLiteral("FontColor"), &s.label.fontColor);
    readColor(ini, kLabel, QStringLiteral("Color"), &s.label.color);
    // A missing Solid key keeps the built-in value passed as the default.
    s.label.solid = ini.readBool(kLabel, QStringLiteral("Solid"), s.label.solid);
    if (auto pos = labelPositionFromText(ini.readString(kLabel, QStringLiteral("Position"))))
        s.label.position = *pos;

    bool ok = false;
    const int opacity = ini.readString(kLayer, QStringLiteral("Opacity")).trimmed().toInt(&ok);
    // Opacity changes only when the key parses as an integer; it is applied before the new style.
    if (ok)
        setOpacity(opacity);
    // The style is replaced in one step, with a single change notification.
    setStyle(s);
    return true;
}

bool GisLayerVector::saveStyleFile(const QString &path, QString *error) const
{
    // What the file cannot carry as it is would come back changed, or not at all.
    if (const QString why = StyleRefusal(m_style); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    // Any previous .bak is removed first. If the copy fails, the function stops before the style
    // file is touched.
    if (QFileInfo::exists(path)) {
        const QString bak = path + QStringLiteral(".bak");
        QFile::remove(bak);
        if (!copyFileWhole(path, bak, true)) {
            if (error)
                *error = QStringLiteral("Cannot write %1").arg(bak);
            return false;
        }
    }
    IniFile ini(path);
    // Only the four style sections are erased before writing, so stale keys inside them do not
    // survive.
    for (const QString &sec : {kLayer, kMarker, kLine, kLabel})
        ini.eraseSection(sec);
    const GisLayerStyle &s = m_style;
    ini.writeInteger(kLayer, QStringLiteral("Opacity"), opacity());
    ini.writeInteger(kMarker, QStringLiteral("Color"), colorToWin(s.marker.color));
    ini.writeInteger(kMarker, QStringLiteral("OutlineColor"), colorToWin(s.marker.outlineColor));
    ini.writeInteger(kMarker, QStringLiteral("OutlineWidth"), s.marker.outlineWidth);
    ini.writeInteger(kMarker, QStringLiteral("Size"), s.marker.size);
    ini.writeString(kMarker, QStringLiteral("Symbol"), s.marker.symbol.toText());
    ini.writeString(kMarker, QStringLiteral("Rotation"), formatFloat(s.marker.rotation));
    ini.writeInteger(kLine, QStringLiteral("Color"), colorToWin(s.line.color));
    ini.writeInteger(kLine, QStringLiteral("Width"), s.line.width);
    ini.writeString(kLabel, QStringLiteral("Field"), s.label.field);
    ini.writeString(kLabel, QStringLiteral("Font"), s.label.fontName);
    ini.writeInteger(kLabel, QStringLiteral("FontSize"), s.label.fontSize);
    ini.writeInteger(kLabel, QStringLiteral("FontColor"), colorToWin(s.label.fontColor));
    ini.writeInteger(kLabel, QStringLiteral("Color"), colorToWin(s.label.color));
    ini.writeBool(kLabel, QStringLiteral("Solid"), s.label.solid);
    ini.writeString(kLabel, QStringLiteral("Position"), labelPositionText(s.label.position));
    // Nothing reaches disk until save, and its result is the function's result.
    return ini.save(error);
}

} // namespace flotar
