/*
 * Reads a device's settings from two key=value texts, params and smsparams, into DeviceParams, and
 * writes them back. Parsing joins the two texts into one list of lines and walks a table of
 * readers. Each reader pairs a key with a default text and a typed target; a value that does not
 * convert is logged and the default is converted in its place. Writing first holds every value the
 * user sets to its FieldRule and stops on the first refusal. It then builds each text's own lines
 * and appends the old lines whose keys it did not write, so keys it does not know survive a save.
 */
#include "deviceparams.h"

#include "datetime.h"
#include "debuglog.h"
#include "fieldrules.h"
#include "numbers.h"
#include "utils.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

namespace flotar {

namespace {

// Joins the two texts for parsing and ends every written line.
const QString kCrLf = QStringLiteral("\r\n");

// Switch tests: any value but "0" is on, or only "1" is on.
enum class Test { NonZero, One };

// A bool target together with the test that turns its text into on or off.
struct Switch
{
    bool *target;
    Test test;
};

using Target = std::variant<QString *, int *, double *, QTime *, Switch>;

// One key to read, the text used when the key's value does not convert, and where the converted
// value goes.
struct Reader
{
    QString key;
    QString def;
    Target target;
};

// Fails only for the int, double and time targets; text and switch targets take any text. A failed
// conversion leaves the target as it was.
bool convert(const QString &text, const Target &target)
{
    bool ok = true;
    if (auto *s = std::get_if<QString *>(&target)) {
        **s = text;
    } else if (auto *i = std::get_if<int *>(&target)) {
        // Blanks around the number are dropped before toInt, so " 5" reads as 5.
        const int v = text.trimmed().toInt(&ok);
        if (ok)
            **i = v;
    } else if (auto *d = std::get_if<double *>(&target)) {
        const double v = parseFloat(text, &ok);
        if (ok)
            **d = v;
    } else if (auto *t = std::get_if<QTime *>(&target)) {
        const QTime v = parseTime(text, &ok);
        if (ok)
            **t = QTime(v.hour(), v.minute(), v.second());
    } else {
        const Switch &sw = std::get<Switch>(target);
        *sw.target = sw.test == Test::One ? text == QLatin1String("1") : text != QLatin1String("0");
    }
    return ok;
}

// The keys in the order the parser reads them. calvh and calval come twice:
// the second reading, with the default 0, decides.
std::vector<Reader> readers(DeviceParams &p)
{
    // Each target points into p, so the returned list is only usable while p lives.
    std::vector<Reader> r;
    auto add = [&r](const QString &key, const QString &def, Target target) { r.push_back({key, def, target}); };
    const QString zero = QStringLiteral("0");
    add(QStringLiteral("ancnt"), QStringLiteral("1"), &p.ancnt);
    add(QStringLiteral("an1"), QStringLiteral("višina"), &p.an1);
    add(QStringLiteral("anf1"), QStringLiteral("1"), &p.anf1);
    add(QStringLiteral("anem1"), QStringLiteral("m"), &p.anem1);
    add(QStringLiteral("an2"), QStringLiteral("višina"), &p.an2);
    add(QStringLiteral("anf2"), QStringLiteral("1"), &p.anf2);
    add(QStringLiteral("anem2"), QStringLiteral("m"), &p.anem2);
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("cvh%1").arg(i + 1), zero, Switch{&p.cvh[size_t(i)], Test::NonZero});
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("ciz%1").arg(i + 1), zero, Switch{&p.ciz[size_t(i)], Test::NonZero});
    add(QStringLiteral("cbar"), zero, Switch{&p.cbar, Test::NonZero});
    add(QStringLiteral("cfirstmoveemail"), zero, Switch{&p.cfirstmoveemail, Test::NonZero});
    add(QStringLiteral("cfirstmovesms"), zero, Switch{&p.cfirstmovesms, Test::NonZero});
    add(QStringLiteral("calvh"), QStringLiteral("1"), &p.calvh);
    add(QStringLiteral("calval"), QStringLiteral("1"), &p.calval);
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("evh%1").arg(i + 1), QString(), &p.evh[size_t(i)]);
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("eiz%1").arg(i + 1), QString(), &p.eiz[size_t(i)]);
    add(QStringLiteral("color"), QStringLiteral("65535"), &p.color);
    add(QStringLiteral("colorf"), zero, &p.colorf);
    for (int day = 0; day < 7; ++day)
        for (int col = 0; col < 4; ++col)
            add(QStringLiteral("t%1%2").arg(day).arg(col + 1), QStringLiteral("00:00"), &p.t[size_t(day)][size_t(col)]);
    add(QStringLiteral("aod"), QStringLiteral("36526"), &p.aod);
    add(QStringLiteral("ado"), QStringLiteral("36526"), &p.ado);
    for (int day = 0; day < 7; ++day)
        add(QString::number(day), zero, Switch{&p.days[size_t(day)], Test::One});
    add(QStringLiteral("aodc"), zero, Switch{&p.aodc, Test::One});
    add(QStringLiteral("adoc"), zero, Switch{&p.adoc, Test::One});
    add(QStringLiteral("atel"), QString(), &p.atel);
    add(QStringLiteral("aemail"), QString(), &p.aemail);
    add(QStringLiteral("cal"), zero, Switch{&p.cal, Test::One});
    add(QStringLiteral("calvh"), zero, &p.calvh);
    add(QStringLiteral("calval"), zero, &p.calval);
    // Each of these is read with the default "0" and only "1" counts as on.
    const std::pair<const char *, bool *> ones[] = {
        {"calsms", &p.calsms}, {"calemail", &p.calemail}, {"cmove", &p.cmove}, {"cmovesms", &p.cmovesms},
        {"cmoveemail", &p.cmoveemail}, {"cover", &p.cover}, {"coveremail", &p.coveremail}, {"coversms", &p.coversms},
    };
    for (const auto &[key, target] : ones)
        add(QString::fromLatin1(key), zero, Switch{target, Test::One});
    add(QStringLiteral("coverspeed"), zero, &p.coverspeed);
    add(QStringLiteral("cgeoa"), zero, &p.cgeoa);
    add(QStringLiteral("cgeof"), zero, &p.cgeof);
    add(QStringLiteral("cgeowx"), zero, &p.cgeowx);
    add(QStringLiteral("cgeowy"), zero, &p.cgeowy);
    add(QStringLiteral("cgeod"), zero, &p.cgeod);
    add(QStringLiteral("cgeo"), zero, Switch{&p.cgeo, Test::One});
    add(QStringLiteral("cgeosms"), zero, Switch{&p.cgeosms, Test::One});
    add(QStringLiteral("cgeoemail"), zero, Switch{&p.cgeoemail, Test::One});
    return r;
}

QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A value line's text: the key's "=" ends the key, a line break the line.
FieldRule paramText(const char *name, const QString &caption)
{
    // Each caller adds its own further limits to this shared base rule.
    return FieldRule::text(name, caption, 0).without(QStringLiteral("="));
}

// A geofence edit's text as the writer stores it (its rule already held).
QString geofenceNumber(const QString &text)
{
    // A blank field is stored as "0"; anything else is parsed and formatted again, so the stored
    // number has one spelling whatever blanks or form the user typed.
    return text.trimmed().isEmpty() ? QStringLiteral("0") : formatFloat(parseFloat(text));
}

// The first of a build's refusals.
class Refusals
{
public:
    // Keeps only the first refusal. Once one is held, later calls skip their checks entirely.
    void text(const FieldRule &rule, const QString &value)
    {
        if (m_first.isEmpty())
            m_first = Refusal(rule, value);
    }
    void number(const FieldRule &rule, double value)
    {
        if (m_first.isEmpty())
            m_first = RefusalText(rule, CheckNumber(rule, value));
    }
    void day(const FieldRule &rule, int dayNumber)
    {
        // The day number is turned into a date before the date rule checks it.
        if (m_first.isEmpty())
            m_first = RefusalText(rule, CheckDay(rule, fromDayCount(dayNumber).date()));
    }
    const QString &first() const { return m_first; }

private:
    QString m_first;
};

using Lines = std::vector<std::pair<QString, QString>>;

QString keyOf(const QString &line)
{
    // The key is the text before the first "=", or the whole line when there is none, lowercased:
    // "ANF1=2" gives "anf1". An old line with any casing of an own key is therefore dropped.
    const int eq = line.indexOf(QLatin1Char('='));
    return (eq < 0 ? line : line.left(eq)).toLower();
}

// Own lines, then the old lines whose key is not among own (of both texts).
QString assemble(const Lines &own, const QSet<QString> &ownKeys, const QString &old)
{
    QString text;
    for (const auto &[key, value] : own)
        text += key + QLatin1Char('=') + value + kCrLf;
    // Every break style splits the old text. Empty lines, such as the one after a final CR LF, are
    // dropped rather than written again.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    for (const QString &line : old.split(lineBreak)) {
        if (!line.isEmpty() && !ownKeys.contains(keyOf(line)))
            text += line + kCrLf;
    }
    return text;
}

} // namespace

DeviceParams::DeviceParams()
{
    // Each interval starts at 00:00, the same value as the readers' default.
    for (auto &day : t)
        day.fill(QTime(0, 0));
}

QStringList DeviceParamLines(const QString &params, const QString &smsparams)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    // The CR LF between the texts keeps the last line of params and the first line of smsparams
    // apart when params has no final break.
    return (params + kCrLf + smsparams).split(lineBreak);
}

DeviceParams ParseDeviceParams(const QStringList &lines)
{
    DeviceParams p;
    // The readers run in table order, so for a key listed twice, the later reading overwrites the
    // earlier one.
    for (const Reader &r : readers(p)) {
        const QString value = GetListValue(lines, r.key, r.def);
        if (!convert(value, r.target)) {
            WriteDebugLog(QStringLiteral(" flotar.params. ") + r.key + QStringLiteral("=") + value
                          + QStringLiteral(" is no value; the default ") + r.def + QStringLiteral(" applies"));
            // The default is converted in place of the refused value; its own result is not
            // checked.
            convert(r.def, r.target);
        }
    }
    return p;
}

// ---- rules --------------------------------------------------------------------

const FieldRule &AnalogCountRule()
{
    static const FieldRule rule = FieldRule::integer("ruleAnalogCount", QStringLiteral("Število analognih vhodov"), 1, 2);
    return rule;
}

const FieldRule &AnalogNameRule(int input)
{
    static const FieldRule rule[] = {
        paramText("ruleAnalogName1", QStringLiteral("ime 1. analognega vhoda")).notEmpty(),
        paramText("ruleAnalogName2", QStringLiteral("ime 2. analognega vhoda")).notEmpty(),
    };
    // Any input other than 2, 0 and 3 included, gets the first input's rule.
    return rule[input == 2 ? 1 : 0];
}

// A factor of six decimals; a million either way is far beyond any sensor's.
const FieldRule &AnalogFactorRule(int input)
{
    static const FieldRule rule[] = {
        FieldRule::number("ruleAnalogFactor1", QStringLiteral("faktor 1. analognega vhoda"), -1e6, 1e6),
        FieldRule::number("ruleAnalogFactor2", QStringLiteral("faktor 2. analognega vhoda"), -1e6, 1e6),
    };
    return rule[input == 2 ? 1 : 0];
}

const FieldRule &AnalogUnitRule(int input)
{
    static const FieldRule rule[] = {
        paramText("ruleAnalogUnit1", QStringLiteral("enota 1. analognega vhoda")).notEmpty(),
        paramText("ruleAnalogUnit2", QStringLiteral("enota 2. analognega vhoda")).notEmpty(),
    };
    return rule[input == 2 ? 1 : 0];
}

const FieldRule &InputNameRule(int input)
{
    static const FieldRule rule[] = {
        paramText("ruleInputName1", QStringLiteral("ime vhoda 1")),
        paramText("ruleInputName2", QStringLiteral("ime vhoda 2")),
        paramText("ruleInputName3", QStringLiteral("ime vhoda 3")),
        paramText("ruleInputName4", QStringLiteral("ime vhoda 4")),
    };
    // Out-of-range inputs are clamped: 0 gives input 1's rule and 7 gives input 4's.
    return rule[std::clamp(input, 1, 4) - 1];
}

const FieldRule &OutputNameRule(int output)
{
    static const FieldRule rule[] = {
        paramText("ruleOutputName1", QStringLiteral("ime izhoda 1")),
        paramText("ruleOutputName2", QStringLiteral("ime izhoda 2")),
    };
    return rule[output == 2 ? 1 : 0];
}

const FieldRule &AlarmInputRule()
{
    static const FieldRule rule = FieldRule::integer("ruleAlarmInput", QStringLiteral("vhod alarma"), 0, 6);
    return rule;
}

const FieldRule &AlarmValueRule()
{
    static const FieldRule rule = FieldRule::integer("ruleAlarmValue", QStringLiteral("vrednost alarma"), 0, 1);
    return rule;
}

// 0 is what a device without the setting holds.
const FieldRule &OverSpeedRule()
{
    static const FieldRule rule =
        FieldRule::integer("ruleOverSpeed", QStringLiteral("prekoračitev hitrosti (km/h)"), 0, 500);
    return rule;
}

// Up to 1000 km across.
const FieldRule &GeofenceDiameterRule()
{
    static const FieldRule rule = FieldRule::number("ruleGeofenceDiameter", QStringLiteral("premer/d [m]"), 0, 1e6);
    return rule;
}

const FieldRule &NoticePhoneRule()
{
    static const FieldRule rule = paramText("ruleNoticePhone", QStringLiteral("mobilni tel. za obvestila"));
    return rule;
}

const FieldRule &NoticeEmailRule()
{
    static const FieldRule rule = paramText("ruleNoticeEmail", QStringLiteral("email za obvestila o dogodkih"));
    return rule;
}

const FieldRule &MoveIntervalRule()
{
    static const FieldRule rule = FieldRule::time("ruleMoveInterval", QStringLiteral("tabela intervalov")).notEmpty();
    return rule;
}

// The day pickers' least day (day number 0) up to the end of the century.
const FieldRule &AlarmFirstDayRule()
{
    static const FieldRule rule = FieldRule::date("ruleAlarmFirstDay", QStringLiteral("startni datum alarm."),
                                                  QDate(1899, 12, 30), QDate(2099, 12, 31));
    return rule;
}

const FieldRule &AlarmLastDayRule()
{
    static const FieldRule rule = FieldRule::date("ruleAlarmLastDay", QStringLiteral("končni datum alarm."),
                                                  QDate(1899, 12, 30), QDate(2099, 12, 31));
    return rule;
}

// ---- writer -------------------------------------------------------------------

bool BuildDeviceParamTexts(const DeviceParams &v, const QString &oldParams, const QString &oldSmsParams,
                           QString *params, QString *smsparams, QString *error)
{
    // Every value the user sets, held to its rule before a line is built.
    Refusals refused;
    // The checks run in this order, so the refusal reported is the one for the first failing field
    // in this list.
    refused.number(AnalogCountRule(), v.ancnt);
    refused.text(AnalogNameRule(1), v.an1);
    refused.number(AnalogFactorRule(1), v.anf1);
    refused.text(AnalogUnitRule(1), v.anem1);
    // The second input, not shown while it is not used, keeps what it holds:
    // its texts may be empty, its factor one stored before the rule.
    if (v.ancnt == 2 || !v.an2.isEmpty())
        refused.text(AnalogNameRule(2), v.an2);
    if (v.ancnt == 2)
        refused.number(AnalogFactorRule(2), v.anf2);
    if (v.ancnt == 2 || !v.anem2.isEmpty())
        refused.text(AnalogUnitRule(2), v.anem2);
    for (int i = 0; i < 4; ++i)
        refused.text(InputNameRule(i + 1), v.evh[size_t(i)]);
    for (int i = 0; i < 2; ++i)
        refused.text(OutputNameRule(i + 1), v.eiz[size_t(i)]);
    refused.text(NoticePhoneRule(), v.atel);
    refused.text(NoticeEmailRule(), v.aemail);
    refused.number(AlarmInputRule(), v.calvh);
    refused.number(AlarmValueRule(), v.calval);
    refused.number(OverSpeedRule(), v.coverspeed);
    refused.text(rules::Latitude(), v.cgeowy);
    refused.text(rules::Longitude(), v.cgeowx);
    refused.text(GeofenceDiameterRule(), v.cgeod);
    for (const auto &day : v.t)
        for (const QTime &time : day)
            refused.text(MoveIntervalRule(), time.isValid() ? formatTime(time) : QString());
    // A day that does not apply is not the user's: it stays as it came.
    if (v.aodc)
        refused.day(AlarmFirstDayRule(), v.aod);
    if (v.adoc)
        refused.day(AlarmLastDayRule(), v.ado);
    // On a refusal, params and smsparams are left as they were.
    if (!refused.first().isEmpty()) {
        if (error)
            *error = refused.first();
        return false;
    }

    Lines p;
    auto add = [&p](const QString &key, const QString &value) { p.emplace_back(key, value); };
    add(QStringLiteral("ancnt"), QString::number(v.ancnt));
    add(QStringLiteral("an1"), v.an1);
    add(QStringLiteral("anf1"), formatFloat(v.anf1));
    add(QStringLiteral("anem1"), v.anem1);
    add(QStringLiteral("an2"), v.an2);
    add(QStringLiteral("anf2"), formatFloat(v.anf2));
    add(QStringLiteral("anem2"), v.anem2);
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("cvh%1").arg(i + 1), bit(v.cvh[size_t(i)]));
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("ciz%1").arg(i + 1), bit(v.ciz[size_t(i)]));
    // Here cal is written into params, while the day and time keys go to smsparams below.
    add(QStringLiteral("cal"), bit(v.cal));
    add(QStringLiteral("calvh"), QString::number(v.calvh));
    add(QStringLiteral("calval"), QString::number(v.calval));
    const std::pair<const char *, bool> switches[] = {
        {"calsms", v.calsms},        {"calemail", v.calemail},     {"cmove", v.cmove},
        {"cmovesms", v.cmovesms},    {"cmoveemail", v.cmoveemail}, {"cover", v.cover},
        {"coversms", v.coversms},    {"coveremail", v.coveremail}, {"cfirstmovesms", v.cfirstmovesms},
        {"cfirstmoveemail", v.cfirstmoveemail}, {"cgeo", v.cgeo},  {"cbar", v.cbar},
        {"cgeosms", v.cgeosms},      {"cgeoemail", v.cgeoemail},
    };
    for (const auto &[key, on] : switches)
        add(QString::fromLatin1(key), bit(on));
    add(QStringLiteral("cgeoa"), QString::number(v.cgeoa));
    add(QStringLiteral("cgeof"), QString::number(v.cgeof));
    // The geofence fields already passed their text rules above, so geofenceNumber parses only
    // text that fits them.
    add(QStringLiteral("cgeowx"), geofenceNumber(v.cgeowx));
    add(QStringLiteral("cgeowy"), geofenceNumber(v.cgeowy));
    add(QStringLiteral("cgeod"), geofenceNumber(v.cgeod));
    add(QStringLiteral("coverspeed"), QString::number(v.coverspeed));
    for (int i = 0; i < 4; ++i)
        add(QStringLiteral("evh%1").arg(i + 1), v.evh[size_t(i)]);
    for (int i = 0; i < 2; ++i)
        add(QStringLiteral("eiz%1").arg(i + 1), v.eiz[size_t(i)]);
    add(QStringLiteral("color"), QString::number(v.color));
    add(QStringLiteral("colorf"), QString::number(v.colorf));
    add(QStringLiteral("atel"), v.atel);
    add(QStringLiteral("aemail"), v.aemail);

    Lines s;
    // Weekday switches, the interval table and the alarm days make up smsparams.
    for (int day = 0; day < 7; ++day)
        s.emplace_back(QString::number(day), bit(v.days[size_t(day)]));
    for (int day = 0; day < 7; ++day)
        for (int col = 0; col < 4; ++col)
            s.emplace_back(QStringLiteral("t%1%2").arg(day).arg(col + 1), formatTime(v.t[size_t(day)][size_t(col)]));
    s.emplace_back(QStringLiteral("aod"), QString::number(v.aod));
    s.emplace_back(QStringLiteral("ado"), QString::number(v.ado));
    s.emplace_back(QStringLiteral("aodc"), bit(v.aodc));
    s.emplace_back(QStringLiteral("adoc"), bit(v.adoc));

    // A key of either text found in the other is dropped too: the parser
    // reads both as one list and would take the stale copy first.
    QSet<QString> ownKeys;
    // The key sets of both texts are merged, so a key either text writes is dropped from both old
    // texts.
    for (const Lines *lines : {&p, &s})
        for (const auto &line : *lines)
            ownKeys.insert(line.first);
    *params = assemble(p, ownKeys, oldParams);
    *smsparams = assemble(s, ownKeys, oldSmsParams);
    // True only after both texts are written; false returns earlier, before either is touched.
    return true;
}

} // namespace flotar
