#include "fcounter.h"

namespace flotar {

TfCounter *fCounter = nullptr;

TfCounter::TfCounter(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fCounter"));
    setWindowTitle(QStringLiteral("vozni park"));
}

} // namespace flotar
