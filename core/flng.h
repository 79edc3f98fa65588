#pragma once
// Language editor ("edit language file"): the translator's window over the
// main window's language table LNG: a grid with a navigator, a filter over
// five key columns, a column copy, a row clone, the harvest of the device
// settings window's texts, the save to the table's file and the report
// designer of the main window's general report. The grid's column layout is
// kept in "Flotar.ini" with the main window's form storage.
//
// Made once by the main window's start-up right after the table is loaded
// (a window of its own, gone with the main window); making it translates the
// main window. The program's look-ups go on while it is open: they see past
// its filter and leave its cursor and a pending row alone.
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace flotar {

namespace chrome {
class GlassButton;
}
class TDataGrid;
class TDataSetModel;
class TDBNavigator;
class TFflotar;
class TToolStrip;

class TFlng : public QWidget
{
    Q_OBJECT
public:
    explicit TFlng(TFflotar *main, QWidget *parent = nullptr);
    // Hands the grid's column layout to the main window's form storage,
    // which is written after the windows are gone.
    ~TFlng() override;

    void BtnClearClick();    // "Clear": every row deleted (the file changes at the next save)
    // "Update": the device settings window's texts harvested into the table
    // (labels, group boxes, glass buttons and check boxes "Caption",
    // radio groups "Items", radio groups "Caption"); the filter does not hide
    // rows from it.
    void BtnUpdateClick();
    // "Save to file": the table into its file, "lng.cds" in the program
    // folder when the start found none.
    void BtnSaveClick();
    void dxButton1Click();   // "Copy": the field named in Efrom into the one named in Eto
    void btnFilterClick();   // "filter"
    void dxButton3Click();   // "report designer"
    void dxButton4Click();   // "clone the record"

    // A plain message (tests replace it); the main window's by default.
    std::function<void(const QString &)> ShowMessage;

    TToolStrip *TopStrip = nullptr;
    TDataGrid *lnggrid = nullptr;
    TDataSetModel *lngModel = nullptr;
    TDBNavigator *DBNavigator1 = nullptr;
    QComboBox *Efrom = nullptr, *Eto = nullptr;
    QLineEdit *EformName = nullptr, *EcontrolType = nullptr, *Econtrolproperty = nullptr,
              *EcontrolCaption = nullptr, *EcontrolName = nullptr;
    QLabel *LformName = nullptr, *LcontrolType = nullptr, *Lcontrolproperty = nullptr, *LcontrolCaption = nullptr,
           *LcontrolName = nullptr;
    chrome::GlassButton *BtnClear = nullptr, *BtnUpdate = nullptr, *BtnSave = nullptr, *dxButton1 = nullptr,
                        *btnFilter = nullptr, *dxButton3 = nullptr, *dxButton4 = nullptr;

private:
    TFflotar *m_main;
    // The layout as the form storage reads it once the grid is gone.
    std::shared_ptr<QString> m_handedLayout = std::make_shared<QString>();
};

extern TFlng *Flng;

} // namespace flotar
