#pragma once
// The error window: a small shaped window, on top of the others and not
// blocking them, that shows a title and a message named by a key. The
// language table may hold a translation of both (form "err", control = key,
// property "Caption" for the title and "msg" for the message, letter case
// counting); otherwise the caller's texts are shown. It can also show a busy
// spinner and the button "obnovi karto", which rebuilds the map page.
// The main window creates the one instance (Ferr) before the login; every
// caller uses Tferr::showerror. Main thread only.
//
// Shown while a modal window is up (the login, a settings window), the error
// window is made modal over it for as long as it is open: otherwise the modal
// window would block it and it could be neither closed nor moved. Closed by
// the user, it gives the focus back to the window that was active when it
// opened, to the control that window had (or was given meanwhile).
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;

namespace flotar {

namespace chrome {
class BusySpinner;
class CloseButton;
class GlassButton;
class Shaper;
} // namespace chrome

class Tferr : public QWidget
{
    Q_OBJECT
public:
    explicit Tferr(QWidget *parent = nullptr);
    ~Tferr() override;

    // Shows title and message (or their translations for key) in the one
    // window, with the map-reload button and the spinner as asked; replaces
    // whatever the window showed. Creates Ferr when it does not exist yet.
    static void showerror(const QString &title, const QString &message, bool withReload, bool withSpinner,
                          const QString &key);

    // The same, but waits (keeping the events going, other windows blocked)
    // until the user has closed the window. For messages that must be read
    // before the program ends.
    static void showerrorModal(const QString &title, const QString &message, const QString &key);

    // The same for a notice of the program's own (a file it could not
    // read): while the window shows another message, the notice waits until
    // the user has closed that one, so neither replaces the other.
    static void shownotice(const QString &title, const QString &message, const QString &key);

    // Makes the window a transient of over (the main window, once shown)
    // and puts it above over when it is open: where no window manager keeps
    // the window on top, and where one keeps a focused window that fills the
    // screen above every window but its transients.
    static void keepInFront(QWidget *over);

    // Run by "obnovi karto": rebuilds the map page (set by the map window).
    static std::function<void()> ReloadMapHook;

    // The controls, by their layout names.
    QLabel *Lc = nullptr;
    QLabel *lver = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    chrome::BusySpinner *Ppostanki = nullptr;
    chrome::GlassButton *BtnReloadMap = nullptr;
    chrome::GlassButton *BtnHide = nullptr;
    chrome::CloseButton *btnclose = nullptr;
    chrome::Shaper *AdvShaper1 = nullptr;

signals:
    void closed();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void makeModal();
    void display(const QString &title, const QString &message, bool withReload, bool withSpinner, const QString &key);

    void showNextNotice();

    struct Notice
    {
        QString title, message, key;
    };
    QList<Notice> m_notices;          // waiting for the open message to close
    QPointer<QWidget> m_returnWindow; // active when the window opened
    bool m_madeModal = false;         // modal only while open
    bool m_enterDown = false;         // Enter went down in this window
    bool m_reshowing = false;         // hidden only to be shown modal
};

// The one instance; created by the main window (or by the first showerror).
extern Tferr *Ferr;

} // namespace flotar

using flotar::Ferr;
using flotar::Tferr;
