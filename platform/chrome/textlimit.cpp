#include "textlimit.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace flotar {

namespace {

// QMimeData::text() asks a second time when the first answer is empty, and
// data() may ask again for a list of addresses; by then the data can be
// deleted. This asks once, through the protected member.
struct OneRequest : QMimeData
{
    static QVariant ask(const QMimeData *data, const QString &format)
    {
        return (data->*(&OneRequest::retrieveData))(format, QMetaType::fromType<QString>());
    }
};

// A drop's text, read once, handed on in place of the drag's data.
class ReadText : public QMimeData
{
public:
    explicit ReadText(const QString &text) : read(text) { setText(text); }
    const QString read;
};

// The plain-text format data offers (empty: none). Asking for the formats
// may wait for the owner, who may replace the data meanwhile.
QString textFormat(const QMimeData *source)
{
    const QPointer<const QMimeData> data(source);
    if (!data)
        return {};
    const QStringList formats = data->formats();
    if (!data)
        return {};
    const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    const QString plain = QStringLiteral("text/plain");
    return formats.contains(utf8) ? utf8 : formats.contains(plain) ? plain : QString();
}

} // namespace

LimitedEdit LimitEdit(const QString &before, const QString &after, int cursor, int max)
{
    cursor = std::clamp(cursor, 0, int(after.size()));
    if (after.size() <= max)
        return {after, cursor};
    // The inserted characters end at the cursor; before them stands what was
    // there (the common start of both texts), after it the rest of before.
    const int tail = int(after.size()) - cursor;
    int start = 0;
    const int limit = std::min(cursor, int(before.size()) - tail);
    while (start < limit && before.at(start) == after.at(start))
        ++start;
    const int inserted = cursor - start;
    const int room = std::max(0, max - (int(after.size()) - inserted));
    LimitedEdit out{after.left(start + std::min(room, inserted)) + after.mid(cursor), start + std::min(room, inserted)};
    if (out.text.size() > max) {
        out.text.truncate(max);
        out.cursor = std::min(out.cursor, max);
    }
    return out;
}

QString FitInsertion(const QString &inserted, int room)
{
    if (room <= 0)
        return {};
    if (inserted.size() <= room)
        return inserted;
    QString out = inserted.left(room);
    if (out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

QString TypedText(const QKeyEvent *e)
{
    if (e->matches(QKeySequence::InsertParagraphSeparator) || e->matches(QKeySequence::InsertLineSeparator))
        return QStringLiteral("\n");
    static const QKeySequence::StandardKey commands[] = {
        QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Undo, QKeySequence::Redo,
        QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Delete, QKeySequence::Backspace,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine};
    for (const QKeySequence::StandardKey command : commands)
        if (e->matches(command))
            return {};
    const QString text = e->text();
    if (text.isEmpty() || e->key() == Qt::Key_Backspace)
        return {};
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return text;
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ShiftModifier | Qt::ControlModifier))
        return {};
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse || c == u'\t'
        || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()))
        return text;
    return {};
}

QString MimeText(const QMimeData *source)
{
    if (const auto *read = dynamic_cast<const ReadText *>(source))
        return read->read;
    const QPointer<const QMimeData> data(source);
    const QString format = textFormat(source);
    if (format.isEmpty() || !data)
        return {};
    const QVariant answer = OneRequest::ask(data, format); // data is not touched after this
    if (answer.metaType() == QMetaType::fromType<QByteArray>())
        return QString::fromUtf8(answer.toByteArray());
    if (answer.metaType() == QMetaType::fromType<QString>())
        return answer.toString();
    return {};
}

QString ReadClipboardText(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? MimeText(clipboard->mimeData(mode)) : QString();
}

bool ClipboardOffersText(QClipboard::Mode mode)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard && !textFormat(clipboard->mimeData(mode)).isEmpty();
}

QString MemoText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString InsertedText(const QMimeData *source)
{
    return MemoText(MimeText(source));
}

void InsertAtCursor(QPlainTextEdit *memo, const QString &text)
{
    // An edit block of its own, so that undo does not take it together with
    // the typing before it.
    QTextCursor c = memo->textCursor();
    c.beginEditBlock();
    c.insertText(text);
    c.endEditBlock();
    memo->setTextCursor(c);
    memo->ensureCursorVisible();
}

QString TextAfterCommit(const QPlainTextEdit *memo, const QInputMethodEvent *event)
{
    // The selection goes; the commit replaces the range the event names,
    // counted from where the selection started.
    const QTextCursor c = memo->textCursor();
    QString text = memo->toPlainText();
    text.remove(c.selectionStart(), c.selectionEnd() - c.selectionStart());
    const int from = std::clamp(c.selectionStart() + event->replacementStart(), 0, int(text.size()));
    const int to = std::clamp(from + event->replacementLength(), from, int(text.size()));
    return text.replace(from, to - from, event->commitString());
}

QString TextAfterDrop(const QPlainTextEdit *memo, const QDropEvent *event, const QString &text)
{
    QString after = memo->toPlainText();
    const QTextCursor c = memo->textCursor();
    // Moved inside the memo, the text leaves its place; from elsewhere it
    // lands beside what is there.
    if (event->source() == memo->viewport() && event->dropAction() == Qt::MoveAction)
        return after.replace(c.selectionStart(), c.selectionEnd() - c.selectionStart(), text);
    const int at = memo->cursorForPosition(event->position().toPoint()).position();
    return after.insert(std::clamp(at, 0, int(after.size())), text);
}

void DeliverDropAs(QDropEvent *drop, const QString &text, const std::function<void(QDropEvent *)> &deliver)
{
    if (dynamic_cast<const ReadText *>(drop->mimeData())) {
        deliver(drop); // handed on already
        return;
    }
    ReadText only(text);
    QDropEvent copy(drop->position(), drop->possibleActions(), &only, drop->buttons(), drop->modifiers(), drop->type());
    copy.setDropAction(drop->dropAction());
    copy.setAccepted(false);
    deliver(&copy);
    drop->setDropAction(copy.dropAction());
    drop->setAccepted(copy.isAccepted());
}

void DeliverDragAs(QDragMoveEvent *drag, const std::function<void(QDragMoveEvent *)> &deliver)
{
    QMimeData standIn;
    standIn.setText(QStringLiteral(" "));
    const QPoint at = drag->position().toPoint();
    std::unique_ptr<QDragMoveEvent> copy;
    if (drag->type() == QEvent::DragEnter)
        copy = std::make_unique<QDragEnterEvent>(at, drag->possibleActions(), &standIn, drag->buttons(), drag->modifiers());
    else
        copy = std::make_unique<QDragMoveEvent>(at, drag->possibleActions(), &standIn, drag->buttons(), drag->modifiers());
    copy->setDropAction(drag->dropAction());
    copy->setAccepted(false);
    deliver(copy.get());
    drag->setDropAction(copy->dropAction());
    drag->setAccepted(copy->isAccepted());
}

LimitedTextEdit::LimitedTextEdit(int maxLength, QWidget *parent) : QPlainTextEdit(parent), m_max(maxLength)
{
    connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::keepWithinLimit);
}

int LimitedTextEdit::room() const
{
    const QTextCursor c = textCursor();
    const int kept = int(toPlainText().size()) - (c.selectionEnd() - c.selectionStart());
    return std::max(0, m_max - kept);
}

QVariant LimitedTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImMaximumTextLength)
        return m_max;
    return QPlainTextEdit::inputMethodQuery(query);
}

void LimitedTextEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = isReadOnly() ? QString() : TypedText(event);
    if (!typed.isEmpty()) {
        const QString fits = FitInsertion(typed, room());
        if (fits.size() < typed.size()) {
            // Refused before it reaches the text: nothing to undo.
            event->accept();
            if (!fits.isEmpty())
                insertPlainText(fits);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void LimitedTextEdit::inputMethodEvent(QInputMethodEvent *event)
{
    if (isReadOnly() || event->commitString().isEmpty() || TextAfterCommit(this, event).size() <= m_max) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Refused whole: the composition goes on, the commit is not taken.
    QInputMethodEvent none(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&none);
    event->setAccepted(none.isAccepted());
}

bool LimitedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Only its formats: the text is read once, when it is inserted.
    return !isReadOnly() && source && source->hasText();
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    // Every paste and drop ends here: the data is never handed on.
    if (isReadOnly())
        return;
    const QString text = InsertedText(source);
    if (!text.isEmpty() && text.size() <= room())
        InsertAtCursor(this, text);
}

void LimitedTextEdit::dropEvent(QDropEvent *event)
{
    const QString text = InsertedText(event->mimeData());
    if (isReadOnly() || text.isEmpty() || TextAfterDrop(this, event, text).size() > m_max) {
        event->ignore();
        return;
    }
    DeliverDropAs(event, text, [this](QDropEvent *drop) { QPlainTextEdit::dropEvent(drop); });
}

void LimitedTextEdit::keepWithinLimit()
{
    const QString now = toPlainText();
    if (now.size() <= m_max) {
        m_shown = now;
        return;
    }
    // Only a text set by the program gets here. Undo must not lead back to
    // the long text, so the history starts again.
    const LimitedEdit kept = LimitEdit(m_shown, now, textCursor().position(), m_max);
    const QSignalBlocker block(this);
    document()->setUndoRedoEnabled(false);
    setPlainText(kept.text);
    document()->setUndoRedoEnabled(true);
    QTextCursor c = textCursor();
    c.setPosition(kept.cursor);
    setTextCursor(c);
    m_shown = kept.text;
}

} // namespace flotar
