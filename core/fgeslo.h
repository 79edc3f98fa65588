#pragma once
// Password window ("Zamenjava gesla"): the user's name, the old password and
// the new one twice, all shown as "X". It only asks: its Tag tells the
// outcome (1 "potrdi", 0 "izhod" or closed) and the main window checks and
// saves (TFflotar::BtnGesloClick). Created once at start-up; the edits keep
// what was typed until the program ends.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace flotar {

namespace chrome {
class GlassButton;
}
class TDBEdit;
class TToolStrip;

class TFgeslo : public QDialog
{
    Q_OBJECT
public:
    explicit TFgeslo(QWidget *parent = nullptr);

    TToolStrip *TopStrip = nullptr;
    QLabel *Lun = nullptr, *Lg1 = nullptr, *Lg2 = nullptr, *Lg3 = nullptr;
    TDBEdit *Eun = nullptr;      // Cusr.un, read-only
    QLineEdit *g1 = nullptr;     // "Staro geslo"
    QLineEdit *g2 = nullptr;     // "Novo geslo"
    QLineEdit *g3 = nullptr;     // "Ponovi novo geslo"
    chrome::GlassButton *BtnPwChange = nullptr;     // "potrdi": Tag 1
    chrome::GlassButton *AdvGlassButton1 = nullptr; // "izhod": Tag 0

    void BtnPwChangeClick();
    void AdvGlassButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFgeslo *Fgeslo;

} // namespace flotar
