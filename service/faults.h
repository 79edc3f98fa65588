#pragma once
// Fault injection for tests and demos: rules that make chosen operations
// answer late, with an error, with an exception, with a reply of 3 bytes or
// less, with a given ExecSQL code, or lose the connection half-way through the
// reply. A delay waits before the call runs; a hold runs the call and keeps
// its answer back, so the answer tells of the data as it was before whatever
// other calls change meanwhile.
//
// Rule text: OP[~SQLPART]:KIND[=ARG][@COUNT]
//   OP       operation name or "*"; ~SQLPART limits it to statements containing SQLPART
//   KIND     delay=MS | hold=MS | error=TEXT | exception=TEXT | short=BYTES(0-3) | code=N | drop
//   @COUNT   how many calls it applies to (default: every call)
// e.g. "GetSqlDataClt:delay=1500", "ExecSQL:code=7@1", "*:drop@1",
//      "GetSqlDataClt~loggps:error=Timeout expired".
#include <QMutex>
#include <QString>
#include <QVector>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace flotar::service {

enum class FaultKind { Delay, Hold, ErrorText, Exception, ShortReply, ExecCode, Drop };

struct FaultRule
{
    QString operation;    // "*" for every operation
    QString sqlContains;  // empty: any
    FaultKind kind = FaultKind::Delay;
    int number = 0;       // delay or hold ms, reply bytes, ExecSQL code
    QString text;         // error or exception text
    int remaining = -1;   // calls left; -1 for ever
    // Set by take(): the release round of the rule's gate when the call took
    // it, so a release between the take and the wait still ends the wait.
    quint64 takenInRound = 0;
};

class FaultPlan
{
public:
    bool add(const QString &spec, QString *error = nullptr);
    void add(const FaultRule &rule);
    void clear();
    bool isEmpty() const;
    // The rules that apply to this call (their counts are used up).
    QVector<FaultRule> take(const QString &operation, const QString &sql);
    // A delay rule taken by take(): waits its ms, or until endDelays() (also
    // one called after the take, before the wait began).
    void delay(const FaultRule &rule);
    // Every delay under way or taken ends now, and delay rules not yet used
    // go (a stopping server; a test that lets a late answer go when it
    // chooses).
    void endDelays();
    // A hold rule taken by take(), after the call has run: waits its ms, or
    // until endHolds() (also one called since the take).
    void hold(const FaultRule &rule);
    // Every answer held or about to be held goes, and hold rules not yet
    // used go.
    void endHolds();
    // Answers held at this moment (a test waits for its call to have run).
    int held() const;

    static bool parse(const QString &spec, FaultRule &rule, QString *error);

    // Runs in the calling thread after every take() (tests: widens the gap
    // between taking a rule and its wait).
    void setAfterTake(std::function<void()> hook);

private:
    // A wait that ends after its time or when released, whichever is first;
    // release ends every wait under way (a standard condition variable, which
    // the thread checker follows).
    class Gate
    {
    public:
        // Until ms have passed or a release after round `since`.
        void wait(int ms, quint64 since);
        void release();
        quint64 round() const;
        int waiting() const;

    private:
        mutable std::mutex m_mutex;
        std::condition_variable m_released;
        quint64 m_round = 0; // counts release(); under m_mutex
        int m_waiting = 0;   // under m_mutex
    };
    void dropRules(FaultKind kind);

    mutable QMutex m_mutex;
    QVector<FaultRule> m_rules;
    Gate m_delays;
    Gate m_holds;
    std::function<void()> m_afterTake; // under m_mutex
};

} // namespace flotar::service
