// A window restored from "Flotar.ini" under a window manager that frames it
// (openbox on a virtual X display): the saved rectangle is the window's
// inside, and its frame, title bar and all, starts inside the screen, also
// when it was saved at the screen's top or as large as the screen. Skipped,
// with a message, without Xvfb, openbox, xprop, xwininfo or xdotool.
#include "programfolder.h"
#include "pumpuntil.h"
#include "xdesktop.h"

#include "formstorage.h"
#include "settingsfile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

using namespace flotar;
using namespace flotar::xdesktop;

namespace {

struct RestoredWindow : ::testing::Test
{
    static void SetUpTestSuite() { startDesktop(true); }
    static void TearDownTestSuite() { desktop->stopWm(); }

    QTemporaryDir home;

    void SetUp() override
    {
        FLOTAR_DESKTOP_READY(true);
        useProgramFolder(home);
    }
    void TearDown() override { resetAppDirForTests(); }

    static void save(const QRect &r)
    {
        IniFile &ini = SettingsFile();
        const QString s = QStringLiteral("Okno");
        ini.writeInteger(s, QStringLiteral("Left"), r.x());
        ini.writeInteger(s, QStringLiteral("Top"), r.y());
        ini.writeInteger(s, QStringLiteral("Width"), r.width());
        ini.writeInteger(s, QStringLiteral("Height"), r.height());
        ini.writeInteger(s, QStringLiteral("State"), 0);
    }
};

} // namespace

TEST_F(RestoredWindow, ItsFrameStartsInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *what;
        QRect saved;
    } cases[] = {
        {"as large as the screen", screen},
        {"at the screen's top left", {screen.left(), screen.top(), 500, 300}},
        {"reaching out at the bottom right", {screen.right() - 300, screen.bottom() - 200, 500, 300}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        save(c.saved);
        QWidget w;
        TFormStorage fs(&w, QStringLiteral("Okno"));
        ASSERT_TRUE(fs.restore());
        w.show();
        ASSERT_TRUE(pumpUntil([&] { return w.windowHandle()->isExposed() && !w.windowHandle()->frameMargins().isNull(); }))
            << "openbox drew no frame";
        QString seen;
        const bool inside = pumpUntil([&] {
            const QRect frame = w.windowHandle()->frameGeometry();
            seen = QStringLiteral("frame %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
            return screen.contains(frame);
        });
        EXPECT_TRUE(inside) << seen.toStdString();
        // the saved size kept where it fits with the frame
        const QMargins m = w.windowHandle()->frameMargins();
        if (c.saved.width() + m.left() + m.right() <= screen.width()
            && c.saved.height() + m.top() + m.bottom() <= screen.height()) {
            EXPECT_EQ(w.size(), c.saved.size());
        }
    }
}
