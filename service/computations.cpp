/*
 * Turns one device's GPS log for a day into derived tables: stop and trip rows with day and hourly
 * statistics, efficiency intervals from the analogue signal, and on/off periods of a digital
 * input. Each public entry point checks its arguments, takes the database's recursive mutex,
 * confirms the device with deviceExists and loads the day's fixes in time order with loadDay. It
 * then deletes and rewrites that day's rows inside Database::transaction, so a failed insert rolls
 * the day back. The helpers share no state; fixes live in a local vector that the row structures
 * point into.
 */
#include "computations.h"

#include "database.h"
#include "datetime.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace flotar::service {

namespace {

// Starting value for the running minima of bus distance and fuel; a minimum still equal to it
// after the loop means the day had no such reading.
constexpr double kNoReading = 9999999999.0;

// One loggps row. cas is a day count (whole part the day, fraction the time of day), so
// differences become seconds through secondsBetween.
struct Fix
{
    double cas = 0;
    // dv is compared with kStandingSpeed in km/h; ds is summed as the distance covered since the
    // previous fix.
    double dv = 0, ds = 0;
    double x = 0, y = 0;
    qint64 gkx = 0, gky = 0;
    QString kraj1, kraj2, driverID, driverName;
    // computeDigitalInput treats any non-zero input as on, while the day statistics test izhod1 ==
    // 1 exactly.
    int izhod1 = 0, izhod2 = 0;
    double anal1 = 0;
    // Set only for positive readings, so zero or unparsable values stay out of the day's minimum
    // and maximum.
    bool hasTotal = false, hasFuel = false;
    double totalDistance = 0, fuel = 0;

    bool standing() const { return dv < kStandingSpeed; }
    // Joins the two place fields with a comma, or returns whichever is set: "A" and "B" give "A,
    // B"; both empty give an empty text.
    QString place() const
    {
        if (kraj1.isEmpty())
            return kraj2;
        return kraj2.isEmpty() ? kraj1 : kraj1 + QStringLiteral(", ") + kraj2;
    }
};

// A NULL column arrives as an invalid QVariant and is read as 0.
double num(const QVariant &v)
{
    return v.isValid() ? v.toDouble() : 0.0;
}

// Loads the fixes of [day, day + 1) in time order, the order the run and interval code relies on.
// out is replaced only after the query succeeded.
bool loadDay(Database &db, const QString &device, double day, QVector<Fix> &out, QString *error)
{
    ResultSet rs;
    if (!db.select(QStringLiteral("SELECT cas,dv,ds,x,y,gkx,gky,kraj1,kraj2,driverID,driverName,izhod1,izhod2,anal1,"
                                  "totalDistance,fuelCons FROM loggps WHERE uporabnik=?1 AND cas>=?2 AND cas<?3 "
                                  "ORDER BY cas"),
                   {device, day, day + 1}, rs, error))
        return false;
    out.clear();
    out.reserve(rs.rows.size());
    for (const auto &r : rs.rows) {
        Fix f;
        f.cas = num(r[0]);
        f.dv = num(r[1]);
        f.ds = num(r[2]);
        f.x = num(r[3]);
        f.y = num(r[4]);
        f.gkx = r[5].toLongLong();
        f.gky = r[6].toLongLong();
        f.kraj1 = r[7].toString();
        f.kraj2 = r[8].toString();
        f.driverID = r[9].toString();
        f.driverName = r[10].toString();
        f.izhod1 = r[11].toInt();
        f.izhod2 = r[12].toInt();
        f.anal1 = num(r[13]);
        // A NULL or non-positive bus distance counts as no reading.
        f.hasTotal = r[14].isValid() && r[14].toDouble() > 0;
        f.totalDistance = num(r[14]);
        bool ok = false;
        // The fuel column is read through its text and parsed, so blank or non-numeric text gives
        // hasFuel false rather than a zero reading.
        f.fuel = r[15].toString().trimmed().toDouble(&ok);
        f.hasFuel = ok && f.fuel > 0;
        out.append(f);
    }
    return true;
}

// Rounds the day-count difference to whole seconds: b - a = 0.5 gives 43200; a negative difference
// gives negative seconds.
qint64 secondsBetween(double a, double b)
{
    return qint64(std::llround((b - a) * 86400.0));
}

// An unknown device is an error, not an empty result; the threshold and description are returned
// only when their pointers are given.
bool deviceExists(Database &db, const QString &device, int *stopMinutes, QString *opis, QString *error)
{
    ResultSet rs;
    if (!db.select(QStringLiteral("SELECT stopduration, opis FROM naprave WHERE idnaprava=?1"), {device}, rs, error))
        return false;
    if (rs.rows.isEmpty()) {
        if (error)
            *error = QStringLiteral("Naprava %1 ne obstaja").arg(device);
        return false;
    }
    if (stopMinutes) {
        // A NULL or non-positive stopduration falls back to 5 minutes.
        const int m = rs.rows[0][0].toInt();
        *stopMinutes = m > 0 ? m : 5;
    }
    if (opis)
        *opis = rs.rows[0][1].toString();
    return true;
}

struct Trip
{
    qint64 seconds = 0;
    double distance = 0;
    double maxSpeed = 0;
    double speedSum = 0;
    int speedCount = 0;
    // Metres over seconds times 3.6 gives km/h: 1000 m in 120 s is 30 km/h; no elapsed time gives
    // 0.
    double avgSpeed() const { return seconds > 0 ? distance / double(seconds) * 3.6 : 0.0; }
};

// One stops row.
struct StopRow
{
    // tip 1, 2 or 3 goes with tipopis START, POSTANEK or KONEC; at points into the day's fix
    // vector, which must outlive the rows.
    int tip = 0;
    QString tipopis;
    const Fix *at = nullptr;
    double cas = 0;
    qint64 stopSeconds = 0;
    Trip trip;
    // Numbers POSTANEK rows from 1; START and KONEC keep 0.
    int ordinal = 0;
};

// The statusrp rows are deleted through their statusr ids before the statusr rows themselves,
// because afterwards those ids could no longer be found.
bool computeStopsDay(Database &db, const QString &device, double day, int stopMinutes, const QString &opis,
                     QString *error)
{
    QVector<Fix> fixes;
    if (!loadDay(db, device, day, fixes, error))
        return false;
    const QVariantList key = {device, day};
    if (!db.run(QStringLiteral("DELETE FROM logpst WHERE uporabnik=?1 AND datum=?2"), key, error)
        || !db.run(QStringLiteral("DELETE FROM statusrp WHERE id IN (SELECT id FROM statusr WHERE uporabnik=?1 AND "
                                  "datum=?2)"),
                   key, error)
        || !db.run(QStringLiteral("DELETE FROM statusr WHERE uporabnik=?1 AND datum=?2"), key, error))
        return false;
    const int n = fixes.size();
    // A day without fixes ends with its old rows deleted and nothing written.
    if (n == 0)
        return true;

    // Standing runs [a, d): a = first standing fix, d = first moving fix after it (n at the end).
    struct Run { int a, d; };
    QVector<Run> runs;
    // With standing S and moving M, the fixes S S M M S M give the runs [0,2) and [4,5).
    for (int i = 0; i < n;) {
        if (!fixes[i].standing()) {
            ++i;
            continue;
        }
        int j = i;
        while (j < n && fixes[j].standing())
            ++j;
        runs.append({i, j});
        i = j;
    }
    // A stop lasts until the first moving fix after it, or until the last fix when the day ends
    // standing.
    auto runEnd = [&](const Run &r) { return r.d < n ? fixes[r.d].cas : fixes[n - 1].cas; };
    const qint64 minStop = qint64(stopMinutes) * 60;
    QVector<Run> stops;  // qualifying stops, plus the runs that open and close the day
    for (const Run &r : runs) {
        const bool first = r.a == 0, last = r.d == n;
        // The runs at the day's start and end are kept whatever their length, as they become
        // START's standing time and the KONEC row; a run in between needs stopMinutes: with 5
        // minutes, 299 seconds of standing stay part of the trip.
        if (first || last || secondsBetween(fixes[r.a].cas, runEnd(r)) >= minStop)
            stops.append(r);
    }
    // Without any moving fix only the START row is written.
    const bool moved = std::any_of(fixes.begin(), fixes.end(), [](const Fix &f) { return !f.standing(); });

    // Time runs from fixes[from] to fixes[to]; distance sums ds over (from, to], plus
    // fixes[from].ds when from is a moving departure fix, since that way was covered leaving the
    // stop.
    auto tripBetween = [&](int from, int to) {  // fixes (from, to]: driving from fixes[from] to fixes[to]
        Trip t;
        if (to <= from)
            return t;
        t.seconds = secondsBetween(fixes[from].cas, fixes[to].cas);
        if (from > 0 && !fixes[from].standing())
            t.distance += fixes[from].ds;  // the way from the last standing fix
        for (int k = from + 1; k <= to; ++k) {
            t.distance += fixes[k].ds;
            t.maxSpeed = std::max(t.maxSpeed, fixes[k].dv);
        }
        return t;
    };

    QVector<StopRow> rows;
    StopRow start;
    start.tip = 1;
    start.tipopis = QStringLiteral("START");
    start.at = &fixes[0];
    start.cas = fixes[0].cas;
    int departIdx = 0;  // the fix where the current trip began (the first moving one after a stop)
    int si = 0;
    // When the day begins standing, START carries that standing time and the first trip starts at
    // the first moving fix; otherwise it starts at fix 0.
    if (!stops.isEmpty() && stops[0].a == 0) {
        start.stopSeconds = secondsBetween(fixes[0].cas, runEnd(stops[0]));
        // min keeps the index inside the vector when the day never moves; the rows loop is then
        // skipped.
        departIdx = std::min(stops[0].d, n - 1);
        si = 1;
    }
    rows.append(start);
    if (moved) {
        int ordinal = 0;
        for (; si < stops.size(); ++si) {
            const Run &r = stops[si];
            StopRow s;
            s.at = &fixes[r.a];
            s.cas = fixes[r.a].cas;
            s.trip = tripBetween(departIdx, r.a);
            // The run reaching the day's end is KONEC, standing until the last fix; it does not
            // move departIdx.
            if (r.d == n) {
                s.tip = 3;
                s.tipopis = QStringLiteral("KONEC");
                s.stopSeconds = secondsBetween(fixes[r.a].cas, fixes[n - 1].cas);
            } else {
                s.tip = 2;
                s.tipopis = QStringLiteral("POSTANEK");
                s.stopSeconds = secondsBetween(fixes[r.a].cas, fixes[r.d].cas);
                s.ordinal = ++ordinal;
                departIdx = r.d;
            }
            rows.append(s);
        }
        // When the day ends driving, KONEC sits at the last fix with the trip since the last
        // departure and no standing time.
        if (rows.last().tipopis != QLatin1String("KONEC")) {  // still driving at the last fix
            StopRow k;
            k.tip = 3;
            k.tipopis = QStringLiteral("KONEC");
            k.at = &fixes[n - 1];
            k.cas = fixes[n - 1].cas;
            k.trip = tripBetween(departIdx, n - 1);
            rows.append(k);
        }
    }

    for (const StopRow &r : rows) {
        const Fix &f = *r.at;
        // ?16 and ?17 fill both wx,wy and x,y, and ?19 fills driverName and driverDescr; average
        // speed is rounded to two decimals and texts are cut to their column widths.
        if (!db.run(QStringLiteral(
                        "INSERT INTO logpst (tip,cas,lokacija,hitrost,trajanje,trajanjes,razdalja,tipopis,datum,"
                        "uporabnik,pstis,ptrajanje,ptrajanjes,gkx,gky,wx,wy,x,y,driverID,driverName,driverDescr,"
                        "maxhitrost,desc3) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?16,?17,"
                        "?18,?19,?19,?20,?21)"),
                    {r.tip, r.cas, f.place().left(100), std::round(r.trip.avgSpeed() * 100) / 100, r.trip.seconds,
                     secondsText(r.trip.seconds), qint64(std::llround(r.trip.distance)), r.tipopis, day, device,
                     r.ordinal, r.stopSeconds, secondsText(r.stopSeconds), f.gkx, f.gky, f.x, f.y,
                     f.driverID.left(20), f.driverName.left(30), std::round(r.trip.maxSpeed), QString()},
                    error))
            return false;
    }

    // Day statistics and hourly rows.
    qint64 drive = 0, stand = 0, driveDay = 0;
    double dist = 0, dist1 = 0, maxSpeed = 0;
    double totMin = kNoReading, totMax = 0, fuelMin = kNoReading, fuelMax = 0;
    struct Hour { qint64 dt = 0, st = 0; double ds = 0, dvmax = 0; double first = -1, last = -1; };
    Hour hours[24];
    // Each interval between consecutive fixes is booked to the later fix's hour and state:
    // standing or driving seconds, plus that fix's ds as distance.
    for (int i = 0; i < n; ++i) {
        const Fix &f = fixes[i];
        const int h = std::clamp(fromDayCount(f.cas).time().hour(), 0, 23);
        Hour &hr = hours[h];
        if (hr.first < 0)
            hr.first = f.cas;
        hr.last = f.cas;
        if (f.hasTotal) {
            totMin = std::min(totMin, f.totalDistance);
            totMax = std::max(totMax, f.totalDistance);
        }
        if (f.hasFuel) {
            fuelMin = std::min(fuelMin, f.fuel);
            fuelMax = std::max(fuelMax, f.fuel);
        }
        if (i == 0)
            continue;
        const qint64 sec = secondsBetween(fixes[i - 1].cas, f.cas);
        if (f.standing()) {
            hr.st += sec;
        } else {
            drive += sec;
            hr.dt += sec;
            // Daytime driving is that booked to hours 6 to 21; drive - driveDay is night driving.
            if (h >= 6 && h < 22)
                driveDay += sec;
            maxSpeed = std::max(maxSpeed, f.dv);
            hr.dvmax = std::max(hr.dvmax, f.dv);
        }
        dist += f.ds;
        hr.ds += f.ds;
        if (f.izhod1 == 1)
            dist1 += f.ds;
    }
    // Day standing time counts only POSTANEK rows, not the standing at the day's start or end.
    for (const StopRow &r : rows)
        if (r.tipopis == QLatin1String("POSTANEK"))
            stand += r.stopSeconds;
    // Without movement mincas and casmax are the first and last fix times; with movement the first
    // move is START's time plus its standing seconds, the last the KONEC row's time.
    double firstMove = fixes[0].cas, lastMove = fixes[n - 1].cas;
    if (moved) {
        firstMove = rows[0].cas + double(rows[0].stopSeconds) / 86400.0;
        lastMove = rows.last().cas;
    }
    // pot3 is the day's highest vehicle-bus distance reading (0 without one):
    // the fleet book counts the distance from it down to the lowest reading,
    // or to the previous day's last one. poraba is the fuel used that day.
    const bool hasTotal = totMax > 0 && totMin < kNoReading;
    const double pot3 = hasTotal ? totMax : 0;
    const double distanceTc = hasTotal ? totMax - totMin : 0;
    const double poraba = fuelMax > 0 && fuelMin < kNoReading ? fuelMax - fuelMin : 0;
    const QDate date = fromDayCount(day).date();
    // idsql is 0 and cas the current time rounded to whole seconds; porabalit is fuel used over
    // the bus distance spread, scaled by 100000, or 0 without distance.
    if (!db.run(QStringLiteral(
                    "INSERT INTO statusr (datum,uporabnik,casmax,mincas,povphitrost,maxhitrost,skupaj,upopis,idsql,cas,"
                    "casv,casp,teden,wd,wn,wdss,wnss,wsss,pot1,pot2,pot3,poraba,pot1r,porabalit,pot3min,pot3x,porabax,"
                    "porabamin) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,0,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19,?20,?21,"
                    "?22,?23,?24,?25,?26,?27)"),
                {day, device, lastMove, firstMove, drive > 0 ? qint64(std::llround(dist / double(drive) * 3.6)) : 0,
                 qint64(std::llround(maxSpeed)), qint64(std::llround(dist)), opis.left(50),
                 std::round(nowDayCount() * 86400.0) / 86400.0, drive, stand, date.weekNumber(), driveDay,
                 drive - driveDay, secondsText(driveDay), secondsText(drive - driveDay), secondsText(drive), dist,
                 dist1, pot3, poraba, qint64(std::llround(dist - dist1)), distanceTc > 0 ? poraba / distanceTc * 100000.0 : 0.0,
                 qint64(totMin), qint64(totMax), fuelMax, fuelMin},
                error))
        return false;
    // The hourly rows point to this statusr row by rowid; the mutex held by the caller keeps other
    // inserts from coming between.
    const qint64 statusId = db.lastInsertId();
    for (int h = 0; h < 24; ++h) {
        const Hour &hr = hours[h];
        if (hr.first < 0)
            continue;
        // dv is the hour's distance over its driving seconds in km/h, 0 without driving; hours
        // with no fix get no row.
        if (!db.run(QStringLiteral("INSERT INTO statusrp (id,ura,dt,ds,dv,st,dvmax,mincas,maxcas) VALUES "
                                   "(?1,?2,?3,?4,?5,?6,?7,?8,?9)"),
                    {statusId, h, hr.dt, qint64(std::llround(hr.ds)),
                     hr.dt > 0 ? qint64(std::llround(hr.ds / double(hr.dt) * 3.6)) : 0, hr.st,
                     qint64(std::llround(hr.dvmax)), hr.first, hr.last},
                    error))
            return false;
    }
    return true;
}

// Lines split on any mix of CR and LF; keys are trimmed and lowercased, values trimmed. A line
// without '=' or with '=' first is skipped, and a repeated key keeps its last value: "Prelom =
// 1200" gives prelom -> 1200.
QHash<QString, QString> parseParams(const QString &par)
{
    QHash<QString, QString> out;
    for (const QString &line : par.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            out.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return out;
}

// Accepts a decimal comma: " 12,5" gives 12.5; non-numbers, infinities and NaN return false.
bool parseNumber(const QString &text, double &out)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

} // namespace

// Negative input prints as 00:00:00; hours are not wrapped, so 90061 seconds give "25:01:01".
QString secondsText(qint64 seconds)
{
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool computeStops(Database &db, const QString &device, double firstDay, double lastDay, QString *error)
{
    const double first = std::floor(firstDay), last = std::floor(lastDay);
    if (last < first || last - first > 366) {
        if (error)
            *error = QStringLiteral("Neveljavno obdobje");
        return false;
    }
    int stopMinutes = 5;
    QString opis;
    // The mutex is held across the device check and the whole transaction, so no other writer on
    // this Database interleaves with the rewrite; one failing day rolls back the whole range.
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    if (!deviceExists(db, device, &stopMinutes, &opis, error))
        return false;
    return db.transaction([&] {
        for (double d = first; d <= last; d += 1)
            if (!computeStopsDay(db, device, d, stopMinutes, opis, error))
                return false;
        return true;
    });
}

bool computeEfficiency(Database &db, const QString &device, double dayCount, const QString &par, QString *error)
{
    const auto p = parseParams(par);
    // Defaults apply when a parameter is absent; a present but unparsable one rejects the whole
    // request.
    double prelom = 1180, faktor = 1, nSamples = 10;
    if ((p.contains("prelom") && !parseNumber(p.value("prelom"), prelom))
        || (p.contains("faktor") && !parseNumber(p.value("faktor"), faktor))
        || (p.contains("n") && !parseNumber(p.value("n"), nSamples))) {
        if (error)
            *error = QStringLiteral("Neveljavni parametri: %1").arg(QString(par).replace(QLatin1String("\r\n"), QLatin1String("; ")));
        return false;
    }
    // n is truncated then clamped: 0 or less gives 1, 2.9 gives 2.
    const int n = std::clamp(int(nSamples), 1, 1000);
    // Anything but TRUE in any case, an absent avg included, classifies the raw samples.
    const bool avg = p.value("avg").compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    const double day = std::floor(dayCount);
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    if (!deviceExists(db, device, nullptr, nullptr, error))
        return false;
    QVector<Fix> fixes;
    if (!loadDay(db, device, day, fixes, error))
        return false;
    QVector<double> raw(fixes.size());
    for (int i = 0; i < fixes.size(); ++i) {
        if (!avg) {
            raw[i] = fixes[i].anal1;
            continue;
        }
        double sum = 0;
        int cnt = 0;
        // Trailing mean over up to n samples ending at i; with n = 10, sample 2 averages samples 0
        // to 2.
        for (int k = std::max(0, i - n + 1); k <= i; ++k, ++cnt)
            sum += fixes[k].anal1;
        raw[i] = sum / cnt;
    }
    // With faktor 1 and prelom 1180: 500 is class 1, 1180 class 2, and 0 or a negative product
    // class 0.
    auto classOf = [&](double v) { const double rpm = v * faktor; return rpm <= 0 ? 0 : rpm < prelom ? 1 : 2; };
    struct Interval { int tip, from, to; };  // samples [from, to)
    QVector<Interval> iv;
    // Consecutive samples of one class form an interval: classes 0 0 1 1 2 give [0,2), [2,4),
    // [4,5).
    for (int i = 0; i < raw.size();) {
        int j = i;
        const int c = classOf(raw[i]);
        while (j < raw.size() && classOf(raw[j]) == c)
            ++j;
        iv.append({c, i, j});
        i = j;
    }
    return db.transaction([&] {
        if (!db.run(QStringLiteral("DELETE FROM pst2 WHERE uporabnik=?1 AND datum=?2"), {device, day}, error))
            return false;
        // dv is the mean of raw anal1 even when classes came from averaged values; an interval
        // ends at the next one's first fix, the last at the day's last fix.
        for (const Interval &v : iv) {
            double sum = 0;
            for (int k = v.from; k < v.to; ++k)
                sum += fixes[k].anal1;
            const double end = v.to < fixes.size() ? fixes[v.to].cas : fixes[v.to - 1].cas;
            if (!db.run(QStringLiteral("INSERT INTO pst2 (uporabnik,datum,start,konec,dv,tip) VALUES (?1,?2,?3,?4,?5,?6)"),
                        {device, day, fixes[v.from].cas, end, sum / (v.to - v.from), v.tip}, error))
                return false;
        }
        return true;
    });
}

bool computeDigitalInput(Database &db, const QString &device, double dayCount, const QString &vhod, QString *error)
{
    const QString input = vhod.trimmed();
    if (input != QLatin1String("1") && input != QLatin1String("2")) {
        if (error)
            *error = QStringLiteral("Neveljaven vhod: %1").arg(vhod);
        return false;
    }
    // The table name placed in the SQL text comes only from these two fixed names, since vhod was
    // checked just above.
    const QString table = input == QLatin1String("1") ? QStringLiteral("in1") : QStringLiteral("in2");
    const double day = std::floor(dayCount);
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    if (!deviceExists(db, device, nullptr, nullptr, error))
        return false;
    QVector<Fix> fixes;
    if (!loadDay(db, device, day, fixes, error))
        return false;
    auto value = [&](int i) { return (input == QLatin1String("1") ? fixes[i].izhod1 : fixes[i].izhod2) ? 1 : 0; };
    return db.transaction([&] {
        if (!db.run(QStringLiteral("DELETE FROM %1 WHERE uporabnik=?1 AND datum=?2").arg(table), {device, day}, error))
            return false;
        for (int i = 0; i < fixes.size();) {
            int j = i;
            const int v = value(i);
            double speed = 0, dist = 0;
            // dv is the mean speed over the period's fixes; distance sums ds of its fixes after
            // the first plus the next period's first fix, covering the way to the next change.
            while (j < fixes.size() && value(j) == v) {
                speed += fixes[j].dv;
                if (j > i)
                    dist += fixes[j].ds;
                ++j;
            }
            const double end = j < fixes.size() ? fixes[j].cas : fixes[j - 1].cas;
            if (j < fixes.size())
                dist += fixes[j].ds;
            if (!db.run(QStringLiteral("INSERT INTO %1 (uporabnik,datum,start,konec,tip,dv,ds,lokacija) VALUES "
                                       "(?1,?2,?3,?4,?5,?6,?7,?8)").arg(table),
                        {device, day, fixes[i].cas, end, v ? 2 : 1, speed / (j - i), std::round(dist),
                         fixes[i].place().left(120)},
                        error))
                return false;
            i = j;
        }
        return true;
    });
}

} // namespace flotar::service
