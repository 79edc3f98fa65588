#include <gtest/gtest.h>

#include "appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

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
