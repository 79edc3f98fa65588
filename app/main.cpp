// The program's main block: creates every window in its order, the main
// window first (its creation runs the whole start-up), then runs the message
// loop unless the start-up asked for the end of the program, and at the end
// releases every window, the last made first. SIGTERM and SIGINT end the
// program as closing the main window does.
#include "appdir.h"
#include "debuglog.h"
#include "demoprobe.h"
#include "ferr.h"
#include "fflotar.h"
#include "programwindows.h"

#include "browserhost.h"

#include "termsignals.h"

#include <QApplication>

using namespace flotar;

namespace {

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
    DemoProbe demoProbe; // off unless the demo names its socket
    initAppDir();
    QApplication::processEvents();

    // 2. The windows, in this order.
    ProgramWindows windows;
    windows.create(Fflotar);
    Fflotar->FormCreate();
    windows.createTheOthers();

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
