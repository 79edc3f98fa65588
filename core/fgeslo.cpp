#include "fgeslo.h"

namespace flotar {

TFgeslo *Fgeslo = nullptr;

TFgeslo::TFgeslo(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fgeslo"));
    setWindowTitle(QStringLiteral("Zamenjava gesla"));
}

} // namespace flotar
