#pragma once
// Messages window: text and position messages of the navigation terminals,
// their archive and the devices' input events. The packet loader fills its
// two device selectors.
#include "bmdthread.h"
#include "deviceselector.h"

#include <QWidget>

class QTimer;

namespace flotar {

class TFsporocila : public QWidget
{
    Q_OBJECT
public:
    explicit TFsporocila(QWidget *parent = nullptr);

    // Devices with a navigation terminal.
    TDeviceSelector *EnapravaS = nullptr;
    // Every device of the device list, the same items as the main window's selector.
    TDeviceSelector *Enapravas1 = nullptr;
    TBMDThread *t1 = nullptr;
    TBMDThread *t2 = nullptr;
    TBMDThread *t3 = nullptr;
    // The 20000 ms refresh timer.
    QTimer *Timer1 = nullptr;
};

extern TFsporocila *Fsporocila;

} // namespace flotar
