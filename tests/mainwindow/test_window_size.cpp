// The main window on a 1280x800 screen: the map page's error texts (the
// history fetch's beside "graf", the poll's in the top strip) and every other
// label that shows a text not known in advance leave their window's minimum
// width as it was, the whole text in the label's hint; and a geometry saved
// larger than the screen (or off it) starts inside the screen.
#include "mainwindowfixture.h"
#include "pumpuntil.h"
#include "testapp.h"

#include "cutlabel.h"
#include "fcounter.h"
#include "ffilters.h"
#include "fzgodovina.h"
#include "langhooks.h"
#include "report.h"
#include "reportdesigner.h"
#include "settingsfile.h"

#include <QHelpEvent>
#include <QScreen>
#include <QTemporaryFile>
#include <QToolTip>

using namespace flotar;

void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A long error of the service: a sentence, a path and a digest that no line
// holds (nowhere to break the digest).
QString longError()
{
    QString path = QStringLiteral("/var/lib/tracking");
    for (int i = 0; i < 40; ++i)
        path += QStringLiteral("/mapa%1").arg(i);
    return QStringLiteral("Timeout expired while the database file ") + path
           + QStringLiteral("/loggps.db was read, SHA-256 ") + QStringLiteral("9f86d081884c7d659a2feaa0c55ad015").repeated(5);
}

class WindowSize : public MainWindowFixture
{
protected:
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The program's start with "Flotar.ini" holding this main window geometry.
    void startSaved(const QRect &saved)
    {
        TFflotar::LoginRunner = [](TFflotar *w) {
            fillDemoUser(*w->Cusr);
            return true;
        };
        TFflotar::UpdateRunner = [](TFflotar *) { return true; };
        delete Fflotar;   // writes its own geometry first
        f = Fflotar = nullptr;
        IniFile &ini = SettingsFile();
        const QString s = QStringLiteral("Fflotar");
        ini.writeInteger(s, QStringLiteral("Left"), saved.x());
        ini.writeInteger(s, QStringLiteral("Top"), saved.y());
        ini.writeInteger(s, QStringLiteral("Width"), saved.width());
        ini.writeInteger(s, QStringLiteral("Height"), saved.height());
        ini.writeInteger(s, QStringLiteral("State"), 0);
        ASSERT_TRUE(SaveSettingsFile());
        f = Fflotar = new TFflotar;
        clocks();
        f->FormCreate();
        pumpUntil([this] { return !f->t1->Running(); });
        f->show();
        QApplication::processEvents();
    }

    static int minimumWidth(QWidget *w)
    {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return w->minimumSizeHint().width();
    }

    // The hint a user gets over the label.
    static QString hintOf(QLabel *label)
    {
        QHelpEvent e(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
        QApplication::sendEvent(label, &e);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }
};

} // namespace

TEST_F(WindowSize, AGeometrySavedOverTheScreenStartsInsideIt)
{
    ASSERT_EQ(screen(), QRect(0, 0, 1280, 800));
    startSaved(QRect(0, 0, 1280, 800));
    const int least = f->minimumSizeHint().width();
    ASSERT_LE(least, 1280);
    struct Case { const char *what; QRect saved, started; };
    const Case cases[] = {
        {"widened past the screen by an error", {0, 0, 1402, 800}, {0, 0, 1280, 800}},
        {"larger both ways, reaching out left", {-60, -20, 1402, 900}, {0, 0, 1280, 800}},
        {"on a second screen that is gone", {2200, 900, 1280, 760}, {0, 40, 1280, 760}},
        {"reaching out right", {300, 10, least, 700}, {1280 - least, 10, least, 700}},
        {"narrower than the window can be", {600, 0, 800, 600}, {1280 - least, 0, least, 600}},
        {"inside", {8, 30, least + 4, 600}, {8, 30, least + 4, 600}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startSaved(c.saved);
        EXPECT_EQ(f->geometry(), c.started);
        EXPECT_TRUE(screen().contains(f->frameGeometry()));
    }
}

TEST_F(WindowSize, AnErrorOnTheMapPageNeverWidensTheWindow)
{
    startSaved(QRect(0, 0, 1280, 800));
    f->SelectedDeviceId = QStringLiteral("1001");
    f->BtnPrikazClick();
    ASSERT_TRUE(waitHistory());
    const int page = minimumWidth(f->TabMap), strip = minimumWidth(f->Panel13), window = minimumWidth(f);
    ASSERT_LE(window, screen().width());

    // the history fetch and the poll answer a long error, over and over
    const QString error = longError();
    service->svc->faults().add({QStringLiteral("GetSqlDataClt"), QStringLiteral("loggps"),
                                service::FaultKind::ErrorText, 0, error, -1});
    service->svc->faults().add({QStringLiteral("GetSqlDataClt"), QStringLiteral("from naprave"),
                                service::FaultKind::ErrorText, 0, error, -1});
    for (int i = 0; i < 2; ++i) {
        f->StartHistoryFetch();
        ASSERT_TRUE(waitHistory());
        f->t1->Start();
        ASSERT_TRUE(pumpUntil([this] { return !f->t1->Running(); }));
    }
    ASSERT_EQ(f->lhist->toolTip(), QueryFailedText(error));
    ASSERT_TRUE(f->lrefresh->toolTip().startsWith(QueryFailedText(error)));
    EXPECT_EQ(minimumWidth(f->TabMap), page);
    EXPECT_EQ(minimumWidth(f->Panel13), strip);
    EXPECT_EQ(minimumWidth(f), window);
    EXPECT_TRUE(screen().contains(f->frameGeometry()));
    EXPECT_EQ(hintOf(f->lhist), QueryFailedText(error));

    // the next good answer: still inside, and saved so
    service->svc->faults().clear();
    f->StartHistoryFetch();
    ASSERT_TRUE(waitHistory());
    EXPECT_TRUE(f->lhist->text().startsWith(QStringLiteral("L: 1001 "))) << f->lhist->text().toStdString();
    ASSERT_TRUE(f->fs.save());
    EXPECT_LE(SettingsFile().readInteger(QStringLiteral("Fflotar"), QStringLiteral("Width"), 0), screen().width());
}

// Every label of a window that shows a text not known in advance (an error,
// a file name, an address, a name the user typed): a long one leaves the
// window's minimum width as it was, and a label of one line shows the whole
// text in its hint.
TEST_F(WindowSize, ALongTextInALabelNeverWidensItsWindow)
{
    startSaved(QRect(0, 0, 1280, 800));
    Fzgodovina = new TFzgodovina;
    FFilters = new TFFilters;
    fCounter = new TfCounter;
    report::Report rep;
    report::ReportDesigner designer(rep, QString());
    struct Case { QWidget *window; QLabel *label; };
    const Case cases[] = {
        {f, f->lrefresh},   {f, f->lhist},       {f, f->Lpartner},   {f, f->Laddress},
        {f, f->Lpost},      {f, f->Lcountry},    {f, f->Lpage},      {f, f->LInfoWeb1},
        {f, f->LInfoWeb2},  {f, f->Eidnaprava},  {f, f->lerr},       {f, f->iurni},
        {Fzgodovina, Fzgodovina->lerr}, {FFilters, FFilters->lfilter}, {fCounter, fCounter->lerr},
        {&designer, designer.status},
    };
    const QString text = longError();
    for (const Case &c : cases) {
        SCOPED_TRACE((c.window->objectName() + QLatin1Char('.') + c.label->objectName()).toStdString());
        c.window->show();
        c.label->setVisible(true);
        const int before = minimumWidth(c.window);
        c.label->setToolTip(QString());
        c.label->setText(text);
        EXPECT_EQ(minimumWidth(c.window), before);
        if (!c.label->wordWrap()) {
            EXPECT_TRUE(chrome::cuttext::isCut(c.label));
            EXPECT_EQ(hintOf(c.label), text);
        } else {
            // the path broken where it does not fit: all of it in the height
            const QFontMetrics fm = c.label->fontMetrics();
            EXPECT_GE(c.label->heightForWidth(200), fm.horizontalAdvance(text) / 200 * fm.height());
        }
        c.window->hide();
    }
}

// The screen of a 1280x800 desktop.
int main(int argc, char **argv)
{
    QTemporaryFile config(QDir::tempPath() + QStringLiteral("/flotar-screen-XXXXXX.json"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if ((platform.isEmpty() || platform == "offscreen") && config.open()) {
        config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }
    ensureApplication("test_window_size");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
