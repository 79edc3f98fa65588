/*
 * Works out sizes, drawing and tooltips for CutText labels, so that a plain-text label can be
 * narrower than its text. plain() picks the labels that are handled at all. textRect() rebuilds
 * where QLabel puts its text, and every size and paint decision measures against it. For
 * word-wrapping labels, layOut() builds one QTextLayout that heightForWidth, isCut and paint all
 * share, so the height asked for matches what is drawn.
 */
#include "cutlabel.h"

#include <QEvent>
#include <QHelpEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <cmath>

namespace flotar::chrome::cuttext {

namespace {

// A text QLabel draws with one font and no markup.
bool plain(const QLabel *l)
{
    // Pictures, movies and buddy labels are left to QLabel, and so is an empty text.
    if (l->text().isEmpty() || !l->pixmap().isNull() || l->movie() || l->buddy())
        return false;
    // AutoText counts as plain only while Qt's guess finds no markup in it.
    return l->textFormat() == Qt::PlainText
           || (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(l->text()));
}

Qt::Alignment alignment(const QLabel *l)
{
    // Leading and trailing become left and right for the layout direction, so the tests below and
    // the text option see real sides.
    return QStyle::visualAlignment(l->layoutDirection(), l->alignment());
}

// QLabel's own indent: half an "x" beside a frame when none is set.
int indent(const QLabel *l)
{
    if (l->indent() >= 0)
        return l->indent();
    // With a glyph advance of 7 for "x", the indent is 3.
    return l->frameWidth() > 0 ? l->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
}

// Where QLabel draws its text.
QRect textRect(const QLabel *l)
{
    const int m = l->margin();
    QRect r = l->contentsRect().adjusted(m, m, -m, -m);
    const int i = indent(l);
    const Qt::Alignment a = alignment(l);
    // The indent moves only the sides the alignment points to, so centred text gets none across.
    if (i > 0) {
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + i);
        if (a & Qt::AlignRight)
            r.setRight(r.right() - i);
        if (a & Qt::AlignTop)
            r.setTop(r.top() + i);
        if (a & Qt::AlignBottom)
            r.setBottom(r.bottom() - i);
    }
    return r;
}

// The label's width less the room for its text, at any width.
int horizontalChrome(const QLabel *l)
{
    // It turns a proposed label width into a text width. A label 200 wide with a text rect of 180
    // gives 20, so heightForWidth(120) lays out at 100.
    return l->width() - textRect(l).width();
}

int verticalChrome(const QLabel *l)
{
    return l->height() - textRect(l).height();
}

bool anyWider(const QStringList &parts, const QFontMetrics &fm, int width)
{
    for (const QString &p : parts)
        if (fm.horizontalAdvance(p) > width)
            return true;
    return false;
}

// A word of the wrapped text wider than width: QLabel would let it run out.
bool wordWider(const QLabel *l, int width)
{
    // Splitting on runs of whitespace and skipping empty parts means leading or doubled spaces
    // make no empty word.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return anyWider(l->text().split(space, Qt::SkipEmptyParts), l->fontMetrics(), width);
}

// The text broken into lines of width, a word only where it does not fit alone.
void layOut(QTextLayout &layout, const QLabel *l, int width, qreal *height)
{
    QString text = l->text();
    // Each newline is kept as a forced line break inside the layout.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.setText(text);
    layout.setFont(l->font());
    // Only the horizontal alignment goes to the layout; paint places the block vertically.
    QTextOption o(alignment(l) & Qt::AlignHorizontal_Mask);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(o);
    qreal h = 0;
    layout.beginLayout();
    // Lines are stacked from y 0 at the full width, and their heights are summed into the block
    // height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, h));
        h += line.height();
    }
    layout.endLayout();
    *height = h;
}

} // namespace

QSize minimumSizeHint(const QLabel *label, QSize base)
{
    if (!label->pixmap().isNull() || label->movie())
        return base;
    // With an average character of 6 and chrome of 10, few is 58. A base width of 300 drops to 58,
    // while a base of 40 stays 40.
    const int few = label->fontMetrics().averageCharWidth() * 8 + horizontalChrome(label);
    base.setWidth(qMin(base.width(), few));
    return base;
}

bool heightForWidth(const QLabel *label, int width, int *height)
{
    if (!label->wordWrap() || !plain(label))
        return false;
    const int textWidth = width - horizontalChrome(label);
    // When every word fits, QLabel's own wrapping is right and CutText falls back to it.
    if (textWidth <= 0 || !wordWider(label, textWidth))
        return false;
    QTextLayout layout;
    qreal h = 0;
    layOut(layout, label, textWidth, &h);
    *height = int(std::ceil(h)) + verticalChrome(label);
    return true;
}

bool isCut(const QLabel *label)
{
    if (!plain(label))
        return false;
    const QRect r = textRect(label);
    // A single-line label is cut when any of its newline-separated lines is wider than the text
    // rect.
    if (!label->wordWrap())
        return anyWider(label->text().split(QLatin1Char('\n')), label->fontMetrics(), r.width());
    QTextLayout layout;
    qreal h = 0;
    layOut(layout, label, r.width(), &h);
    // The extra pixel absorbs rounding between line heights and the integer rect.
    return h > r.height() + 1;
}

bool paints(const QLabel *label)
{
    // A wrapped label whose lines all fit but which has an overlong word is still drawn here, so
    // that the word breaks instead of running out.
    return isCut(label) || (label->wordWrap() && plain(label) && wordWider(label, textRect(label).width()));
}

void paint(QLabel *label)
{
    const QRect r = textRect(label);
    QPainter p(label);
    const QPalette &pal = label->palette();
    // Each line is elided in the middle, so both its start and its end stay visible.
    if (!label->wordWrap()) {
        QStringList lines = label->text().split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = label->fontMetrics().elidedText(line, Qt::ElideMiddle, r.width());
        label->style()->drawItemText(&p, r, alignment(label), pal, label->isEnabled(), lines.join(QLatin1Char('\n')),
                                     label->foregroundRole());
        return;
    }
    QTextLayout layout;
    qreal h = 0;
    layOut(layout, label, r.width(), &h);
    // More lines than room: the beginning stays in sight.
    qreal y = r.top();
    const Qt::Alignment a = alignment(label);
    // Vertical alignment applies only when the block fits; otherwise it starts at the top.
    if (h <= r.height()) {
        if (a & Qt::AlignBottom)
            y = r.bottom() + 1 - h;
        else if (a & Qt::AlignVCenter)
            y = r.top() + (r.height() - h) / 2;
    }
    p.setPen(label->isEnabled() ? pal.color(label->foregroundRole())
                                : pal.color(QPalette::Disabled, label->foregroundRole()));
    layout.draw(&p, QPointF(r.left(), y));
}

bool toolTip(QLabel *label, QEvent *e)
{
    // Only a label without a tooltip of its own and with cut text shows its whole text; returning
    // true keeps the event from QLabel.
    if (e->type() != QEvent::ToolTip || !label->toolTip().isEmpty() || !isCut(label))
        return false;
    QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), label->text(), label);
    return true;
}

} // namespace flotar::chrome::cuttext
