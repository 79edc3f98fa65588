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

// The template's lines with line 5 and 6 replaced by x0 and y0 (general number
// form); false when the template has fewer than six lines.
bool worldFileText(const QStringList &templ, double x0, double y0, QString *text);

} // namespace flotar
