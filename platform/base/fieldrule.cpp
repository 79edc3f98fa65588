/*
 * Builds field rules through factories and chainable setters, and checks values against them.
 * CheckText checks text as typed, CheckNumber and CheckDay check values the program already holds,
 * and CheckTyping makes the narrower check an editor applies at each change. A check yields a
 * RuleBreak with its kind and detail. RefusalText turns that into a message: a say of the rule's
 * own takes precedence, otherwise the language hook or the built-in Slovene text is used, with
 * placeholders filled in. Refusal chains the check and the message, and RequireFits throws
 * EFieldRefused when there is a message. RuleTextHook is the one global that all the message
 * functions read.
 */
#include "fieldrule.h"

#include "cp1250.h"
#include "datetime.h"
#include "numbers.h"

#include <algorithm>
#include <cmath>

namespace flotar {

// Empty until the program assigns it. While it is empty, every message falls back to its built-in
// text.
RuleTextFn RuleTextHook;

namespace {

const QString kForm = QStringLiteral("pravila");

// With the hook set, the hook itself receives param and is handed the form "pravila" with the
// message name. Without it, only "<par>" in the built-in text is replaced here.
QString uiText(const QString &name, const QString &param, const QString &builtin)
{
    if (RuleTextHook)
        return RuleTextHook(kForm, name, param, builtin);
    QString text = builtin;
    if (!param.isEmpty())
        text.replace(QStringLiteral("<par>"), param);
    return text;
}

// A character as the user can read it in a message: a combining mark on a
// dotted circle, a control or blank by its code.
QString shown(const QString &character)
{
    // A two-unit string is a surrogate pair and is combined into one code point before its
    // category is looked up.
    const uint code = character.size() == 2 ? QChar::surrogateToUcs4(character.at(0), character.at(1))
                                            : character.at(0).unicode();
    const QChar::Category cat = QChar::category(char32_t(code));
    // A combining mark is placed on a dotted circle (U+25CC) so that it is visible in the message
    // instead of attaching to the text around it.
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing)
        return QChar(0x25CC) + character;
    // Controls, format characters, line and paragraph separators, and the space are named by code:
    // a space becomes "U+0020" and a tab becomes "U+0009".
    if (cat == QChar::Other_Control || cat == QChar::Other_Format || cat == QChar::Separator_Line
        || cat == QChar::Separator_Paragraph || code == ' ')
        return QStringLiteral("U+%1").arg(code, 4, 16, QLatin1Char('0')).toUpper();
    return character;
}

// The distinct characters of text that pick says are refused, as a message lists them.
template<typename Pick>
QString listCharacters(const QString &text, Pick pick)
{
    QStringList seen;
    // Characters are listed in order of first appearance, each once. A surrogate pair is kept
    // whole, and i++ skips its low half.
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString c = text.mid(i, 1);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            c = text.mid(i++, 2);
        if (pick(c) && !seen.contains(c))
            seen << c;
    }
    QStringList out;
    for (const QString &c : seen)
        out << shown(c);
    return out.join(QStringLiteral(" "));
}

bool blank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// What a text of a text field breaks of the rule's character limits (its
// length too unless told otherwise).
RuleBreak textCharacters(const FieldRule &rule, const QString &text, bool length = true)
{
    // The checks run in a fixed order and the first failure is returned: code page, then line
    // breaks, then forbidden characters, then length. Length is counted in UTF-16 units, and a
    // maxLength of 0 sets no limit.
    if (!rule.unicode) {
        const QString bad = UnencodableCharacters(text);
        if (!bad.isEmpty())
            return {RuleBreak::What::CodePage, bad};
    }
    if (!rule.lineBreaks && (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))))
        return {RuleBreak::What::LineBreak, QString()};
    if (!rule.forbidden.isEmpty()
        && std::any_of(rule.forbidden.cbegin(), rule.forbidden.cend(), [&](QChar c) { return text.contains(c); })) {
        const QString bad = listCharacters(text, [&](const QString &c) { return rule.forbidden.contains(c); });
        return {RuleBreak::What::Separator, bad};
    }
    if (length && rule.maxLength > 0 && text.size() > rule.maxLength)
        return {RuleBreak::What::TooLong, QString::number(text.size())};
    return {};
}

RuleBreak checkNumberText(const FieldRule &rule, const QString &typed)
{
    const QString s = typed.trimmed();
    bool ok = false;
    const double v = parseFloat(s, &ok);
    if (!ok)
        return {RuleBreak::What::NotNumber, s};
    if (rule.kind == FieldRule::Kind::Integer) {
        // Digits alone, after a sign: "1e3" and "1.0" are no whole numbers as typed.
        const qsizetype from = s.startsWith(QLatin1Char('+')) || s.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (from == s.size() || !std::all_of(s.cbegin() + from, s.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return {RuleBreak::What::NotWhole, s};
    }
    // The value checks run next, and a break's detail is replaced by the trimmed text as typed, so
    // the message shows what the user entered rather than formatFloat's form.
    RuleBreak b = CheckNumber(rule, v);
    if (b)
        b.detail = s;
    return b;
}

QString rangeText(const FieldRule &rule, bool days)
{
    // An infinite min or max, or an invalid day, counts as no bound. Both bounds give the
    // "between" text and only a low bound gives "from"; any other case gives "to".
    auto bound = [&](bool low) -> QString {
        if (days) {
            const QDate d = low ? rule.firstDay : rule.lastDay;
            return d.isValid() ? formatDate(d) : QString();
        }
        const double v = low ? rule.min : rule.max;
        return std::isfinite(v) ? formatFloat(v) : QString();
    };
    const QString lo = bound(true), hi = bound(false);
    if (!lo.isEmpty() && !hi.isEmpty())
        return uiText(QStringLiteral("rangeBetween"), QString(), QStringLiteral("med <min> in <max>"))
            .replace(QStringLiteral("<min>"), lo)
            .replace(QStringLiteral("<max>"), hi);
    if (!lo.isEmpty())
        return uiText(QStringLiteral("rangeFrom"), lo, QStringLiteral("najmanj <par>"));
    return uiText(QStringLiteral("rangeTo"), hi, QStringLiteral("največ <par>"));
}

} // namespace

// ---- declaring ---------------------------------------------------------------------

FieldRule FieldRule::text(const char *name, const QString &caption, int maxLength)
{
    // A plain text rule: its kind and all other fields keep their defaults. The name is read as
    // Latin-1.
    FieldRule r;
    r.name = QString::fromLatin1(name);
    r.caption = caption;
    r.maxLength = maxLength;
    return r;
}

FieldRule FieldRule::integer(const char *name, const QString &caption, double min, double max)
{
    // Numeric and date rules are built on a text rule with maxLength 0, so they have no length
    // limit.
    FieldRule r = text(name, caption, 0);
    r.kind = Kind::Integer;
    r.min = min;
    r.max = max;
    return r;
}

FieldRule FieldRule::number(const char *name, const QString &caption, double min, double max)
{
    FieldRule r = integer(name, caption, min, max);
    r.kind = Kind::Number;
    return r;
}

FieldRule FieldRule::date(const char *name, const QString &caption, const QDate &first, const QDate &last)
{
    FieldRule r = text(name, caption, 0);
    r.kind = Kind::Date;
    r.firstDay = first;
    r.lastDay = last;
    return r;
}

FieldRule FieldRule::time(const char *name, const QString &caption)
{
    FieldRule r = text(name, caption, 0);
    r.kind = Kind::Time;
    return r;
}

FieldRule FieldRule::dateTime(const char *name, const QString &caption, const QDate &first, const QDate &last)
{
    FieldRule r = date(name, caption, first, last);
    r.kind = Kind::DateTime;
    return r;
}

FieldRule &FieldRule::notEmpty()
{
    required = true;
    return *this;
}

FieldRule &FieldRule::without(const QString &characters)
{
    // Characters pile up over repeated calls: without(";") followed by without("|") forbids both.
    forbidden += characters;
    return *this;
}

FieldRule &FieldRule::multiLine()
{
    lineBreaks = true;
    return *this;
}

FieldRule &FieldRule::anyCharacters()
{
    unicode = true;
    return *this;
}

FieldRule &FieldRule::onList(std::function<bool(const QString &)> isListed)
{
    listed = std::move(isListed);
    return *this;
}

FieldRule &FieldRule::eachOnList(QChar separator, std::function<bool(const QString &)> isListed)
{
    listSeparator = separator;
    return onList(std::move(isListed));
}

FieldRule &FieldRule::saying(RuleBreak::What what, const char *messageName, const QString &builtin)
{
    // Messages named without a form are looked up in the form "Fflotar".
    return saying(what, "Fflotar", messageName, builtin);
}

FieldRule &FieldRule::saying(RuleBreak::What what, const char *form, const char *messageName, const QString &builtin)
{
    says.push_back({what, QString::fromLatin1(form), QString::fromLatin1(messageName), builtin});
    return *this;
}

// ---- checking ----------------------------------------------------------------------

RuleBreak CheckText(const FieldRule &rule, const QString &text)
{
    // A text of blanks only is Empty when the rule is required. Otherwise only text rules still
    // check its characters, for example a forbidden tab; other kinds accept it.
    if (blank(text)) {
        if (rule.required)
            return {RuleBreak::What::Empty, QString()};
        // Blanks alone are text a text field keeps, and characters it checks.
        return rule.kind == FieldRule::Kind::Text ? textCharacters(rule, text) : RuleBreak{};
    }
    switch (rule.kind) {
    case FieldRule::Kind::Text: {
        // Characters the file cannot carry are told as such before the list
        // is asked (a list may only say what the text should look like); a
        // value of the list fits the field, one that is not is told so.
        if (const RuleBreak b = textCharacters(rule, text, false))
            return b;
        if (rule.listed && !rule.listSeparator.isNull()) {
            // Each part is trimmed and empty parts are skipped: "A, ,B" with ',' asks the list
            // about "A" and "B" only, and the first part not on the list is reported.
            for (const QString &part : text.split(rule.listSeparator)) {
                const QString value = part.trimmed();
                if (!value.isEmpty() && !rule.listed(value))
                    return {RuleBreak::What::NotListed, value};
            }
        } else if (rule.listed && !rule.listed(text)) {
            return {RuleBreak::What::NotListed, text};
        }
        return textCharacters(rule, text);
    }
    case FieldRule::Kind::Integer:
    case FieldRule::Kind::Number: {
        RuleBreak b = checkNumberText(rule, text);
        // Here the list is asked with the trimmed typed text. CheckNumber, reached through
        // checkNumberText, asks it with formatFloat's form of the value.
        if (!b && rule.listed && !rule.listed(text.trimmed()))
            b = {RuleBreak::What::NotListed, text.trimmed()};
        return b;
    }
    case FieldRule::Kind::Date: {
        bool ok = false;
        const QDate d = parseDate(text, &ok);
        if (!ok)
            return {RuleBreak::What::NotDate, text.trimmed()};
        RuleBreak b = CheckDay(rule, d);
        if (b)
            b.detail = text.trimmed();
        return b;
    }
    case FieldRule::Kind::DateTime: {
        bool ok = false;
        const QDateTime dt = parseDateTime(text, &ok);
        if (!ok)
            return {RuleBreak::What::NotDate, text.trimmed()};
        // Only the day is held to firstDay and lastDay; the time of day is not range-checked.
        RuleBreak b = CheckDay(rule, dt.date());
        if (b)
            b.detail = text.trimmed();
        return b;
    }
    case FieldRule::Kind::Time: {
        bool ok = false;
        // Times have no range, so only the parse decides.
        parseTime(text, &ok);
        return ok ? RuleBreak{} : RuleBreak{RuleBreak::What::NotTime, text.trimmed()};
    }
    }
    return {};
}

RuleBreak CheckNumber(const FieldRule &rule, double value)
{
    if (!std::isfinite(value))
        return {RuleBreak::What::NotNumber, formatFloat(value)};
    // Integer rules refuse a fractional value. min and max default to minus and plus infinity, so
    // rules without bounds never give OutOfRange.
    if (rule.kind == FieldRule::Kind::Integer && value != std::floor(value))
        return {RuleBreak::What::NotWhole, formatFloat(value)};
    if (value < rule.min || value > rule.max)
        return {RuleBreak::What::OutOfRange, formatFloat(value)};
    if (rule.listed && !rule.listed(formatFloat(value)))
        return {RuleBreak::What::NotListed, formatFloat(value)};
    return {};
}

RuleBreak CheckDay(const FieldRule &rule, const QDate &day)
{
    if (!day.isValid())
        return {RuleBreak::What::NotDate, QString()};
    // An invalid bound leaves that side open, so a rule with neither bound only checks that the
    // day is valid.
    if ((rule.firstDay.isValid() && day < rule.firstDay) || (rule.lastDay.isValid() && day > rule.lastDay))
        return {RuleBreak::What::OutOfRange, formatDate(day)};
    return {};
}

RuleBreak CheckTyping(const FieldRule &rule, const QString &text, const QString &before)
{
    // Only characters and length are checked, never the kind, because a number or date can still
    // be finished by more typing.
    const RuleBreak b = textCharacters(rule, text);
    if (!b)
        return b;
    const RuleBreak had = textCharacters(rule, before);
    if (b.what == RuleBreak::What::TooLong)
        return had.what == RuleBreak::What::TooLong && text.size() <= before.size() ? RuleBreak{} : b;
    // Characters the earlier text already held are its own, not the change's.
    if (had.what == b.what && had.detail == b.detail)
        return {};
    return b;
}

QString RuleCaption(const FieldRule &rule)
{
    // A named rule asks the language table under the form "pravila". Without a hook, uiText gives
    // back the caption itself.
    return rule.name.isEmpty() ? rule.caption : uiText(rule.name, QString(), rule.caption);
}

QString RefusalText(const FieldRule &rule, const RuleBreak &why)
{
    using W = RuleBreak::What;
    // The first say of the rule's own that matches the break wins. Only "<par>" is filled in for
    // it (with "?" when the detail is empty); "<field>", "<range>" and "<max>" are left
    // unreplaced.
    for (const FieldRule::Says &s : rule.says)
        if (s.what == why.what) {
            const QString param = why.detail.isEmpty() ? QStringLiteral("?") : why.detail;
            if (RuleTextHook)
                return RuleTextHook(s.form, s.name, param, s.builtin);
            return QString(s.builtin).replace(QStringLiteral("<par>"), param);
        }
    QString name, builtin;
    switch (why.what) {
    case W::None:
        return QString();
    case W::Empty:
        name = QStringLiteral("ruleEmpty");
        builtin = QStringLiteral("Polje »<field>« ne sme biti prazno.");
        break;
    case W::NotNumber:
        name = QStringLiteral("ruleNotNumber");
        builtin = QStringLiteral("V polju »<field>« »<par>« ni število.");
        break;
    case W::NotWhole:
        name = QStringLiteral("ruleNotWhole");
        builtin = QStringLiteral("V polju »<field>« »<par>« ni celo število.");
        break;
    case W::OutOfRange:
        name = QStringLiteral("ruleRange");
        builtin = QStringLiteral("Vrednost <par> v polju »<field>« ni dovoljena: biti mora <range>.");
        break;
    case W::NotDate:
        name = QStringLiteral("ruleNotDate");
        builtin = QStringLiteral("V polju »<field>« »<par>« ni veljaven datum (DD.MM.LLLL).");
        break;
    case W::NotTime:
        name = QStringLiteral("ruleNotTime");
        builtin = QStringLiteral("V polju »<field>« »<par>« ni veljaven čas (hh:mm).");
        break;
    case W::TooLong:
        name = QStringLiteral("ruleTooLong");
        builtin = QStringLiteral("Polje »<field>« sprejme največ <max> znakov, vpisanih je <par>.");
        break;
    case W::CodePage:
        name = QStringLiteral("ruleCodePage");
        builtin = QStringLiteral("Polje »<field>« ne sprejme znakov <par>: shranjeni bi bili kot »?«.");
        break;
    case W::Separator:
        name = QStringLiteral("ruleSeparator");
        builtin = QStringLiteral("Polje »<field>« ne sprejme znakov <par>: ločujejo vrednosti v datoteki ali seznamu.");
        break;
    case W::LineBreak:
        name = QStringLiteral("ruleLineBreak");
        builtin = QStringLiteral("Polje »<field>« ne sprejme preloma vrstice.");
        break;
    case W::NotListed:
        name = QStringLiteral("ruleNotListed");
        builtin = QStringLiteral("Vrednosti »<par>« v polju »<field>« ni na seznamu.");
        break;
    }
    // "<par>" is filled in first, through the hook or the built-in text, and then the field's
    // caption, the range and the maximum length replace their placeholders.
    QString text = uiText(name, why.detail.isEmpty() ? QStringLiteral("?") : why.detail, builtin);
    text.replace(QStringLiteral("<field>"), RuleCaption(rule));
    if (why.what == W::OutOfRange)
        text.replace(QStringLiteral("<range>"),
                     rangeText(rule, rule.kind == FieldRule::Kind::Date || rule.kind == FieldRule::Kind::DateTime));
    if (why.what == W::TooLong)
        text.replace(QStringLiteral("<max>"), QString::number(rule.maxLength));
    return text;
}

QString Refusal(const FieldRule &rule, const QString &text)
{
    const RuleBreak b = CheckText(rule, text);
    // An empty string means the text fits, because a RuleBreak with What::None converts to false.
    return b ? RefusalText(rule, b) : QString();
}

void RequireFits(const FieldRule &rule, const QString &text)
{
    const QString why = Refusal(rule, text);
    // The exception carries the rule's name, so a catch site can tell which field refused the
    // value.
    if (!why.isEmpty())
        throw EFieldRefused(rule, why);
}

QString UnencodableCharacters(const QString &text)
{
    // The whole text is checked first. Only when it fails are characters tested one by one (pairs
    // whole) to list the ones that cannot be encoded.
    if (isCp1250Encodable(text))
        return QString();
    return listCharacters(text, [](const QString &c) { return !isCp1250Encodable(c); });
}

} // namespace flotar
