#pragma once
// Device settings window: a modal form over one device's settings (its
// description and label colours, note, analog and digital inputs, events and
// alarms with their notice targets, the weekly movement-interval table, the
// stop parameters and the service reminders). It holds no logic of its own:
// the main window fills it from the selected device, shows it and writes what
// the user confirmed (TFflotar::BtnSpremeniiClick). Created once at start-up;
// the controls keep their values between openings.
//
// The settings texts (params, smsparams) reach the controls through
// ShowParams and come back through ControlParams; Params keeps the value of
// the last fill, as the controls show it (spin fields keep their ranges), for
// the charts, which read the analog inputs from it.
#include "deviceparams.h"

#include <QDialog>

#include <array>

class QColorDialog;
class QDateTimeEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QCheckBox;

namespace flotar {

namespace chrome {
class CheckedDateEdit;
class FlatCheckBox;
class GlassButton;
class RadioGroup;
class ShapePreview;
} // namespace chrome

class TToolStrip;

class TFnaprava : public QDialog
{
    Q_OBJECT
public:
    explicit TFnaprava(QWidget *parent = nullptr);

    DeviceParams Params;

    // Sets the controls of the settings texts from value; Params becomes what
    // they then hold.
    void ShowParams(const DeviceParams &value);
    // The settings texts' value as the controls hold it.
    DeviceParams ControlParams() const;

    // Eshape: a circle when cgeof has item 0, else a square.
    void ShowGeofenceShape();
    // The second analog row is visible exactly when ancnt is not 1.
    void ShowSecondAnalog();

    // The label colours (Windows colour values, red lowest) of Eopis.
    int LabelColor() const;
    int LabelFontColor() const;
    void SetLabelColors(int background, int text);

    // ---- 1 "osnovni podatki" ----
    QLineEdit *Eidnaprava = nullptr;
    QLineEdit *Eopis = nullptr;
    QPlainTextEdit *EComent = nullptr;
    chrome::GlassButton *BtnGeneralBackground = nullptr;
    chrome::GlassButton *BtnGeneralFont = nullptr;
    // ---- 2 "analogni vhodi" ----
    QSpinBox *ancnt = nullptr;
    QLineEdit *an1 = nullptr, *an2 = nullptr;
    QDoubleSpinBox *anf1 = nullptr, *anf2 = nullptr;
    QLineEdit *anem1 = nullptr, *anem2 = nullptr;
    QLabel *l2 = nullptr;
    // ---- 3 "digitalni vhodi/izhodi" ----
    std::array<chrome::FlatCheckBox *, 4> cvh{};
    std::array<QLineEdit *, 4> evh{};
    std::array<chrome::FlatCheckBox *, 2> ciz{};
    std::array<QLineEdit *, 2> eiz{};
    // ---- 4 "tabela intervalov" ----
    QLabel *lsms = nullptr;
    QListWidget *chklist = nullptr;
    // t[day][column]: t01 .. t64.
    std::array<std::array<QTimeEdit *, 4>, 7> t{};
    chrome::CheckedDateEdit *aod = nullptr;
    chrome::CheckedDateEdit *ado = nullptr;
    // ---- 5 "poročila" ----
    QSpinBox *Estopduration = nullptr;
    QPlainTextEdit *epst = nullptr;
    // ---- 6 "dogodki/alarmiranje" ----
    QLineEdit *atel = nullptr, *aemail = nullptr;
    QCheckBox *cswEvents = nullptr;
    chrome::FlatCheckBox *cal = nullptr;
    QSpinBox *calvh = nullptr, *calval = nullptr;
    QCheckBox *calsms = nullptr, *Calemail = nullptr;
    chrome::FlatCheckBox *cmove = nullptr;
    QCheckBox *cmovesms = nullptr, *cmoveemail = nullptr;
    chrome::FlatCheckBox *Cover = nullptr;
    QSpinBox *CoverSpeed = nullptr;
    QCheckBox *CoverSMS = nullptr, *CoverEmail = nullptr;
    chrome::FlatCheckBox *Cfirstmove = nullptr;
    QLabel *EfirstMoveDateTime = nullptr;
    QCheckBox *Cfirstmovesms = nullptr, *cfirstmoveemail = nullptr;
    chrome::FlatCheckBox *cgeo = nullptr;
    chrome::RadioGroup *cgeoa = nullptr, *cgeof = nullptr;
    QLineEdit *cgeowy = nullptr, *cgeowx = nullptr, *cgeod = nullptr;
    chrome::ShapePreview *Eshape = nullptr;
    QCheckBox *cgeosms = nullptr, *cgeoemail = nullptr;
    chrome::FlatCheckBox *cbar = nullptr;
    // ---- 7 "servis" ----
    QDateTimeEdit *eserdat = nullptr;
    QSpinBox *esercounter = nullptr, *Eserper = nullptr, *Eserdist = nullptr;
    QSpinBox *Erepdays = nullptr, *Erepdist = nullptr;
    QLineEdit *Erepemail = nullptr;
    QSpinBox *EvehicleCounter = nullptr;
    // ---- buttons and chrome ----
    QTabWidget *PageControl1 = nullptr;
    chrome::GlassButton *BtnCancel = nullptr;
    chrome::GlassButton *BtnCommit = nullptr;
    QColorDialog *clr = nullptr;
    TToolStrip *Strip = nullptr;

    // The settings texts of the device row the window was opened with (the
    // save keeps their lines it does not write itself).
    QString OpenedParams, OpenedSmsParams;
    // Why the window's values cannot be saved as they stand (a memo or the
    // settings texts longer than the device row keeps, an editor's value
    // that breaks its field's rule: that editor is shown and focused), or
    // empty.
    QString SaveRefusal();

    void BtnCancelClick();
    // Confirms, unless SaveRefusal() refuses: then that is told and the
    // window stays open with everything typed.
    void BtnCommitClick();
    void BtnGeneralBackgroundClick();
    void BtnGeneralFontClick();

protected:
    bool event(QEvent *e) override;

private:
    void buildBasics(QWidget *page);
    void buildAnalog(QWidget *page);
    void buildDigital(QWidget *page);
    void buildIntervals(QWidget *page);
    void buildReports(QWidget *page);
    void buildEvents(QWidget *page);
    void buildService(QWidget *page);
    void bindRules();
    void translate();
    void fillDayList();
    bool pickColor(QColor &colour);
};

extern TFnaprava *Fnaprava;

} // namespace flotar
