#pragma once
// What one field the program writes can hold: its kind, range, whether it may
// be empty, its code page, the separators its file or list cannot carry, its
// length and the list its value must be on. A rule is declared once, beside
// what writes the field, and asked by that writer (a dataset's post, a
// statement builder, a file writer) and by the editor the user types into,
// so that no window stores what its field cannot hold and every refusal is
// said in the same words.
//
//   static const FieldRule litres = FieldRule::number("gorivo", QStringLiteral("gorivo"), 0, 10000);
//   const QString why = Refusal(litres, typed); // empty: it fits
//
// Texts are Windows-1250 unless the rule says otherwise: a character the code
// page lacks would reach the file or the service as "?".
#include "dberror.h"

#include <QDate>
#include <QString>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace flotar {

struct RuleBreak
{
    enum class What {
        None,
        Empty,      // the field may not be empty
        NotNumber,  // no number (or not a finite one)
        NotWhole,   // a whole number is asked
        OutOfRange, // below min or above max (numbers, days)
        NotDate,    // no day, or no such day (31.02.)
        NotTime,
        TooLong,    // more characters than the field holds
        CodePage,   // characters the code page lacks
        Separator,  // characters the file or list uses to separate values
        LineBreak,  // a line break in a one-line field
        NotListed,  // not on the field's list
    };
    What what = What::None;
    // The refused characters (CodePage, Separator), the characters counted
    // (TooLong) or the value as typed.
    QString detail;

    explicit operator bool() const { return what != What::None; }
};

struct FieldRule
{
    enum class Kind { Text, Integer, Number, Date, Time, DateTime };

    // The field's row in the language table (form "pravila", property
    // "Caption") and its built-in caption: how the messages name the field.
    QString name;
    QString caption;
    Kind kind = Kind::Text;
    bool required = false;
    int maxLength = 0;      // texts: most characters (0: no limit)
    QString forbidden;      // characters the file or list cannot carry
    bool lineBreaks = false;
    bool unicode = false;   // kept as Unicode (a UTF-8 file); else Windows-1250
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    QDate firstDay, lastDay; // Date, DateTime (invalid: no bound)
    // The list a value must be on (an empty value is left to required).
    std::function<bool(const QString &value)> listed;
    // Set: the value is a list of values separated by this character, each
    // (blanks around it dropped, empty places skipped) on the list.
    QChar listSeparator;
    // A break told in the words of a message of its own (a constant of a
    // window's form, "<par>" the value), where the program had one before.
    struct Says
    {
        RuleBreak::What what;
        QString form;
        QString name;
        QString builtin;
    };
    std::vector<Says> says;

    static FieldRule text(const char *name, const QString &caption, int maxLength);
    static FieldRule integer(const char *name, const QString &caption, double min, double max);
    static FieldRule number(const char *name, const QString &caption, double min, double max);
    static FieldRule date(const char *name, const QString &caption, const QDate &first, const QDate &last);
    static FieldRule time(const char *name, const QString &caption);
    static FieldRule dateTime(const char *name, const QString &caption, const QDate &first, const QDate &last);

    FieldRule &notEmpty();
    FieldRule &without(const QString &characters);
    FieldRule &multiLine();
    FieldRule &anyCharacters();
    FieldRule &onList(std::function<bool(const QString &)> isListed);
    // A list of values separated by separator, each of them on the list; a
    // value that is not is told by itself.
    FieldRule &eachOnList(QChar separator, std::function<bool(const QString &)> isListed);
    // A message of form "Fflotar", or of the form named.
    FieldRule &saying(RuleBreak::What what, const char *name, const QString &builtin);
    FieldRule &saying(RuleBreak::What what, const char *form, const char *name, const QString &builtin);

    bool isNumeric() const { return kind == Kind::Integer || kind == Kind::Number; }
};

// A value as typed (the whole of it): what breaks the rule, or none.
// Numbers are written with "." (parseFloat), days as "DD.MM.YYYY".
RuleBreak CheckText(const FieldRule &rule, const QString &text);
// A number or a day the program already holds as such.
RuleBreak CheckNumber(const FieldRule &rule, double value);
RuleBreak CheckDay(const FieldRule &rule, const QDate &day);
// What an editor refuses at once: a text that more typing cannot mend (a
// character the field never takes, a line break, more characters than it
// holds). before is the editor's text before the change: a break it already
// had is not laid on the change (the user may still shorten a text that was
// too long when it came).
RuleBreak CheckTyping(const FieldRule &rule, const QString &text, const QString &before = QString());

// The message that refuses it, from the language table: names the field and
// the value.
QString RefusalText(const FieldRule &rule, const RuleBreak &why);
// CheckText and RefusalText: empty when the text fits.
QString Refusal(const FieldRule &rule, const QString &text);
// The field's caption in the current language.
QString RuleCaption(const FieldRule &rule);

// The characters of text that a Windows-1250 file cannot carry, each once,
// in their order (a combining mark shown on a dotted circle, a surrogate
// pair whole).
QString UnencodableCharacters(const QString &text);

// The language table for the messages: a constant of a form ("<par>" already
// replaced by param). The program points it at its table; without it the
// built-in text is used.
using RuleTextFn = std::function<QString(const QString &form, const QString &name, const QString &param,
                                         const QString &builtin)>;
extern RuleTextFn RuleTextHook;

// A value refused by its field's rule, by the dataset's post or by a writer
// that was handed it (a statement builder, a file writer): the message names
// the field, ruleName() says which. Catch sites of dataset errors take it too.
class EFieldRefused : public EDatabaseError
{
public:
    EFieldRefused(const FieldRule &rule, const QString &message) : EDatabaseError(message), m_name(rule.name) {}
    QString ruleName() const { return m_name; }

private:
    QString m_name;
};

// Throws EFieldRefused when text breaks the rule.
void RequireFits(const FieldRule &rule, const QString &text);

} // namespace flotar
