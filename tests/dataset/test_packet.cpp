/*
 * Checks the dataset's binary packet and XML forms. It covers round trips of every field type with
 * nulls, files on disk, packets assembled byte by byte, including one with a change log, rejection
 * of malformed input, loading into declared fields by name, XML that declares entities, and a
 * multi-threaded decode of a large packet. The helpers build and check a two-row dataset of all
 * types and a three-row valid packet. The malformed-input test patches that packet. Every failed
 * load must return false with a reason and leave the target dataset's fields and rows untouched.
 */
#include <gtest/gtest.h>

#include "binarypacket.h"
#include "clientdataset.h"
#include "datetime.h"
#include "hostilexml.h"
#include "testutil.h"

#include <QTemporaryDir>

using namespace flotar;

namespace {

// One field of every type, a row of values and a row of nulls.
void buildAllTypes(TClientDataSet &ds)
{
    // Declares one field of each FieldType. Row 1 fills each with a value, and row 2 posts with
    // nothing written.
    ds.AddField("s", FieldType::String, 30);
    ds.AddField("fx", FieldType::FixedChar, 4);
    ds.AddField("i16", FieldType::SmallInt);
    ds.AddField("i32", FieldType::Integer);
    ds.AddField("i64", FieldType::LargeInt);
    ds.AddField("ai", FieldType::AutoInc);
    ds.AddField("b", FieldType::Boolean);
    ds.AddField("f", FieldType::Float);
    ds.AddField("bcd", FieldType::BCD, 15, 2);
    ds.AddField("d", FieldType::Date);
    ds.AddField("t", FieldType::Time);
    ds.AddField("dt", FieldType::DateTime);
    ds.AddField("m", FieldType::Memo);
    ds.AddField("bl", FieldType::Blob);
    ds.CreateDataSet();
    ds.Append();
    // The string uses letters outside ASCII, so the round trip also checks that characters are
    // carried and not only plain bytes.
    ds.FieldByName("s")->SetAsString(QString::fromUtf8("Čatež ob Savi"));
    ds.FieldByName("fx")->SetAsString("AB");
    // Uses the extreme values of the SmallInt and Integer ranges and a 64-bit value beyond 32
    // bits. A stored width that was too narrow would change them.
    ds.FieldByName("i16")->SetAsInteger(-32768);
    ds.FieldByName("i32")->SetAsInteger(2147483647);
    ds.FieldByName("i64")->SetAsInteger(-9000000000000LL);
    ds.FieldByName("b")->SetAsBoolean(true);
    ds.FieldByName("f")->SetAsFloat(46.0512345);
    ds.FieldByName("bcd")->SetAsString("-1234567.89");
    ds.FieldByName("d")->SetAsString("29.02.2024");
    ds.FieldByName("t")->SetAsString("23:59:58");
    ds.FieldByName("dt")->SetAsDateTime(naive(QDate(2024, 3, 1), QTime(8, 5, 3, 123)));
    ds.FieldByName("m")->SetAsString(QString::fromUtf8("vrstica 1\r\nvrstica 2 šđč"));
    // The three bytes include a zero and 0xFF, with the length given explicitly, so an embedded
    // zero byte is part of the value.
    ds.FieldByName("bl")->SetAsBytes(QByteArray("\x00\x01\xFF", 3));
    ds.Post();
    ds.Append();
    ds.Post(); // all null except the auto-increment
}

void expectAllTypes(TClientDataSet &ds)
{
    // Expects exactly the two rows that buildAllTypes posts. The lookup of "S" in capitals also
    // checks that lookup ignores case after a load.
    ASSERT_EQ(ds.RecordCount(), 2);
    ds.First();
    EXPECT_EQ(ds.FieldByName("S")->AsString(), QString::fromUtf8("Čatež ob Savi"));
    EXPECT_EQ(ds.FieldByName("fx")->AsString(), "AB");
    EXPECT_EQ(ds.FieldByName("i16")->AsInteger(), -32768);
    EXPECT_EQ(ds.FieldByName("i32")->AsInteger(), 2147483647);
    EXPECT_EQ(ds.FieldByName("i64")->AsLargeInt(), -9000000000000LL);
    // The AutoInc values 1 and 2 must survive the round trip; they are not numbered again.
    EXPECT_EQ(ds.FieldByName("ai")->AsInteger(), 1);
    EXPECT_TRUE(ds.FieldByName("b")->AsBoolean());
    EXPECT_DOUBLE_EQ(ds.FieldByName("f")->AsFloat(), 46.0512345);
    EXPECT_DOUBLE_EQ(ds.FieldByName("bcd")->AsFloat(), -1234567.89);
    EXPECT_EQ(ds.FieldByName("d")->AsString(), "29.02.2024");
    EXPECT_EQ(ds.FieldByName("t")->AsString(), "23:59:58");
    EXPECT_EQ(ds.FieldByName("dt")->AsDateTime(), naive(QDate(2024, 3, 1), QTime(8, 5, 3, 123)));
    EXPECT_EQ(ds.FieldByName("m")->AsString(), QString::fromUtf8("vrstica 1\r\nvrstica 2 šđč"));
    EXPECT_EQ(ds.FieldByName("bl")->AsBytes(), QByteArray("\x00\x01\xFF", 3));
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ai")->AsInteger(), 2);
    // Every field of the second row except "ai" must load as null, so a null does not come back as
    // zero or as an empty string.
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i)->FieldName() != "ai") {
            EXPECT_TRUE(ds.Fields(i)->IsNull()) << ds.Fields(i)->FieldName().toStdString();
        }
}

// Builds three rows, ids 1 to 3 with "row1" to "row3". The malformed-input test patches the
// resulting bytes, so the offsets it uses point into this layout.
QByteArray validPacket()
{
    TClientDataSet ds;
    ds.AddField("id", FieldType::Integer);
    ds.AddField("opis", FieldType::String, 10);
    ds.CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds.Append();
        ds.FieldByName("id")->SetAsInteger(i);
        ds.FieldByName("opis")->SetAsString(QString("row%1").arg(i));
        ds.Post();
    }
    return ds.SaveToPacket();
}

} // namespace

TEST(Packet, EveryTypeRoundTripsThroughBinaryWithNulls)
{
    TClientDataSet src;
    buildAllTypes(src);
    const QByteArray packet = src.SaveToPacket();

    // dst declares no fields, so the load takes its field names, types, string size and BCD scale
    // from the packet.
    TClientDataSet dst; // takes the packet's structure
    QString err;
    ASSERT_TRUE(dst.LoadFromPacket(packet, &err)) << err.toStdString();
    EXPECT_EQ(dst.FieldNames(), src.FieldNames());
    for (int i = 0; i < src.FieldCount(); ++i) {
        EXPECT_EQ(dst.Fields(i)->DataType(), src.Fields(i)->DataType()) << i;
    }
    EXPECT_EQ(dst.FieldByName("s")->Size(), 30);
    EXPECT_EQ(dst.FieldByName("bcd")->Def().scale, 2);
    expectAllTypes(dst);

    // Declared fields load the same packet by name.
    TClientDataSet declared;
    buildAllTypes(declared);
    // EmptyDataSet keeps the declared fields. The load then fills them by name from the packet.
    declared.EmptyDataSet();
    ASSERT_TRUE(declared.LoadFromPacket(packet, &err)) << err.toStdString();
    expectAllTypes(declared);
}

TEST(Packet, FileSaveAndLoadBothFormats)
{
    QTemporaryDir dir;
    TClientDataSet src;
    buildAllTypes(src);
    QString err;
    // Saves and loads the same dataset under each of the two file names, each time into a fresh
    // dataset, and checks every value again.
    for (const char *name : {"x.cds", "x.xml"}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(src.SaveToFile(path, &err)) << err.toStdString();
        TClientDataSet dst;
        ASSERT_TRUE(dst.LoadFromFile(path, &err)) << name << err.toStdString();
        expectAllTypes(dst);
    }
    // A path inside a directory that does not exist makes SaveToFile return false; it does not
    // throw.
    EXPECT_FALSE(src.SaveToFile(dir.filePath("missing/dir/x.cds"), &err));
}

namespace {
// Counts days from 30.12.1899 and adds 693594. For example, 30.12.1899 gives 693594, and
// 01.01.0001 gives -693593 + 693594 = 1.
quint32 dayNumber(const QDate &d) { return quint32(QDate(1899, 12, 30).daysTo(d) + 693594); }
} // namespace

// Bytes written from the format description, not by the writer.
TEST(Packet, HandAssembledFixture)
{
    Bytes p;
    p.header(9, 2);
    p.name("ID").u16(4).u16(1).u16(0).u16(0);
    p.name("NAZIV").u16(1).u16(0x49).u16(0).u16(1).name("WIDTH").u16(2).u16(2).u16(30);
    p.name("CAS").u16(8).u16(8).u16(0).u16(0);
    p.name("DV").u16(8).u16(4).u16(0).u16(0);
    p.name("DATUM").u16(4).u16(6).u16(0).u16(0);
    p.name("URA").u16(4).u16(7).u16(0).u16(0);
    p.name("AKT").u16(2).u16(3).u16(0).u16(0);
    p.name("CENA").u16(10).u16(5).u16(0).u16(2)
        .name("WIDTH").u16(2).u16(2).u16(15).name("DECIMALS").u16(2).u16(2).u16(2);
    p.name("KOS").u16(2).u16(1).u16(4).u16(0); // required SmallInt
    p.u16(0);                                   // no dataset properties
    // Record 1: every value present (9 fields: 3 status bytes).
    p.u8(0).u8(0).u8(0).u8(0);
    p.u32(42);
    p.u8(5).raw(QByteArray("\xC8" "ate\x9E", 5)); // "Čatež" in Windows-1250
    // A date-time is written as milliseconds: dayNumber(01.03.2024) × 86400000 plus the time of
    // day. For 08:05:03.123 the time of day is (8·3600 + 5·60 + 3)·1000 + 123 = 29103123.
    p.f64(double(dayNumber(QDate(2024, 3, 1))) * 86400000.0 + (8 * 3600 + 5 * 60 + 3) * 1000 + 123);
    p.f64(12.5);
    p.u32(dayNumber(QDate(2024, 2, 29)));
    // The time is milliseconds since midnight: 23:59:58 gives 86398000.
    p.u32((23 * 3600 + 59 * 60 + 58) * 1000);
    p.u16(1);
    p.u8(15).u8(0x82).raw(QByteArray("\x00\x00\x00\x00\x01\x23\x45\x60", 8)); // -1234.56
    p.u16(7);
    // Record 2: NAZIV, CAS, DV, DATUM, URA and CENA null.
    p.u8(0).u8(0x54).u8(0x45).u8(0x00);
    p.u32(43).u16(0).u16(1);

    TClientDataSet ds;
    QString err;
    ASSERT_TRUE(ds.LoadFromPacket(p.b, &err)) << err.toStdString();
    ASSERT_EQ(ds.FieldCount(), 9);
    const FieldType types[] = {FieldType::Integer, FieldType::String, FieldType::DateTime, FieldType::Float,
                               FieldType::Date, FieldType::Time, FieldType::Boolean, FieldType::BCD, FieldType::SmallInt};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ds.Fields(i)->DataType(), types[i]) << i;
    // NAZIV takes its size of 30 from its WIDTH property. The lookup in lower case also checks
    // that names match without regard to case.
    EXPECT_EQ(ds.FieldByName("naziv")->Size(), 30);
    EXPECT_TRUE(ds.FieldByName("KOS")->Required());
    ASSERT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 42);
    EXPECT_EQ(ds.FieldByName("NAZIV")->AsString(), QString::fromUtf8("Čatež"));
    EXPECT_EQ(ds.FieldByName("CAS")->AsDateTime(), naive(QDate(2024, 3, 1), QTime(8, 5, 3, 123)));
    EXPECT_EQ(ds.FieldByName("DV")->AsString(), "12.5");
    EXPECT_EQ(ds.FieldByName("DATUM")->AsString(), "29.02.2024");
    EXPECT_EQ(ds.FieldByName("URA")->AsString(), "23:59:58");
    EXPECT_TRUE(ds.FieldByName("AKT")->AsBoolean());
    EXPECT_EQ(ds.FieldByName("CENA")->AsString(), "-1234.56");
    EXPECT_EQ(ds.FieldByName("KOS")->AsInteger(), 7);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 43);
    for (const char *f : {"NAZIV", "CAS", "DV", "DATUM", "URA", "CENA"})
        EXPECT_TRUE(ds.FieldByName(f)->IsNull()) << f;
    EXPECT_FALSE(ds.FieldByName("AKT")->IsNull());
    EXPECT_FALSE(ds.FieldByName("AKT")->AsBoolean());
}

// A file saved with pending changes: original and newer versions plus the log.
TEST(Packet, HandAssembledFixtureWithChangeLog)
{
    Bytes p;
    // Two fields and five records, with a CHANGE_LOG property of nine 32-bit values. The comments
    // on the records say what each one is.
    p.header(2, 5);
    p.name("ID").u16(4).u16(1).u16(0).u16(0);
    p.name("OPIS").u16(1).u16(0x49).u16(0).u16(1).name("WIDTH").u16(2).u16(2).u16(20);
    p.u16(1).name("CHANGE_LOG").u16(4).u16(0x82).u32(9);
    for (quint32 v : {3u, 1u, 8u, 4u, 0u, 4u, 5u, 2u, 2u})
        p.u32(v);
    p.u8(0x01).u8(0x00).u32(1).u8(5).raw("staro"); // 1: original of record 3
    p.u8(0x00).u8(0x00).u32(2).u8(3).raw("dva");   // 2: deleted by record 5
    p.u8(0x08).u8(0x02).u8(4).raw("novo");         // 3: modified, ID unchanged
    p.u8(0x04).u8(0x00).u32(3).u8(3).raw("tri");   // 4: inserted
    p.u8(0x02).u8(0x0A);                           // 5: deletion of record 2

    TClientDataSet ds;
    QString err;
    ASSERT_TRUE(ds.LoadFromPacket(p.b, &err)) << err.toStdString();
    // Three changes are loaded, but only two records can be seen. The original and the deleted
    // record are hidden, and the newer version of record 1 and the inserted record remain.
    EXPECT_EQ(ds.ChangeCount(), 3);
    ASSERT_EQ(ds.RecordCount(), 2);
    // Record 3 writes only OPIS, so its ID of 1 comes from the original record it replaces.
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 1);
    EXPECT_EQ(ds.FieldByName("OPIS")->AsString(), "novo");
    ds.Next();
    EXPECT_EQ(ds.FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName("OPIS")->AsString(), "tri");
    // Merging the log makes the current versions the base, so the change count drops to 0. The
    // packet written afterwards carries no log.
    ds.MergeChangeLog();
    EXPECT_EQ(ds.ChangeCount(), 0);

    // Written back merged: every record unmodified, no log.
    TClientDataSet again;
    ASSERT_TRUE(again.LoadFromPacket(ds.SaveToPacket(), &err));
    EXPECT_EQ(again.RecordCount(), 2);
    EXPECT_EQ(again.ChangeCount(), 0);
}

TEST(Packet, MalformedInputIsRejectedAndTheDatasetKeepsItsRows)
{
    const QByteArray good = validPacket();
    // Copies the valid packet and overwrites bytes starting at the offset, without changing its
    // length. Each case below then damages exactly one header field.
    auto patched = [&](int offset, const QByteArray &bytes) {
        QByteArray b = good;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    Bytes typeArray; // a field of type 13 (array)
    typeArray.header(1, 0).name("A").u16(4).u16(13).u16(0).u16(0).u16(0);
    Bytes longString; // a string length past the end
    longString.header(1, 1).name("S").u16(1).u16(0x49).u16(0).u16(0).u16(0).u8(0).u8(0).u8(200).raw("abc");
    Bytes badLog; // change log pointing at record 9 of 1
    badLog.header(1, 1).name("I").u16(4).u16(1).u16(0).u16(0)
        .u16(1).name("CHANGE_LOG").u16(4).u16(0x82).u32(3).u32(9).u32(1).u32(8).u8(0).u8(0).u32(1);
    Bytes twoIntoOne; // records 1 and 2 both replaced by record 3
    // Two records in the log are both replaced by record 3, which the loader must refuse.
    twoIntoOne.header(1, 3).name("I").u16(4).u16(1).u16(0).u16(0)
        .u16(1).name("CHANGE_LOG").u16(4).u16(0x82).u32(6).u32(3).u32(1).u32(8).u32(3).u32(2).u32(8)
        .u8(1).u8(0).u32(1).u8(1).u8(0).u32(2).u8(8).u8(0).u32(3);
    Bytes hugeArray; // a property array claiming 4 G elements
    hugeArray.header(0, 0).u16(1).name("X").u16(4).u16(0x82).u32(0xFFFFFFFF);

    // Each case pairs input bytes with a piece of text that the error must contain, compared
    // without regard to case. The patched offsets are the signature at 0, the version at 4, the
    // field count at 12 and the record count at 14. The first 24 bytes alone are also tried.
    const struct { const char *what; QByteArray bytes; const char *error; } cases[] = {
        {"empty", QByteArray(), "no packet"},
        {"three bytes", QByteArray("\x96\x19\xE0", 3), "no packet"},
        {"signature", patched(0, "XXXX"), "signature"},
        {"version", patched(4, QByteArray("\x07\0\0\0", 4)), "version"},
        {"record count", patched(14, QByteArray("\xFF\xFF\xFF\x7F", 4)), "record count"},
        {"field count", patched(12, QByteArray("\xFF\xFF", 2)), "field"},
        {"truncated", good.left(good.size() - 2), "past the end"},
        {"header only", good.left(24), "exceeds"},
        {"array type", typeArray.b, "unsupported"},
        {"string past end", longString.b, "past the end"},
        {"change log", badLog.b, "change log"},
        {"change log into one", twoIntoOne.b, "change log"},
        {"huge property", hugeArray.b, "claims"},
    };
    TClientDataSet ds;
    ASSERT_TRUE(ds.LoadFromPacket(good));
    // Moves the cursor off the first row, so a failed load that reset the dataset would also show
    // in the later checks.
    ds.Next();
    for (const auto &c : cases) {
        QString err;
        EXPECT_FALSE(ds.LoadFromPacket(c.bytes, &err)) << c.what;
        EXPECT_TRUE(err.contains(c.error, Qt::CaseInsensitive)) << c.what << ": " << err.toStdString();
        // After each rejected load the three rows and the two field names must still be there.
        EXPECT_EQ(ds.RecordCount(), 3) << c.what;
        EXPECT_EQ(ds.FieldNames(), QStringList({"id", "opis"})) << c.what;
    }
    // Every shorter prefix of a valid packet is rejected too.
    for (int n = 4; n < good.size(); ++n)
        EXPECT_FALSE(ds.LoadFromPacket(good.left(n))) << n;
    EXPECT_EQ(ds.RecordCount(), 3);
}

TEST(Packet, DeclaredFieldsTakeColumnsByNameAndRefuseValuesThatDoNotFit)
{
    TClientDataSet src;
    src.AddField("ID", FieldType::String, 10);
    src.AddField("extra", FieldType::Integer);
    src.CreateDataSet();
    src.Append();
    src.FieldByName("id")->SetAsString("12");
    src.Post();

    TClientDataSet dst;
    dst.AddField("id", FieldType::Integer);
    dst.AddField("opis", FieldType::String, 20);
    dst.CreateDataSet();
    QString err;
    // "ID" in the packet fills the declared "id" whatever the case, and its text "12" is converted
    // to an integer. "extra" has no declared field and is dropped, and "opis" has no column, so it
    // stays null.
    ASSERT_TRUE(dst.LoadFromPacket(src.SaveToPacket(), &err)) << err.toStdString();
    EXPECT_EQ(dst.FieldNames(), QStringList({"id", "opis"}));
    EXPECT_EQ(dst.FieldByName("id")->AsInteger(), 12);
    EXPECT_TRUE(dst.FieldByName("opis")->IsNull());

    src.Edit();
    src.FieldByName("id")->SetAsString("abc");
    src.Post();
    // The text "abc" cannot become an integer. The load fails, the error quotes the value, and dst
    // keeps its earlier 12.
    EXPECT_FALSE(dst.LoadFromPacket(src.SaveToPacket(), &err));
    EXPECT_TRUE(err.contains("abc"));
    EXPECT_EQ(dst.FieldByName("id")->AsInteger(), 12);
}

// Values of the same kind of storage still obey the declared field: range of
// a narrower integer, scale of a decimal.
TEST(Packet, DeclaredFieldsRangeAndScale)
{
    TClientDataSet src;
    src.AddField("n", FieldType::LargeInt);
    src.AddField("dv", FieldType::Float);
    src.AddField("z", FieldType::BCD, 15, 4);
    src.CreateDataSet();
    src.Append();
    src.FieldByName("n")->SetAsInteger(7);
    src.FieldByName("dv")->SetAsFloat(45.678);
    src.FieldByName("z")->SetAsString("1.2346");
    src.Post();

    TClientDataSet dst;
    dst.AddField("n", FieldType::SmallInt);
    dst.AddField("dv", FieldType::BCD, 15, 2);
    dst.AddField("z", FieldType::BCD, 10, 3);
    dst.CreateDataSet();
    QString err;
    ASSERT_TRUE(dst.LoadFromPacket(src.SaveToPacket(), &err)) << err.toStdString();
    // The values are rounded to the declared scale: 45.678 into scale 2 gives 45.68, and 1.2346
    // into scale 3 gives 1.235.
    EXPECT_EQ(dst.FieldByName("dv")->AsString(), "45.68");
    EXPECT_EQ(dst.FieldByName("z")->AsString(), "1.235");

    src.Edit();
    src.FieldByName("n")->SetAsInteger(100000);
    src.Post();
    // 100000 is outside the SmallInt range, so the load fails with the value in its error, and dst
    // keeps 7.
    EXPECT_FALSE(dst.LoadFromPacket(src.SaveToPacket(), &err));
    EXPECT_TRUE(err.contains("100000")) << err.toStdString();
    EXPECT_EQ(dst.FieldByName("n")->AsInteger(), 7);
}

TEST(Packet, XmlTextForm)
{
    TClientDataSet ds;
    ds.AddField("opis", FieldType::String, 30);
    ds.AddField("datum", FieldType::Date);
    ds.AddField("cas", FieldType::DateTime);
    ds.AddField("ura", FieldType::Time);
    ds.AddField("znesek", FieldType::BCD, 15, 2);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("opis")->SetAsString(QString::fromUtf8("Šola \"A\" & <B>"));
    ds.FieldByName("datum")->SetAsString("29.02.2024");
    ds.FieldByName("cas")->SetAsDateTime(naive(QDate(2024, 3, 1), QTime(8, 5, 3, 123)));
    ds.FieldByName("ura")->SetAsString("07:00:00");
    ds.Post();
    const QString xml = QString::fromUtf8(ds.SaveToXml());
    // Checks the exact text written: the XML header and the DATAPACKET and METADATA layout, dates
    // as yyyyMMdd, and date-times and times with the milliseconds added after the seconds. The
    // test only checks these parts with startsWith and contains.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"));
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"opis\" fieldtype=\"string\" WIDTH=\"30\"/>"));
    EXPECT_TRUE(xml.contains("<FIELD attrname=\"znesek\" fieldtype=\"fixed\" DECIMALS=\"2\" WIDTH=\"15\"/>"));
    EXPECT_TRUE(xml.contains("</FIELDS><PARAMS/></METADATA><ROWDATA><ROW "));
    EXPECT_TRUE(xml.contains("datum=\"20240229\" cas=\"20240301T08:05:03123\" ura=\"07:00:00000\"/>")) << xml.toStdString();
    // The null BCD value writes no attribute at all, rather than an empty one.
    EXPECT_FALSE(xml.contains("znesek=")); // null left out
    EXPECT_TRUE(xml.endsWith("</ROWDATA></DATAPACKET>"));

    // Written elsewhere: Windows-1250 bytes, a changed row after its original, a deleted row.
    const QByteArray foreign =
        "<?xml version=\"1.0\" standalone=\"yes\"?>\r\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
        "<FIELD attrname=\"opis\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD attrname=\"datoteka\" fieldtype=\"string\" WIDTH=\"40\"/>"
        "</FIELDS><PARAMS/></METADATA><ROWDATA>"
        "<ROW opis=\"\x8Aola\" datoteka=\"a.fr3\"/>"
        "<ROW RowState=\"1\" opis=\"b\" datoteka=\"b.fr3\"/><ROW RowState=\"8\" opis=\"bb\"/>"
        "<ROW RowState=\"2\" opis=\"c\"/></ROWDATA></DATAPACKET>";
    TClientDataSet rep;
    QString err;
    // Four ROW elements give two records: the plain row, and the newer version of the changed row.
    // The original, which has RowState 1, and the deleted row, which has RowState 2, are not
    // shown.
    ASSERT_TRUE(rep.LoadFromXml(foreign, &err)) << err.toStdString();
    ASSERT_EQ(rep.RecordCount(), 2);
    EXPECT_EQ(rep.FieldByName("opis")->AsString(), QString::fromUtf8("Šola"));
    rep.Next();
    EXPECT_EQ(rep.FieldByName("opis")->AsString(), "bb");
    // The newer version carries only opis, so datoteka keeps "b.fr3" from its original.
    EXPECT_EQ(rep.FieldByName("datoteka")->AsString(), "b.fr3");

    const struct { const char *what; QByteArray xml; } bad[] = {
        {"not xml", "<DATAPACKET><METADATA>"},
        {"no packet", "<?xml version=\"1.0\"?><x/>"},
        {"bad type", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"nested\"/></FIELDS></METADATA></DATAPACKET>"},
        {"bad value", "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"i4\"/></FIELDS></METADATA>"
                      "<ROWDATA><ROW a=\"x\"/></ROWDATA></DATAPACKET>"},
    };
    // Each bad document fails with a reason, and rep keeps its two loaded rows.
    for (const auto &b : bad) {
        EXPECT_FALSE(rep.LoadFromXml(b.xml, &err)) << b.what;
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(rep.RecordCount(), 2) << b.what;
    }
}

TEST(Packet, XmlThatDeclaresEntitiesIsRefusedBeforeTheyExpand)
{
    TClientDataSet ds;
    ds.AddField("a", FieldType::String, 30);
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName("a")->SetAsString("kept");
    ds.Post();
    const long peak = hostilexml::peakRssMb();
    // Each document built by hostilexml::documents from this template must be refused with
    // "declares entities". The single "kept" row must still be there afterwards.
    for (const auto &d : hostilexml::documents(
             "DATAPACKET", "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"a\" fieldtype=\"string\" "
                           "WIDTH=\"30\"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW a=\"@\"/></ROWDATA></DATAPACKET>")) {
        QString err;
        EXPECT_FALSE(ds.LoadFromXml(d.xml, &err)) << d.what;
        EXPECT_TRUE(err.contains("declares entities")) << d.what << " -> " << err.toStdString();
        ASSERT_EQ(ds.RecordCount(), 1) << d.what;
        EXPECT_EQ(ds.FieldByName("a")->AsString(), "kept");
    }
    // Expanded, the first one alone took hundreds of megabytes.
    EXPECT_LT(hostilexml::peakRssMb() - peak, 200);
}

// A decimal field without a DECIMALS property keeps the places its values carry.
TEST(Packet, DecimalWithoutDecimalsPropertyKeepsItsPlaces)
{
    Bytes p;
    p.header(1, 2);
    p.name("DV").u16(10).u16(5).u16(0).u16(0);
    p.u16(0);
    // Two values of one BCD field. The field definition carries no DECIMALS property, so its scale
    // comes from the values.
    p.u8(0).u8(0).u8(4).u8(0x02).raw(QByteArray("\x12\x34\x00\x00\x00\x00\x00\x00", 8));     // 12.34
    p.u8(0).u8(0).u8(6).u8(0x85).raw(QByteArray("\x00\x01\x25\x00\x00\x00\x00\x00", 8));     // -0.00125

    TClientDataSet ds;
    QString err;
    ASSERT_TRUE(ds.LoadFromPacket(p.b, &err)) << err.toStdString();
    EXPECT_EQ(ds.FieldByName("DV")->AsString(), "12.34");
    // The field takes 5 places from -0.00125, the most of the two values; 12.34 has only 2. 12.34
    // is still shown without padding.
    EXPECT_EQ(ds.FieldByName("DV")->Def().scale, 5);
    ds.Next();
    EXPECT_EQ(ds.FieldByName("DV")->AsString(), "-0.00125");

    // Written and read back, nothing is lost.
    TClientDataSet again;
    // Writing the packet and reading it back keeps the five places, so the last value reads
    // exactly "-0.00125".
    ASSERT_TRUE(again.LoadFromPacket(ds.SaveToPacket(), &err)) << err.toStdString();
    again.Last();
    EXPECT_EQ(again.FieldByName("DV")->AsString(), "-0.00125");
}

// A packet of many records (a whole day of history) is decoded by several
// threads: the rows, their order, the deleted records left out and the
// decimals learnt from the values come out as from a small packet, and a
// fault in the very last record still fails the whole load with its reason.
TEST(Packet, ManyRecordsDecodeAsFewDo)
{
    auto field = [](const char *name, FieldType type, int size = 0, int scale = 0) {
        TFieldDef d;
        d.name = name;
        d.type = type;
        d.size = size;
        d.scale = scale;
        return d;
    };
    const std::vector<TFieldDef> fields = {field("uporabnik", FieldType::String, 20),
                                           field("cas", FieldType::DateTime), field("y", FieldType::BCD, 32, 10),
                                           field("kraj", FieldType::String, 100), field("dv", FieldType::Integer)};
    std::vector<RowCells> rows;
    for (int i = 0; i < 50000; ++i)
        rows.push_back({QString("B%1").arg(i / 10000), qint64(46000) * kMsDay + i * 1000LL, 46.05 + i * 1e-7,
                        i % 3 ? Cell(QString::fromUtf8("Celovška cesta %1").arg(i % 7)) : Cell(), qint64(i % 150)});
    const QByteArray packet = encodeBinaryPacket(fields, rows);

    // The same rows in packets small enough for one thread.
    std::vector<RowCells> expected;
    // Encodes and decodes the rows as five packets of 10000 each and joins the results. This gives
    // the rows a small decode produces, which the large decode is then compared with row by row.
    for (size_t from = 0; from < rows.size(); from += 10000) {
        DataPacket part;
        ASSERT_TRUE(decodeBinaryPacket(
            encodeBinaryPacket(fields, std::vector<RowCells>(rows.begin() + from, rows.begin() + from + 10000)), part,
            nullptr));
        expected.insert(expected.end(), part.rows.begin(), part.rows.end());
    }
    DataPacket out;
    QString err;
    ASSERT_TRUE(decodeBinaryPacket(packet, out, &err)) << err.toStdString();
    ASSERT_EQ(out.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_TRUE(out.rows[i] == expected[i]) << "row " << i;
    EXPECT_EQ(std::get<QString>(out.rows[49999][3]), QString::fromUtf8("Celovška cesta 5"));

    // The records' status bytes: one deleted in the middle is left out.
    const int header = int(quint8(packet[22])) | int(quint8(packet[23])) << 8;
    QByteArray withDeleted = packet;
    withDeleted[header] = char(0x02);  // the first record
    ASSERT_TRUE(decodeBinaryPacket(withDeleted, out, &err)) << err.toStdString();
    ASSERT_EQ(out.rows.size(), rows.size() - 1);
    // Dropping the first record moves every row down by one, so the first row decoded must equal
    // expected[1].
    EXPECT_TRUE(out.rows.front() == expected[1]);

    // A damaged decimal digit in the last record: the load fails and names it.
    QByteArray damaged = packet;
    // Counts back from the end past the last record's 4-byte dv, the 16 bytes of its street text
    // and the text's length byte, then 34 more bytes to where y starts. The precision check on the
    // next line confirms the position. The digit damaged is at lastY + 2, two bytes after the
    // precision byte.
    const qsizetype lastY = damaged.size() - 4 - 16 - 1 - 34;  // dv, "Celovška cesta 5", its length, y
    ASSERT_EQ(quint8(damaged[lastY]), 32);                     // y's precision
    damaged[lastY + 2] = char(0xAA);
    EXPECT_FALSE(decodeBinaryPacket(damaged, out, &err));
    // The fault is in the very last record, yet the whole decode fails and the error says why.
    EXPECT_TRUE(err.contains("malformed decimal digit")) << err.toStdString();
}
