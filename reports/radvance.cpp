#include "radvance.h"

namespace flotar {

Tradvance *radvance = nullptr;

Tradvance::Tradvance(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("radvance"));
    setWindowTitle(QStringLiteral("posebna poročila"));
    t1 = new TBMDThread(this);
    t2 = new TBMDThread(this);
    t3 = new TBMDThread(this);
}

} // namespace flotar
