#pragma once
// The integer Tag that windows and controls carry for small pieces of state
// (a toggle's on/off, "the map window floats"), kept as a dynamic property so
// that any widget or object can have one.
#include <QObject>
#include <QVariant>

namespace flotar {

inline int Tag(const QObject *o)
{
    return o ? o->property("Tag").toInt() : 0;
}

inline void SetTag(QObject *o, int tag)
{
    if (o)
        o->setProperty("Tag", tag);
}

} // namespace flotar
