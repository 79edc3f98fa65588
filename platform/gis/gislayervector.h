#pragma once
// In-memory vector layers: typed attribute fields, point and polyline shapes
// with attributes and per-shape style overrides, and the layer style.
#include "gislayer.h"
#include "gisstyle.h"

#include <QDateTime>
#include <QVariant>
#include <QVector>
#include <memory>
#include <vector>

namespace flotar {

enum class GisFieldType { String, Number, Boolean, Date };

struct GisField
{
    QString name;
    GisFieldType type = GisFieldType::String;
    int width = 255;  // characters of a String value (longer text is cut)
    int decimals = 0; // informative only; values are kept as given
};

enum class GisShapeType { Point, Polyline };

class GisLayerVector;

class GisShape
{
public:
    ~GisShape();
    GisShape(const GisShape &) = delete;
    GisShape &operator=(const GisShape &) = delete;

    GisShapeType type() const { return m_type; }
    // Unique within the layer; never reused.
    int uid() const { return m_uid; }
    GisLayerVector *layer() const { return m_layer; }

    const QVector<QPointF> &points() const { return m_points; }
    int pointCount() const { return int(m_points.size()); }
    QPointF point(int i) const { return m_points.at(i); }
    // Polyline: appends a vertex. Point: sets the position.
    void addPoint(const QPointF &p);
    // Point: the new position. Polyline: shifted so its first vertex lands on p.
    void moveTo(const QPointF &p);
    GisExtent extent() const;

    // Attributes by field name (without regard to case). A value that does not
    // fit the field's type, or an unknown field, is refused (false).
    bool setField(const QString &name, const QVariant &value);
    // The same by the field's position in the layer (many shapes of one layer).
    bool setFieldAt(int index, const QVariant &value);
    // Every field at once, by position; an invalid value leaves its field
    // unset. A full list whose values all have their fields' own types is
    // kept as it is (shapes given the same list share it); any other is set
    // field by field. False when a value was refused.
    bool setFields(const QVector<QVariant> &values);
    QVariant field(const QString &name) const;
    // The value as text: numbers in the general form with ".", dates as
    // "DD.MM.YYYY hh:mm:ss", booleans "1"/"0"; empty when unset.
    QString fieldText(const QString &name) const;

    // Style of this shape; each setter overrides the layer's value for this
    // shape only. The getters give the value in force.
    void setMarkerColor(const QColor &c);
    void setMarkerOutlineColor(const QColor &c);
    void setMarkerOutlineWidth(int twips);
    void setMarkerSize(int twips);
    void setMarkerSymbol(const GisMarkerSymbol &s);
    void setMarkerRotation(double radians);
    void setLineColor(const QColor &c);
    void setLineWidth(int twips);
    // Own label text; shown instead of the layer's label field (empty: no label).
    void setLabel(const QString &text);
    void setLabelColor(const QColor &c);
    void setLabelFontColor(const QColor &c);
    void setLabelSolid(bool solid);
    void setLabelPosition(GisLabelPosition p);

    QColor markerColor() const;
    QColor markerOutlineColor() const;
    int markerOutlineWidth() const;
    int markerSize() const;
    GisMarkerSymbol markerSymbol() const;
    double markerRotation() const;
    QColor lineColor() const;
    int lineWidth() const;
    // The shape's own text when set, else the layer's label field's value.
    QString labelText() const;
    bool hasOwnLabel() const;
    QColor labelColor() const;
    QColor labelFontColor() const;
    bool labelSolid() const;
    GisLabelPosition labelPosition() const;

private:
    friend class GisLayerVector;
    GisShape(GisLayerVector *layer, GisShapeType type, int uid);
    void changed();
    // Which style values this shape overrides. Kept inline in the shape: the
    // renderer reads them for every shape of a large layer.
    enum Own : quint32 {
        OwnMarkerColor = 1 << 0, OwnMarkerOutlineColor = 1 << 1, OwnMarkerOutlineWidth = 1 << 2,
        OwnMarkerSize = 1 << 3, OwnMarkerSymbol = 1 << 4, OwnMarkerRotation = 1 << 5,
        OwnLineColor = 1 << 6, OwnLineWidth = 1 << 7, OwnLabelText = 1 << 8, OwnLabelColor = 1 << 9,
        OwnLabelFontColor = 1 << 10, OwnLabelSolid = 1 << 11, OwnLabelPosition = 1 << 12
    };

    GisLayerVector *m_layer;
    GisShapeType m_type;
    int m_uid;
    quint32 m_own = 0;
    int m_lineWidth = 0, m_markerSize = 0, m_markerOutlineWidth = 0;
    QColor m_lineColor, m_markerColor, m_markerOutlineColor;
    QVector<QPointF> m_points;
    QVector<QVariant> m_values;
    double m_markerRotation = 0;
    bool m_labelSolid = true;
    GisLabelPosition m_labelPosition = GisLabelPosition::UpRight;
    QColor m_labelColor, m_labelFontColor;
    QString m_labelText;
    GisMarkerSymbol m_markerSymbol;
};

class GisLayerVector : public GisLayer
{
public:
    explicit GisLayerVector(const QString &name);
    ~GisLayerVector() override;

    GisLayerKind kind() const override { return GisLayerKind::Vector; }
    GisExtent extent() const override;

    // A field whose name is already there (without regard to case) is ignored.
    void addField(const QString &name, GisFieldType type, int width = 255, int decimals = 0);
    int fieldCount() const { return int(m_fields.size()); }
    const GisField &field(int i) const { return m_fields.at(i); }
    int fieldIndex(const QString &name) const; // -1 when missing

    GisShape *addPoint(const QPointF &p);
    GisShape *addPolyline(const QVector<QPointF> &points = {});
    // Deletes and destroys the shape; false when it is not this layer's.
    bool deleteShape(GisShape *shape);
    void clearShapes();
    int shapeCount() const { return int(m_shapes.size()); }
    GisShape *shapeAt(int i) const { return m_shapes.at(size_t(i)).get(); }
    GisShape *findShape(int uid) const;

    const GisLayerStyle &style() const { return m_style; }
    void setStyle(const GisLayerStyle &style);

    // Layer-style files (our INI layout, Windows-1250, colours as Windows
    // integers, sizes in twips):
    //   [Layer]  Opacity
    //   [Marker] Color, OutlineColor, OutlineWidth, Size, Symbol, Rotation
    //   [Line]   Color, Width
    //   [Label]  Field, Font, FontSize, FontColor, Color, Solid, Position
    // Loading starts from the built-in style and takes every key that is
    // present and valid; the opacity changes only when the key is there. A
    // missing or unreadable file leaves the style as it is and returns false.
    bool loadStyleFile(const QString &path, QString *error = nullptr);
    // Writes every key; an existing file is first copied to path + ".bak".
    bool saveStyleFile(const QString &path, QString *error = nullptr) const;

private:
    friend class GisShape;
    enum class Geometry { Same, Grown, Moved };
    GisShape *newShape(GisShapeType type);
    void shapeChanged(const GisShape *shape, Geometry g);

    std::vector<GisField> m_fields;
    std::vector<std::unique_ptr<GisShape>> m_shapes;
    GisLayerStyle m_style;
    int m_nextUid = 1;
    mutable GisExtent m_extent;
    mutable bool m_extentDirty = false;
};

} // namespace flotar
