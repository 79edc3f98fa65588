#include "fleg.h"

namespace flotar {

TFleg *Fleg = nullptr;

TFleg::TFleg(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fleg"));
    setWindowTitle(QStringLiteral("legenda"));
}

} // namespace flotar
