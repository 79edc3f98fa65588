#include "machineintervals.h"

#include "datetime.h"
#include "sqltext.h"
#include "utils.h"

#include <QRegularExpression>

#include <exception>

namespace flotar {

QString FactorText(double factor)
{
    return QString::number(factor, 'f', 4);
}

QString EfficiencyParameters(int prelom, const QString &factor, int n, bool avg)
{
    return QStringLiteral("prelom=") + QString::number(prelom) + QStringLiteral("\r\nfaktor=") + factor
           + QStringLiteral("\r\nn=") + QString::number(n) + QStringLiteral("\r\navg=")
           + (avg ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

namespace {

QString intervals(const QString &table, const QString &device, const QDate &day, const QString &factor)
{
    return QStringLiteral("select *, (konec-start) as trajanje, dv*") + factor + QStringLiteral(" as dvf from ") + table
           + QStringLiteral(" where uporabnik=") + sqlQuote(device) + QStringLiteral(" and datum=")
           + sqlQuote(formatDate(day)) + QStringLiteral("  ");
}

// err: the service's error text, kept by the caller for its message.
bool query(IntervalRequest &r, QString &err)
{
    err.clear();
    r.call.service().GetSqlDataClt(r.call.accessCode, r.sql, r.reply, err);
    if (err.isEmpty())
        return true;
    r.queryError = err;
    r.reply.clear();
    return false;
}

} // namespace

QString EfficiencyStatement(const QString &device, const QDate &day, const QString &factor)
{
    return intervals(QStringLiteral("pst2"), device, day, factor);
}

QString DigitalInputStatement(const QString &device, const QDate &day, int input, bool on, const QString &factor)
{
    return intervals(input == 0 ? QStringLiteral(" in1 ") : QStringLiteral(" in2 "), device, day, factor)
           + (on ? QStringLiteral(" and tip=2") : QStringLiteral(" and tip=1"));
}

bool ExecuteEfficiencyRequest(IntervalRequest &r)
{
    QString err;
    try {
        if (r.compute && !r.call.service().GetEfektivnost(r.device, toDayCount(r.day), r.parameters, err)) {
            r.queryError = err.isEmpty() ? QStringLiteral("the computation failed") : err;
            return false;
        }
        return query(r, err);
    } catch (const std::exception &e) {
        r.queryError = QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (r.queryError.isEmpty())
        r.queryError = err.isEmpty() ? QStringLiteral("the request failed") : err;
    return false;
}

bool ExecuteDigitalInputRequest(IntervalRequest &r)
{
    QString err;
    try {
        if (r.compute
            && !r.call.service().GetDigitalIN(r.device, toDayCount(r.day), QString::number(r.input + 1), QString(), err)) {
            r.queryError = err.isEmpty() ? QStringLiteral("the computation failed") : err;
            return false;
        }
        return query(r, err);
    } catch (const std::exception &e) {
        r.error = QStringLiteral("Exception: ") + err + QStringLiteral(", msg:") + QString::fromUtf8(e.what());
    } catch (...) {
        r.error = QStringLiteral("Exception: ") + err + QStringLiteral(", msg:");
    }
    return false;
}

QColor EfficiencyRowColor(const QString &tip)
{
    if (tip == QLatin1String("0"))
        return QColor(0xFF, 0xD2, 0xD2);
    if (tip == QLatin1String("1"))
        return QColor(0xDD, 0xFF, 0xDD);
    if (tip == QLatin1String("2"))
        return QColor(0xA8, 0xFF, 0xA8);
    return QColor(Qt::white);
}

QStringList DigitalInputNames(const QString &params)
{
    const QStringList lines = params.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    return {GetListValue(lines, QStringLiteral("evh1"), QStringLiteral("vhod 1")),
            GetListValue(lines, QStringLiteral("evh2"), QStringLiteral("vhod 2"))};
}

} // namespace flotar
