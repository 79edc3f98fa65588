#pragma once
// New-message window: one text message for one device's navigation terminal,
// optionally with a position. It checks the input, encodes the position into
// the prefix (gdprefix.h) and hands the message to the messages window's
// writer, which queues it; then it hides. It keeps its inputs between uses.
// Its editors carry their fields' rules (the device and the text those of
// msgout, messagewriter.h; the position rules::Latitude/Longitude): a refused
// send says why and leaves the window open with everything as typed.
#include "messagewriter.h"
#include "textlimit.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace flotar {

namespace chrome {
class GlassButton;
}
class TToolStrip;

class TFSporocilo : public QWidget
{
    Q_OBJECT
public:
    explicit TFSporocilo(QWidget *parent = nullptr);

    static constexpr int kMaxLength = kMessageTextLength;

    // A plain message (tests replace it).
    std::function<void(const QString &text)> ShowMessage;

    // The position prefix of the message being sent; empty without a position.
    QString GdPrefix;

    TToolStrip *TopStrip = nullptr;
    QComboBox *rrr = nullptr;           // device pick: "idnaprava;opis", data idnaprava
    QLineEdit *EMsgDevice = nullptr;
    LimitedTextEdit *emsgcontent = nullptr; // at most kMaxLength characters
    QLabel *Lznakov = nullptr;
    QCheckBox *clok = nullptr;          // "dodaj lokacijo"
    // Checked before a send only with "dodaj lokacijo".
    QLineEdit *elng = nullptr;          // latitude
    QLineEdit *elat = nullptr;          // longitude
    QLabel *Llatitude = nullptr, *Llongitude = nullptr;
    chrome::GlassButton *AdvGlassButton1 = nullptr; // "pošlji"
    chrome::GlassButton *BtnCancel = nullptr;       // "prekliči"

    // "pošlji": checks, builds the prefix, hands over, hides.
    void AdvGlassButton1Click();
    // A device picked in rrr: its id and its description as the text.
    void rrrCloseUp();
    // The message text replaced (emptied by an empty text) as one step of its
    // undo: Ctrl+Z brings back what was typed.
    void ReplaceText(const QString &text);
    // The counter of characters left.
    void emsgcontentChange();
    // The coordinates are shown exactly when "dodaj lokacijo" is checked.
    void rgClick();
    // The device pick's items from the main window's device list.
    void FillDevices();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

extern TFSporocilo *FSporocilo;

} // namespace flotar
