#pragma once
// The main window against the stand-in service with its demo fleet, with the
// map window as the history tests have it (a stand-in browser, the page
// counted as loaded), the history period dialog, and the errors, messages
// and opened web addresses recorded.
#include "appconfig.h"
#include "datetime.h"
#include "fchart.h"
#include "fdriverlist.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fset.h"
#include "fsporocila.h"
#include "fstevec.h"
#include "fzgodovina.h"
#include "gislayervector.h"
#include "gisviewer.h"
#include "weblink.h"
#include "mapwindowfixture.h"
#include "maprastercycle.h"
#include "pumpuntil.h"
#include "radvance.h"
#include "standin.h"
#include "testapp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace flotar {

// The demo's "now": Wednesday 10.12.2025 15:00.
inline const double kDemoNow = toDayCount(QDate(2025, 12, 10), QTime(15, 0));

class MainWindowFixture : public MapWindowFixture
{
protected:
    std::unique_ptr<StandIn> service;
    QList<QUrl> opened;  // what the desktop was asked to open
    bool opens = true;   // the desktop has an opener for it
    const decltype(DesktopOpen) desktopOpen = DesktopOpen;
    double now = kDemoNow;
    std::uint32_t tick = 1000;

    void SetUp() override
    {
        ensureApplication("test_mainwindow");
        service = std::make_unique<StandIn>(QStringLiteral("testaccess"), kDemoNow);
        AppConfig cfg;
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.fallbackHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = service->port;
        cfg.accessCode = service->accessCode;
        cfg.newsUrl = QStringLiteral("novosti.example.com/flotar");
        setAppConfig(cfg);
        DesktopOpen = [this](const QUrl &url, const std::function<void()> &) {
            opened << url;
            return opens;
        };
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        AppDir = home.path() + QLatin1Char('/');
        clocks();
    }

    void TearDown() override
    {
        MapWindowFixture::TearDown();
        // The other windows a test made.
        deleteWindow(Fzgodovina);
        deleteWindow(Fset);
        deleteWindow(fdriverList);
        deleteWindow(radvance);
        deleteWindow(Fstevec);
        deleteWindow(Fsporocila);
        deleteWindow(Fchart);
        DesktopOpen = desktopOpen;
        TFflotar::LoginRunner = nullptr;
        TFflotar::UpdateRunner = nullptr;
        ResetApplicationTerminated();
        AppDir.clear();
        service.reset();
    }

    template <class W>
    static void deleteWindow(W *&window)
    {
        delete window;
        window = nullptr;
    }

    void clocks()
    {
        f->Now = [this] { return now; };
        f->TickCount = [this] { return tick; };
    }

    // The window as the history tests have it: the demo user of DEMO01, the
    // map window, the history period dialog and the first poll loaded.
    void open()
    {
        fillDemoUser(*f->Cusr);
        FEarth1 = new TFEarth1;
        FEarth1->gis->resize(400, 300);
        if (!Fzgodovina)
            Fzgodovina = new TFzgodovina;
        f->t1->Start();
        ASSERT_TRUE(pumpUntil([this] { return f->DevicesLoaded && !f->t1->Running(); }));
    }

    // The program's start instead: the settings of "Flotar.ini", the demo
    // user's login, the first poll. The window made before goes first.
    TFflotar *start()
    {
        TFflotar::LoginRunner = [](TFflotar *w) {
            fillDemoUser(*w->Cusr);
            return true;
        };
        TFflotar::UpdateRunner = [](TFflotar *) { return true; };
        delete Fflotar; // writes its form storage
        f = Fflotar = new TFflotar;
        clocks();
        f->FormCreate();
        pumpUntil([this] { return !f->t1->Running(); });
        return f;
    }

    bool waitHistory()
    {
        return pumpUntil([this] { return !f->t2->Running(); });
    }

    // One grab of the map: the raster and the overlays over it.
    void grab()
    {
        FEarth1->Cycle()->googleTimerTimer();
        FEarth1->googleTimer->stop();
    }

    GisLayerVector *layer(const char *name) const
    {
        return FEarth1->gis->findVectorLayer(QString::fromLatin1(name));
    }

    QStringList historyDevices() const
    {
        QStringList ids;
        const TClientDataSet *czg = FEarth1->czg;
        const int fi = czg->FieldIndex(QStringLiteral("uporabnik"));
        for (int i = 0; i < czg->RecordCount(); ++i)
            if (!ids.contains(czg->TextAt(i, fi)))
                ids << czg->TextAt(i, fi);
        return ids;
    }

    // A left click in the middle of a widget, as the mouse makes it.
    static void click(QWidget *w)
    {
        const QPointF at = QRectF(w->rect()).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }

    static void doubleClick(QWidget *w)
    {
        const QPointF at = QRectF(w->rect()).center();
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(w, &dbl);
    }

    static void hover(QWidget *w, bool in)
    {
        if (in) {
            QEnterEvent e(QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)), w->mapToGlobal(QPointF(1, 1)));
            QApplication::sendEvent(w, &e);
        } else {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(w, &e);
        }
    }

    // Runs body once the modal dialog is up (from inside its event loop).
    static void whenModal(std::function<void()> body)
    {
        QTimer::singleShot(0, [body] {
            if (pumpUntil([] { return QApplication::activeModalWidget() == Fzgodovina; }))
                body();
            else if (Fzgodovina)
                Fzgodovina->reject();
        });
    }
};

} // namespace flotar
