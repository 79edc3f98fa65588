#pragma once
// Layer window: local point layers and the partner's points of interest. The
// custom stop places built from the shown layers name report stops.
#include "clientdataset.h"

#include <QWidget>

namespace flotar {

class TFset : public QWidget
{
    Q_OBJECT
public:
    explicit TFset(QWidget *parent = nullptr);
    // gkx I, gky I, descr1 S500, descr2 S500, dist F, realdist F: one row per
    // position of a shown layer; a stop within dist of it takes its name.
    TClientDataSet *custompostanki = nullptr;

protected:
    // Leaving the window lets the map take device states again (the main
    // window's "plasti" stopped them).
    void hideEvent(QHideEvent *e) override;
};

extern TFset *Fset;

} // namespace flotar
