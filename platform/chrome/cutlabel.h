#pragma once
// A label for a text not known in advance (an error, a file name, an
// address, a device's description), which may be longer than any screen: it
// never makes its window wider. It asks its layout for the whole text, but
// takes the room it is given, down to a few characters. On one line what
// does not fit is cut with an ellipsis; a word-wrapping label breaks a word
// that is too long for its width instead (and shows its first lines where
// its height holds fewer than the text). A text cut either way is whole in
// the label's hint, unless it has a hint of its own. Rich text, pictures and
// labels with a buddy are drawn as QLabel draws them.
// Main thread only.
#include "clicklabel.h"

#include <QLabel>

class QPaintEvent;

namespace flotar::chrome {

namespace cuttext {

// The label's minimum size: QLabel's (base) no wider than a few characters.
QSize minimumSizeHint(const QLabel *label, QSize base);
// The height of a word-wrapping label at width, where one of its words is
// wider than that; false where QLabel's own height holds.
bool heightForWidth(const QLabel *label, int width, int *height);
// Whether part of the text is out of sight at the label's present size.
bool isCut(const QLabel *label);
// Whether the label draws its text itself (cut, or a word broken), and that
// drawing.
bool paints(const QLabel *label);
void paint(QLabel *label);
// The whole text as the hint of a label that shows it cut.
bool toolTip(QLabel *label, QEvent *e);

} // namespace cuttext

template <class Label>
class CutText : public Label
{
public:
    using Label::Label;

    QSize minimumSizeHint() const override { return cuttext::minimumSizeHint(this, Label::minimumSizeHint()); }
    int heightForWidth(int width) const override
    {
        int h = 0;
        return cuttext::heightForWidth(this, width, &h) ? h : Label::heightForWidth(width);
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        if (cuttext::paints(this)) {
            this->QFrame::paintEvent(e);   // the frame only
            cuttext::paint(this);
        } else {
            Label::paintEvent(e);
        }
    }
    bool event(QEvent *e) override { return cuttext::toolTip(this, e) || Label::event(e); }
};

using CutLabel = CutText<QLabel>;
using CutClickLabel = CutText<ClickLabel>;

} // namespace flotar::chrome
