/*
 * Text helpers, a guard before a file is overwritten and a coordinate conversion, with no state
 * between them. SplitLines feeds GetTextValue, and GetListValue does the same look-up on a list
 * already split. CheckFileWritable uses FileAttrLetters and SetFileAttrLetters, asking through the
 * caller's ConfirmAsker before it makes a read-only file writable and then trying to open it.
 */
#include "utils.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace flotar {

bool ReplaceAll(const QString &oldText, const QString &newText, QString &s)
{
    if (oldText == newText || oldText.isEmpty())
        return true;
    // One pass, never rescanning inserted text: a new text that contains the
    // old one (doubling a quote, "a" -> "aa") must not grow without end.
    s.replace(oldText, newText);
    return true;
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // CR LF counts as one line end, so the LF is skipped instead of closing a second, empty
        // line: "a\r\nb" gives "a", "b", while "a\n\rb" gives "a", "", "b".
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString GetTextValue(const QString &text, const QString &name, const QString &def)
{
    QString result = def;
    for (const QString &line : SplitLines(text)) {
        if (line.size() < name.size() || QStringView(line).left(name.size()) != name)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            result = line.mid(eq + 1);
        // The loop stops at the first line that starts with name even when that line has no "=",
        // so a later line with a value is never reached and def comes back.
        break;
    }
    return result.isEmpty() ? def : result;
}

QString GetListValue(const QStringList &list, const QString &name, const QString &def)
{
    const QString wanted = name + QLatin1Char('=');
    QString result = def;
    for (const QString &line : list) {
        if (line.size() < wanted.size() || QStringView(line).left(wanted.size()).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        // The first "=" lies within the matched name + "=" start, at its end at the latest, so
        // "AN1=5" looked up as "an1" gives "5".
        result = line.mid(line.indexOf(QLatin1Char('=')) + 1);
        break;
    }
    return result.isEmpty() ? def : result;
}

void SplitBySemicolon(const QString &text, QStringList &list)
{
    if (text.isEmpty())
        return;
    list.clear();
    qsizetype start = 0;
    qsizetype p;
    // "a;;b;" gives "a", "", "b": each ";" closes the part before it, and the last one leaves
    // start at the text's end, so no empty part follows.
    while ((p = text.indexOf(QLatin1Char(';'), start)) >= 0) {
        list << text.mid(start, p - start);
        start = p + 1;
    }
    if (start < text.size())
        list << text.mid(start);
}

bool FileAttrLetters(const QString &fileName, QChar letter, QString *letters)
{
    QString out;
    const QFileInfo fi(fileName);
    if (!fileName.isEmpty() && fi.exists()) {
        if (fi.isDir())
            out += QLatin1Char('D');
        if (fi.fileName().startsWith(QLatin1Char('.')))
            out += QLatin1Char('H');
        const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
        // A file owned by another user with mode 644 has a write bit set, but this process cannot
        // write it, so it still gets "R".
        if (!(fi.permissions() & anyWrite) || !fi.isWritable())
            out += QLatin1Char('R');
    }
    if (letters)
        *letters = out;
    return out.contains(letter.toUpper());
}

void SetFileAttrLetters(const QString &fileName, const QString &letters)
{
    Q_UNUSED(letters); // read-only is never set; nothing else can be changed here
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    // Only the owner's write bit is added to the permissions the file already has; when that
    // fails, the open test in CheckFileWritable still answers true.
    QFile::setPermissions(fileName, QFile::permissions(fileName) | QFileDevice::WriteOwner);
}

bool CheckFileWritable(const QString &fileName, const ConfirmAsker &ask)
{
    const bool exists = !fileName.isEmpty() && QFileInfo::exists(fileName);
    QString letters;
    if (exists && FileAttrLetters(fileName, QLatin1Char('R'), &letters)) {
        const QString question = fileName + QStringLiteral(" is a READ-ONLY file.") + QStringLiteral("\r\n")
                                 + QStringLiteral("Do you wish to clear the READ-ONLY flag???");
        if (!ask || !ask(question))
            return true;
        SetFileAttrLetters(fileName, QString(letters).remove(QLatin1Char('R')));
    }
    if (!exists)
        return true;
    QFile f(fileName);
    // ExistingOnly keeps the test from creating the file, and opening for reading and writing
    // leaves its content as it was.
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return true;
    f.close();
    return false;
}

bool Wgs84ToGaussKrueger(long double latitude, long double longitude, long double /*height*/,
                         qint32 &easting, qint32 &northing)
{
    using LD = long double;
    easting = 0;
    northing = 0;
    if (!std::isfinite(latitude) || !std::isfinite(longitude))
        return false;

    // The grid values everybody holds were computed with this pi, not the exact one.
    const LD pi = 3.14159265358979L;
    const LD fi = latitude * pi / 180;
    const LD la = longitude * pi / 180;

    // WGS84 geodetic -> cartesian, shifted to the Bessel datum.
    const LD a = 6378137.0L;
    const LD b = 6356752.314L;
    LD e2 = (a * a - b * b) / (a * a);
    const LD sfi = std::sin(fi);
    const LD n = a / std::sqrt(1 - e2 * sfi * sfi);
    const LD h = 100.0L;
    const LD x = std::cos(fi) * (n + h) * std::cos(la) - 667.9L;
    const LD y = std::cos(fi) * (n + h) * std::sin(la) + 204.8L;
    const LD z = ((b * b) / (a * a) * n + h) * std::sin(fi) - 472.2L;

    // Cartesian -> Bessel 1841 geodetic.
    const LD A = 6377397.155L;
    const LD B = 6356078.963L;
    e2 = (A * A - B * B) / (A * A);
    const LD ep2 = (A * A - B * B) / (B * B);
    const LD p = std::sqrt(x * x + y * y);
    const LD th = std::atan((z * A) / (p * B));
    const LD sth = std::sin(th);
    const LD cth = std::cos(th);
    const LD fiB = std::atan((z + ep2 * B * sth * sth * sth) / (p - e2 * A * cth * cth * cth));
    // atan(y / x) gives the right angle only while x is positive, which is why the result holds
    // just for longitudes between -90 and 90.
    const LD laBdeg = std::atan(y / x) * 180 / pi;

    // Gauss-Krueger projection about the 15th meridian.
    const LD l = (laBdeg - 15) * pi / 180;
    const LD sfiB = std::sin(fiB);
    const LD cfiB = std::cos(fiB);
    const LD nB = A / std::sqrt(1 - e2 * sfiB * sfiB);
    const LD m = (1.00503730604008L * fiB - std::sin(2 * fiB) * (0.00504784922649075L / 2)) * (1 - e2) * A;
    const LD north = 0.9999L * (m + cfiB * sfiB * (l * l / 2) * nB);
    // A point whose Bessel longitude is exactly 15 degrees has l = 0 and gets an easting of
    // exactly 5500000.
    const LD east = 0.9999L * (cfiB * l * nB) + 500000 + 5000000;

    const LD lo = std::numeric_limits<qint32>::min();
    const LD hi = std::numeric_limits<qint32>::max();
    const LD te = std::trunc(east);
    const LD tn = std::trunc(north);
    // The range test comes before the casts because converting an out-of-range long double to
    // qint32 is undefined; truncation goes toward zero, so 5500000.9 gives 5500000 and -3.7 gives
    // -3.
    if (!std::isfinite(te) || !std::isfinite(tn) || te < lo || te > hi || tn < lo || tn > hi)
        return false;
    easting = qint32(te);
    northing = qint32(tn);
    return true;
}

} // namespace flotar
