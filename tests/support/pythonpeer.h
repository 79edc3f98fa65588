#pragma once
// A python3 program run beside a test (an HTTP server, an SMTP sink) on
// loopback: it prints its port first, and anything it prints later (a log of
// the requests it took) is collected. Stopped with the object. FLOTAR_PYTHON
// names the interpreter.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace testpeers {

class PythonPeer
{
public:
    // pattern: a regular expression whose first group is the port.
    bool start(const QStringList &args, const QString &pattern)
    {
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QStringLiteral(FLOTAR_PYTHON), QStringList{QStringLiteral("-u")} + args);
        if (!proc.waitForStarted(10000))
            return false;
        const QRegularExpression re(pattern);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60000) { // a ceiling for a busy machine
            proc.waitForReadyRead(200);
            output += QString::fromUtf8(proc.readAll());
            const auto m = re.match(output);
            if (m.hasMatch()) {
                port = m.captured(1).toUShort();
                return true;
            }
            if (proc.state() != QProcess::Running)
                return false;
        }
        return false;
    }
    // Everything printed so far, one entry per line.
    QStringList lines()
    {
        output += QString::fromUtf8(proc.readAll());
        return output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void stop()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.kill();
            proc.waitForFinished(5000);
        }
    }
    ~PythonPeer() { stop(); }

    QProcess proc;
    QString output;
    quint16 port = 0;
};

} // namespace testpeers
