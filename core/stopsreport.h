#pragma once
// The stops, trips and day-statistics report of the main window: the report
// worker's request and body, its statements, the detail grid's filter, the
// printed report's template and variables, the export names, the weekend
// colours of the day grid and the naming of stops without a location. Plain
// functions: the window (fflotar_report.cpp) only wires them up.
#include "servicelink.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace flotar {

class TClientDataSet;

// What the report worker t4 does in a run:
//  "0" one device over a date range: recompute (unless only reading), then
//      read the three tables;
//  "1" recompute one device of the list for one day (one run per device);
//  "2" read the three tables of all the user's devices for that day.
struct ReportRequest
{
    remoting::ServiceCall call;
    QString mode;          // "0", "1" or "2"
    QString device;        // mode "0": the report device
    QDate from, to;        // mode "0": first and last day
    QDate day;             // modes "1" and "2"
    bool onlyRead = true;  // "samo izpis": no recomputation
    QString current;       // mode "1": the device of the device list's current row
    QString deviceFilter;  // mode "2": the condition of the user's devices

    // Filled by the worker.
    QString computeError;  // the recomputation's error text
    QString readError;     // the error text of a query, or of the connection
    bool loaded = false;   // the three replies below came, none with an error
    QByteArray days, stops, hours;
    // Set in the main thread by the completion.
    bool completed = false;
};

// The three statements of a run, in the order they are sent.
struct ReportStatements
{
    QString days, stops, hours;
};
ReportStatements DeviceReportStatements(const QString &deviceId, const QDate &from, const QDate &to);
ReportStatements AllDevicesReportStatements(const QDate &day, const QString &deviceFilter);

// The worker's body (worker thread): true when the completion is to run.
// A failed recomputation of one device completes without data; an error of
// any of the three queries, or of the connection while reading, drops all
// three replies, so the grids never mix tables of different runs, and
// completes with its text in readError: a failure is never read as a range
// without stops.
bool ExecuteReportRequest(ReportRequest &request);

// The detail grid's filter for the day row (its datum and uporabnik);
// without a day row one that matches nothing (a day 2500 days before today).
// An id that is not a plain number is quoted.
QString StopDetailsFilter(bool hasDay, const QDateTime &datum, const QString &deviceId, const QDate &today);

// "porociloSIu.fr3" when only the stops report is wanted, else "porociloSI.fr3".
QString StopsReportTemplate(bool stops, bool hours);

// The printed report's variables in the order they are set (texts).
struct StopsReportInput
{
    bool allDevices = false;
    QString description, deviceId; // lopis, Eidnaprava
    QDate from, to, day;           // epod, epdo, pdat
    QString partner;               // caption of Lpartner
    bool stops = false, hours = false;
};
std::vector<std::pair<QString, QString>> StopsReportVariables(const StopsReportInput &in);

// The hourly profile picture's variables from the day row under the cursor
// of days (texts, in the order they are set).
std::vector<std::pair<QString, QString>> HourlyProfileVariables(const TClientDataSet &days);

// The statement that drops one device's statistics of one day, so that the
// service computes them again: "delete from statusr where uporabnik='12' and
// datum='05.03.2024'" (both values quoted).
QString RecomputeStatement(const QString &deviceId, const QDate &day);

// The hidden designer's variables in the order they are set (texts): the
// device as "description (id)", a fixed day for both ends, the stops and the
// hourly part on, and the partner.
std::vector<std::pair<QString, QString>> StopsDesignerVariables(const QString &description, const QString &deviceId,
                                                                const QString &partner);

// The export files' name without its ending: H + "_" + the first day as YYMMDD.
QString ReportExportBase(const QString &tempDir, const QString &histDevice, const QDate &from);

// The day grid's row background: grey (15329769) for a row whose datum text
// is longer than 5 characters, and on Saturdays and Sundays the weekend
// colours when the locale's short day name is "sob" or "ned" (an
// abbreviation dot is not part of the name). Invalid: the grid's own.
QColor DayRowBackground(const QString &datumText, const QDateTime &datum, const QLocale &locale);

// Names the stops without a location (fewer than 3 characters) that have a
// position: lokacija := geocode("lat,lon"), over every row of stops.
void NameForeignStops(TClientDataSet &stops, const std::function<QString(const QString &position)> &geocode);

} // namespace flotar
