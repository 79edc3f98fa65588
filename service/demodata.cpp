/*
 * Fills a database with a demo fleet: users, drivers, a partner, points of interest, devices with
 * simulated GPS history, odometer and fuel readings, terminal messages and device events, and then
 * the stops computed from that history. A Model moves each vehicle through alternating trips and
 * stops. advance walks a vehicle fix by fix to a target time, writeFix inserts each loggps row and
 * keeps the day figures, and writeState copies the latest figures into the device's naprave row.
 * Every random draw comes from the Model's single generator in call order, so the same seed and
 * the same order of vehicles give the same data. The Simulator resumes the vehicles from their
 * last stored fix and, on a timer, advances each one in its own transaction and plays the
 * terminals' message exchange.
 */
#include "demodata.h"

#include "computations.h"
#include "database.h"
#include "datetime.h"

#include <QVariantList>

#include <cmath>
#include <functional>

namespace flotar::service {

namespace {

// All times here are day counts, so one second is 1/86400 of a day; for example 30 * kSec is 30
// seconds.
constexpr double kSec = 1.0 / 86400.0;
constexpr double kPi = 3.14159265358979;

struct Town
{
    const char *name;
    double lat, lon;
};

const Town kTowns[] = {
    {"Ljubljana", 46.0569, 14.5058}, {"Domžale", 46.1377, 14.5942}, {"Kamnik", 46.2259, 14.6121},
    {"Vrhnika", 45.9653, 14.2939},   {"Grosuplje", 45.9557, 14.6589}, {"Medvode", 46.1419, 14.4114},
    {"Škofljica", 45.9833, 14.5767}, {"Ig", 45.9603, 14.5289},      {"Brezovica", 46.0333, 14.4167},
    {"Trzin", 46.1333, 14.5667},     {"Litija", 46.0586, 14.8225},  {"Logatec", 45.9144, 14.2258},
    {"Dol pri Ljubljani", 46.0886, 14.6008},
};

const char *kStreets[] = {"Celovška cesta", "Dunajska cesta", "Tržaška cesta", "Šmartinska cesta", "Zaloška cesta",
                          "Slovenska cesta", "Litijska cesta", "Cesta v Mestni log", "Industrijska cesta",
                          "Ljubljanska cesta", "Kolodvorska ulica", "Obrtna cona", "Tovarniška cesta",
                          "Prešernova ulica", "Trg svobode", "Savska cesta"};

// Flat-earth approximation: the longitude difference is scaled by the cosine of the mean latitude,
// and the angle is multiplied by a 6371 km radius. For example, 0.01° of latitude gives about 1112
// m.
double distanceM(double lat1, double lon1, double lat2, double lon2)
{
    const double dLat = (lat2 - lat1) * kPi / 180.0;
    const double dLon = (lon2 - lon1) * kPi / 180.0 * std::cos((lat1 + lat2) / 2 * kPi / 180.0);
    return std::sqrt(dLat * dLat + dLon * dLon) * 6371000.0;
}

void placeOf(double lat, double lon, QString &kraj1, QString &kraj2)
{
    // The nearest town wins; bestD starts huge so that the first town is always taken before any
    // comparison can reject it.
    const Town *best = &kTowns[0];
    double bestD = 1e18;
    for (const Town &t : kTowns) {
        const double d = distanceM(lat, lon, t.lat, t.lon);
        if (d < bestD) {
            bestD = d;
            best = &t;
        }
    }
    kraj1 = QString::fromUtf8(best->name);
    // a stable street for a place: the ~300 m cell the position is in
    const quint32 cell = quint32(std::floor(lat * 300)) * 73856093u ^ quint32(std::floor(lon * 200)) * 19349663u;
    // Street index is cell % 16 and the house number is cell % 97 + 1, so the number lies between
    // 1 and 97.
    kraj2 = QString::fromUtf8(kStreets[cell % (sizeof kStreets / sizeof *kStreets)]) + QLatin1Char(' ')
            + QString::number(cell % 97 + 1);
}

struct VehicleDef
{
    const char *id;
    const char *opis;
    const char *tip;
    const char *kodanar;
    const char *kodanar1;
    double homeLat, homeLon;
    int color, colorf;
    bool works;      // drives on working days
    bool cooled;     // carries a temperature probe
};

// Order matters elsewhere: index 2 (1003) carries the alarm rule, index 4 is the only cooled
// vehicle, index 9 never works, and index 11 is taken offline in fillDemo and left out by the
// Simulator.
const VehicleDef kVehicles[] = {
    {"1001", "Kombi LJ 12-345", "TELTFM42GARMIN", "DEMO01", "", 46.0690, 14.5450, 65535, 0, true, false},
    {"1002", "Tovornjak LJ 55-001", "TELTFM42GARMIN", "DEMO01", "", 46.0810, 14.5210, 16776960, 0, true, false},
    {"1003", "Dostavno LJ 77-310", "TELTFM40", "DEMO01", "", 46.0420, 14.4890, 255, 16777215, true, false},
    {"1004", "Osebno LJ AB-101", "TELTFM40", "DEMO01", "", 46.0530, 14.5120, 65280, 0, true, false},
    {"1005", "Hladilnik LJ HL-500", "TELTFM40", "DEMO01", "", 46.1030, 14.5900, 16711935, 0, true, true},
    {"1006", "Kombi KR 44-120", "TELTFM40", "DEMO01", "", 46.1400, 14.4200, 65535, 0, true, false},
    {"1007", "Servis LJ SV-007", "TELTFM40", "DEMO01", "", 45.9700, 14.5300, 8421631, 0, true, false},
    {"1008", "Bager KM 01-BAG", "TELTFM40", "DEMO01", "", 46.2200, 14.6100, 4227327, 0, true, false},
    {"1009", "Osebno LJ CC-909", "TELTFM40", "DEMO01", "", 45.9600, 14.6500, 65535, 0, true, false},
    {"1010", "Rezerva LJ RZ-010", "TELTFM40", "DEMO01", "", 46.0580, 14.4700, 12632256, 0, false, false},
    {"1011", "Najem LJ NA-011", "TELTFM40", "DEMO02", "DEMO01", 46.0300, 14.5500, 65535, 0, true, false},
    {"1012", "Avtobus LJ BUS-12", "TELTFM40", "DEMO02", "", 46.0620, 14.5080, 33023, 16777215, true, false},
};
constexpr int kVehicleCount = int(sizeof kVehicles / sizeof *kVehicles);

// Columns are id, name and the value written to emso. Vehicle i gets driver i % 6, so vehicles 7
// to 12 share drivers with vehicles 1 to 6.
const char *kDrivers[][3] = {
    {"D001", "Janez Novak", "0101975500123"},  {"D002", "Marko Kranjc", "1503980500456"},
    {"D003", "Ana Zupan", "2207985505789"},    {"D004", "Peter Horvat", "0309970500111"},
    {"D005", "Maja Kovač", "1111990505222"},   {"D006", "Luka Potočnik", "0504988500333"},
};

// Builds the CRLF-separated key=value parameter text. Only index 2 gets cal=1, "panik" as input
// 2's name and the extra alarm lines; every other vehicle names input 2 "vrata". anf1=3.5 is the
// factor that writeFix divides the rpm by for the raw analog value.
QString paramsFor(const VehicleDef &v, int index)
{
    QString p = QStringLiteral(
                    "ancnt=1\r\nan1=obrati\r\nanf1=3.5\r\nanem1=rpm\r\nan2=višina\r\nanf2=1\r\nanem2=m\r\n"
                    "cvh1=1\r\ncvh2=1\r\ncvh3=0\r\ncvh4=0\r\nciz1=0\r\nciz2=0\r\ncal=%1\r\ncalvh=2\r\ncalval=1\r\n"
                    "calsms=0\r\ncalemail=0\r\ncmove=0\r\ncmovesms=0\r\ncmoveemail=0\r\ncover=1\r\ncoversms=0\r\n"
                    "coveremail=0\r\ncfirstmovesms=0\r\ncfirstmoveemail=0\r\ncgeo=0\r\ncbar=0\r\ncgeosms=0\r\n"
                    "cgeoemail=0\r\ncgeoa=0\r\ncgeof=0\r\ncgeowx=0\r\ncgeowy=0\r\ncgeod=0\r\ncoverspeed=130\r\n"
                    "evh1=kontakt\r\nevh2=%2\r\nevh3=\r\nevh4=\r\neiz1=\r\neiz2=\r\ncolor=%3\r\ncolorf=%4\r\n"
                    "atel=\r\naemail=\r\n")
                    .arg(index == 2 ? 1 : 0)
                    .arg(index == 2 ? QStringLiteral("panik") : QStringLiteral("vrata"))
                    .arg(v.color)
                    .arg(v.colorf);
    if (index == 2)  // the alarm rule: input 2 at 1
        p += QStringLiteral("alarm=1\r\nalarmvhod=2\r\nalarmvalue=1\r\n");
    return p;
}

// Built once at static initialisation. Keys 0 to 6 get 1 only for 1 to 5 (e.g. "1=1", "0=0"), and
// each day gets four time slots, e.g. "t01=18:00:00", "t02=23:59:00", "t03=00:00:00".
const QString kSmsParams = [] {
    QString s;
    for (int d = 0; d < 7; ++d)
        s += QStringLiteral("%1=%2\r\n").arg(d).arg(d >= 1 && d <= 5 ? 1 : 0);
    for (int d = 0; d < 7; ++d)
        for (int c = 1; c <= 4; ++c)
            s += QStringLiteral("t%1%2=%3\r\n").arg(d).arg(c).arg(c == 1 ? "18:00:00" : c == 2 ? "23:59:00" : "00:00:00");
    s += QStringLiteral("aod=36526\r\nado=36526\r\naodc=0\r\nadoc=0\r\n");
    return s;
}();

// ---- the vehicle model ------------------------------------------------------

struct Vehicle
{
    // Index into kVehicles; through index % 6 it also selects the driver.
    int index = 0;
    QString id, driverID, driverName;
    double homeLat = 0, homeLon = 0, lat = 0, lon = 0, heading = 0, speed = 0;
    bool moving = false;
    double phaseUntil = 0;   // day count when the current trip or stop ends
    // Negative means no fix yet, which makes writeFix take the first interval as 0 s.
    double lastFix = -1;
    double odometer = 0;     // metres
    double fuel = 0;         // litres used in total
    int izhod1 = 0, izhod2 = 0;
    // Day count of the last switch to parked; writeFix keeps the engine running for 2 minutes
    // after it.
    double stopStarted = 0;
    // Far beyond any realistic day count, so by default a vehicle never goes offline.
    double offlineFrom = 1e9;  // no fixes from then on
    // today's figures for the device state
    double todayDay = -1, todayDist = 0, todayDrive = 0, todayStop = 0, todayStart = -1;
};

// Deterministic hash of vehicle and day, so working hours do not depend on the random generator or
// on the order of calls.
quint32 mix(quint32 a, quint32 b)
{
    quint32 h = a * 2654435761u ^ (b + 0x9e3779b9u + (a << 6) + (a >> 2));
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h;
}

// Working hours of a vehicle on a day (fractions of the day); none on weekends
// for most, and never for the reserve vehicle.
bool workHours(const Vehicle &v, int day, double &from, double &to)
{
    // The vehicles with index % 3 == 0 also work weekends (dayOfWeek 6 and 7). Example: h = 250
    // gives h % 120 = 10, so the start is 06:10, and 250 / 120 % 180 = 2, so the end is 15:32.
    if (!kVehicles[v.index].works)
        return false;
    const QDate d = fromDayCount(day).date();
    if (d.dayOfWeek() >= 6 && v.index % 3 != 0)
        return false;
    const quint32 h = mix(quint32(v.index + 1), quint32(day));
    from = (6.0 + (h % 120) / 60.0) / 24.0;         // 06:00 - 08:00
    to = (15.5 + (h / 120 % 180) / 60.0) / 24.0;    // 15:30 - 18:30
    return true;
}

// One generator serves every vehicle, so the history depends on the order in which vehicles are
// advanced.
struct Model
{
    std::mt19937 rng;
    bool anyHour = false;           // the live simulation drives at any time of day
    double movingGap = 30 * kSec;   // fix interval while driving
    explicit Model(quint32 seed) : rng(seed) {}

    bool hours(const Vehicle &v, int day, double &from, double &to) const
    {
        // The whole day counts as working time, but a vehicle marked as not working still never
        // drives.
        if (anyHour) {
            from = 0;
            to = 1;
            return kVehicles[v.index].works;
        }
        return workHours(v, day, from, to);
    }

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }

    // Decides the phase at time t when the current one has ended.
    void nextPhase(Vehicle &v, double t)
    {
        const int day = int(std::floor(t));
        double from, to;
        const bool working = hours(v, day, from, to);
        const double tod = t - day;
        if (v.moving) {
            v.moving = false;
            v.speed = 0;
            v.stopStarted = t;
            // A trip that ends inside working hours is followed by a 10 to 60 minute stop;
            // otherwise the vehicle stays parked until the first working start from the next day
            // on.
            if (working && tod < to)
                v.phaseUntil = t + uniform(10, 60) / 1440.0;
            else
                v.phaseUntil = nextStart(v, day + 1);
            return;
        }
        // Inside working hours a trip of 8 to 40 minutes starts at 25 to 50 km/h.
        if (working && tod >= from && tod < to) {
            v.moving = true;
            v.phaseUntil = t + uniform(8, 40) / 1440.0;
            v.speed = uniform(25, 50);
            // head home when far away
            const double far = distanceM(v.lat, v.lon, v.homeLat, v.homeLon);
            // A heading of 0 points east. The 0.69 factor, close to cos 46°, turns degrees of
            // longitude into ground distance comparable with latitude, matching the scaling in
            // drive.
            if (far > 12000)
                v.heading = std::atan2(v.homeLat - v.lat, (v.homeLon - v.lon) * 0.69);
            else
                v.heading = uniform(-kPi, kPi);
            return;
        }
        // The condition reduces to working && tod < from. Example: at 04:48 (tod 0.2) with from =
        // 0.27, the vehicle waits until day + 0.27; after hours it waits until nextStart.
        v.phaseUntil = tod < (working ? from : 1.0) && working ? day + from : nextStart(v, day + 1);
    }

    double nextStart(const Vehicle &v, int day)
    {
        // Scans up to 8 days. A vehicle that never works gets day + 8, so it stays parked and is
        // re-checked every 8 days.
        for (int d = day; d < day + 8; ++d) {
            double from, to;
            if (hours(v, d, from, to))
                return d + from;
        }
        return day + 8;
    }

    // Moves a driving vehicle for seconds; returns the distance in metres.
    double drive(Vehicle &v, double seconds)
    {
        // Speed does a random walk clamped to 15 to 95 km/h, and the heading wanders by up to 0.35
        // rad each step.
        v.speed = std::clamp(v.speed + uniform(-12, 12), 15.0, 95.0);
        v.heading += uniform(-0.35, 0.35);
        const double far = distanceM(v.lat, v.lon, v.homeLat, v.homeLon);
        if (far > 20000)
            v.heading = std::atan2(v.homeLat - v.lat, (v.homeLon - v.lon) * 0.69) + uniform(-0.3, 0.3);
        // km/h to m/s. Example: 54 km/h for 30 s gives 15 m/s × 30 = 450 m.
        const double dist = v.speed / 3.6 * seconds;
        // About 111320 m per degree of latitude; longitude degrees are shortened by the same 0.69
        // factor used in nextPhase.
        v.lat += dist * std::sin(v.heading) / 111320.0;
        v.lon += dist * std::cos(v.heading) / (111320.0 * 0.69);
        return dist;
    }
};

// y holds latitude and x holds longitude. ?21 (rpm / 3.5) fills both anal1 and povp; status,
// izhod3, iizhod1, iizhod2 and anal2 are fixed at 0 and krajst at 'SI'.
const char kInsertFix[] =
    "INSERT INTO loggps (uporabnik,cas,y,x,tekst,dat_sp,ds,dv,status,dt,kraj1,kraj2,krajst,stsat,fakt1,fakt2,"
    "izhod3,z,gkx,gky,izhod1,izhod2,kodanar,iizhod1,iizhod2,anal1,anal2,povp,driverID,driverName,fuelCons,"
    "engineSpeed,tcSpeed,totalDistance,temp,dashDisplay,accPedal) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,0,?9,?10,?11,"
    "'SI',?12,?13,?14,0,?15,?16,?17,?18,?19,?20,0,0,?21,0,?21,?22,?23,?24,?25,?26,?27,?28,?29,?30)";

// Writes one GPS row and follows it in the vehicle's day figures.
bool writeFix(Database &db, Model &m, Vehicle &v, double t, double ds, int fakt2, QString *error)
{
    // A new calendar day resets the day figures before this fix is added. Because advance calls
    // nextPhase before writing, a fix at a phase change is counted under the new phase.
    const int day = int(std::floor(t));
    if (day != int(std::floor(v.todayDay))) {
        v.todayDay = day;
        v.todayDist = v.todayDrive = v.todayStop = 0;
        v.todayStart = -1;
    }
    // Interval in seconds since the previous fix.
    const double dt = v.lastFix < 0 ? 0 : (t - v.lastFix) * 86400.0;
    if (v.moving) {
        v.todayDrive += dt;
        if (v.todayStart < 0)
            v.todayStart = t;
    } else if (v.todayStart >= 0) {
        v.todayStop += dt;
    }
    v.todayDist += ds;
    v.odometer += ds;
    // The engine counts as running while moving or for less than 2 minutes after a stop began.
    const bool engine = v.moving || (t - v.stopStarted) * 1440.0 < 2.0;
    // Example: at 40 km/h the rpm is 900 + 880 = 1780, plus or minus 100, clamped to 900 to 2800;
    // idling is about 800.
    const double rpm = v.moving ? std::clamp(900 + v.speed * 22 + m.uniform(-100, 100), 900.0, 2800.0)
                                : engine ? 800 + m.uniform(-30, 30)
                                         : 0;
    // Driving burns 0.09 l per km (9 l/100 km); idling burns 0.8 l per hour.
    v.fuel += v.moving ? ds / 1000.0 * 0.09 : engine ? dt / 3600.0 * 0.8 : 0;
    QString kraj1, kraj2;
    placeOf(v.lat, v.lon, kraj1, kraj2);
    int gkx, gky;
    gridFromWgs84(v.lat, v.lon, gkx, gky);
    const QVariant temp = kVehicles[v.index].cooled ? QVariant(std::round((4.5 + m.uniform(-1.5, 2.5)) * 10) / 10)
                                                    : QVariant();
    // Times are rounded to whole seconds, and lastFix keeps the rounded value, so the next
    // interval is measured from what was stored.
    const double tRounded = std::round(t * 86400.0) / 86400.0;
    v.lastFix = tRounded;
    return db.run(QString::fromLatin1(kInsertFix),
                  {v.id, tRounded, v.lat, v.lon, QString(), tRounded + 2 * kSec, std::round(ds * 100) / 100,
                   std::round(v.speed * 100) / 100, std::round(dt * 100) / 100, kraj1, kraj2, int(m.uniform(7, 12)),
                   0, fakt2, std::round(m.uniform(280, 320) * 10) / 10, gkx, gky, v.izhod1, v.izhod2,
                   QString::fromLatin1(kVehicles[v.index].kodanar), qint64(std::llround(rpm / 3.5)),
                   v.driverID, v.driverName, QString::number(std::round(v.fuel * 10) / 10, 'f', 1), rpm,
                   std::round(v.speed), std::round(v.odometer), temp, std::round(m.uniform(20, 90)),
                   v.moving ? std::round(m.uniform(10, 60)) : 0.0},
                  error);
}

// Advances a vehicle from its last fix to `until`, writing the fixes due on the way.
bool advance(Database &db, Model &m, Vehicle &v, double until, int *written, QString *error)
{
    // The loop ends once the next fix would pass until (so lastFix never exceeds until) or once
    // the vehicle reaches its offline time.
    double t = v.lastFix;
    while (true) {
        if (t >= v.offlineFrom)
            return true;
        // the next fix: every 30 s while driving, every 5 min parked during
        // the day, every 10 min at night
        const double tod = t - std::floor(t);
        // A parked vehicle uses 5 minutes between 06:00 and 20:00 and 10 minutes otherwise; a
        // moving one uses the model's gap.
        const double gap = v.moving ? m.movingGap : (tod > 6.0 / 24 && tod < 20.0 / 24 ? 300 * kSec : 600 * kSec);
        double next = t + gap;
        bool phaseEnds = false;
        if (v.phaseUntil <= next) {
            // A fix lands exactly at the phase end, but at least one second after t, so a
            // phaseUntil already in the past still moves time forward. Example: driving at
            // 10:00:00 with the phase ending at 10:00:12 gives the next fix at 10:00:12 instead of
            // 10:00:30.
            next = std::max(v.phaseUntil, t + kSec);
            phaseEnds = true;
        }
        if (next > until)
            return true;
        double ds = 0;
        if (v.moving)
            ds = m.drive(v, (next - t) * 86400.0);
        int fakt2 = 0;
        const int old1 = v.izhod1, old2 = v.izhod2;
        if (phaseEnds) {
            m.nextPhase(v, next);
            v.izhod1 = v.moving ? 1 : 0;
            // the door / panic input: on during some stops
            v.izhod2 = !v.moving && m.uniform(0, 1) < 0.3 ? 1 : 0;
        }
        // Event codes: 1 when ignition (izhod1) changes; otherwise 2 when input 2 changes, or 3
        // when it rises on the alarm vehicle.
        if (v.izhod1 != old1)
            fakt2 = 1;
        else if (v.izhod2 != old2)
            fakt2 = v.index == 2 && v.izhod2 ? 3 : 2;
        if (!writeFix(db, m, v, next, ds, fakt2, error))
            return false;
        if (written)
            ++*written;
        // Continues from the rounded stored time, not from next.
        t = v.lastFix;
    }
}

// The demo vehicle whose input 2 raises its alarm rule (1003).
constexpr int kAlarmVehicle = 2;

// Input 2 rises at t (event code 3), after a fall a second earlier when it
// was already on.
bool raiseAlarmInput(Database &db, Model &m, Vehicle &v, double t, int *written, QString *error)
{
    // The rising edge comes at least a second after the last fix, so cas keeps increasing. Unlike
    // advance, this counts into written unconditionally, so callers must pass a counter.
    t = std::max(t, v.lastFix + kSec);
    if (v.izhod2) {
        v.izhod2 = 0;
        if (!writeFix(db, m, v, t, 0, 2, error))
            return false;
        ++*written;
        t += kSec;
    }
    v.izhod2 = 1;
    if (!writeFix(db, m, v, t, 0, 3, error))
        return false;
    ++*written;
    return true;
}

// Copies the vehicle's latest state into its naprave row. wx and wy get longitude and latitude at
// 6 decimals, currentDS gets today's metres, vehicleCounter gets the odometer in km, and
// currentStart stays empty if the vehicle has not driven today.
bool writeState(Database &db, const Vehicle &v, QString *error)
{
    QString kraj1, kraj2;
    placeOf(v.lat, v.lon, kraj1, kraj2);
    int gkx, gky;
    gridFromWgs84(v.lat, v.lon, gkx, gky);
    const QString start = v.todayStart >= 0 ? formatTime(fromDayCount(v.todayStart).time()) : QString();
    return db.run(QStringLiteral("UPDATE naprave SET Cas=?2,datpodatka=?2,wx=?3,wy=?4,dv=?5,kraj1=?6,kraj2=?7,gkx=?8,"
                                 "gky=?9,izhod1=?10,izhod2=?11,driverID=?12,driverName=?13,reportTime=?14,"
                                 "currentDS=?15,currentDriveDT=?16,currentStopDT=?17,currentStart=?18,"
                                 "vehicleCounter=?19,z=300 WHERE idnaprava=?1"),
                  {v.id, v.lastFix, std::round(v.lon * 1e6) / 1e6, std::round(v.lat * 1e6) / 1e6,
                   std::round(v.speed * 100) / 100, kraj1, kraj2, gkx, gky, v.izhod1, v.izhod2, v.driverID,
                   v.driverName, formatTime(fromDayCount(v.lastFix).time()), qint64(std::llround(v.todayDist)),
                   secondsText(qint64(v.todayDrive)), secondsText(qint64(v.todayStop)), start,
                   qint64(v.odometer / 1000)},
                  error);
}

// Starts parked at home. phaseUntil = startTime makes the first advance step call nextPhase right
// away. stopStarted a day earlier keeps the engine off at the first fix. Example: i = 2 gives an
// odometer of 85,000,000 + 14,600,000 m, i.e. 99,600 km.
Vehicle makeVehicle(int i, double startTime)
{
    const VehicleDef &d = kVehicles[i];
    Vehicle v;
    v.index = i;
    v.id = QString::fromLatin1(d.id);
    v.homeLat = v.lat = d.homeLat;
    v.homeLon = v.lon = d.homeLon;
    v.driverID = QString::fromLatin1(kDrivers[i % 6][0]);
    v.driverName = QString::fromUtf8(kDrivers[i % 6][1]);
    v.odometer = 85000000.0 + i * 7300000.0;
    v.fuel = 9000 + i * 700;
    v.lastFix = startTime;
    v.stopStarted = startTime - 1;
    v.phaseUntil = startTime;  // decided at the first step
    return v;
}

} // namespace

// Geodetic WGS84 position at a fixed height of 100 m goes to Cartesian coordinates and is shifted
// by constant offsets. It is then taken back to latitude and longitude on the ellipsoid with axes
// A and B, and projected with central meridian 15°, scale 0.9999 and an easting offset of
// 5,500,000. Both results are truncated to whole units.
void gridFromWgs84(double lat, double lon, int &easting, int &northing)
{
    const double pi = 3.14159265358979;
    const double phi = lat * pi / 180, lam = lon * pi / 180;
    const double a = 6378137.0, b = 6356752.314;
    const double e2 = (a * a - b * b) / (a * a);
    const double N = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    const double h = 100.0;
    const double X = std::cos(phi) * (N + h) * std::cos(lam) - 667.9;
    const double Y = std::cos(phi) * (N + h) * std::sin(lam) + 204.8;
    const double Z = ((b * b) / (a * a) * N + h) * std::sin(phi) - 472.2;
    const double A = 6377397.155, B = 6356078.963;
    const double be2 = (A * A - B * B) / (A * A), bep2 = (A * A - B * B) / (B * B);
    const double p = std::sqrt(X * X + Y * Y);
    const double th = std::atan((Z * A) / (p * B));
    const double phiB = std::atan((Z + bep2 * B * std::pow(std::sin(th), 3)) / (p - be2 * A * std::pow(std::cos(th), 3)));
    const double lamB = std::atan(Y / X) * 180 / pi;
    const double l = (lamB - 15) * pi / 180;
    const double NB = A / std::sqrt(1 - be2 * std::sin(phiB) * std::sin(phiB));
    // Two-term series for the meridian arc length at latitude phiB.
    const double M = (1.00503730604008 * phiB - std::sin(2 * phiB) * (0.00504784922649075 / 2)) * (1 - be2) * A;
    northing = int(0.9999 * (M + std::cos(phiB) * std::sin(phiB) * (l * l / 2) * NB));
    easting = int(0.9999 * (std::cos(phiB) * l * NB) + 500000 + 5000000);
}

bool fillDemo(Database &db, const DemoOptions &options, QString *error)
{
    // The current time, or options.now when positive, rounded to a whole second; history starts at
    // midnight historyDays before today.
    const double now = std::round((options.now > 0 ? options.now : nowDayCount()) * 86400.0) / 86400.0;
    const int today = int(std::floor(now));
    const double start = today - options.historyDays;
    Model model(options.seed);
    // The database mutex is held for the whole fill, and everything is written inside one
    // transaction; any failed insert makes the lambda return false at once.
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    return db.transaction([&] {
        auto run = [&](const char *sql, const QVariantList &p = {}) {
            return db.run(QString::fromUtf8(sql), p, error);
        };
        // users
        const QString filters = QStringLiteral("Tovorna;1001,1002,1003\r\nOsebna;1004,1009\r\nHlajenje;1005\r\n");
        // Three accounts: "demo" with kodanar DEMO01 and device filters written as "group;ids"
        // lines, "park" limited to three listed devices, and "omejen" under DEMO02 with status 1.
        if (!run("INSERT INTO web (opis,naslov,posta,un,pw,kodanar,naprave,datumsp,datumvp,Ip,t,email,filters,cas,"
                 "status,msg,goupDrivers,prtID) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)",
                 {QStringLiteral("Demo prevozi d.o.o."), QStringLiteral("Dunajska cesta 100"),
                  QStringLiteral("1000 Ljubljana"), QStringLiteral("demo"), QStringLiteral("demo"),
                  QStringLiteral("DEMO01"), QString(), today - 400, today + 365, QStringLiteral("LOCALHOST"),
                  QStringLiteral("1"), QStringLiteral("demo@example.com"), filters, QString(), 0,
                  QStringLiteral("Dobrodošli v predstavitvi."), QStringLiteral("1,2"), 1})
            || !run("INSERT INTO web (opis,naslov,posta,un,pw,kodanar,naprave,Ip,email,filters,status,goupDrivers,"
                    "prtID) VALUES ('Vozni park Novak','Celovška cesta 5','1000 Ljubljana','park','park','',"
                    "'1001,1002,1011','LOCALHOST','park@example.com','',0,'1',NULL)")
            || !run("INSERT INTO web (opis,naslov,posta,un,pw,kodanar,naprave,Ip,email,filters,status,goupDrivers,"
                    "prtID) VALUES ('Najemnik (omejen)','Tržaška cesta 2','1000 Ljubljana','omejen','omejen',"
                    "'DEMO02','','LOCALHOST','omejen@example.com','',1,'2',NULL)"))
            return false;
        // drivers, partner, points of interest
        for (int i = 0; i < 6; ++i)
            if (!run("INSERT INTO driverList (driverID,driverDescr,emso,uporabnik,groupId,timeinput) VALUES "
                     "(?1,?2,?3,?4,?5,?6)",
                     {QString::fromLatin1(kDrivers[i][0]), QString::fromUtf8(kDrivers[i][1]),
                      QString::fromLatin1(kDrivers[i][2]), QString::fromLatin1(kVehicles[i].id), i < 4 ? 1 : 2,
                      today - 30}))
                return false;
        // One partner (id 1) and two point-of-interest groups that the points below refer to.
        if (!run("INSERT INTO partner (id,opis,smsUN,smsPW,bulkState,bulkTime) VALUES "
                 "(1,'Demo prevozi d.o.o.','demosms','sms123','aktiven','08:00:00')")
            || !run("INSERT INTO poih (prtID,groupID,Description,reportAct,replaceAddress) VALUES "
                    "(1,1,'Stranke',1,1),(1,2,'Servisi',0,0)"))
            return false;
        const struct { int group; const char *opis, *naslov, *kraj; double lat, lon; } pois[] = {
            {1, "Skladišče BTC", "Šmartinska cesta 152", "Ljubljana", 46.0667, 14.5430},
            {1, "Trgovina Domžale", "Ljubljanska cesta 80", "Domžale", 46.1370, 14.5930},
            {1, "Kmetija Ig", "Ižanska cesta 3", "Ig", 45.9610, 14.5280},
            {1, "Gradbišče Vrhnika", "Tržaška cesta 9", "Vrhnika", 45.9660, 14.2950},
            {2, "Servis Kamnik", "Perovo 20", "Kamnik", 46.2250, 14.6120},
            {2, "Vulkanizer Medvode", "Cesta ob Sori 2", "Medvode", 46.1420, 14.4120},
        };
        // Pre-incremented, so the first point gets barcode 1001 and key "K1001".
        int barcode = 1000;
        for (const auto &p : pois) {
            int gkx, gky;
            gridFromWgs84(p.lat, p.lon, gkx, gky);
            if (!run("INSERT INTO poi (prtID,groupID,barcode,gkx,gky,posta_n,posta,naslov,kraj,wx,wy,dist,opis1,par1,"
                     "par2,par3,prtKey) VALUES (1,?1,?2,?3,?4,'1000','Ljubljana',?5,?6,?7,?8,150,?9,'','','',?10)",
                     {p.group, QString::number(++barcode), gkx, gky, QString::fromUtf8(p.naslov),
                      QString::fromUtf8(p.kraj), p.lat, p.lon, QString::fromUtf8(p.opis),
                      QStringLiteral("K%1").arg(barcode)}))
                return false;
        }
        // devices and their history
        QVector<Vehicle> fleet;
        // Vehicles are created and simulated one after another, so the shared generator makes each
        // vehicle's history depend on those before it.
        for (int i = 0; i < kVehicleCount; ++i) {
            const VehicleDef &d = kVehicles[i];
            fleet.append(makeVehicle(i, start));
            if (i == 11)
                fleet.last().offlineFrom = now - 2.0 / 24;  // stopped reporting two hours ago
            // The phone number is +38641 followed by 100200 + i. The service date is 120 days
            // back, and the service counter is 9000 km below the starting odometer.
            if (!run("INSERT INTO naprave (idnaprava,datvpisa,usr,kodanar,kodanar1,opis,tipnaprave,telefonska,params,"
                     "smsparams,posttype,opomba,stopduration,swevents,firstmove,FirstMoveDate,serper,serdist,serdat,"
                     "sercounter,repdays,repdist,repemail,operatorcode,antype,an,ank,anu,ulcount,krhscount) VALUES "
                     "(?1,?2,'demo',?3,?4,?5,?6,?7,?8,?9,'',?10,5,1,0,40179,12,30000,?11,?12,14,1000,"
                     "'servis@example.com','29341',1,0,3.5,'rpm',0,0)",
                     {QString::fromLatin1(d.id), today - 400, QString::fromLatin1(d.kodanar),
                      QString::fromLatin1(d.kodanar1), QString::fromUtf8(d.opis), QString::fromLatin1(d.tip),
                      QStringLiteral("+38641%1").arg(100200 + i), paramsFor(d, i), kSmsParams,
                      i == 0 ? QStringLiteral("Zimske gume") : QString(), today - 120,
                      qint64(fleet.last().odometer / 1000) - 9000}))
                return false;
            Vehicle &v = fleet.last();
            // The first fix at the history start anchors lastFix. advance then fills the history
            // up to now, and writeState stores the final position.
            if (!writeFix(db, model, v, start, 0, 0, error) || !advance(db, model, v, now, nullptr, error)
                || !writeState(db, v, error))
                return false;
        }
        // odometer readings and fuel fills
        for (int i = 0; i < kVehicleCount; ++i) {
            // Three weeks of readings: days today-20, -13 and -6, with odometer values 1050, 700
            // and 350 km below the current one. Each fuel fill comes a day later with 35.5 + i +
            // 4.25k litres; for vehicle 0 with k = 2 that is 44.0 l on today-5, the day the extra
            // fill below uses.
            for (int k = 0; k < 3; ++k) {
                const double day = today - 20 + k * 7;
                if (!run("INSERT INTO voziladat (tip,uporabnik,datum,stevec,timest) VALUES (1,?1,?2,?3,?2)",
                         {fleet[i].id, day, qint64(fleet[i].odometer / 1000) - (3 - k) * 350})
                    || !run("INSERT INTO voziladat (tip,uporabnik,datum,gorivo,timest) VALUES (2,?1,?2,?3,?2)",
                            {fleet[i].id, day + 1, 35.5 + i + k * 4.25}))
                    return false;
            }
        }
        // The first vehicle is filled up twice on the day of its last fill.
        if (!run("INSERT INTO voziladat (tip,uporabnik,datum,gorivo,timest) VALUES (2,?1,?2,18.5,?2)",
                 {fleet[0].id, today - 5}))
            return false;
        // messages with the two navigation terminals
        const struct { const char *dev; int ago; const char *type, *text; int read, arh; } in[] = {
            {"1001", 95, "01", "01Sprejel nalogo za BTC", 1, 0},
            {"1001", 40, "01", "04Nakladam v skladišču", 0, 0},
            {"1002", 25, "01", "02Potrjujem prevzem", 0, 0},
            {"1002", 1500, "01", "03Počivam", 1, 1},
            {"1001", 180, "02", "03Vožnja 1", 1, 0},
            {"1002", 150, "03", "Stranka ni dosegljiva, čakam na povratni klic in se nato javim.", 1, 0},
            {"1001", 120, "04", "Prikaz informacij", 1, 0},
            {"1002", 70, "05", "Izbira opreme: paleta", 1, 0},
        };
        for (const auto &m : in) {
            // ago is in minutes; each row copies place and position from the device's naprave row
            // inserted above.
            const double t = now - m.ago / 1440.0;
            if (!run("INSERT INTO msgin (msgdevice,msguser,msgtime,msgid,msgtype,msgcontent,loctime,kodanar,opis,cas,"
                     "dv,kraj1,kraj2,wx,wy,status,dat_sp,readsta,arhsta) SELECT ?1,'',?2,1,?3,?4,?2,kodanar,opis,Cas,"
                     "0,kraj1,kraj2,wx,wy,1,?5,?6,?7 FROM naprave WHERE idnaprava=?1",
                     {QString::fromLatin1(m.dev), t, QString::fromLatin1(m.type), QString::fromUtf8(m.text),
                      t + 5 * kSec, m.read, m.arh}))
                return false;
        }
        const struct { const char *dev; int ago; const char *text; int status, gd, arh; } out[] = {
            {"1001", 100, "Prosim, pojdi v BTC", 2, 1, 0},
            {"1002", 30, "Nova stranka v Domžalah", 1, 2, 0},
            {"1001", 1600, "Konec izmene", 2, 1, 1},
        };
        for (const auto &m : out) {
            // Delivered messages (status 2) also get a user-receipt time 90 s after; the gd 2
            // message gets a prefix.
            const double t = now - m.ago / 1440.0;
            if (!run("INSERT INTO msgout (msgdevice,msguser,msgtime,msgid,msgtype,msgcontent,lok,dat_sp,status,gd,"
                     "gdprefix,gdrecieved,gduserrecieved,arhsta) VALUES (?1,'demo',?2,0,'01',?3,0,?2,?4,?5,?6,?7,?8,?9)",
                     {QString::fromLatin1(m.dev), t, QString::fromUtf8(m.text), m.status, m.gd,
                      m.gd == 2 ? QStringLiteral("GD01A1B2C3D4E5F60718") : QString(), t + 20 * kSec,
                      m.status == 2 ? QVariant(t + 90 * kSec) : QVariant(), m.arh}))
                return false;
        }
        // device events
        const int codes[] = {501, 502, 503, 504, 505, 35};
        const char *texts[] = {"alarm/panik", "premik po tabeli intervalov", "prvi premik", "prekoračitev hitrosti",
                               "vstop v področje", "skeniranje črtne kode"};
        // Twelve events, one per vehicle, cycling through the six codes. Times are k × 97 + 13
        // minutes ago: 13 minutes for k = 0 up to 1080 minutes (18 h) for k = 11. They are placed
        // at the vehicle's home, and only code 35 carries a barcode.
        for (int k = 0; k < 12; ++k) {
            const Vehicle &v = fleet[k % kVehicleCount];
            const double t = now - (k * 97 + 13) / 1440.0;
            QString kraj1, kraj2;
            placeOf(v.homeLat, v.homeLon, kraj1, kraj2);
            if (!run("INSERT INTO ioevents (cas,uporabnik,uporabnikopis,eventio,msgtype,kraj1,kraj2,wx,wy,barcode,"
                     "msgcontent) VALUES (?1,?2,?3,?4,'EV',?5,?6,?7,?8,?9,?10)",
                     {t, v.id, QString::fromUtf8(kVehicles[v.index].opis), codes[k % 6], kraj1, kraj2, v.homeLon,
                      v.homeLat, codes[k % 6] == 35 ? QStringLiteral("1002") : QString(),
                      QString::fromUtf8(texts[k % 6])}))
                return false;
        }
        // the stops and day statistics of the past days, as the service keeps them
        for (const Vehicle &v : fleet)
            if (!computeStops(db, v.id, start, today - 1, error))
                return false;
        return true;
    });
}

// Inserts count devices with ids idPrefix + 1 to idPrefix + count, laid out in columns of 50.
// Example: i = 123 gives lat 45.95 + 23 × 0.005 = 46.065 and lon 14.30 + 2 × 0.012 = 14.324. NOT
// EXISTS skips ids already present, so a repeated call adds only the missing devices.
bool addBulkDevices(Database &db, const QString &kodanar, const QString &idPrefix, int count, QString *error)
{
    const double now = std::round(nowDayCount() * 86400.0) / 86400.0;
    std::lock_guard<std::recursive_mutex> lock(db.mutex());
    return db.transaction([&] {
        for (int i = 0; i < count; ++i) {
            // The last data times are spread over up to 599 s back, and speeds over 0 to 89.
            const double lat = 45.95 + (i % 50) * 0.005, lon = 14.30 + (i / 50) * 0.012;
            QString kraj1, kraj2;
            placeOf(lat, lon, kraj1, kraj2);
            int gkx, gky;
            gridFromWgs84(lat, lon, gkx, gky);
            if (!db.run(QStringLiteral(
                            "INSERT INTO naprave (idnaprava,datvpisa,datpodatka,usr,kodanar,opis,Cas,dv,kraj1,kraj2,wx,"
                            "wy,z,gkx,gky,tipnaprave,izhod1,izhod2,params,smsparams,stopduration,vehicleCounter) "
                            "SELECT ?1,?2,?3,'bulk',?4,?5,?3,?6,?7,?8,?9,?10,300,?11,?12,'TELTFM40',0,0,?13,?14,5,?15 "
                            "WHERE NOT EXISTS (SELECT 1 FROM naprave WHERE idnaprava=?1)"),
                        {idPrefix + QString::number(i + 1), now - 300, now - (i % 600) * kSec, kodanar,
                         QStringLiteral("Vozilo %1").arg(i + 1), double(i % 90), kraj1, kraj2, lon, lat, gkx, gky,
                         paramsFor(kVehicles[i % kVehicleCount], 0), kSmsParams, 10000 + i},
                        error))
                return false;
        }
        return true;
    });
}

// ---- simulator --------------------------------------------------------------

namespace {

// The demo fleet's navigation terminals and the status codes they send.
const char *const kTerminals[] = {"1001", "1002"};
constexpr int kTerminalCount = int(sizeof kTerminals / sizeof *kTerminals);
// Each text begins with its two-digit status code.
const char *const kStatusMessages[] = {"03Počivam", "04Nakladam", "05Razkladam", "06Čakam", "07Točim gorivo",
                                       "08Prometni zastoj", "09Carina", "10Policijska kontrola",
                                       "11Ne najdem naslova", "12Na terenu", "13Na malici"};

// A received message from a terminal, at the device's latest position and place.
bool terminalMessage(Database &db, const QString &device, double t, int msgid, const QString &text, QString *error)
{
    // Takes position and place from the device's naprave row, cutting places to 40 characters and
    // the text to 200. If no such device exists, the SELECT yields no row and nothing is inserted.
    return db.run(QStringLiteral("INSERT INTO msgin (msgdevice,msguser,msgtime,msgid,msgtype,msgcontent,loctime,kodanar,"
                                 "opis,cas,dv,krajds,kraj1,kraj2,krajst,wx,wy,z,gkx,gky,status,dat_sp,readsta,arhsta) "
                                 "SELECT ?1,'',?2,?3,'01',?4,Cas,kodanar,opis,Cas,dv,krajds,substr(kraj1,1,40),"
                                 "substr(kraj2,1,40),krajst,wx,wy,z,gkx,gky,1,?5,0,0 FROM naprave WHERE idnaprava=?1"),
                  {device, t, msgid, text.left(200), t + 2 * kSec}, error);
}

// The terminals 1001 and 1002: a message waiting for them (status 0) is sent
// about 10 s after it was written (status 1, gdrecieved) and confirmed by the
// driver about 20 s later (status 2, gduserrecieved) with an answer of type
// "01" "02..." in msgin; every few minutes each terminal reports a status.
bool stepTerminals(Database &db, double now, double *nextStatus, const std::function<double(double, double)> &uniform,
                   QString *error)
{
    const QString terminals = QStringLiteral("('1001','1002')");
    // Marks messages written at least 10 s ago as sent.
    if (!db.run(QStringLiteral("UPDATE msgout SET status=1,gdrecieved=?1 WHERE status=0 AND msgdevice IN ") + terminals
                    + QStringLiteral(" AND msgtime<=?2"),
                {now, now - 10 * kSec}, error))
        return false;
    ResultSet delivered;
    // Only messages sent at least 20 s ago are confirmed. The send step above stamps the current
    // time, so a message is never sent and confirmed in the same step.
    if (!db.select(QStringLiteral("SELECT id,msgdevice,msgcontent FROM msgout WHERE status=1 AND gduserrecieved IS NULL "
                                  "AND msgdevice IN ")
                       + terminals + QStringLiteral(" AND gdrecieved<=?1 ORDER BY id"),
                   {now - 20 * kSec}, delivered, error))
        return false;
    for (const auto &row : delivered.rows) {
        const QString device = row[1].toString();
        // The confirmation and its reply go together; the reply's msgid is the confirmed msgout
        // id.
        if (!db.run(QStringLiteral("UPDATE msgout SET status=2,gduserrecieved=?2 WHERE id=?1"), {row[0], now}, error)
            || !terminalMessage(db, device, now, row[0].toInt(),
                                QStringLiteral("02Potrjujem: ") + row[2].toString(), error))
            return false;
    }
    for (int i = 0; i < kTerminalCount; ++i) {
        // Zero means not yet scheduled: the first step only plans a status report 2 to 6 minutes
        // ahead.
        if (nextStatus[i] == 0) {
            nextStatus[i] = now + uniform(2, 6) / 1440.0;
            continue;
        }
        if (now < nextStatus[i])
            continue;
        // Truncating a draw from [0, 11) picks one of the eleven status messages.
        const int code = int(uniform(0, sizeof kStatusMessages / sizeof *kStatusMessages));
        if (!terminalMessage(db, QString::fromLatin1(kTerminals[i]), now, 0,
                             QString::fromUtf8(kStatusMessages[code]), error))
            return false;
        nextStatus[i] = now + uniform(3, 8) / 1440.0;
    }
    return true;
}

} // namespace

struct Simulator::State
{
    Model model;
    QVector<Vehicle> fleet;
    // The terminals draw from their own numbers, so the vehicles' courses
    // stay those of the seed.
    std::mt19937 terminalRng;
    // All zero, so each terminal schedules its first status on the first step.
    double nextStatus[kTerminalCount] = {};
    // The alarm input of 1003 has risen: it does at the first step, so that
    // a run shows an input alarm without waiting for a stop.
    bool alarmRaised = false;
    // The live simulation drives at any hour, with fixes every 10 s while moving. The terminals
    // use seed + 1.
    explicit State(quint32 seed) : model(seed), terminalRng(seed + 1)
    {
        model.anyHour = true;
        model.movingGap = 10 * kSec;
    }
    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(terminalRng); }
};


Simulator::Simulator(Database &db, quint32 seed, QObject *parent)
    : QObject(parent), m_db(db), m_state(std::make_unique<State>(seed))
{
    // Each tick advances everything to the current time.
    connect(&m_timer, &QTimer::timeout, this, [this] { stepTo(nowDayCount()); });
}

Simulator::~Simulator() = default;

void Simulator::start(int intervalMs)
{
    // Intervals below 200 ms are raised to 200 ms.
    m_timer.start(std::max(200, intervalMs));
}

void Simulator::stop()
{
    m_timer.stop();
}

// On the first call (and again while nothing was loaded) the fleet is rebuilt from each vehicle's
// newest loggps row. Vehicles with no rows, or whose query fails, are skipped. makeVehicle with
// that row's time starts the vehicle parked, with a phase ending at once, so the first step picks
// a new phase.
int Simulator::stepTo(double now)
{
    // One short transaction per vehicle: the writer is free in between, and
    // queries (read connections) never wait for it.
    if (m_state->fleet.isEmpty()) {
        // pick the demo vehicles up where their history ends
        for (int i = 0; i < kVehicleCount; ++i) {
            ResultSet rs;
            if (!m_db.select(QStringLiteral("SELECT cas,y,x,izhod1,izhod2,totalDistance,fuelCons FROM loggps WHERE "
                                            "uporabnik=?1 ORDER BY cas DESC LIMIT 1"),
                             {QString::fromLatin1(kVehicles[i].id)}, rs)
                || rs.rows.isEmpty())
                continue;
            Vehicle v = makeVehicle(i, rs.rows[0][0].toDouble());
            v.lat = rs.rows[0][1].toDouble();
            v.lon = rs.rows[0][2].toDouble();
            v.izhod1 = rs.rows[0][3].toInt();
            v.izhod2 = rs.rows[0][4].toInt();
            v.odometer = rs.rows[0][5].toDouble();
            // fuelCons is stored as text, so it is read back through a string.
            v.fuel = rs.rows[0][6].toString().toDouble();
            if (i == 11)
                continue;  // the bus stays off the air
            m_state->fleet.append(v);
        }
    }
    int written = 0;
    for (Vehicle &v : m_state->fleet) {
        // drivers keep moving in the simulation: a parked vehicle in working
        // hours starts its next trip at the planned time
        QString err;
        // Only vehicle 1003 raises the input, and only on the first step that includes it.
        const bool raise = v.index == kAlarmVehicle && !m_state->alarmRaised;
        m_db.transaction([&] {
            return advance(m_db, m_state->model, v, now, &written, &err)
                   && (!raise || raiseAlarmInput(m_db, m_state->model, v, now, &written, &err))
                   && writeState(m_db, v, &err);
        });
        // Set after the first attempt, whatever the transaction returned, so the input is raised
        // at most once per Simulator.
        m_state->alarmRaised = m_state->alarmRaised || raise;
    }
    QString err;
    m_db.transaction([&] {
        return stepTerminals(m_db, now, m_state->nextStatus,
                             [this](double a, double b) { return m_state->uniform(a, b); }, &err);
    });
    // Counts only GPS fixes written in this step; terminal messages are not included.
    return written;
}

} // namespace flotar::service
