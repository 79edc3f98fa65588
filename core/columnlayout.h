#pragma once
// A grid's column order and widths as one text, "field=width,..." in the
// order the columns are shown: what form storage keeps of a grid. Setting it
// moves and sizes the columns it names and skips fields the grid does not
// show and widths that are no sensible number.
#include <QHash>
#include <QString>

#include <functional>

class QHeaderView;

namespace flotar {

QString ColumnLayoutText(const QHeaderView &header, const std::function<QString(int logical)> &fieldAt);
void ApplyColumnLayout(QHeaderView &header, const QString &text,
                       const std::function<int(const QString &field)> &columnOf);

// The widths a grid gave its columns itself, by field. A longer title (in
// another language) widens a column only while it is still at the width the
// grid gave: a width the user or a stored layout set stays as it is.
class GivenColumnWidths
{
public:
    void clear() { m_widths.clear(); }
    // Sizes the column to width, the least it is given from now on.
    void give(QHeaderView &header, int logical, const QString &field, int width);
    // Sizes the column to room for its title, never below the width first
    // given; only while it is at the width given last unless always.
    void fit(QHeaderView &header, int logical, const QString &field, int room, bool always = false);

private:
    struct Given
    {
        int asked;
        int shown;
    };
    QHash<QString, Given> m_widths;
};

} // namespace flotar
