/*
 * Defines the global Frequest pointer and a top-level window that only sets its name and title.
 */
#include "frequest.h"

namespace flotar {

TFrequest *Frequest = nullptr;

TFrequest::TFrequest(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Frequest"));
    setWindowTitle(QStringLiteral("Frequest"));
}

} // namespace flotar
