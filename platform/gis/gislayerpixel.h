#pragma once
// A picture (JPEG or BMP) placed on the map plane by a six-line world file.
#include "gislayer.h"

#include <QImage>
#include <QTransform>

namespace flotar {

// The six numbers of a world file, in file order: x pixel size, two rotation
// terms, y pixel size (negative: rows go downwards), and the map position of
// the centre of the upper-left pixel.
struct GisWorldFile
{
    double a = 1, d = 0, b = 0, e = -1, c = 0, f = 0;

    // Reads the first six lines ("." decimals, blanks around them allowed).
    // Fewer lines, a line that is not a number, or a placement that collapses
    // the picture (zero determinant) fails with a message.
    static bool read(const QString &path, GisWorldFile *out, QString *error = nullptr);
    // Pixel (column, row) space, corners at whole numbers, to map coordinates.
    QTransform pixelToMap() const;
};

class GisLayerPixel : public GisLayer
{
public:
    // The layer is named after the file name of path ("image1.jpg").
    explicit GisLayerPixel(const QString &path);

    GisLayerKind kind() const override { return GisLayerKind::Pixel; }
    GisExtent extent() const override { return m_extent; }

    QString path() const { return m_path; }
    // Reads the picture, chosen by extension (.jpg, .jpeg, .bmp), and its world
    // file: the extension's first and last letter plus "w" (".jgw", ".bpw"),
    // else the extension plus "w" (".jpgw", ".bmpw"), else ".wld". Fails with a
    // message and leaves the layer empty on any problem.
    bool open(QString *error = nullptr);

    const QImage &image() const { return m_image; }
    const GisWorldFile &worldFile() const { return m_world; }
    QTransform pixelToMap() const { return m_pixelToMap; }

    // World-file candidates for a picture path, in the order open() tries them.
    static QStringList worldFileCandidates(const QString &imagePath);

private:
    QString m_path;
    QImage m_image;
    GisWorldFile m_world;
    QTransform m_pixelToMap;
    GisExtent m_extent;
};

} // namespace flotar
