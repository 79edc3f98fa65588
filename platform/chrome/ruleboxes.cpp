#include "ruleboxes.h"

#include "ruleedit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStringList>
#include <QValidator>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace flotar {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The digit parts of a date or time box's display format ("dd.MM.yyyy",
// "HH:mm") and the separators between them. A format with names, AM/PM or a
// two-digit year has none: such a box is typed as the box itself takes it.
struct DayShape
{
    struct Part
    {
        char kind;  // d M y H m s
        int width;  // the most digits
        int least;  // the digits a whole text needs
    };
    std::vector<Part> parts;
    QStringList separators; // separators[i] follows parts[i]

    // The digit groups of a text, each as (start, length), as far as the
    // text goes; fits is false when the text can begin no text of the format.
    struct Groups
    {
        std::vector<std::pair<int, int>> at;
        bool fits = false;
    };

    bool valid() const { return !parts.empty(); }
    bool has(char kind) const
    {
        return std::any_of(parts.cbegin(), parts.cend(), [kind](const Part &p) { return p.kind == kind; });
    }

    static DayShape of(const QString &format)
    {
        DayShape s;
        QString literal;
        for (qsizetype i = 0; i < format.size();) {
            const QChar c = format.at(i);
            if (c == u'\'') {
                const qsizetype end = format.indexOf(u'\'', i + 1);
                if (end < 0)
                    return {};
                literal += end == i + 1 ? QStringLiteral("'") : format.mid(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (!c.isLetter()) {
                literal += c;
                ++i;
                continue;
            }
            qsizetype n = 1;
            while (i + n < format.size() && format.at(i + n) == c)
                ++n;
            Part p{};
            switch (c.unicode()) {
            case 'd': p = {'d', 2, 1}; break;
            case 'M': p = {'M', 2, 1}; break;
            case 'y': p = {'y', 4, 4}; break;
            case 'H':
            case 'h': p = {'H', 2, 1}; break; // without AP (refused below) both are 0-23
            case 'm': p = {'m', 2, 1}; break;
            case 's': p = {'s', 2, 1}; break;
            default: return {};
            }
            if (n > p.width || (p.kind == 'y' && n != 4))
                return {};
            if (s.parts.empty() != literal.isEmpty() || std::any_of(literal.cbegin(), literal.cend(), isDigit))
                return {};
            if (!s.parts.empty())
                s.separators << literal;
            literal.clear();
            s.parts.push_back(p);
            i += n;
        }
        if (!literal.isEmpty())
            return {};
        return s;
    }

    Groups groups(const QString &text) const
    {
        Groups g;
        int pos = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            const int start = pos;
            while (pos < text.size() && isDigit(text.at(pos)))
                ++pos;
            if (pos - start > parts[i].width)
                return g;
            g.at.emplace_back(start, pos - start);
            if (pos == text.size()) {
                g.fits = true;
                return g;
            }
            if (i + 1 == parts.size())
                return g; // more after the last part
            const QString &separator = separators.at(int(i));
            const QStringView rest = QStringView(text).mid(pos);
            if (rest.startsWith(separator)) {
                pos += int(separator.size());
                if (pos == text.size()) {
                    g.at.emplace_back(pos, 0);
                    g.fits = true;
                    return g;
                }
                continue;
            }
            g.fits = QStringView(separator).startsWith(rest); // it ends within the separator
            return g;
        }
        return g;
    }

    // The date-time a whole text names, its parts missing from the format
    // taken from base; invalid when the text is not whole (a part missing or
    // short, a year of less than four digits) or there is no such day or time.
    QDateTime read(const QString &text, const QDateTime &base) const
    {
        const Groups g = groups(text);
        if (!g.fits || g.at.size() != parts.size())
            return {};
        int day = base.date().day(), month = base.date().month(), year = base.date().year();
        int hour = base.time().hour(), minute = base.time().minute(), second = base.time().second();
        for (size_t i = 0; i < parts.size(); ++i) {
            const auto [start, length] = g.at[i];
            const int need = i + 1 == parts.size() ? parts[i].width : parts[i].least;
            if (length < need)
                return {};
            const int v = text.mid(start, length).toInt();
            switch (parts[i].kind) {
            case 'd': day = v; break;
            case 'M': month = v; break;
            case 'y': year = v; break;
            case 'H': hour = v; break;
            case 'm': minute = v; break;
            case 's': second = v; break;
            }
        }
        const QDate d(year, month, day);
        const QTime t(hour, minute, second, base.time().msec());
        if (!d.isValid() || !t.isValid())
            return {};
        QDateTime out = base;
        out.setDate(d);
        out.setTime(t);
        return out;
    }
};

// The group a position is in (or just after): -1 within a separator.
int groupAt(const DayShape::Groups &g, int pos)
{
    for (int i = int(g.at.size()) - 1; i >= 0; --i)
        if (g.at[size_t(i)].first <= pos)
            return pos <= g.at[size_t(i)].first + g.at[size_t(i)].second ? i : -1;
    return -1;
}

DayShape shapeOf(const QAbstractSpinBox *box)
{
    const auto *de = qobject_cast<const QDateTimeEdit *>(box);
    return de ? DayShape::of(de->displayFormat()) : DayShape();
}

bool inRange(const QDateTimeEdit *box, const QDateTime &dt)
{
    return dt.isValid() && dt >= box->minimumDateTime() && dt <= box->maximumDateTime();
}

// The text a date box shows for its value.
QString valueText(const QDateTimeEdit *box)
{
    if (!box->specialValueText().isEmpty() && box->dateTime() == box->minimumDateTime())
        return box->specialValueText();
    return box->locale().toString(box->dateTime(), box->displayFormat(), box->calendar());
}

// Whether text (a date box's; a number box is asked for its own) is the
// box's value, not a text it cannot take (below its minimum, 31.02., half a
// year), kept where it would go back unsaid.
bool showsValue(const QAbstractSpinBox *box, const QString &text)
{
    if (const auto *de = qobject_cast<const QDateTimeEdit *>(box))
        return text == valueText(de);
    return box->hasAcceptableInput();
}

RuleBreak::What notKind(const FieldRule &rule)
{
    switch (rule.kind) {
    case FieldRule::Kind::Date:
    case FieldRule::Kind::DateTime: return RuleBreak::What::NotDate;
    case FieldRule::Kind::Time: return RuleBreak::What::NotTime;
    case FieldRule::Kind::Integer: return RuleBreak::What::NotWhole;
    default: return RuleBreak::What::NotNumber;
    }
}

// A number or date box's typing: a number box decides as before and what it
// refuses is told; a date or time box takes whatever can still become a day
// or time of its format as it is, so it never moves a typed day (31.02. to
// 28.02.) nor drops a part, and holds the day only once it is whole.
class BoxRuleValidator : public RuleValidator
{
public:
    BoxRuleValidator(const FieldRule &rule, QAbstractSpinBox *box, QLineEdit *edit)
        : RuleValidator(edit), m_rule(rule), m_box(box)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        const DayShape shape = shapeOf(m_box);
        if (const auto *de = qobject_cast<const QDateTimeEdit *>(m_box); de && shape.valid()) {
            if (!shape.groups(input).fits) {
                if (input != m_shown && !input.isEmpty())
                    TellRefusal(m_box, BoxRefusal(m_rule, m_box, input));
                return Invalid;
            }
            return inRange(de, shape.read(input, de->dateTime())) ? Acceptable : Intermediate;
        }
        const State s = m_inner ? m_inner->validate(input, pos) : m_box->validate(input, pos);
        if (s == Invalid && input != m_shown && !input.isEmpty())
            TellRefusal(m_box, BoxRefusal(m_rule, m_box, input));
        return s;
    }
    void fixup(QString &input) const override
    {
        if (shapeOf(m_box).valid())
            return; // a typed day stays as typed
        if (m_inner)
            m_inner->fixup(input);
        else
            m_box->fixup(input);
    }

private:
    const FieldRule m_rule;
    QAbstractSpinBox *m_box;
};

// Keeps what the user typed into a number or date box and tells what it
// cannot take:
//  - a text the box cannot take (below its minimum, 31.02., half a year)
//    stays shown when the box loses the keyboard or is shown again, where
//    the box would go back to its value unsaid; it is told when the user
//    leaves it by Tab or a click elsewhere or confirms it with Enter (Enter
//    then does nothing else), once. The window's action asks the box
//    (CheckEditors) and refuses it by name, so nothing runs or is stored
//    with another value than the one shown. A click on a button leaves the
//    word to the button's action;
//  - a box whose value takes effect as it changes (GoBackOnLeave) goes back
//    to its value instead, saying why;
//  - a date or time box is typed part after part, also over a date selected
//    whole: a part typed whole goes on to the next, a separator typed after
//    it is skipped, Tab goes from part to part. It holds the day once the
//    text is whole and in its range. Its own handling of the cursor, which
//    would write a typed day over (31.02. as 28.02.), sees only the text of
//    its value.
// A paste and the box's menu go through EditBox (ruleedit.cpp).
class BoxFilter : public QObject
{
public:
    BoxFilter(const FieldRule &rule, QAbstractSpinBox *box, QLineEdit *line, RuleValidator *validator)
        : QObject(box), m_rule(rule), m_box(box), m_line(line), m_validator(validator),
          m_typed(line && shapeOf(box).valid())
    {
        if (m_typed) {
            // The box reads a typed day when this says so.
            static_cast<QDateTimeEdit *>(box)->setKeyboardTracking(false);
            line->installEventFilter(this);
        }
        if (line)
            connect(line, &QLineEdit::textChanged, this, [this] {
                if (!m_quiet)
                    changed();
            });
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_box || !m_line || m_box->isReadOnly())
            return false;
        if (watched == m_line) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
                return guarded(m_line, event);
            default:
                return false;
            }
        }
        // A box being destroyed gives up the keyboard as a plain widget:
        // nothing of it is left to ask.
        if (watched != m_box || !qobject_cast<QAbstractSpinBox *>(watched))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent *>(event));
        case QEvent::InputMethod:
            return guarded(m_box, event);
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Close:
        case QEvent::LocaleChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
            return keepText(event);
        default:
            return false;
        }
    }

    // A change of the text from elsewhere, guarded as typing is.
    void edit(const std::function<void()> &change)
    {
        if (!m_typed || !m_box || !m_line)
            change();
        else
            guarded(change);
    }

private:
    bool goesBack() const { return m_box->property("ruleGoesBack").toBool(); }
    QDateTimeEdit *dateBox() const { return m_typed ? static_cast<QDateTimeEdit *>(m_box.data()) : nullptr; }
    bool shows(const QString &text) const { return showsValue(m_box, text); }

    // After the text changed: a new text is told anew, a whole day held.
    void changed()
    {
        m_told.clear();
        holdWholeDay();
    }

    // The text shown, for the validator, after a change made without the
    // line edit's signals.
    void keepShown()
    {
        if (m_validator)
            m_validator->shown(m_line->text());
    }

    // A date box learns the part the cursor is in (which the arrow keys and
    // the wheel step) only from the line edit's cursorPositionChanged, which
    // a change made without the line edit's signals does not send; its
    // handling of it reads the text as a day, so it is sent only while the
    // box shows its value.
    void follow(int from)
    {
        if (dateBox() && shows(m_line->text()) && m_line->cursorPosition() != from)
            emit m_line->cursorPositionChanged(from, m_line->cursorPosition());
    }

    // The text and the cursor put in place as shown, not as typing.
    void setLine(const QString &text, int from, int length)
    {
        const bool quiet = m_quiet;
        m_quiet = true;
        const int before = m_line->cursorPosition();
        auto place = [&] {
            const QSignalBlocker block(m_line);
            if (m_line->text() != text)
                m_line->setText(text);
            if (length > 0)
                m_line->setSelection(from, length);
            else
                m_line->setCursorPosition(from);
        };
        place();
        keepShown();
        follow(before);
        place();
        m_quiet = quiet;
    }

    // A change that may move the cursor or change the text of a date box,
    // the box's own handling kept out of a text it cannot take.
    void guarded(const std::function<void()> &change)
    {
        const QString text = m_line->text();
        const int from = m_line->cursorPosition();
        {
            const QSignalBlocker block(m_line);
            change();
        }
        if (!m_box || !m_line)
            return;
        if (m_line->text() != text) {
            keepShown();
            changed();
        }
        follow(from);
    }
    // An event that may move the cursor or change the text of a date box.
    bool guarded(QObject *target, QEvent *event)
    {
        if (!m_typed)
            return false;
        guarded([target, event] { target->event(event); });
        return true;
    }

    void tell()
    {
        const QString shown = m_line->text();
        if (shown == m_told)
            return; // once per text
        m_told = shown;
        // Said once the key or the click that left the box is done with: the
        // word stays in sight instead of going with that very event.
        const QString message = BoxRefusal(m_rule, m_box, shown);
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                if (m_box)
                    TellRefusal(m_box, message);
            },
            Qt::QueuedConnection);
    }

    bool keepText(QEvent *event)
    {
        const bool leaving = event->type() == QEvent::FocusOut;
        if (event->type() == QEvent::FocusIn)
            m_told.clear(); // back in the box: a leave or Enter tells anew
        if (leaving)
            holdWholeDay(true);
        // A Tab that leaves a date box put its value's text in for the box.
        const QString shown = m_leaving.isNull() ? m_line->text() : m_leaving;
        m_leaving = QString();
        if (shows(shown))
            return false;
        const Qt::FocusReason reason = leaving || event->type() == QEvent::FocusIn
                                           ? static_cast<QFocusEvent *>(event)->reason()
                                           : Qt::OtherFocusReason;
        // Another window, a menu or the calendar: the keyboard comes back.
        const bool away = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason
                          || reason == Qt::MenuBarFocusReason;
        if (leaving && !away && goesBack()) {
            tell(); // and the box goes back to its value
            return false;
        }
        const int from = m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
        const int length = int(m_line->selectedText().size());
        if (const auto *de = qobject_cast<const QDateTimeEdit *>(m_box.data()))
            setLine(valueText(de), 0, 0); // the box reads its own value, not the typing
        m_quiet = true;
        static_cast<QObject *>(m_box)->event(event);
        m_quiet = false;
        if (!m_box || !m_line)
            return true;
        if (m_line->text() != shown) {
            const DayShape::Groups g = shapeOf(m_box).groups(shown);
            if (event->type() == QEvent::FocusIn && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
                if (g.fits && !g.at.empty()) {
                    const auto [start, len] = reason == Qt::TabFocusReason ? g.at.front() : g.at.back();
                    setLine(shown, start, len);
                } else {
                    setLine(shown, 0, int(shown.size()));
                }
            } else {
                setLine(shown, from, length);
            }
        }
        if (leaving && !away && !toAButton(reason))
            tell();
        return true;
    }

    // A click on a button (or a button given the keyboard before its action
    // runs) leaves the word to its action, which asks the box: one message,
    // not a tip and a message at once.
    static bool toAButton(Qt::FocusReason reason)
    {
        const auto *button = qobject_cast<const QPushButton *>(QApplication::focusWidget());
        return reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && button && !button->isCheckable();
    }

    bool keyPress(QKeyEvent *key)
    {
        const int k = key->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            holdWholeDay(true);
            if (shows(m_line->text()))
                return false;
            tell();
            return !goesBack(); // a kept text: Enter presses no button with it
        }
        QDateTimeEdit *de = dateBox();
        if (!de)
            return false;
        const DayShape shape = shapeOf(de);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if ((k == Qt::Key_Tab || k == Qt::Key_Backtab) && mods == Qt::NoModifier)
            return tab(key, shape, k == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier));
        const QString typed = key->text();
        if (mods == Qt::NoModifier && typed.size() == 1 && typed.at(0).isPrint()) {
            type(shape, typed.at(0));
            return true;
        }
        // Backspace or Delete at a separator steps over it, as the box does.
        if ((k == Qt::Key_Backspace || k == Qt::Key_Delete) && key->modifiers() == Qt::NoModifier
            && !m_line->hasSelectedText()) {
            const int at = m_line->cursorPosition() - (k == Qt::Key_Backspace ? 1 : 0);
            if (at >= 0 && at < m_line->text().size() && !isDigit(m_line->text().at(at))
                && shape.groups(m_line->text()).fits) {
                setLine(m_line->text(), k == Qt::Key_Backspace ? at : at + 1, 0);
                return true;
            }
        }
        return guarded(m_box, key);
    }

    void selectGroup(const DayShape::Groups &g, int i)
    {
        setLine(m_line->text(), g.at[size_t(i)].first, g.at[size_t(i)].second);
    }

    bool tab(QKeyEvent *key, const DayShape &shape, bool back)
    {
        const DayShape::Groups g = shape.groups(m_line->text());
        const int at = g.fits ? groupAt(g, m_line->hasSelectedText() ? m_line->selectionStart()
                                                                     : m_line->cursorPosition())
                              : -1;
        const int to = back ? at - 1 : at + 1;
        if (at >= 0 && to >= 0 && to < int(g.at.size())) {
            selectGroup(g, to);
            return true;
        }
        // On to the next field: the box is given its value's text and its
        // own part at the end, so it lets the keyboard go; the typed text
        // comes back when it has gone.
        holdWholeDay(true);
        const QString shown = m_line->text();
        const QString value = valueText(dateBox());
        if (shown != value)
            m_leaving = shown;
        setLine(value, back ? 0 : int(value.size()), 0);
        follow(back ? int(value.size()) : 0);
        static_cast<QObject *>(m_box)->event(key);
        if (!m_leaving.isNull() && m_box && m_line) {
            setLine(m_leaving, 0, 0); // it stayed
            m_leaving = QString();
        }
        return true;
    }

    void type(const DayShape &shape, QChar c)
    {
        const QString text = m_line->text();
        const int from = m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
        const int to = from + int(m_line->selectedText().size());
        const DayShape::Groups now = shape.groups(text);
        const int at = now.fits && from == to ? groupAt(now, from) : -1;
        const bool digit = isDigit(c);
        QString next = text.left(from) + c + text.mid(to);
        int cursor = from + 1;
        if (digit && !shape.groups(next).fits && at >= 0 && at + 1 < int(shape.parts.size())
            && now.at[size_t(at)].first + now.at[size_t(at)].second == from
            && now.at[size_t(at)].second == shape.parts[size_t(at)].width) {
            // A whole part goes on into the next one.
            if (at + 1 < int(now.at.size())) {
                const auto [start, length] = now.at[size_t(at + 1)];
                next = text.left(start) + c + text.mid(start + length);
                cursor = start + 1;
            } else {
                next = text.left(from) + shape.separators.at(at) + c;
                cursor = int(next.size());
            }
        } else if (!digit && at >= 0) {
            const auto [start, length] = now.at[size_t(at)];
            // Typed again right after the separator a whole part put there.
            if (at > 0 && start == from && shape.separators.at(at - 1).endsWith(c))
                return;
            // Typed before the separator: on to the next part.
            if (length > 0 && start + length == from && at + 1 < int(now.at.size())
                && shape.separators.at(at).startsWith(c)) {
                selectGroup(now, at + 1);
                return;
            }
        }
        const DayShape::Groups after = shape.groups(next);
        if (!after.fits) {
            TellRefusal(m_box, BoxRefusal(m_rule, m_box, next));
            return;
        }
        // A part typed whole goes on to the next.
        int selectFrom = cursor, selectLength = 0;
        const int filled = digit ? groupAt(after, cursor) : -1;
        if (filled >= 0 && filled + 1 < int(shape.parts.size())
            && after.at[size_t(filled)].first + after.at[size_t(filled)].second == cursor
            && after.at[size_t(filled)].second == shape.parts[size_t(filled)].width) {
            if (filled + 1 < int(after.at.size())) {
                selectFrom = after.at[size_t(filled + 1)].first;
                selectLength = after.at[size_t(filled + 1)].second;
            } else if (cursor == next.size()) {
                next += shape.separators.at(filled);
                selectFrom = int(next.size());
            }
        }
        setLine(next, selectFrom, selectLength);
        changed();
    }

    // A whole day in the box's range is the box's value: while typed, once
    // it is written as the box writes it ("31.05.2024", not "3.05.2024" on
    // the way to "31.05.2024"); at a leave or Enter also a short form.
    void holdWholeDay(bool writeOut = false)
    {
        QDateTimeEdit *de = dateBox();
        if (!de)
            return;
        const DayShape shape = shapeOf(de);
        const QString text = m_line->text();
        if (text == valueText(de))
            return;
        const QDateTime dt = shape.read(text, de->dateTime());
        if (!inRange(de, dt)
            || (!writeOut && de->locale().toString(dt, de->displayFormat(), de->calendar()) != text))
            return;
        const int from = m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
        const int length = int(m_line->selectedText().size());
        const bool quiet = m_quiet;
        m_quiet = true;
        {
            const QSignalBlocker block(m_line);
            if (!shape.has('d') && !shape.has('M') && !shape.has('y'))
                de->setTime(dt.time());
            else if (!shape.has('H') && !shape.has('m') && !shape.has('s'))
                de->setDate(dt.date());
            else
                de->setDateTime(dt);
        }
        m_quiet = quiet;
        const QString now = m_line->text();
        if (now == text)
            setLine(now, from, length);
        else
            setLine(now, int(now.size()), 0); // written out whole ("3.1.2025")
    }

    const FieldRule m_rule;
    QPointer<QAbstractSpinBox> m_box;
    QPointer<QLineEdit> m_line;
    QPointer<RuleValidator> m_validator;
    const bool m_typed;   // a date or time box typed part after part
    QString m_told;       // the text last told as refused since the box got the keyboard
    QString m_leaving;    // the typed text while a Tab leaves the box
    bool m_quiet = false; // the text is put in place, not typed
};

BoxFilter *filterOf(const QAbstractSpinBox *box)
{
    for (QObject *child : box->children())
        if (auto *f = dynamic_cast<BoxFilter *>(child))
            return f;
    return nullptr;
}

} // namespace

RuleValidator::RuleValidator(QLineEdit *edit) : QValidator(edit), m_inner(edit->validator()), m_shown(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_shown = text; });
    if (auto *earlier = dynamic_cast<const RuleValidator *>(m_inner.data())) {
        m_inner = earlier->m_inner;
        delete earlier;
    }
}

void BindBoxTyping(QAbstractSpinBox *box, const FieldRule &rule)
{
    auto *line = box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    BoxRuleValidator *validator = nullptr;
    if (line) {
        validator = new BoxRuleValidator(rule, box, line);
        line->setValidator(validator);
    }
    const QObjectList children = box->children(); // an earlier filter leaves them
    for (QObject *child : children)
        if (auto *earlier = dynamic_cast<BoxFilter *>(child)) {
            box->removeEventFilter(earlier);
            if (line) {
                line->removeEventFilter(earlier);
                QObject::disconnect(line, nullptr, earlier, nullptr);
            }
            earlier->setParent(nullptr); // not found as the box's any more
            earlier->deleteLater();      // it may be filtering the event that rebinds
        }
    new BoxFilter(rule, box, line, validator);
}

void EditBox(QAbstractSpinBox *box, const std::function<void()> &change)
{
    if (BoxFilter *f = box ? filterOf(box) : nullptr)
        f->edit(change);
    else
        change();
}

bool ShowsItsValue(const QAbstractSpinBox *box)
{
    return !box || showsValue(box, box->text());
}

QString BoxShownText(const QAbstractSpinBox *box)
{
    if (const auto *sb = qobject_cast<const QSpinBox *>(box))
        return sb->cleanText();
    if (const auto *db = qobject_cast<const QDoubleSpinBox *>(box))
        return db->cleanText();
    return box->text().trimmed();
}

QString BoxRefusal(const FieldRule &rule, const QAbstractSpinBox *box, QString text)
{
    if (const auto *sb = qobject_cast<const QSpinBox *>(box)) {
        text.remove(sb->prefix());
        text.remove(sb->suffix());
    } else if (const auto *db = qobject_cast<const QDoubleSpinBox *>(box)) {
        text.remove(db->prefix());
        text.remove(db->suffix());
    }
    text = text.trimmed();
    if (text.isEmpty())
        return RefusalText(rule, {RuleBreak::What::Empty, QString()});
    // A day not whole or not in the calendar is told as typed, before the
    // rule's reading of it ("15.08.19" is no year 2019 here).
    if (const auto *de = qobject_cast<const QDateTimeEdit *>(box)) {
        const DayShape shape = shapeOf(de);
        if (!shape.valid() || !shape.read(text, de->dateTime()).isValid())
            return RefusalText(rule, {notKind(rule), text});
    }
    const QString why = Refusal(rule, text);
    if (!why.isEmpty())
        return why;
    // The rule would take it, the box not (more decimals than it shows).
    return RefusalText(rule, {notKind(rule), text});
}

} // namespace flotar
