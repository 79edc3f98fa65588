#include "fsearch.h"

namespace flotar {

TFsearch *Fsearch = nullptr;

TFsearch::TFsearch(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fsearch"));
    setWindowTitle(QStringLiteral("lokacija in iskanje"));
}

} // namespace flotar
