/*
 * Checks the analysis window's input against per-field rules, builds the SQL for the chosen mode,
 * sends it to the service and copies the reply into the window's datasets. BuildAnalysisStatement
 * refuses bad dates and values first, filling message and leaving sql empty. Only input that
 * passes gets SQL, assembled from AnalysisScope, AnalysisGroup, AnalysisRadius and
 * AnalysisEventCondition. ExecuteAnalysisRequest sends that sql and fills reply or error. The copy
 * functions empty their target and append reply rows from the first; the temperature copy thins
 * rows by time, and the stop copy derives departure times.
 */
#include "analysisqueries.h"

#include "clientdataset.h"
#include "controlsoff.h"
#include "copyrecordfields.h"
#include "datetime.h"
#include "iecl.h"
#include "numbers.h"
#include "sqltext.h"
#include "utils.h"
#include "fieldrules.h"

#include <QRegularExpression>

#include <exception>

namespace flotar {

namespace {

QString day(const QDate &d)
{
    // Quotes the short date text so it can stand in a comparison against datum or cas.
    return sqlQuote(formatDateShort(d));
}

// The time of day as a fraction of the day.
QString dayFraction(const QTime &t)
{
    // 12:00 is 43200000 ms, half the day, so it gives 0.5.
    return sqlNumber(double(t.msecsSinceStartOfDay()) / double(kMsPerDay));
}

QString stopsOfPeriod(const AnalysisInput &in)
{
    // Keeps stops whose datum lies from from to to, both days included; callers append further "
    // and" conditions after the trailing space.
    return QStringLiteral("select * from logpst where datum>=") + day(in.from) + QStringLiteral(" and datum<=")
           + day(in.to) + QStringLiteral(" ");
}

// The message of a value that breaks its field's rule, empty when it fits.
QString numberRefusal(AnalysisField field, double value)
{
    const FieldRule &rule = AnalysisRule(field);
    const RuleBreak b = CheckNumber(rule, value);
    // The break tests true only when the value fails its rule, and RefusalText then words it.
    return b ? RefusalText(rule, b) : QString();
}

QString timeRefusal(AnalysisField field, const QTime &time)
{
    // An invalid QTime is the only refusal here; any valid time passes.
    return time.isValid() ? QString() : RefusalText(AnalysisRule(field), {RuleBreak::What::NotTime, QString()});
}

// The first refusal of a list, empty when every value fits.
QString firstRefusal(std::initializer_list<QString> refusals)
{
    // Every refusal was already computed when the list was built; this only picks the first
    // non-empty one, in the caller's order.
    for (const QString &r : refusals)
        if (!r.isEmpty())
            return r;
    return QString();
}

} // namespace

const FieldRule &AnalysisRule(AnalysisField field)
{
    using F = FieldRule;
    // The table is built once, on first use. Each rule lands at its AnalysisField value, and any
    // gap left by the resize holds a default FieldRule.
    static const std::vector<FieldRule> rules = [] {
        std::vector<FieldRule> r;
        auto add = [&](AnalysisField f, FieldRule rule) {
            if (r.size() <= size_t(f))
                r.resize(size_t(f) + 1);
            r[size_t(f)] = std::move(rule);
        };
        add(AnalysisField::SpeedFrom, F::integer("ruleAnSpeedFrom", QStringLiteral("max. hitrost od"), 0, 1000));
        add(AnalysisField::SpeedTo, F::integer("ruleAnSpeedTo", QStringLiteral("max. hitrost do"), 0, 1000));
        add(AnalysisField::StopFrom, F::integer("ruleAnStopFrom", QStringLiteral("trajanje od"), 0, 100000));
        add(AnalysisField::StopTo, F::integer("ruleAnStopTo", QStringLiteral("trajanje do"), 0, 100000));
        add(AnalysisField::Place, F::text("ruleAnPlace", QStringLiteral("Lokacija"), 100));
        // The position must also parse as lat;lon. ParseAnalysisPosition is called with null
        // outputs only as a test, and a failure shows the example text.
        add(AnalysisField::Position,
            F::text("ruleAnPosition", QStringLiteral("pozicija (lat;lon)"), 60)
                .onList([](const QString &position) { return ParseAnalysisPosition(position, nullptr, nullptr); })
                .saying(RuleBreak::What::NotListed, "radvance", "badPosition",
                        QStringLiteral("vpišite geo pozicijo, primer: 45.123;15.76542 ")));
        add(AnalysisField::Radius, F::integer("ruleAnRadius", QStringLiteral("polmer (m)"), 1, 1000000));
        add(AnalysisField::DepartFrom, F::time("ruleAnDepartFrom", QStringLiteral("odhod od")));
        add(AnalysisField::DepartTo, F::time("ruleAnDepartTo", QStringLiteral("odhod do")));
        add(AnalysisField::HourFrom, F::integer("ruleAnHourFrom", QStringLiteral("ura od"), 0, 24));
        add(AnalysisField::HourTo, F::integer("ruleAnHourTo", QStringLiteral("ura do"), 0, 24));
        add(AnalysisField::TempFrom, F::number("ruleAnTempFrom", QStringLiteral("temp. od"), -100, 1000));
        add(AnalysisField::TempTo, F::number("ruleAnTempTo", QStringLiteral("temp. do"), -100, 1000));
        add(AnalysisField::Interval, F::integer("ruleAnInterval", QStringLiteral("podatek vsakih (minut)"), 0, 1440));
        add(AnalysisField::Distance,
            F::integer("ruleAnDistance", QStringLiteral("razdalja večja od (m)"), 0, 100000000));
        add(AnalysisField::WeekFrom, F::integer("ruleAnWeekFrom", QStringLiteral("teden od"), 1, 53));
        add(AnalysisField::WeekTo, F::integer("ruleAnWeekTo", QStringLiteral("teden do"), 1, 53));
        return r;
    }();
    return rules[size_t(field)];
}

bool ParseAnalysisPosition(const QString &position, double *lat, double *lon)
{
    // Input that does not split into exactly two parts, or where either part is not a number, is
    // refused.
    QStringList parts;
    SplitBySemicolon(position, parts);
    if (parts.size() != 2)
        return false;
    bool okLat = false, okLon = false;
    const double la = parseFloat(parts[0], &okLat);
    const double lo = parseFloat(parts[1], &okLon);
    if (!okLat || !okLon || la < -90 || la > 90 || lo < -90 || lo > 90)
        return false;
    // Outputs are written only on success and only when given, so a caller can validate by passing
    // nulls.
    if (lat)
        *lat = la;
    if (lon)
        *lon = lo;
    return true;
}

QString AnalysisEventCondition(int index)
{
    // Indexes 1 to 6 each select one eventio value. Any other index, 0 included, gives the
    // always-true " 1=1 ", which applies no event filter.
    switch (index) {
    case 1: return QStringLiteral("  eventio=501 ");
    case 2: return QStringLiteral("  eventio=502 ");
    case 3: return QStringLiteral("  eventio=503 ");
    case 4: return QStringLiteral("  eventio=504 ");
    case 5: return QStringLiteral("  eventio=505 ");
    case 6: return QStringLiteral("  eventio=35 ");
    default: return QStringLiteral(" 1=1 ");
    }
}

QString AnalysisScope(bool singleDevice, const QString &device, const QString &deviceFilter)
{
    // A single device is matched by its quoted id. Otherwise deviceFilter goes into the subquery
    // as raw SQL, so it must be a valid condition on naprave.
    if (singleDevice)
        return QStringLiteral("  and uporabnik =") + sqlQuote(device) + QStringLiteral(" ");
    return QStringLiteral(" and uporabnik in (select idnaprava from naprave where ") + deviceFilter
           + QStringLiteral(") ");
}

QString AnalysisGroup(bool on, const QString &ids)
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    // Splits on commas and semicolons: "a, ;b" yields "a", " " and "b", and any becomes true
    // because "a" is not blank.
    const QStringList parts = ids.split(separators, Qt::SkipEmptyParts);
    bool any = false;
    for (const QString &p : parts)
        any = any || !p.trimmed().isEmpty();
    // No filter is applied when the group is off or holds only blank ids.
    if (!on || !any)
        return QString();
    QString list = sqlIdList(parts);
    if (list.isEmpty())
        list = sqlQuote(QString()); // ids, but none a device id can be: the group holds no device
    return QStringLiteral("  and uporabnik in (") + list + QStringLiteral(") ");
}

bool AnalysisRadius(const QString &position, double radius, const TiEcl &grid, QString *condition)
{
    double lat = 0, lon = 0;
    // An unparsable position returns false and leaves condition untouched.
    if (!ParseAnalysisPosition(position, &lat, &lon))
        return false;
    qint32 e = 0, n = 0;
    // The grid gives whole-number e and n. The condition keeps rows whose straight-line distance
    // from them, measured on gkx and gky, is below radius.
    grid.Wgs84ToGaussKrueger(lat, lon, 100.0L, e, n);
    *condition = QStringLiteral(" and SQRT(square(gkx-") + sqlNumber(e) + QStringLiteral(")+square(gky-")
                 + sqlNumber(n) + QStringLiteral("))< ") + sqlNumber(radius);
    return true;
}

AnalysisStatement BuildAnalysisStatement(const AnalysisInput &in, const TiEcl &grid)
{
    const QString scope = AnalysisScope(in.singleDevice, in.device, in.deviceFilter);
    const QString group = AnalysisGroup(in.groupOn, in.groupIds);
    // A date-time on the last day is before the next day's midnight.
    const QString endOfTo = day(in.to.addDays(1));
    AnalysisStatement s;
    const QString &m = in.mode;
    // The period goes out as "DD.MM.YY": a day the service would read as
    // another century is not asked for.
    if (m != analysis::Week) {
        s.message = ShortDateRefusal(in.from);
        // The first bad date wins: to is checked only when from passes.
        if (s.message.isEmpty())
            s.message = ShortDateRefusal(in.to);
        if (!s.message.isEmpty())
            return s;
    }
    // Every other value the mode reads, held to its field's rule.
    using F = AnalysisField;
    // Week and Driver queries are not limited to the chosen devices, so the listed-device check
    // covers the other modes only.
    const bool scoped = m != analysis::Week && m != analysis::Driver;
    if (scoped && in.singleDevice)
        s.message = Refusal(rules::ListedDevice(), in.device);
    if (s.message.isEmpty()) {
        // Radius is checked only when a position is given, because without one it is not used.
        if (m == analysis::Place)
            s.message = firstRefusal({Refusal(AnalysisRule(F::Place), in.place),
                                      Refusal(AnalysisRule(F::Position), in.position),
                                      in.position.isEmpty() ? QString() : numberRefusal(F::Radius, in.radius)});
        else if (m == analysis::Duration)
            s.message = firstRefusal({numberRefusal(F::StopFrom, in.stopFrom), numberRefusal(F::StopTo, in.stopTo)});
        else if (m == analysis::Speed)
            s.message = firstRefusal({numberRefusal(F::SpeedFrom, in.speedFrom), numberRefusal(F::SpeedTo, in.speedTo)});
        else if (m == analysis::TimeOfDay)
            s.message = firstRefusal({timeRefusal(F::DepartFrom, in.timeFrom), timeRefusal(F::DepartTo, in.timeTo)});
        else if (m == analysis::Temperature)
            s.message = firstRefusal({numberRefusal(F::HourFrom, in.hourFrom), numberRefusal(F::HourTo, in.hourTo),
                                      numberRefusal(F::TempFrom, in.tempFrom), numberRefusal(F::TempTo, in.tempTo),
                                      numberRefusal(F::Interval, in.minutes)});
        else if (m == analysis::Distance)
            s.message = numberRefusal(F::Distance, in.distance);
        else if (m == analysis::Week)
            s.message = firstRefusal({numberRefusal(F::WeekFrom, in.weekFrom), numberRefusal(F::WeekTo, in.weekTo)});
    }
    // Any refusal returns with sql empty, which ExecuteAnalysisRequest treats as nothing to send.
    if (!s.message.isEmpty())
        return s;
    // A mode matching none of these branches gets neither a message nor sql.
    if (m == analysis::Events) {
        // Events run from the start of from up to endOfTo, newest first.
        s.sql = QStringLiteral("select * from ioevents where  ") + AnalysisEventCondition(in.eventIndex) + scope + group
                + QStringLiteral(" and cas>=") + day(in.from) + QStringLiteral(" and cas<=") + endOfTo
                + QStringLiteral(" ") + QStringLiteral(" order by cas desc ");
    } else if (m == analysis::Temperature) {
        // Hours are compared with datepart(hh), both ends inclusive, so hourTo 17 keeps readings
        // up to 17:59. Temperatures are inclusive too.
        s.sql = QStringLiteral("select * from loggps where 1=1 ") + scope + group + QStringLiteral(" and cas>=")
                + day(in.from) + QStringLiteral(" and datepart(hh,cas)>=") + sqlNumber(in.hourFrom)
                + QStringLiteral(" and cas<") + endOfTo + QStringLiteral(" and datepart(hh,cas)<=")
                + sqlNumber(in.hourTo) + QStringLiteral(" ") + QStringLiteral(" and temp>=") + sqlNumber(in.tempFrom)
                + QStringLiteral(" and temp<=") + sqlNumber(in.tempTo);
    } else if (m == analysis::Place) {
        QString place, radius;
        // A place "abc" becomes like '%abc%', which matches it anywhere in lokacija.
        if (!in.place.isEmpty())
            place = QStringLiteral("  and lokacija like ") + sqlQuote(QLatin1Char('%') + in.place + QLatin1Char('%'))
                    + QStringLiteral(" ");
        if (!in.position.isEmpty())
            AnalysisRadius(in.position, in.radius, grid, &radius); // the rule took the position
        s.sql = stopsOfPeriod(in) + scope + group + place + radius + QStringLiteral(" order by datum , uporabnik ");
    } else if (m == analysis::Driver) {
        s.sql = stopsOfPeriod(in) + QStringLiteral("  and driverID =") + sqlQuote(in.driver) + QStringLiteral(" ");
    } else if (m == analysis::Duration) {
        // The minute bounds are multiplied by 60 before being compared with ptrajanje: 15 gives
        // 900.
        s.sql = stopsOfPeriod(in) + scope + group + QStringLiteral(" and ptrajanje>=")
                + sqlNumber(qint64(in.stopFrom) * 60) + QStringLiteral(" and ptrajanje<=")
                + sqlNumber(qint64(in.stopTo) * 60);
    } else if (m == analysis::Speed) {
        s.sql = stopsOfPeriod(in) + scope + group + QStringLiteral(" and maxhitrost>=") + sqlNumber(in.speedFrom)
                + QStringLiteral(" and maxhitrost<=") + sqlNumber(in.speedTo);
    } else if (m == analysis::TimeOfDay) {
        // Arrival cas plus ptrajanje seconds is the departure. Cast to float it counts days, so
        // subtracting its floor leaves the time of day on dayFraction's scale. The bounds
        // themselves are excluded.
        const QString departure =
            QStringLiteral("(cast(dateadd(ss,ptrajanje,cas) as float)-floor(cast(dateadd(ss,ptrajanje,cas) as float)))");
        s.sql = stopsOfPeriod(in) + scope + group + QStringLiteral(" and ") + departure + QLatin1Char('>')
                + dayFraction(in.timeFrom) + QStringLiteral(" and ") + departure + QLatin1Char('<')
                + dayFraction(in.timeTo);
    } else if (m == analysis::Week) {
        // Weekly status rows are chosen by driverDevice and week range alone, with neither scope
        // nor group.
        s.sql = QStringLiteral("select * from statusr where uporabnik=") + sqlQuote(in.driverDevice)
                + QStringLiteral(" and teden>=") + sqlNumber(in.weekFrom) + QStringLiteral(" and teden<=")
                + sqlNumber(in.weekTo) + QStringLiteral(" ");
    } else if (m == analysis::Distance) {
        // Keeps rows whose ds exceeds the limit, up to the end of the to day.
        s.sql = QStringLiteral("select * from loggps where cas>=") + day(in.from) + QStringLiteral(" and cas<")
                + endOfTo + QStringLiteral(" ") + scope + group + QStringLiteral(" and ds>") + sqlNumber(in.distance);
    }
    return s;
}

bool ExecuteAnalysisRequest(AnalysisRequest &r)
{
    // With no sql nothing is sent, and error and reply keep their earlier contents.
    if (r.sql.isEmpty())
        return false;
    // Cleared so that a failure with no text of its own can be detected and given the generic
    // message.
    r.error.clear();
    try {
        QString err;
        r.call.service().GetSqlDataClt(r.call.accessCode, r.sql, r.reply, err);
        if (err.isEmpty())
            return true;
        r.error = err;
    } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // An unknown exception or empty error text still yields a message, and every failure clears
    // reply.
    if (r.error.isEmpty())
        r.error = QStringLiteral("the request failed");
    r.reply.clear();
    return false;
}

// ---- completions ---------------------------------------------------------------------------

void OrderNewestFirst(TClientDataSet &reply)
{
    // Does nothing for an inactive reply or one without a cas column.
    if (!reply.Active() || !reply.FindField(QStringLiteral("cas")))
        return;
    // Index "1" is built on cas only once, reused on later calls, and then made current.
    if (!reply.HasIndex(QStringLiteral("1")))
        reply.AddIndex(QStringLiteral("1"), QStringLiteral("cas"), QStringLiteral("cas"));
    reply.SetIndexName(QStringLiteral("1"));
}

void CopyAnalysisRows(TClientDataSet &reply, TClientDataSet &target)
{
    ControlsOff off(&target);
    // The target ends with exactly the reply's rows and its cursor on the first; reply is left at
    // its end.
    target.EmptyDataSet();
    for (reply.First(); !reply.Eof(); reply.Next()) {
        target.Append();
        CopyRecordFields(reply, target, true);
        target.Post();
    }
    target.First();
}

void CopyTemperatureRows(TClientDataSet &reply, TClientDataSet &target, int minutes)
{
    ControlsOff off(&target);
    target.EmptyDataSet();
    const TField *dt = reply.FindField(QStringLiteral("dt"));
    // Rows are thinned by time. dt values accumulate, a row is copied only once the sum passes
    // minutes*60, and then the sum restarts. With minutes 5 and every dt 120, the sums run 120,
    // 240, 360, so the 3rd, 6th and later rows are copied.
    const qint64 limit = qint64(minutes) * 60;
    qint64 sum = 0;
    for (reply.First(); !reply.Eof(); reply.Next()) {
        // Without a dt column the sum stays 0, so no row passes a limit of 0 or more.
        sum += dt ? dt->AsLargeInt() : 0;
        if (sum <= limit)
            continue;
        target.Append();
        CopyRecordFields(reply, target, true);
        target.Post();
        sum = 0;
    }
    target.First();
}

void CopyStopRows(TClientDataSet &reply, TClientDataSet &stops)
{
    ControlsOff off(&stops);
    stops.EmptyDataSet();
    // Fields are looked up on the target, and they edit the row just appended from reply.
    TField *cas = stops.FieldByName(QStringLiteral("CAS"));
    TField *odhod = stops.FieldByName(QStringLiteral("Odhod"));
    const TField *tipopis = stops.FieldByName(QStringLiteral("TIPOPIS"));
    const TField *stay = stops.FieldByName(QStringLiteral("ptrajanje"));
    for (reply.First(); !reply.Eof(); reply.Next()) {
        stops.Append();
        CopyRecordFields(reply, stops, true);
        // Odhod is CAS plus ptrajanje seconds, so 08:00 with 1800 gives 08:30. It is computed
        // before CAS may be cleared below.
        if (!cas->IsNull())
            odhod->SetAsString(dateTimeToStr(cas->AsDateTime().addSecs(stay->AsLargeInt())));
        // START rows keep only a departure, and KONEC rows keep only an arrival.
        const QString tip = tipopis->AsString();
        if (tip == QLatin1String("START"))
            cas->Clear();
        else if (tip == QLatin1String("KONEC"))
            odhod->Clear();
        stops.Post();
    }
    stops.First();
}

} // namespace flotar
