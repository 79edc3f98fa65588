#include "fzgodovina.h"

namespace flotar {

TFzgodovina *Fzgodovina = nullptr;

TFzgodovina::TFzgodovina(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fzgodovina"));
    setWindowTitle(QStringLiteral("Zgodovina"));
}

} // namespace flotar
