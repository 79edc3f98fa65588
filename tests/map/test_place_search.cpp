// The place search window over the map window: "najdi" asks the map page
// (a stand-in browser that answers as the shipped page does, or not at all),
// the offline gazetteer behind it, and "pojdi na lokacijo" moves the map and
// marks the hit. Once more with the shipped page in Qt WebEngine.
#include <gtest/gtest.h>

#include "chrome.h"
#include "editablefields.h"
#include "fearth1.h"
#include "fsearch.h"
#include "gislayervector.h"
#include "gisviewer.h"
#include "mapwindowfixture.h"
#include "qtprint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <optional>

using namespace flotar;

namespace {

class PlaceSearch : public MapWindowFixture
{
protected:
    qint64 tickNow = 100000;
    TFEarth1 *w = nullptr;
    TFsearch *s = nullptr;
    int asked = 0; // getPos statements the page got
    // The page's answer to an address: typed positions only, as the shipped
    // page; nullopt: the page stays silent.
    std::function<std::optional<QString>(const QString &script)> page = [](const QString &script) {
        if (script.contains("Atlantida"))
            return std::optional<QString>();
        if (script.contains("kratko"))
            return std::optional<QString>("point()");
        return std::optional<QString>(script.contains("46.05") ? "point(46.05,14.51);" : "point(Not found);");
    };

    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QFile::copy(FLOTAR_BINARY_DIR "/app/places.js", home.filePath("places.js")));
        w = FEarth1 = new TFEarth1;
        // every look at the clock is 50 ms later: a silent page's wait ends soon
        w->TickCount = [this] { return tickNow += 50; };
        w->resize(600, 450);
        w->show();
        w->BtInicClick();
        browser->answer = [this](const QString &script) {
            if (script.contains("getPos(")) {
                ++asked;
                if (const std::optional<QString> a = page(script))
                    f->PageState.PageAnswer = *a;
            }
            return QVariant(QString());
        };
        s = Fsearch = new TFsearch;
        s->show();
    }
    void TearDown() override
    {
        delete Fsearch;
        Fsearch = nullptr;
        MapWindowFixture::TearDown();
    }

    GisLayerVector *position() const { return w->gis->findVectorLayer("position"); }
    // The map where it stands and free.
    void freeMap()
    {
        w->gis->removeLayer("position");
        w->cfix->setOn(false);
        w->State.MapFixed = false;
        w->State.CenterLat = 45.0;
        w->State.CenterLon = 13.0;
    }
};

} // namespace

TEST_F(PlaceSearch, FoundHitsGoThereAndMarkTheSearchedText)
{
    struct Case
    {
        const char *text;
        const char *hit; // empty: nothing found
    };
    const Case cases[] = {
        {"46.05, 14.51", "46.05,14.51"},   // the page's own answer
        {"Celje", "46.2309,15.2604"},      // the gazetteer behind it
        {"Flotarjevo", ""},                // "point(Not found);"
        {"kratko", ""},                    // an answer too short to hold a position
        {"Atlantida", ""},                 // no answer within the wait
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        freeMap();
        s->EsearchPos->setText("old");
        s->esearch->setText(QString::fromUtf8(c.text));
        const qint64 start = tickNow;
        s->btnSearch->click();
        EXPECT_EQ(s->EsearchPos->text(), QString::fromUtf8(c.hit));
        EXPECT_TRUE(s->btnSearch->isEnabled());
        if (QByteArray(c.text) == "Atlantida") {
            EXPECT_GT(tickNow - start, TFEarth1::GeocodeWaitMs);
        }

        browser->scripts.clear();
        s->AdvGlassButton1->click();
        if (!*c.hit) {
            EXPECT_FALSE(position());
            EXPECT_EQ(w->State.CenterLat, 45.0);
            EXPECT_EQ(w->cfix->Tag(), 0);
            continue;
        }
        const QStringList at = QString::fromUtf8(c.hit).split(',');
        EXPECT_EQ(w->State.CenterLat, at[0].toDouble());
        EXPECT_EQ(w->State.CenterLon, at[1].toDouble());
        EXPECT_EQ(w->cfix->Tag(), 1);
        EXPECT_TRUE(browser->scripts.join("").contains("LatLng(" + at[0] + ", " + at[1] + ")"));
        ASSERT_TRUE(position());
        ASSERT_EQ(position()->shapeCount(), 1);
        EXPECT_EQ(position()->shapeAt(0)->fieldText("descr"), QString::fromUtf8(c.text));
        EXPECT_EQ(position()->shapeAt(0)->markerColor(), QColor(255, 0, 0));
        EXPECT_EQ(w->SearchText, QString::fromUtf8(c.hit));
    }
    EXPECT_EQ(asked, int(std::size(cases)));
}

TEST_F(PlaceSearch, TypedHitGoesThereAMalformedOneLeavesTheMarkAsItWas)
{
    s->esearch->setText("skladišče");
    s->EsearchPos->setText("46.05;14.51");
    s->AdvGlassButton1Click();
    EXPECT_EQ(w->State.CenterLat, 46.05);
    EXPECT_EQ(w->State.CenterLon, 14.51);
    ASSERT_TRUE(position());
    EXPECT_EQ(position()->shapeAt(0)->fieldText("descr"), "skladišče");

    // decimal commas give four parts: nothing moves, and the mark keeps its
    // description also when the next raster places it anew
    w->State.CenterLat = 46.0;
    s->esearch->setText("drugje");
    s->EsearchPos->setText("46,05;14,51");
    s->AdvGlassButton1Click();
    EXPECT_EQ(w->State.CenterLat, 46.0);
    w->DrawLocalLayers();
    ASSERT_TRUE(position());
    EXPECT_EQ(position()->shapeAt(0)->fieldText("descr"), "skladišče");
    EXPECT_EQ(w->SearchText, "46.05;14.51");
}

// A hit that is no position on the globe is refused with the reason (its
// latitude or longitude whole), the map stays where it was and the typed hit
// stays; a place with a line break is not asked about. Both fields carry
// their rules.
TEST_F(PlaceSearch, AHitThatIsNoPositionIsRefusedWithItsReasonAndKept)
{
    const QString noPosition = QStringLiteral("ni pozicija: vpišite zemljepisno širino in dolžino, ločeni z vejico "
                                              "ali podpičjem (46.05, 14.51).");
    const struct
    {
        const char *hit;
        QString message;
    } cases[] = {
        {"", "Polje »zadetek« ne sme biti prazno."},
        {"46,05;14,51", "Zadetek »46,05;14,51« " + noPosition},
        {"Ljubljana", "Zadetek »Ljubljana« " + noPosition},
        {"91, 14.5", "Zemljepisna širina 91 ni med -90 in 90 stopinj."},
        {"46.1;-180.00001", "Zemljepisna dolžina -180.00001 ni med -180 in 180 stopinj."},
        {"46.1;2147483648", "Zemljepisna dolžina 2147483648 ni med -180 in 180 stopinj."},
    };
    s->esearch->setText("skladišče");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hit);
        freeMap();
        messages.clear();
        s->EsearchPos->setText(QString::fromUtf8(c.hit));
        s->AdvGlassButton1->click();
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(w->State.CenterLat, 45.0);
        EXPECT_FALSE(position());
        EXPECT_EQ(s->EsearchPos->text(), QString::fromUtf8(c.hit));
    }

    messages.clear();
    const int before = asked;
    s->esearch->setText("Celje\nLjubljana");
    s->btnSearch->click();
    EXPECT_EQ(asked, before);
    EXPECT_EQ(messages, QStringList{"Polje »kraj, naslov« ne sprejme preloma vrstice."});
    EXPECT_EQ(s->esearch->text(), "Celje\nLjubljana");
    EXPECT_TRUE(s->btnSearch->isEnabled());

    EXPECT_TRUE(unruledFields({s}).isEmpty()) << unruledFields({s}).join('\n').toStdString();
}

TEST_F(PlaceSearch, SecondPressDuringTheWaitStartsNoSecondLookUp)
{
    // The page answers 80 ms after it was asked; meanwhile the user presses
    // "najdi" again, and a stray call comes in as well.
    page = [](const QString &) { return std::optional<QString>(); };
    bool disabledMeanwhile = false;
    s->esearch->setText("46.05, 14.51");
    w->TickCount = [this] { return tickNow += 1; };
    QTimer::singleShot(30, s, [this, &disabledMeanwhile] {
        disabledMeanwhile = !s->btnSearch->isEnabled();
        s->btnSearch->click();
        s->btnSearchClick();
    });
    QTimer::singleShot(80, s, [this] { f->PageState.PageAnswer = "point(46.05,14.51);"; });
    s->btnSearch->click();
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s->EsearchPos->text(), "46.05,14.51");
    EXPECT_TRUE(s->btnSearch->isEnabled());
}

TEST_F(PlaceSearch, ToolWindowChromeAndTheMapsSearchButton)
{
    s->hide();
    w->btnSearch->click();
    EXPECT_TRUE(s->isVisible());
    EXPECT_TRUE(s->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(s->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(s->Eloc->isReadOnly() && s->Epos->isReadOnly());
    EXPECT_FALSE(s->EsearchPos->isReadOnly());
    EXPECT_EQ(s->btnSearch->hoverShine(), chrome::fromWinColor(chrome::kShineGrey));
    EXPECT_EQ(s->BtnHideSearch->objectName(), "BtnHideSearch");
    s->BtnHideSearch->click();
    EXPECT_FALSE(s->isVisible());
}

// ---- the shipped page in Qt WebEngine ---------------------------------------------

namespace {

class PlaceSearchOnThePage : public MapWindowFixture
{
protected:
    void SetUp() override
    {
        MapWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (const char *name : {"mapgd.htm", "mapgdl.htm", "flotarmap.js", "world.js", "places.js", "OpenLayers.js"}) {
            QFile::remove(home.filePath(name));
            ASSERT_TRUE(QFile::copy(QStringLiteral(FLOTAR_BINARY_DIR "/app/") + name, home.filePath(name))) << name;
        }
        TFEarth1::BrowserFactory = nullptr; // Qt WebEngine
    }
    void TearDown() override
    {
        delete Fsearch;
        Fsearch = nullptr;
        MapWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(PlaceSearchOnThePage, TypedPositionAndPlaceFoundAnUnknownNameNot)
{
    f->PageState.PageLoaded = false; // the first build waits for the real page
    TFEarth1 *w = FEarth1 = new TFEarth1;
    // The window's clock runs at a thirtieth of real time: its waits for the
    // page (2000 ms for an address) last a minute on a busy machine, and
    // still end as soon as the page answers.
    QElapsedTimer real;
    real.start();
    w->TickCount = [real] { return real.elapsed() / 30; };
    w->resize(600, 450);
    w->show();
    w->BtInicClick();
    ASSERT_TRUE(f->PageState.PageLoaded) << "the page did not announce itself";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    TFsearch *s = Fsearch = new TFsearch;
    s->show();
    const struct
    {
        const char *text, *hit;
    } cases[] = {{"46.05, 14.51", "46.05,14.51"}, {"46.05;14.51", "46.05,14.51"}, {"Celje", "46.2309,15.2604"},
                 {"Flotarjevo", ""}};
    for (const auto &c : cases) {
        s->esearch->setText(QString::fromUtf8(c.text));
        s->btnSearchClick();
        EXPECT_EQ(s->EsearchPos->text(), QString::fromUtf8(c.hit)) << c.text;
    }
    s->esearch->setText("46.05, 14.51");
    s->btnSearchClick();
    s->AdvGlassButton1Click();
    EXPECT_EQ(w->State.CenterLat, 46.05);
    EXPECT_EQ(w->State.CenterLon, 14.51);
    ASSERT_TRUE(w->gis->findVectorLayer("position"));
}

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
