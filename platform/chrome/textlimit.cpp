#include "textlimit.h"

#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace flotar {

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

QString InsertedText(const QMimeData *source)
{
    QString text = source->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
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
    const QString commit = event->commitString();
    if (isReadOnly() || commit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // The commit replaces the selection and the range it names, counted from
    // where the selection started.
    const QTextCursor c = textCursor();
    const int length = int(toPlainText().size()) - (c.selectionEnd() - c.selectionStart());
    const int from = std::clamp(c.selectionStart() + event->replacementStart(), 0, length);
    const int to = std::clamp(from + event->replacementLength(), from, length);
    const QString fits = FitInsertion(commit, m_max - (length - (to - from)));
    if (fits.size() == commit.size()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent cut(event->preeditString(), event->attributes());
    cut.setCommitString(fits, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&cut);
    event->setAccepted(cut.isAccepted());
}

bool LimitedTextEdit::canInsertFromMimeData(const QMimeData *source) const
{
    return QPlainTextEdit::canInsertFromMimeData(source) && room() > 0;
}

void LimitedTextEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly() || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString text = InsertedText(source);
    const QString fits = FitInsertion(text, room());
    if (fits.size() == text.size()) {
        QPlainTextEdit::insertFromMimeData(source);
    } else if (!fits.isEmpty()) {
        QMimeData part;
        part.setText(fits);
        QPlainTextEdit::insertFromMimeData(&part);
    }
}

void LimitedTextEdit::dropEvent(QDropEvent *event)
{
    // Text moved from elsewhere that does not fit whole would lose the rest
    // at its source: it is copied, or refused when it may only be moved. A
    // move inside the memo always fits.
    const QMimeData *mime = event->mimeData();
    const bool whole = event->source() == viewport() || !mime || !mime->hasText()
                       || InsertedText(mime).size() <= m_max - toPlainText().size();
    if (!whole && event->dropAction() == Qt::MoveAction && !(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    QPlainTextEdit::dropEvent(event);
    if (!whole && event->isAccepted() && event->dropAction() == Qt::MoveAction)
        event->setDropAction(Qt::CopyAction);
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
