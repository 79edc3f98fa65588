#include "weblink.h"

#include "debuglog.h"
#include "langhooks.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace flotar {

QUrl WebAddress(const QString &caption)
{
    const QString text = caption.trimmed();
    if (text.isEmpty())
        return QUrl();
    // A scheme is letters, digits, "+", "-", "." before "://" or before a
    // ":" that no digit follows ("host:8080" is a host with a port).
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    const QRegularExpressionMatch m = scheme.match(text);
    const QString address = m.hasMatch() ? text : QStringLiteral("http://") + text;
    const QUrl url(address, QUrl::StrictMode);
    const QString s = url.scheme().toLower();
    if (!url.isValid() || (s != QLatin1String("http") && s != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

bool IsLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

namespace {

int g_openers = 0;

// A command line from the environment ("firefox --new-window") with the
// address in place of "%s", else after it; empty when its program is not
// found.
QStringList commandFrom(const QString &line, const QString &address)
{
    QStringList command = QProcess::splitCommand(line.trimmed());
    if (command.isEmpty() || QStandardPaths::findExecutable(command.first()).isEmpty())
        return {};
    bool placed = false;
    for (int i = 1; i < command.size(); ++i) {
        if (command[i].contains(QLatin1String("%s"))) {
            command[i].replace(QLatin1String("%s"), address);
            placed = true;
        }
    }
    if (!placed)
        command << address;
    return command;
}

} // namespace

QStringList OpenerCommand(const QUrl &url)
{
    const QString address = url.isLocalFile() ? url.toLocalFile() : QString::fromLatin1(url.toEncoded());
    if (!url.isLocalFile()) {
        for (const char *var : {"DEFAULT_BROWSER", "BROWSER"}) {
            const QStringList command = commandFrom(qEnvironmentVariable(var), address);
            if (!command.isEmpty())
                return command;
        }
    }
    return commandFrom(QStringLiteral("xdg-open"), address);
}

bool StartOpener(const QStringList &command, std::function<void(bool ok)> ended)
{
    if (command.isEmpty())
        return false;
    const QString program = QStandardPaths::findExecutable(command.first());
    if (program.isEmpty())
        return false;
    // Everything the two children use is made before the fork: between the
    // fork and the exec only what is safe in a child of a threaded program.
    const QByteArray path = QFile::encodeName(program);
    std::vector<QByteArray> args;
    for (const QString &arg : command)
        args.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    const long maxFd = ::sysconf(_SC_OPEN_MAX);
    // A go-between of its own session starts the opener and waits for it:
    // the opener (a browser that stays) outlives this program, and its end
    // comes back through the pipe as one byte.
    const pid_t between = ::fork();
    if (between < 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return false;
    }
    if (between == 0) {
        // The go-between never execs, so close-on-exec does not apply: it
        // keeps only the pipe (as 3, closed at the opener's exec), or the
        // service's connections and the files being saved would stay open
        // as long as the browser runs.
        int out = pipe[1];
        if (out != 3) {
            out = ::dup3(pipe[1], 3, O_CLOEXEC);
            if (out < 0)
                ::_exit(0);
        }
        if (::close_range(4, ~0U, 0) != 0)
            for (long fd = 4; fd < maxFd; ++fd)
                ::close(int(fd));
        ::setsid();
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        sigemptyset(&dfl.sa_mask);
        struct sigaction ign = dfl;
        ign.sa_handler = SIG_IGN;
        ::sigaction(SIGCHLD, &dfl, nullptr);
        ::sigaction(SIGPIPE, &ign, nullptr);   // this program may be gone when the opener ends
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const pid_t opener = ::fork();
        if (opener == 0) {
            ::sigaction(SIGPIPE, &dfl, nullptr);
            const int in = ::open("/dev/null", O_RDONLY);
            if (in >= 0)
                ::dup2(in, 0);
            ::execv(path.constData(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        while (opener > 0 && ::waitpid(opener, &status, 0) < 0 && errno == EINTR) {
        }
        const char ok = opener > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 1 : 0;
        while (::write(out, &ok, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    ++g_openers;
    auto *notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, fd = pipe[0], between, ended] {
        char ok = 0;
        ssize_t n;
        while ((n = ::read(fd, &ok, 1)) < 0 && errno == EINTR) {
        }
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(fd);
        while (::waitpid(between, nullptr, 0) < 0 && errno == EINTR) {
        }
        --g_openers;
        if (ended)
            ended(n == 1 && ok == 1);
    });
    return true;
}

int OpenersRunning()
{
    return g_openers;
}

std::function<bool(const QUrl &, const std::function<void()> &)> DesktopOpen =
    [](const QUrl &url, const std::function<void()> &failed) {
        const QStringList command = OpenerCommand(url);
        if (command.isEmpty() || !QCoreApplication::instance())
            return QDesktopServices::openUrl(url);   // no end to wait for
        return StartOpener(command, [failed](bool ok) {
            if (!ok && failed)
                failed();
        });
    };

void OpenWrittenFile(const QString &path, const std::function<void(const QString &)> &tell)
{
    if (path.isEmpty())
        return;
    auto notOpened = [path, tell] {
        WriteDebugLog(QStringLiteral(" flotar.. no program opens ") + path);
        if (tell)
            tell(WrittenFileText(path));
    };
    if (DesktopOpen && DesktopOpen(QUrl::fromLocalFile(path), notOpened))
        return;
    notOpened();
}

void OpenWebAddress(const QUrl &url, const std::function<void(const QString &)> &tell)
{
    if (!url.isValid())
        return;
    auto notOpened = [url, tell] {
        WriteDebugLog(QStringLiteral(" flotar.. no program opens ") + url.toString());
        if (tell)
            tell(UrlNotOpenedText(url));
    };
    if (DesktopOpen && DesktopOpen(url, notOpened))
        return;
    notOpened();
}

QString UrlNotOpenedText(const QUrl &url)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("urlNotOpened"), url.toString(),
                    QStringLiteral("Naslova ni mogoče odpreti: <par>"));
}

QString LinkRefusedText(const QString &link)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("linkRefused"), link.trimmed(),
                    QStringLiteral("Povezava ni spletni naslov, zato je zavrnjena: <par>"));
}

QString WrittenFileText(const QString &path)
{
    return lngConst(QStringLiteral("Fflotar"), QStringLiteral("fileWritten"), QDir::toNativeSeparators(path),
                    QStringLiteral("Datoteke ni mogoče odpreti, shranjena je: <par>"));
}

} // namespace flotar
