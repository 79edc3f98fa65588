#pragma once
// A text of at most so many characters, as the user edits it: what an edit
// (a keystroke, a paste, a replaced selection) may keep. The part of an
// insertion that does not fit is refused; what was there stays, and so does
// the cursor's place after what was taken.
#include <QString>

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

} // namespace flotar
