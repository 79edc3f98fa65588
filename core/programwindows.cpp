/*
 * Creates every secondary window of the program once the main window's start-up has finished. Each
 * window is registered with ProgramWindows so that releaseAll deletes it in reverse order. fdebug,
 * Flng and Ferr already exist, so they are adopted rather than created. fdebug and Flng are also
 * made tool windows of Fflotar here. The processEvents calls let pending events run between groups
 * of this long sequence.
 */
#include "programwindows.h"

#include "debuglog.h"
#include "fdebug.h"
#include "ferr.h"
#include "fflotar.h"
#include "flng.h"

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

namespace flotar {

void ProgramWindows::createTheOthers()
{
    // adopt records only the variable, which is read at release time, so it must be registered
    // before anything replaces these windows.
    adopt(fdebug);
    adopt(Flng);
    adopt(Ferr);
    MakeToolWindowOf(fdebug, Fflotar);
    MakeToolWindowOf(Flng, Fflotar);
    create(Fsporocila);
    create(Fleg);
    create(Fsearch);
    create(fdriverList);
    create(fCounter);
    create(fAlarm);
    create(Fprofil);
    QApplication::processEvents();
    create(radvance);
    create(Frequest);
    create(FFilters);
    QApplication::processEvents();
    // create does not make TFEarth1 a tool window of Fflotar, unlike the windows around it.
    create(FEarth1);
    WriteDebugLog(QStringLiteral("create app fearth1..."));
    QApplication::processEvents();
    create(Fnew);
    WriteDebugLog(QStringLiteral("create app fnew..."));
    create(Fnaprava);
    WriteDebugLog(QStringLiteral("create app fnaprava..."));
    create(Fgeslo);
    create(Fset);
    create(frmInfo);
    WriteDebugLog(QStringLiteral("create app frminfo..."));
    create(Fzgodovina);
    create(Fstevec);
    create(Fgraf);
    WriteDebugLog(QStringLiteral("create app fgraf..."));
    create(fuvoz);
    create(FSporocilo);
    create(Fchart);
    WriteDebugLog(QStringLiteral("create app fchart...create app completed"));
}

} // namespace flotar
