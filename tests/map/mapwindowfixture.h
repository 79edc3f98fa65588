#pragma once
// The main window on a temporary program folder, with the map window's browser
// replaced by a fake one and the error and message boxes recorded: the ground
// of the map window's tests.
#include "appconfig.h"
#include "appdir.h"
#include "fakes.h"
#include "fearth1.h"
#include "fflotar.h"
#include "gisviewer.h"
#include "maprastercycle.h"
#include "programfolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace flotar {

class MapWindowFixture : public ::testing::Test
{
protected:
    QTemporaryDir home;
    FakeBrowser *browser = nullptr;   // the latest map window's browser
    QStringList errors, messages;
    QSize browserPicture{400, 330};
    TFflotar *f = nullptr;

    void SetUp() override
    {
        useProgramFolder(home);
        ASSERT_TRUE(QFile::copy(FLOTAR_SOURCE_DIR "/tests/map/fixtures/fixture.htm", home.filePath("mapgd.htm")));
        ASSERT_TRUE(QFile::copy(FLOTAR_SOURCE_DIR "/resources/def.jgw", home.filePath("def.jgw")));
        TFflotar::ErrorHook = [this](const QString &t, const QString &m, const QString &k) {
            errors << t + '|' + m + '|' + k;
        };
        TFflotar::MessageHook = [this](const QString &m) { messages << m; };
        // No map source or geocoder on the network; the rest as the test set it.
        AppConfig config = appConfig();
        config.map.offline = true;
        setAppConfig(config);
        TFEarth1::BrowserFactory = [this](TFEarth1 *, MapPageState &page) {
            MapBrowserParts p;
            auto b = std::make_unique<FakeBrowser>();
            b->page = &page;
            b->picture = QImage(browserPicture, QImage::Format_RGB32);
            b->picture.fill(Qt::white);
            browser = b.get();
            p.browser = std::move(b);
            return p;
        };
        MapReady = false;
        MapDocked = false;
        f = Fflotar = new TFflotar;
        f->PageState.PageLoaded = true; // page builds do not wait here
    }

    // Centres the map once and grabs: the viewer then has the raster, and
    // ToViewer works from here on.
    static void grabAt(TFEarth1 *w, double lat, double lon)
    {
        w->State.CenterLat = lat;
        w->State.CenterLon = lon;
        w->State.ForceRedraw = true;
        w->setmap();
        w->Cycle()->googleTimerTimer();
        w->googleTimer->stop();
        EXPECT_GT(w->gis->layerCount(), 0);
        EXPECT_GT(w->State.RasterZoom, 0);
    }

    // A map window (FEarth1) of 600 x 450, shown, with its first page and a
    // raster centred on the position.
    TFEarth1 *openMap(double lat, double lon)
    {
        TFEarth1 *w = FEarth1 = new TFEarth1;
        w->resize(600, 450);
        w->show();
        w->BtInicClick();
        grabAt(w, lat, lon);
        return w;
    }

    void TearDown() override
    {
        delete Fflotar; // and the docked map window
        Fflotar = nullptr;
        delete FEarth1;
        FEarth1 = nullptr;
        TFflotar::ErrorHook = nullptr;
        TFflotar::MessageHook = nullptr;
        TFEarth1::BrowserFactory = nullptr;
        resetAppDirForTests();
    }
};

} // namespace flotar
