/*
 * Exercises IniFile against real files in a temporary folder. Each test writes raw bytes with put,
 * opens an IniFile on that path, reads or changes values, saves, and compares the bytes read back
 * with get. The cases cover case-insensitive lookup and keeping comments, unknown keys and order
 * on save. They also cover CR LF and Windows-1250 on write, typed readers, line injection and
 * duplicate sections. The last cases are save failures that must leave the old file as it was.
 */
#include <gtest/gtest.h>

#include "cp1250.h"
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

using namespace flotar;

namespace {

// Each test gets a fresh QTemporaryDir, so t.ini starts absent and is removed along with the
// folder when the test ends.
class Ini : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("t.ini")); }

    // Writes the bytes exactly as given and truncates earlier content. A fatal ASSERT in a void
    // helper returns only from put, so after a failed open the write is skipped but the test goes
    // on.
    void put(const QByteArray &bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Returns an empty array when the file cannot be opened, so a missing or unreadable file
    // simply compares unequal to kSample.
    QByteArray get() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Mixes CR LF endings, comments starting with ';' and '#', and a value containing '=' and '&'. It
// also has blanks around a key and value, a blank line between sections and a line with no '=', so
// the save tests can check that each survives untouched.
const QByteArray kSample =
    "; comment at the top\r\n"
    "[Main]\r\n"
    "Left=10\r\n"
    "Sort=naziv,desc\r\n"
    "Url=http://x/?a=1&b=2\r\n"
    "Unknown=keep me\r\n"
    "\r\n"
    "[Other]\r\n"
    "# another comment\r\n"
    "name = spaced value \r\n"
    "junk line without equals\r\n";

} // namespace

TEST_F(Ini, ReadsCaseInsensitivelyAndKeepsValuesAsWritten)
{
    put(kSample);
    IniFile ini(path());
    // Each row spells the section and key in a different case; if a lookup missed, the default
    // "def" would show through.
    const struct { const char *section, *key, *value; } cases[] = {
        {"Main", "Left", "10"},
        {"MAIN", "left", "10"},
        {"main", "SORT", "naziv,desc"},          // commas are part of the value
        {"Main", "url", "http://x/?a=1&b=2"},    // only the first "=" separates
        {"other", "NAME", "spaced value"},       // blanks around key and value trimmed
    };
    for (const auto &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "def"), QString::fromUtf8(c.value)) << c.section << "/" << c.key;
    EXPECT_EQ(ini.readString("Main", "missing", "def"), "def");
    EXPECT_EQ(ini.readString("Nowhere", "Left", "def"), "def");
    EXPECT_TRUE(ini.sectionExists("oTHER"));
    EXPECT_TRUE(ini.valueExists("MAIN", "UNKNOWN"));
    // A line without '=' stays in the file but is not a key, so not even its whole text is found
    // as one.
    EXPECT_FALSE(ini.valueExists("Other", "junk line without equals"));
    // Sections and keys come back in file order and in the spelling written in the file, not the
    // spelling asked for.
    EXPECT_EQ(ini.sections(), QStringList({"Main", "Other"}));
    EXPECT_EQ(ini.keys("main"), QStringList({"Left", "Sort", "Url", "Unknown"}));
}

TEST_F(Ini, SaveKeepsUnknownContentAndOrder)
{
    put(kSample);
    {
        IniFile ini(path());
        QString err;
        // Saving an untouched file must reproduce it exactly, including the junk line and the
        // trailing blank after 'spaced value'.
        ASSERT_TRUE(ini.save(&err)) << err.toStdString();
    }
    EXPECT_EQ(get(), kSample); // untouched file goes back byte for byte

    IniFile ini(path());
    ini.writeString("MAIN", "left", "20");     // existing key keeps its spelling and place
    ini.writeString("Main", "New", "a=b,c");   // new key after the last entry, before the blank line
    ini.writeInteger("Third", "Count", -3);    // new section at the end
    // Only the key line goes; the comment and the junk line in [Other] stay where they were.
    ini.deleteKey("other", "NAME");
    ASSERT_TRUE(ini.save());
    // The new section gets a blank line before it, and every line, old or new, ends in CR LF.
    EXPECT_EQ(get(), QByteArray("; comment at the top\r\n"
                                "[Main]\r\n"
                                "Left=20\r\n"
                                "Sort=naziv,desc\r\n"
                                "Url=http://x/?a=1&b=2\r\n"
                                "Unknown=keep me\r\n"
                                "New=a=b,c\r\n"
                                "\r\n"
                                "[Other]\r\n"
                                "# another comment\r\n"
                                "junk line without equals\r\n"
                                "\r\n"
                                "[Third]\r\n"
                                "Count=-3\r\n"));
    // Reopening from disk shows the saved text parses back; 'a=b,c' survives because only the
    // first '=' splits key from value.
    IniFile again(path());
    EXPECT_EQ(again.readString("main", "new"), "a=b,c");
    EXPECT_EQ(again.readInteger("third", "count"), -3);
}

TEST_F(Ini, LineEndsAndCodePage)
{
    // LF-only and lone-CR files are read; saving writes CR LF and Windows-1250.
    put("[A]\nx=1\r[B]\ny=\x8A\x9E\xE8\n");
    // The file ends [A] with LF, x=1 with a lone CR and [B] with LF; each counts as a line end, so
    // x reads as '1' and not '1\r[B]'.
    IniFile ini(path());
    EXPECT_EQ(ini.readString("a", "x"), "1");
    EXPECT_EQ(ini.readString("b", "y"), QString::fromUtf8("Šžč"));
    ini.writeString("B", "z", QString::fromUtf8("Čas mirovanja"));
    ASSERT_TRUE(ini.save());
    // Every line end is rewritten as CR LF, the old bytes of y come back unchanged, and the Č of
    // the new value is written as the single byte 0xC8.
    EXPECT_EQ(get(), QByteArray("[A]\r\nx=1\r\n[B]\r\ny=\x8A\x9E\xE8\r\nz=\xC8" "as mirovanja\r\n"));
}

TEST_F(Ini, TypedValues)
{
    // One section holds hex with '$' and '0x', a negative number, trailing garbage, a decimal, a
    // comma decimal, four boolean spellings and an empty value.
    put("[S]\r\nhex=$1F\r\nhex2=0x10\r\nneg=-7\r\nbad=12a\r\nf=45.5\r\nfc=45,5\r\nb1=1\r\nb0=0\r\nbt=True\r\nbx=yes\r\nempty=\r\n");
    IniFile ini(path());
    // Any text that is not a whole integer, such as '12a', '45.5' or the empty value, falls back
    // to the default 99, as a missing key does.
    const struct { const char *key; int value; } ints[] = {
        {"hex", 31}, {"hex2", 16}, {"neg", -7}, {"bad", 99}, {"empty", 99}, {"missing", 99}, {"f", 99},
    };
    for (const auto &c : ints)
        EXPECT_EQ(ini.readInteger("s", c.key, 99), c.value) << c.key;
    EXPECT_DOUBLE_EQ(ini.readFloat("s", "f", 1), 45.5);
    EXPECT_DOUBLE_EQ(ini.readFloat("s", "fc", 1), 1); // only "." is a decimal separator
    EXPECT_TRUE(ini.readBool("s", "b1", false));
    EXPECT_FALSE(ini.readBool("s", "b0", true));
    EXPECT_TRUE(ini.readBool("s", "bt", false));
    // 'yes' is neither true nor false, so readBool returns whatever default it is given, as the
    // two calls with opposite defaults show.
    EXPECT_TRUE(ini.readBool("s", "bx", true));
    EXPECT_FALSE(ini.readBool("s", "bx", false));
    // An existing key with an empty value is an empty text, not the default.
    EXPECT_EQ(ini.readString("s", "empty", "def"), "");

    // The writers store text: 0.25 becomes '0.25' and false becomes '0', which the readers above
    // turn back into the same values.
    ini.writeFloat("s", "f", 0.25);
    ini.writeBool("s", "b1", false);
    EXPECT_EQ(ini.readString("s", "f"), "0.25");
    EXPECT_EQ(ini.readString("s", "b1"), "0");
}

TEST_F(Ini, MissingFileIsEmptyAndCreatedOnSave)
{
    // A path with no file yet gives an empty IniFile rather than an error, and reload on it still
    // reports success.
    IniFile ini(path());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.readString("a", "b", "d"), "d");
    EXPECT_TRUE(ini.reload());
    ini.writeString("Sec", "Key", "v");
    ASSERT_TRUE(ini.save());
    // save creates the file, and a file whose only section is new gets no leading blank line.
    EXPECT_EQ(get(), QByteArray("[Sec]\r\nKey=v\r\n"));
}

TEST_F(Ini, WritesCannotInjectLines)
{
    IniFile ini(path());
    // The CR and the LF are each replaced by one blank, so two blanks stand where each CR LF was
    // and no [Evil] line reaches the file.
    ini.writeString("S", "k", "one\r\n[Evil]\r\nx=1");
    ASSERT_TRUE(ini.save());
    IniFile again(path());
    EXPECT_FALSE(again.sectionExists("Evil"));
    EXPECT_EQ(again.readString("S", "k"), "one  [Evil]  x=1");
}

TEST_F(Ini, EraseSectionAndDuplicates)
{
    // [a] repeats [A] in another case. Lookups merge both, the first occurrence of a key wins, and
    // sections() lists the name once in its first spelling.
    put("[A]\r\nk=1\r\n[B]\r\nk=2\r\n[a]\r\nk=3\r\nm=4\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString("A", "k"), "1"); // first one wins
    EXPECT_EQ(ini.readString("A", "m"), "4"); // same-named sections read as one
    EXPECT_EQ(ini.sections(), QStringList({"A", "B"}));
    // Erasing in any case removes both [A] and [a] with their keys, so only [B] is saved.
    ini.eraseSection("a");
    EXPECT_FALSE(ini.sectionExists("A"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(get(), QByteArray("[B]\r\nk=2\r\n"));
}

TEST_F(Ini, ReadOnlyFileGivesClearErrorAndStaysWhole)
{
    put(kSample);
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    IniFile ini(path());
    ini.writeString("Main", "Left", "999");
    QString err;
    // save reports failure and explains it through err, which must name both the cause and the
    // path.
    EXPECT_FALSE(ini.save(&err));
    EXPECT_TRUE(err.contains("read-only")) << err.toStdString();
    EXPECT_TRUE(err.contains(path())) << err.toStdString();
    EXPECT_EQ(get(), kSample);
    // No write-aside file left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"t.ini"}));
}

TEST_F(Ini, UnwritableFolderFailsAndLeavesOldFile)
{
    // A folder that does not exist.
    {
        // The parent folders do not exist, so save fails with a message before any permission
        // comes into play.
        IniFile ini(dir.filePath("no/such/folder/x.ini"));
        ini.writeString("a", "b", "c");
        QString err;
        EXPECT_FALSE(ini.save(&err));
        EXPECT_FALSE(err.isEmpty());
    }
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    put(kSample);
    // Without the folder's write bit nothing new can be created there, while t.ini itself keeps
    // its write bit. A failure here therefore shows that save needs to create a file in the
    // folder, not only rewrite t.ini in place.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IniFile ini(path());
    ini.writeString("Main", "Left", "999");
    QString err;
    EXPECT_FALSE(ini.save(&err));
    EXPECT_FALSE(err.isEmpty());
    // Write permission is given back before get and before QTemporaryDir removes the folder at the
    // end of the test.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(get(), kSample);
}

TEST_F(Ini, UnreadableFileIsNotOverwritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    put(kSample);
    // The file is write-only, so IniFile cannot read the old content; save must refuse rather than
    // replace the file with just the one new key.
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::WriteOwner));
    IniFile ini(path());
    ini.writeString("a", "b", "c");
    QString err;
    EXPECT_FALSE(ini.save(&err));
    // Read permission is restored so that get can compare the bytes.
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(get(), kSample);
}
