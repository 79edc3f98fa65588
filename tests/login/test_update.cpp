// The start-up update against python's http.server on loopback: no newer
// version, a newer one installed, files that do not match refused, the
// restart question, "obnovi aplikacijo", the runs that are switched off, and
// the manual window closed while its check waits, an install cut short
// finished or undone at the next start, an old file that cannot go back kept
// for the start after, and a run while another holds the lock.
#include "chrome.h"
#include "fupdate.h"
#include "inifile.h"
#include "langhooks.h"
#include "peers.h"
#include "webupdate.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace flotar;
using testpeers::TempHome;

namespace {

struct ServedFile
{
    QString name;
    QByteArray content;
    qint64 announcedSize = -1;     // -1: the real size
    QByteArray announcedSha = {};  // empty: the real digest
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

class UpdateFixture : public ::testing::Test
{
protected:
    static QTemporaryDir *served;
    static testpeers::PythonPeer *http;

    static void SetUpTestSuite()
    {
        served = new QTemporaryDir;
        http = new testpeers::PythonPeer;
        ASSERT_TRUE(http->start({"-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", served->path()},
                                "port (\\d+)"))
            << http->output.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete http;
        delete served;
    }

    TempHome home;
    QString caseName;
    std::unique_ptr<TFUpdate> w;
    QStringList questions, messages;
    bool answer = false;
    int restarts = 0;

    void SetUp() override
    {
        caseName = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        w = std::make_unique<TFUpdate>();
        WebUpdate::Settings &s = w->Settings();
        s.baseUrl = QStringLiteral("http://127.0.0.1:%1/%2/").arg(http->port).arg(caseName);
        s.programDir = home.path();
        s.updateDir = home.path("tmp");
        s.currentVersion = "3.00";
        s.programFile = home.path("flotar");
        w->AskYesNo = [this](const QString &q) {
            questions << q;
            return answer;
        };
        w->ShowMessage = [this](const QString &t) { messages << t; };
        w->RestartProgram = [this] { ++restarts; };
        w->show();
    }

    void publish(const QString &version, const QList<ServedFile> &files, const QString &sub = QString())
    {
        const QString dir = QDir(served->path()).filePath(caseName + sub + "/flotar");
        QByteArray inf = "[Flotar]\r\nVersion=" + version.toLatin1() + "\r\nDate=15/03/2025\r\nTime=14:30\r\nFiles="
                         + QByteArray::number(files.size()) + "\r\n";
        int i = 0;
        for (const ServedFile &f : files) {
            writeFile(QDir(dir).filePath(f.name), f.content);
            inf += "\r\n[File" + QByteArray::number(++i) + "]\r\nName=" + f.name.toUtf8() + "\r\nSize="
                   + QByteArray::number(f.announcedSize >= 0 ? f.announcedSize : f.content.size()) + "\r\nSHA256="
                   + (f.announcedSha.isEmpty() ? QCryptographicHash::hash(f.content, QCryptographicHash::Sha256).toHex()
                                               : f.announcedSha)
                   + "\r\n";
        }
        writeFile(QDir(dir).filePath("flotar.inf"), inf);
    }
    void remember(const QString &date, const QString &time)
    {
        QDir().mkpath(home.path("tmp"));
        IniFile upd(home.path("tmp/upd.ini"));
        upd.writeString("Flotar", "LastDate", date);
        upd.writeString("Flotar", "LastTime", time);
        ASSERT_TRUE(upd.save());
    }
    QString status() const { return w->Memo1->text(); }
    QString program(const QString &rel) const { return home.path(rel); }
};

QTemporaryDir *UpdateFixture::served = nullptr;
testpeers::PythonPeer *UpdateFixture::http = nullptr;

} // namespace

TEST_F(UpdateFixture, NoNewerVersionInstallsNothing)
{
    struct Case { const char *version; bool remembered; };
    for (const Case c : {Case{"3.00", true}, Case{"2.99", false}, Case{"3.0", true}}) {
        SCOPED_TRACE(c.version);
        QFile::remove(home.path("tmp/upd.ini"));
        if (c.remembered)
            remember("15/03/2025", "14:30");
        publish(c.version, {{"readme.txt", "new text"}});
        EXPECT_TRUE(w->RunStartupUpdate());
        EXPECT_FALSE(w->RestartRequested());
        EXPECT_TRUE(status().startsWith("Nova verzija ni na voljo,Code:3,errcode:0")) << status().toStdString();
        EXPECT_FALSE(QFile::exists(program("readme.txt")));
        EXPECT_FALSE(w->pr->isVisible());
    }
}

TEST_F(UpdateFixture, NewerVersionIsDownloadedCheckedAndInstalled)
{
    writeFile(program("readme.txt"), "old text");
    writeFile(program("same.txt"), "unchanged");
    publish("3.01", {{"readme.txt", "new text"}, {"layers/Postanki.ini", QByteArray(70000, 'x')}, {"same.txt", "unchanged"}});
    w->btnExit->click();   // hiding the window does not stop the run
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_FALSE(w->RestartRequested());
    EXPECT_TRUE(status().startsWith("Posodobitev je nameščena, verzija 3.01,Code:7,errcode:0")) << status().toStdString();
    EXPECT_EQ(readAll(program("readme.txt")), "new text");
    EXPECT_EQ(readAll(program("layers/Postanki.ini")), QByteArray(70000, 'x'));
    EXPECT_EQ(w->P->value(), w->P->maximum());
    EXPECT_FALSE(QFile::exists(home.path("tmp/readme.txt")));
    EXPECT_FALSE(QFile::exists(program("readme.txt.flotar-new")));
    const IniFile upd(home.path("tmp/upd.ini"));
    EXPECT_EQ(upd.readString("Flotar", "LastDate"), "15/03/2025");
    EXPECT_EQ(upd.readString("Flotar", "LastTime"), "14:30");
    EXPECT_TRUE(readAll(home.path("tmp/WUPDATE.LOG")).contains("3.01"));
    EXPECT_FALSE(http->proc.readAll().contains("same.txt"));  // an unchanged file is not fetched

    // the next start finds everything in place
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().startsWith("Nova verzija ni na voljo")) << status().toStdString();
}

TEST_F(UpdateFixture, FileThatDoesNotMatchIsNeverInstalled)
{
    struct Case { const char *what; ServedFile bad; };
    const Case cases[] = {
        {"digest", {"b.txt", "tampered", -1, QByteArray(64, 'a')}},
        {"longer", {"b.txt", "longer than announced", 5, {}}},
        {"shorter", {"b.txt", "short", 50, {}}},
        {"missing", {"../b.txt", "x", -1, {}}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString sub = QString::number(++n);
        w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2%3").arg(http->port).arg(caseName, sub);
        publish("3.01", {{"a.txt", "good"}, c.bad}, sub);
        EXPECT_TRUE(w->RunStartupUpdate());
        EXPECT_FALSE(w->RestartRequested());
        EXPECT_FALSE(status().contains("errcode:0")) << status().toStdString();
        EXPECT_FALSE(QFile::exists(program("a.txt")));
        EXPECT_FALSE(QFile::exists(program("b.txt")));
        EXPECT_FALSE(QFile::exists(home.path("tmp/a.txt")));
        EXPECT_FALSE(QFile::exists(home.path("tmp/b.txt")));
        EXPECT_TRUE(IniFile(home.path("tmp/upd.ini")).readString("Flotar", "LastDate").isEmpty());
    }
    EXPECT_TRUE(status().contains("Kontrolna datoteka ni pravilna")) << status().toStdString();
}

TEST_F(UpdateFixture, ReplacedProgramAsksForRestartAndEndsEitherWay)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        auto again = std::make_unique<TFUpdate>();
        again->Settings() = w->Settings();
        again->AskYesNo = w->AskYesNo;
        again->RestartProgram = w->RestartProgram;
        w = std::move(again);
        questions.clear();
        restarts = 0;
        answer = yes;
        publish(yes ? "3.01" : "3.02", {{"flotar", yes ? "#!/bin/sh\necho 3.01\n" : "#!/bin/sh\necho 3.02\n"}});
        EXPECT_TRUE(w->RunStartupUpdate());
        EXPECT_EQ(questions, QStringList{"Flotar je nadgrajen in se mora ponovno zagnati?"});
        EXPECT_TRUE(w->RestartRequested());
        EXPECT_EQ(restarts, yes ? 1 : 0);
        EXPECT_TRUE(QFileInfo(program("flotar")).isExecutable());
        EXPECT_TRUE(readAll(program("flotar")).contains(yes ? "3.01" : "3.02"));
    }
}

TEST_F(UpdateFixture, RecoveryClearsTheLastUpdateAndChecksAgain)
{
    writeFile(program("readme.txt"), "broken");
    publish("3.00", {{"readme.txt", "repaired"}});
    remember("15/03/2025", "14:30");

    // remembered: the same build is not offered again
    w->BtnCheckClick();
    EXPECT_EQ(messages, QStringList{"Nova verzija ni na voljo"});

    answer = false;
    w->BtnRecover->click();
    const IniFile upd(home.path("tmp/upd.ini"));
    EXPECT_TRUE(upd.valueExists("Flotar", "LastDate"));
    EXPECT_EQ(upd.readString("Flotar", "LastDate", "x"), "");
    EXPECT_EQ(upd.readString("Flotar", "LastTime", "x"), "");
    EXPECT_EQ(questions, QStringList{"Nova verzija JE na voljo? Želite nadgraditi program Flotar?"});
    EXPECT_EQ(readAll(program("readme.txt")), "broken");   // answered No

    answer = true;
    w->BtnRecover->click();
    EXPECT_EQ(readAll(program("readme.txt")), "repaired");
    EXPECT_EQ(IniFile(home.path("tmp/upd.ini")).readString("Flotar", "LastDate"), "15/03/2025");
    EXPECT_FALSE(w->RestartRequested());

    // a recovery that cannot write upd.ini says so and checks nothing
    messages.clear();
    questions.clear();
    w->Settings().updateDir = home.path("readme.txt/tmp");
    w->BtnRecover->click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error on recovery request ")) << messages[0].toStdString();
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(UpdateFixture, SwitchedOffRunsSaySoAndStartUpGoesOn)
{
    publish("3.01", {{"readme.txt", "new"}});
    w->Settings().baseUrl.clear();
    ASSERT_FALSE(QFileInfo::exists(home.path("tmp")));   // the first start
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().contains("ni nastavljen")) << status().toStdString();
    EXPECT_TRUE(status().endsWith(",Code:8,errcode:5"));
    EXPECT_TRUE(readAll(home.path("tmp/WUPDATE.LOG")).contains("ni nastavljen"));

    w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2").arg(http->port).arg(caseName);
    w->Settings().programDir = home.path("no-such-folder");
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().contains("ni zapisljiva")) << status().toStdString();
    EXPECT_FALSE(w->RestartRequested());
    EXPECT_FALSE(QFile::exists(program("readme.txt")));

    // a server that does not answer: the status tells, the start-up goes on
    w->Settings().programDir = home.path();
    w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/nothing-here").arg(http->port);
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().contains("Napaka pri branju kontrolne datoteke")) << status().toStdString();
}

TEST_F(UpdateFixture, AnAddressWithoutCheckedCertificateIsRefusedAndNothingFetched)
{
    publish("3.01", {{"readme.txt", "new"}, {"flotar", "#!/bin/sh\n"}});
    QStringList refused = {QStringLiteral("ftp://127.0.0.1:%1/%2").arg(http->port).arg(caseName),
                           QStringLiteral("file://%1/%2").arg(served->path(), caseName)};
    // plain http to another machine (a name that never resolves: the refusal
    // comes before any look-up)
    refused.prepend(QStringLiteral("http://updates.invalid/%1").arg(caseName));
    for (const QString &url : refused) {
        SCOPED_TRACE(url.toStdString());
        w->Settings().baseUrl = url;
        EXPECT_TRUE(w->RunStartupUpdate());
        EXPECT_TRUE(status().contains("https://")) << status().toStdString();
        EXPECT_TRUE(status().endsWith(",Code:8,errcode:7")) << status().toStdString();
        EXPECT_FALSE(w->RestartRequested());
    }
    // the reason in the user's language
    LngLookup = [](const QString &form, const QString &control, const QString &property,
                   bool) -> std::optional<QString> {
        if (form == "FUpdate" && control == "const" && property == "updhttps")
            return QString("Not a secure (https://) address");
        return std::nullopt;
    };
    EXPECT_TRUE(w->RunStartupUpdate());
    LngLookup = nullptr;
    EXPECT_TRUE(status().startsWith("Not a secure (https://) address,Code:8")) << status().toStdString();
    EXPECT_TRUE(readAll(home.path("tmp/WUPDATE.LOG")).contains("Not a secure (https://) address"));
    EXPECT_EQ(QDir(home.path("tmp")).entryList(QDir::Files), QStringList{"WUPDATE.LOG"});
    EXPECT_FALSE(QFile::exists(program("readme.txt")));
    EXPECT_FALSE(http->lines().join('\n').contains(caseName)) << http->output.toStdString();
}

TEST_F(UpdateFixture, AServerWhoseCertificateDoesNotCheckSendsNothing)
{
    // https on loopback, with a certificate that no authority signed
    QTemporaryDir keys;
    const QString cert = keys.filePath("cert.pem"), key = keys.filePath("key.pem");
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                              "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                              "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
    testpeers::PythonPeer https;
    ASSERT_TRUE(https.start({"-c",
                             "import functools, http.server, ssl, sys\n"
                             "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                             "ctx.load_cert_chain(sys.argv[1], sys.argv[2])\n"
                             "srv = http.server.HTTPServer(('127.0.0.1', 0), functools.partial("
                             "http.server.SimpleHTTPRequestHandler, directory=sys.argv[3]))\n"
                             "srv.socket = ctx.wrap_socket(srv.socket, server_side=True)\n"
                             "print('port %d' % srv.server_address[1], flush=True)\n"
                             "srv.serve_forever()\n",
                             cert, key, served->path()},
                            "port (\\d+)"))
        << https.output.toStdString();
    publish("3.01", {{"readme.txt", "new"}});
    w->Settings().baseUrl = QStringLiteral("https://127.0.0.1:%1/%2").arg(https.port).arg(caseName);
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().endsWith(",Code:9,errcode:1")) << status().toStdString();
    EXPECT_FALSE(QFile::exists(program("readme.txt")));
    EXPECT_FALSE(https.lines().join('\n').contains("GET")) << https.output.toStdString();
}

TEST_F(UpdateFixture, AFolderThatDoesNotHoldTheRunningProgramGetsNothing)
{
    // the installed layout: <prefix>/bin/flotar, its files in a writable
    // folder of the user's
    QTemporaryDir prefix;
    QDir().mkpath(prefix.filePath("bin"));
    writeFile(prefix.filePath("bin/flotar"), "installed");
    w->Settings().programFile = prefix.filePath("bin/flotar");
    publish("3.01", {{"readme.txt", "new"}, {"flotar", "#!/bin/sh\n"}});
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().contains("ni v mapi programa")) << status().toStdString();
    EXPECT_TRUE(status().endsWith(",Code:8,errcode:6")) << status().toStdString();
    EXPECT_FALSE(w->RestartRequested());
    // nothing but the status line in the log
    EXPECT_EQ(QDir(home.path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"WUPDATE.LOG"});
    EXPECT_TRUE(readAll(home.path("tmp/WUPDATE.LOG")).contains("ni v mapi programa"));
    EXPECT_FALSE(QFile::exists(program("readme.txt")));
    EXPECT_FALSE(QFile::exists(program("flotar")));
    EXPECT_EQ(readAll(prefix.filePath("bin/flotar")), "installed");
    EXPECT_FALSE(http->lines().join('\n').contains(caseName)) << http->output.toStdString();
}

TEST(UpdateControlFile, NamesAndVersions)
{
    QString clean;
    for (const char *good : {"flotar", "layers/a.ini", "reports\\x.fr3"})
        EXPECT_TRUE(cleanUpdateFileName(good, &clean)) << good;
    EXPECT_EQ(clean, "reports/x.fr3");
    for (const char *bad : {"", "/etc/passwd", "../x", "a/../../x", "c:x", "a//b", "./x"})
        EXPECT_FALSE(cleanUpdateFileName(bad, &clean)) << bad;
    EXPECT_GT(compareVersions("3.10", "3.9"), 0);
    EXPECT_EQ(compareVersions("3.0", "3.00"), 0);
    EXPECT_LT(compareVersions("2.99", "3.00"), 0);
    EXPECT_EQ(compareVersions("3", "3.0.0"), 0);
}

TEST_F(UpdateFixture, InstallIsAllOrNothingAndInstallsWhatWasChecked)
{
    // a listed file that shares its name with the update's own log is
    // installed as it was served, not with the log's lines in it
    publish("3.01", {{"WUPDATE.LOG", "served log"}, {"z.txt", "z"}}, "log");
    w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2log").arg(http->port).arg(caseName);
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().endsWith("errcode:0")) << status().toStdString();
    EXPECT_EQ(readAll(program("WUPDATE.LOG")), "served log");

    // a file that cannot be put in place leaves every other file as it was
    struct Case { const char *what, *blocker; bool blockerIsDir; };
    int n = 0;
    for (const Case c : {Case{"folder is a file", "sub", false}, Case{"target is a folder", "sub/b.txt", true}}) {
        SCOPED_TRACE(c.what);
        QDir(home.path()).removeRecursively();
        QDir().mkpath(home.path());
        QFile::remove(home.path("tmp/upd.ini"));
        writeFile(program("a.txt"), "old a");
        if (c.blockerIsDir)
            QDir().mkpath(program(c.blocker));
        else
            writeFile(program(c.blocker), "in the way");
        const QString sub = QString::number(++n);
        publish("3.01", {{"a.txt", "new a"}, {"c.txt", "new c"}, {"sub/b.txt", "new b"}}, sub);
        w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2%3").arg(http->port).arg(caseName, sub);
        EXPECT_TRUE(w->RunStartupUpdate());
        EXPECT_TRUE(status().endsWith("errcode:4")) << status().toStdString();
        EXPECT_EQ(readAll(program("a.txt")), "old a");
        EXPECT_FALSE(QFile::exists(program("c.txt")));
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{"a.txt"} + (c.blockerIsDir ? QStringList{} : QStringList{"sub"}));
        EXPECT_TRUE(IniFile(home.path("tmp/upd.ini")).readString("Flotar", "LastDate").isEmpty());
    }
}

TEST_F(UpdateFixture, CheckAgainWhileACheckRunsStartsNoSecondRun)
{
    publish("3.01", {{"readme.txt", QByteArray(200000, 'r')}});
    w->AskYesNo = [this](const QString &q) {
        questions << q;
        if (questions.size() == 1)   // pressed again during the download
            QTimer::singleShot(0, w->BtnCheck, &QAbstractButton::click);
        return true;
    };
    w->BtnCheckClick();
    EXPECT_EQ(questions, QStringList{"Nova verzija JE na voljo? Želite nadgraditi program Flotar?"});
    EXPECT_EQ(readAll(program("readme.txt")), QByteArray(200000, 'r'));
}

TEST_F(UpdateFixture, ClosingTheWindowWhileACheckWaitsEndsTheCheckQuietly)
{
    // a server that holds its answer until the test lets it go
    testpeers::PythonPeer held;
    ASSERT_TRUE(held.start({"-c",
                            "import http.server, sys\n"
                            "class H(http.server.BaseHTTPRequestHandler):\n"
                            "    def do_GET(self):\n"
                            "        print('held', self.path, flush=True)\n"
                            "        sys.stdin.readline()\n"
                            "        body = b'[Flotar]\\r\\nVersion=3.01\\r\\nDate=15/03/2025\\r\\nTime=14:30\\r\\n"
                            "Files=1\\r\\n\\r\\n[File1]\\r\\nName=readme.txt\\r\\nSize=3\\r\\nSHA256=' + b'0' * 64 + b'\\r\\n'\n"
                            "        self.send_response(200)\n"
                            "        self.send_header('Content-Length', str(len(body)))\n"
                            "        self.end_headers()\n"
                            "        self.wfile.write(body)\n"
                            "srv = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                            "print('port %d' % srv.server_address[1], flush=True)\n"
                            "srv.serve_forever()\n"},
                           "port (\\d+)"))
        << held.output.toStdString();

    // the manual window goes with its close
    auto *manual = new TFUpdate;
    manual->setAttribute(Qt::WA_DeleteOnClose);
    manual->Settings() = w->Settings();
    manual->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2").arg(held.port).arg(caseName);
    manual->AskYesNo = w->AskYesNo;
    manual->ShowMessage = w->ShowMessage;
    manual->show();
    QPointer<TFUpdate> alive(manual);

    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (closed || !held.lines().join('\n').contains("held"))
            return;
        closed = true;
        manual->close();
        EXPECT_FALSE(manual->isVisible());
        held.proc.write("go\n");
    });
    poll.start(10);
    manual->BtnCheckClick();
    poll.stop();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(questions.isEmpty());   // the user has left: no offer to upgrade
    EXPECT_TRUE(messages.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    delete alive.data();
}

namespace {

struct Interrupted
{
};

// Every file under root but the update's own log, control file and memory.
QMap<QString, QByteArray> folderTree(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir(root).relativeFilePath(it.next());
        if (rel != "tmp/WUPDATE.LOG" && rel != "tmp/flotar.inf" && rel != "tmp/upd.ini")
            out[rel] = readAll(it.filePath());
    }
    return out;
}

// The texts of the message boxes shown while body runs, each answered.
QStringList answerMessageBoxes(const std::function<void()> &body)
{
    QStringList texts;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&texts] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                texts << box->text();
                box->accept();
            }
    });
    answer.start(20);
    body();
    return texts;
}

std::string show(const QMap<QString, QByteArray> &tree)
{
    std::string s;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        s += it.key().toStdString() + "=" + it.value().left(20).toStdString() + "; ";
    return s;
}

} // namespace

// A kill between the install's steps: the next start finishes the install
// when every new file is whole (it was, once the journal is written) and
// undoes it before that; every target holds a whole file, old or new, all
// of one version, and nothing is left beside them.
TEST_F(UpdateFixture, InstallCutShortIsFinishedOrUndoneAtTheNextStart)
{
    const QMap<QString, QByteArray> oldTree = {
        {"flotar", "#!/bin/sh\necho 3.00\n"}, {"layers/Postanki.ini", "old layer"}, {"same.txt", "unchanged"}};
    QMap<QString, QByteArray> newTree = {{"flotar", "#!/bin/sh\necho 3.01\n"},
                                         {"layers/Postanki.ini", QByteArray(70000, 'n')},
                                         {"new.txt", "a file the old version had not"},
                                         {"same.txt", "unchanged"}};
    publish("3.01", {{"flotar", newTree["flotar"]}, {"layers/Postanki.ini", newTree["layers/Postanki.ini"]},
                     {"new.txt", newTree["new.txt"]}, {"same.txt", "unchanged"}});
    const WebUpdate::Settings settings = w->Settings();
    auto layOut = [&] {
        QDir(home.path()).removeRecursively();
        for (auto it = oldTree.begin(); it != oldTree.end(); ++it)
            writeFile(program(it.key()), it.value());
        QFile::setPermissions(program("flotar"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Runs the update and ends it right after the named step.
    auto cutAt = [&](const QString &step) {
        QStringList steps;
        WebUpdate wup(settings);
        wup.OnInstallStep = [&](const QString &s) {
            steps << s;
            if (s == step)
                throw Interrupted();
        };
        EXPECT_THROW(wup.run(), Interrupted) << step.toStdString();
        return steps;
    };

    enum Outcome { Undone, Finished, FinishedWithProgram };
    struct Case { const char *step; Outcome outcome; };
    const Case cases[] = {
        {"copy flotar", Undone},
        {"keep flotar", Undone},
        {"copy layers/Postanki.ini", Undone},
        {"keep layers/Postanki.ini", Undone},
        {"copy new.txt", Undone},
        {"journal", FinishedWithProgram},   // the program file is put in place at the start: restart
        {"rename flotar", Finished},
        {"rename layers/Postanki.ini", Finished},
        {"rename new.txt", Finished},
        {"drop flotar", Finished},
        {"drop layers/Postanki.ini", Finished},
        {"drop new.txt", Finished},
    };
    QStringList order;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        order << c.step;
        layOut();
        // every file is copied and checked before anything is replaced
        EXPECT_EQ(cutAt(c.step), order);
        EXPECT_NE(folderTree(home.path()), oldTree);

        WebUpdate next(settings);
        bool replaced = false;
        EXPECT_EQ(next.recoverInstall(&replaced), c.outcome == Undone ? WebUpdate::Undone : WebUpdate::Finished);
        EXPECT_EQ(replaced, c.outcome == FinishedWithProgram);
        const QMap<QString, QByteArray> tree = folderTree(home.path());
        EXPECT_EQ(tree, c.outcome == Undone ? oldTree : newTree) << show(tree);
        EXPECT_TRUE(QFileInfo(program("flotar")).isExecutable());
        bool again = true;
        EXPECT_EQ(next.recoverInstall(&again), WebUpdate::NothingLeft);
        EXPECT_FALSE(again);

        // the update that follows installs what is still missing, once
        EXPECT_EQ(next.run(), c.outcome == Undone ? WebUpdate::Installed : WebUpdate::NoUpdate);
        EXPECT_EQ(folderTree(home.path()), newTree);
    }

    // The same through the window: the finished install replaced the
    // program, so the start asks for the restart and ends.
    layOut();
    cutAt("journal");
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_EQ(questions, QStringList{"Flotar je nadgrajen in se mora ponovno zagnati?"});
    EXPECT_TRUE(w->RestartRequested());
    EXPECT_EQ(folderTree(home.path()), newTree);
    EXPECT_TRUE(readAll(home.path("tmp/WUPDATE.LOG")).contains("Prekinjena namestitev posodobitve je dokončana"));
}

// The recovery itself cut short at any of its steps is taken up again by the
// start after; a file beside its target that is no longer whole undoes the
// install, also after some files were put in place.
TEST_F(UpdateFixture, RecoveryIsSafeToCutAndUndoesWhatIsNoLongerWhole)
{
    const QByteArray oldProgram = "#!/bin/sh\necho 3.00\n", newProgram = "#!/bin/sh\necho 3.01\n";
    publish("3.01", {{"flotar", newProgram}, {"a.txt", "new a"}, {"b.txt", "new b"}});
    const WebUpdate::Settings settings = w->Settings();
    auto layOut = [&] {
        QDir(home.path()).removeRecursively();
        writeFile(program("flotar"), oldProgram);
        writeFile(program("a.txt"), "old a");
    };
    auto cutAt = [&](WebUpdate &wup, const QString &step) {
        wup.OnInstallStep = [step](const QString &s) {
            if (s == step)
                throw Interrupted();
        };
    };
    const QMap<QString, QByteArray> oldTree = {{"flotar", oldProgram}, {"a.txt", "old a"}};
    const QMap<QString, QByteArray> newTree = {{"flotar", newProgram}, {"a.txt", "new a"}, {"b.txt", "new b"}};

    for (const char *recoveryStep : {"rename flotar", "rename a.txt", "rename b.txt", "drop flotar", "drop a.txt"}) {
        SCOPED_TRACE(recoveryStep);
        layOut();
        WebUpdate first(settings);
        cutAt(first, "journal");
        EXPECT_THROW(first.run(), Interrupted);
        WebUpdate second(settings);
        cutAt(second, recoveryStep);
        bool replaced = false;
        EXPECT_THROW(second.recoverInstall(&replaced), Interrupted);
        WebUpdate third(settings);
        EXPECT_EQ(third.recoverInstall(&replaced), WebUpdate::Finished);
        const QMap<QString, QByteArray> tree = folderTree(home.path());
        EXPECT_EQ(tree, newTree) << show(tree);
    }

    struct Case { const char *cut, *damaged; };
    for (const Case c : {Case{"journal", "a.txt.flotar-new"}, Case{"rename flotar", "b.txt.flotar-new"},
                         Case{"rename a.txt", "b.txt.flotar-new"}}) {
        SCOPED_TRACE(c.cut);
        layOut();
        WebUpdate first(settings);
        cutAt(first, c.cut);
        EXPECT_THROW(first.run(), Interrupted);
        writeFile(program(c.damaged), "damaged");
        WebUpdate next(settings);
        bool replaced = true;
        EXPECT_EQ(next.recoverInstall(&replaced), WebUpdate::Undone);
        EXPECT_FALSE(replaced);
        const QMap<QString, QByteArray> tree = folderTree(home.path());
        EXPECT_EQ(tree, oldTree) << show(tree);
    }
}

// A rename that fails while an install is undone (the cause that stopped the
// install may stop the way back too): the old file stays under its second
// name and the journal stays; no update runs over that, and the start after
// the cause is gone completes the undo.
TEST_F(UpdateFixture, AnUndoThatCannotPutAnOldFileBackKeepsItForTheNextStart)
{
    publish("3.01", {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
    const WebUpdate::Settings settings = w->Settings();
    const QMap<QString, QByteArray> oldTree = {{"a.txt", "old a"}, {"c.txt", "old c"}};
    const QMap<QString, QByteArray> newTree = {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}};
    // A folder where a file is to go: no rename puts a file there.
    auto block = [&](const QString &name) {
        QFile::remove(program(name));
        QDir().mkpath(program(name + "/in the way"));
    };
    struct Case { const char *what; bool duringInstall; };
    for (const Case c : {Case{"install stopped by a failed rename", true},
                         Case{"recovery of an install cut short", false}}) {
        SCOPED_TRACE(c.what);
        QDir(home.path()).removeRecursively();
        for (auto it = oldTree.begin(); it != oldTree.end(); ++it)
            writeFile(program(it.key()), it.value());
        WebUpdate first(settings);
        QStringList statuses;
        first.OnStatus = [&](const QString &text, int, int) { statuses << text; };
        first.OnInstallStep = [&](const QString &step) {
            if (step != "rename a.txt")
                return;
            block("a.txt");   // new a in place: its old file cannot go back
            if (c.duringInstall) {
                block("b.txt");   // nor can b be put in place
                return;
            }
            throw Interrupted();
        };
        if (c.duringInstall) {
            EXPECT_EQ(first.run(), WebUpdate::Failed);
            EXPECT_TRUE(statuses.last().startsWith("Napaka pri nameščanju datoteke a.txt")) << statuses.last().toStdString();
        } else {
            EXPECT_THROW(first.run(), Interrupted);
            writeFile(program("c.txt.flotar-new"), "damaged");   // the recovery must undo
            WebUpdate second(settings);
            bool replaced = true;
            EXPECT_EQ(second.recoverInstall(&replaced), WebUpdate::Incomplete);
            EXPECT_FALSE(replaced);
        }
        EXPECT_EQ(readAll(program("a.txt.flotar-old")), "old a");
        EXPECT_TRUE(QFile::exists(home.path("tmp/install.lst")));

        EXPECT_EQ(first.blocked(), c.duringInstall ? WebUpdate::OldFileNotBack : WebUpdate::NotBlocked);

        // while it stays, a start neither updates nor loses the old file,
        // and the user is told which file waits and what to do
        WebUpdate blocked(settings);
        EXPECT_EQ(blocked.run(), WebUpdate::Failed);
        EXPECT_EQ(blocked.blocked(), WebUpdate::OldFileNotBack);
        EXPECT_EQ(blocked.blockedPath(), program("a.txt"));
        EXPECT_EQ(readAll(program("a.txt.flotar-old")), "old a");
        EXPECT_TRUE(QFile::exists(home.path("tmp/install.lst")));
        EXPECT_EQ(readAll(program("c.txt")), "old c");
        messages.clear();
        EXPECT_TRUE(w->RunStartupUpdate());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Stare datoteke " + program("a.txt") + " ni bilo mogoče vrniti"))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(program("a.txt.flotar-old"))) << messages[0].toStdString();

        QDir(program("a.txt")).removeRecursively();
        QDir(program("b.txt")).removeRecursively();
        WebUpdate next(settings);
        bool replaced = true;
        EXPECT_EQ(next.recoverInstall(&replaced), WebUpdate::Undone);
        QMap<QString, QByteArray> tree = folderTree(home.path());
        EXPECT_EQ(tree, oldTree) << show(tree);
        EXPECT_EQ(next.run(), WebUpdate::Installed);
        tree = folderTree(home.path());
        EXPECT_EQ(tree, newTree) << show(tree);
    }
}

// A second copy of the program started while one updates: with the lock
// held, its run takes nothing for an install cut short, fetches nothing and
// changes no file; once the lock is free the run goes on as usual.
TEST_F(UpdateFixture, ARunWhileAnotherHoldsTheLockTouchesNothing)
{
    publish("3.01", {{"a.txt", "new a"}, {"b.txt", "new b"}});
    writeFile(program("a.txt"), "old a");
    const WebUpdate::Settings settings = w->Settings();
    {
        // the other run, in the middle of its renames, with its downloads
        WebUpdate other(settings);
        other.OnInstallStep = [](const QString &step) {
            if (step == "rename a.txt")
                throw Interrupted();
        };
        EXPECT_THROW(other.run(), Interrupted);
    }
    ASSERT_TRUE(QFileInfo::exists(home.path("tmp/new/b.txt")));
    QLockFile lock(home.path("tmp/update.lock"));
    ASSERT_TRUE(lock.tryLock(0));
    const QMap<QString, QByteArray> before = folderTree(home.path());
    const int requests = http->lines().filter(caseName).size();

    WebUpdate wup(settings);
    QStringList statuses;
    wup.OnStatus = [&](const QString &text, int err, int code) {
        statuses << QStringLiteral("%1,%2,%3").arg(text).arg(code).arg(err);
    };
    EXPECT_EQ(wup.run(), WebUpdate::Disabled);
    EXPECT_EQ(statuses, QStringList{"Posodabljanje že poteka,8,0"});
    EXPECT_EQ(folderTree(home.path()), before);
    EXPECT_EQ(http->lines().filter(caseName).size(), requests);

    // the same through the window
    EXPECT_TRUE(w->RunStartupUpdate());
    EXPECT_TRUE(status().startsWith("Posodabljanje že poteka,Code:8,errcode:0")) << status().toStdString();
    EXPECT_EQ(folderTree(home.path()), before);

    lock.unlock();
    statuses.clear();
    EXPECT_EQ(wup.run(), WebUpdate::NoUpdate);
    EXPECT_TRUE(statuses.contains("Prekinjena namestitev posodobitve je dokončana,7,0")) << statuses.join('|').toStdString();
    const QMap<QString, QByteArray> tree = folderTree(home.path());
    EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"a.txt", "new a"}, {"b.txt", "new b"}})) << show(tree);
}

// What an install without a journal left (an older version's, or one cut
// during its downloads): the second names and the downloads go, each target
// keeps the whole file its name holds, and the update fetches what differs.
TEST_F(UpdateFixture, LeftoversWithoutJournalAreRemovedAndTheUpdateCompletes)
{
    const QByteArray oldProgram = "#!/bin/sh\necho 3.00\n", newProgram = "#!/bin/sh\necho 3.01\n";
    publish("3.01", {{"flotar", newProgram}, {"layers/Postanki.ini", "new layer"}, {"new.txt", "new"}});
    writeFile(program("flotar"), newProgram);
    writeFile(program("flotar.flotar-old"), oldProgram);
    writeFile(program("layers/Postanki.ini"), "old layer");
    writeFile(program("layers/Postanki.ini.flotar-new"), "new layer");
    writeFile(program("new.txt.flotar-new"), "ne");
    writeFile(program("notes.flotar-old"), "a file of the user's, not the update's");
    QDir().mkpath(home.path("tmp"));
    QFile::copy(QDir(served->path()).filePath(caseName + "/flotar/flotar.inf"), home.path("tmp/flotar.inf"));
    writeFile(home.path("tmp/new/layers/Postanki.ini"), "new l");

    WebUpdate wup(w->Settings());
    bool replaced = true;
    EXPECT_EQ(wup.recoverInstall(&replaced), WebUpdate::Undone);
    EXPECT_FALSE(replaced);
    QMap<QString, QByteArray> tree = folderTree(home.path());
    EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"flotar", newProgram},
                                               {"layers/Postanki.ini", "old layer"},
                                               {"notes.flotar-old", "a file of the user's, not the update's"}}))
        << show(tree);

    EXPECT_EQ(wup.run(), WebUpdate::Installed);
    EXPECT_FALSE(wup.restartAsked());   // the program file was already the new one
    tree = folderTree(home.path());
    EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"flotar", newProgram},
                                               {"layers/Postanki.ini", "new layer"},
                                               {"new.txt", "new"},
                                               {"notes.flotar-old", "a file of the user's, not the update's"}}))
        << show(tree);

    // Downloads of a run cut short alone: nothing was installed, so they go
    // without a word.
    writeFile(home.path("tmp/new/new.txt"), "ne");
    QStringList statuses;
    wup.OnStatus = [&](const QString &text, int, int) { statuses << text; };
    EXPECT_EQ(wup.recoverInstall(&replaced), WebUpdate::NothingLeft);
    EXPECT_TRUE(statuses.isEmpty()) << statuses.join('|').toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.path("tmp/new")));

    // the update's own second names are no names of files to install
    QString clean;
    for (const char *bad : {"flotar.flotar-new", "layers/a.ini.flotar-old", "layers/1.lay.Ab3dEf.flotar-save"})
        EXPECT_FALSE(cleanUpdateFileName(bad, &clean)) << bad;
}

// Where no hard link of an old file can be made (a file system without
// them, another user's file under protected links) the old file is kept as
// a copy: an undo puts that copy back with the file's mode, so the program
// file still runs, and its owner where the user may give it.
TEST_F(UpdateFixture, AnOldFileKeptAsACopyGoesBackWithItsMode)
{
    const QByteArray oldProgram = "#!/bin/sh\necho 3.00\n";
    publish("3.01", {{"flotar", "#!/bin/sh\necho 3.01\n"}, {"layers/Postanki.ini", "new layer"}, {"new.txt", "new"}});
    const WebUpdate::Settings settings = w->Settings();
    const QMap<QString, QByteArray> oldTree = {{"flotar", oldProgram}, {"layers/Postanki.ini", "old layer"}};
    const bool root = ::geteuid() == 0;
    auto layOut = [&] {
        QDir(home.path()).removeRecursively();
        for (auto it = oldTree.begin(); it != oldTree.end(); ++it)
            writeFile(program(it.key()), it.value());
        QFile::setPermissions(program("flotar"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ReadGroup | QFile::ExeGroup);
        QFile::setPermissions(program("layers/Postanki.ini"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        if (root) {
            EXPECT_EQ(::chown(QFile::encodeName(program("layers/Postanki.ini")).constData(), 4321, 4321), 0);
        }
    };
    auto refuseLinks = [](WebUpdate &wup) {
        wup.HardLink = [](const QString &, const QString &) { return false; };
    };
    QMap<QString, QFile::Permissions> modes;
    auto expectOldFolder = [&] {
        const QMap<QString, QByteArray> tree = folderTree(home.path());
        EXPECT_EQ(tree, oldTree) << show(tree);
        for (auto it = modes.begin(); it != modes.end(); ++it)
            EXPECT_EQ(QFile::permissions(program(it.key())), it.value()) << it.key().toStdString();
        EXPECT_TRUE(QFileInfo(program("flotar")).isExecutable());
        if (root) {
            EXPECT_EQ(QFileInfo(program("layers/Postanki.ini")).ownerId(), 4321u);
        }
    };

    // cut at a step, with a new file no longer whole where the journal
    // would otherwise finish the install
    struct Case { const char *cut, *damaged; };
    for (const Case c : {Case{"keep flotar", nullptr}, Case{"keep layers/Postanki.ini", nullptr},
                         Case{"journal", "new.txt.flotar-new"}, Case{"rename flotar", "new.txt.flotar-new"},
                         Case{"rename layers/Postanki.ini", "new.txt.flotar-new"}}) {
        SCOPED_TRACE(c.cut);
        layOut();
        modes = {{"flotar", QFile::permissions(program("flotar"))},
                 {"layers/Postanki.ini", QFile::permissions(program("layers/Postanki.ini"))}};
        WebUpdate first(settings);
        refuseLinks(first);
        first.OnInstallStep = [&](const QString &step) {
            if (step == c.cut)
                throw Interrupted();
        };
        EXPECT_THROW(first.run(), Interrupted);
        EXPECT_TRUE(QFileInfo::exists(program("flotar.flotar-old")));
        if (c.damaged)
            writeFile(program(c.damaged), "damaged");
        WebUpdate next(settings);
        bool replaced = true;
        EXPECT_EQ(next.recoverInstall(&replaced), WebUpdate::Undone);
        expectOldFolder();
    }

    // the install's own undo, after a file that cannot be put in place
    layOut();
    WebUpdate wup(settings);
    refuseLinks(wup);
    wup.OnInstallStep = [&](const QString &step) {
        if (step == "rename layers/Postanki.ini")
            QDir().mkpath(program("new.txt/in the way"));
    };
    EXPECT_EQ(wup.run(), WebUpdate::Failed);
    QDir(program("new.txt")).removeRecursively();
    expectOldFolder();
}

// An update keeps each replaced file's mode; the program file runs, but only
// for those who may read it.
TEST_F(UpdateFixture, AReplacedFileKeepsItsModeAndTheProgramRunsOnlyForItsReaders)
{
    struct Case { const char *name; mode_t before, after; };
    const Case cases[] = {
        {"flotar", 0700, 0700}, {"flotar", 0750, 0750}, {"flotar", 0755, 0755}, {"flotar", 0640, 0750},
        {"readme.txt", 0600, 0600}, {"readme.txt", 0444, 0444}, {"readme.txt", 0640, 0640},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString sub = QString::number(++n);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.name).arg(c.before, 4, 8, QLatin1Char('0')).toStdString());
        QFile::remove(program(c.name));
        writeFile(program(c.name), "old");
        ASSERT_EQ(::chmod(QFile::encodeName(program(c.name)).constData(), c.before), 0);
        publish("3.01", {{c.name, "new " + sub.toLatin1()}}, sub);
        w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2%3").arg(http->port).arg(caseName, sub);
        WebUpdate wup(w->Settings());
        EXPECT_EQ(wup.run(), WebUpdate::Installed);
        EXPECT_EQ(readAll(program(c.name)), "new " + sub.toLatin1());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(program(c.name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << (st.st_mode & 07777);
    }
}

// A journal that is there but cannot be read does not say which files were
// being put in place: the folder may be half replaced, so nothing is undone
// nor removed, the start updates nothing and the status says why. Once the
// journal reads again the next start takes the install up.
TEST_F(UpdateFixture, AJournalThatCannotBeReadLeavesEveryFileAsItIsAndIsTold)
{
    publish("3.01", {{"flotar", "#!/bin/sh\necho 3.01\n"}, {"a.txt", "new a"}});
    const WebUpdate::Settings settings = w->Settings();
    const QString journal = home.path("tmp/install.lst");
    struct Case { const char *what; std::function<void()> damage; };
    const Case cases[] = {
        {"damaged", [&] { writeFile(journal, "1\tnot a size\t\n"); }},
        {"empty", [&] { writeFile(journal, ""); }},
        {"not a file", [&] { QFile::remove(journal); QDir().mkpath(journal); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(home.path()).removeRecursively();
        writeFile(program("flotar"), "#!/bin/sh\necho 3.00\n");
        writeFile(program("a.txt"), "old a");
        WebUpdate first(settings);
        first.OnInstallStep = [](const QString &step) {
            if (step == "rename flotar")
                throw Interrupted();
        };
        EXPECT_THROW(first.run(), Interrupted);
        const QByteArray written = readAll(journal);
        c.damage();
        const QMap<QString, QByteArray> before = folderTree(home.path());
        const QStringList names = QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        QStringList statuses;
        WebUpdate next(settings);
        next.OnStatus = [&](const QString &text, int err, int code) {
            statuses << QStringLiteral("%1,%2,%3").arg(text).arg(code).arg(err);
        };
        bool replaced = true;
        EXPECT_EQ(next.recoverInstall(&replaced), WebUpdate::Incomplete);
        EXPECT_FALSE(replaced);
        ASSERT_EQ(statuses.size(), 1);
        EXPECT_EQ(statuses[0], QStringLiteral("Dnevnika prekinjene namestitve %1 ni mogoče prebrati - datoteke "
                                              "programa ostanejo, kot so, posodobitev ni mogoča,9,4")
                                   .arg(journal));
        EXPECT_EQ(next.run(), WebUpdate::Failed);
        EXPECT_EQ(folderTree(home.path()), before);
        EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), names);

        // The start: the window closes right after its run, so the user is
        // told in a box he answers, once, with the journal and what to do.
        TFUpdate start;
        start.Settings() = settings;
        start.show();
        const QStringList boxes = answerMessageBoxes([&] { EXPECT_TRUE(start.RunStartupUpdate()); });
        EXPECT_TRUE(start.Memo1->text().startsWith("Dnevnika prekinjene namestitve")) << start.Memo1->text().toStdString();
        EXPECT_TRUE(start.Memo1->text().endsWith(",Code:9,errcode:4")) << start.Memo1->text().toStdString();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].count(journal), 2) << boxes[0].toStdString();
        EXPECT_TRUE(boxes[0].contains("odstranite")) << boxes[0].toStdString();
        EXPECT_EQ(folderTree(home.path()), before);

        QDir(journal).removeRecursively();
        writeFile(journal, written);
        EXPECT_EQ(next.recoverInstall(&replaced), WebUpdate::Finished);
        const QMap<QString, QByteArray> tree = folderTree(home.path());
        EXPECT_EQ(tree, (QMap<QString, QByteArray>{{"flotar", "#!/bin/sh\necho 3.01\n"}, {"a.txt", "new a"}}))
            << show(tree);
    }
}

// The update's own files are no files to install: a control file that names
// one (the journal, the lock, the downloads, the log, the control file or
// the memory of the last update) is refused as a whole, before anything is
// fetched.
TEST_F(UpdateFixture, AControlFileNamingTheUpdatesOwnFilesIsRefused)
{
    writeFile(program("flotar"), "#!/bin/sh\necho 3.00\n");
    int n = 0;
    for (const char *own : {"tmp/install.lst", "tmp/update.lock", "tmp/new", "tmp/new/flotar", "TMP/Install.LST",
                            "tmp\\new\\a.txt", "tmp/flotar.inf", "tmp/upd.ini", "tmp/WUPDATE.LOG", "tmp"}) {
        SCOPED_TRACE(own);
        const QString sub = QString::number(++n);
        publish("3.01", {{"a.txt", "new a"}, {QString::fromLatin1(own), "own"}}, sub);
        w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2%3").arg(http->port).arg(caseName, sub);
        WebUpdate wup(w->Settings());
        QStringList statuses;
        wup.OnStatus = [&](const QString &text, int err, int code) {
            statuses << QStringLiteral("%1,%2,%3").arg(text).arg(code).arg(err);
        };
        EXPECT_EQ(wup.run(), WebUpdate::Failed);
        EXPECT_EQ(statuses.last(), "Kontrolna datoteka ni pravilna: file 2: the update's own file,9,2");
        EXPECT_FALSE(QFileInfo::exists(program("a.txt")));
        EXPECT_FALSE(http->lines().join('\n').contains(caseName + sub + "/flotar/a.txt"));
    }
    // beside them, the folder holds files to install like any other
    publish("3.01", {{"tmp/other.txt", "other"}}, "other");
    w->Settings().baseUrl = QStringLiteral("http://127.0.0.1:%1/%2other").arg(http->port).arg(caseName);
    EXPECT_EQ(WebUpdate(w->Settings()).run(), WebUpdate::Installed);
    EXPECT_EQ(readAll(program("tmp/other.txt")), "other");
}
