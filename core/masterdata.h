#pragma once
// The SQL of the main window's master data (drivers, odometer readings, fuel
// fills, points of interest and their groups, the partner's SMS account) and
// the outside-map address, as plain functions over values and the active
// record of a dataset. Every quoted value goes through sqlQuote, every
// number through sqlNumber. A builder answers an empty text when it has
// nothing to ask for (an empty list, a row without an id): then nothing is
// sent.
#include <QDate>
#include <QString>
#include <QUrl>

namespace flotar {

class TClientDataSet;
enum class DataSetState;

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
// Fills the empty gkx, gky, wx and wy with 0 and an empty dist with 100
// (the record must be in edit or insert).
void FillPoiDefaults(TClientDataSet &ds);
QString PoiStatement(const TClientDataSet &ds, DataSetState state);
// now as "DD.MM.YYYY hh:mm:ss"; empty without an id.
QString DriverUpdateStatement(const QString &id, const QString &description, const QString &emso,
                              const QString &defaultDevice, const QString &now);
QString SmsAccountStatement(const QString &id, const QString &smsUN, const QString &smsPW);

// ---- outside map ------------------------------------------------------------
// base with the query q = wy + "," + wx + "(" + opis + " ob " + cas + ")",
// percent-encoded, then iwloc=A and hl=en; invalid for a base that is not a
// web address (WebAddress: empty, a file, another scheme).
QUrl OutsideMapUrl(const QString &base, double wy, double wx, const QString &opis, const QString &cas);

} // namespace flotar
