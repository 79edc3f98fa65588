#pragma once
// Window helpers shared by the tool windows: removing the caption bar, the
// read-only question before overwriting a file, and Enter/Up/Escape moving the
// focus between edits. Main thread only. On X11 every program linking these
// tells Qt, as each window is mapped, the place the window manager gave it
// (Qt may otherwise keep a place the window never had, and pop-ups placed by
// it open far from their controls).
#include "utils.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace flotar {

// A new control (or window part) with its object name, the name the
// window's design gives it: the language table finds controls by it.
template <class W, class... Args>
W *MakeNamed(const char *name, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)...);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Makes a top-level window that shows a caption frameless. Window sizes come
// from designs that count the caption in the height, so the height shrinks by
// the caption height (the style's PM_TitleBarHeight): the new height is the
// old outer height (with the frame, when the window system told us one) less
// that. Child widgets, and windows without a caption (already frameless,
// popups, tool tips, splash screens, or a customised title without title
// hint), are left alone.
void HideCaptionBar(QWidget *form);

// A Yes/No question in a message box titled ConfirmTitle(); true for Yes.
bool AskYesNo(QWidget *parent, const QString &question);

// Minimizes the application: every shown window of the program goes down
// with the one the user minimized (popups and tool tips aside).
void MinimizeApplication();
// Brings back, in the state each had, the windows the last
// MinimizeApplication took down that are still minimized and still open (a
// window the user closed meanwhile stays closed, also where nothing
// minimized it: X11 without a window manager); the window that came back
// first (the main window, from the taskbar) calls it.
void RestoreMinimizedWindows();

// Makes window a tool window of owner (the main window): from each show on
// a transient of owner while owner is shown, so a window manager keeps it
// above owner, also above a focused owner that fills the screen (stacked
// above every window that is not its own); the user sees the window he
// opened. X11 names a transient only for a dialog, so a plain window becomes
// one, keeping the buttons of its frame. No QObject parent: the window's
// lifetime stays its own. Windows whose type is not a window, dialog or tool
// (popups, tool tips) and window == owner are left alone.
void MakeToolWindowOf(QWidget *window, QWidget *owner);

// Marks the shown window as asking for the user's attention (its taskbar
// entry flashes) without raising or activating it. On X11 the window
// manager is asked directly (_NET_WM_STATE_DEMANDS_ATTENTION): Qt's own
// alert is refused for a window whose transient parent is active and is not
// asked again after the window was hidden. Elsewhere Qt's alert.
void AskAttention(QWidget *window);

// A failure told in a label of the main window's top strip: at most 520
// pixels of it, cut in the middle (a long error would push the strip's other
// lines out), and all of it in the label's hint.
void ShowCutText(QLabel *label, const QString &text);

// CheckFileWritable asking the read-only question in a Yes/No message box.
bool CheckFileWritable(const QString &fileName);

// Keyboard navigation between edits. key is a Qt key code:
//  Enter/Return: focus next when given, enabled and visible;
//  Up: focus previous when given, enabled and visible, unless sender is a
//      combo box (lists use the arrow themselves);
//  Escape: focus previous when given, enabled and visible.
// Answers whether the focus was moved.
bool EditKeyNavigate(int key, QWidget *next, QWidget *previous, QObject *sender);

// The same as an event filter: installed on edit (and owned by it), it moves the
// focus on those keys and then swallows the key press.
class EditKeyNavigator : public QObject
{
    Q_OBJECT
public:
    EditKeyNavigator(QWidget *edit, QWidget *next, QWidget *previous);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> next_;
    QPointer<QWidget> previous_;
};

} // namespace flotar
