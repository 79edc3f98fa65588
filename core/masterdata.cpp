/*
 * Declares the rules for the master data's fields and builds the SQL text sent for that data. Load
 * queries take ids as text and let only whole numbers through, device ids excepted. Write
 * statements come from the dataset's current row and its state: Edit gives an update by id, Insert
 * gives an insert, and any other state, or an Edit row without an id, gives an empty string.
 * Points also get their defaults and grid position filled and their keys set, and an inserted row
 * is found again by RecordInserted and FindInsertedRow.
 */
#include "masterdata.h"

#include "clientdataset.h"
#include "datetime.h"
#include "fieldrules.h"
#include "langhooks.h"
#include "numbers.h"
#include "sqltext.h"
#include "utils.h"
#include "weblink.h"

#include <QStringList>

#include <algorithm>
#include <climits>

namespace flotar {

// ---- what the fields hold ----------------------------------------------------------

namespace rules {

namespace {

// A text of a service column of that width.
FieldRule serviceText(const char *name, const QString &caption, int width)
{
    return FieldRule::text(name, caption, width);
}

} // namespace

// The days the overview and the program's other day pickers offer.
const FieldRule &FleetDay()
{
    // Each rule is built on its first call and then kept. The day must lie between
    // shortDateFirst() and shortDateLast(), and it may not be empty.
    static const FieldRule rule =
        FieldRule::date("ruleFleetDay", QStringLiteral("datum"), shortDateFirst(), shortDateLast()).notEmpty();
    return rule;
}

// An odometer of seven digits in km: more no vehicle shows.
const FieldRule &Odometer()
{
    static const FieldRule rule = FieldRule::integer("ruleOdometer", QStringLiteral("stevec"), 0, 9999999).notEmpty();
    return rule;
}

// No tank, a truck's with its trailer's included, takes 10 000 litres.
const FieldRule &FuelLitres()
{
    // The minimum of 0.01 refuses an entry of zero litres.
    static const FieldRule rule =
        FieldRule::number("ruleFuelLitres", QStringLiteral("gorivo (L)"), 0.01, 10000).notEmpty();
    return rule;
}

const FieldRule &OverviewFrom()
{
    static const FieldRule rule =
        FieldRule::date("ruleOverviewFrom", QStringLiteral("od"), shortDateFirst(), shortDateLast()).notEmpty();
    return rule;
}

const FieldRule &OverviewTo()
{
    static const FieldRule rule =
        FieldRule::date("ruleOverviewTo", QStringLiteral("do"), shortDateFirst(), shortDateLast()).notEmpty();
    return rule;
}

// The points of a group name it by this number: without one they are on no list.
const FieldRule &PoiGroupNumber()
{
    // The range runs from 1 up to INT_MAX, so zero and negative numbers are refused.
    static const FieldRule rule =
        FieldRule::integer("rulePoiGroupNumber", QStringLiteral("groupID"), 1, INT_MAX).notEmpty();
    return rule;
}

const FieldRule &PoiGroupName()
{
    static const FieldRule rule = serviceText("rulePoiGroupName", QStringLiteral("Description"), 30);
    return rule;
}

const FieldRule &PoiReportAct()
{
    // A flag: only 0 and 1 pass.
    static const FieldRule rule = FieldRule::integer("rulePoiReportAct", QStringLiteral("reportAct"), 0, 1);
    return rule;
}

const FieldRule &PoiReplaceAddress()
{
    static const FieldRule rule = FieldRule::integer("rulePoiReplaceAddr", QStringLiteral("replaceAddress"), 0, 1);
    return rule;
}

// A stop takes the point's name within this radius: 100 km is no stop.
const FieldRule &PoiRadius()
{
    static const FieldRule rule = FieldRule::number("rulePoiRadius", QStringLiteral("dist"), 1, 100000);
    return rule;
}

const FieldRule &PoiBarcode()
{
    static const FieldRule rule = serviceText("rulePoiBarcode", QStringLiteral("barcode"), 30);
    return rule;
}

const FieldRule &PoiPostName()
{
    static const FieldRule rule = serviceText("rulePoiPostName", QStringLiteral("posta_n"), 100);
    return rule;
}

const FieldRule &PoiPost()
{
    static const FieldRule rule = serviceText("rulePoiPost", QStringLiteral("posta"), 100);
    return rule;
}

const FieldRule &PoiAddress()
{
    static const FieldRule rule = serviceText("rulePoiAddress", QStringLiteral("naslov"), 200);
    return rule;
}

const FieldRule &PoiPlace()
{
    static const FieldRule rule = serviceText("rulePoiPlace", QStringLiteral("kraj"), 200);
    return rule;
}

const FieldRule &PoiDescription()
{
    static const FieldRule rule = serviceText("rulePoiDescription", QStringLiteral("opis1"), 50);
    return rule;
}

const FieldRule &PoiParameter1()
{
    static const FieldRule rule = serviceText("rulePoiParameter1", QStringLiteral("par1"), 50);
    return rule;
}

const FieldRule &PoiParameter2()
{
    static const FieldRule rule = serviceText("rulePoiParameter2", QStringLiteral("par2"), 50);
    return rule;
}

const FieldRule &PoiParameter3()
{
    static const FieldRule rule = serviceText("rulePoiParameter3", QStringLiteral("par3"), 50);
    return rule;
}

const FieldRule &PoiPartnerKey()
{
    static const FieldRule rule = serviceText("rulePoiPartnerKey", QStringLiteral("prtKey"), 20);
    return rule;
}

// Only the file's bytes are sent; its name stays here.
const FieldRule &PoiUploadFile()
{
    static const FieldRule rule =
        FieldRule::text("rulePoiUploadFile", QStringLiteral("datoteka za uvoz"), 0).notEmpty().anyCharacters();
    return rule;
}

const FieldRule &DriverName()
{
    static const FieldRule rule = serviceText("ruleDriverName", QStringLiteral("ime - opis voznika"), 30);
    return rule;
}

const FieldRule &DriverEmso()
{
    static const FieldRule rule = serviceText("ruleDriverEmso", QStringLiteral("EMŠO"), 20);
    return rule;
}

// A device of the user's list as the fleet book takes it; a driver may have none.
const FieldRule &DriverDevice()
{
    static const FieldRule rule = [] {
        // Copies ListedDevice's rule and gives it its own name and caption. Clearing required lets
        // an empty device through, while every other check of ListedDevice stays.
        FieldRule r = ListedDevice();
        r.name = QStringLiteral("ruleDriverDevice");
        r.caption = QStringLiteral("ID privzete naprave");
        r.required = false;
        return r;
    }();
    return rule;
}

const FieldRule &SmsUser()
{
    static const FieldRule rule = serviceText("ruleSmsUser", QStringLiteral("SMS uporabnik"), 20);
    return rule;
}

const FieldRule &SmsPassword()
{
    static const FieldRule rule = serviceText("ruleSmsPassword", QStringLiteral("SMS geslo"), 20);
    return rule;
}

} // namespace rules

namespace {

QString q(const QString &text)
{
    return sqlQuote(text);
}

const TField *field(const TClientDataSet &ds, const char *name)
{
    return ds.FieldByName(QString::fromLatin1(name));
}

QString text(const TClientDataSet &ds, const char *name)
{
    return field(ds, name)->AsString();
}

// A number for SQL; "null" for an empty field.
QString number(const TClientDataSet &ds, const char *name)
{
    // Integer fields go through AsLargeInt, and other numeric fields through AsFloat.
    const TField *f = field(ds, name);
    if (f->IsNull())
        return QStringLiteral("null");
    if (isIntegerType(f->DataType()))
        return sqlNumber(f->AsLargeInt());
    return sqlNumber(f->AsFloat());
}

// A date "DD.MM.YYYY" quoted; "null" for an empty field.
QString date(const TClientDataSet &ds, const char *name)
{
    const TField *f = field(ds, name);
    // Only the date part is written; a time of day in the field is dropped.
    return f->IsNull() ? QStringLiteral("null") : q(formatDate(f->AsDateTime().date()));
}

// The row's id for "where id="; empty when the row has none yet.
QString rowId(const TClientDataSet &ds)
{
    const TField *f = ds.FieldByName(QStringLiteral("id"));
    return f->IsNull() ? QString() : sqlNumber(f->AsLargeInt());
}

// A whole number as SQL; empty for any other text.
QString whole(const QString &text)
{
    // The result goes into SQL unquoted, so only text that parses whole as a 64-bit number gets
    // through. For example, " 12 " gives 12, while "1,2" and "abc" give an empty string.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? sqlNumber(n) : QString();
}

// The comma list's parts, blanks around them dropped, empty parts left out.
QStringList parts(const QString &list)
{
    // Example: " 1, ,2 ," gives "1" and "2".
    QStringList out;
    for (const QString &p : list.split(QLatin1Char(',')))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

// valueField names both the field read and the column written. An update leaves tip and timest
// alone; an insert stamps timest with today's date. Example: CounterStatement on a new row inserts
// tip 1, the quoted device, the quoted date, the reading and the quoted day into
// (tip,uporabnik,datum,stevec,timest).
QString vehicleDataStatement(const TClientDataSet &ds, DataSetState state, const QDate &today, int tip,
                             const char *valueField)
{
    const QString value = QString::fromLatin1(valueField);
    if (state == DataSetState::Edit) {
        const QString id = rowId(ds);
        if (id.isEmpty())
            return QString();
        return QStringLiteral("update voziladat set uporabnik=") + q(text(ds, "uporabnik"))
               + QStringLiteral(",datum=") + date(ds, "datum") + QStringLiteral(", ") + value + QLatin1Char('=')
               + number(ds, valueField) + QStringLiteral(" where id=") + id;
    }
    if (state != DataSetState::Insert)
        return QString();
    return QStringLiteral("insert into voziladat (tip,uporabnik,datum,") + value + QStringLiteral(",timest) values(")
           + sqlNumber(tip) + QLatin1Char(',') + q(text(ds, "uporabnik")) + QLatin1Char(',') + date(ds, "datum")
           + QLatin1Char(',') + number(ds, valueField) + QLatin1Char(',') + q(formatDate(today)) + QStringLiteral(") ");
}

} // namespace

// ---- loads ----------------------------------------------------------------------

QString DriversQuery(const QString &goupDrivers)
{
    // Parts that are not whole numbers are dropped, not refused. For example, "3, x,5" gives
    // groupId in (3,5); with no number at all, the query is empty.
    QStringList groups;
    for (const QString &p : parts(goupDrivers))
        if (!whole(p).isEmpty())
            groups << whole(p);
    if (groups.isEmpty())
        return QString();
    return QStringLiteral("select * from driverList where groupId in (") + groups.join(QLatin1Char(','))
           + QLatin1Char(')');
}

QString PartnerQuery(const QString &prtID)
{
    // Only a single id passes: "7" gives in (7), while "7,8" fails to parse and gives an empty
    // query.
    const QString id = whole(prtID);
    if (id.isEmpty())
        return QString();
    return QStringLiteral("select * from partner where id in (") + id + QLatin1Char(')');
}

QString VehicleDataQuery(const QString &deviceIds, int tip)
{
    // Device ids are quoted as text rather than parsed, so every non-empty part is kept.
    QStringList ids;
    for (const QString &id : parts(deviceIds))
        ids << q(id);
    if (ids.isEmpty())
        return QString();
    return QStringLiteral("select * from voziladat where uporabnik in (") + ids.join(QLatin1Char(','))
           + QStringLiteral(") and tip=") + sqlNumber(tip);
}

QString PoiGroupsQuery(const QString &prtId)
{
    const QString id = whole(prtId);
    // Without a whole prtId, the query still runs, asking for prtID -1 instead of coming back
    // empty.
    return QStringLiteral("select * from poih where prtID=") + (id.isEmpty() ? QStringLiteral("-1") : id);
}

QString PoisQuery(const QString &prtId, const QString &groupId)
{
    const QString group = whole(groupId);
    // A missing group gives no query; a missing partner falls back to -1, as in PoiGroupsQuery.
    if (group.isEmpty())
        return QString();
    const QString prt = whole(prtId);
    return QStringLiteral("select * from poi where prtID=") + (prt.isEmpty() ? QStringLiteral("-1") : prt)
           + QStringLiteral(" and groupID=") + group;
}

// ---- writes -------------------------------------------------------------------------

QString DeleteByIdStatement(const QString &table, const QString &id)
{
    // The id must parse as a whole number; the table name is written as given.
    const QString n = whole(id);
    if (n.isEmpty())
        return QString();
    return QStringLiteral("delete from ") + table + QStringLiteral("  where id=") + n;
}

QString CounterStatement(const TClientDataSet &ds, DataSetState state, const QDate &today)
{
    // Tip 1 goes with the stevec column; FuelStatement uses tip 2 with gorivo.
    return vehicleDataStatement(ds, state, today, 1, "stevec");
}

QString FuelStatement(const TClientDataSet &ds, DataSetState state, const QDate &today)
{
    return vehicleDataStatement(ds, state, today, 2, "gorivo");
}

QString PoiGroupStatement(const TClientDataSet &ds, DataSetState state)
{
    // An update changes only the description; the partner and group number are set on insert only.
    if (state == DataSetState::Edit) {
        const QString id = rowId(ds);
        if (id.isEmpty())
            return QString();
        return QStringLiteral("update poih set description=") + q(text(ds, "Description"))
               + QStringLiteral(" where id=") + id;
    }
    if (state != DataSetState::Insert)
        return QString();
    return QStringLiteral("insert into poih (prtID,groupID,description) values(") + number(ds, "prtID")
           + QLatin1Char(',') + number(ds, "groupID") + QLatin1Char(',') + q(text(ds, "Description"))
           + QStringLiteral(") ");
}

void FillPoiDefaults(TClientDataSet &ds)
{
    // Empty coordinates become 0 and an empty radius becomes 100 before the grid position is
    // computed, so the AsFloat reads below get numbers.
    for (const char *name : {"wx", "wy"}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        if (f->AsString().isEmpty())
            f->SetAsString(QStringLiteral("0"));
    }
    TField *dist = ds.FieldByName(QStringLiteral("dist"));
    if (dist->AsString().isEmpty())
        dist->SetAsString(QStringLiteral("100"));
    // The grid position follows the place, so that it is never left behind
    // a moved point; a point without a place has none.
    const double wx = ds.FieldByName(QStringLiteral("wx"))->AsFloat();
    const double wy = ds.FieldByName(QStringLiteral("wy"))->AsFloat();
    qint32 x = 0, y = 0;
    // A place at exactly 0,0 counts as none and gives gkx = gky = 0. Any other pair is converted
    // again on every call.
    if (wx != 0 || wy != 0)
        Wgs84ToGaussKrueger(wx, wy, 0, x, y);
    ds.FieldByName(QStringLiteral("gkx"))->SetAsInteger(x);
    ds.FieldByName(QStringLiteral("gky"))->SetAsInteger(y);
}

QString NewPoiRefusal(const QString &prtId, const QString &groupId, bool forPoint)
{
    // A partner that is not a whole number, or is -1, refuses both groups and points; a point also
    // needs a whole group number. The message comes from lngConst, with the Slovene text as the
    // built-in one. An empty result means accepted.
    if (whole(prtId).isEmpty() || whole(prtId) == QLatin1String("-1"))
        return lngConst(QStringLiteral("Fflotar"), QStringLiteral("poiNoPartner"), QString(),
                        QStringLiteral("Za vaše uporabniško ime ni nastavljen prtID: nova skupina ali točka ne bi "
                                       "bila na nobenem seznamu, zato ni shranjena. Kontaktirajte administratorja."));
    if (forPoint && whole(groupId).isEmpty())
        return lngConst(QStringLiteral("Fflotar"), QStringLiteral("poiNoGroup"), QString(),
                        QStringLiteral("Izberite shranjeno skupino, ki ji nova točka pripada."));
    return QString();
}

void SetNewPoiGroupKeys(TClientDataSet &groups, const QString &prtId)
{
    // A refusal throws EDatabaseError before any field changes. The stored prtID is the parsed
    // number, so " 12" is written as 12.
    if (const QString why = NewPoiRefusal(prtId, QString(), false); !why.isEmpty())
        throw EDatabaseError(why);
    groups.FieldByName(QStringLiteral("prtID"))->SetAsString(whole(prtId));
}

void SetNewPoiKeys(TClientDataSet &points, const QString &prtId, const QString &groupId)
{
    // Both keys are checked before either is set, so a refused point keeps both fields as they
    // were.
    if (const QString why = NewPoiRefusal(prtId, groupId, true); !why.isEmpty())
        throw EDatabaseError(why);
    points.FieldByName(QStringLiteral("prtID"))->SetAsString(whole(prtId));
    points.FieldByName(QStringLiteral("groupID"))->SetAsString(whole(groupId));
}

InsertedRow RecordInserted(const TClientDataSet &ds)
{
    InsertedRow row;
    // Collects the text of every non-empty field except id, together with the largest id among all
    // rows, for FindInsertedRow.
    const TField *id = ds.FindField(QStringLiteral("id"));
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField *f = ds.Fields(i);
        if (f != id && !f->IsNull())
            row.values.append({f->FieldName(), f->AsString()});
    }
    if (id) {
        const int column = id->Index();
        // A null id reads as 0 through toLongLong.
        for (int r = 0; r < ds.RecordCount(); ++r)
            row.lastId = std::max(row.lastId, ds.ValueAt(r, column).toLongLong());
    }
    return row;
}

QString FindInsertedRow(const TClientDataSet &ds, const InsertedRow &row)
{
    const int id = ds.FieldIndex(QStringLiteral("id"));
    if (id < 0)
        return QString();
    QList<QPair<int, QString>> fields;
    for (const auto &[name, text] : row.values) {
        // A recorded field that this dataset lacks is left out of the comparison instead of
        // failing it.
        const int f = ds.FieldIndex(name);
        if (f >= 0)
            fields.append({f, text});
    }
    // matching is the largest id of a row whose recorded fields all equal their texts; newest is
    // the largest id above lastId. A match wins, and without one the newest row is taken. Example:
    // lastId 40 with rows 41 and 42 and no match gives "42"; no id above 40 and no match gives an
    // empty string. With no recorded field left to compare, every row matches.
    qint64 matching = -1, newest = -1;
    for (int r = 0; r < ds.RecordCount(); ++r) {
        if (ds.ValueAt(r, id).isNull())
            continue;
        const qint64 n = ds.ValueAt(r, id).toLongLong();
        if (n > row.lastId)
            newest = std::max(newest, n);
        bool all = true;
        for (const auto &[f, text] : fields)
            all = all && ds.TextAt(r, f) == text;
        if (all)
            matching = std::max(matching, n);
    }
    const qint64 found = matching >= 0 ? matching : newest;
    return found >= 0 ? QString::number(found) : QString();
}

QString PoiStatement(const TClientDataSet &ds, DataSetState state)
{
    // Column, and whether its value is a number (else quoted text).
    static const struct {
        const char *column;
        const char *field;
        bool numeric;
    } columns[] = {
        {"barcode", "barcode", false}, {"gkx", "gkx", true},   {"gky", "gky", true},       {"posta_n", "posta_n", false},
        {"posta", "posta", false},     {"naslov", "naslov", false}, {"kraj", "kraj", false}, {"wx", "wx", true},
        {"wy", "wy", true},            {"dist", "dist", true},  {"opis1", "opis1", false},  {"par1", "par1", false},
        {"par2", "par2", false},       {"par3", "par3", false}, {"prtkey", "prtKey", false},
    };
    // Numeric columns go through number, giving null when empty, and texts are quoted. The column
    // prtkey reads the field prtKey, the only entry whose two names differ.
    auto value = [&ds](const char *f, bool numeric) { return numeric ? number(ds, f) : q(text(ds, f)); };
    // An update writes all fifteen columns but leaves prtID and groupID as they are; an insert
    // puts those two first.
    if (state == DataSetState::Edit) {
        const QString id = rowId(ds);
        if (id.isEmpty())
            return QString();
        QStringList set;
        for (const auto &c : columns)
            set << QString::fromLatin1(c.column) + QLatin1Char('=') + value(c.field, c.numeric);
        return QStringLiteral("update poi set ") + set.join(QLatin1Char(',')) + QStringLiteral(" where id=") + id;
    }
    if (state != DataSetState::Insert)
        return QString();
    QStringList names{QStringLiteral("prtID"), QStringLiteral("groupID")};
    QStringList values{number(ds, "prtID"), number(ds, "groupID")};
    for (const auto &c : columns) {
        names << QString::fromLatin1(c.column);
        values << value(c.field, c.numeric);
    }
    return QStringLiteral("insert into poi (") + names.join(QLatin1Char(',')) + QStringLiteral(") values(")
           + values.join(QLatin1Char(',')) + QStringLiteral(") ");
}

QString DriverUpdateStatement(const QString &id, const QString &description, const QString &emso,
                              const QString &defaultDevice, const QString &now)
{
    // An id that is not a whole number gives no statement, before any value is checked. Otherwise
    // each value goes through RequireFits with its rule before the text is built. now is quoted as
    // given.
    const QString n = whole(id);
    if (n.isEmpty())
        return QString();
    RequireFits(rules::DriverName(), description);
    RequireFits(rules::DriverEmso(), emso);
    RequireFits(rules::DriverDevice(), defaultDevice);
    return QStringLiteral(" update driverList set driverDescr=") + q(description) + QStringLiteral(",timeinput=")
           + q(now) + QStringLiteral(", ") + QStringLiteral(" emso=") + q(emso) + QStringLiteral(", uporabnik=")
           + q(defaultDevice) + QStringLiteral(" where id=") + n;
}

QString SmsAccountStatement(const QString &id, const QString &smsUN, const QString &smsPW)
{
    // Same order as the driver update: the id first, then both values against their rules.
    const QString n = whole(id);
    if (n.isEmpty())
        return QString();
    RequireFits(rules::SmsUser(), smsUN);
    RequireFits(rules::SmsPassword(), smsPW);
    return QStringLiteral("update partner set smsUN=") + q(smsUN) + QStringLiteral(", smsPW=") + q(smsPW)
           + QStringLiteral(" where id=") + n;
}

// ---- outside map ----------------------------------------------------------------------

QUrl OutsideMapUrl(const QString &base, double wy, double wx, const QString &opis, const QString &cas)
{
    // the link labels' rule: web addresses only, never a file or a program
    QUrl url = WebAddress(base);
    // WebAddress decides what base may be; anything it does not turn into a valid URL gives an
    // empty QUrl.
    if (!url.isValid())
        return QUrl();
    // The place reads "wy,wx(opis ob cas)" and is percent-encoded whole, so its commas,
    // parentheses and spaces become %2C, %28, %29 and %20.
    const QString place = formatFloat(wy) + QLatin1Char(',') + formatFloat(wx) + QLatin1Char('(') + opis
                          + QStringLiteral(" ob ") + cas + QLatin1Char(')');
    QString query = url.query(QUrl::FullyEncoded);
    // A query the base already has is kept, encoded as it stands, and the new parameters follow
    // after an &.
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(place))
             + QStringLiteral("&iwloc=A&hl=en");
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

} // namespace flotar
