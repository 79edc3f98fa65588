#pragma once
// The history period dialog: the day (calendar zdatum), the time window of
// that day (zuraod, zurado in the group "Čas") with two quick ranges in the
// group "Hitri izbor" (bod: from QuickFrom to the end of the day, bdo: the
// whole day). The main window fills it, shows it modally and, when
// "prikaži" (EzRgnBtn8) closed it with OK, takes the day and the times back;
// the hide button closes it without OK.
// The map appends ExtraCondition to the time filter of the history rows.
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QTimeEdit;

namespace flotar {

namespace chrome {
class CloseButton;
class GlassButton;
class Shaper;
} // namespace chrome

class TFzgodovina : public QDialog
{
    Q_OBJECT
public:
    explicit TFzgodovina(QWidget *parent = nullptr);

    // Quick ranges.
    void bodClick();
    void bdoClick();
    // "prikaži": closes the dialog with OK.
    void EzRgnBtn8Click();

    // Start time of the quick range bod ("hh:mm:ss"); set by the main window.
    QString QuickFrom;
    // The device whose history is chosen; set by the main window.
    QString DeviceId;
    // The extra condition on the history rows (empty, or " and ..." in the
    // dataset filter syntax); the map appends it to its time filter.
    QString ExtraCondition;

    // Controls, by their layout names.
    QLabel *Lcaption = nullptr;
    chrome::CloseButton *BtnHide = nullptr;
    QCalendarWidget *zdatum = nullptr;
    QTimeEdit *zuraod = nullptr;
    QTimeEdit *zurado = nullptr;
    chrome::GlassButton *bod = nullptr;
    chrome::GlassButton *bdo = nullptr;
    // "dodatni kriteriji prikaza": extra conditions on; the map then draws every fix.
    QCheckBox *cfilter = nullptr;
    chrome::GlassButton *EzRgnBtn8 = nullptr;
    chrome::Shaper *AdvShaper1 = nullptr;
};

extern TFzgodovina *Fzgodovina;

} // namespace flotar
