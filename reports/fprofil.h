#pragma once
// Period profile: when the vehicle drove over the report's date range. The
// packet loader fills cperiod while it loads the report's stops.
#include "clientdataset.h"

#include <QWidget>

namespace flotar {

class TFprofil : public QWidget
{
    Q_OBJECT
public:
    explicit TFprofil(QWidget *parent = nullptr);
    // cas S20, konec DT, tip I, start DT: one driving interval per stop row.
    TClientDataSet *cperiod = nullptr;
};

extern TFprofil *Fprofil;

} // namespace flotar
