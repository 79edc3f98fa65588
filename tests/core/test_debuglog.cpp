/*
 * Tests the debug log. It is switched on only when the first argument after the program name is
 * exactly "x". It writes time-stamped lines, each ended by CR LF, into debugg.txt in the program
 * folder, and a run replaces an earlier run's file. Lines written while the file cannot be written
 * still reach it later, and lines from many threads arrive whole. Each test points FLOTAR_HOME at
 * its own temporary folder, so the file the log writes is the one logPath names.
 */
#include <gtest/gtest.h>

#include "appdir.h"
#include "debuglog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdlib>
#include <thread>
#include <vector>

using namespace flotar;

namespace {

struct DebugLog : ::testing::Test
{
    QTemporaryDir dir;

    void SetUp() override
    {
        // The variable is set before the program folder is reset, so that the log's file is taken
        // from the temporary folder.
        setenv("FLOTAR_HOME", dir.path().toLocal8Bit().constData(), 1);
        resetAppDirForTests();
    }
    void TearDown() override
    {
        // Empty arguments switch the log off, so no later test writes into this test's removed
        // folder.
        initDebugLog({});
        unsetenv("FLOTAR_HOME");
        resetAppDirForTests();
    }
    QString logPath() const { return dir.filePath("debugg.txt"); }
    QByteArray log() const
    {
        QFile f(logPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList lines() const
    {
        // Latin-1 keeps each byte on disk as one character. The last CR LF leaves an empty piece,
        // which is dropped, and a missing file gives an empty list.
        QStringList l = QString::fromLatin1(log()).split("\r\n");
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

// Day.month.year hour:minute:second, then ": " and the text, which is capture 7.
const QRegularExpression kLine(R"(^(\d\d)\.(\d\d)\.(\d{4}) (\d\d):(\d\d):(\d\d): (.*)$)");

} // namespace

TEST_F(DebugLog, OnlyTheFirstArgumentXSwitchesItOn)
{
    // The program name is the first argument, so only an exact lowercase "x" in the second place
    // counts; with the log off, a write makes no file.
    const struct { QStringList args; bool on; } cases[] = {
        {{"flotar", "x"}, true},
        {{"flotar", "X"}, false},
        {{"flotar", "8890", "x"}, false},
        {{"flotar", "xx"}, false},
        {{"flotar", " x"}, false},
        {{"flotar"}, false},
        {{}, false},
    };
    for (const auto &c : cases) {
        initDebugLog(c.args);
        EXPECT_EQ(debugLogActive(), c.on) << c.args.join(' ').toStdString();
        WriteDebugLog("probe");
        EXPECT_EQ(QFile::exists(logPath()), c.on) << c.args.join(' ').toStdString();
        QFile::remove(logPath());
    }
}

TEST_F(DebugLog, TimeStampedLinesInCallOrderAndANewFilePerRun)
{
    QFile old(logPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("line of an earlier run\r\n");
    old.close();

    // Only three lines are read after this, so the earlier run's line is gone.
    initDebugLog({"flotar", "x"});
    WriteDebugLog("first");
    WriteDebugLog("second");
    WriteDebugLog(QString::fromUtf8("Čas: ž"));
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3) << log().toStdString();
    QStringList texts;
    for (const QString &line : l) {
        const auto m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        texts << m.captured(7);
    }
    // The third text is compared only as raw bytes below, because reading it as Latin-1 does not
    // give back the UTF-8 text.
    EXPECT_EQ(texts.mid(0, 2), QStringList({"first", "second"}));
    EXPECT_TRUE(log().endsWith(": \xC8" "as: \x9E\r\n")); // Windows-1250 on disk
}

TEST_F(DebugLog, WriteFailuresAreSwallowedAndNothingIsLost)
{
    // A folder where the file should be: every write fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("debugg.txt"));
    initDebugLog({"flotar", "x"});
    WriteDebugLog("one");
    WriteDebugLog("two");
    // The two held lines and the third one all arrive once the folder is gone, in call order.
    ASSERT_TRUE(QDir(dir.path()).rmdir("debugg.txt"));
    WriteDebugLog("three");
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].endsWith(": one"));
    EXPECT_TRUE(l[2].endsWith(": three"));
}

TEST_F(DebugLog, ManyThreadsWriteWholeLines)
{
    initDebugLog({"flotar", "x"});
    constexpr int kThreads = 8;
    constexpr int kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                WriteDebugLog(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QLatin1Char('#'))));
        });
    for (auto &th : threads)
        th.join();

    const QStringList l = lines();
    // 8 threads of 300 lines give 2400 lines. Both patterns matching every line shows that no line
    // was split or mixed; lines of different threads may come in any order.
    ASSERT_EQ(l.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    const QRegularExpression text(R"(^thread (\d+) line (\d+) #{40}$)");
    for (const QString &line : l) {
        const auto m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        const auto t = text.match(m.captured(7));
        ASSERT_TRUE(t.hasMatch()) << line.toStdString();
        const int thread = t.captured(1).toInt();
        // Each thread's lines arrive whole and in its own order.
        EXPECT_EQ(t.captured(2).toInt(), next[thread]++);
    }
}
