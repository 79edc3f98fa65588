#pragma once
// The device settings save: the one statement that writes a device's
// settings row, built from the settings window's texts. Every text goes in
// quoted, the device id too (the column is text: an id such as "B12" would
// otherwise be read as a column name). The statement holds every field to
// its rule, so no window can write what the row cannot keep.
#include "fieldrule.h"

#include <QString>

namespace flotar {

struct DeviceSettingsRow
{
    QString idnaprava;
    QString opis;
    int stopduration = 5;
    QString params, smsparams;
    QString posttype;
    bool swevents = false;
    bool firstmove = false;
    QString firstMoveDate;  // as written: FirstMoveDateText
    QString opomba;
    QString serdat;         // "DD.MM.YYYY", with " hh:mm:ss" unless midnight; empty: none
    // The number fields as the window shows them.
    QString sercounter, serper, serdist, repdays, repdist;
    QString repemail;
};

// "update naprave set opis=...,stopduration=...,params=...,smsparams=...,
// posttype=...,swevents=...,firstmove=...,firstmovedate=...,opomba=...,
// serdat=...,sercounter=...,serper=...,serdist=...,repdays=...,repdist=...,
// repemail=... where idnaprava=...". Throws EFieldRefused when a field
// breaks its rule (the device must be of the user's list).
QString DeviceSettingsStatement(const DeviceSettingsRow &row);

// The longest note ("opomba") and stop-computation parameters ("posttype")
// the device row keeps, counted as stored.
constexpr int kDeviceNoteMax = 100;
constexpr int kDevicePostTypeMax = 500;
// The longest settings texts ("params", "smsparams") the device row keeps.
constexpr int kDeviceParamsMax = 600;
// A memo's text as the device row keeps it: lines ended by CR LF.
QString DeviceMemoText(const QString &plain);
// Why a memo's text cannot be saved (what: the memo's caption as shown), or
// empty when the row holds it whole; stored: as DeviceMemoText gives it. A
// line break counts two here, where the memo's rule, asked as the user
// types, counts one.
QString DeviceMemoRefusal(const QString &what, const QString &stored, int max);
// Why settings texts as built for a save cannot be saved (longer than the
// row keeps: the lines at their end, the service's own among them, would be
// lost), or empty.
QString DeviceParamsRefusal(const QString &params, const QString &smsparams);

// What the row's fields the user types can hold: the texts as wide as their
// columns, in Windows-1250 (the memos as stored, a line break CR LF), the
// numbers whole and within what a device's service record can mean.
const FieldRule &DeviceDescriptionRule();   // opis, 30
const FieldRule &DeviceNoteRule();          // opomba
const FieldRule &StopParamsRule();          // posttype
const FieldRule &StopDurationRule();        // minutes, 2 to 30
const FieldRule &ServiceDateRule();         // serdat
const FieldRule &ServiceCounterRule();      // sercounter, km
const FieldRule &ServicePeriodRule();       // serper, months
const FieldRule &ServiceDistanceRule();     // serdist, km
const FieldRule &NoticeDaysRule();          // repdays
const FieldRule &NoticeDistanceRule();      // repdist, km
const FieldRule &ServiceEmailRule();        // repemail, 50

// The first-move date a save writes: now (a day count) while the first
// movement is watched, else "1.1.2010".
QString FirstMoveDateText(bool watched, double now);

} // namespace flotar
