#pragma once
// Driver list window ("seznam voznikov"): the drivers of the user's driver
// groups in a grid over the main window's CdriverList, with edits for the
// current driver's description, personal number and default device. "potrdi"
// saves the current driver through the main window (TFflotar::UpdateDriver,
// which reloads the list once the service has the row); "osveži" reloads it.
// The driver ID (the key on the service) is shown, not edited. No adding or
// deleting. Created once at start-up, after the main window.
#include <QWidget>

class QLabel;

namespace flotar {

namespace chrome {
class GlassButton;
}
class TDataGrid;
class TDBEdit;
class TToolStrip;

class TfdriverList : public QWidget
{
    Q_OBJECT
public:
    explicit TfdriverList(QWidget *parent = nullptr);

    // "potrdi": typed values into the row, the row posted locally, then
    // saved; nothing is sent without a stored driver under the cursor.
    void btnAddClick();
    // "osveži": the list again from the service; typing not saved is dropped.
    void AdvGlassButton1Click();

    TToolStrip *TopStrip = nullptr;
    TDataGrid *Grid = nullptr;
    TDBEdit *EdriverID = nullptr, *EdriverDescr = nullptr, *Eemso = nullptr, *Euporabnik = nullptr;
    QLabel *LdriverID = nullptr, *LdriverDescr = nullptr, *Lemso = nullptr, *Luporabnik = nullptr;
    chrome::GlassButton *btnAdd = nullptr;           // "potrdi"
    chrome::GlassButton *AdvGlassButton1 = nullptr;  // "osveži"
};

extern TfdriverList *fdriverList;

} // namespace flotar
