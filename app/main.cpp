// The program's main block: creates every window in its order, the main
// window first (its creation runs the whole start-up), then runs the message
// loop unless the start-up asked for the end of the program, and at the end
// releases every window, the last made first. SIGTERM and SIGINT end the
// program as closing the main window does.
#include "appdir.h"
#include "debuglog.h"
#include "fdebug.h"
#include "ferr.h"
#include "fflotar.h"
#include "flng.h"
#include "formutils.h"

#include "fdriverlist.h"
#include "ffilters.h"
#include "fgeslo.h"
#include "fnaprava.h"
#include "fnew.h"
#include "frequest.h"
#include "frminfo.h"
#include "fsearch.h"
#include "fuvoz.h"

#include "browserhost.h"
#include "fearth1.h"
#include "fleg.h"
#include "fset.h"

#include "fchart.h"
#include "fcounter.h"
#include "fgraf.h"
#include "fprofil.h"
#include "fstevec.h"
#include "fzgodovina.h"
#include "radvance.h"

#include "falarm.h"
#include "fsporocila.h"
#include "fsporocilo.h"

#include "termsignals.h"

#include <QApplication>

#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

using namespace flotar;

namespace {

// The windows of the main block in the order of their creation; released in
// the reverse order at the end.
class Windows
{
public:
    template <class W>
    void create(W *&var)
    {
        var = new W;
        adopt(var);
        // A window the user opens from the main window comes above it; the
        // map window docks into the main window.
        if constexpr (!std::is_same_v<W, TFflotar> && !std::is_same_v<W, TFEarth1>)
            MakeToolWindowOf(var, Fflotar);
    }
    // A window made elsewhere (the main window's start-up makes some); the
    // variable is read at release time, so one made again later is released too.
    template <class W>
    void adopt(W *&var)
    {
        m_release.push_back([&var] { delete std::exchange(var, nullptr); });
    }
    void releaseAll()
    {
        while (!m_release.empty()) {
            m_release.back()();
            m_release.pop_back();
        }
    }

private:
    std::vector<std::function<void()>> m_release;
};

// SIGTERM or SIGINT: as the main window's close button once the window runs
// (timers off, the settings saved, the workers let go, the message loop
// left). During the start-up nothing of the user's has changed yet: its waits
// (the login, the update, the first map page) are left at once and the
// program ends without entering the message loop.
void endOnSignal(int signo)
{
    WriteDebugLog(QStringLiteral("flotar .. end on signal %1...").arg(signo));
    if (Fflotar && Fflotar->isVisible()) {
        Fflotar->btncloseClick();
        return;
    }
    ApplicationTerminate();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    // 1. The program's date and time texts ("DD.MM.YYYY", ".", "h:mm",
    // "hh:mm:ss") and its "." decimal point are fixed in the base library's
    // formatters, whatever the system's locale.
    useSoftwareBrowserRendering(); // before the application object
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("flotar"));
    TerminationSignals endSignals(endOnSignal);
    initAppDir();
    QApplication::processEvents();

    // 2. The windows, in this order.
    Windows windows;
    windows.create(Fflotar);
    Fflotar->FormCreate();
    windows.adopt(fdebug);
    windows.adopt(Flng);
    windows.adopt(Ferr);
    MakeToolWindowOf(fdebug, Fflotar);
    MakeToolWindowOf(Flng, Fflotar);
    windows.create(Fsporocila);
    windows.create(Fleg);
    windows.create(Fsearch);
    windows.create(fdriverList);
    windows.create(fCounter);
    windows.create(fAlarm);
    windows.create(Fprofil);
    QApplication::processEvents();
    windows.create(radvance);
    windows.create(Frequest);
    windows.create(FFilters);
    QApplication::processEvents();
    windows.create(FEarth1);
    WriteDebugLog(QStringLiteral("create app fearth1..."));
    QApplication::processEvents();
    windows.create(Fnew);
    WriteDebugLog(QStringLiteral("create app fnew..."));
    windows.create(Fnaprava);
    WriteDebugLog(QStringLiteral("create app fnaprava..."));
    windows.create(Fgeslo);
    windows.create(Fset);
    windows.create(frmInfo);
    WriteDebugLog(QStringLiteral("create app frminfo..."));
    windows.create(Fzgodovina);
    windows.create(Fstevec);
    windows.create(Fgraf);
    WriteDebugLog(QStringLiteral("create app fgraf..."));
    windows.create(fuvoz);
    windows.create(FSporocilo);
    windows.create(Fchart);
    WriteDebugLog(QStringLiteral("create app fchart...create app completed"));

    // 3. The message loop, unless the start-up ended the program.
    int rc = 0;
    if (!ApplicationTerminated()) {
        if (Fflotar->windowState() & Qt::WindowMaximized)
            Fflotar->showMaximized();
        else
            Fflotar->show();
        // A message of the start-up (the service's welcome) stays in sight.
        Tferr::keepInFront(Fflotar);
        rc = app.exec();
    }

    // 4. The end: the workers told to stop, then every window released, the
    // last made first (the main window writes its form storage).
    Fflotar->FreeWorkerThreads();
    windows.releaseAll();
    return rc;
}
