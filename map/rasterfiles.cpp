/*
 * Writes the map raster as a JPEG and prepares its world file. writeJpeg converts the picture to
 * RGB888 and encodes it in memory through encodeJpeg. There, libjpeg's fatal errors longjmp back
 * to encodeJpeg instead of ending the program. The bytes are then written through SaveFile.
 * loadWorldTemplate reads a template, preferring "def.jgw" over "image1.jgw", and worldFileText
 * replaces that template's origin lines with the raster's corner.
 */
#include "rasterfiles.h"

#include "numbers.h"
#include "savefile.h"

#include <QFile>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace flotar {

namespace {

// mgr must stay the first member: libjpeg holds a pointer to it, and jpegErrorExit casts that
// pointer back to the whole JpegError.
struct JpegError
{
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<JpegError *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Encodes into memory; kept free of C++ objects with destructors between
// setjmp and longjmp.
bool encodeJpeg(const QImage &rgb, bool grayscale, unsigned char **buffer, unsigned long *size, char *message)
{
    jpeg_compress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.message[0] = 0;
    // setjmp returns nonzero only when jpegErrorExit jumps here; the compressor is destroyed and
    // the text copied into the caller's buffer of JMSG_LENGTH_MAX bytes.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, buffer, size);
    cinfo.image_width = JDIMENSION(rgb.width());
    cinfo.image_height = JDIMENSION(rgb.height());
    // Three components match RGB888, and libjpeg reads only width × 3 bytes per row, so any row
    // padding in the QImage is ignored.
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // The input stays RGB; libjpeg converts it to a single gray component while encoding.
    if (grayscale)
        jpeg_set_colorspace(&cinfo, JCS_GRAYSCALE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool writeJpeg(const QImage &image, const QString &path, bool grayscale, QString *error)
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("empty picture");
        return false;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    char message[JMSG_LENGTH_MAX];
    const bool ok = encodeJpeg(rgb, grayscale, &buffer, &size, message);
    QByteArray bytes;
    // The memory destination's buffer is freed whether encoding succeeded or not; on success its
    // bytes are copied out first.
    if (buffer) {
        if (ok)
            bytes = QByteArray(reinterpret_cast<const char *>(buffer), qsizetype(size));
        std::free(buffer);
    }
    if (!ok) {
        if (error)
            *error = QString::fromLocal8Bit(message);
        return false;
    }
    SaveFile out(path);
    // A failed open, a short write or a failed commit all report the save file's error text.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return true;
}

bool loadWorldTemplate(const QString &dir, QStringList *lines)
{
    lines->clear();
    // A missing name is skipped, but an existing file that cannot be opened ends the search with
    // false, without trying the next one.
    for (const char *name : {"def.jgw", "image1.jgw"}) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        if (!f.exists())
            continue;
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QString text = QString::fromLatin1(f.readAll());
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        *lines = text.split(QLatin1Char('\n'));
        if (!lines->isEmpty() && lines->last().isEmpty())
            lines->removeLast();
        return true;
    }
    // When neither file exists the result is false and lines stays empty.
    return false;
}

bool worldFileText(const QStringList &templ, double x0, double y0, QString *text)
{
    // Fewer than six lines gives false and leaves text untouched.
    if (templ.size() < 6)
        return false;
    // Pixel size and rotation terms; a line that is no number moves nothing
    // (the raster loader then reports the template's fault).
    double t[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        t[i] = parseFloat(templ.at(i).trimmed(), &ok);
        if (!ok || !std::isfinite(t[i]))
            t[i] = 0;
    }
    QStringList lines = templ;
    lines[4] = formatFloat(x0 + t[0] / 2 + t[2] / 2);
    lines[5] = formatFloat(y0 + t[1] / 2 + t[3] / 2);
    text->clear();
    for (const QString &l : lines) {
        *text += l;
        *text += QLatin1String("\r\n");
    }
    return true;
}

} // namespace flotar
