/*
 * Writes and applies a header's column order and widths as text, and keeps the widths a grid gave
 * its columns itself.
 */
#include "columnlayout.h"

#include <QHeaderView>
#include <QStringList>

#include <algorithm>

namespace flotar {

QString ColumnLayoutText(const QHeaderView &header, const std::function<QString(int)> &fieldAt)
{
    QStringList parts;
    // Walks visual positions, writing each position's logical column with its field name and
    // width.
    for (int v = 0; v < header.count(); ++v) {
        const int logical = header.logicalIndex(v);
        parts << fieldAt(logical) + QLatin1Char('=') + QString::number(header.sectionSize(logical));
    }
    return parts.join(QLatin1Char(','));
}

void ApplyColumnLayout(QHeaderView &header, const QString &text, const std::function<int(const QString &)> &columnOf)
{
    // Only parts naming a known column take a position, so "a=50,x=9,b=80" with x unknown puts a
    // at 0 and b at 1; a width outside 0..5000 leaves the width as it is but still moves the
    // column.
    int visual = 0;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int logical = columnOf(part.section(QLatin1Char('='), 0, 0).trimmed());
        if (logical < 0)
            continue;
        bool ok = false;
        const int width = part.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
        if (ok && width >= 0 && width <= 5000)
            header.resizeSection(logical, width);
        const int from = header.visualIndex(logical);
        if (from != visual)
            header.moveSection(from, visual);
        ++visual;
    }
}

void GivenColumnWidths::give(QHeaderView &header, int logical, const QString &field, int width)
{
    // The width is kept both as the floor asked for and as the width last shown.
    m_widths.insert(field, {width, width});
    header.resizeSection(logical, width);
}

void GivenColumnWidths::fit(QHeaderView &header, int logical, const QString &field, int room, bool always)
{
    const auto given = m_widths.find(field);
    if (given == m_widths.end() || (!always && header.sectionSize(logical) != given->shown))
        return;
    // With 80 asked, a room of 60 gives 80 and a room of 120 gives 120; shown follows, so later
    // fits still see the column as untouched.
    given->shown = std::max(given->asked, room);
    header.resizeSection(logical, given->shown);
}

} // namespace flotar
