#pragma once
// A text of at most so many characters, as the user edits it: what an edit
// (a keystroke, a paste, a replaced selection) may keep; and the text a
// paste or a drop brings, read so that nothing of the clipboard's data is
// held across a wait.
#include <QClipboard>
#include <QPlainTextEdit>
#include <QString>

#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace flotar {

struct LimitedEdit
{
    QString text;
    int cursor = 0;
};

// before: the text before the edit; after and cursor: the text and the
// cursor's position after it, the inserted characters ending at the cursor.
// A text that is still too long (set whole, not typed) keeps its first max
// characters.
LimitedEdit LimitEdit(const QString &before, const QString &after, int cursor, int max);

// What of an insertion fits: its first `room` characters, never half of a
// surrogate pair.
QString FitInsertion(const QString &inserted, int room);

// The text a key press puts into a memo; empty for a key that moves,
// deletes or runs a command.
QString TypedText(const QKeyEvent *event);

// The plain text of data (a clipboard's, a drag's), asked for once: the
// clipboard's owner may replace the data while it answers, so nothing is
// asked of it after that. Empty without data, without text, or when the
// answer does not come.
QString MimeText(const QMimeData *source);
// The clipboard's text, read once as MimeText reads it.
QString ReadClipboardText(QClipboard::Mode mode = QClipboard::Clipboard);
// Whether the clipboard offers text, by its formats alone (nothing is read).
bool ClipboardOffersText(QClipboard::Mode mode = QClipboard::Clipboard);
// A pasted or dropped text as a memo takes it: a CR LF is one break.
QString MemoText(QString text);
// MemoText of MimeText.
QString InsertedText(const QMimeData *source);

// Puts text at the memo's cursor, over its selection, as one step of its undo.
void InsertAtCursor(QPlainTextEdit *memo, const QString &text);
// The memo's text as an input method's commit leaves it: the selection and
// the range the event names replaced.
QString TextAfterCommit(const QPlainTextEdit *memo, const QInputMethodEvent *event);
// The memo's text as a drop of text leaves it: moved inside the memo, the
// text leaves its place (the selection); from elsewhere it lands where it is
// dropped.
QString TextAfterDrop(const QPlainTextEdit *memo, const QDropEvent *event, const QString &text);
// Hands drop to deliver as a drop of text alone, so that the receiver asks
// the drag's data nothing more (MimeText takes that text as it is, and a
// drop handed on already goes on as it is); the action it takes goes back
// to drop.
void DeliverDropAs(QDropEvent *drop, const QString &text, const std::function<void(QDropEvent *)> &deliver);
// Hands a drag's entry or move to deliver with stand-in text, for a receiver
// that would read the drag's text to decide; its answer goes back to drag.
void DeliverDragAs(QDragMoveEvent *drag, const std::function<void(QDragMoveEvent *)> &deliver);

// A memo that holds at most maxLength() characters. A keystroke stops at the
// limit; an input method's commit, a paste or a drop that does not fit whole
// is refused whole before it reaches the text, so the undo history holds only
// texts that were shown. A paste or a drop takes the data's text once (see
// MimeText) and inserts it as plain text. A text set by the program that is
// too long keeps its first characters and starts a new history.
class LimitedTextEdit : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit LimitedTextEdit(int maxLength, QWidget *parent = nullptr);

    int maxLength() const { return m_max; }
    // Characters an insertion at the cursor may add (a selection is replaced).
    int room() const;

    using QPlainTextEdit::inputMethodQuery;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dropEvent(QDropEvent *event) override;

private:
    void keepWithinLimit();

    const int m_max;
    QString m_shown; // the text as last shown
};

} // namespace flotar
