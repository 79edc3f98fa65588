/*
 * Turns doubles into text and back with "." as the decimal point, independent of the C locale.
 * formatFloat and formatNumberMask both start from std::to_chars digits and then place the point,
 * zeros and sign themselves; parseFloat checks every character before handing the text to strtod.
 */
#include "numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <string>

namespace flotar {

QString formatFloat(double value)
{
    // The special values get fixed words, so the text is never empty; zero, including -0, is just
    // "0".
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0)
        return QStringLiteral("0");

    // 15 significant digits: d.dddddddddddddde±x
    char buf[40];
    // the digits printf's "%.14e" gives, without its locale and format parsing
    const auto r = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::scientific, 14);
    *r.ptr = '\0';
    const bool negative = buf[0] == '-';
    const char *p = buf + (negative ? 1 : 0);
    std::string digits;
    digits += p[0];
    const char *q = p + 2; // skip "d."
    while (*q && *q != 'e')
        digits += *q++;
    // The exponent text after "e" carries its sign, as in "+03" or "-04", which atoi reads.
    const int exp10 = std::atoi(q + 1); // value = d.ddd x 10^exp10
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    const int e = exp10 + 1; // value = 0.dddd x 10^e

    std::string out = negative ? "-" : "";
    // Worked: 1234.5 gives digits "12345" and exp10 3, so e is 4 and the last branch writes
    // "1234.5"; 0.00015 gives e -3 and "0.00015"; 0.000015 gives e -4 and "1.5E-5".
    if (e > 15 || e < -3) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += 'E';
        out += std::to_string(exp10);
    } else if (e <= 0) {
        out += "0.";
        out.append(size_t(-e), '0');
        out += digits;
    } else if (size_t(e) >= digits.size()) {
        out += digits;
        out.append(size_t(e) - digits.size(), '0');
    } else {
        out += digits.substr(0, size_t(e));
        out += '.';
        out += digits.substr(size_t(e));
    }
    return QString::fromLatin1(out.c_str());
}

QString formatNumberMask(double value, const QString &mask)
{
    if (!std::isfinite(value))
        return formatFloat(value);
    const qsizetype dot = mask.indexOf(QLatin1Char('.'));
    const QString intMask = dot < 0 ? mask : mask.left(dot);
    const QString fracMask = dot < 0 ? QString() : mask.mid(dot + 1);
    // At least one whole digit, so values below 1 keep their "0" before the point even when the
    // mask has no "0" there.
    const int minInt = std::max<int>(1, int(intMask.count(QLatin1Char('0'))));
    const bool grouped = intMask.contains(QLatin1Char(','));
    const int minFrac = int(fracMask.count(QLatin1Char('0')));
    const int maxFrac = minFrac + int(fracMask.count(QLatin1Char('#')));

    // The shortest text that reads back as the value, rounded half away
    // from zero at maxFrac decimals: 2.5 gives 3, 46.05125 gives 46.0513.
    char buf[400];
    // Without a precision, to_chars writes the shortest fixed text that reads back as the value;
    // 400 bytes hold the largest double's 309 whole digits.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed);
    const std::string shortest(buf, r.ptr);
    const size_t point = shortest.find('.');
    std::string whole = shortest.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : shortest.substr(point + 1);
    if (int(frac.size()) > maxFrac) {
        const bool up = frac[size_t(maxFrac)] >= '5';
        frac.resize(size_t(maxFrac));
        if (up) {
            // A carry runs through whole and fraction together: 9.996 with "0.00" keeps "99",
            // turns "999" into "1000" and splits it into "10" and "00".
            std::string digits = whole + frac;
            int i = int(digits.size()) - 1;
            for (; i >= 0 && digits[size_t(i)] == '9'; --i)
                digits[size_t(i)] = '0';
            if (i < 0)
                digits.insert(0, 1, '1');
            else
                ++digits[size_t(i)];
            whole = digits.substr(0, digits.size() - frac.size());
            frac = digits.substr(whole.size());
        }
    }
    // Tested after rounding and before trimming, so -0.004 with "0.00" gives "0.00" without a
    // minus.
    const bool zero = (whole + frac).find_first_not_of('0') == std::string::npos;
    while (int(frac.size()) > minFrac && frac.back() == '0')
        frac.pop_back();
    if (int(frac.size()) < minFrac)
        frac.append(size_t(minFrac) - frac.size(), '0');
    if (int(whole.size()) < minInt)
        whole.insert(0, size_t(minInt) - whole.size(), '0');
    // Commas go in from the right every three digits: "1234567" becomes "1234,567", then
    // "1,234,567".
    if (grouped)
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(size_t(i), 1, ',');

    std::string out = value < 0 && !zero ? "-" : "";
    out += whole;
    if (!frac.empty())
        out += '.' + frac;
    return QString::fromLatin1(out.c_str());
}

// The character check turns away text strtod would also accept, such as "inf", "nan" or hex.
// strtod must then consume the whole text and give a finite value, so "1e999" fails; on failure 0
// is returned.
double parseFloat(const QString &text, bool *ok)
{
    const QByteArray s = text.trimmed().toLatin1();
    bool good = !s.isEmpty();
    for (char c : s)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            good = false;
    double v = 0;
    if (good) {
        char *end = nullptr;
        v = std::strtod(s.constData(), &end);
        good = end && *end == '\0' && std::isfinite(v);
    }
    if (ok)
        *ok = good;
    return good ? v : 0.0;
}

} // namespace flotar
