#include "ruleedit.h"

#include "datetime.h"
#include "numbers.h"
#include "refusaltip.h"
#include "ruleboxes.h"
#include "textlimit.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QValidator>

#include <cmath>
#include <limits>
#include <vector>

namespace flotar {

std::function<void(QWidget *, const QString &)> RefusalToldHook;

namespace {

// Holds the editor's copy of its rule; found as the editor's direct child.
class RuleHolder : public QObject
{
public:
    RuleHolder(const FieldRule &rule, QObject *editor) : QObject(editor), rule(rule)
    {
        setObjectName(QStringLiteral("fieldRule"));
    }
    const FieldRule rule;
};

RuleHolder *holderOf(const QWidget *editor)
{
    if (!editor)
        return nullptr;
    for (QObject *child : editor->children())
        if (child->objectName() == QLatin1String("fieldRule"))
            if (auto *h = dynamic_cast<RuleHolder *>(child))
                return h;
    return nullptr;
}

// A line edit's (or an editable combo box's) typing: what can never fit is
// refused whole, before the line edit takes it.
class TextRuleValidator : public RuleValidator
{
public:
    TextRuleValidator(const FieldRule &rule, QLineEdit *edit, QWidget *teller)
        : RuleValidator(edit), m_rule(rule), m_teller(teller)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        const RuleBreak b = CheckTyping(m_rule, input, m_shown);
        if (b) {
            if (input != m_shown)
                TellRefusal(m_teller, RefusalText(m_rule, b));
            return Invalid;
        }
        return m_inner ? m_inner->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }

private:
    const FieldRule m_rule;
    QWidget *m_teller;
};

// One entry of an editor's menu (no text: a separator).
struct MenuEntry
{
    QString text;
    QKeySequence::StandardKey keys = QKeySequence::UnknownKey;
    const char *icon = "";
    bool enabled = true;
    std::function<void()> run;
};

// Shows an editor's standard menu, made here: Qt's own reads the clipboard's
// text to enable its paste, asking the data up to twice (see MimeText). It
// is shown as Qt shows its own, not waited for: it goes when it closes, or
// with its editor (a cell editor a grid's reload closes). The entries run
// while receiver lives.
void popupMenu(QWidget *editor, const QPoint &at, const std::vector<MenuEntry> &entries, QObject *receiver)
{
    auto *menu = new QMenu(editor);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool showKeys = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus);
    for (const MenuEntry &e : entries) {
        if (e.text.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QString text = e.text;
        if (showKeys && e.keys != QKeySequence::UnknownKey)
            text += QLatin1Char('\t') + QKeySequence(e.keys).toString(QKeySequence::NativeText);
        QAction *a = menu->addAction(QIcon::fromTheme(QLatin1String(e.icon)), text);
        a->setObjectName(QLatin1String(e.icon));
        a->setEnabled(e.enabled);
        QObject::connect(a, &QAction::triggered, receiver, e.run);
    }
    menu->popup(at);
}

// What the filters of a memo's and a line edit's pastes share.
class PasteFilter : public QObject
{
protected:
    using QObject::QObject;

    // Hands event, checked, on to watched past this filter.
    void deliver(QObject *watched, QEvent *event)
    {
        const QScopedValueRollback<bool> delivering(m_delivering, true);
        QCoreApplication::sendEvent(watched, event);
    }

    bool m_delivering = false; // what was checked, on its way to the editor
};

// A memo's typing, pastes, drops and input-method commits: what can never
// fit is refused whole before the memo takes it (so undo holds nothing
// refused). A paste or a drop reads its text once and inserts what it
// checked; the data is never handed to the memo. In a memo of a fixed
// length a keystroke at the limit stops there silently.
class MemoRuleFilter : public PasteFilter
{
public:
    MemoRuleFilter(const FieldRule &rule, QPlainTextEdit *memo)
        : PasteFilter(memo), m_rule(rule), m_keyRule(rule), m_memo(memo)
    {
        if (auto *limited = qobject_cast<LimitedTextEdit *>(memo)) {
            if (m_rule.maxLength <= 0 || m_rule.maxLength > limited->maxLength())
                m_rule.maxLength = limited->maxLength();
            m_keyRule.maxLength = 0; // the memo stops the key
        }
        memo->installEventFilter(this);
        memo->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_memo->isReadOnly() || m_delivering)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->matches(QKeySequence::Paste)) {
                paste(QClipboard::Clipboard);
                return true;
            }
            const QString typed = TypedText(key);
            return !typed.isEmpty() && refused(withSelection(typed), m_keyRule);
        }
        case QEvent::InputMethod: {
            auto *im = static_cast<QInputMethodEvent *>(event);
            if (im->commitString().isEmpty() || !refused(TextAfterCommit(m_memo, im), m_rule))
                return false;
            // Refused whole: the composition goes on without the commit.
            QInputMethodEvent none(im->preeditString(), im->attributes());
            deliver(watched, &none);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Taken by its formats: the text is read once, at the drop.
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (!drag->mimeData() || !drag->mimeData()->hasText()) {
                drag->ignore();
                return true;
            }
            DeliverDragAs(drag, [this, watched](QDragMoveEvent *copy) { deliver(watched, copy); });
            return true;
        }
        case QEvent::Drop:
            drop(watched, static_cast<QDropEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease: {
            // The selection's paste of the middle button.
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (watched != m_memo->viewport() || mouse->button() != Qt::MiddleButton
                || !QGuiApplication::clipboard()->supportsSelection())
                return false;
            m_memo->setTextCursor(m_memo->cursorForPosition(mouse->position().toPoint()));
            paste(QClipboard::Selection);
            return true;
        }
        case QEvent::ContextMenu:
            showMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        default:
            return false;
        }
    }

private:
    // The memo's text with text in place of the selection.
    QString withSelection(const QString &text) const
    {
        const QTextCursor c = m_memo->textCursor();
        return m_memo->toPlainText().replace(c.selectionStart(), c.selectionEnd() - c.selectionStart(), text);
    }
    // True (and told) when after, the memo's text as the edit would leave
    // it, breaks the rule.
    bool refused(const QString &after, const FieldRule &rule)
    {
        const RuleBreak b = CheckTyping(rule, after, m_memo->toPlainText());
        if (!b)
            return false;
        TellRefusal(m_memo, RefusalText(m_rule, b));
        return true;
    }
    void paste(QClipboard::Mode mode)
    {
        const QString text = MemoText(ReadClipboardText(mode));
        if (text.isEmpty() || refused(withSelection(text), m_rule))
            return;
        InsertAtCursor(m_memo, text);
    }
    void drop(QObject *watched, QDropEvent *drop)
    {
        const QString text = InsertedText(drop->mimeData());
        if (text.isEmpty() || refused(TextAfterDrop(m_memo, drop, text), m_rule)) {
            drop->ignore();
            return;
        }
        DeliverDropAs(drop, text, [this, watched](QDropEvent *copy) { deliver(watched, copy); });
    }
    // The memo's standard menu, its paste this one's.
    void showMenu(const QPoint &at)
    {
        QPlainTextEdit *memo = m_memo;
        const auto tr = [](const char *text) { return QCoreApplication::translate("QWidgetTextControl", text); };
        const QTextDocument *doc = memo->document();
        const bool selected = memo->textCursor().hasSelection();
        const auto pasteHere = [this] { paste(QClipboard::Clipboard); };
        const auto remove = [memo] {
            QTextCursor c = memo->textCursor();
            c.removeSelectedText();
            memo->setTextCursor(c);
        };
        using Keys = QKeySequence;
        popupMenu(memo, at,
                  {{tr("&Undo"), Keys::Undo, "edit-undo", doc->isUndoAvailable(), [memo] { memo->undo(); }},
                   {tr("&Redo"), Keys::Redo, "edit-redo", doc->isRedoAvailable(), [memo] { memo->redo(); }},
                   {},
                   {tr("Cu&t"), Keys::Cut, "edit-cut", selected, [memo] { memo->cut(); }},
                   {tr("&Copy"), Keys::Copy, "edit-copy", selected, [memo] { memo->copy(); }},
                   {tr("&Paste"), Keys::Paste, "edit-paste", ClipboardOffersText(), pasteHere},
                   {tr("Delete"), Keys::UnknownKey, "edit-delete", selected, remove},
                   {},
                   {tr("Select All"), Keys::SelectAll, "edit-select-all", !doc->isEmpty(),
                    [memo] { memo->selectAll(); }}},
                  this);
    }

    FieldRule m_rule;
    FieldRule m_keyRule;
    QPlainTextEdit *m_memo;
};

// A number or date box's steps as its own menu offers them (stepEnabled()
// is protected).
struct BoxSteps : QAbstractSpinBox
{
    static StepEnabled of(const QAbstractSpinBox *box) { return (box->*(&BoxSteps::stepEnabled))(); }
};

// The paste, drop and menu of a line edit (also an editable combo box's and
// a number or date box's): the text is read once and put through the line
// edit's insert, where its validator takes it whole or refuses it. The box
// gets the keys its line edit shows; a number or date box's typing
// (ruleboxes.cpp) runs what changes its text.
class LinePasteFilter : public PasteFilter
{
public:
    LinePasteFilter(QWidget *editor, QLineEdit *line)
        : PasteFilter(line), m_line(line), m_box(qobject_cast<QAbstractSpinBox *>(editor))
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_line->isReadOnly() || m_delivering)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste))
                return false;
            paste(QClipboard::Clipboard);
            return true;
        case QEvent::MouseButtonRelease:
            if (watched != m_line || static_cast<QMouseEvent *>(event)->button() != Qt::MiddleButton
                || !QGuiApplication::clipboard()->supportsSelection())
                return false;
            edit([this] { m_line->deselect(); });
            paste(QClipboard::Selection);
            return true;
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString text = MimeText(drop->mimeData());
            if (text.isEmpty()) {
                drop->ignore();
                return true;
            }
            DeliverDropAs(drop, text, [this, watched](QDropEvent *copy) { deliver(watched, copy); });
            return true;
        }
        case QEvent::ContextMenu:
            // A box's line edit hands the menu on to the box.
            if (watched != (m_box ? static_cast<QObject *>(m_box) : m_line))
                return false;
            showMenu(static_cast<QContextMenuEvent *>(event));
            return true;
        default:
            return false;
        }
    }

private:
    void paste(QClipboard::Mode mode)
    {
        const QString text = ReadClipboardText(mode);
        if (text.isEmpty())
            return;
        edit([this, &text] {
            closeUndoStep();
            m_line->insert(text);
            closeUndoStep();
        });
    }
    // A paste is a step of the undo of its own, not joined to the typing
    // around it; a move of the cursor ends a step.
    void closeUndoStep()
    {
        if (m_line->hasSelectedText() || m_line->text().isEmpty())
            return;
        const int at = m_line->cursorPosition();
        m_line->setCursorPosition(at > 0 ? at - 1 : at + 1);
        m_line->setCursorPosition(at);
    }
    void edit(const std::function<void()> &change)
    {
        if (m_box)
            EditBox(m_box, change);
        else
            change();
    }
    // The line edit's standard menu (a box's with its steps), its paste this
    // one's.
    void showMenu(const QContextMenuEvent *event)
    {
        QLineEdit *line = m_line;
        const auto editing = [this](std::function<void()> change) { return [this, change] { edit(change); }; };
        const bool selected = line->hasSelectedText();
        const bool shown = line->echoMode() == QLineEdit::Normal;
        const auto pasteHere = [this] { paste(QClipboard::Clipboard); };
        using Keys = QKeySequence;
        std::vector<MenuEntry> entries{
            {QLineEdit::tr("&Undo"), Keys::Undo, "edit-undo", line->isUndoAvailable(),
             editing([line] { line->undo(); })},
            {QLineEdit::tr("&Redo"), Keys::Redo, "edit-redo", line->isRedoAvailable(),
             editing([line] { line->redo(); })},
            {},
            {QLineEdit::tr("Cu&t"), Keys::Cut, "edit-cut", selected && shown, editing([line] { line->cut(); })},
            {QLineEdit::tr("&Copy"), Keys::Copy, "edit-copy", selected && shown, [line] { line->copy(); }},
            {QLineEdit::tr("&Paste"), Keys::Paste, "edit-paste", ClipboardOffersText(), pasteHere},
            {QLineEdit::tr("Delete"), Keys::UnknownKey, "edit-delete", selected, editing([line] { line->del(); })},
            {},
        };
        QPoint at = event->globalPos();
        if (QAbstractSpinBox *box = m_box) {
            const QAbstractSpinBox::StepEnabled steps = BoxSteps::of(box);
            const bool up = steps & QAbstractSpinBox::StepUpEnabled;
            const bool down = steps & QAbstractSpinBox::StepDownEnabled;
            entries.push_back({QAbstractSpinBox::tr("&Select All"), Keys::UnknownKey, "", true,
                               editing([box] { box->selectAll(); })});
            entries.push_back({});
            entries.push_back({QAbstractSpinBox::tr("&Step up"), Keys::UnknownKey, "", up,
                               editing([box] { box->stepBy(1); })});
            entries.push_back({QAbstractSpinBox::tr("Step &down"), Keys::UnknownKey, "", down,
                               editing([box] { box->stepBy(-1); })});
            entries.push_back({});
            if (event->reason() != QContextMenuEvent::Mouse)
                at = box->mapToGlobal(QPoint(event->pos().x(), 0)) + QPoint(box->width() / 2, box->height() / 2);
        } else {
            const bool all = line->text().isEmpty() || line->selectedText() == line->text();
            entries.push_back({QLineEdit::tr("Select All"), Keys::SelectAll, "edit-select-all", !all,
                               [line] { line->selectAll(); }});
        }
        popupMenu(line, at, entries, this);
    }

    QLineEdit *m_line;
    QAbstractSpinBox *m_box; // the number or date box the line edit is of
};

// Guards the paste of a line edit, an editable combo box or a number or date
// box, once, ahead of the editor's other filters (the last installed runs
// first; installed again, it goes first again).
void guardLinePaste(QWidget *editor)
{
    QLineEdit *line = qobject_cast<QLineEdit *>(editor);
    if (auto *box = qobject_cast<QComboBox *>(editor))
        line = box->lineEdit();
    else if (qobject_cast<QAbstractSpinBox *>(editor))
        line = editor->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    if (!line)
        return;
    LinePasteFilter *filter = nullptr;
    for (QObject *child : line->children())
        if ((filter = dynamic_cast<LinePasteFilter *>(child)))
            break;
    if (!filter)
        filter = new LinePasteFilter(editor, line);
    line->installEventFilter(filter);
    if (editor != line)
        editor->installEventFilter(filter);
}

int toInt(double v, int fallback)
{
    if (!std::isfinite(v))
        return fallback;
    return int(std::clamp(v, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

void keepRange(QAbstractSpinBox *box, const FieldRule &rule)
{
    if (auto *sb = qobject_cast<QSpinBox *>(box)) {
        sb->setRange(toInt(rule.min, sb->minimum()), toInt(rule.max, sb->maximum()));
    } else if (auto *db = qobject_cast<QDoubleSpinBox *>(box)) {
        db->setRange(std::isfinite(rule.min) ? rule.min : db->minimum(),
                     std::isfinite(rule.max) ? rule.max : db->maximum());
    } else if (auto *de = qobject_cast<QDateTimeEdit *>(box)) {
        if (rule.firstDay.isValid())
            de->setMinimumDate(rule.firstDay);
        if (rule.lastDay.isValid())
            de->setMaximumDate(rule.lastDay);
    }
}

bool insideCalendar(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<const QCalendarWidget *>(p))
            return true;
    return false;
}

} // namespace

void BindRule(QWidget *editor, const FieldRule &rule)
{
    if (!editor)
        return;
    delete holderOf(editor);
    auto *holder = new RuleHolder(rule, editor);
    const FieldRule &kept = holder->rule;
    for (QObject *child : editor->children())
        if (auto *earlier = dynamic_cast<MemoRuleFilter *>(child))
            earlier->deleteLater(); // it may be filtering the event that rebinds
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (QLineEdit *line = box->lineEdit()) {
            line->setMaxLength(32767);
            line->setValidator(new TextRuleValidator(kept, line, box));
        }
    } else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor)) {
        keepRange(spin, kept);
        BindBoxTyping(spin, kept);
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setMaxLength(32767);
        line->setValidator(new TextRuleValidator(kept, line, line));
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        new MemoRuleFilter(kept, memo);
    }
    guardLinePaste(editor);
}

const FieldRule *BoundRule(const QWidget *editor)
{
    const RuleHolder *h = holderOf(editor);
    return h ? &h->rule : nullptr;
}

void GoBackOnLeave(QAbstractSpinBox *box)
{
    if (box)
        box->setProperty("ruleGoesBack", true);
}

void ShowStoredNumber(QAbstractSpinBox *box, double value)
{
    if (const FieldRule *rule = BoundRule(box))
        keepRange(box, *rule);
    if (auto *sb = qobject_cast<QSpinBox *>(box)) {
        const int v = toInt(value, 0);
        sb->setRange(std::min(sb->minimum(), v), std::max(sb->maximum(), v));
        sb->setValue(v);
    } else if (auto *db = qobject_cast<QDoubleSpinBox *>(box)) {
        if (!std::isfinite(value))
            value = 0;
        db->setRange(std::min(db->minimum(), value), std::max(db->maximum(), value));
        db->setValue(value);
    }
}

QString EditorText(const QWidget *editor)
{
    if (const auto *box = qobject_cast<const QComboBox *>(editor))
        return box->currentText();
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    // A box showing a text it cannot take: that text, not its last value.
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(editor); box && !ShowsItsValue(box))
        return BoxShownText(box);
    if (const auto *sb = qobject_cast<const QSpinBox *>(editor))
        return QString::number(sb->value());
    if (const auto *db = qobject_cast<const QDoubleSpinBox *>(editor))
        return formatFloat(db->value());
    if (const auto *te = qobject_cast<const QTimeEdit *>(editor))
        return formatTime(te->time());
    if (const auto *de = qobject_cast<const QDateEdit *>(editor))
        return formatDate(de->date());
    if (const auto *dt = qobject_cast<const QDateTimeEdit *>(editor))
        return formatDateTime(dt->dateTime());
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(editor))
        return memo->toPlainText();
    if (const auto *rich = qobject_cast<const QTextEdit *>(editor))
        return rich->toPlainText();
    return QString();
}

QString EditorRefusal(const QWidget *editor)
{
    const FieldRule *rule = BoundRule(editor);
    if (!rule)
        return QString();
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(editor); box && !ShowsItsValue(box))
        return BoxRefusal(*rule, box, box->text());
    return Refusal(*rule, EditorText(editor));
}

EditorCheck CheckEditors(QWidget *root)
{
    if (!root)
        return {};
    QList<QWidget *> all{root};
    all += root->findChildren<QWidget *>();
    return CheckEditors(all);
}

EditorCheck CheckEditors(const QList<QWidget *> &editors)
{
    for (QWidget *w : editors) {
        if (!w || !BoundRule(w) || !TakesTyping(w) || !w->isEnabled())
            continue;
        const QString why = EditorRefusal(w);
        if (!why.isEmpty()) {
            ShowEditor(w);
            return {w, why};
        }
    }
    return {};
}

void ShowEditor(QWidget *editor)
{
    if (!editor)
        return;
    for (QWidget *w = editor; w && !w->isWindow(); w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()); tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    editor->setFocus(Qt::OtherFocusReason);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    else if (auto *box = qobject_cast<QAbstractSpinBox *>(editor))
        box->selectAll();
}

void TellRefusal(QWidget *editor, const QString &message)
{
    if (!editor || message.isEmpty())
        return;
    editor->setProperty("ruleRefusal", message);
    if (RefusalToldHook)
        RefusalToldHook(editor, message);
    ShowRefusalTip(editor, message);
}

bool TakesTyping(const QWidget *widget)
{
    if (!widget || insideCalendar(widget))
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget)) {
        const QWidget *p = line->parentWidget();
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p))
            return false;
        return !line->isReadOnly();
    }
    if (const auto *box = qobject_cast<const QAbstractSpinBox *>(widget))
        return !box->isReadOnly();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(widget))
        return !memo->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->isEditable();
    return false;
}

bool RefuseFirst(const QList<QWidget *> &editors, const std::function<void(const QString &message)> &say)
{
    const EditorCheck check = CheckEditors(editors);
    if (check.editor && say)
        say(check.message);
    return check.editor != nullptr;
}

} // namespace flotar
