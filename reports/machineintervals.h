#pragma once
// The two service-computed analyses of the special-reports window: a
// machine's efficiency intervals of a day (worker t1, table pst2) and the
// off and on periods of a digital input (worker t2, tables in1 and in2).
// Each run may first ask the service to compute the day, then reads the
// table. Plain functions; the window (radvance.cpp) only wires them up.
#include "fieldrule.h"
#include "servicelink.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QString>
#include <QStringList>

namespace flotar {

// The rules of the two tabs' fields.
// The device pick lists (EidSelect, EidSelection): a device of the user's
// list, or none chosen yet.
const FieldRule &IntervalDeviceRule();
// The day (pdat, datDigit), sent as "DD.MM.YYYY": 01.01.1950 to 31.12.2099.
const FieldRule &IntervalDayRule();
// Ez ("obrati", the break value): 0..100000.
const FieldRule &EfficiencyBreakRule();
// Efact ("faktor", both tabs): 0..100000, four decimals.
const FieldRule &IntervalFactorRule();
// en ("N"): 1..30.
const FieldRule &EfficiencyCountRule();
// The first of the values a run sends that breaks its rule; empty when all
// fit. Efficiency: device, day, break value, factor and N; digital inputs
// (prelom and n unused): device, day and factor.
QString EfficiencyRefusal(const QString &device, const QDate &day, int prelom, double factor, int n);
QString DigitalInputRefusal(const QString &device, const QDate &day, double factor);

// The factor as both requests write it: four decimals with ".".
QString FactorText(double factor);

// The parameters of the efficiency computation, lines joined by CR LF:
// prelom, faktor, n and avg ("TRUE" or "FALSE").
QString EfficiencyParameters(int prelom, const QString &factor, int n, bool avg);

QString EfficiencyStatement(const QString &device, const QDate &day, const QString &factor);
// input: 0 the first, 1 the second; on: the state "vklop" (tip 2), else "izklop" (tip 1).
QString DigitalInputStatement(const QString &device, const QDate &day, int input, bool on, const QString &factor);

// One run of t1 or t2, with the values taken when it starts.
struct IntervalRequest
{
    remoting::ServiceCall call;
    bool compute = false; // ask the service to compute the day first
    QString device;
    QDate day;
    QString parameters;   // efficiency: the parameter text
    int input = 0;        // digital inputs: 0 or 1
    QString sql;
    // Filled by the worker.
    QByteArray reply;
    QString error;        // digital inputs: what to show of a failed run
    QString queryError;   // the service's error text or the failed call, else empty
};

// The workers' bodies: true when the reply is to be shown. A computation
// answering false, an error text of the query or a failed call end the run
// with the service's text (or the failure) in request.queryError; for the
// digital inputs a failed call leaves the message in request.error
// ("Exception: " + the service's error text + ", msg:" + the failure).
bool ExecuteEfficiencyRequest(IntervalRequest &request);
bool ExecuteDigitalInputRequest(IntervalRequest &request);

// The efficiency grid's row background by the row's tip: "0" light red,
// "1" light green, "2" green, anything else white.
QColor EfficiencyRowColor(const QString &tip);

// The names of the device's two digital inputs from its params text (evh1,
// evh2), "vhod 1" and "vhod 2" when not set.
QStringList DigitalInputNames(const QString &params);

} // namespace flotar
