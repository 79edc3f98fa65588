#include "calllog.h"

#include <QDateTime>
#include <QMutexLocker>

#include <cstdio>

namespace flotar::service {

CallLog::CallLog(const QString &path)
{
    if (path.isEmpty())
        m_ok = m_file.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    else {
        m_file.setFileName(path);
        m_ok = m_file.open(QIODevice::WriteOnly | QIODevice::Append);
    }
}

void CallLog::write(const QString &operation, const QString &parameters, double milliseconds, const QString &outcome)
{
    // One call at a time from here on: the local time is read through the C
    // library's time zone state, which connection threads would share.
    QMutexLocker l(&m_mutex);
    QString params = parameters;
    params.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    if (params.size() > 2000)
        params = params.left(2000) + QStringLiteral("...");
    const QString line = QStringLiteral("%1 %2 %3 ms=%4 -> %5\n")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                                  operation, params, QString::number(milliseconds, 'f', 1), outcome);
    if (m_ok) {
        m_file.write(line.toUtf8());
        m_file.flush();
    }
}

} // namespace flotar::service
