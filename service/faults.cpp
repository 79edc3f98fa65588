/*
 * Turns rule texts into FaultRule values and keeps them in one list guarded by m_mutex. take()
 * hands each call copies of the rules that match it, counting down and removing those with a
 * limit. Delay and hold copies then block their caller on one of two Gate objects. A wait ends
 * after its milliseconds or at the gate's next release. endDelays() and endHolds() first drop the
 * rules of their kind and then release the gate. Each copy records the gate's round at take time,
 * so a release that falls between take() and the wait still ends that wait at once.
 */
#include "faults.h"

#include <QMutexLocker>

#include <algorithm>

namespace flotar::service {

// Splits at the first colon into OP and the rest, then cuts a trailing @COUNT found by the last
// '@'. For example, "ExecSQL:code=7@1" gives operation "ExecSQL", kind ExecCode, number 7 and
// remaining 1. Any '@' in a text must therefore be followed by a count, or the parse fails.
bool FaultPlan::parse(const QString &spec, FaultRule &rule, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("fault '%1': %2").arg(spec, why);
        return false;
    };
    const int colon = spec.indexOf(QLatin1Char(':'));
    // A colon at the very start means an empty operation, and it is refused like a missing colon.
    if (colon <= 0)
        return fail(QStringLiteral("expected OP:KIND"));
    // The rule is reset so nothing is left from an earlier use; remaining stays -1 (for ever)
    // unless a count is given.
    rule = FaultRule();
    QString op = spec.left(colon).trimmed();
    const int tilde = op.indexOf(QLatin1Char('~'));
    // The SQL part is everything after the first '~' of the operation, untrimmed.
    if (tilde >= 0) {
        rule.sqlContains = op.mid(tilde + 1);
        op = op.left(tilde);
    }
    rule.operation = op;
    QString rest = spec.mid(colon + 1);
    const int at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        bool ok = false;
        rule.remaining = rest.mid(at + 1).toInt(&ok);
        if (!ok || rule.remaining < 1)
            return fail(QStringLiteral("the count after @ must be a positive number"));
        rest = rest.left(at);
    }
    // Only the first '=' splits kind from argument, so an error text may hold further '=' signs.
    const int eq = rest.indexOf(QLatin1Char('='));
    const QString kind = (eq < 0 ? rest : rest.left(eq)).trimmed().toLower();
    const QString arg = eq < 0 ? QString() : rest.mid(eq + 1);
    bool ok = true;
    if (kind == QLatin1String("delay") || kind == QLatin1String("hold")) {
        rule.kind = kind == QLatin1String("delay") ? FaultKind::Delay : FaultKind::Hold;
        rule.number = arg.toInt(&ok);
        ok = ok && rule.number >= 0;
    } else if (kind == QLatin1String("error")) {
        rule.kind = FaultKind::ErrorText;
        rule.text = arg.isEmpty() ? QStringLiteral("Injected error") : arg;
    } else if (kind == QLatin1String("exception")) {
        rule.kind = FaultKind::Exception;
        rule.text = arg.isEmpty() ? QStringLiteral("Injected exception") : arg;
    } else if (kind == QLatin1String("short")) {
        rule.kind = FaultKind::ShortReply;
        // "short" with no argument means a reply of zero bytes.
        rule.number = arg.isEmpty() ? 0 : arg.toInt(&ok);
        ok = ok && rule.number >= 0 && rule.number <= 3;
    } else if (kind == QLatin1String("code")) {
        rule.kind = FaultKind::ExecCode;
        // Any integer is accepted here, negative ones too.
        rule.number = arg.toInt(&ok);
    } else if (kind == QLatin1String("drop")) {
        rule.kind = FaultKind::Drop;
    } else {
        return fail(QStringLiteral("unknown kind '%1'").arg(kind));
    }
    // The kinds that never set ok leave it true.
    if (!ok)
        return fail(QStringLiteral("bad argument '%1'").arg(arg));
    return true;
}

bool FaultPlan::add(const QString &spec, QString *error)
{
    FaultRule r;
    if (!parse(spec, r, error))
        return false;
    add(r);
    return true;
}

void FaultPlan::add(const FaultRule &rule)
{
    QMutexLocker l(&m_mutex);
    m_rules.append(rule);
}

void FaultPlan::clear()
{
    QMutexLocker l(&m_mutex);
    m_rules.clear();
}

bool FaultPlan::isEmpty() const
{
    QMutexLocker l(&m_mutex);
    return m_rules.isEmpty();
}

// A rule whose remaining is -1 is never counted down. One with a count leaves the list when it
// reaches zero, and i is not advanced after removeAt, so the rule that moves into slot i is still
// checked.
QVector<FaultRule> FaultPlan::take(const QString &operation, const QString &sql)
{
    QVector<FaultRule> out;
    std::function<void()> after;
    {
        QMutexLocker l(&m_mutex);
        // Read under m_mutex: endDelays()/endHolds() drop the rules under it
        // before they release, so a rule taken here is released after this.
        const quint64 delayRound = m_delays.round();
        const quint64 holdRound = m_holds.round();
        for (int i = 0; i < m_rules.size();) {
            FaultRule &r = m_rules[i];
            const bool opMatch =
                r.operation == QLatin1String("*") || r.operation.compare(operation, Qt::CaseInsensitive) == 0;
            const bool sqlMatch = r.sqlContains.isEmpty() || sql.contains(r.sqlContains, Qt::CaseInsensitive);
            if (opMatch && sqlMatch) {
                out.append(r);
                // Each copy carries the round of the gate it would wait on. Kinds other than Hold
                // get the delay gate's round.
                out.back().takenInRound = r.kind == FaultKind::Hold ? holdRound : delayRound;
                if (r.remaining > 0 && --r.remaining == 0) {
                    m_rules.removeAt(i);
                    continue;
                }
            }
            ++i;
        }
        // The hook is copied under the lock and run after the lock is let go, so a hook that calls
        // back into the plan cannot block on m_mutex.
        after = m_afterTake;
    }
    if (after)
        after();
    return out;
}

void FaultPlan::setAfterTake(std::function<void()> hook)
{
    QMutexLocker l(&m_mutex);
    m_afterTake = std::move(hook);
}

// If a release has happened since `since`, the predicate is already true and the call returns at
// once. m_waiting counts the callers inside, which is what held() reports.
void FaultPlan::Gate::wait(int ms, quint64 since)
{
    std::unique_lock<std::mutex> l(m_mutex);
    ++m_waiting;
    m_released.wait_for(l, std::chrono::milliseconds(ms), [&] { return since != m_round; });
    --m_waiting;
}

quint64 FaultPlan::Gate::round() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_round;
}

// The round moves under the mutex and the notify comes after unlocking. Every waiter whose `since`
// now differs wakes up.
void FaultPlan::Gate::release()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        ++m_round;
    }
    m_released.notify_all();
}

int FaultPlan::Gate::waiting() const
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_waiting;
}

void FaultPlan::dropRules(FaultKind kind)
{
    QMutexLocker l(&m_mutex);
    m_rules.erase(std::remove_if(m_rules.begin(), m_rules.end(), [kind](const FaultRule &r) { return r.kind == kind; }),
                  m_rules.end());
}

void FaultPlan::delay(const FaultRule &rule)
{
    m_delays.wait(rule.number, rule.takenInRound);
}

// The rules go before the release, so no call can take a delay rule after this release and then
// wait out its full time.
void FaultPlan::endDelays()
{
    dropRules(FaultKind::Delay);
    m_delays.release();
}

void FaultPlan::hold(const FaultRule &rule)
{
    m_holds.wait(rule.number, rule.takenInRound);
}

void FaultPlan::endHolds()
{
    dropRules(FaultKind::Hold);
    m_holds.release();
}

int FaultPlan::held() const
{
    return m_holds.waiting();
}

} // namespace flotar::service
