/*
 * Global debug window: a top-level widget with one label, reached through fdebug.
 */
#include "fdebug.h"

#include <QLabel>

namespace flotar {

// Null until the window is created.
Tfdebug *fdebug = nullptr;

Tfdebug::Tfdebug(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fdebug"));
    Label1 = new QLabel(QStringLiteral("debug"), this);
}

} // namespace flotar
