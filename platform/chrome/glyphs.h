#pragma once
// Small drawn pictures for picture buttons and toggles: a rounded face with
// a symbol on it, at any size, so the windows need no picture files.
// Main thread only (QPixmap).
#include <QColor>
#include <QPixmap>
#include <QSize>

namespace flotar::chrome {

enum class Glyph {
    None,     // the face alone
    Minimize, // a bar at the bottom
    Maximize, // a frame
    Restore,  // two frames
    Close,    // a cross
    Play,     // a triangle pointing right
    Pause,    // two bars
    Stop,     // a square
    Up,       // a triangle pointing up
    Down,     // a triangle pointing down
    Box,      // an empty check box
    Tick,     // a ticked check box
    Dot,      // a round lamp
};

// The glyph in ink on a rounded face; a transparent face draws no face.
QPixmap glyphPicture(Glyph glyph, const QSize &size, const QColor &face, const QColor &ink);

} // namespace flotar::chrome
