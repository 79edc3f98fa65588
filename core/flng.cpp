#include "flng.h"

namespace flotar {

TFlng *Flng = nullptr;

TFlng::TFlng(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Flng"));
    setWindowTitle(QStringLiteral("edit language file"));
}

} // namespace flotar
