/*
 * Validates and assembles the efficiency and digital-input runs, and executes them against the
 * service. The rule functions hold function-local statics. The Refusal functions check a run's
 * values against these rules in a fixed order before anything is sent. The window builds the
 * parameters text and the statement from FactorText's output and packs them into an
 * IntervalRequest. A worker then calls ExecuteEfficiencyRequest or ExecuteDigitalInputRequest,
 * which may first ask the service to compute the day and then read its rows through the shared
 * query helper.
 */
#include "machineintervals.h"

#include "datetime.h"
#include "fieldrules.h"
#include "sqltext.h"
#include "utils.h"

#include <QRegularExpression>

#include <exception>

namespace flotar {

const FieldRule &IntervalDeviceRule()
{
    static const FieldRule rule = [] {
        FieldRule r = rules::ListedDevice();
        r.required = false; // none chosen yet: the run does nothing, or says so
        return r;
    }();
    return rule;
}

const FieldRule &IntervalDayRule()
{
    static const FieldRule rule =
        FieldRule::date("ruleIntervalDay", QStringLiteral("datum"), QDate(1950, 1, 1), QDate(2099, 12, 31));
    return rule;
}

const FieldRule &EfficiencyBreakRule()
{
    static const FieldRule rule = FieldRule::integer("ruleEfficiencyBreak", QStringLiteral("obrati"), 0, 100000);
    return rule;
}

const FieldRule &IntervalFactorRule()
{
    static const FieldRule rule = FieldRule::number("ruleIntervalFactor", QStringLiteral("faktor"), 0, 100000);
    return rule;
}

const FieldRule &EfficiencyCountRule()
{
    static const FieldRule rule = FieldRule::integer("ruleEfficiencyCount", QStringLiteral("N"), 1, 30);
    return rule;
}

namespace {

QString numberRefusal(const FieldRule &rule, double value)
{
    const RuleBreak b = CheckNumber(rule, value);
    // A RuleBreak that tests true means the value broke the rule, and only then is its text built.
    return b ? RefusalText(rule, b) : QString();
}

QString dayRefusal(const QDate &day)
{
    const RuleBreak b = CheckDay(IntervalDayRule(), day);
    return b ? RefusalText(IntervalDayRule(), b) : QString();
}

} // namespace

QString EfficiencyRefusal(const QString &device, const QDate &day, int prelom, double factor, int n)
{
    // Every check in the list is evaluated before the loop, then the first non-empty text in this
    // order is returned, so a bad device hides a bad day.
    for (const QString &why : {Refusal(IntervalDeviceRule(), device), dayRefusal(day),
                               numberRefusal(EfficiencyBreakRule(), prelom),
                               numberRefusal(IntervalFactorRule(), factor), numberRefusal(EfficiencyCountRule(), n)})
        if (!why.isEmpty())
            return why;
    return QString();
}

QString DigitalInputRefusal(const QString &device, const QDate &day, double factor)
{
    for (const QString &why : {Refusal(IntervalDeviceRule(), device), dayRefusal(day),
                               numberRefusal(IntervalFactorRule(), factor)})
        if (!why.isEmpty())
            return why;
    return QString();
}

QString FactorText(double factor)
{
    // QString::number ignores the locale, so 1.5 always gives "1.5000", never "1,5000".
    return QString::number(factor, 'f', 4);
}

QString EfficiencyParameters(int prelom, const QString &factor, int n, bool avg)
{
    // prelom 10, factor "1.0000", n 5 and avg true give
    // "prelom=10\r\nfaktor=1.0000\r\nn=5\r\navg=TRUE".
    return QStringLiteral("prelom=") + QString::number(prelom) + QStringLiteral("\r\nfaktor=") + factor
           + QStringLiteral("\r\nn=") + QString::number(n) + QStringLiteral("\r\navg=")
           + (avg ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

namespace {

QString intervals(const QString &table, const QString &device, const QDate &day, const QString &factor)
{
    // The factor text goes into the SQL unquoted, as the multiplier of dv, while device and day
    // are quoted; the trailing blanks let a caller append a further " and" clause.
    return QStringLiteral("select *, (konec-start) as trajanje, dv*") + factor + QStringLiteral(" as dvf from ") + table
           + QStringLiteral(" where uporabnik=") + sqlQuote(device) + QStringLiteral(" and datum=")
           + sqlQuote(formatDate(day)) + QStringLiteral("  ");
}

// err: the service's error text, kept by the caller for its message.
bool query(IntervalRequest &r, QString &err)
{
    err.clear();
    // The service reports failure only through err; on failure the partial reply is dropped and
    // the text is kept in queryError.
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
    // The input picks the table and the state picks the tip: input 1 with on reads in2 with tip=2.
    return intervals(input == 0 ? QStringLiteral(" in1 ") : QStringLiteral(" in2 "), device, day, factor)
           + (on ? QStringLiteral(" and tip=2") : QStringLiteral(" and tip=1"));
}

bool ExecuteEfficiencyRequest(IntervalRequest &r)
{
    QString err;
    try {
        // The computation runs only when asked for; a false answer without text still fails, with
        // a fixed message.
        if (r.compute && !r.call.service().GetEfektivnost(r.device, toDayCount(r.day), r.parameters, err)) {
            r.queryError = err.isEmpty() ? QStringLiteral("the computation failed") : err;
            return false;
        }
        return query(r, err);
    } catch (const std::exception &e) {
        // An unknown exception leaves queryError empty, so the fallback below fills it from err or
        // a fixed text.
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
        // The service counts inputs from 1, the request from 0.
        if (r.compute
            && !r.call.service().GetDigitalIN(r.device, toDayCount(r.day), QString::number(r.input + 1), QString(), err)) {
            r.queryError = err.isEmpty() ? QStringLiteral("the computation failed") : err;
            return false;
        }
        return query(r, err);
    } catch (const std::exception &e) {
        // Here an exception ends in error, not queryError, so the window shows this text instead
        // of the query-failure message.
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
    // CR LF, LF or CR each end a line, so params texts split alike whatever line ends they hold.
    const QStringList lines = params.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    return {GetListValue(lines, QStringLiteral("evh1"), QStringLiteral("vhod 1")),
            GetListValue(lines, QStringLiteral("evh2"), QStringLiteral("vhod 2"))};
}

} // namespace flotar
