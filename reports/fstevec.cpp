#include "fstevec.h"

namespace flotar {

TFstevec *Fstevec = nullptr;

TFstevec::TFstevec(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fstevec"));
    setWindowTitle(QStringLiteral("stanje števca"));
}

} // namespace flotar
