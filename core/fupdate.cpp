/*
 * Runs the program update in a frameless 400×236 window that centres itself on its screen when
 * shown. A start-up run goes through RunStartupUpdate: WebUpdate runs on the t1 worker, and each
 * status, progress step, restart question and text request crosses to the main thread through
 * Synchronize. Meanwhile a local event loop waits until OnTerminate ends it. A manual check
 * (BtnCheckClick) runs WebUpdate in the main thread instead, installing through runInMainThread
 * once the user agrees. While such a check runs, m_checking makes closeEvent only hide the window,
 * and the close happens when the check returns. A blocked update reaches blockedText through
 * m_blocked and m_blockedPath, which the worker writes through Synchronize.
 */
#include "fupdate.h"

#include "appconfig.h"
#include "appdir.h"
#include "appflags.h"
#include "bmdthread.h"
#include "chrome.h"
#include "cutlabel.h"
#include "debuglog.h"
#include "langhooks.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace flotar {

namespace {

// The update's refusals, from the language table (main thread only).
QString updateText(const QString &name, const QString &builtin)
{
    return lngConst(QStringLiteral("FUpdate"), name, QString(), builtin);
}

} // namespace

TFUpdate::TFUpdate(QWidget *parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FUpdate"));
    setWindowTitle(QStringLiteral("Posodabljanje"));
    setFixedSize(400, 236);

    m_settings.baseUrl = appConfig().updateUrl;
    m_settings.programDir = appDir();
    m_settings.updateDir = appPath(QStringLiteral("tmp"));
    m_settings.currentVersion = AppVersion;
    // The running executable; RestartProgram starts it again after an update.
    m_settings.programFile = QCoreApplication::applicationFilePath();

    AdvShaper1 = new chrome::Shaper(this);
    AdvShaper1->setObjectName(QStringLiteral("AdvShaper1"));
    AdvShaper1->loadLogo(appPath(QStringLiteral("logo2.bmp")));

    LCaption = new QLabel(QStringLiteral("Posodabljanje"), this);
    LCaption->setObjectName(QStringLiteral("LCaption"));
    LCaption->setGeometry(200, 8, 160, 20);
    LCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LCaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    btnclose = new chrome::CloseButton(this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    // width() is already 400 from setFixedSize, so the button sits at x = 370, 10 pixels from the
    // right edge.
    btnclose->setGeometry(width() - 30, 8, 20, 20);

    pr = new chrome::BusySpinner(this);
    pr->setObjectName(QStringLiteral("pr"));
    pr->setGeometry(20, 56, 40, 40);
    // Shown only while an update runs: through t1's OnStart and OnTerminate, or around wup.run()
    // in runInMainThread.
    pr->hide();

    Memo1 = new chrome::CutLabel(this);   // a path in a status: the whole of it in the hint
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(72, 48, 308, 84);
    Memo1->setWordWrap(true);
    Memo1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Memo1->setStyleSheet(QStringLiteral("color: #1d2d3d;"));

    P = new QProgressBar(this);
    P->setObjectName(QStringLiteral("P"));
    P->setGeometry(20, 144, 360, 16);
    // The initial scale; wupFileProgress replaces the maximum for each file.
    P->setRange(0, 100);
    P->setValue(0);
    P->setTextVisible(false);

    BtnCheck = new chrome::GlassButton(QStringLiteral("preveri"), this);
    BtnCheck->setObjectName(QStringLiteral("BtnCheck"));
    BtnCheck->setGeometry(20, 184, 96, 30);
    BtnRecover = new chrome::GlassButton(QStringLiteral("obnovi aplikacijo"), this);
    BtnRecover->setObjectName(QStringLiteral("BtnRecover"));
    BtnRecover->setGeometry(124, 184, 150, 30);
    btnExit = new chrome::GlassButton(QStringLiteral("zapri"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setGeometry(284, 184, 96, 30);
    for (chrome::GlassButton *b : {BtnCheck, BtnRecover, btnExit})
        b->setHoverShine(chrome::fromWinColor(chrome::kShineLightGrey));

    connect(BtnCheck, &QAbstractButton::clicked, this, &TFUpdate::BtnCheckClick);
    connect(BtnRecover, &QAbstractButton::clicked, this, &TFUpdate::dxButton1Click);
    // Both buttons go through close(), so closeEvent's deferral during a check applies to each.
    connect(btnExit, &QAbstractButton::clicked, this, &QWidget::close);
    connect(btnclose, &QAbstractButton::clicked, this, &QWidget::close);

    // The questions, messages and the restart are called only through these members, so replacing
    // one changes the behaviour of every update path.
    AskYesNo = [this](const QString &q) {
        return QMessageBox::question(this, QStringLiteral("Flotar"), q, QMessageBox::Yes | QMessageBox::No)
               == QMessageBox::Yes;
    };
    ShowMessage = [this](const QString &t) { QMessageBox::information(this, QStringLiteral("Flotar"), t); };
    RestartProgram = [this] {
        // mid(1) drops the program name, passing the new process the same arguments this one got.
        QProcess::startDetached(m_settings.programFile, QCoreApplication::arguments().mid(1));
    };

    t1 = new TBMDThread(this);
    t1->setObjectName(QStringLiteral("t1"));
    // RunStartupUpdate wraps OnTerminate for the length of its run and puts this handler back
    // afterwards.
    t1->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { pr->show(); };
    t1->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { pr->hide(); };

    TranslateWindow(this, kUpdateTexts);
    QCoreApplication::processEvents();
    WriteDebugLog(QStringLiteral("fupdate .. end.create..."));
}

TFUpdate::~TFUpdate() = default;

void TFUpdate::showEvent(QShowEvent *e)
{
    // Places the rect's centre on the screen's available centre: with a 1920×1040 available area
    // at (0,0), (959,519) − (199,117) puts the window at (760,402).
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QWidget::showEvent(e);
}

void TFUpdate::wupStatus(const QString &text, int errorCode, int statusCode)
{
    // processEvents repaints the status but can also run a close that deletes this window, hence
    // the guard.
    QPointer<TFUpdate> self(this);
    QCoreApplication::processEvents();
    if (!self)
        return; // closed meanwhile (the manual update goes with its window)
    // For text "x", error 0 and status 2 the memo reads "x,Code:2,errcode:0".
    Memo1->setText(text + QStringLiteral(",Code:") + QString::number(statusCode) + QStringLiteral(",errcode:")
                   + QString::number(errorCode));
}

void TFUpdate::wupFileProgress(const QString &, qint64 size, qint64 position)
{
    // progress bars count in int: scale big files
    const int shift = size > 0x7fffffff ? 10 : 0;
    P->setMaximum(int(size >> shift));
    P->setValue(int(position >> shift));
}

bool TFUpdate::wupAppRestart()
{
    m_tag = 1;
    const bool allow = AskYesNo(
        updateText(QStringLiteral("updrestart"), QStringLiteral("Flotar je nadgrajen in se mora ponovno zagnati?")));
    // The caller gets the user's answer whether or not a restart routine is set.
    if (allow && RestartProgram)
        RestartProgram();
    return allow;
}

bool TFUpdate::RunStartupUpdate()
{
    // Cleared so that a previous run's block is not reported again.
    m_blocked = WebUpdate::NotBlocked;
    QCoreApplication::processEvents();
    // A copy goes to the worker, so the worker reads none of this window's members.
    const WebUpdate::Settings settings = m_settings;
    t1->OnExecute = [this, settings](TBMDThread *, TBMDExecuteThread *worker, TBMDRequest &) {
        WebUpdate wup(settings);
        wup.OnStatus = [this, worker](const QString &text, int err, int code) {
            worker->Synchronize([=](TBMDThread *) { wupStatus(text, err, code); });
        };
        // Progress arrives per chunk but only whole-percent changes are passed on: with size 1000,
        // positions 10 to 19 all give 1%, so only the first is shown. A size of 0 counts as 100%.
        int lastPercent = -1;
        wup.OnFileProgress = [this, worker, &lastPercent](const QString &file, qint64 size, qint64 pos) {
            const int percent = size > 0 ? int(pos * 100 / size) : 100;
            if (percent == lastPercent)
                return;
            lastPercent = percent;
            worker->Synchronize([=](TBMDThread *) { wupFileProgress(file, size, pos); });
        };
        wup.OnAppRestart = [this, worker] {
            bool allow = false;
            // allow is read right after the call, which relies on Synchronize having run the call
            // by the time it returns.
            worker->Synchronize([this, &allow](TBMDThread *) { allow = wupAppRestart(); });
            return allow;
        };
        wup.OnText = [worker](const QString &name, const QString &builtin) {
            QString text;
            worker->Synchronize([&](TBMDThread *) { text = updateText(name, builtin); });
            return text;
        };
        wup.run();
        WriteDebugLog(QStringLiteral("fupdate .. doupdate..."));
        // The block reason and path are written on the main thread, where blockedText reads them.
        if (wup.blocked() != WebUpdate::NotBlocked) {
            const WebUpdate::Block why = wup.blocked();
            const QString path = wup.blockedPath();
            worker->Synchronize([this, why, path](TBMDThread *) {
                m_blocked = why;
                m_blockedPath = path;
            });
        }
    };
    QEventLoop loop;
    auto previous = t1->OnTerminate;
    // Chains the handler that was set before, so the spinner still hides, then ends the wait.
    t1->OnTerminate = [&loop, previous](TBMDThread *s, TBMDExecuteThread *w, TBMDRequest &d) {
        if (previous)
            previous(s, w, d);
        loop.quit();
    };
    QPointer<TFUpdate> self(this);
    t1->Start();
    // The loop is only entered while the thread still runs; a run that has already ended is not
    // waited for.
    if (t1->Running())
        loop.exec();
    // Deleted during the wait: no member may be touched, not even to restore OnTerminate.
    if (!self)
        return false;
    t1->OnTerminate = previous;

    // The window closes right after the run: an update that stays off until
    // the user acts is told in a box he answers, once per start.
    if (m_blocked != WebUpdate::NotBlocked && ShowMessage) {
        ShowMessage(blockedText());
        if (!self)
            return false;
    }

    QEventLoop pause;
    QTimer::singleShot(100, &pause, &QEventLoop::quit);
    // A 100 ms local loop lets pending events run before the caller goes on.
    pause.exec();
    return true;
}

QString TFUpdate::blockedText() const
{
    // On Windows a path "dir/a.dll" is shown as "dir\a.dll".
    const QString path = QDir::toNativeSeparators(m_blockedPath);
    if (m_blocked == WebUpdate::JournalUnreadable)
        return updateText(QStringLiteral("updjournalbox"),
                          QStringLiteral("Dnevnika prekinjene namestitve %1 ni mogoče prebrati, zato "
                                         "program ni posodobljen. Preverite datoteke v mapi programa (ali "
                                         "program namestite znova) in dnevnik %1 odstranite; šele nato bo "
                                         "posodabljanje spet mogoče."))
            .arg(path);
    // Any block other than an unreadable journal names both the file and the place it was left at,
    // e.g. "dir\a.dll" and "dir\a.dll.flotar-old".
    return updateText(QStringLiteral("updstuckbox"),
                      QStringLiteral("Stare datoteke %1 ni bilo mogoče vrniti na njeno mesto, ostala je "
                                     "kot %2, zato program ni posodobljen. Odpravite vzrok (pravice v "
                                     "mapi programa, mapa na mestu datoteke) in program znova zaženite: "
                                     "zagon jo vrne sam."))
        .arg(path, path + QStringLiteral(".flotar-old"));
}

void TFUpdate::runInMainThread()
{
    // No thread here: the callbacks call the window directly, and only wupStatus's processEvents
    // keeps the window responsive during the run.
    WebUpdate wup(m_settings);
    wup.OnStatus = [this](const QString &text, int err, int code) { wupStatus(text, err, code); };
    wup.OnFileProgress = [this](const QString &file, qint64 size, qint64 pos) { wupFileProgress(file, size, pos); };
    wup.OnAppRestart = [this] { return wupAppRestart(); };
    wup.OnText = updateText;
    pr->show();
    wup.run();
    pr->hide();
}

void TFUpdate::closeEvent(QCloseEvent *e)
{
    // A check or an update waits for the network (or the user) in a loop of
    // its own, where this close is taken: the window only hides now and
    // closes when the run is over, so the run never outlives it.
    if (m_checking) {
        m_closeWhenDone = true;
        hide();
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TFUpdate::BtnCheckClick()
{
    WriteDebugLog(QStringLiteral("fupdate .. nova verzija..."));
    if (t1->Running() || m_checking) {
        // one run at a time: two would install the same files at once (the
        // buttons stay live while a check waits for the network)
        wupStatus(updateText(QStringLiteral("updbusy"), QStringLiteral("Posodabljanje že poteka")), WebUpdate::ErrNone,
                  WebUpdate::StConnecting);
        return;
    }
    // Set around the check so that a close taken inside it only hides the window; the real close
    // happens once the check returns.
    m_checking = true;
    checkAndOffer();
    m_checking = false;
    if (m_closeWhenDone)
        close();   // deferred delete: this stays valid until the caller returns
}

void TFUpdate::checkAndOffer()
{
    WebUpdate wup(m_settings);
    wup.OnStatus = [this](const QString &text, int err, int code) { wupStatus(text, err, code); };
    wup.OnText = updateText;
    bool newer = false;
    // Any result other than NoUpdate ends here, as does a close taken during the check, which
    // stops the offer from asking a user who has already left.
    if (wup.check(&newer) != WebUpdate::NoUpdate || m_closeWhenDone)
        return;   // the status text says why, or the user has left
    if (!newer) {
        ShowMessage(updateText(QStringLiteral("updnone"), QStringLiteral("Nova verzija ni na voljo")));
        return;
    }
    if (AskYesNo(updateText(QStringLiteral("updask"),
                            QStringLiteral("Nova verzija JE na voljo? Želite nadgraditi program Flotar?"))))
        runInMainThread();
}

void TFUpdate::dxButton1Click()
{
    QString error;
    // A temporary WebUpdate clears the record of the last update; a failure shows the returned
    // error after the fixed text.
    if (!WebUpdate(m_settings).clearLastUpdate(&error)) {
        ShowMessage(updateText(QStringLiteral("updrecover"), QStringLiteral("Error on recovery request ")) + error);
        return;
    }
    // Goes through BtnCheckClick, so the one-run-at-a-time check and the deferred close apply here
    // too.
    BtnCheckClick();
}

} // namespace flotar
