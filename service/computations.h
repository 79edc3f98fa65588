#pragma once
// What the service computes on request, from the GPS log "loggps":
//  - stops and trips of a device per day into "logpst" (rows START, POSTANEK,
//    KONEC), with the day statistics "statusr" and their hourly rows "statusrp";
//  - a machine's efficiency intervals into "pst2";
//  - the on and off periods of a digital input into "in1"/"in2".
// Each day is recomputed whole: its earlier rows are replaced in one transaction.
#include <QString>

namespace flotar::service {

class Database;

// Speeds below this (km/h) count as standing.
constexpr double kStandingSpeed = 3.0;

// Stops of device over the days first..last (day counts, time ignored).
// A stop is a stretch of standing of at least the device's "stopduration"
// minutes (5 when not set). False and an error text for an unknown device or
// a range of more than 366 days.
bool computeStops(Database &db, const QString &device, double firstDay, double lastDay, QString *error);

// Efficiency of device on day. par: lines "prelom=<revolutions>", "faktor=<f>",
// "n=<samples>", "avg=TRUE|FALSE". The raw signal is loggps.anal1; revolutions
// are anal1 * faktor. tip 0: off (0), 1: below prelom, 2: at or above prelom.
// With avg the signal is first averaged over the last n samples. Each run of
// one class is an interval; dv is its mean raw value.
bool computeEfficiency(Database &db, const QString &device, double day, const QString &par, QString *error);

// Periods of digital input vhod ("1" izhod1 -> in1, "2" izhod2 -> in2) of
// device on day: tip 1 off, tip 2 on; dv mean speed, ds distance (m), lokacija
// the place where the period began.
bool computeDigitalInput(Database &db, const QString &device, double day, const QString &vhod, QString *error);

// "hh:mm:ss" of a number of seconds (hours may exceed 24).
QString secondsText(qint64 seconds);

} // namespace flotar::service
