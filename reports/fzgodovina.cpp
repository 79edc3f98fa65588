#include "fzgodovina.h"

#include <QCheckBox>

namespace flotar {

TFzgodovina *Fzgodovina = nullptr;

TFzgodovina::TFzgodovina(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fzgodovina"));
    setWindowTitle(QStringLiteral("Zgodovina"));
    cfilter = new QCheckBox(QStringLiteral("dodatni kriteriji prikaza"), this);
    cfilter->setObjectName(QStringLiteral("cfilter"));
}

} // namespace flotar
