#pragma once
// Files of the map raster: the JPEG (optionally grayscale), the world file
// and its template.
#include <QImage>
#include <QString>
#include <QStringList>

namespace flotar {

// Encodes image as baseline JPEG with libjpeg's default settings (quality
// 75); grayscale writes one luminance channel. false and the error text on failure.
bool writeJpeg(const QImage &image, const QString &path, bool grayscale, QString *error = nullptr);

// The world-file template: "def.jgw" in dir, else "image1.jgw"; false when
// neither exists (the lines are then empty).
bool loadWorldTemplate(const QString &dir, QStringList *lines);

// The template's lines for a raster whose upper-left corner lies at (x0, y0).
// Lines 5 and 6 of a world file place the centre of the upper-left pixel, so
// they get the corner moved half a pixel in by lines 1 to 4 (x0 + 0.5 and
// y0 - 0.5 for the template's 1, 0, 0, -1), in the general number form.
// false when the template has fewer than six lines.
bool worldFileText(const QStringList &templ, double x0, double y0, QString *text);

} // namespace flotar
