#include <gtest/gtest.h>

#include "utils.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>
#include <thread>
#include <vector>

using namespace flotar;

TEST(ReplaceAll, Cases)
{
    const struct { const char *oldText, *newText, *in, *out; } cases[] = {
        {"a", "b", "banana", "bbnbnb"},
        {"ab", "b", "aab", "ab"},         // one pass: the result is not searched again
        {"x", "", "xaxbx", "ab"},
        {"na", "NA", "banana", "baNANA"},
        {"same", "same", "same same", "same same"},
        {"", "z", "abc", "abc"},          // an empty old text has no occurrence
        {"q", "r", "", ""},
        {"\r\n", " ", "a\r\nb\r\n", "a b "},
    };
    for (const auto &c : cases) {
        QString s = QString::fromUtf8(c.in);
        EXPECT_TRUE(ReplaceAll(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText), s));
        EXPECT_EQ(s, QString::fromUtf8(c.out)) << c.oldText << " -> " << c.newText << " in " << c.in;
    }
}

TEST(ReplaceAll, NewContainingOldIsReplacedOnce)
{
    QString s = "a";
    EXPECT_TRUE(ReplaceAll("a", "aa", s));
    EXPECT_EQ(s, "aa");

    s = "x-a-y'a";
    EXPECT_TRUE(ReplaceAll("'", "''", s));
    EXPECT_EQ(s, "x-a-y''a");
}

TEST(GetTextValue, Cases)
{
    const struct { const char *text, *name, *def, *out; } cases[] = {
        {"an10=5\r\nan1=3", "an1", "d", "5"},    // the first line that starts with the name wins
        {"an1=3\r\nan10=5", "an1", "d", "3"},
        {"a=1\nb=2\nc=x=y", "c", "d", "x=y"},    // LF lines; text after the first "="
        {"A=1", "a", "d", "d"},                  // case counts
        {"ab\r\nab=2", "ab", "d", "d"},          // the first match has no "=": search stops
        {"ab=", "ab", "d", "d"},                 // empty value gives the default
        {"abc=1", "abcd", "d", "d"},             // line shorter than the name
        {"", "x", "d", "d"},
        {"x=1\r\n", "x", "d", "1"},
        {"color= 255 ", "color", "d", " 255 "},  // kept as written
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetTextValue(QString::fromUtf8(c.text), c.name, c.def), QString::fromUtf8(c.out))
            << c.text << " / " << c.name;
}

TEST(GetListValue, Cases)
{
    const QStringList list = {"name=Truck 1", "color=255", "colorf=", "Alarm=1,2,3", "url=a=b", "an10=5", "an1=3"};
    const struct { const char *name, *out; } cases[] = {
        {"COLOR", "255"}, {"colorf", "def"}, {"alarm", "1,2,3"}, {"URL", "a=b"},
        {"an1", "3"},     // needs "name=": an10= does not match
        {"missing", "def"}, {"colo", "def"}, {"name", "Truck 1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetListValue(list, c.name, "def"), QString::fromUtf8(c.out)) << c.name;
    EXPECT_EQ(GetListValue({}, "x", "def"), "def");
}

TEST(SplitBySemicolon, Cases)
{
    const struct { const char *text; QStringList out; } cases[] = {
        {"a;;b;", {"a", "", "b"}},
        {"a;b", {"a", "b"}},
        {";a", {"", "a"}},
        {";", {""}},
        {"abc", {"abc"}},
        {"46.05;14.5", {"46.05", "14.5"}},
    };
    for (const auto &c : cases) {
        QStringList list = {"old"};
        SplitBySemicolon(QString::fromUtf8(c.text), list);
        EXPECT_EQ(list, c.out) << c.text;
    }
    QStringList kept = {"x", "y"};
    SplitBySemicolon("", kept); // an empty text leaves the list as it was
    EXPECT_EQ(kept, QStringList({"x", "y"}));
}

namespace {

struct Files : ::testing::Test
{
    QTemporaryDir dir;
    QString make(const QString &name, QFileDevice::Permissions perms)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("content");
        f.close();
        EXPECT_TRUE(QFile::setPermissions(path, perms));
        return path;
    }
    static constexpr QFileDevice::Permissions kRW = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions kRO = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
};

} // namespace

TEST_F(Files, AttributeLetters)
{
    const QString rw = make("plain.txt", kRW);
    const QString ro = make("ro.txt", kRO);
    const QString hiddenRo = make(".hidden", kRO);
    const struct { QString file; const char *letters; } cases[] = {
        {rw, ""}, {ro, "R"}, {hiddenRo, "HR"}, {dir.path(), "D"}, {dir.filePath("missing"), ""}, {QString(), ""},
    };
    for (const auto &c : cases) {
        QString letters = "junk";
        FileAttrLetters(c.file, 'R', &letters);
        EXPECT_EQ(letters, QString::fromUtf8(c.letters)) << c.file.toStdString();
    }
    EXPECT_TRUE(FileAttrLetters(ro, 'R'));
    EXPECT_TRUE(FileAttrLetters(ro, 'r'));
    EXPECT_FALSE(FileAttrLetters(rw, 'R'));
    EXPECT_FALSE(FileAttrLetters(dir.filePath("missing"), 'D'));

    SetFileAttrLetters(hiddenRo, "H"); // clears read-only; the name stays hidden
    QString letters;
    FileAttrLetters(hiddenRo, 'R', &letters);
    EXPECT_EQ(letters, "H");
}

TEST_F(Files, CheckFileWritable)
{
    int asked = 0;
    QString question;
    auto answer = [&](bool yes) {
        return [&, yes](const QString &q) { ++asked; question = q; return yes; };
    };

    const QString rw = make("rw.txt", kRW);
    EXPECT_FALSE(CheckFileWritable(rw, answer(true)));
    EXPECT_EQ(asked, 0);

    // A missing file answers true (must not be written) without a question.
    EXPECT_TRUE(CheckFileWritable(dir.filePath("missing.txt"), answer(true)));
    EXPECT_TRUE(CheckFileWritable(QString(), answer(true)));
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("missing.txt")));

    // Read-only, answer No: blocked, flag kept.
    const QString ro = make("ro.txt", kRO);
    EXPECT_TRUE(CheckFileWritable(ro, answer(false)));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(question, ro + " is a READ-ONLY file.\r\nDo you wish to clear the READ-ONLY flag???");
    EXPECT_TRUE(FileAttrLetters(ro, 'R'));

    // Read-only, answer Yes: flag cleared (hidden kept), the file can be written.
    const QString hidden = make(".ro.txt", kRO);
    EXPECT_FALSE(CheckFileWritable(hidden, answer(true)));
    EXPECT_EQ(asked, 2);
    QString letters;
    FileAttrLetters(hidden, 'R', &letters);
    EXPECT_EQ(letters, "H");

    // No asker counts as No.
    EXPECT_TRUE(CheckFileWritable(ro, ConfirmAsker()));

    // A folder cannot be opened for writing.
    EXPECT_TRUE(CheckFileWritable(dir.path(), answer(true)));

    // The content is never touched.
    QFile f(hidden);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("content"));
}

TEST(Wgs84ToGaussKrueger, WorkedExampleAndHeightIgnored)
{
    for (long double height : {0.0L, 300.0L, 100.0L}) {
        qint32 e = 0, n = 0;
        EXPECT_TRUE(Wgs84ToGaussKrueger(46.05L, 14.5L, height, e, n));
        EXPECT_EQ(e, 5461677);
        EXPECT_EQ(n, 5100770);
    }
}

TEST(Wgs84ToGaussKrueger, Cases)
{
    // Checked against an independent double-precision run of the same formula;
    // every fraction is far from a whole number, so both precisions agree.
    const struct { long double lat, lon; qint32 e, n; } cases[] = {
        {46.0569L, 14.5058L, 5462131, 5101534},
        {45.42L, 13.6L, 5390804, 5031585},   // west of the central meridian
        {46.87L, 16.6L, 5622343, 5193035},   // east of it
        {0.0L, 15.0L, 5500370, -472},        // truncated toward zero: -472.13 -> -472
        {-10.3L, 15.7L, 5577036, -1139433},  // -1139433.85 -> -1139433, not -1139434
    };
    for (const auto &c : cases) {
        qint32 e = 0, n = 0;
        EXPECT_TRUE(Wgs84ToGaussKrueger(c.lat, c.lon, 0, e, n));
        EXPECT_EQ(e, c.e) << double(c.lat) << "," << double(c.lon);
        EXPECT_EQ(n, c.n) << double(c.lat) << "," << double(c.lon);
    }
    // Not a number: refused, results 0.
    qint32 e = 7, n = 7;
    EXPECT_FALSE(Wgs84ToGaussKrueger(std::numeric_limits<long double>::quiet_NaN(), 14.5L, 0, e, n));
    EXPECT_EQ(e, 0);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(Wgs84ToGaussKrueger(46.0L, std::numeric_limits<long double>::infinity(), 0, e, n));
}

TEST(Wgs84ToGaussKrueger, SameResultsFromManyThreads)
{
    qint32 e0, n0;
    ASSERT_TRUE(Wgs84ToGaussKrueger(45.8L, 15.2L, 0, e0, n0));
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i) {
                qint32 e, n;
                Wgs84ToGaussKrueger(45.8L, 15.2L, 0, e, n);
                bad[t] += (e != e0 || n != n0);
            }
        });
    for (auto &th : threads)
        th.join();
    for (int b : bad)
        EXPECT_EQ(b, 0);
}
