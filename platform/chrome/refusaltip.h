#pragma once
// The word beside a field that refused what was typed. It is drawn inside
// the field's own window, so it stands where the field is whatever the
// window system says of the window's place, and moves and hides with it:
// below the field, above it where the window has no room below, else to its
// side. It takes no click and no key (a click on its spot reaches the
// control under it) and goes when the user moves on: his next key or click,
// the field losing the keyboard it had when told, the field or its window
// going. One tip at a time. Main thread only.
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace flotar {

// Shows message beside field (the tip shown before goes); a field not shown
// gets none.
void ShowRefusalTip(QWidget *field, const QString &message);
void HideRefusalTip();
// The tip on show and the field it stands by (nullptr: none).
QWidget *ShownRefusalTip();
QWidget *RefusalTipField();

// Where a tip of size tip stands beside field, both in the coordinates of a
// window of size window: below the field, else above, else right, else left
// of it, inside the window; where none of them has room, below or above
// (the side with more room) kept inside the window.
QRect RefusalTipPlace(const QRect &field, const QSize &tip, const QSize &window);

} // namespace flotar
