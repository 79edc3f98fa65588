#include <gtest/gtest.h>

#include "appdir.h"
#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace flotar;

namespace {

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
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct AppDirTest : ::testing::Test
{
    void TearDown() override
    {
        unsetenv("FLOTAR_HOME");
        resetAppDirForTests();
    }
};

} // namespace

TEST_F(AppDirTest, EnvironmentWinsAndIsCreated)
{
    QTemporaryDir tmp;
    const QString home = tmp.filePath("sub/home");
    setenv("FLOTAR_HOME", home.toLocal8Bit().constData(), 1);
    resetAppDirForTests();
    EXPECT_EQ(initAppDir(), home);
    EXPECT_EQ(appDir(), home);
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_EQ(appPath("layers\\x.lay"), home + "/layers/x.lay");
    EXPECT_EQ(appPath("Flotar.ini"), home + "/Flotar.ini");
}

TEST_F(AppDirTest, WritableExecutableFolderIsPortable)
{
    unsetenv("FLOTAR_HOME");
    resetAppDirForTests();
    const QString exeDir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', 0, -2);
    EXPECT_EQ(appDir(), exeDir);
}

TEST_F(AppDirTest, SeedingCopiesOnlyMissingFiles)
{
    QTemporaryDir from, to;
    writeFile(from.filePath("Flotar.ini"), "[a]\r\nx=shipped\r\n");
    writeFile(from.filePath("layers/1.lay"), "shipped layer");
    writeFile(to.filePath("Flotar.ini"), "[a]\r\nx=user\r\n");
    QFile::setPermissions(from.filePath("layers/1.lay"), QFileDevice::ReadOwner);

    seedFromResources(from.path(), to.path());
    EXPECT_EQ(readFile(to.filePath("Flotar.ini")), QByteArray("[a]\r\nx=user\r\n")); // user's file kept
    EXPECT_EQ(readFile(to.filePath("layers/1.lay")), QByteArray("shipped layer"));
    EXPECT_TRUE(QFile::permissions(to.filePath("layers/1.lay")) & QFileDevice::WriteOwner);

    // the files that hold the access code or a password: the user's alone
    writeFile(from.filePath("flotar.conf"), "[Service]\r\nAccessCode=x\r\n");
    QFile::setPermissions(from.filePath("flotar.conf"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile::remove(to.filePath("Flotar.ini"));
    seedFromResources(from.path(), to.path());
    for (const char *name : {"flotar.conf", "Flotar.ini"}) {
        EXPECT_EQ(QFileInfo(to.filePath(name)).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner) << name;
        EXPECT_EQ(readFile(to.filePath(name)), readFile(from.filePath(name))) << name;
    }

    seedFromResources(QString(), to.path()); // no shipped resources: nothing happens
    seedFromResources(to.path(), to.path());
}

// A file that stays damaged over several starts is kept once; another damage
// gets a copy of its own, and a copy under any numbered name counts.
TEST_F(AppDirTest, DamagedFileIsKeptAsideOncePerContent)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("alarmi.cds");
    auto copies = [&] {
        QStringList names = QDir(dir.path()).entryList({"alarmi.cds.*"}, QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    };
    writeFile(file, "damaged once");
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ(keepDamagedFileAside(file), file + ".bak") << start;
    EXPECT_EQ(copies(), QStringList{"alarmi.cds.bak"});

    writeFile(file, "damaged again");
    for (int start = 0; start < 3; ++start)
        EXPECT_EQ(keepDamagedFileAside(file), file + ".1.bak") << start;
    EXPECT_EQ(copies(), QStringList({"alarmi.cds.1.bak", "alarmi.cds.bak"}));
    EXPECT_EQ(readFile(file + ".bak"), QByteArray("damaged once"));
    EXPECT_EQ(readFile(file + ".1.bak"), QByteArray("damaged again"));

    // The same bytes under a later number, after a gap; a prefix or a longer
    // file with the same start is not the same damage.
    QFile::remove(file + ".bak");
    writeFile(file + ".7.bak", "damaged thrice");
    writeFile(file, "damaged thrice");
    EXPECT_EQ(keepDamagedFileAside(file), file + ".7.bak");
    writeFile(file, "damaged");
    EXPECT_EQ(keepDamagedFileAside(file), file + ".bak");
    writeFile(file, "damaged again and more");
    EXPECT_EQ(keepDamagedFileAside(file), file + ".2.bak");
    EXPECT_EQ(copies(), QStringList({"alarmi.cds.1.bak", "alarmi.cds.2.bak", "alarmi.cds.7.bak", "alarmi.cds.bak"}));
    EXPECT_EQ(readFile(file + ".2.bak"), QByteArray("damaged again and more"));

    // Another file's copies are not this file's.
    writeFile(dir.filePath("lng.cds"), "damaged once");
    EXPECT_EQ(keepDamagedFileAside(dir.filePath("lng.cds")), dir.filePath("lng.cds.bak"));
}

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

// Every copy the program makes of a file, and a save that replaces one,
// keep its mode (a program file still runs, a private one stays private)
// and, where the user may give them, its owner and group.
TEST_F(AppDirTest, CopiesAndSavesKeepTheModeAndOwnerOfTheirFile)
{
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char *what;
        std::function<QString(const QString &file)> make;   // the path of the copy, or the saved file
    };
    const Case cases[] = {
        {"a damaged file kept aside", [](const QString &file) { return keepDamagedFileAside(file); }},
        {"a copy", [](const QString &file) { return copyFileWhole(file, file + ".copy", true) ? file + ".copy" : QString(); }},
        {"a save over the file", [](const QString &file) {
             SaveFile out(file);
             return out.open(QIODevice::WriteOnly) && out.write("saved") == 5 && out.commit() ? file : QString();
         }},
    };
    for (const Case &c : cases) {
        for (const mode_t mode : {mode_t(0750), mode_t(0640), mode_t(0600)}) {
            SCOPED_TRACE(std::string(c.what) + " " + QString::number(mode, 8).toStdString());
            QTemporaryDir dir;
            const QString file = dir.filePath("flotar");
            writeFile(file, "#!/bin/sh\n");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), mode), 0);
            if (root) {
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 4321, 4321), 0);
            }
            const QString made = c.make(file);
            ASSERT_FALSE(made.isEmpty());
            EXPECT_EQ(modeOf(made), mode);
            if (root) {
                EXPECT_EQ(QFileInfo(made).ownerId(), 4321u);
                EXPECT_EQ(QFileInfo(made).groupId(), 4321u);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("flotar-save"), QStringList());
        }
    }
}

// A save cut short by a kill leaves its temporary name beside its target;
// the next start removes it, and the spreadsheet's ".part" in temp. Every
// other file stays byte for byte, however like a temporary name it looks
// (an earlier version's "<target>.XXXXXX" too), and so does the file of a
// save under way in another copy of the program.
TEST_F(AppDirTest, ASavesLeftoversGoAtTheNextStartAndAUsersFilesStay)
{
    QTemporaryDir tmp;
    const QString home = tmp.filePath("home");
    auto at = [&](const char *rel) { return home + "/" + QString::fromLatin1(rel); };
    for (const char *target : {"alarmi.cds", "layers/1.lay", "reports/reports.xml", "tmp/flotar.inf", "notes.txt",
                               "maps/1.lay", "Flotar.ini"})
        writeFile(at(target), "whole");

    // killed in the middle of a save
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SaveFile out(at("layers/1.lay"));
        if (out.open(QIODevice::WriteOnly) && out.write("half") == 4 && out.flush())
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList killed = QDir(at("layers")).entryList({"1.lay.*.flotar-save"}, QDir::Files);
    ASSERT_EQ(killed.size(), 1);
    EXPECT_EQ(readFile(at("layers/1.lay")), "whole");

    const QStringList leftovers = {"layers/" + killed[0], "alarmi.cds.Ab3dE9.flotar-save", "layers/9.lay.x1Y2z3.flotar-save",
                                   "reports/reports.xml.QwErTy.flotar-save", "tmp/flotar.inf.aBcDeF.flotar-save",
                                   "temp/Vozilo 1.xlsx.part"};
    const QStringList users = {"Flotar.ini.BackUp", "Flotar.ini.myCopy", "lng.cds.OrigSl", "layers/1.lay.staraK",
                               "tocke.csv.NoviTo", "layers/1.lay.JIaWwJ", "alarmi.cds.wCeQjL",
                               "reports/reports.xml.QwErTy", "tmp/flotar.inf.aBcDeF", "layers/1.lay.backup",
                               "notes.txt.AbCdEf", "maps/1.lay.AbCdEf", "alarmi.cds.bak", "alarmi.cds.flotar-save",
                               "temp/Vozilo 1.pdf.part", "temp/Vozilo 1.xlsx.AbCdEf", "Flotar.ini.Kopija"};
    for (const char *target : {"lng.cds", "tocke.csv"})
        writeFile(at(target), "whole");
    for (const QString &name : leftovers)
        if (!QFileInfo::exists(home + "/" + name))
            writeFile(home + "/" + name, "left");
    // each user file with bytes of its own, a line break and a non-ASCII byte among them
    auto userBytes = [](const QString &name) { return QByteArray("mine\r\n\xe8 ") + name.toUtf8(); };
    for (const QString &name : users)
        writeFile(home + "/" + name, userBytes(name));
    // another copy of the program, saving now
    SaveFile underWay(at("Flotar.ini"));
    ASSERT_TRUE(underWay.open(QIODevice::WriteOnly));
    underWay.write("[a]\r\nx=1\r\n");
    const QString underWayName = QFileInfo(underWay.fileName()).fileName();
    // and a spreadsheet being written there, which holds its lock
    writeFile(at("temp/Vozilo 2.xlsx.part"), "PK");
    const int sheet = ::open(QFile::encodeName(at("temp/Vozilo 2.xlsx.part")).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(sheet, 0);
    ASSERT_EQ(::flock(sheet, LOCK_EX | LOCK_NB), 0);

    setenv("FLOTAR_HOME", home.toLocal8Bit().constData(), 1);
    resetAppDirForTests();
    EXPECT_EQ(initAppDir(), home);
    for (const QString &name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(home + "/" + name)) << name.toStdString();
    for (const QString &name : users)
        EXPECT_EQ(readFile(home + "/" + name), userBytes(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(at("") + underWayName));
    EXPECT_EQ(readFile(at("temp/Vozilo 2.xlsx.part")), "PK");
    ::close(sheet);
    EXPECT_TRUE(underWay.commit());
    EXPECT_EQ(readFile(at("Flotar.ini")), "[a]\r\nx=1\r\n");
    EXPECT_EQ(readFile(at("layers/1.lay")), "whole");
}
