#pragma once
// Display style of a vector layer: marker, line and label. Sizes are twips
// (giscolor.h); colours are QColor, converted from Windows integers only by
// colorFromWin.
#include "fieldrule.h"

#include <QColor>
#include <QString>
#include <optional>

namespace flotar {

enum class GisMarkerShape { Circle, Square, Glyph };

// Label place relative to a point (for a polyline: its middle).
enum class GisLabelPosition {
    UpLeft, UpCenter, UpRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    DownLeft, DownCenter, DownRight
};

// What a marker draws: a filled circle or square, or one character of a font.
struct GisMarkerSymbol
{
    GisMarkerShape shape = GisMarkerShape::Circle;
    QString font;  // glyph only
    int code = 0;  // glyph only: the character code

    static GisMarkerSymbol circle() { return {}; }
    static GisMarkerSymbol square() { return {GisMarkerShape::Square, QString(), 0}; }
    static GisMarkerSymbol glyph(const QString &font, int code) { return {GisMarkerShape::Glyph, font, code}; }
    // "circle", "square" or "<font>:<code>" ("Arial:60"); nothing for anything else.
    static std::optional<GisMarkerSymbol> fromText(const QString &text);
    QString toText() const;
    bool operator==(const GisMarkerSymbol &o) const { return shape == o.shape && font == o.font && code == o.code; }
    bool operator!=(const GisMarkerSymbol &o) const { return !(*this == o); }
};

struct GisMarkerStyle
{
    QColor color;
    QColor outlineColor;
    int outlineWidth = 0; // twips; 0 draws no outline
    int size = 0;         // twips: diameter, side or glyph height
    GisMarkerSymbol symbol;
    double rotation = 0;  // radians, clockwise on screen
};

struct GisLineStyle
{
    QColor color;
    int width = 0; // twips; 0 is a one-pixel line
};

struct GisLabelStyle
{
    QString field;         // attribute shown when a shape has no label text of its own
    QString fontName;
    int fontSize = 0;      // twips (160 = 8 pt)
    QColor fontColor;
    QColor color;          // background
    bool solid = true;     // background painted or not
    GisLabelPosition position = GisLabelPosition::UpRight;
};

struct GisLayerStyle
{
    GisMarkerStyle marker;
    GisLineStyle line;
    GisLabelStyle label;

    // The style of a new layer and of one whose style file is missing.
    static GisLayerStyle builtIn();
};

QString labelPositionText(GisLabelPosition p);
std::optional<GisLabelPosition> labelPositionFromText(const QString &text);

// What the style file's values hold (fieldrule.h): its INI file is
// Windows-1250 and keeps a value on one line; sizes are what its reader
// takes back (0..14400 twips), the rotation as the dialog shows it (degrees).
namespace stylerules {
const FieldRule &GlyphFont();     // 64 characters
const FieldRule &GlyphCode();     // 1..65535
const FieldRule &MarkerSize();
const FieldRule &OutlineWidth();
const FieldRule &Rotation();      // -360..360 degrees
const FieldRule &LineWidth();
const FieldRule &LabelFont();     // 64 characters
const FieldRule &LabelFontSize();
} // namespace stylerules

// The message refusing the first value of s its style file cannot carry as
// it is (it would come back otherwise, or not at all); empty when all fit.
QString StyleRefusal(const GisLayerStyle &s);

} // namespace flotar
