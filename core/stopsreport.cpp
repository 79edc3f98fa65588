/*
 * Builds the SQL text, filters and print variables of the stops report and runs the report
 * worker's request. ExecuteReportRequest chooses a path by mode. It recomputes one device for one
 * day, or reads the three tables of all devices for a day, or recomputes and then reads one device
 * over a range. Reads use the statement sets of DeviceReportStatements or
 * AllDevicesReportStatements, and the replies land in the request's days, stops and hours. The
 * remaining functions are independent helpers for the window: detail filter, template and
 * variables, export name, row colour and geocoding of stops without a place.
 */
#include "stopsreport.h"

#include "clientdataset.h"
#include "datetime.h"
#include "displayformat.h"
#include "sqltext.h"

#include <QDir>
#include <QRegularExpression>

#include <exception>

namespace flotar {

ReportStatements DeviceReportStatements(const QString &deviceId, const QDate &from, const QDate &to)
{
    // Both dates and the device id are quoted, and the range includes both ends.
    const QString od = sqlQuote(formatDateShort(from));
    const QString d = sqlQuote(formatDateShort(to));
    const QString id = sqlQuote(deviceId);
    const QString range = QStringLiteral("datum>=") + od + QStringLiteral(" and datum<=") + d;
    // Days, stops, hours: the hours statement takes the statusrp rows whose id belongs to a
    // statusr row of that device and range.
    return {
        QStringLiteral(" select * from statusr where ") + range + QStringLiteral(" and uporabnik =") + id
            + QStringLiteral(" order by datum, uporabnik "),
        QStringLiteral("select * from logpst where ") + range + QStringLiteral(" and uporabnik =") + id
            + QStringLiteral(" order by datum , uporabnik "),
        QStringLiteral("select * from statusrp where id in (select id from statusr where ") + range
            + QStringLiteral(" and uporabnik =") + id + QStringLiteral(") order by ura "),
    };
}

ReportStatements AllDevicesReportStatements(const QDate &day, const QString &deviceFilter)
{
    const QString d = sqlQuote(formatDateShort(day));
    const QString range = QStringLiteral("datum>=") + d + QStringLiteral(" and datum<=") + d;
    // deviceFilter is inserted as raw SQL after an opened parenthesis; each statement closes it,
    // and the hours statement closes its own subquery as well.
    const QString devices = QStringLiteral(" and uporabnik in (select idnaprava from naprave where ") + deviceFilter;
    return {
        QStringLiteral(" select * from statusr where ") + range + devices + QStringLiteral(") order by datum , uporabnik "),
        QStringLiteral("select * from logpst where ") + range + devices + QStringLiteral(")  order by datum , uporabnik "),
        QStringLiteral("select * from statusrp where id in (select id from statusr where ") + range + devices
            + QStringLiteral(") )  order by ura "),
    };
}

namespace {

// Recomputes the stops of device over [from, to]; an exception of the call
// counts as a refusal, with its text.
bool recompute(const ReportRequest &r, const QString &device, const QDate &from, const QDate &to, QString *error)
{
    try {
        // The service answers success as a bool and fills error through the reference.
        return r.call.service().GetPostanki(device, toDayCount(from), toDayCount(to), *error);
    } catch (const std::exception &e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
}

// The three queries; all three replies, or none.
bool readTables(ReportRequest &r, const ReportStatements &s)
{
    // The two arrays pair each statement with its reply slot in order.
    QByteArray *into[] = {&r.days, &r.stops, &r.hours};
    const QString *sql[] = {&s.days, &s.stops, &s.hours};
    for (int i = 0; i < 3; ++i) {
        QString err;
        // An error is recognised only by a non-empty err text.
        r.call.service().GetSqlDataClt(r.call.accessCode, *sql[i], *into[i], err);
        if (!err.isEmpty()) {
            // Replies already read are dropped too, and the answer stays true so that the
            // completion shows readError while loaded stays false.
            r.days = r.stops = r.hours = QByteArray();
            r.readError = err;
            return true;
        }
    }
    // Set only after all three replies came without error text.
    r.loaded = true;
    return true;
}

} // namespace

bool ExecuteReportRequest(ReportRequest &r)
{
    try {
        // Mode "1" answers true whether or not the recomputation succeeded; its error text goes to
        // computeError.
        if (r.mode == QLatin1String("1")) {
            // A device that cannot be recomputed is passed over.
            if (!r.onlyRead)
                recompute(r, r.current, r.day, r.day, &r.computeError);
            return true;
        }
        if (r.mode == QLatin1String("2"))
            return readTables(r, AllDevicesReportStatements(r.day, r.deviceFilter));
        // Mode "0" without a device answers false, so no completion runs.
        if (r.device.isEmpty())
            return false;
        // Reading is skipped after a failed recomputation, but true still lets the completion
        // report computeError.
        if (!r.onlyRead && !recompute(r, r.device, r.from, r.to, &r.computeError))
            return true; // the completion shows the error; nothing is read
        return readTables(r, DeviceReportStatements(r.device, r.from, r.to));
    } catch (const std::exception &e) {
        // The connection failed while reading: nothing of this run is
        // loaded, and the completion says why.
        r.days = r.stops = r.hours = QByteArray();
        r.loaded = false;
        // In mode "1" an exception skips the completion; the other modes complete with the text in
        // readError.
        if (r.mode == QLatin1String("1"))
            return false;
        r.readError = QString::fromUtf8(e.what());
        return true;
    } catch (...) {
        // Any other exception clears everything and skips the completion.
        r.days = r.stops = r.hours = QByteArray();
        r.loaded = false;
        return false;
    }
}

QString StopDetailsFilter(bool hasDay, const QDateTime &datum, const QString &deviceId, const QDate &today)
{
    // Without a day row the filter asks for one date 2500 days back, written with formatDate
    // rather than dateTimeToStr.
    if (!hasDay)
        return QStringLiteral("datum='") + formatDate(today.addDays(-2500)) + QLatin1Char('\'');
    static const QRegularExpression plainNumber(QStringLiteral("^[0-9]+$"));
    // The filter reads anything else as names and signs: "A-7" would be a field minus 7.
    const QString id = plainNumber.match(deviceId).hasMatch() ? deviceId : sqlQuote(deviceId);
    return QStringLiteral("datum='") + dateTimeToStr(datum) + QStringLiteral("'  and  uporabnik=") + id;
}

QString StopsReportTemplate(bool stops, bool hours)
{
    // Only stops without hours selects "porociloSIu.fr3"; every other combination, including
    // neither, selects "porociloSI.fr3".
    return stops && !hours ? QStringLiteral("porociloSIu.fr3") : QStringLiteral("porociloSI.fr3");
}

std::vector<std::pair<QString, QString>> StopsReportVariables(const StopsReportInput &in)
{
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    // All devices use the fixed label "VSE NAPRAVE" and the one day for both ends; one device uses
    // "description (id)" with its range.
    return {
        {QStringLiteral("uporabnik"), in.allDevices ? QStringLiteral("VSE NAPRAVE")
                                                    : in.description + QStringLiteral(" (") + in.deviceId + QLatin1Char(')')},
        {QStringLiteral("oddat"), formatDate(in.allDevices ? in.day : in.from)},
        {QStringLiteral("dodat"), formatDate(in.allDevices ? in.day : in.to)},
        {QStringLiteral("lpartner"), in.partner},
        {QStringLiteral("postprint"), flag(in.allDevices)},
        {QStringLiteral("urni"), flag(in.hours)},
        {QStringLiteral("post"), flag(in.stops)},
    };
}

std::vector<std::pair<QString, QString>> HourlyProfileVariables(const TClientDataSet &days)
{
    // A field missing from days gives an empty text, or 0 before formatting.
    auto text = [&](const char *field) {
        const TField *f = days.FindField(QString::fromLatin1(field));
        return f ? f->AsString() : QString();
    };
    auto number = [&](const char *field) {
        const TField *f = days.FindField(QString::fromLatin1(field));
        return formatNumberMask(QStringLiteral(",##0"), f ? f->AsInteger() : 0);
    };
    return {
        {QStringLiteral("datum"), text("datum")},         {QStringLiteral("idnaprava"), text("uporabnik")},
        {QStringLiteral("maxdv"), number("maxhitrost")},  {QStringLiteral("ds"), number("skupaj")},
        {QStringLiteral("dvavg"), number("povphitrost")}, {QStringLiteral("mincas"), text("mincas")},
        {QStringLiteral("maxcas"), text("casmax")},
    };
}

QString RecomputeStatement(const QString &deviceId, const QDate &day)
{
    // The date uses formatDate, unlike the short form of the report statements.
    return QStringLiteral("delete from statusr where uporabnik=") + sqlQuote(deviceId) + QStringLiteral(" and datum=")
           + sqlQuote(formatDate(day));
}

std::vector<std::pair<QString, QString>> StopsDesignerVariables(const QString &description, const QString &deviceId,
                                                                const QString &partner)
{
    // These are the same keys that StopsReportVariables sets for one device, with "1.1.2009" as
    // both ends and the stops and hourly parts on.
    return {{QStringLiteral("uporabnik"), description + QStringLiteral(" (") + deviceId + QLatin1Char(')')},
            {QStringLiteral("oddat"), QStringLiteral("1.1.2009")},
            {QStringLiteral("dodat"), QStringLiteral("1.1.2009")},
            {QStringLiteral("postprint"), QStringLiteral("0")},
            {QStringLiteral("urni"), QStringLiteral("1")},
            {QStringLiteral("post"), QStringLiteral("1")},
            {QStringLiteral("lpartner"), partner}};
}

QString ReportExportBase(const QString &tempDir, const QString &histDevice, const QDate &from)
{
    // histDevice "7" gives "7_" followed by the two-digit year, month and day, placed inside
    // tempDir.
    return QDir(tempDir).filePath(histDevice + QLatin1Char('_') + from.toString(QStringLiteral("yyMMdd")));
}

QColor DayRowBackground(const QString &datumText, const QDateTime &datum, const QLocale &locale)
{
    // Five characters or fewer give an invalid colour, which leaves the grid's own colour.
    if (datumText.size() <= 5)
        return QColor();
    // The grey is kept for an invalid datum and for weekdays.
    QColor c = QColor(0xE9, 0xE9, 0xE9);
    if (!datum.isValid())
        return c;
    // Upper-casing and dropping a trailing dot make "sob." and "Sob" both match; a locale with
    // other short names shows no weekend colours.
    QString day = locale.dayName(datum.date().dayOfWeek(), QLocale::ShortFormat).toUpper();
    if (day.endsWith(QLatin1Char('.')))
        day.chop(1);
    if (day == QLatin1String("SOB"))
        c = QColor(0xCA, 0xE4, 0xFF);
    else if (day == QLatin1String("NED"))
        c = QColor(0xFF, 0xD9, 0xD9);
    return c;
}

void NameForeignStops(TClientDataSet &stops, const std::function<QString(const QString &)> &geocode)
{
    // Nothing is done when any of the three fields is missing or geocode is empty.
    TField *place = stops.FindField(QStringLiteral("lokacija"));
    TField *lat = stops.FindField(QStringLiteral("wy"));
    TField *lon = stops.FindField(QStringLiteral("wx"));
    if (!place || !lat || !lon || !geocode)
        return;
    // The walk starts at the first row and leaves the cursor at Eof.
    for (stops.First(); !stops.Eof(); stops.Next()) {
        // A row is named only if its place has fewer than 3 characters and its latitude is not
        // null.
        if (place->AsString().size() >= 3 || lat->IsNull())
            continue;
        const QString answer = geocode(lat->AsString() + QLatin1Char(',') + lon->AsString());
        stops.Edit();
        // The answer is cut to the field's size when that size is positive; otherwise it is stored
        // whole.
        place->SetAsString(answer.left(place->Size() > 0 ? place->Size() : answer.size()));
        stops.Post();
    }
}

} // namespace flotar
