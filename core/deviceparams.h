#pragma once
// A device's two settings texts, params and smsparams: lines "key=value"
// ended by CR LF. DeviceParams is their typed value with the defaults a
// missing key gets; the parser reads the joined lines of both texts, the
// writer builds both texts again. The settings window binds its controls to
// one DeviceParams, the charts read the analog inputs of it.
//
// The texts are shared with other writers (the alarm keys "alarm",
// "alarmvhod" and "alarmvalue" are set on the server), so the writer keeps
// every line of the previous texts whose key it does not write itself.
#include "fieldrule.h"

#include <QString>
#include <QStringList>
#include <QTime>

#include <array>

namespace flotar {

struct DeviceParams
{
    // ---- params ------------------------------------------------------------
    int ancnt = 1;                       // analog inputs in use, 1 or 2
    QString an1 = QStringLiteral("višina");
    double anf1 = 1;
    QString anem1 = QStringLiteral("m");
    QString an2 = QStringLiteral("višina");
    double anf2 = 1;
    QString anem2 = QStringLiteral("m");
    std::array<bool, 4> cvh{};           // digital inputs 1..4 in use
    std::array<bool, 2> ciz{};           // digital outputs 1..2 in use
    bool cal = false;                    // alarm (panic) event
    int calvh = 0;                       // input that carries the alarm, 0 to 6
    int calval = 0;                      // input value that raises it, 0 or 1
    bool calsms = false, calemail = false;
    bool cmove = false, cmovesms = false, cmoveemail = false;
    bool cover = false, coversms = false, coveremail = false;
    bool cfirstmovesms = false, cfirstmoveemail = false;
    bool cgeo = false, cbar = false, cgeosms = false, cgeoemail = false;
    int cgeoa = 0;                       // 0 on entry, 1 on exit
    int cgeof = 0;                       // 0 circle, 1 square
    // The geofence as the edits hold it; the writer converts and refuses
    // a text that is not a number.
    QString cgeowx = QStringLiteral("0"), cgeowy = QStringLiteral("0"), cgeod = QStringLiteral("0");
    int coverspeed = 0;                  // km/h
    std::array<QString, 4> evh;          // names of the digital inputs
    std::array<QString, 2> eiz;          // names of the digital outputs
    int color = 65535;                   // label background, Windows colour (red lowest)
    int colorf = 0;                      // label text
    QString atel, aemail;                // notice targets

    // ---- smsparams ---------------------------------------------------------
    std::array<bool, 7> days{};          // movement event active on the day, 0 Sunday .. 6 Saturday
    // Interval table: [day][column], columns start and end of the first and
    // of the second interval.
    std::array<std::array<QTime, 4>, 7> t{};
    int aod = 36526, ado = 36526;        // alarm days, day numbers from 30.12.1899
    bool aodc = false, adoc = false;     // the first / last alarm day applies

    DeviceParams();
};

// The lines the parser reads: params, then smsparams (split at CR LF, LF or CR).
QStringList DeviceParamLines(const QString &params, const QString &smsparams);

// Reads every key from lines (first line "key=" without regard to case). A
// missing key or empty value gives the default; a value that does not
// convert gives the default too and is written to the debug log.
DeviceParams ParseDeviceParams(const QStringList &lines);

// What each value the user sets can hold, as the texts carry it. A text
// value is one line of Windows-1250 without "=" (a line break would start a
// line of its own, and the lines are read as key=value); the length of all
// of them together is the device row's (DeviceParamsRefusal). The geofence
// centre takes rules::Latitude() and rules::Longitude().
const FieldRule &AnalogCountRule();            // ancnt, 1 or 2
// The analog inputs' names and units may not be empty: an empty one reads
// back as "višina" or "m". input: 1 or 2.
const FieldRule &AnalogNameRule(int input);
const FieldRule &AnalogFactorRule(int input);
const FieldRule &AnalogUnitRule(int input);
const FieldRule &InputNameRule(int input);     // evh1 .. evh4
const FieldRule &OutputNameRule(int output);   // eiz1, eiz2
const FieldRule &AlarmInputRule();             // calvh, 0 to 6
const FieldRule &AlarmValueRule();             // calval, 0 or 1
const FieldRule &OverSpeedRule();              // coverspeed, km/h
const FieldRule &GeofenceDiameterRule();       // cgeod, metres
const FieldRule &NoticePhoneRule();            // atel
const FieldRule &NoticeEmailRule();            // aemail
const FieldRule &MoveIntervalRule();           // t01 .. t64
const FieldRule &AlarmFirstDayRule();          // aod, while it applies
const FieldRule &AlarmLastDayRule();           // ado, while it applies

// Builds both texts from value, in the fixed order of the keys, each line
// ended by CR LF; after them follow the lines of the previous texts whose
// key is none of the keys written here, in their order. Nothing is cut.
// False with error (and the texts untouched) when a value breaks its rule
// (the message names the field); an empty geofence text is written as 0.
bool BuildDeviceParamTexts(const DeviceParams &value, const QString &oldParams, const QString &oldSmsParams,
                           QString *params, QString *smsparams, QString *error);

} // namespace flotar
