#pragma once
// Where a refusal tip stands against its field, in its window's coordinates.
#include <QRect>
#include <QWidget>

#include <algorithm>

// Beside: not over the field, touching it across a gap of a few pixels on
// one side and overlapping it along that side.
inline bool beside(const QRect &tip, const QRect &field)
{
    if (tip.intersects(field))
        return false;
    const int gapX = std::max(tip.left() - field.right(), field.left() - tip.right()) - 1;
    const int gapY = std::max(tip.top() - field.bottom(), field.top() - tip.bottom()) - 1;
    if (gapY >= 0 && gapY <= 4)
        return gapX < 0;
    if (gapX >= 0 && gapX <= 4)
        return gapY < 0;
    return false;
}

// A widget's rectangle in its window.
inline QRect inWindow(const QWidget *w)
{
    return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}
