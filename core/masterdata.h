#pragma once
// The SQL of the main window's master data (drivers, odometer readings, fuel
// fills, points of interest and their groups, the partner's SMS account) and
// the outside-map address, as plain functions over values and the active
// record of a dataset. Every quoted value goes through sqlQuote, every
// number through sqlNumber. A builder answers an empty text when it has
// nothing to ask for (an empty list, a row without an id): then nothing is
// sent.
#include "fieldrule.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace flotar {

class TClientDataSet;
enum class DataSetState;

// ---- what the fields hold -------------------------------------------------------
// Each caption is the one the user reads above the field (a grid column's
// title, an edit's label). Texts go to the service: Windows-1250, no line
// breaks, at most the service column's width.
namespace rules {

// Odometer readings and fuel fills (voziladat); the device is rules::ListedDevice().
const FieldRule &FleetDay();    // datum: 01.01.1950 - 30.12.2049
const FieldRule &Odometer();    // stevec: 0 - 9 999 999 km
const FieldRule &FuelLitres();  // gorivo: 0.01 - 10 000 L
// The consumption overview's period (no field: the query's days).
const FieldRule &OverviewFrom();
const FieldRule &OverviewTo();

// Point-of-interest groups (poih).
const FieldRule &PoiGroupNumber(); // groupID: the key of its points, a whole number from 1
const FieldRule &PoiGroupName();   // Description
const FieldRule &PoiReportAct();   // reportAct: 0 or 1
const FieldRule &PoiReplaceAddress(); // replaceAddress: 0 or 1

// Points of interest (poi); wx and wy are rules::Latitude() and rules::Longitude().
const FieldRule &PoiRadius();      // dist: 1 - 100 000 m
const FieldRule &PoiBarcode();
const FieldRule &PoiPostName();    // posta_n
const FieldRule &PoiPost();        // posta
const FieldRule &PoiAddress();     // naslov
const FieldRule &PoiPlace();       // kraj
const FieldRule &PoiDescription(); // opis1
const FieldRule &PoiParameter1();
const FieldRule &PoiParameter2();
const FieldRule &PoiParameter3();
const FieldRule &PoiPartnerKey();  // prtKey
// The file "uvozi" sends (a name on this computer, not sent).
const FieldRule &PoiUploadFile();

// Drivers (driverList).
const FieldRule &DriverName();     // driverDescr
const FieldRule &DriverEmso();     // emso
const FieldRule &DriverDevice();   // uporabnik: a device of the user's list, or none

// The partner's bulk-SMS account.
const FieldRule &SmsUser();
const FieldRule &SmsPassword();

} // namespace rules

// ---- new rows and the rows a refill keeps ---------------------------------------
// A new group belongs to the user's partner (prtId, "-1": none): prtID of the
// record being inserted is set to it. Throws EDatabaseError, saying why,
// without a partner: the list shows only the partner's groups, so the row
// would be written and never shown.
void SetNewPoiGroupKeys(TClientDataSet &groups, const QString &prtId);
// A new point belongs to the partner and to the group chosen (groupId empty:
// none): prtID and groupID of the record being inserted are set. Throws
// EDatabaseError, saying why, without either.
void SetNewPoiKeys(TClientDataSet &points, const QString &prtId, const QString &groupId);
// The message that refuses a new point or group (empty when it may be made):
// no partner, or, for a point (forPoint), no stored group chosen (groupId
// empty).
QString NewPoiRefusal(const QString &prtId, const QString &groupId, bool forPoint);

// A row an insert wrote, to be found again among the rows a refill brings:
// its fields' values as text (id and empty fields left out) and the highest
// id its list held before it.
struct InsertedRow
{
    QList<QPair<QString, QString>> values;
    qint64 lastId = 0;
    // Where a refill that did not find it yet left the cursor (the window's).
    QString cursorId;
};
// The active record of ds as it is being inserted.
InsertedRow RecordInserted(const TClientDataSet &ds);
// The id of the inserted row among the rows of ds: the highest id of the
// rows holding every value (the newest), else the highest id above lastId;
// empty when there is none.
QString FindInsertedRow(const TClientDataSet &ds, const InsertedRow &row);

// ---- loads ------------------------------------------------------------------
// goupDrivers: comma list of group numbers; parts that are no whole number
// are left out.
QString DriversQuery(const QString &goupDrivers);
QString PartnerQuery(const QString &prtID);
// deviceIds: the comma list of the poll's device ids; each id is quoted.
// tip 1 odometer readings, 2 fuel fills.
QString VehicleDataQuery(const QString &deviceIds, int tip);
// prtId: the partner id as text ("-1" without one).
QString PoiGroupsQuery(const QString &prtId);
// groupId: the current group's id (empty: no group, nothing to ask).
QString PoisQuery(const QString &prtId, const QString &groupId);

// ---- writes -----------------------------------------------------------------
// "delete from <table>  where id=<id>".
QString DeleteByIdStatement(const QString &table, const QString &id);
// From the active record of the dataset in the given state: an update of an
// edited row (empty without an id) or an insert of a new one. today is the
// date written as timest.
QString CounterStatement(const TClientDataSet &ds, DataSetState state, const QDate &today);
QString FuelStatement(const TClientDataSet &ds, DataSetState state, const QDate &today);
QString PoiGroupStatement(const TClientDataSet &ds, DataSetState state);
// Fills the empty wx and wy with 0 and an empty dist with 100, and sets gkx
// and gky to the national grid position of (wx, wy), 0 without a position
// (both 0) (the record must be in edit or insert).
void FillPoiDefaults(TClientDataSet &ds);
QString PoiStatement(const TClientDataSet &ds, DataSetState state);
// now as "DD.MM.YYYY hh:mm:ss"; empty without an id. A value its field
// cannot hold throws EFieldRefused (rules::DriverName, DriverEmso, DriverDevice).
QString DriverUpdateStatement(const QString &id, const QString &description, const QString &emso,
                              const QString &defaultDevice, const QString &now);
// A value its field cannot hold throws EFieldRefused (rules::SmsUser, SmsPassword).
QString SmsAccountStatement(const QString &id, const QString &smsUN, const QString &smsPW);

// ---- outside map ------------------------------------------------------------
// base with the query q = wy + "," + wx + "(" + opis + " ob " + cas + ")",
// percent-encoded, then iwloc=A and hl=en; invalid for a base that is not a
// web address (WebAddress: empty, a file, another scheme).
QUrl OutsideMapUrl(const QString &base, double wy, double wx, const QString &opis, const QString &cas);

} // namespace flotar
