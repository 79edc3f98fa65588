#pragma once
// A text of at most so many characters, as the user edits it: what an edit
// (a keystroke, a paste, a replaced selection) may keep. The part of an
// insertion that does not fit is refused; what was there stays, and so does
// the cursor's place after what was taken.
#include <QPlainTextEdit>
#include <QString>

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
// A clipboard's or a drag's text as a memo takes it: a CR LF is one break.
QString InsertedText(const QMimeData *source);

// A memo that holds at most maxLength() characters. A keystroke, an input
// method's commit, a paste or a drop is cut to what fits before it reaches
// the text, so the undo history holds only texts that were shown. A text set
// by the program that is too long keeps its first characters and starts a
// new history.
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
