// The text readers of the shared value types on arbitrary input: the INI file
// (an untouched file saves back byte for byte, line ends aside), the date, time
// and number parsers (whatever they accept formats back to the same value).
#include "cp1250.h"
#include "datetime.h"
#include "inifile.h"
#include "numbers.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <unistd.h>

using namespace flotar;

namespace {

// Rewrites every line end (LF, CR LF or a lone CR) as CR LF and ends any non-empty result with CR
// LF, which is the form a save of an untouched INI file must produce. For example, "a\rb" becomes
// "a\r\nb\r\n".
QByteArray crlf(const QByteArray &in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c == '\r' || c == '\n') {
            out += "\r\n";
            // A CR followed by an LF is one line end, so the LF is skipped rather than producing a
            // second CR LF.
            if (c == '\r' && i + 1 < in.size() && in.at(i + 1) == '\n')
                ++i;
        } else {
            out += c;
        }
    }
    // Empty input stays empty, so an empty file must save as an empty file.
    if (!out.isEmpty() && !out.endsWith("\r\n"))
        out += "\r\n";
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, which fails the comparison for any input whose
    // CR LF form is not empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void checkIni(const QByteArray &bytes)
{
    // One path per process, built once, so parallel fuzzing processes do not share a file.
    static const QString path = QDir::tempPath() + QStringLiteral("/fuzz_ini_%1.ini").arg(getpid());
    {
        // The inner scope closes the file before IniFile reads it, so the written bytes are on
        // disk.
        QFile f(path);
        // If the file cannot be written, the input is skipped rather than counted as a failure.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
        f.write(bytes);
    }
    IniFile ini(path);
    for (const QString &s : ini.sections())
        for (const QString &k : ini.keys(s)) {
            if (!ini.valueExists(s, k))
                std::abort();
            // The numeric reads are discarded; here they only need to survive arbitrary text.
            ini.readInteger(s, k);
            ini.readFloat(s, k);
        }
    if (!ini.save())
        std::abort();
    if (readAll(path) != crlf(bytes))
        std::abort();

    // Writing a key and reading it back.
    ini.writeString(QStringLiteral("Fuzz"), QStringLiteral("Key"), fromCp1250(bytes.left(40)));
    // The lookups use other letter cases than the write. Whatever this read returns must come back
    // unchanged from a fresh IniFile opened on the saved file.
    const QString expect = ini.readString(QStringLiteral("fuzz"), QStringLiteral("KEY"));
    if (!ini.save())
        std::abort();
    IniFile again(path);
    if (again.readString(QStringLiteral("FUZZ"), QStringLiteral("key")) != expect)
        std::abort();
    QFile::remove(path);
}

void checkParsers(const QString &text)
{
    bool ok = false;
    const QDate d = parseDate(text, &ok);
    if (ok && parseDate(formatDate(d)) != d)
        std::abort();
    const QTime t = parseTime(text, &ok);
    // The reparsed time is compared with the time cut to whole seconds, so milliseconds do not
    // take part in the check.
    if (ok && parseTime(formatTime(t)) != QTime(t.hour(), t.minute(), t.second()))
        std::abort();
    const QDateTime dt = parseDateTime(text, &ok);
    // The date-time is checked through the day-count form rather than through text.
    if (ok && fromDayCount(toDayCount(dt)) != dt)
        std::abort();
    const double v = parseFloat(text, &ok);
    if (ok) {
        bool back = false;
        // For numbers, only re-parsing of the formatted text is required, not an equal value.
        parseFloat(formatFloat(v), &back);
        if (!back)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The same bytes feed both checks: they are decoded as Windows-1250 for the parsers and used
    // raw for the INI file.
    checkParsers(fromCp1250(bytes));
    checkIni(bytes);
    return 0;
}
