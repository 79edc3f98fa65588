#pragma once
// A grid's column order and widths as one text, "field=width,..." in the
// order the columns are shown: what form storage keeps of a grid. Setting it
// moves and sizes the columns it names and skips fields the grid does not
// show and widths that are no sensible number.
#include <QString>

#include <functional>

class QHeaderView;

namespace flotar {

QString ColumnLayoutText(const QHeaderView &header, const std::function<QString(int logical)> &fieldAt);
void ApplyColumnLayout(QHeaderView &header, const QString &text,
                       const std::function<int(const QString &field)> &columnOf);

} // namespace flotar
