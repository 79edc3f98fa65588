#include "fchart.h"

namespace flotar {

TFchart *Fchart = nullptr;

TFchart::TFchart(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fchart"));
    setWindowTitle(QStringLiteral("grafi"));
}

} // namespace flotar
