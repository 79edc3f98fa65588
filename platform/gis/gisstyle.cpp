#include "gisstyle.h"

#include <array>

namespace flotar {

std::optional<GisMarkerSymbol> GisMarkerSymbol::fromText(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("circle"), Qt::CaseInsensitive) == 0)
        return circle();
    if (t.compare(QLatin1String("square"), Qt::CaseInsensitive) == 0)
        return square();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const int code = t.mid(colon + 1).trimmed().toInt(&ok);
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

} // namespace flotar
