#include "fgraf.h"

namespace flotar {

TFgraf *Fgraf = nullptr;

TFgraf::TFgraf(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fgraf"));
    setWindowTitle(QStringLiteral("Grafi"));
}

} // namespace flotar
