/*
 * Builds the consumption overview of the fleet book for one vehicle and period. Two SQL texts
 * select the day statistics and the fuel fills. SetupConsDataSet declares the Ccons fields, its
 * newest-first index and its totals. The two merges write the replies into Ccons, keyed by vehicle
 * and day through editDayRow, which finds an existing row or appends one, so either merge can run
 * first. ConsPrintVariables turns the chosen values into the print's text variables.
 */
#include "fleetbook.h"

#include "clientdataset.h"
#include "controlsoff.h"
#include "copyrecordfields.h"
#include "datetime.h"
#include "displayformat.h"
#include "sqltext.h"

#include <cmath>

namespace flotar {

namespace {

const QString kUser = QStringLiteral("uporabnik");
const QString kDay = QStringLiteral("datum");

// A null date gives an invalid QDate, which editDayRow and the merges treat as "no day".
QDate dayOf(const TField *f)
{
    return f->IsNull() ? QDate() : f->AsDateTime().date();
}

// Puts ccons on the row of the vehicle and day, in edit, or appends it.
void editDayRow(TClientDataSet &ccons, const QString &user, const QDate &day)
{
    // An invalid day searches and stores a null datum, not a date.
    const QVariant when = day.isValid() ? QVariant(naive(day)) : QVariant();
    // Looks up the composite key "uporabnik;datum"; the caller must Post the row after setting its
    // fields.
    if (ccons.Locate(kUser + QLatin1Char(';') + kDay, QVariantList{user, when})) {
        ccons.Edit();
        return;
    }
    // The appended row gets only its key here; the caller fills in the other fields and posts it.
    ccons.Append();
    ccons.FieldByName(kUser)->SetAsString(user);
    if (day.isValid())
        ccons.FieldByName(kDay)->SetAsDateTime(naive(day));
}

// A field missing from the reply reads as 0.
double number(const TClientDataSet &ds, const char *name)
{
    const TField *f = ds.FindField(QString::fromLatin1(name));
    return f ? f->AsFloat() : 0.0;
}

QString sqlDay(const QDate &d)
{
    return sqlQuote(formatDate(d));
}

} // namespace

QString DayStatusQuery(const QString &deviceId, const QDate &from, const QDate &to)
{
    // Both ends are inclusive, and the rows come back sorted by datum, which MergeDayStatus
    // depends on to carry readings from one day to the next.
    return QStringLiteral("select * from statusr where uporabnik=") + sqlQuote(deviceId)
           + QStringLiteral(" and datum>=") + sqlDay(from) + QStringLiteral(" and datum<=") + sqlDay(to)
           + QStringLiteral(" order by datum ");
}

QString FuelFillsQuery(const QString &deviceId, const QDate &from, const QDate &to)
{
    // Half-open upper bound: for to = the 5th the test is datum < the 6th, so a fill at any time
    // on the 5th is still included.
    return QStringLiteral("select * from voziladat where tip=2 and uporabnik=") + sqlQuote(deviceId)
           + QStringLiteral(" and datum>=") + sqlDay(from) + QStringLiteral(" and datum<") + sqlDay(to.addDays(1));
}

void SetupConsDataSet(TClientDataSet &ccons)
{
    const FieldType I = FieldType::Integer, F = FieldType::Float, L = FieldType::LargeInt;
    // size matters only for the String field; an empty format sets no display format.
    const struct { const char *name; FieldType type; int size; const char *format; } fields[] = {
        {"id", I, 0, ""},          {"uporabnik", FieldType::String, 20, ""}, {"datum", FieldType::Date, 0, ""},
        {"gorivo", F, 0, ",##0.00"}, {"pot1", F, 0, ",##0."},             {"pot2", F, 0, ",##0."},
        {"pot3", F, 0, ",##0."},   {"poraba", F, 0, ",##0.00"},              {"pot1r", I, 0, ",##0."},
        {"porabalit", F, 0, ",##0.00"}, {"pot3min", L, 0, ""},              {"pot3x", L, 0, ""},
        {"porabax", F, 0, ""},     {"porabamin", F, 0, ""},
    };
    for (const auto &f : fields)
        ccons.AddField(QString::fromLatin1(f.name), f.type, f.size)->SetDisplayFormat(QString::fromLatin1(f.format));
    // The dataset is opened before the index and the aggregates are added.
    ccons.CreateDataSet();
    TIndexDef index;
    index.name = QStringLiteral("CconsIndex4");
    index.fields = kDay;
    index.descending = true;
    // Descending on datum, so the newest day comes first.
    ccons.AddIndex(index);
    ccons.SetIndexName(index.name);
    // Example: sporaba 12 and spot3 150000 give sporabalit = 12 / 150000 × 100000 = 8.
    const struct { const char *name, *expression, *format; } totals[] = {
        {"sgorivo", "sum(gorivo)", ",##0."},   {"spot1", "sum(pot1)", ",##0."},
        {"spot2", "sum(pot2)", ",##0."},       {"spot3", "sum(pot3)", ",##0."},
        {"sporaba", "sum(poraba)", ",##0.##"}, {"spot1r", "sum(pot1r)", ",##0."},
        {"st", "count(*)", ",##0."},           {"sporabalit", "sum(poraba)/sum(pot3)*100000", ",##0.00"},
    };
    for (const auto &t : totals)
        ccons.AddAggregate({QString::fromLatin1(t.name), QString::fromLatin1(t.expression), QString::fromLatin1(t.format)});
}

void MergeDayStatus(TClientDataSet &ccons, TClientDataSet &reply)
{
    // A reply that is not open is ignored and leaves ccons unchanged.
    if (!reply.Active())
        return;
    ControlsOff quiet(&ccons); // one notice at the end; a row left half-merged is cancelled
    // Readings are carried from row to row in datum order and are not reset between vehicles.
    double previousPot3x = 0, previousPorabax = 0;
    TField *rUser = reply.FieldByName(kUser);
    TField *rDay = reply.FieldByName(kDay);
    TField *pot3 = ccons.FieldByName(QStringLiteral("pot3"));
    TField *pot3min = ccons.FieldByName(QStringLiteral("pot3min"));
    TField *porabamin = ccons.FieldByName(QStringLiteral("porabamin"));
    TField *porabax = ccons.FieldByName(QStringLiteral("porabax"));
    TField *poraba = ccons.FieldByName(QStringLiteral("poraba"));
    TField *porabalit = ccons.FieldByName(QStringLiteral("porabalit"));
    for (reply.First(); !reply.Eof(); reply.Next()) {
        const QDate day = dayOf(rDay);
        editDayRow(ccons, rUser->AsString(), day);
        // After the copy, datum is written again from the day alone, so the row keeps the key that
        // editDayRow located.
        CopyRecordFields(reply, ccons, false);
        if (day.isValid())
            ccons.FieldByName(kDay)->SetAsDateTime(naive(day));
        // 3
        double distance = pot3->AsFloat();
        // A null, NaN, infinite or negative distance counts as 0.
        if (pot3->IsNull() || !std::isfinite(distance) || distance < 0)
            distance = 0;
        // 4: a day without a reading starts at 0; otherwise at the previous
        // day's last reading when that is lower.
        double lowest = pot3min->AsFloat();
        // Example: pot3min 10500 and a previous pot3x of 10200 give lowest = 10200; a pot3 of
        // 10800 then gives a distance of 600. A day with no reading keeps lowest at 0, because
        // min(0, previous) stays 0.
        if (qint64(lowest) == kNoReading)
            lowest = 0;
        if (previousPot3x > 0)
            lowest = std::min(lowest, previousPot3x);
        // SetAsInteger drops the fraction of the reading.
        pot3min->SetAsInteger(qint64(lowest));
        // 5
        double fuelLowest = porabamin->AsFloat();
        if (qint64(fuelLowest) == kNoReading)
            fuelLowest = 0;
        if (previousPorabax > 0)
            fuelLowest = std::min(fuelLowest, previousPorabax);
        porabamin->SetAsFloat(fuelLowest);
        // 6
        distance -= lowest;
        pot3->SetAsFloat(distance);
        // The day's fuel is porabax less the lowest fuel reading worked out above.
        poraba->SetAsFloat(porabax->AsFloat() - fuelLowest);
        // 7
        const TField *pot1 = reply.FindField(QStringLiteral("pot1"));
        const TField *pot2 = reply.FindField(QStringLiteral("pot2"));
        // pot1r = pot1 − pot2 from the reply; a missing field counts as 0.
        ccons.FieldByName(QStringLiteral("pot1r"))
            ->SetAsInteger((pot1 ? pot1->AsLargeInt() : 0) - (pot2 ? pot2->AsLargeInt() : 0));
        // 8
        if (distance > 1000)
            porabalit->SetAsFloat(poraba->AsFloat() / distance * 100000.0);
        ccons.Post();
        // 10
        if (number(reply, "porabax") > 0)
            previousPorabax = number(reply, "porabax");
        if (number(reply, "pot3x") > 0)
            previousPot3x = number(reply, "pot3x");
    }
}

void MergeFuelFills(TClientDataSet &ccons, TClientDataSet &reply)
{
    if (!reply.Active())
        return;
    ControlsOff quiet(&ccons);
    TField *rUser = reply.FieldByName(kUser);
    TField *rDay = reply.FieldByName(kDay);
    TField *rFuel = reply.FieldByName(QStringLiteral("gorivo"));
    TField *gorivo = ccons.FieldByName(QStringLiteral("gorivo"));
    for (reply.First(); !reply.Eof(); reply.Next()) {
        editDayRow(ccons, rUser->AsString(), dayOf(rDay));
        // Adds to whatever the row already holds, so two fills on one day sum into that day's
        // gorivo.
        gorivo->SetAsFloat(gorivo->AsFloat() + rFuel->AsFloat());
        ccons.Post();
    }
}

std::vector<std::pair<QString, QString>> ConsPrintVariables(const QString &partner, const QDate &from,
                                                            const QDate &to, const QString &deviceId,
                                                            const QVariant &consumption)
{
    bool ok = false;
    // A null value, a text that is not a number (ok false) or an infinite value all become 0.
    double value = consumption.isNull() ? 0.0 : consumption.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        value = 0.0;
    const QString poraba = formatNumberMask(QStringLiteral(",##0.00"), value);
    // The order of this list is the order in which the print's variables are set.
    return {{QStringLiteral("lpartner"), partner},
            {QStringLiteral("datod"), formatDate(from)},
            {QStringLiteral("datdo"), formatDate(to)},
            {QStringLiteral("vozilo"), deviceId},
            {QStringLiteral("poraba"), poraba}};
}

} // namespace flotar
