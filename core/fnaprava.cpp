#include "fnaprava.h"

namespace flotar {

TFnaprava *Fnaprava = nullptr;

TFnaprava::TFnaprava(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fnaprava"));
    setWindowTitle(QStringLiteral("Spremeni opis naprave"));
}

} // namespace flotar
