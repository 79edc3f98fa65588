// The program ended by the system (SIGTERM, SIGINT) ends as its main window's
// close does: the settings a user changed in the window (and the language
// editor's column layout, whose window goes before the main window's storage
// is written) are in "Flotar.ini" and the process exits with 0.
#include "pumpuntil.h"

#include "database.h"
#include "demodata.h"
#include "inifile.h"
#include "trackingservice.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iostream>
#include <memory>
#include <signal.h>
#include <sys/types.h>

using namespace flotar;

namespace {

const QString kAccessCode = QStringLiteral("flotartest");

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

// A virtual display with its own number; stopped with the object.
struct VirtualDisplay
{
    std::unique_ptr<QProcess> xvfb;
    QString display;

    bool start()
    {
        // No reset when the last client goes (the probe, each xdotool): a
        // program connecting meanwhile would be refused. Displays of other
        // programs come and go on this machine: one that cannot be reached
        // is given up for a new one.
        for (int attempt = 0; attempt < 3; ++attempt) {
            stop();
            xvfb = std::make_unique<QProcess>();
            xvfb->start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset")});
            if (!xvfb->waitForStarted(60000))
                return false;
            QByteArray out;
            while (!out.contains('\n') && xvfb->waitForReadyRead(60000))
                out += xvfb->readAllStandardOutput();
            bool ok = false;
            const int n = out.trimmed().toInt(&ok);
            if (!ok)
                continue;
            display = QStringLiteral(":%1").arg(n);
            QProcess probe;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), display);
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
            if (probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
                return true;
        }
        return false;
    }
    void stop()
    {
        if (!xvfb)
            return;
        xvfb->terminate();
        if (!xvfb->waitForFinished(5000))
            xvfb->kill();
        xvfb->waitForFinished(5000);
        xvfb.reset();
    }
    ~VirtualDisplay() { stop(); }
};

struct ProgramEnd : ::testing::TestWithParam<int>
{
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "test_app_end";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    QTemporaryDir home, svcDir;
    service::Database db;
    std::unique_ptr<service::TrackingService> svc;
    std::unique_ptr<service::ServiceHost> host;
    VirtualDisplay x;
    QProcess program;

    void SetUp() override
    {
        QString err;
        ASSERT_TRUE(db.open(svcDir.filePath(QStringLiteral("t.db")), &err)) << err.toStdString();
        service::DemoOptions demo;
        demo.historyDays = 1;
        ASSERT_TRUE(service::fillDemo(db, demo, &err)) << err.toStdString();
        service::ServiceConfig cfg;
        cfg.accessCode = kAccessCode;
        svc = std::make_unique<service::TrackingService>(db, cfg);
        host = std::make_unique<service::ServiceHost>(*svc);
        const quint16 port = host->listen(QStringLiteral("127.0.0.1"), 0);
        ASSERT_TRUE(x.start()) << "Xvfb did not start";

        writeFile(home.filePath(QStringLiteral("flotar.conf")),
                  QStringLiteral("[Service]\r\nHost=127.0.0.1\r\nFallbackHost=127.0.0.1\r\nPort=%1\r\nAccessCode=%2\r\n")
                      .arg(port)
                      .arg(kAccessCode)
                      .toLatin1());
        // The remembered demo login: the login window opens with the password focused.
        writeFile(home.filePath(QStringLiteral("Flotar.ini")),
                  "[Flogin]\r\ncprijava.Checked=1\r\nEusr.Text=demo\r\nEpw.Text=demo\r\n");
    }
    void TearDown() override
    {
        if (HasFailure()) {
            QFile log(home.filePath(QStringLiteral("client.log")));
            if (log.open(QIODevice::ReadOnly))
                std::cerr << "client.log:\n" << log.readAll().toStdString() << std::endl;
        }
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        host->stop();
    }

    // xdotool on the virtual display; its standard output.
    QString xdo(const QStringList &args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        pumpUntil([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(20); }, 60000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The visible windows with this title, largest first.
    QStringList windows(const QString &title)
    {
        QList<QPair<int, QString>> found;
        const QStringList ids = xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                     QLatin1Char('^') + title + QLatin1Char('$')})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &id : ids)
            found.append({-area(id), id});
        std::sort(found.begin(), found.end());
        QStringList out;
        for (const auto &w : found)
            out << w.second;
        return out;
    }
    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), x.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("FLOTAR_HOME"), home.path());
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        // No GL driver: the program draws without it, and the driver's own
        // allocations, freed by no one once it is unloaded at exit, would be
        // reported by the leak checker of the sanitizer build.
        env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardOutputFile(home.filePath(QStringLiteral("client.log")));
        // "x": the debug log, which tells how far the program has come
        program.start(QStringLiteral(FLOTAR_PROGRAM), {QStringLiteral("x")});
        ASSERT_TRUE(program.waitForStarted(60000));
    }
    // Waits until the visible windows with title pass accept, pressing Enter
    // in the window named enterIn (when it shows) once; the first window that
    // passes, or empty after two minutes (a ceiling for a busy machine and
    // the sanitizer build) or when the program ended.
    QString waitFor(const QString &title, const std::function<bool(const QString &id)> &accept,
                    const QString &enterIn)
    {
        QString found;
        QString pressed;
        pumpUntil(
            [&] {
                if (program.state() == QProcess::NotRunning)
                    return true;
                for (const QString &id : windows(title)) {
                    if (accept(id)) {
                        found = id;
                        return true;
                    }
                }
                const QStringList target = windows(enterIn);
                if (!target.isEmpty() && target.first() != pressed) {
                    pressed = target.first();
                    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), pressed});
                    xdo({QStringLiteral("key"), QStringLiteral("Return")});
                }
                QThread::msleep(200);
                return false;
            },
            120000);
        return found;
    }
    // The login window, after Enter on the note about the missing language table.
    QString waitForLogin()
    {
        return waitFor(QStringLiteral("Prijava"), [](const QString &) { return true; }, QStringLiteral("Flotar"));
    }
    // Logs in as a user does (Enter on the remembered login); the main window.
    QString logIn()
    {
        if (waitForLogin().isEmpty())
            return QString();
        return waitFor(QStringLiteral("Flotar"), [this](const QString &id) { return area(id) >= 800 * 600; },
                       QStringLiteral("Prijava"));
    }
    int area(const QString &id)
    {
        static const QRegularExpression size(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        const auto m = size.match(xdo({QStringLiteral("getwindowgeometry"), id}));
        return m.hasMatch() ? m.captured(1).toInt() * m.captured(2).toInt() : 0;
    }
    QByteArray debugLog() const
    {
        QFile f(home.filePath(QStringLiteral("debugg.txt")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void endBySignal()
    {
        ASSERT_EQ(::kill(pid_t(program.processId()), GetParam()), 0);
        ASSERT_TRUE(pumpUntil([&] { return program.state() == QProcess::NotRunning; }))
            << "still running after the signal";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
};

} // namespace

TEST_P(ProgramEnd, SignalSavesWhatTheUserChangedAndExitsWithZero)
{
    // The language editor's column layout, kept from an earlier run: it is
    // written again at the end, after the editor has been released.
    writeFile(home.filePath(QStringLiteral("Flotar.ini")),
              "[Flogin]\r\ncprijava.Checked=1\r\nEusr.Text=demo\r\nEpw.Text=demo\r\n"
              "[Fflotar]\r\nlnggrid.Columns=Lng1=50,FormName=90\r\n");
    startProgram();
    const QString main = logIn();
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    // the user moves the main window; the form storage keeps its place
    xdo({QStringLiteral("windowmove"), QStringLiteral("--sync"), main, QStringLiteral("37"), QStringLiteral("41")});
    // running as a user sees it: the map docked and showing the device states
    EXPECT_TRUE(pumpUntil([&] { return debugLog().contains(" fearth1.. narisi stanje"); }, 120000));
    // a tick of the main timer after the move: the program has taken it in
    const QByteArray tick = " timer flotar..stanje.naprav.refresh";
    const int ticks = debugLog().count(tick);
    EXPECT_TRUE(pumpUntil([&] { return debugLog().count(tick) > ticks; }));

    endBySignal();
    const IniFile ini(home.filePath(QStringLiteral("Flotar.ini")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Fflotar"), QStringLiteral("Left"), -1), 37);
    EXPECT_EQ(ini.readInteger(QStringLiteral("Fflotar"), QStringLiteral("Top"), -1), 41);
    EXPECT_EQ(ini.readString(QStringLiteral("FLOTARSTATE"), QStringLiteral("STATE")), "wsNormal");
    EXPECT_EQ(ini.readString(QStringLiteral("SORTSAVE"), QStringLiteral("ORDER")), "ASC");
    EXPECT_EQ(ini.readString(QStringLiteral("Flogin"), QStringLiteral("Eusr.Text")), "demo");
    EXPECT_TRUE(ini.readString(QStringLiteral("Fflotar"), QStringLiteral("lnggrid.Columns"))
                    .startsWith(QStringLiteral("Lng1=50,FormName=90,ControlType=")))
        << ini.readString(QStringLiteral("Fflotar"), QStringLiteral("lnggrid.Columns")).toStdString();
}

TEST_P(ProgramEnd, SignalDuringTheLoginEndsWithZeroWithoutWaitingForTheUser)
{
    // The start before the login removes a save's leftover and nothing of
    // the user's, however like a temporary name it looks.
    const QStringList users = {"Flotar.ini.BackUp", "Flotar.ini.myCopy", "lng.cds.OrigSl", "layers/1.lay.staraK",
                               "tocke.csv.NoviTo", "alarmi.cds.wCeQjL"};
    for (const QString &name : users)
        writeFile(home.filePath(name), "mine\r\n\xe8 " + name.toUtf8());
    const QString leftover = home.filePath(QStringLiteral("layers/1.lay.Ab3dE9.flotar-save"));
    writeFile(leftover, "half");
    startProgram();
    ASSERT_FALSE(waitForLogin().isEmpty()) << "no login window";
    EXPECT_FALSE(QFileInfo::exists(leftover));
    for (const QString &name : users)
        EXPECT_EQ(readFile(home.filePath(name)), "mine\r\n\xe8 " + name.toUtf8()) << name.toStdString();
    endBySignal();
    // nothing of the main window's was loaded, so nothing of it is written
    const IniFile ini(home.filePath(QStringLiteral("Flotar.ini")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("FLOTARSTATE")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Fflotar")));
    EXPECT_EQ(ini.readString(QStringLiteral("Flogin"), QStringLiteral("Epw.Text")), "demo");
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEnd, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });
