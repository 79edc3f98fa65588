#include "fuvoz.h"

namespace flotar {

Tfuvoz *fuvoz = nullptr;

Tfuvoz::Tfuvoz(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fuvoz"));
    setWindowTitle(QStringLiteral("Uvozi"));
}

} // namespace flotar
