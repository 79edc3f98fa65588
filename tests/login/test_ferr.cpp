// The error window: key look-up with exact case, the caller's texts as fallback,
// buttons and spinner per call, closing, the logo, the modal form.
#include "appflags.h"
#include "chrome.h"
#include "ferr.h"
#include "langhooks.h"
#include "peers.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

using namespace flotar;
using testpeers::TempHome;

namespace {

// Drives the global error window Ferr through its static entry points and checks what it shows and
// how it closes. Each test gets its own program folder and a freshly built window. Afterwards the
// fixture clears the language look-up and the reload hook, both of which are global, so no test
// sees another's callbacks. showerror replaces texts, buttons and spinner on every call,
// shownotice waits behind an open message, and showerrorModal returns only once the window is
// closed.
struct FerrFixture : ::testing::Test
{
    // Members are built before SetUp and destroyed after TearDown, so this program folder exists
    // while the window is built and outlives its deletion.
    TempHome home;
    void SetUp() override
    {
        // Drops any window left by an earlier test; deleting a null pointer does nothing.
        delete Ferr;
        Ferr = new Tferr(nullptr);
    }
    void TearDown() override
    {
        LngLookup = nullptr;
        Tferr::ReloadMapHook = nullptr;
        delete Ferr;
    }
};

} // namespace

TEST_F(FerrFixture, TranslationRowsMatchOnlyWithExactCaseAndEmptyTextsStay)
{
    // err/map_4 translated, err/Main_5 only differs in case, err/login_4 has an empty message
    LngLookup = [](const QString &form, const QString &control, const QString &prop, bool exact) -> std::optional<QString> {
        EXPECT_TRUE(exact);
        if (form != "err")
            return std::nullopt;
        if (control == "map_4" && prop == "Caption") return QString("Information");
        if (control == "map_4" && prop == "msg") return QString("No history");
        if (control == "Main_5" && prop == "Caption") return QString("Replay");
        // An empty QString counts as a found translation, so login_4's message becomes empty. Its
        // title has no row and keeps the caller's text.
        if (control == "login_4" && prop == "msg") return QString();
        return std::nullopt;
    };
    struct Case { const char *key, *title, *message, *wantTitle, *wantMessage; };
    // map_4 takes both translated texts. main_5 finds no row because only Main_5 exists, so both
    // of the caller's texts stay.
    const Case cases[] = {
        {"map_4", "Informacija", "Podatki zgodovine ...", "Information", "No history"},
        {"main_5", "Simulacija", "Simulacija je mogoča le ob pregledovanju zgodovine", "Simulacija",
         "Simulacija je mogoča le ob pregledovanju zgodovine"},
        {"login_4", "Napačen dostop", "Uporabniško ime in/ali geslo ni pravilno", "Napačen dostop", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Tferr::showerror(QString::fromUtf8(c.title), QString::fromUtf8(c.message), false, false, c.key);
        EXPECT_EQ(Ferr->Lc->text(), QString::fromUtf8(c.wantTitle));
        EXPECT_EQ(Ferr->Memo1->toPlainText(), QString::fromUtf8(c.wantMessage));
    }
}

// The two flags of each call set the reload button and the spinner anew, rather than keeping the
// state of the previous call.
TEST_F(FerrFixture, EachCallReplacesTextsButtonsAndSpinner)
{
    int reloads = 0;
    Tferr::ReloadMapHook = [&reloads] { ++reloads; };
    // Reset first so the test can see that showerror sets it.
    SkipActivate = false;
    Tferr::showerror("Napaka inicializacije", "boom", true, true, "map_2");
    EXPECT_TRUE(SkipActivate);
    EXPECT_TRUE(Ferr->isVisible());
    EXPECT_TRUE(Ferr->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(Ferr->isModal());
    EXPECT_TRUE(Ferr->BtnReloadMap->isVisible());
    EXPECT_TRUE(Ferr->Ppostanki->isVisible());
    EXPECT_TRUE(Ferr->Ppostanki->spinning());
    const int step = Ferr->Ppostanki->step();
    // The step counter moving while events are pumped shows that the spinner is animated, not
    // merely visible.
    EXPECT_TRUE(pumpUntil([step] { return Ferr->Ppostanki->step() != step; }));

    // The reload button runs ReloadMapHook once and leaves the window open.
    Ferr->BtnReloadMap->click();
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(Ferr->isVisible()); // the reload leaves the window open

    Tferr::showerror("info", "Ni podatkov za izpis", false, false, "main_4");
    EXPECT_EQ(Ferr->Lc->text(), "info");
    EXPECT_EQ(Ferr->Memo1->toPlainText(), "Ni podatkov za izpis");
    EXPECT_FALSE(Ferr->BtnReloadMap->isVisible());
    EXPECT_FALSE(Ferr->Ppostanki->isVisible());
    EXPECT_FALSE(Ferr->Ppostanki->spinning());
}

// The hide button and the close image each hide the window. Enter closes it only when both its
// press and its release reach the button.
TEST_F(FerrFixture, ClosedByButtonsAndEnterRelease)
{
    Tferr::showerror("a", "b", false, false, "main_4");
    Ferr->BtnHide->click();
    EXPECT_FALSE(Ferr->isVisible());

    Tferr::showerror("a", "b", false, false, "main_4");
    Ferr->btnclose->click();
    EXPECT_FALSE(Ferr->isVisible());

    Tferr::showerror("a", "b", false, true, "main_4");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    // the release of an Enter pressed elsewhere (the one that caused the
    // message) leaves it open
    QApplication::sendEvent(Ferr->BtnHide, &release);
    EXPECT_TRUE(Ferr->isVisible());
    QApplication::sendEvent(Ferr->BtnHide, &press);
    QApplication::sendEvent(Ferr->BtnHide, &release);
    EXPECT_FALSE(Ferr->isVisible());
    // Closing also stops the spinner that this call started.
    EXPECT_FALSE(Ferr->Ppostanki->spinning());
}

// The service's welcome at the start and a notice about a damaged file
// both reach the user: the notice waits until the welcome is closed; a
// notice while nothing is shown comes at once; two notices come in turn.
TEST_F(FerrFixture, NoticeWaitsForTheOpenMessageAndBothAreShown)
{
    const auto texts = [] { return Ferr->Lc->text() + '|' + Ferr->Memo1->toPlainText(); };
    // The two event passes after the click give the window the chance to move on to a queued
    // notice before the test checks it.
    const auto closeAndWait = [] {
        Ferr->BtnHide->click();
        QApplication::processEvents();
        QApplication::processEvents();
    };
    Tferr::showerror("Sistemsko sporočilo", "Dobrodošli v predstavitvi.", false, false, "login_x");
    // Both notices arrive while the welcome is open, so they wait and are shown in the order they
    // came.
    Tferr::shownotice("Alarm", "Datoteke z alarmi ni bilo mogoče prebrati.", "");
    Tferr::shownotice("Alarm", "Druga datoteka.", "");
    EXPECT_EQ(texts(), "Sistemsko sporočilo|Dobrodošli v predstavitvi.");
    closeAndWait();
    ASSERT_TRUE(Ferr->isVisible());
    EXPECT_EQ(texts(), "Alarm|Datoteke z alarmi ni bilo mogoče prebrati.");
    // A notice has no reload button, even where the message before it could have shown one.
    EXPECT_FALSE(Ferr->BtnReloadMap->isVisible());
    closeAndWait();
    ASSERT_TRUE(Ferr->isVisible());
    EXPECT_EQ(texts(), "Alarm|Druga datoteka.");
    closeAndWait();
    EXPECT_FALSE(Ferr->isVisible());

    Tferr::shownotice("Alarm", "Zdaj.", "");
    EXPECT_TRUE(Ferr->isVisible());
    EXPECT_EQ(texts(), "Alarm|Zdaj.");
    // A caller's message still replaces what is shown, as before.
    Tferr::showerror("Informacija", "Podatki zgodovine za izbrane kriterije niso na voljo ...", false, false, "map_4");
    EXPECT_EQ(texts(), "Informacija|Podatki zgodovine za izbrane kriterije niso na voljo ...");
    closeAndWait();
    EXPECT_FALSE(Ferr->isVisible());
}

// With no logo2.bmp in the program folder the background has no logo. A window built after the
// picture is saved draws it.
TEST_F(FerrFixture, LogoDrawnOnlyWhenThePictureExists)
{
    const QImage plain = Ferr->AdvShaper1->backgroundPicture();
    EXPECT_FALSE(Ferr->AdvShaper1->hasLogo());

    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(QColor(255, 0, 255));
    ASSERT_TRUE(logo.save(home.path("logo2.bmp"), "BMP"));
    // The window is rebuilt so the new instance sees the picture just saved.
    delete Ferr;
    Ferr = new Tferr(nullptr);
    ASSERT_TRUE(Ferr->AdvShaper1->hasLogo());
    const QImage withLogo = Ferr->AdvShaper1->backgroundPicture();
    // The 40 by 20 picture covers (14,3) to (53,22): 14+40-1 is 53 and 3+20-1 is 22, so (54,23)
    // lies just outside it.
    EXPECT_EQ(withLogo.pixelColor(14, 3), QColor(255, 0, 255));
    EXPECT_EQ(withLogo.pixelColor(53, 22), QColor(255, 0, 255));
    EXPECT_NE(plain.pixelColor(14, 3), QColor(255, 0, 255));
    EXPECT_NE(withLogo.pixelColor(54, 23), QColor(255, 0, 255));
    // the shape: corners outside the mask, the middle inside
    Tferr::showerror("a", "b", false, false, "x");
    // The window's shape: the corner is cut out by the mask while the middle stays inside.
    EXPECT_FALSE(Ferr->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(Ferr->mask().contains(QPoint(166, 115)));
}

TEST_F(FerrFixture, ModalFormWaitsUntilClosed)
{
    bool wasModal = false;
    QString shown;
    // showerrorModal blocks until the window closes, so a timer queued before the call inspects
    // the window and closes it from inside that wait.
    QTimer::singleShot(100, [&] {
        wasModal = Ferr->isModal();
        shown = Ferr->Memo1->toPlainText();
        Ferr->BtnHide->click();
    });
    Tferr::showerrorModal("Napačen dostop", "Brez prijave ni mogoče nadaljevati", "main_1");
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(shown, "Brez prijave ni mogoče nadaljevati");
    EXPECT_FALSE(Ferr->isVisible());
    // Once closed, the window is no longer modal.
    EXPECT_FALSE(Ferr->isModal());
}

// Hovering a glass button turns its shine from white to light grey, and leaving turns it back.
TEST_F(FerrFixture, GlassButtonsShineLightGreyWhileHovered)
{
    Tferr::showerror("a", "b", true, false, "map_2");
    for (chrome::GlassButton *b : {Ferr->BtnHide, Ferr->BtnReloadMap}) {
        EXPECT_EQ(b->currentShine(), QColor(255, 255, 255));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(b, &enter);
        EXPECT_EQ(b->currentShine(), QColor(0xc0, 0xc0, 0xc0));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(b, &leave);
        EXPECT_EQ(b->currentShine(), QColor(255, 255, 255));
    }
    // fromWinColor reads red from the lowest byte, so 0x0000ff becomes pure red and kShineGrey
    // becomes 0x808080.
    EXPECT_EQ(chrome::fromWinColor(chrome::kShineGrey), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(chrome::fromWinColor(0x0000ff), QColor(255, 0, 0));   // red in the low byte
}
