/*
 * Draws and drives the chrome of borderless windows. Shaper filters its window's events: Resize
 * and Show rebuild the mask from outline (a rounded rectangle, or the region of a mask picture),
 * and Paint draws the background first. A left press starts a system move or, failing that, a
 * manual drag whose offset is kept in a window property until release. The buttons, spinner and
 * toggle paint themselves entirely in paintEvent from a few state values: hover, down, focus, a
 * timer step or the Tag property.
 */
#include "chrome.h"

#include <QBitmap>
#include <QDynamicPropertyChangeEvent>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <QtMath>

namespace flotar::chrome {

QColor fromWinColor(int value)
{
    // Red comes from the low byte, green from the next and blue from the third; the top byte is
    // dropped. For example 255 gives (255, 0, 0) and 65280 gives (0, 255, 0).
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

QPixmap loadPicture(const QString &fileName)
{
    // A missing file and a failed load give the same null pixmap.
    if (!QFileInfo::exists(fileName))
        return QPixmap();
    QPixmap p;
    if (!p.load(fileName))
        return QPixmap();
    return p;
}

// ---- Shaper -------------------------------------------------------------------

Shaper::Shaper(QWidget *window) : QObject(window), m_window(window), m_maskColour(Qt::yellow)
{
    // The shape and header band stand in for the system frame. The filter then receives the
    // window's resize, show, paint and mouse events.
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->installEventFilter(this);
    // A window without a size yet gets no mask here; the Resize or Show that follows sets it.
    applyMask();
}

void Shaper::setHeaderHeight(int h)
{
    // Only a repaint is needed, because the header band does not change the outline.
    m_header = h;
    m_window->update();
}

void Shaper::setCornerRadius(int r)
{
    // The radius changes the outline, so the mask is rebuilt before the repaint.
    m_radius = r;
    applyMask();
    m_window->update();
}

void Shaper::setMaskImage(const QImage &picture, const QColor &maskColour)
{
    m_maskPicture = picture;
    m_maskColour = maskColour;
    applyMask();
    m_window->update();
}

void Shaper::setLogo(const QPixmap &logo)
{
    m_logo = logo;
    m_window->update();
}

bool Shaper::loadLogo(const QString &fileName)
{
    // A missing file clears any earlier logo, since setLogo receives a null pixmap.
    setLogo(loadPicture(fileName));
    return !m_logo.isNull();
}

QRegion Shaper::pictureRegion() const
{
    // The picture is stretched to the window's size unless it already matches, so a mask image of
    // any size covers the whole window.
    const QImage scaled = m_maskPicture.size() == m_window->size() ? m_maskPicture
                                                                   : m_maskPicture.scaled(m_window->size());
    // The mask image marks the mask colour with its second colour (white),
    // which a bitmap takes as outside.
    return QRegion(QBitmap::fromImage(scaled.createMaskFromColor(m_maskColour.rgb(), Qt::MaskInColor)));
}

QPainterPath Shaper::outline() const
{
    QPainterPath path;
    const QRectF r(0, 0, m_window->width(), m_window->height());
    // A mask picture overrides the radius: its region is the outline and m_radius is not used.
    if (!m_maskPicture.isNull()) {
        path.addRegion(pictureRegion());
        return path;
    }
    path.addRoundedRect(r, m_radius, m_radius);
    return path;
}

void Shaper::applyMask()
{
    if (m_window->width() <= 0 || m_window->height() <= 0)
        return;
    if (!m_maskPicture.isNull()) {
        m_window->setMask(pictureRegion());
        return;
    }
    // The mask comes from the outline's fill polygon in integer points, so the rounded corners are
    // stepped pixel edges.
    m_window->setMask(QRegion(outline().toFillPolygon().toPolygon()));
}

void Shaper::paintBackground(QPainter &p) const
{
    const int w = m_window->width(), h = m_window->height();
    p.setRenderHint(QPainter::Antialiasing, true);
    if (!m_maskPicture.isNull()) {
        // With a mask picture, the stretched picture is the whole background: no gradient, header
        // band or border is drawn, only the logo.
        p.drawImage(QRect(0, 0, w, h), m_maskPicture);
    } else {
        const QPainterPath path = outline();
        QLinearGradient body(0, 0, 0, h);
        body.setColorAt(0, QColor(0xf7, 0xf9, 0xfc));
        body.setColorAt(1, QColor(0xd9, 0xe1, 0xea));
        p.fillPath(path, body);

        // header band, clipped to the shape
        p.save();
        // Clipping to the outline keeps the rectangular header band inside the rounded top
        // corners.
        p.setClipPath(path);
        QLinearGradient head(0, 0, 0, m_header);
        head.setColorAt(0, QColor(0x3b, 0x6e, 0xa5));
        head.setColorAt(1, QColor(0x1d, 0x3f, 0x6b));
        p.fillRect(QRect(0, 0, w, m_header), head);
        p.setPen(QPen(QColor(0x9d, 0xb8, 0xd6), 1));
        p.drawLine(0, m_header, w, m_header);
        p.restore();

        p.setPen(QPen(QColor(0x1d, 0x3f, 0x6b), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-pixel border is inset one pixel, with the radius one less, so the stroke stays
        // inside the masked shape.
        p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), m_radius - 1, m_radius - 1);
    }
    if (!m_logo.isNull())
        p.drawPixmap(14, 3, m_logo);
}

QImage Shaper::backgroundPicture() const
{
    QImage img(m_window->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    paintBackground(p);
    return img;
}

bool Shaper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        applyMask();
        break;
    // The filter returns false after painting, so the window's own paintEvent then draws its
    // content over this background.
    case QEvent::Paint: {
        QPainter p(m_window);
        paintBackground(p);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Only presses that reach the window itself start a move, that is, presses no child widget
        // accepted.
        if (m_drag && me->button() == Qt::LeftButton) {
            // Moving through the window system, as the caption would.
            if (QWindow *wh = m_window->windowHandle(); wh && wh->startSystemMove())
                return true;
            // This is the fallback when the window system cannot move the window. The press's
            // offset from the frame's top left is kept, and MouseMove puts the frame at the cursor
            // minus that offset. A press at (510, 320) with the frame at (500, 300) keeps (10,
            // 20).
            m_window->setProperty("_flotar_drag", me->globalPosition().toPoint() - m_window->frameGeometry().topLeft());
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        const QVariant off = m_window->property("_flotar_drag");
        // The property is absent after a system move or a release, so only a manual drag with the
        // left button held moves the window.
        if (off.isValid() && (me->buttons() & Qt::LeftButton)) {
            m_window->move(me->globalPosition().toPoint() - off.toPoint());
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        // A release clears the offset every time and is not consumed, so the window still receives
        // it.
        m_window->setProperty("_flotar_drag", QVariant());
        break;
    default: break;
    }
    return false;
}

// ---- GlassButton --------------------------------------------------------------

GlassButton::GlassButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent), m_hoverShine(fromWinColor(kShineGrey)), m_normalShine(fromWinColor(kShineWhite))
{
    setAttribute(Qt::WA_Hover, true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize GlassButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The minimum is 80 by 26. The width leaves 14 pixels on each side of the text, so a label 100
    // pixels wide gives 128.
    return QSize(qMax(80, fm.horizontalAdvance(text()) + 28), qMax(26, fm.height() + 12));
}

void GlassButton::enterEvent(QEnterEvent *e)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(e);
}

void GlassButton::leaveEvent(QEvent *e)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(e);
}

void GlassButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The half-pixel inset puts the 1-pixel antialiased border on pixel centres.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius is capped at half the height. A 12-pixel-tall button has r 11 high, so its radius
    // is 5.5.
    const qreal radius = qMin<qreal>(8, r.height() / 2);
    const bool down = isDown();
    const bool enabled = isEnabled();

    QLinearGradient base(0, 0, 0, height());
    base.setColorAt(0, down ? QColor(0x5d, 0x7c, 0xa0) : QColor(0x8b, 0xa6, 0xc4));
    base.setColorAt(1, down ? QColor(0x2f, 0x4d, 0x73) : QColor(0x3e, 0x60, 0x8a));
    QPainterPath body;
    body.addRoundedRect(r, radius, radius);
    p.fillPath(body, base);

    // the glass shine over the upper half
    QColor shine = currentShine();
    QColor top = shine, bottom = shine;
    // A pressed button has a weaker shine at the top. In both states the shine fades toward
    // transparent halfway down.
    top.setAlpha(down ? 150 : 230);
    bottom.setAlpha(40);
    QLinearGradient gloss(0, 0, 0, height() / 2.0);
    gloss.setColorAt(0, top);
    gloss.setColorAt(1, bottom);
    QPainterPath glass;
    glass.addRoundedRect(QRectF(r.left() + 1.5, r.top() + 1.5, r.width() - 3, r.height() / 2 - 1), radius - 1,
                         radius - 1);
    p.fillPath(glass, gloss);

    p.setPen(QPen(hasFocus() ? QColor(0xf0, 0xc0, 0x40) : QColor(0x1d, 0x3f, 0x6b), hasFocus() ? 1.6 : 1.0));
    p.drawPath(body);

    p.setPen(enabled ? QColor(Qt::white) : QColor(0xc8, 0xd0, 0xd8));
    QFont f = font();
    f.setBold(true);
    p.setFont(f);
    // The label drops one pixel while the button is held down.
    QRect area = rect().adjusted(0, down ? 1 : 0, 0, down ? 1 : 0);
    const QString label = text().trimmed();
    if (!icon().isNull()) {
        // The picture, and the text after it, centred together.
        const QSize size = iconSize().boundedTo(area.size() - QSize(4, 4));
        const int gap = label.isEmpty() ? 0 : 4;
        const int textWidth = label.isEmpty() ? 0 : QFontMetrics(f).horizontalAdvance(label);
        // x is the left edge of the icon-and-text block, centred in the area. With an area 100
        // wide, a 16-pixel icon, a 4-pixel gap and text 40 wide, x is area.x() + 20.
        const int x = area.x() + (area.width() - size.width() - gap - textWidth) / 2;
        icon().paint(&p, QRect(QPoint(x, area.y() + (area.height() - size.height()) / 2), size), Qt::AlignCenter,
                     enabled ? QIcon::Normal : QIcon::Disabled);
        if (label.isEmpty())
            return;
        area.setLeft(x + size.width() + gap);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, label);
        return;
    }
    p.drawText(area, Qt::AlignCenter, label);
}

// ---- CloseButton --------------------------------------------------------------

CloseButton::CloseButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // With NoFocus, Tab never reaches the button and a click does not move focus to it.
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

void CloseButton::enterEvent(QEnterEvent *e)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void CloseButton::leaveEvent(QEvent *e)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void CloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(0xff, 0xff, 0xff, 200), 1.2));
    p.setBrush(m_hovered || isDown() ? QColor(0xc8, 0x3c, 0x32) : QColor(0x2a, 0x4f, 0x80));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    // A margin of 30 percent of the width is left at each end of both strokes. At the default size
    // r is 18 wide, so m is 5.4.
    const qreal m = r.width() * 0.3;
    p.drawLine(QPointF(r.left() + m, r.top() + m), QPointF(r.right() - m, r.bottom() - m));
    p.drawLine(QPointF(r.right() - m, r.top() + m), QPointF(r.left() + m, r.bottom() - m));
}

// ---- BusySpinner --------------------------------------------------------------

BusySpinner::BusySpinner(QWidget *parent) : QWidget(parent)
{
    // Twelve steps every 100 ms make one full turn each 1.2 seconds.
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
    resize(sizeHint());
}

void BusySpinner::sync()
{
    // Show, hide and enable changes all call this, so the timer runs only while the spinner is
    // both visible and enabled.
    if (isVisible() && isEnabled())
        m_timer.start();
    else
        m_timer.stop();
}

void BusySpinner::showEvent(QShowEvent *)
{
    sync();
}

void BusySpinner::hideEvent(QHideEvent *)
{
    sync();
}

void BusySpinner::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::EnabledChange)
        sync();
    QWidget::changeEvent(e);
}

void BusySpinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal side = qMin(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    // The dots sit on a circle of 36 percent of the shorter side, each 9 percent in radius. At 32
    // by 32 that is about 11.5 and 2.9.
    const qreal rad = side * 0.36, dot = side * 0.09;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 12; ++i) {
        const int age = (m_step - i + 12) % 12; // 0 = the head
        QColor col(0x2a, 0x5d, 0x9a);
        // Opacity drops by a ninth for each step behind the head, down to a floor of 0.15. Age 0
        // is opaque, age 3 is about 0.67, and ages 8 to 11 are all 0.15.
        col.setAlphaF(qMax(0.15, 1.0 - age / 9.0));
        p.setBrush(col);
        // Dot i is at i times 30 degrees, starting at the top and going clockwise on screen.
        const qreal a = i * M_PI / 6 - M_PI / 2;
        p.drawEllipse(QPointF(c.x() + rad * std::cos(a), c.y() + rad * std::sin(a)), dot, dot);
    }
}

// ---- ToggleImage --------------------------------------------------------------

ToggleImage::ToggleImage(QWidget *parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Tag starts at 0. isOn compares it with 1, so any other value counts as off.
    setProperty("Tag", 0);
    resize(sizeHint());
}

void ToggleImage::setPictures(const QPixmap &off, const QPixmap &on)
{
    m_off = off;
    m_on = on;
    update();
}

void ToggleImage::setOn(bool on)
{
    // Only the property is set; event() sees the change and repaints.
    setProperty("Tag", on ? 1 : 0);
}

bool ToggleImage::event(QEvent *e)
{
    if (e->type() == QEvent::DynamicPropertyChange
        && static_cast<QDynamicPropertyChangeEvent *>(e)->propertyName() == "Tag")
        update();
    return QWidget::event(e);
}

void ToggleImage::mouseReleaseEvent(QMouseEvent *e)
{
    // The toggle does not flip itself: a left release inside it emits clicked, and the receiver
    // sets the new state.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void ToggleImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPixmap &pic = isOn() ? m_on : m_off;
    // A picture is drawn unscaled at the top left.
    if (!pic.isNull()) {
        p.drawPixmap(0, 0, pic);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(QColor(0x1d, 0x3f, 0x6b), 1.2));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 3, 3);
    if (isOn()) {
        p.setPen(QPen(QColor(0x2a, 0x8a, 0x3c), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(r.left() + r.width() * 0.22, r.top() + r.height() * 0.55);
        tick.lineTo(r.left() + r.width() * 0.42, r.top() + r.height() * 0.76);
        tick.lineTo(r.left() + r.width() * 0.80, r.top() + r.height() * 0.26);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
}

} // namespace flotar::chrome
