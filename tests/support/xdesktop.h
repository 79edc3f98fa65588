#pragma once
// A virtual X display (Xvfb with its own display number) and, when asked,
// the openbox window manager on it, for the checks that the offscreen
// platform cannot make: stacking, the active window, window states. The
// display lives as long as the test program (its application is connected
// to it). The tools that read the display: xprop, xwininfo, xdotool.
#include "pumpuntil.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace flotar::xdesktop {

// Standard output of a tool run on the test's display; empty when it fails.
inline QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A process that dies with this one: the display and its window manager
// outlive no crash or sanitizer abort that skips the teardown.
inline std::unique_ptr<QProcess> startChild(const QString &program, const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    const pid_t parent = ::getpid();
    p->setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // This process may have ended before the line above.
        if (::getppid() != parent)
            ::_exit(1);
    });
    p->start(program, args);
    return p;
}

// Why a helper started for the display does not run, with what it said.
inline QString whyNot(const QString &name, QProcess &p)
{
    QString out = name + QStringLiteral(" did not start: ");
    if (p.error() == QProcess::FailedToStart)
        out += p.errorString();
    else if (p.state() == QProcess::NotRunning)
        out += QStringLiteral("it ended with code %1").arg(p.exitCode());
    else
        out += QStringLiteral("no answer within the minute");
    const QString said = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    return said.isEmpty() ? out : out + QStringLiteral(": ") + said;
}

// Xvfb with its own display number and openbox on it; stopped at the end.
struct Desktop
{
    std::unique_ptr<QProcess> xvfb, wm;
    QString why;          // empty when the display runs
    QString wmWhy;        // empty when its window manager runs
    bool missing = false; // why: a tool is not installed (a skip, not a fault)

    bool startDisplay()
    {
        if (xvfb || missing)
            return why.isEmpty();
        for (const char *tool : {"Xvfb", "openbox", "xprop", "xwininfo", "xdotool"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                why = QStringLiteral("%1 is not installed (scripts/install-deps installs it)").arg(QLatin1String(tool));
                missing = true;
                return false;
            }
        }
        xvfb = startChild(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                   QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray out;
        while (xvfb->waitForStarted(60000) && !out.contains('\n') && xvfb->waitForReadyRead(60000))
            out += xvfb->readAllStandardOutput();
        bool ok = false;
        const int n = out.trimmed().toInt(&ok);
        if (!ok) {
            why = whyNot(QStringLiteral("Xvfb"), *xvfb);
            return false;
        }
        qputenv("DISPLAY", QByteArray(":") + QByteArray::number(n));
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "flotar_test";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        return true;
    }
    static bool managed()
    {
        return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
            .contains(QLatin1String("window id"));
    }
    // The window manager names itself on the root window before its start
    // has ended, and a window mapped meanwhile may stay unmapped: it runs
    // once it answers a pager (one desktop more, and back).
    static bool answers()
    {
        const auto desktops = [] { return run(QStringLiteral("xdotool"), {QStringLiteral("get_num_desktops")}).trimmed().toInt(); };
        int n = 0;
        if (!pumpUntil([&] { return (n = desktops()) > 0; }))
            return false;
        for (const int want : {n + 1, n}) {
            if (!pumpUntil([&] {
                    run(QStringLiteral("xdotool"), {QStringLiteral("set_num_desktops"), QString::number(want)});
                    return desktops() == want;
                }))
                return false;
        }
        return true;
    }
    bool startWm()
    {
        if (!startDisplay())
            return false;
        wmWhy.clear();
        wm = startChild(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        pumpUntil([this] { return managed() || wm->state() == QProcess::NotRunning; });
        if (!managed() || !answers()) {
            wmWhy = whyNot(QStringLiteral("openbox"), *wm);
            return false;
        }
        return true;
    }
    void stopWm()
    {
        stop(wm);
        // openbox leaves its mark on the root window
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    }
    static void stop(std::unique_ptr<QProcess> &p)
    {
        if (!p)
            return;
        p->terminate();
        if (!p->waitForFinished(10000))
            p->kill();
        p->waitForFinished(10000);
        p.reset();
    }
    ~Desktop()
    {
        stop(wm);
        stop(xvfb);
    }
};

inline Desktop *desktop = nullptr;

// The display lives as long as the program (its application is connected to it).
struct DesktopEnd : ::testing::Environment
{
    void TearDown() override
    {
        delete desktop;
        desktop = nullptr;
    }
};
inline const auto *const desktopEnd = ::testing::AddGlobalTestEnvironment(new DesktopEnd);

// A suite's display, with openbox on it or without a window manager.
inline void startDesktop(bool withWm)
{
    if (!desktop)
        desktop = new Desktop;
    if (withWm)
        desktop->startWm();
    else
        desktop->startDisplay();
}

// Top-level windows on the display, bottom first (the stacking order
// without a window manager).
inline QList<quint64> rootStacking()
{
    QList<quint64> out;
    static const QRegularExpression child(QStringLiteral("^\\s+(0x[0-9a-fA-F]+) "));
    // xwininfo lists the top-most first
    for (const QString &line : run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-children")})
                                   .split(QLatin1Char('\n'))) {
        const auto m = child.match(line);
        if (m.hasMatch())
            out.prepend(m.captured(1).toULongLong(nullptr, 16));
    }
    return out;
}

inline QList<quint64> ids(const QString &text)
{
    QList<quint64> out;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(text.section(QLatin1Char('#'), 1)); it.hasNext();)
        out << it.next().captured().toULongLong(nullptr, 16);
    return out;
}

// The managed windows, bottom first, as the window manager stacks them.
inline QList<quint64> stacking()
{
    return ids(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

inline quint64 activeWindow()
{
    const QList<quint64> a = ids(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
    return a.isEmpty() ? 0 : a.first();
}

inline QString netState(quint64 id)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(id), QStringLiteral("_NET_WM_STATE")});
}

inline bool viewable(quint64 id)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(id)})
        .contains(QLatin1String("Map State: IsViewable"));
}

inline quint64 windowId(QWidget *w)
{
    return quint64(w->winId());
}

} // namespace flotar::xdesktop

// In a case's SetUp: skipped when a tool is missing; a display or window
// manager that did not start, or one still running where none should, fails.
#define FLOTAR_DESKTOP_READY(withWm)                                                                   \
    do {                                                                                               \
        using flotar::xdesktop::desktop;                                                               \
        if (desktop->missing)                                                                          \
            GTEST_SKIP() << "no display to check against: " << desktop->why.toStdString();              \
        ASSERT_TRUE(desktop->why.isEmpty()) << desktop->why.toStdString();                             \
        if (withWm)                                                                                    \
            ASSERT_TRUE(desktop->wmWhy.isEmpty()) << desktop->wmWhy.toStdString();                     \
        else                                                                                           \
            ASSERT_FALSE(flotar::xdesktop::Desktop::managed()) << "a window manager still runs on the display"; \
    } while (false)
