#pragma once
// The map window. For now it holds what the main window's start-up, docking
// and packet loader touch: the history and stops sets, the state and grab
// timers, the fields the raster cycle shares and the remembered side-panel
// width. Its creation ends by announcing that the map is ready, so the main
// timer docks it into the main window's map panel.
#include "clientdataset.h"
#include "mapwindowstate.h"

#include <QWidget>

class QLabel;
class QTimer;
class QToolButton;

namespace flotar {

class TFEarth1 : public QWidget
{
    Q_OBJECT
public:
    explicit TFEarth1(QWidget *parent = nullptr);
    ~TFEarth1() override;

    // Centres the map and redraws what changed (the raster cycle).
    void setmap();

    // History of the shown device and day, newest row first.
    TClientDataSet *czg = nullptr;
    // Stops of the shown day.
    TClientDataSet *pst = nullptr;
    // Draws the device states; enabled by every merged poll reply.
    QTimer *tstanje = nullptr;
    // The page-to-raster grab tick.
    QTimer *googleTimer = nullptr;
    // The fields the page bridge and the raster cycle share (ForceRedraw, OverlaysDirty...).
    MapWindowState State;
    // PanelSelect's width remembered when the map was undocked; 0 when never undocked.
    int SavedSelectWidth = 0;
    QToolButton *btnscr = nullptr; // full-screen button
    QToolButton *btnw = nullptr;   // window-mode button, hidden while docked

private slots:
    void tstanjeTimer();

private:
    QLabel *m_placeholder = nullptr;
};

extern TFEarth1 *FEarth1;

} // namespace flotar
