/*
 * Turns cells into text through display masks. formatNumberMask splits the mask into a literal
 * prefix, a core of digit placeholders and a literal suffix, then builds the number's digits with
 * QString::number and applies the placeholders. formatDateTimeMask walks the mask in runs of one
 * letter. formatCell chooses between the two by the field's type and otherwise falls back to
 * cellToString.
 */
#include "displayformat.h"
#include "datasetvalues.h"

#include <cmath>

namespace flotar {

QString formatNumberMask(const QString &mask, double value)
{
    // NaN and infinities skip the mask.
    if (!std::isfinite(value))
        return QString::number(value);
    // Only the first section (before ";") is used: the program's masks have one.
    QString m = mask.section(QLatin1Char(';'), 0, 0);
    QString prefix, suffix, core;
    int i = 0;
    // The prefix is everything before the first of "#0,."; the core is the run of those characters
    // after it; the suffix is the rest and is copied as is.
    while (i < m.size() && !QStringLiteral("#0,.").contains(m[i]))
        prefix += m[i++];
    while (i < m.size() && QStringLiteral("#0,.").contains(m[i]))
        core += m[i++];
    suffix = m.mid(i);
    // A comma anywhere in the core turns on thousands groups.
    const bool groups = core.contains(QLatin1Char(','));
    core.remove(QLatin1Char(','));
    const int dot = core.indexOf(QLatin1Char('.'));
    const QString intPart = dot >= 0 ? core.left(dot) : core;
    const QString fracPart = dot >= 0 ? core.mid(dot + 1) : QString();
    // The count of '0's sets the minimum number of integer digits; '0's after the point set the
    // decimals always shown; all placeholders after the point set the most decimals shown.
    const int minInt = int(intPart.count(QLatin1Char('0')));
    const int minFrac = int(fracPart.count(QLatin1Char('0')));
    const int maxFrac = int(fracPart.size());

    // Example: ",##0.##" with 1234.5 gives groups on, minInt 1, minFrac 0, maxFrac 2; digits
    // "1234.50", fp trimmed to "5", ip grouped to "1,234", so the result is "1,234.5".
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString ip = digits.section(QLatin1Char('.'), 0, 0);
    QString fp = maxFrac > 0 ? digits.section(QLatin1Char('.'), 1, 1) : QString();
    while (fp.size() > minFrac && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // A mask with no '0' before the point drops a lone zero: "#.##" with 0.5 gives ".5".
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    // Groups are inserted from the right: "1234567" becomes "1234,567" at p = 4, then "1,234,567"
    // at p = 1.
    if (groups)
        for (int p = int(ip.size()) - 3; p > 0; p -= 3)
            ip.insert(p, QLatin1Char(','));
    QString out = ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    // "#.##" with 0 leaves both parts empty, and the result is "0".
    if (out.isEmpty())
        out = QStringLiteral("0");
    // The zero test runs after rounding, so -0.001 with ",##0.00" shows "0.00" and not "-0.00".
    const bool zero = out.count(QLatin1Char('0')) + out.count(QLatin1Char(',')) + out.count(QLatin1Char('.')) == out.size();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return prefix + out + suffix;
}

QString formatDateTimeMask(const QString &mask, const QDateTime &value)
{
    // An invalid date-time shows as empty text.
    if (!value.isValid())
        return QString();
    const QDate d = value.date();
    const QTime t = value.time();
    QString out;
    bool afterHour = false;
    int i = 0;
    // Counts how often the letter at i repeats, ignoring case; the whole run is then read as one
    // field.
    auto run = [&](QChar c) {
        int n = 0;
        while (i + n < mask.size() && mask[i + n].toLower() == c)
            ++n;
        return n;
    };
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, QLatin1Char('0')); };
    while (i < mask.size()) {
        const QChar c = mask[i].toLower();
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the mask.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = mask.indexOf(mask[i], i + 1);
            out += mask.mid(i + 1, (end < 0 ? mask.size() : end) - i - 1);
            i = end < 0 ? int(mask.size()) : end + 1;
            continue;
        }
        int n = run(c);
        if (c == QLatin1Char('d')) {
            out += n >= 2 ? pad(d.day(), 2) : QString::number(d.day());
        } else if (c == QLatin1Char('y')) {
            // "yyy" and "yyyy" give four digits; "y" and "yy" give the year mod 100 as two digits.
            out += n >= 3 ? pad(d.year(), 4) : pad(d.year() % 100, 2);
        } else if (c == QLatin1Char('m')) {
            // "m" means minutes only right after an hour run, directly or past ':' or ' ', as in
            // "hh:mm"; otherwise it means the month.
            if (afterHour)
                out += n >= 2 ? pad(t.minute(), 2) : QString::number(t.minute());
            else
                out += n >= 2 ? pad(d.month(), 2) : QString::number(d.month());
        } else if (c == QLatin1Char('h')) {
            out += n >= 2 ? pad(t.hour(), 2) : QString::number(t.hour());
            // Skipping the reset at the loop's end keeps afterHour set for the next run.
            afterHour = true;
            i += n;
            continue;
        } else if (c == QLatin1Char('n')) {
            out += n >= 2 ? pad(t.minute(), 2) : QString::number(t.minute());
        } else if (c == QLatin1Char('s')) {
            out += n >= 2 ? pad(t.second(), 2) : QString::number(t.second());
        } else if (c == QLatin1Char('z')) {
            out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
        } else {
            out += mask[i];
            n = 1;
            // ':' and ' ' keep the hour flag across the separator, while any other character or
            // run clears it, so in "mm.yyyy" the "m" is a month.
            if (c == QLatin1Char(':') || c == QLatin1Char(' '))
            {
                i += n;
                continue; // keeps "h:m" meaning minutes
            }
        }
        afterHour = false;
        i += n;
    }
    return out;
}

QString formatCell(const TFieldDef &def, const Cell &c, const QString &mask)
{
    if (isNull(c))
        return QString();
    if (mask.isEmpty())
        return cellToString(def, c);
    // Temporal cells hold milliseconds, which msToDateTime turns into a date-time for the mask.
    if (isTemporalType(def.type))
        return formatDateTimeMask(mask, msToDateTime(std::get<qint64>(c)));
    if (isNumericType(def.type))
        return formatNumberMask(mask, c.index() == 2 ? std::get<double>(c) : double(std::get<qint64>(c)));
    // Boolean, text and bytes ignore the mask.
    return cellToString(def, c);
}

} // namespace flotar
