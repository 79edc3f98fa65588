#pragma once
// Point import window "Uvozi": appends the points of a ";"-separated text file
// (pointimport.h) to the positions of the layer loaded in the layer window,
// which keeps, shows and saves them like points entered by hand.
//
// Created hidden at start-up; the layer window's "uvozi >>" shows it. It
// closes after a finished import, after one message listing the lines that
// could not be imported; a missing file or a header naming no field is
// reported and the window stays open. The file name stays for the next import.
// Main thread only.
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace flotar {

namespace chrome {
class GlassButton;
}

class TClientDataSet;
class TToolStrip;

class Tfuvoz : public QWidget
{
    Q_OBJECT
public:
    explicit Tfuvoz(QWidget *parent = nullptr);

    // ---- seams (tests replace them) ---------------------------------------
    // The dataset the points go to; unset: the positions of the layer loaded
    // in the layer window. None: "napaka: ni izbrane plasti", nothing imported.
    std::function<TClientDataSet *()> Target;
    // A plain message box.
    std::function<void(const QString &text)> ShowMessage;

    // edat := the program folder.
    void FormCreate();
    // "uvozi": the import of edat's file.
    void EzRgnBtn4Click();
    // The browse button of edat: a ".csv" or ".txt" file.
    void edatButtonClick();

    // ---- controls ----------------------------------------------------------
    TToolStrip *TopStrip = nullptr;
    QLabel *Label1 = nullptr;          // "CSV datoteka"
    QLineEdit *edat = nullptr;
    QToolButton *edatButton = nullptr; // browse
    chrome::GlassButton *EzRgnBtn4 = nullptr; // "uvozi"

private:
    void buildLayout();
    TClientDataSet *target() const;
};

extern Tfuvoz *fuvoz;

} // namespace flotar
