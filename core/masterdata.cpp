#include "masterdata.h"

#include "clientdataset.h"
#include "datetime.h"
#include "numbers.h"
#include "sqltext.h"
#include "weblink.h"

#include <QStringList>

namespace flotar {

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
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? sqlNumber(n) : QString();
}

// The comma list's parts, blanks around them dropped, empty parts left out.
QStringList parts(const QString &list)
{
    QStringList out;
    for (const QString &p : list.split(QLatin1Char(',')))
        if (!p.trimmed().isEmpty())
            out << p.trimmed();
    return out;
}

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
    const QString id = whole(prtID);
    if (id.isEmpty())
        return QString();
    return QStringLiteral("select * from partner where id in (") + id + QLatin1Char(')');
}

QString VehicleDataQuery(const QString &deviceIds, int tip)
{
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
    return QStringLiteral("select * from poih where prtID=") + (id.isEmpty() ? QStringLiteral("-1") : id);
}

QString PoisQuery(const QString &prtId, const QString &groupId)
{
    const QString group = whole(groupId);
    if (group.isEmpty())
        return QString();
    const QString prt = whole(prtId);
    return QStringLiteral("select * from poi where prtID=") + (prt.isEmpty() ? QStringLiteral("-1") : prt)
           + QStringLiteral(" and groupID=") + group;
}

// ---- writes -------------------------------------------------------------------------

QString DeleteByIdStatement(const QString &table, const QString &id)
{
    const QString n = whole(id);
    if (n.isEmpty())
        return QString();
    return QStringLiteral("delete from ") + table + QStringLiteral("  where id=") + n;
}

QString CounterStatement(const TClientDataSet &ds, DataSetState state, const QDate &today)
{
    return vehicleDataStatement(ds, state, today, 1, "stevec");
}

QString FuelStatement(const TClientDataSet &ds, DataSetState state, const QDate &today)
{
    return vehicleDataStatement(ds, state, today, 2, "gorivo");
}

QString PoiGroupStatement(const TClientDataSet &ds, DataSetState state)
{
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
    for (const char *name : {"gkx", "gky", "wx", "wy"}) {
        TField *f = ds.FieldByName(QString::fromLatin1(name));
        if (f->AsString().isEmpty())
            f->SetAsString(QStringLiteral("0"));
    }
    TField *dist = ds.FieldByName(QStringLiteral("dist"));
    if (dist->AsString().isEmpty())
        dist->SetAsString(QStringLiteral("100"));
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
    auto value = [&ds](const char *f, bool numeric) { return numeric ? number(ds, f) : q(text(ds, f)); };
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
    const QString n = whole(id);
    if (n.isEmpty())
        return QString();
    return QStringLiteral(" update driverList set driverDescr=") + q(description) + QStringLiteral(",timeinput=")
           + q(now) + QStringLiteral(", ") + QStringLiteral(" emso=") + q(emso) + QStringLiteral(", uporabnik=")
           + q(defaultDevice) + QStringLiteral(" where id=") + n;
}

QString SmsAccountStatement(const QString &id, const QString &smsUN, const QString &smsPW)
{
    const QString n = whole(id);
    if (n.isEmpty())
        return QString();
    return QStringLiteral("update partner set smsUN=") + q(smsUN) + QStringLiteral(", smsPW=") + q(smsPW)
           + QStringLiteral(" where id=") + n;
}

// ---- outside map ----------------------------------------------------------------------

QUrl OutsideMapUrl(const QString &base, double wy, double wx, const QString &opis, const QString &cas)
{
    // the link labels' rule: web addresses only, never a file or a program
    QUrl url = WebAddress(base);
    if (!url.isValid())
        return QUrl();
    const QString place = formatFloat(wy) + QLatin1Char(',') + formatFloat(wx) + QLatin1Char('(') + opis
                          + QStringLiteral(" ob ") + cas + QLatin1Char(')');
    QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        query += QLatin1Char('&');
    query += QStringLiteral("q=") + QString::fromLatin1(QUrl::toPercentEncoding(place))
             + QStringLiteral("&iwloc=A&hl=en");
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

} // namespace flotar
