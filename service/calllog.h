#pragma once
// One line per service call: time, operation, parameters, duration, outcome.
// Written to a file (appended) or to stderr.
#include <QFile>
#include <QMutex>
#include <QString>

namespace flotar::service {

class CallLog
{
public:
    // Empty path: stderr.
    explicit CallLog(const QString &path = QString());
    bool isOpen() const { return m_ok; }
    void write(const QString &operation, const QString &parameters, double milliseconds, const QString &outcome);

private:
    QMutex m_mutex;
    QFile m_file;
    bool m_ok = false;
};

} // namespace flotar::service
