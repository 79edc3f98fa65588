/*
 * Converts between QColor and Windows 0x00BBGGRR integers by byte shifts; an out-of-range integer
 * gives an invalid colour, and an invalid colour gives -1.
 */
#include "giscolor.h"

namespace flotar {

QColor colorFromWin(int value)
{
    if (value < 0 || value > 0xFFFFFF)
        return QColor();
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

int colorToWin(const QColor &color)
{
    if (!color.isValid())
        return -1;
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

} // namespace flotar
