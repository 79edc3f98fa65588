// The charts window's ways out for the history rows: the GPX 1.1 track, the
// XML file, the dataset file for the outside converter, and the custom
// report list with its templates.
#include "appdir.h"
#include "chartfixture.h"
#include "customreports.h"
#include "gpxtrack.h"
#include "reportdesigner.h"
#include "reportpreview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <ctime>

using namespace flotar;
using namespace flotar::testing;

namespace {

// Reads a whole file, giving an empty array when it cannot be opened, so a missing file and an
// empty one look the same to callers. Tests that need content check `isEmpty()` first.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `ASSERT_TRUE` inside a void helper returns only from the helper, so the calling test goes on
// after a failed open. The path is printed with the failure.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// What a GPX 1.1 reader needs of the parts the writer makes: the root in the
// GPX 1.1 namespace with version and creator, metadata before trk, name and
// link before trkseg, points with lat/lon decimals in range, ele a decimal,
// every time an xsd:dateTime in UTC. Returns the points' times; fails the
// test on anything else.
struct GpxCheck
{
    // Only the `time` texts found directly under a `trkpt`, in document order. Metadata's time is
    // checked for format but not collected.
    QStringList times;
    // Texts of every `name` element, the metadata's and the track's, in document order.
    QStringList names;
    int points = 0;
    // Counts every `ele` element wherever it sits; the tests compare it with the point count.
    int elevations = 0;
};

// Walks the stream once, keeping `path` as a stack of the open element names and `order` as
// "parent/child" for every element below the root. Leaf elements are read whole with
// `readElementText`, which consumes their end tag. So those leaves are popped by hand and never
// reach the end-element branch.
GpxCheck checkGpx(const QByteArray &bytes)
{
    // Optional minus, digits, optional fraction: no plus sign and no exponent. So a writer
    // printing 1e-05 fails here.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    // Whole seconds only, no fraction and no offset, ending in Z.
    static const QRegularExpression utc(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$"));
    const QString ns = QStringLiteral("http://www.topografix.com/GPX/1/1");
    GpxCheck out;
    QXmlStreamReader xml(bytes);
    QStringList path;
    QStringList order; // children of gpx, trk, trkseg and trkpt, in order
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString name = xml.name().toString();
            // Every element, nested ones like `link/text` included, must carry the GPX namespace.
            // This only holds when the root declares it as the default namespace.
            EXPECT_EQ(xml.namespaceUri().toString(), ns) << name.toStdString();
            // An empty stack means this start tag is the root.
            if (path.isEmpty()) {
                EXPECT_EQ(name, QStringLiteral("gpx"));
                EXPECT_EQ(xml.attributes().value(QStringLiteral("version")).toString(), QStringLiteral("1.1"));
                EXPECT_FALSE(xml.attributes().value(QStringLiteral("creator")).isEmpty());
            } else {
                // For example, a point's elevation is recorded as "trkpt/ele" and the track as
                // "gpx/trk".
                order << path.last() + QLatin1Char('/') + name;
            }
            if (name == QLatin1String("trkpt")) {
                ++out.points;
                const double lat = xml.attributes().value(QStringLiteral("lat")).toDouble();
                const double lon = xml.attributes().value(QStringLiteral("lon")).toDouble();
                EXPECT_TRUE(decimal.match(xml.attributes().value(QStringLiteral("lat"))).hasMatch());
                EXPECT_TRUE(decimal.match(xml.attributes().value(QStringLiteral("lon"))).hasMatch());
                // Latitude must be within -90..90; longitude is checked against -180 and 180 as
                // written.
                EXPECT_TRUE(lat >= -90 && lat <= 90 && lon >= -180 && lon < 180);
            }
            // Pushed before the leaf test, so after the leaf's pop below `path.last()` is the
            // parent. The parent decides whether a time belongs to a point.
            path << name;
            if (name == QLatin1String("ele") || name == QLatin1String("time") || name == QLatin1String("name")) {
                // Consumes up to and including the end tag, so the end-element branch never sees
                // this element.
                const QString text = xml.readElementText();
                path.removeLast();
                if (name == QLatin1String("ele")) {
                    ++out.elevations;
                    EXPECT_TRUE(decimal.match(text).hasMatch()) << text.toStdString();
                } else if (name == QLatin1String("time")) {
                    EXPECT_TRUE(utc.match(text).hasMatch()) << text.toStdString();
                    // Only point times are collected. The metadata time has passed the format
                    // check above but is not kept.
                    if (path.last() == QLatin1String("trkpt"))
                        out.times << text;
                } else {
                    out.names << text;
                }
            }
        } else if (xml.isEndElement()) {
            // Balances the push above for every element that was not read as a leaf.
            path.removeLast();
        }
    }
    // A truncated or malformed document stops the loop with an error set, so this catches output
    // that was cut short.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The schema's sequences: metadata (name, copyright, link, time), trk
    // (name, link, trkseg), trkpt (ele, time).
    QStringList expected{QStringLiteral("gpx/metadata"), QStringLiteral("metadata/name"),
                         QStringLiteral("metadata/copyright"), QStringLiteral("metadata/link"),
                         QStringLiteral("link/text"), QStringLiteral("metadata/time"), QStringLiteral("gpx/trk"),
                         QStringLiteral("trk/name"), QStringLiteral("trk/link"), QStringLiteral("trk/trkseg")};
    // Point-level entries are dropped, so the expected list is the same whatever the number of
    // points.
    QStringList seen = order;
    seen.removeIf([](const QString &s) { return s.startsWith(QLatin1String("trkseg/")) || s.startsWith(QLatin1String("trkpt/")); });
    EXPECT_EQ(seen, expected);
    // Within a point, a time that follows another child of the same point must follow `ele`. A
    // point without elevation has "trkseg/trkpt" before its time, which does not start with
    // "trkpt/", so it passes.
    for (int i = 0; i < order.size(); ++i)
        if (order[i] == QLatin1String("trkpt/time") && i > 0 && order[i - 1].startsWith(QLatin1String("trkpt/"))) {
            EXPECT_EQ(order[i - 1], QStringLiteral("trkpt/ele"));
        }
    return out;
}

// Sets TZ for the test and back.
struct Zone
{
    // Kept together with `had` so the destructor can tell an unset TZ from one set to an empty
    // value.
    QByteArray old;
    bool had;
    // The old value is read before it is overwritten.
    explicit Zone(const char *tz) : old(qgetenv("TZ")), had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", tz);
        // `tzset` makes the C runtime reread TZ now, so local-time conversions in this test use
        // the new zone at once.
        tzset();
    }
    // Restores the previous state: unset if TZ was unset before, otherwise its old bytes. It then
    // calls `tzset` again so later tests see that zone.
    ~Zone()
    {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    }
};

class Exports : public ChartFixture
{
protected:
    // The program folder, where the exports and the reports subfolder are written.
    QString folder() const { return Fchart->ProgramFolder; }
};

TEST_F(Exports, GpxOfADemoDayIsValidGpx11WithUtcTimes)
{
    Zone zone("Europe/Ljubljana");
    // Loads the rows for device 1002 into `cgraf`. More than ten rows are required so the track
    // has real content.
    Fchart->CopyHistory(*history(QStringLiteral("1002")));
    ASSERT_GT(Fchart->cgraf->RecordCount(), 10);
    Fchart->BtnGPXClick();
    // The name is the device id, an underscore and the rows' day as ddMMyy, in the program folder.
    const QString file = folder() + QStringLiteral("1002_100326.gpx");
    EXPECT_EQ(Fchart->GpxTrackFile, file);
    // Exactly one notice, the success line naming the file.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("GPX file sucesfully created: ") + file);
    const QByteArray bytes = readFile(file);
    const GpxCheck gpx = checkGpx(bytes);
    // Every demo row has a position, so no row is left out of the track.
    EXPECT_EQ(gpx.points, Fchart->cgraf->RecordCount());
    EXPECT_EQ(gpx.elevations, gpx.points);
    // CR LF after every line: the header, a line a point, the closing line.
    EXPECT_TRUE(bytes.endsWith("</gpx>\r\n"));
    // Equal counts of CR LF and bare LF mean no line ends in LF alone. Plus two counts the single
    // header line and the closing line.
    EXPECT_EQ(bytes.count("\r\n"), gpx.points + 2);
    EXPECT_EQ(bytes.count('\n'), gpx.points + 2);
    // The oldest row first, its wall clock an hour ahead of UTC in March.
    Fchart->cgraf->First();
    const QDateTime first = Fchart->cgraf->FieldByName(QStringLiteral("CAS"))->AsDateTime();
    // Seconds precision with Z appended. For example, a wall clock of 08:15:00 on this day is
    // written as 07:15:00Z.
    EXPECT_EQ(gpx.times.first(), first.addSecs(-3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z'));
}

TEST_F(Exports, GpxTimesAreConvertedFromTheWallClockWithTheSystemZone)
{
    Zone zone("Europe/Ljubljana");
    // Fields named as the chart uses them. The expected lines show Y becomes lat, X becomes lon
    // and z becomes ele, with `uporabnik` feeding the file name.
    TClientDataSet ds;
    ds.AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    ds.AddField(QStringLiteral("CAS"), FieldType::DateTime);
    ds.AddField(QStringLiteral("Y"), FieldType::BCD, 32, 10);
    ds.AddField(QStringLiteral("X"), FieldType::BCD, 32, 10);
    ds.AddField(QStringLiteral("z"), FieldType::BCD, 10, 5);
    ds.CreateDataSet();
    const auto add = [&ds](const char *time, const QVariant &y, const QVariant &x, const QVariant &z) {
        ds.Append();
        ds.FieldByName(QStringLiteral("uporabnik"))->SetAsString(QStringLiteral("1234"));
        // Every row falls on the same day, so only the clock time differs between points.
        ds.FieldByName(QStringLiteral("CAS"))->SetAsDateTime(naive(QDate(2024, 5, 7), QTime::fromString(QString::fromLatin1(time))));
        ds.FieldByName(QStringLiteral("Y"))->SetValue(y);
        ds.FieldByName(QStringLiteral("X"))->SetValue(x);
        ds.FieldByName(QStringLiteral("z"))->SetValue(z);
        ds.Post();
    };
    // May is summer time, two hours ahead of UTC: 14:03:09 becomes 12:03:09Z on the first line.
    add("14:03:09", 46.0512, 14.5067, 295);
    // A null altitude leaves `ele` out of that point, as the second line shows, while the point
    // itself is kept.
    add("14:03:19", 46.0513, 14.5068, QVariant()); // no altitude
    // A null latitude drops the whole row, so only three `trkpt` lines appear.
    add("14:03:29", QVariant(), 14.5069, 296);       // no position: left out
    // These must come out as written decimals. Both the exact line below and the decimal pattern
    // in `checkGpx` reject exponent notation.
    add("14:03:39", 0.00001, -0.00002, 1);            // small numbers without exponent
    // The ampersands and the non-ASCII letter in the name make the writer escape and encode.
    // `checkGpx` parsing without error and reading the name back unescaped proves both.
    GpxHeader header{QStringLiteral("Sledenje Čuk & co"), QStringLiteral("http://example.com/?a=1&b=2"),
                     QStringLiteral("Flotar"), QStringLiteral("Čuk")};
    // The last argument is the export time, already in UTC. It appears unchanged as the metadata
    // time checked below.
    const QByteArray bytes = BuildGpxTrack(ds, header, QDateTime(QDate(2024, 5, 7), QTime(12, 3, 9), Qt::UTC));
    // Splitting on CR LF leaves an empty element after the final CR LF, which the count below
    // includes.
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 1 + 3 + 1 + 1); // header, points, closing line, after the last CR LF
    EXPECT_EQ(lines[1], QStringLiteral("<trkpt lat=\"46.0512\" lon=\"14.5067\"> <ele>295</ele> "
                                       "<time>2024-05-07T12:03:09Z</time> </trkpt>"));
    EXPECT_EQ(lines[2], QStringLiteral("<trkpt lat=\"46.0513\" lon=\"14.5068\"> <time>2024-05-07T12:03:19Z</time> </trkpt>"));
    EXPECT_EQ(lines[3], QStringLiteral("<trkpt lat=\"0.00001\" lon=\"-0.00002\"> <ele>1</ele> "
                                       "<time>2024-05-07T12:03:39Z</time> </trkpt>"));
    // The closing line ends the segment, the track and the document together.
    EXPECT_EQ(lines[4], QStringLiteral("   </trkseg>  </trk> </gpx>"));
    const GpxCheck gpx = checkGpx(bytes);
    // Metadata's name first, then the track's, each built from the header name and "export"
    // exactly as shown.
    EXPECT_EQ(gpx.names, (QStringList{QStringLiteral("Sledenje Čuk & co export "), QStringLiteral("Sledenje Čuk & co export")}));
    EXPECT_TRUE(bytes.contains("<time>2024-05-07T12:03:09Z</time>  </metadata>"));
    // The device id 1234 plus the rows' day as ddMMyy gives 1234_070524.gpx.
    EXPECT_EQ(GpxFileName(ds), QStringLiteral("1234_070524.gpx"));
    // A device id never leads the file out of the program folder.
    ds.Last();
    ds.Edit();
    ds.FieldByName(QStringLiteral("uporabnik"))->SetAsString(QStringLiteral("../a\\b"));
    ds.Post();
    // Each slash and backslash becomes an underscore while the dots stay: "../a\\b" gives
    // ".._a_b".
    EXPECT_EQ(GpxFileName(ds), QStringLiteral(".._a_b_070524.gpx"));
}

// `GpxUtcTime` takes a day-count time value and a zone and returns the UTC text. The cases pin how
// local times that are skipped or repeated at clock changes are resolved.
TEST(GpxTime, LocalTimesAroundTheClockChangesFollowOneRule)
{
    const QTimeZone zone("Europe/Ljubljana");
    ASSERT_TRUE(zone.isValid());
    // In spring, 02:00 to 02:59 do not exist and are taken as one hour later in summer time, so
    // 02:00 and 03:00 give the same instant. In autumn, the repeated hour is taken at its first,
    // summer-time pass.
    const struct
    {
        QDate day;
        const char *local, *utc;
    } cases[] = {
        {QDate(2024, 3, 31), "01:59:59", "2024-03-31T00:59:59Z"},
        {QDate(2024, 3, 31), "02:00:00", "2024-03-31T01:00:00Z"}, // skipped: as 03:00 summer time
        {QDate(2024, 3, 31), "02:30:00", "2024-03-31T01:30:00Z"},
        {QDate(2024, 3, 31), "03:00:00", "2024-03-31T01:00:00Z"},
        {QDate(2024, 10, 27), "01:59:59", "2024-10-26T23:59:59Z"},
        {QDate(2024, 10, 27), "02:30:00", "2024-10-27T00:30:00Z"}, // repeated: the first pass, summer time
        {QDate(2024, 10, 27), "03:00:00", "2024-10-27T02:00:00Z"},
        {QDate(2024, 1, 15), "12:00:00", "2024-01-15T11:00:00Z"},
        {QDate(2024, 7, 15), "12:00:00", "2024-07-15T10:00:00Z"},
    };
    for (const auto &c : cases) {
        const QTime t = QTime::fromString(QString::fromLatin1(c.local), QStringLiteral("hh:mm:ss"));
        // The local time is streamed with any failure so the failing case can be identified.
        EXPECT_EQ(GpxUtcTime(toDayCount(c.day, t), zone), QString::fromLatin1(c.utc)) << c.local;
    }
    // With the UTC zone nothing is shifted, and the hour that does not exist locally is kept as
    // given.
    EXPECT_EQ(GpxUtcTime(toDayCount(QDate(2024, 3, 31), QTime(2, 30)), QTimeZone::utc()), QStringLiteral("2024-03-31T02:30:00Z"));
}

TEST_F(Exports, GpxOfNoRowsHoldsTheHeaderAndIsNamedFromTheZeroDate)
{
    // The configured service name is what the GPX names are built from when no rows are charted.
    AppConfig config;
    config.exportServiceName = QStringLiteral("Moja služba");
    setAppConfig(config);
    // With no rows loaded, the file name has an empty device id and the zero date.
    Fchart->BtnGPXClick();
    const QString file = folder() + QStringLiteral("_301299.gpx");
    const QByteArray bytes = readFile(file);
    ASSERT_FALSE(bytes.isEmpty()) << file.toStdString();
    const GpxCheck gpx = checkGpx(bytes);
    EXPECT_EQ(gpx.points, 0);
    EXPECT_EQ(gpx.names.first(), QStringLiteral("Moja služba export "));
    // Only the header line and the closing line end in CR LF.
    EXPECT_EQ(bytes.count("\r\n"), 2);
}

TEST_F(Exports, XmlAndDatasetFileHoldTheChartedRows)
{
    // Loads device 1003's history reply into the chart, filling `cgraf`.
    historyReply(QStringLiteral("1003"));
    TClientDataSet *cgraf = Fchart->cgraf;
    const int rows = cgraf->RecordCount();
    ASSERT_GT(rows, 0);
    // Both files carry the record ids the rows have in the grid.
    const auto ids = [](const TClientDataSet &ds) {
        QStringList out;
        for (int row = 0; row < ds.RecordCount(); ++row)
            out << ds.TextAt(row, ds.FieldIndex(QStringLiteral("ID")));
        out.sort();
        return out;
    };
    // An empty ID would make the comparison weaker, so the rows must all carry one.
    ASSERT_FALSE(ids(*cgraf).contains(QString()));
    const auto sameIds = [&](const TClientDataSet &file) { return ids(file) == ids(*cgraf); };

    // Writes data.xml into the program folder and reports it once.
    Fchart->AdvGlassButton2Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("XML file sucesfully created: ") + folder() + QStringLiteral("data.xml"));
    TClientDataSet xml;
    ASSERT_TRUE(xml.LoadFromFile(folder() + QStringLiteral("data.xml")));
    EXPECT_EQ(xml.RecordCount(), rows);
    // The same field names in the same order as the charted dataset.
    EXPECT_EQ(xml.FieldNames(), cgraf->FieldNames());
    EXPECT_TRUE(sameIds(xml));

    QString program, workDir;
    QStringList args;
    // The hook stands in for launching the converter and records what would have been started.
    // Returning false tells the window the start failed.
    TFchart::StartProgram = [&](const QString &p, const QStringList &a, const QString &w) {
        program = p;
        args = a;
        workDir = w;
        return false; // no converter here: ignored
    };
    Fchart->BtnIzvozClick();
    // Cleared at once so no later test launches through this capture.
    TFchart::StartProgram = nullptr;
    EXPECT_EQ(program, besideProgramFile(QStringLiteral("exp.exe")));   // never from the program folder
    EXPECT_EQ(args, QStringList{QStringLiteral("exp.cds")});
    EXPECT_EQ(workDir, folder());
    TClientDataSet cds;
    // The argument is resolved against the working directory, as the converter itself would
    // resolve it.
    ASSERT_TRUE(cds.LoadFromFile(QDir(workDir).filePath(args.first())));
    EXPECT_EQ(cds.RecordCount(), rows);
    EXPECT_TRUE(sameIds(cds));
    // Still one message, the XML notice from before.
    EXPECT_EQ(messages.size(), 1) << "the converter's failure is not reported";
}

TEST_F(Exports, CustomReportTemplatesAreCopiedOnceAndTheListSurvives)
{
    // The shipped template from the source tree, placed as default.fr3, which new report rows are
    // copied from.
    const QByteArray shipped = readFile(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/reports/default.fr3"));
    ASSERT_FALSE(shipped.isEmpty());
    writeFile(folder() + QStringLiteral("default.fr3"), shipped);
    TClientDataSet *creport = Fchart->creport;
    // Fills the editors and posts through the navigator, the way the user does.
    const auto post = [&](const QString &opis, const QString &datoteka) {
        Fchart->eopis->setText(opis);
        Fchart->edatoteka->setText(datoteka);
        Fchart->creportNavigate(TFchart::NavPost);
    };
    Fchart->creportNavigate(TFchart::NavAdd);
    // reports/moj.fr3 does not exist yet, so posting copies default.fr3 there.
    post(QStringLiteral("Moj izpis"), QStringLiteral("moj.fr3"));
    const QString template_ = folder() + QStringLiteral("reports/moj.fr3");
    EXPECT_EQ(readFile(template_), shipped);
    // The copy is changed so that any later recopy over it would show.
    QByteArray edited = shipped;
    edited.replace("Zgodovina vozila", "Moja zgodovina");
    writeFile(template_, edited);
    post(QStringLiteral("Moj izpis 2"), QStringLiteral("moj.fr3")); // the row renamed
    EXPECT_EQ(readFile(template_), edited) << "an existing template is left alone";
    EXPECT_EQ(creport->RecordCount(), 1);
    // Index 0 of the choice is the default report, and the one row follows it.
    EXPECT_EQ(Fchart->Ereports->count(), 2);
    EXPECT_EQ(Fchart->Ereports->itemText(1), QStringLiteral("Moj izpis 2"));

    // The renamed entry prints its template over the charted rows.
    Fchart->CopyHistory(*history(QStringLiteral("1004")));
    // The user record's description is expected on the printed page.
    main->Cusr->Edit();
    main->Cusr->FieldByName(QStringLiteral("opis"))->SetAsString(QStringLiteral("Demo prevozi d.o.o."));
    main->Cusr->Post();
    Fchart->Ereports->setCurrentIndex(1);
    // Prints the selected entry into a preview window.
    Fchart->EzRgnBtn8Click();
    ASSERT_TRUE(Fchart->PreviewWindow);
    const report::PreparedReport &printed = Fchart->PreviewWindow->report();
    ASSERT_GT(printed.pageCount(), 0);
    // The changed title shows the edited template was used, not the shipped one.
    EXPECT_TRUE(printed.texts(0).contains(QStringLiteral("Moja zgodovina 1004")));
    EXPECT_TRUE(printed.texts(0).contains(QStringLiteral("Demo prevozi d.o.o."))) << "the user record";
    // "uredi" opens that template in the designer, Save writing it back.
    Fchart->EzRgnBtn1Click();
    ASSERT_TRUE(Fchart->DesignerWindow);
    EXPECT_EQ(Fchart->DesignerWindow->fileName(), template_);
    EXPECT_EQ(Fchart->DesignerWindow->editor->toPlainText().toUtf8(), edited);
    // Typed and not saved, it is asked about before "uredi" opens again:
    // "cancel" keeps that window with its text, "discard" lets the next open.
    report::ReportDesigner *open = Fchart->DesignerWindow;
    open->editor->appendPlainText(QStringLiteral("<!-- moje -->"));
    int asked = 0;
    auto answer = report::ReportDesigner::Unsaved::Cancel;
    // Replaces the unsaved-changes question so the test answers it and counts how often it is
    // asked.
    open->askUnsaved = [&](const QString &) {
        ++asked;
        return answer;
    };
    Fchart->EzRgnBtn1Click();
    // Cancel keeps the same designer window, still shown with the typed text.
    EXPECT_EQ(Fchart->DesignerWindow.data(), open);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(open->editor->toPlainText().endsWith(QStringLiteral("<!-- moje -->")));
    answer = report::ReportDesigner::Unsaved::Discard;
    Fchart->EzRgnBtn1Click();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(Fchart->DesignerWindow);
    // Discard closes the old window and opens a new one.
    EXPECT_NE(Fchart->DesignerWindow.data(), open);
    // Discarding never saves, so the template keeps its edited bytes.
    EXPECT_EQ(readFile(template_), edited);

    // The default needs default.fr3; a row gone since the choice was filled has no file at all.
    QFile::remove(folder() + QStringLiteral("default.fr3"));
    // Index 0 is the default entry, which reads default.fr3 from the program folder.
    Fchart->Ereports->setCurrentIndex(0);
    Fchart->EzRgnBtn8Click();
    EXPECT_EQ(messages.last(), QStringLiteral("Report ne obstaja: ") + folder() + QStringLiteral("default.fr3"));
    Fchart->Ereports->setCurrentIndex(1);
    // The row is deleted from the dataset while the choice still lists it. Printing then finds no
    // file name, and the message ends with nothing after the colon.
    creport->Delete();
    Fchart->EzRgnBtn8Click();
    EXPECT_EQ(messages.last(), QStringLiteral("Report ne obstaja: "));

    // The list as saved by the last post comes back with a new window.
    delete Fchart;
    Fchart = new TFchart;
    ASSERT_EQ(Fchart->creport->RecordCount(), 1);
    EXPECT_EQ(Fchart->creport->FieldByName(QStringLiteral("datoteka"))->AsString(), QStringLiteral("moj.fr3"));
    EXPECT_EQ(Fchart->Ereports->itemText(1), QStringLiteral("Moj izpis 2"));
}

TEST_F(Exports, ADeletedCustomReportStaysDeletedAtTheNextStart)
{
    // Two rows, each posted so the list file is written after each.
    for (const char *name : {"prvi", "drugi"}) {
        Fchart->creportNavigate(TFchart::NavAdd);
        Fchart->eopis->setText(QString::fromLatin1(name));
        Fchart->edatoteka->setText(QString::fromLatin1(name) + QStringLiteral(".fr3"));
        Fchart->creportNavigate(TFchart::NavPost);
    }
    Fchart->creport->First();
    // Deletes "prvi", the first row. The choice keeps the default plus "drugi".
    Fchart->creportNavigate(TFchart::NavDelete);
    EXPECT_EQ(Fchart->Ereports->count(), 2);

    delete Fchart;
    Fchart = new TFchart;
    // Only "drugi" returns, so the delete was saved. No messages means the list read cleanly.
    ASSERT_EQ(Fchart->creport->RecordCount(), 1);
    EXPECT_EQ(Fchart->creport->FieldByName(QStringLiteral("opis"))->AsString(), QStringLiteral("drugi"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Exports, ADamagedCustomReportListIsKeptAsideAndReportedOnce)
{
    Fchart->creportNavigate(TFchart::NavAdd);
    Fchart->eopis->setText(QStringLiteral("Moj izpis"));
    Fchart->edatoteka->setText(QStringLiteral("moj.fr3"));
    Fchart->creportNavigate(TFchart::NavPost);
    const QString list = folder() + QStringLiteral("reports/reports.xml");
    const QByteArray whole = readFile(list);
    // Half the file is cut off, leaving XML that cannot be read.
    const QByteArray damaged = whole.left(whole.size() / 2);
    writeFile(list, damaged);
    // Earlier notices are cleared so only those from the next start are counted.
    messages.clear();

    delete Fchart;
    // On construction the damaged list is copied aside as reports.xml.bak, one notice is given and
    // the list starts empty.
    Fchart = new TFchart;
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QStringLiteral("Seznam izpisov \"reports/reports.xml\" ni berljiv. Shranjen je kot "
                                               "\"reports.xml.bak\", seznam je zdaj prazen."));
    EXPECT_EQ(readFile(list + QStringLiteral(".bak")), damaged);
    EXPECT_EQ(Fchart->creport->RecordCount(), 0);
    EXPECT_EQ(Fchart->Ereports->count(), 1) << "only the default";
    // Nothing writes the list until the user changes it.
    Fchart->creportNavigate(TFchart::NavDelete);
    Fchart->creportNavigate(TFchart::NavCancel);
    EXPECT_EQ(readFile(list), damaged);
    Fchart->creportNavigate(TFchart::NavAdd);
    Fchart->eopis->setText(QStringLiteral("Nov"));
    Fchart->edatoteka->setText(QStringLiteral("nov.fr3"));
    // A real post writes a new list over the damaged one. The .bak keeps the damaged bytes and no
    // second notice appears.
    Fchart->creportNavigate(TFchart::NavPost);
    EXPECT_NE(readFile(list), damaged);
    EXPECT_EQ(readFile(list + QStringLiteral(".bak")), damaged);
    EXPECT_EQ(messages.size(), 1);
}

// Where no copy can be made (a full disk) the notice says so and no change
// of the list is saved over the damaged file.
TEST_F(Exports, ADamagedCustomReportListThatCannotBeKeptAsideIsNeverWrittenOver)
{
    const QString list = folder() + QStringLiteral("reports/reports.xml");
    ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("reports")));
    // A truncated packet that cannot be read as a list.
    writeFile(list, "<?xml version=\"1.0\"?><DATAPACKET");
    const QByteArray damaged = readFile(list);
    messages.clear();
    // The copy-aside hook is saved, made to fail, and restored right after construction. So only
    // the start sees the failure.
    const auto copyAside = KeepAsideCopy;
    KeepAsideCopy = [](const QString &, const QString &) { return false; };
    delete Fchart;
    Fchart = new TFchart;
    KeepAsideCopy = copyAside;
    const QString notKept = QStringLiteral("Seznam izpisov \"reports/reports.xml\" ni berljiv in ga ni bilo mogoče "
                                           "shraniti ob strani; seznam je zdaj prazen, program ga ne prepiše.");
    EXPECT_EQ(messages, QStringList{notKept});
    Fchart->creportNavigate(TFchart::NavAdd);
    Fchart->eopis->setText(QStringLiteral("Nov"));
    Fchart->edatoteka->setText(QStringLiteral("nov.fr3"));
    Fchart->creportNavigate(TFchart::NavPost);
    // Each post repeats the notice instead of saving. The damaged file is untouched and no .bak
    // exists.
    EXPECT_EQ(messages, (QStringList{notKept, notKept}));
    EXPECT_EQ(readFile(list), damaged);
    EXPECT_FALSE(QFileInfo::exists(list + QStringLiteral(".bak")));
}

TEST_F(Exports, AFaultyOrMissingTemplateIsReportedOrOpensEmpty)
{
    // A template that is rejected when printed. The message names the file and a line, and no
    // preview window opens.
    writeFile(folder() + QStringLiteral("default.fr3"), "<report version=\"1\"><txt/></report>");
    Fchart->Ereports->setCurrentIndex(0);
    Fchart->EzRgnBtn8Click();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().contains(folder() + QStringLiteral("default.fr3: line 1: ")))
        << messages.last().toStdString();
    EXPECT_FALSE(Fchart->PreviewWindow);

    Fchart->creportNavigate(TFchart::NavAdd);
    Fchart->eopis->setText(QStringLiteral("Brez predloge"));
    Fchart->edatoteka->setText(QStringLiteral("nova.fr3"));
    Fchart->creportNavigate(TFchart::NavPost); // no default.fr3 to copy: reports/ stays without it
    // The template is removed to be sure the designer meets a missing file.
    QFile::remove(folder() + QStringLiteral("reports/nova.fr3"));
    // A missing template opens an empty editor still bound to its path in reports/, where a save
    // would create it.
    Fchart->EzRgnBtn1Click();
    ASSERT_TRUE(Fchart->DesignerWindow);
    EXPECT_TRUE(Fchart->DesignerWindow->editor->toPlainText().isEmpty());
    EXPECT_EQ(Fchart->DesignerWindow->fileName(), folder() + QStringLiteral("reports/nova.fr3"));
}

TEST_F(Exports, TemplateNamesLeadingOutOfTheReportsFolderAreRefused)
{
    writeFile(folder() + QStringLiteral("default.fr3"), "default");
    const struct
    {
        QString name, refused; // the characters the message names
    } cases[] = {{QStringLiteral("../ven.fr3"), QStringLiteral("/")},
                 {QStringLiteral("a/b.fr3"), QStringLiteral("/")},
                 {QStringLiteral("..\\x.fr3"), QStringLiteral("\\")},
                 {QStringLiteral("/tmp/abs.fr3"), QStringLiteral("/")},
                 {QStringLiteral("c:x.fr3"), QStringLiteral(":")}};
    // For each name the message lists only the refused characters: the dots of "../" are not
    // named, only the slash.
    for (const auto &[name, refused] : cases) {
        SCOPED_TRACE(name.toStdString());
        messages.clear();
        Fchart->creportNavigate(TFchart::NavAdd);
        Fchart->eopis->setText(QStringLiteral("Zunaj"));
        Fchart->edatoteka->setText(name);
        Fchart->creportNavigate(TFchart::NavPost);
        // One message per attempt; the list was cleared above.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.first(), QStringLiteral("Ime datoteke predloge ne sme vsebovati znakov %1: predloga je "
                                                   "datoteka v mapi »reports«.")
                                        .arg(refused));
        EXPECT_EQ(Fchart->edatoteka->text(), name) << "the typed name stays for correction";
        EXPECT_NE(Fchart->creport->State(), DataSetState::Browse) << "the typed row stays for correction";
        // Cancel drops the typed row, so the next case starts from browse state.
        Fchart->creportNavigate(TFchart::NavCancel);
    }
    // No refused name made a row, wrote outside the folder, or caused the list file to be written.
    EXPECT_EQ(Fchart->creport->RecordCount(), 0);
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("ven.fr3")));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("reports/reports.xml")));
}

// A custom report's description and file name are taken whole or not at
// all: the longest each holds goes into the list and back, one longer or a
// name without ".fr3" is refused with the field named, nothing is cut, the
// list and the folder stay as they were and the typed row waits for
// correction. The list is UTF-8: any character of a description comes back.
TEST_F(Exports, ACustomReportsNameAndDescriptionAreTakenWholeOrRefused)
{
    writeFile(folder() + QStringLiteral("default.fr3"), "default");
    const QString list = folder() + QStringLiteral("reports/reports.xml");
    // QString size counts UTF-16 units, so the emoji counts as two. The refusal for this plus one
    // character reports 31, the same count.
    const QString title30 = QStringLiteral("Mesečni izpis za vozni park 😀").leftJustified(30, QLatin1Char('.'));
    // Thirty-six letters and ".fr3" give exactly 40.
    const QString name40 = QString(36, QLatin1Char('m')) + QStringLiteral(".fr3");
    ASSERT_EQ(title30.size(), 30);
    const auto post = [&](const QString &opis, const QString &datoteka) {
        messages.clear();
        Fchart->creportNavigate(TFchart::NavAdd);
        Fchart->eopis->setText(opis);
        Fchart->edatoteka->setText(datoteka);
        Fchart->creportNavigate(TFchart::NavPost);
    };
    // Both values sit exactly at their limits and are taken without a notice, and the template is
    // copied into reports/.
    post(title30, name40);
    ASSERT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("reports/") + name40));
    const QByteArray saved = readFile(list);
    EXPECT_TRUE(saved.contains(title30.toUtf8())) << "the list is UTF-8";

    const struct
    {
        const char *what;
        QString opis, datoteka, message;
    } refused[] = {
        {"a description of 31", title30 + QLatin1Char('x'), QStringLiteral("drugi.fr3"),
         QStringLiteral("Polje »opis« sprejme največ 30 znakov, vpisanih je 31.")},
        {"a name of 41", QStringLiteral("Drugi"), QLatin1Char('x') + name40,
         QStringLiteral("Polje »datoteka« sprejme največ 40 znakov, vpisanih je 41.")},
        {"a name that loses .fr3", QStringLiteral("Drugi"), QStringLiteral("drugi"),
         QStringLiteral("Ime datoteke predloge »drugi« se mora končati s ».fr3«.")},
        {"only the ending", QStringLiteral("Drugi"), QStringLiteral(".fr3"),
         QStringLiteral("Ime datoteke predloge ».fr3« se mora končati s ».fr3«.")},
        {"a name beyond the code page", QStringLiteral("Drugi"), QStringLiteral("Ωmega.fr3"),
         QStringLiteral("Polje »datoteka« ne sprejme znakov Ω: shranjeni bi bili kot »?«.")},
        {"a name no file holds", QStringLiteral("Drugi"), QStringLiteral("a*b?.fr3"),
         QStringLiteral("Ime datoteke predloge ne sme vsebovati znakov * ?: predloga je datoteka v mapi »reports«.")},
        {"a separator before the ending is named first", QStringLiteral("Drugi"), QStringLiteral("a/b"),
         QStringLiteral("Ime datoteke predloge ne sme vsebovati znakov /: predloga je datoteka v mapi »reports«.")},
    };
    // Each refusal gives exactly its message. It leaves the editors as typed, the row in insert,
    // the list file as saved, and reports/ holding only the list and the accepted template.
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        post(c.opis, c.datoteka);
        EXPECT_EQ(messages, QStringList{c.message});
        EXPECT_EQ(Fchart->eopis->text(), c.opis);
        EXPECT_EQ(Fchart->edatoteka->text(), c.datoteka);
        EXPECT_EQ(Fchart->creport->State(), DataSetState::Insert) << "the typed row waits for correction";
        EXPECT_EQ(readFile(list), saved);
        EXPECT_EQ(QDir(folder() + QStringLiteral("reports")).entryList(QDir::Files).size(), 2);
        Fchart->creportNavigate(TFchart::NavCancel);
    }
    // The list's own post holds the rules too, for a writer that skips the editors.
    Fchart->creport->Append();
    Fchart->creport->FieldByName(QStringLiteral("opis"))->SetAsString(QStringLiteral("Brez končnice"));
    Fchart->creport->FieldByName(QStringLiteral("datoteka"))->SetAsString(QStringLiteral("brez"));
    EXPECT_THROW(Fchart->creport->Post(), EFieldRefused);
    Fchart->creport->Cancel();
    EXPECT_EQ(readFile(list), saved);

    // What was taken comes back whole with the next window.
    delete Fchart;
    // The reloaded row holds the same description and name, emoji included.
    Fchart = new TFchart;
    ASSERT_EQ(Fchart->creport->RecordCount(), 1);
    EXPECT_EQ(Fchart->creport->FieldByName(QStringLiteral("opis"))->AsString(), title30);
    EXPECT_EQ(Fchart->creport->FieldByName(QStringLiteral("datoteka"))->AsString(), name40);
    EXPECT_EQ(Fchart->Ereports->itemText(1), title30);
}

// A list written by hand may name a file outside the folder "reports":
// neither "izpis" nor "uredi" opens or writes it.
TEST_F(Exports, AStoredTemplateNameOutsideTheFolderIsNotUsed)
{
    QDir().mkpath(folder() + QStringLiteral("reports"));
    // The outside file exists, so the refusal below is about the name and not a missing file.
    writeFile(folder() + QStringLiteral("ven.fr3"), "<report version=\"1\"/>");
    // A hand-written list in the same packet form with widths 30 and 40, whose one row names a
    // file one folder up.
    writeFile(folder() + QStringLiteral("reports/reports.xml"),
              "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
              "<FIELD attrname=\"opis\" fieldtype=\"string\" WIDTH=\"30\"/>"
              "<FIELD attrname=\"datoteka\" fieldtype=\"string\" WIDTH=\"40\"/></FIELDS><PARAMS/></METADATA>"
              "<ROWDATA><ROW opis=\"Zunaj\" datoteka=\"../ven.fr3\"/></ROWDATA></DATAPACKET>");
    delete Fchart;
    // The row is loaded despite its name; the name is refused only when it is used.
    Fchart = new TFchart;
    ASSERT_EQ(Fchart->creport->RecordCount(), 1);
    const QString refusal =
        QStringLiteral("Ime datoteke predloge ne sme vsebovati znakov /: predloga je datoteka v mapi »reports«.");
    Fchart->Ereports->setCurrentIndex(1);
    Fchart->EzRgnBtn8Click();
    // Printing gives the same refusal as typing the name and opens no preview.
    EXPECT_EQ(messages, QStringList{refusal});
    EXPECT_FALSE(Fchart->PreviewWindow);
    Fchart->EzRgnBtn1Click();
    // Editing refuses the same way and opens no designer.
    EXPECT_EQ(messages, QStringList({refusal, refusal}));
    EXPECT_FALSE(Fchart->DesignerWindow);
}

} // namespace
