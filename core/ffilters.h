#pragma once
// Device group editor ("skupine za filtriranje"): the user's groups as a list
// of lines, edited here, shown in the main window's group menu pfilters and
// saved to the user record on the service. It also applies the chosen group
// as the filter of the device states and keeps the groups of the saved text
// as the dataset cfilters, which the special reports read.
//
// The list, not the saved text, is what the menu and the filter read;
// cfilters follows only the saved text (Cusr.filters). Opening the editor
// (TFflotar::BtnFilterClick) reloads the list from the saved text. Created
// once, after the login. Main thread only.
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace flotar {

namespace chrome {
class GlassButton;
}
class TClientDataSet;
class TToolStrip;

class TFFilters : public QWidget
{
    Q_OBJECT
public:
    explicit TFFilters(QWidget *parent = nullptr);

    // The groups of the saved text: skupina (name) and ids (the ids text of
    // the line, commas and all), wide enough for any line of the text.
    TClientDataSet *cfilters = nullptr;

    QStringList Lines() const;
    void SetLines(const QStringList &lines);

    // The group names into items 1 to 19 of the main window's pfilters,
    // each item keeping its line (data); the items left over are hidden (a
    // twentieth group gets none).
    void FillFilterMenu();
    // Filters the device states by the group chosen on the main window
    // (pfilter): its last line of that name; "brez" or a name no longer in
    // the list shows every device.
    void ApplyFilter();
    // Filters the device states by the ids of a group line (an empty line:
    // every device).
    void ApplyGroupLine(const QString &line);
    // cfilters := the rows of Cusr.filters.
    void LoadGroups();

    void btnAddClick();       // "dodaj novo"
    void BtnEditClick();      // "spremeni trenutno"
    void BtndeleteClick();    // "briši filter"
    void EfiltersClick();     // a line of the list chosen
    void AdvGlassButton3Click(); // "izhod": the menu follows the list; nothing is saved
    // "shrani na strežnik": the list into the user record on the service;
    // on success into Cusr.filters and cfilters, and the window closes.
    void AdvGlassButton4Click();

    TToolStrip *TopStrip = nullptr;
    QListWidget *Efilters = nullptr;
    QLabel *Lchosen = nullptr;   // "izbrani filter:"
    QLabel *lfilter = nullptr;   // the group of the line chosen last
    QGroupBox *GroupEdit = nullptr;
    QLabel *Lgroup = nullptr, *Lids = nullptr;
    QLineEdit *Egroup = nullptr, *Eids = nullptr;
    chrome::GlassButton *btnAdd = nullptr, *BtnEdit = nullptr, *Btndelete = nullptr;
    chrome::GlassButton *AdvGlassButton3 = nullptr, *AdvGlassButton4 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The line of the edits, or false when one breaks its rule (told).
    bool editedLine(QString &line);
    bool lineChosen(const QString &message);
};

extern TFFilters *FFilters;

// ds (skupina, ids) := the rows of a group text (GroupRows).
void FillGroupRows(TClientDataSet &ds, const QString &groupText);

} // namespace flotar
