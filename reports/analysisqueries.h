#pragma once
// The analyses of the special-reports window (worker t3): the statement of
// each mode from the values the window holds when the worker starts, the
// worker's body, and what the completion makes of the reply. Plain
// functions; the window (radvance.cpp) only wires them up.
#include "fieldrule.h"
#include "servicelink.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

namespace flotar {

class TClientDataSet;
class TiEcl;

// The mode codes of the analysis buttons.
namespace analysis {
inline const QString Place = QStringLiteral("00");       // stops near a place or position
inline const QString Driver = QStringLiteral("01");      // stops by driver
inline const QString Duration = QStringLiteral("03");    // stops by duration
inline const QString Speed = QStringLiteral("04");       // stops by top speed
inline const QString TimeOfDay = QStringLiteral("05");   // stops by the time of day they end
inline const QString Week = QStringLiteral("06");        // weekly activity
inline const QString Temperature = QStringLiteral("07"); // temperature log
inline const QString Events = QStringLiteral("08");      // input events
inline const QString Distance = QStringLiteral("22");    // GPS rows with a large distance
} // namespace analysis

// The rules of the analyses' own fields (the period takes rules::ShortDate(),
// the device rules::ListedDevice()). The statement builder holds the values
// to them; the window binds them to its editors.
enum class AnalysisField {
    SpeedFrom, SpeedTo,     // emaxhitrost, emaxhitrost1: 0..1000 km/h
    StopFrom, StopTo,       // ptrajanje, ptrajanje1: 0..100000 minutes
    Place,                  // Elocation: at most 100 characters (the stops' lokacija)
    Position,               // Epos: "lat;lon", or nothing
    Radius,                 // eradius: 1..1000000 m
    DepartFrom, DepartTo,   // tod, tdo
    HourFrom, HourTo,       // uraod, urado: 0..24
    TempFrom, TempTo,       // tempod, tempdo: -100..1000
    Interval,               // edt: 0..1440 minutes
    Distance,               // eds: 0..100000000 m
    WeekFrom, WeekTo,       // etedod, eteddo: 1..53
};
const FieldRule &AnalysisRule(AnalysisField field);
// A position "lat;lon": two numbers with ".", the latitude within -90..90 and
// the longitude within -90..90 (where the grid conversion holds).
bool ParseAnalysisPosition(const QString &position, double *lat, double *lon);

// The values one analysis reads, as the window holds them at its start.
struct AnalysisInput
{
    QString mode;
    QDate from, to;                // epod/epdo; Epod1/epdo1 for "01"
    bool singleDevice = true;      // Cusr
    QString device;                // Eiddevice
    QString deviceFilter;          // the main window's condition of the user's devices
    bool groupOn = false;          // cfilter
    QString groupIds;              // the chosen group's ids, "," separated
    int eventIndex = 0;            // eevent
    QString place;                 // Elocation
    QString position;              // Epos, "lat;lon"
    double radius = 100;           // eradius, metres
    int hourFrom = 0, hourTo = 24; // uraod, urado
    double tempFrom = 10, tempTo = 300;
    int minutes = 1;               // edt: "07" keeps a row per this many minutes
    double distance = 500;         // eds, metres
    double speedFrom = 10, speedTo = 300;  // emaxhitrost, emaxhitrost1
    int stopFrom = 10, stopTo = 300;       // ptrajanje, ptrajanje1 (minutes)
    QTime timeFrom{16, 0}, timeTo{23, 0};  // tod, tdo
    QString driver;                // Edriver
    QString driverDevice;          // the chosen driver's default device ("06")
    int weekFrom = 1, weekTo = 1;  // etedod, eteddo
};

// The statement of in.mode; or, when the values cannot make one (a value the
// mode reads breaks its rule), the message to show and no statement
// (nothing is sent).
struct AnalysisStatement
{
    QString sql;
    QString message;
};
AnalysisStatement BuildAnalysisStatement(const AnalysisInput &in, const TiEcl &grid);

// The pieces several statements share.
QString AnalysisEventCondition(int index);
QString AnalysisScope(bool singleDevice, const QString &device, const QString &deviceFilter);
// Empty unless on and the ids hold something; ids that are no plain id are
// left out (none left: a list that matches no device).
QString AnalysisGroup(bool on, const QString &ids);
// The radius condition of a position "lat;lon" (two numbers with "."); false
// when the text is not such a position.
bool AnalysisRadius(const QString &position, double radius, const TiEcl &grid, QString *condition);

// One run of t3.
struct AnalysisRequest
{
    remoting::ServiceCall call;
    QString mode;
    QString sql;
    int minutes = 1;       // "07": a row per this many minutes (edt)
    QByteArray reply;
    QString error;         // why the query failed (error text, connection)
    bool completed = false;
};
// The worker's body: true when the reply came without an error text; else
// false with the reason in request.error (empty when nothing was asked).
bool ExecuteAnalysisRequest(AnalysisRequest &request);

// ---- completions (main thread) -----------------------------------------------------------
// Each leaves the target on its first row.
// The reply's rows newest first: index "1" on cas descending, when it has cas.
void OrderNewestFirst(TClientDataSet &reply);
// Every row of the reply into target (emptied first); id fields stay empty.
void CopyAnalysisRows(TClientDataSet &reply, TClientDataSet &target);
// The temperature log: walking the reply, the integer dt of every row is
// added up; a row whose sum (its own dt included) exceeds minutes x 60 s is
// kept and the sum starts again from 0.
void CopyTemperatureRows(TClientDataSet &reply, TClientDataSet &target, int minutes);
// A stop list: every row, numbered by the list, with Odhod := arrival plus
// the stop's duration (the date alone at midnight); a START row shows no
// arrival, a KONEC row no departure.
void CopyStopRows(TClientDataSet &reply, TClientDataSet &stops);

} // namespace flotar
