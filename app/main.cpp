// The program's main block: creates every window in its order, the main
// window first (its creation runs the whole start-up), then runs the message
// loop unless the start-up asked for the end of the program.
#include "appdir.h"
#include "debuglog.h"
#include "fflotar.h"

#include "fdriverlist.h"
#include "ffilters.h"
#include "fgeslo.h"
#include "fnaprava.h"
#include "fnew.h"
#include "frequest.h"
#include "frminfo.h"
#include "fsearch.h"
#include "fuvoz.h"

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

#include <QApplication>

using namespace flotar;

int main(int argc, char **argv)
{
    // 1. The program's date and time texts ("DD.MM.YYYY", ".", "h:mm",
    // "hh:mm:ss") and its "." decimal point are fixed in the base library's
    // formatters, whatever the system's locale.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("flotar"));
    initAppDir();
    QApplication::processEvents();

    // 2. The windows, in this order.
    Fflotar = new TFflotar;
    Fflotar->FormCreate();
    Fsporocila = new TFsporocila;
    Fleg = new TFleg;
    Fsearch = new TFsearch;
    fdriverList = new TfdriverList;
    fCounter = new TfCounter;
    fAlarm = new TfAlarm;
    Fprofil = new TFprofil;
    QApplication::processEvents();
    radvance = new Tradvance;
    Frequest = new TFrequest;
    FFilters = new TFFilters;
    QApplication::processEvents();
    FEarth1 = new TFEarth1;
    WriteDebugLog(QStringLiteral("create app fearth1..."));
    QApplication::processEvents();
    Fnew = new TFnew;
    WriteDebugLog(QStringLiteral("create app fnew..."));
    Fnaprava = new TFnaprava;
    WriteDebugLog(QStringLiteral("create app fnaprava..."));
    Fgeslo = new TFgeslo;
    Fset = new TFset;
    frmInfo = new TfrmInfo;
    WriteDebugLog(QStringLiteral("create app frminfo..."));
    Fzgodovina = new TFzgodovina;
    Fstevec = new TFstevec;
    Fgraf = new TFgraf;
    WriteDebugLog(QStringLiteral("create app fgraf..."));
    fuvoz = new Tfuvoz;
    FSporocilo = new TFSporocilo;
    Fchart = new TFchart;
    WriteDebugLog(QStringLiteral("create app fchart...create app completed"));

    // 3. The message loop, unless the start-up ended the program.
    int rc = 0;
    if (!ApplicationTerminated()) {
        if (Fflotar->windowState() & Qt::WindowMaximized)
            Fflotar->showMaximized();
        else
            Fflotar->show();
        rc = app.exec();
    }
    delete Fflotar; // writes the form storage
    return rc;
}
