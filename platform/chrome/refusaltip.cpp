/*
 * Shows a refusal message beside a field as a tooltip-styled child of the field's window, with a
 * single tip open at any time. TipKeeper owns that tip. It watches the field, the window and the
 * whole application, and hides the tip on a key, a click or the wheel, on a hide, on the field's
 * destruction, or on losing focus when the field had focus. Moves and resizes place the tip again
 * through RefusalTipPlace, which tries below, above, right and left of the field, in that order.
 */
#include "refusaltip.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace flotar {

namespace {

constexpr int kGap = 2;        // between the field and its tip
constexpr int kEdge = 2;       // the tip keeps this far inside the window
constexpr int kPad = 4;        // around the text
constexpr int kMaxWidth = 360; // longer messages wrap

// A child of the field's window, not a window of its own: no window system
// places it, stacks it or hands it a click.
class TipWidget : public QWidget
{
public:
    explicit TipWidget(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("refusalTip"));
        // Clicks pass through the tip to whatever lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
    }

    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    QSize sizeFor(int maxWidth) const
    {
        const int inner = std::max(1, maxWidth - 2 * kPad);
        // The tall bound lets the height grow freely while the width is held to inner.
        const QRect r = fontMetrics().boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, m_text);
        // The width is capped at inner, since a word that cannot be broken may measure wider.
        return {std::min(r.width(), inner) + 2 * kPad, r.height() + 2 * kPad};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter p(this);
        QStyleOptionFrame opt;
        opt.initFrom(this);
        // The style's tooltip panel keeps the tip looking like a native tooltip.
        p.drawPrimitive(QStyle::PE_PanelTipLabel, opt);
        p.setPen(palette().color(QPalette::ToolTipText));
        p.drawText(rect().adjusted(kPad, kPad, -kPad, -kPad), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                   m_text);
    }

private:
    QString m_text;
};

bool inside(const QWidget *field, const QWidget *w)
{
    // The widget counts as inside when it is the field itself or one of its descendants.
    return field && w && (w == field || field->isAncestorOf(w));
}

// Shows the one tip and takes it away when the user moves on.
class TipKeeper : public QObject
{
public:
    static TipKeeper &instance()
    {
        // It is parented to the application and, being guarded, is recreated if it was destroyed.
        static QPointer<TipKeeper> keeper;
        if (!keeper)
            keeper = new TipKeeper(qApp);
        return *keeper;
    }

    void show(QWidget *field, const QString &message)
    {
        // Any earlier tip goes first, so only one is ever shown.
        hide();
        if (!field || !field->isVisible())
            return;
        QWidget *window = field->window();
        m_field = field;
        m_window = window;
        m_tip = new TipWidget(window);
        m_tip->setText(message);
        // Told while the field has the keyboard: it goes when the keyboard
        // does. Told as the field is left: it stays for the user to read.
        m_fieldHadFocus = inside(field, QApplication::focusWidget());
        // It is placed before it is shown, so it never appears at the origin first.
        place();
        m_tip->show();
        m_tip->raise();
        field->installEventFilter(this);
        window->installEventFilter(this);
        // The application-wide filter sees keys and clicks aimed at any widget, not only the
        // field.
        qApp->installEventFilter(this);
        m_fieldGone = connect(field, &QObject::destroyed, this, [this] { hide(); });
        m_focus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (m_fieldHadFocus && !inside(m_field, now))
                hide();
        });
    }

    void hide()
    {
        disconnect(m_fieldGone);
        disconnect(m_focus);
        qApp->removeEventFilter(this);
        if (m_field)
            m_field->removeEventFilter(this);
        if (m_window)
            m_window->removeEventFilter(this);
        if (m_tip) {
            m_tip->hide();
            // The tip is removed at the next pass of the event loop rather than in the middle of
            // the current event.
            m_tip->deleteLater();
        }
        m_tip = nullptr;
        m_field = nullptr;
        m_window = nullptr;
    }

    // Both return null once the tip is hidden or gone.
    QWidget *tip() const { return m_tip && m_tip->isVisible() ? m_tip.data() : nullptr; }
    QWidget *field() const { return tip() ? m_field.data() : nullptr; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // The user moves on; a key that is refused again tells again
            // after this.
            hide();
            break;
        case QEvent::Hide:
            // The tip goes when its field or its window is hidden.
            if (watched == m_field || watched == m_window)
                hide();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if ((watched == m_field || watched == m_window) && m_tip)
                place();
            break;
        default:
            break;
        }
        // The event is never consumed, so the key or click still reaches its target.
        return false;
    }

private:
    using QObject::QObject;

    void place()
    {
        if (!m_tip || !m_field || !m_window)
            return;
        const QRect field(m_field->mapTo(m_window, QPoint(0, 0)), m_field->size());
        // The width is capped at 360 and kept within the window less its edges, but never below
        // 40; a window 200 wide allows 196.
        const int maxWidth = std::max(40, std::min(kMaxWidth, m_window->width() - 2 * kEdge));
        m_tip->setGeometry(RefusalTipPlace(field, m_tip->sizeFor(maxWidth), m_window->size()));
    }

    QPointer<TipWidget> m_tip;
    QPointer<QWidget> m_field;
    QPointer<QWidget> m_window;
    bool m_fieldHadFocus = false;
    QMetaObject::Connection m_fieldGone;
    QMetaObject::Connection m_focus;
};

} // namespace

void ShowRefusalTip(QWidget *field, const QString &message)
{
    TipKeeper::instance().show(field, message);
}

void HideRefusalTip()
{
    TipKeeper::instance().hide();
}

QWidget *ShownRefusalTip()
{
    return TipKeeper::instance().tip();
}

QWidget *RefusalTipField()
{
    return TipKeeper::instance().field();
}

QRect RefusalTipPlace(const QRect &field, const QSize &tip, const QSize &window)
{
    // The tip is shrunk to the window less its edges, at least 1 by 1.
    const int w = std::clamp(tip.width(), 1, std::max(1, window.width() - 2 * kEdge));
    const int h = std::clamp(tip.height(), 1, std::max(1, window.height() - 2 * kEdge));
    const int maxX = std::max(kEdge, window.width() - kEdge - w);
    const int maxY = std::max(kEdge, window.height() - kEdge - h);
    // Above and below, the tip lines up with the field's left edge, kept inside the window.
    const int x = std::clamp(field.left(), kEdge, maxX);
    const int below = field.bottom() + 1 + kGap;
    if (below + h <= window.height() - kEdge)
        return {x, below, w, h};
    // Example: window 400 by 300, field at (10, 280) sized 100 by 20, tip 120 by 30. Below starts
    // at 302, which has no room, so above is 248 and the tip goes to (10, 248).
    const int above = field.top() - kGap - h;
    if (above >= kEdge)
        return {x, above, w, h};
    // To the side, the tip lines up with the field's top, kept inside the window.
    const int y = std::clamp(field.top(), kEdge, maxY);
    const int right = field.right() + 1 + kGap;
    if (right + w <= window.width() - kEdge)
        return {right, y, w, h};
    const int left = field.left() - kGap - w;
    if (left >= kEdge)
        return {left, y, w, h};
    // No side has room: the one with more, kept inside the window.
    const int roomBelow = window.height() - kEdge - below;
    const int roomAbove = field.top() - kGap - kEdge;
    // The tip is pushed to the bottom or the top edge, whichever side of the field has more space.
    return {x, roomBelow >= roomAbove ? maxY : kEdge, w, h};
}

} // namespace flotar
