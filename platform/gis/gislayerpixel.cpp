/*
 * Loads a georeferenced picture. World-file parsing turns six numbers into an affine pixel-to-map
 * transform. GisLayerPixel::open picks the image decoder by extension, takes the first existing
 * file among worldFileCandidates, reads it, and decodes the image. It then derives the layer
 * extent by mapping the image rectangle through the transform. Every failure empties the layer
 * before reporting.
 */
#include "gislayerpixel.h"

#include "numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextStream>

#include <cmath>

namespace flotar {

// out is written only after all six lines parse and the determinant is non-zero, so a failed read
// leaves *out unchanged. Lines after the sixth are ignored.
bool GisWorldFile::read(const QString &path, GisWorldFile *out, QString *error)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        return false;
    };
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("Cannot read world file %1: %2").arg(path, f.errorString()));
    double v[6];
    for (int i = 0; i < 6; ++i) {
        if (f.atEnd())
            return fail(QStringLiteral("World file %1 has fewer than six lines").arg(path));
        const QString line = QString::fromLatin1(f.readLine());
        bool ok = false;
        v[i] = parseFloat(line.trimmed(), &ok);
        // isfinite also refuses an infinite or NaN result, so every kept value can enter the
        // transform.
        if (!ok || !std::isfinite(v[i]))
            return fail(QStringLiteral("World file %1, line %2 is not a number").arg(path).arg(i + 1));
    }
    GisWorldFile w;
    // File order is a, d, b, e, c, f, so v[1] is the y-shear term d and v[2] the x-shear term b.
    w.a = v[0]; w.d = v[1]; w.b = v[2]; w.e = v[3]; w.c = v[4]; w.f = v[5];
    // A zero determinant of the 2x2 part maps the whole picture onto a line or point, e.g. a=1,
    // e=0, b=d=0.
    if (w.a * w.e - w.b * w.d == 0)
        return fail(QStringLiteral("World file %1 gives the picture no area").arg(path));
    *out = w;
    return true;
}

// QTransform takes (m11, m12, m21, m22, dx, dy), so x = a*col + b*row + dx and y = d*col + e*row +
// dy. With a=2, e=-2, b=d=0, c=100, f=50, corner (0,0) lands on (99, 51) and centre (0.5, 0.5) on
// (100, 50).
QTransform GisWorldFile::pixelToMap() const
{
    // Lines 5 and 6 place the centre of the upper-left pixel, half a pixel in.
    return QTransform(a, d, b, e, c - a / 2 - b / 2, f - d / 2 - e / 2);
}

GisLayerPixel::GisLayerPixel(const QString &path)
    : GisLayer(QFileInfo(path).fileName()), m_path(path)
{
}

// For "/maps/Photo.JPG" this gives "/maps/Photo.JGW", "/maps/Photo.JPGW" and "/maps/Photo.wld".
// The w takes the case of the extension's last letter, and an extension under two letters yields
// only the .wld name.
QStringList GisLayerPixel::worldFileCandidates(const QString &imagePath)
{
    const QFileInfo fi(imagePath);
    const QString ext = fi.suffix();
    const QString base = fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('.');
    QStringList out;
    if (ext.size() >= 2) {
        const bool upper = ext.at(ext.size() - 1).isUpper();
        out << base + ext.left(1) + ext.right(1) + (upper ? QLatin1Char('W') : QLatin1Char('w'));
        out << base + ext + (upper ? QLatin1Char('W') : QLatin1Char('w'));
    }
    out << base + QStringLiteral("wld");
    return out;
}

bool GisLayerPixel::open(QString *error)
{
    // Cleared first, so any failure below leaves the layer with no image and an empty extent.
    // fail() still calls changed() so the viewer drops what it showed.
    m_image = QImage();
    m_extent = GisExtent();
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        changed();
        return false;
    };
    // Lowercased, so ".JPG" and ".Jpeg" are accepted. The format is then named to QImageReader
    // explicitly instead of letting it guess from the content.
    const QString ext = QFileInfo(m_path).suffix().toLower();
    QByteArray format;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        format = "jpeg";
    else if (ext == QLatin1String("bmp"))
        format = "bmp";
    else
        return fail(QStringLiteral("Unsupported picture type: %1").arg(m_path));

    QString worldPath;
    for (const QString &c : worldFileCandidates(m_path)) {
        if (QFileInfo::exists(c)) {
            worldPath = c;
            break;
        }
    }
    if (worldPath.isEmpty())
        return fail(QStringLiteral("No world file for %1").arg(m_path));
    GisWorldFile world;
    QString err;
    if (!GisWorldFile::read(worldPath, &world, &err))
        return fail(err);

    QImageReader reader(m_path, format);
    QImage img = reader.read();
    if (img.isNull())
        return fail(QStringLiteral("Cannot read %1: %2").arg(m_path, reader.errorString()));
    // A format the painter blits without conversion.
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32_Premultiplied)
        img = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);

    m_image = img;
    m_world = world;
    m_pixelToMap = world.pixelToMap();
    // mapRect returns the bounding box of the transformed rectangle, so with rotation terms the
    // extent covers the turned picture's corners. GisExtent's constructor orders min and max.
    const QRectF r = m_pixelToMap.mapRect(QRectF(0, 0, img.width(), img.height()));
    m_extent = GisExtent(r.left(), r.top(), r.right(), r.bottom());
    changed();
    return true;
}

} // namespace flotar
