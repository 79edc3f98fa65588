#include "ferr.h"

#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "debuglog.h"
#include "langhooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace flotar {

namespace {

bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

} // namespace

Tferr *Ferr = nullptr;
std::function<void()> Tferr::ReloadMapHook;

Tferr::Tferr(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("ferr"));
    setWindowTitle(QStringLiteral("Flotar"));
    setFixedSize(332, 231);

    AdvShaper1 = new chrome::Shaper(this);
    AdvShaper1->setObjectName(QStringLiteral("AdvShaper1"));
    AdvShaper1->loadLogo(appPath(QStringLiteral("logo2.bmp")));

    lver = new QLabel(QStringLiteral("info"), this);
    lver->setObjectName(QStringLiteral("lver"));
    lver->setGeometry(200, 9, 96, 18);
    lver->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lver->setStyleSheet(QStringLiteral("color: white;"));

    btnclose = new chrome::CloseButton(this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    btnclose->setGeometry(width() - 30, 8, 20, 20);

    Lc = new QLabel(this);
    Lc->setObjectName(QStringLiteral("Lc"));
    Lc->setGeometry(16, 44, 300, 22);
    Lc->setAttribute(Qt::WA_TranslucentBackground);
    QFont tf = Lc->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.15);
    Lc->setFont(tf);
    Lc->setStyleSheet(QStringLiteral("color: #1d3f6b;"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(16, 70, 300, 108);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: silver; color: black; padding: 4px; }"));

    Ppostanki = new chrome::BusySpinner(this);
    Ppostanki->setObjectName(QStringLiteral("Ppostanki"));
    Ppostanki->setGeometry(18, 188, 32, 32);
    Ppostanki->hide();

    BtnReloadMap = new chrome::GlassButton(QStringLiteral("obnovi karto"), this);
    BtnReloadMap->setObjectName(QStringLiteral("BtnReloadMap"));
    BtnReloadMap->setGeometry(112, 190, 108, 28);
    BtnReloadMap->setHoverShine(chrome::fromWinColor(chrome::kShineLightGrey));

    BtnHide = new chrome::GlassButton(QStringLiteral("zapri"), this);
    BtnHide->setObjectName(QStringLiteral("BtnHide"));
    BtnHide->setGeometry(228, 190, 88, 28);
    BtnHide->setHoverShine(chrome::fromWinColor(chrome::kShineLightGrey));

    connect(BtnHide, &QAbstractButton::clicked, this, &QWidget::close);
    connect(btnclose, &QAbstractButton::clicked, this, &QWidget::close);
    connect(BtnReloadMap, &QAbstractButton::clicked, this, [] {
        if (ReloadMapHook)
            ReloadMapHook();
    });
}

Tferr::~Tferr()
{
    if (Ferr == this)
        Ferr = nullptr;
}

void Tferr::showerror(const QString &title, const QString &message, bool withReload, bool withSpinner,
                      const QString &key)
{
    if (!Ferr)
        Ferr = new Tferr(nullptr);
    Ferr->display(title, message, withReload, withSpinner, key);
}

void Tferr::shownotice(const QString &title, const QString &message, const QString &key)
{
    if (!Ferr)
        Ferr = new Tferr(nullptr);
    if (Ferr->isVisible() || !Ferr->m_notices.isEmpty()) {
        Ferr->m_notices.append({title, message, key});
        return;
    }
    Ferr->display(title, message, false, false, key);
}

void Tferr::showNextNotice()
{
    if (isVisible() || m_notices.isEmpty())
        return;
    const Notice n = m_notices.takeFirst();
    display(n.title, n.message, false, false, n.key);
}

void Tferr::keepInFront(QWidget *over)
{
    if (!Ferr || !over || over == Ferr || !over->window()->windowHandle())
        return;
    QWindow *parent = over->window()->windowHandle();
    Ferr->winId();
    if (Ferr->windowHandle()->transientParent() != parent) {
        // The window system reads the transient parent when it shows the
        // window: an open one is shown again.
        const bool open = Ferr->isVisible();
        Ferr->m_reshowing = true;
        if (open)
            Ferr->QWidget::hide();
        Ferr->windowHandle()->setTransientParent(parent);
        if (open)
            Ferr->QWidget::show();
        Ferr->m_reshowing = false;
    }
    if (Ferr->isVisible())
        Ferr->raise();
}

void Tferr::display(const QString &title, const QString &message, bool withReload, bool withSpinner,
                 const QString &key)
{
    WriteDebugLog(QStringLiteral("ferr .. showerror..."));
    SkipActivate = true;
    // The language may have changed since the last showing.
    TranslateWindow(this, kErrorWindowTexts);

    Lc->setText(lngFind(QStringLiteral("err"), key, QStringLiteral("Caption"), true).value_or(title));
    Memo1->clear();
    Memo1->setPlainText(lngFind(QStringLiteral("err"), key, QStringLiteral("msg"), true).value_or(message));

    BtnReloadMap->setVisible(withReload);
    Ppostanki->setEnabled(withSpinner);
    Ppostanki->setVisible(withSpinner);

    if (!isVisible()) {
        // (Still active itself only when hidden to be shown modal.)
        if (QWidget *active = QApplication::activeWindow(); active != this)
            m_returnWindow = active;
        m_enterDown = false;
    }
    // A modal window up (the login, a settings window) blocks every window
    // that is not modal over it.
    const QWidget *modal = QApplication::activeModalWidget();
    const bool overModal = modal && modal != this;
    if (overModal)
        makeModal();
    QWidget::show();
    raise();
    BtnHide->raise();
    BtnHide->setFocus();
    if (overModal)
        activateWindow();
}

void Tferr::makeModal()
{
    if (windowModality() != Qt::NonModal)
        return;
    // Modality takes effect when the window is shown again.
    if (isVisible()) {
        m_reshowing = true;
        QWidget::hide();
        m_reshowing = false;
    }
    setWindowModality(Qt::ApplicationModal);
    m_madeModal = true;
}

void Tferr::showerrorModal(const QString &title, const QString &message, const QString &key)
{
    if (!Ferr)
        Ferr = new Tferr(nullptr);
    QPointer<Tferr> w = Ferr;
    w->makeModal();
    w->display(title, message, false, false, key);
    w->activateWindow();
    QEventLoop loop;
    connect(w, &Tferr::closed, &loop, &QEventLoop::quit);
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (w->isVisible())
        loop.exec();
}

void Tferr::showEvent(QShowEvent *e)
{
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QWidget::showEvent(e);
}

void Tferr::closeEvent(QCloseEvent *e)
{
    QWidget::closeEvent(e);
    if (e->isAccepted())
        emit closed();
}

void Tferr::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (m_reshowing)
        return;
    // (The widget side has already deactivated it; the window system has not.)
    const bool wasActive = windowHandle() && QGuiApplication::focusWindow() == windowHandle();
    // Hidden now, so the modal stack has already let it go.
    if (m_madeModal) {
        setWindowModality(Qt::NonModal);
        m_madeModal = false;
    }
    m_enterDown = false;
    // The next notice after the focus has gone back, as if shown anew.
    if (!m_notices.isEmpty())
        QTimer::singleShot(0, this, &Tferr::showNextNotice);
    // Back to where the user was: that window's focus control, which its
    // owner may have changed meanwhile (a failed login: the password).
    QPointer<QWidget> back = m_returnWindow;
    m_returnWindow = nullptr;
    if (wasActive && back && back->isVisible()) {
        back->activateWindow();
        if (QWidget *f = back->focusWidget())
            f->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void Tferr::keyPressEvent(QKeyEvent *e)
{
    if (isEnter(e)) {
        if (!e->isAutoRepeat())
            m_enterDown = true;
        return;
    }
    QWidget::keyPressEvent(e);
}

void Tferr::keyReleaseEvent(QKeyEvent *e)
{
    // Only a key pressed here: the release of the Enter that sent a login
    // lands here when the login fails fast, and must not close its message.
    if (isEnter(e)) {
        if (m_enterDown && !e->isAutoRepeat())
            close();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

} // namespace flotar
