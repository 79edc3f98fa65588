#include "fsporocila.h"

#include <QTimer>
#include <QVBoxLayout>

namespace flotar {

TFsporocila *Fsporocila = nullptr;

TFsporocila::TFsporocila(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fsporocila"));
    setWindowTitle(QStringLiteral("Sporočila"));
    auto *lay = new QVBoxLayout(this);
    EnapravaS = new TDeviceSelector(this);
    EnapravaS->setObjectName(QStringLiteral("EnapravaS"));
    Enapravas1 = new TDeviceSelector(this);
    Enapravas1->setObjectName(QStringLiteral("Enapravas1"));
    lay->addWidget(EnapravaS);
    lay->addWidget(Enapravas1);
    lay->addStretch();
    t1 = new TBMDThread(this);
    t2 = new TBMDThread(this);
    t3 = new TBMDThread(this);
    Timer1 = new QTimer(this);
    Timer1->setInterval(20000);
}

} // namespace flotar
