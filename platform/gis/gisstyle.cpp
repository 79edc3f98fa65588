/*
 * Converts marker symbols and label positions to and from their text forms, builds the built-in
 * style, and defines the limits each style value must meet. StyleRefusal checks a whole style
 * against those limits in a fixed order and returns the message of the first value that fails.
 * Each rule lives in a function-local static, so it is built on first use and shared afterwards.
 */
#include "gisstyle.h"

#include <QtMath>

#include <array>
#include <cmath>

namespace flotar {

std::optional<GisMarkerSymbol> GisMarkerSymbol::fromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("circle"), Qt::CaseInsensitive) == 0)
        return circle();
    if (t.compare(QLatin1String("square"), Qt::CaseInsensitive) == 0)
        return square();
    // The last colon splits font from code, so "A:B:60" reads as font "A:B" with code 60. Because
    // the text is trimmed, a colon at index 0 means no font name, and that is refused.
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const int code = t.mid(colon + 1).trimmed().toInt(&ok);
    // A code up to 0x10FFFF is read here, but GlyphCode allows only 1..0xFFFF, so StyleRefusal
    // still refuses a glyph such as "Arial:70000".
    if (!ok || code <= 0 || code > 0x10FFFF)
        return std::nullopt;
    return glyph(t.left(colon).trimmed(), code);
}

QString GisMarkerSymbol::toText() const
{
    switch (shape) {
    case GisMarkerShape::Circle: return QStringLiteral("circle");
    case GisMarkerShape::Square: return QStringLiteral("square");
    case GisMarkerShape::Glyph: break;
    }
    // This is the text fromText reads back: a glyph with font "Arial" and code 60 gives
    // "Arial:60". An empty font gives ":60", which fromText refuses.
    return font + QLatin1Char(':') + QString::number(code);
}

GisLayerStyle GisLayerStyle::builtIn()
{
    GisLayerStyle s;
    s.marker.color = QColor(128, 128, 128);
    s.marker.outlineColor = QColor(0, 0, 0);
    s.marker.outlineWidth = 15;
    s.marker.size = 120;
    s.line.color = QColor(0, 0, 0);
    s.line.width = 15;
    s.label.fontName = QStringLiteral("Arial");
    s.label.fontSize = 160;
    s.label.fontColor = QColor(0, 0, 0);
    s.label.color = QColor(255, 255, 255);
    s.label.solid = true;
    s.label.position = GisLabelPosition::UpRight;
    return s;
}

// The order must match GisLabelPosition, because both functions below convert between the enum and
// an index into this array.
static const std::array<const char *, 9> kPositionNames = {
    "UpLeft", "UpCenter", "UpRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
    "DownLeft", "DownCenter", "DownRight"};

QString labelPositionText(GisLabelPosition p)
{
    return QLatin1String(kPositionNames[size_t(p)]);
}

std::optional<GisLabelPosition> labelPositionFromText(const QString &text)
{
    const QString t = text.trimmed();
    for (size_t i = 0; i < kPositionNames.size(); ++i)
        if (t.compare(QLatin1String(kPositionNames[i]), Qt::CaseInsensitive) == 0)
            return GisLabelPosition(i);
    return std::nullopt;
}

namespace stylerules {

namespace {
// The twips limit shared by every size and width rule below.
FieldRule twips(const char *name, const QString &caption)
{
    return FieldRule::integer(name, caption, 0, 14400);
}
} // namespace

const FieldRule &GlyphFont()
{
    // "<font>:<code>" in the file: a glyph without its font is read as none.
    static const FieldRule rule = FieldRule::text("styleGlyphFont", QStringLiteral("pisava znaka"), 64).notEmpty();
    return rule;
}

const FieldRule &GlyphCode()
{
    static const FieldRule rule = FieldRule::integer("styleGlyphCode", QStringLiteral("koda znaka"), 1, 0xFFFF);
    return rule;
}

const FieldRule &MarkerSize()
{
    static const FieldRule rule = twips("styleMarkerSize", QStringLiteral("velikost oznake"));
    return rule;
}

const FieldRule &OutlineWidth()
{
    static const FieldRule rule = twips("styleOutlineWidth", QStringLiteral("debelina obrobe"));
    return rule;
}

const FieldRule &Rotation()
{
    static const FieldRule rule = FieldRule::number("styleRotation", QStringLiteral("zasuk"), -360, 360);
    return rule;
}

const FieldRule &LineWidth()
{
    static const FieldRule rule = twips("styleLineWidth", QStringLiteral("debelina črte"));
    return rule;
}

const FieldRule &LabelFont()
{
    static const FieldRule rule = FieldRule::text("styleLabelFont", QStringLiteral("pisava napisa"), 64);
    return rule;
}

const FieldRule &LabelFontSize()
{
    static const FieldRule rule = twips("styleLabelFontSize", QStringLiteral("velikost pisave"));
    return rule;
}

} // namespace stylerules

QString StyleRefusal(const GisLayerStyle &s)
{
    using namespace stylerules;
    // The dialog's whole turn, in radians and back, may come out a hair over 360.
    auto degrees = [](double radians) {
        const double d = qRadiansToDegrees(radians);
        return std::isfinite(d) && std::fabs(d) <= 360 + 1e-9 ? qBound(-360.0, d, 360.0) : d;
    };
    auto number = [](const FieldRule &rule, double value) {
        const RuleBreak why = CheckNumber(rule, value);
        return why ? RefusalText(rule, why) : QString();
    };
    // Every check runs first, and the loop then picks the first non-empty message. The order of
    // this list is therefore the order of precedence. The glyph checks give an empty string for
    // circle and square markers, so those markers can never fail them.
    const QString refusals[] = {
        s.marker.symbol.shape == GisMarkerShape::Glyph ? Refusal(GlyphFont(), s.marker.symbol.font) : QString(),
        s.marker.symbol.shape == GisMarkerShape::Glyph ? number(GlyphCode(), s.marker.symbol.code) : QString(),
        number(MarkerSize(), s.marker.size),
        number(OutlineWidth(), s.marker.outlineWidth),
        number(Rotation(), degrees(s.marker.rotation)),
        number(LineWidth(), s.line.width),
        Refusal(LabelFont(), s.label.fontName),
        number(LabelFontSize(), s.label.fontSize),
    };
    for (const QString &why : refusals)
        if (!why.isEmpty())
            return why;
    return QString();
}

} // namespace flotar
