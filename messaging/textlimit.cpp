#include "textlimit.h"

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

} // namespace flotar
