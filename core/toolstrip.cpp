/*
 * Draws the title strip of a frameless window: a logo piece on the left, the caption across the
 * middle, and a close area on the right. The close area holds a close button and, once added,
 * minimise and maximise buttons. The strip filters its own labels, so a left press on them starts
 * a system move of the window. It also filters the window, setting SkipActivate on deactivation
 * while marking is on, which frameToolWindow turns on. The buttons emit the strip's signals, and
 * placePieces redoes the layout on each resize and when buttons are added.
 */
#include "toolstrip.h"

#include "appflags.h"
#include "chrome.h"
#include "glyphs.h"
#include "picturebutton.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace flotar {

namespace {

// Widths of the logo piece, of the close area with only the close button, and of the close area
// with all three buttons.
constexpr int kLeftWidth = 123;
constexpr int kCloseWidth = 46;
constexpr int kCloseWidthButtons = 86; // with minimise and maximise

// The window buttons' pictures: plain, and on the hover colour.
QPixmap windowGlyph(chrome::Glyph g, bool hovered)
{
    // The hovered picture has a blue background, the plain one a transparent background; the glyph
    // is white on both.
    return chrome::glyphPicture(g, QSize(20, 20), hovered ? QColor(0x5d, 0x8c, 0xc4) : QColor(Qt::transparent),
                                QColor(Qt::white));
}

QLabel *piece(const char *name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

TToolStrip::TToolStrip(const QString &caption, QWidget *window)
    : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("TopStrip"));
    setFixedHeight(kHeight);
    imgleft = piece("imgleft", this);
    imgmiddle = piece("imgmiddle", this);
    Lcaption = piece("Lcaption", this);
    Lcaption->setText(caption);
    Lcaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    ImgClose = piece("ImgClose", this);
    BtnHide = new chrome::CloseButton(this);
    BtnHide->setObjectName(QStringLiteral("BtnHide"));
    connect(BtnHide, &QAbstractButton::clicked, this, &TToolStrip::hideClicked);
    // Only the four labels are filtered, so presses on the buttons still reach the buttons.
    for (QWidget *w : {imgleft, imgmiddle, Lcaption, ImgClose})
        w->installEventFilter(this);
    // The window is watched only for its deactivation; its events are never consumed.
    window->installEventFilter(this);
    placePieces();
}

bool TToolStrip::loadLogo(const QString &fileName)
{
    const QPixmap logo = chrome::loadPicture(fileName);
    if (logo.isNull())
        return false;
    // The logo is drawn at (5, 1) on a transparent picture the size of the left piece, so any part
    // beyond that size is cut off.
    QPixmap pic(kLeftWidth, kHeight);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.drawPixmap(5, 1, logo);
    p.end();
    imgleft->setPixmap(pic);
    return true;
}

void TToolStrip::addWindowButtons()
{
    // A second call leaves the existing buttons alone.
    if (btnMin)
        return;
    using chrome::Glyph;
    auto button = [this](const char *name, Glyph g) {
        auto *b = new chrome::PictureButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setIdlePicture(windowGlyph(g, false));
        b->setDownPicture(windowGlyph(g, true));
        b->setDisabledPicture(windowGlyph(g, false));
        b->setFixedSize(20, 20);
        // Hovered: the pressed picture stands in for the idle one.
        connect(b, &chrome::PictureButton::entered, b, [b] { b->setIdlePicture(b->downPicture()); });
        // The disabled picture keeps the plain glyph, so leaving restores it as the idle picture.
        connect(b, &chrome::PictureButton::left, b, [b] { b->setIdlePicture(b->disabledPicture()); });
        return b;
    };
    btnMin = button("btnMin", Glyph::Minimize);
    BtnMax = button("BtnMax", Glyph::Maximize);
    connect(btnMin, &QAbstractButton::clicked, this, &TToolStrip::minimizeClicked);
    connect(BtnMax, &QAbstractButton::clicked, this, &TToolStrip::maximizeClicked);
    // This starts the maximise button with the Maximize glyph rather than Restore.
    setMaximizedLook(false);
    placePieces();
}

void TToolStrip::setMaximizedLook(bool maximized)
{
    if (!BtnMax)
        return;
    const chrome::Glyph g = maximized ? chrome::Glyph::Restore : chrome::Glyph::Maximize;
    // The idle picture follows the current hover, so a change made while the pointer is over the
    // button keeps the hover look.
    BtnMax->setIdlePicture(windowGlyph(g, BtnMax->underMouse()));
    BtnMax->setDownPicture(windowGlyph(g, true));
    BtnMax->setDisabledPicture(windowGlyph(g, false));
}

QWidget *TToolStrip::frameToolWindow()
{
    // Call this once per window: it gives m_window a layout, and a widget that already has a
    // layout does not take a second one.
    setMarksDeactivation(true);
    connect(this, &TToolStrip::hideClicked, m_window, &QWidget::hide);
    auto *root = new QVBoxLayout(m_window);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(this);
    auto *body = new QWidget(m_window);
    root->addWidget(body, 1);
    // The caller puts the window's content into the returned body, below the strip.
    return body;
}

void TToolStrip::placePieces()
{
    imgleft->setGeometry(0, 0, kLeftWidth, kHeight);
    const int closeWidth = btnMin ? kCloseWidthButtons : kCloseWidth;
    // The close area never starts left of the logo piece: a width of 300 with buttons gives 214,
    // while 150 gives max(123, 64) = 123 and a middle of zero width.
    const int closeLeft = std::max(kLeftWidth, width() - closeWidth);
    imgmiddle->setGeometry(kLeftWidth, 0, closeLeft - kLeftWidth, kHeight);
    Lcaption->setGeometry(kLeftWidth + 6, 0, std::max(0, closeLeft - kLeftWidth - 6), kHeight);
    ImgClose->setGeometry(closeLeft, 0, closeWidth, kHeight);
    // The 20-pixel buttons are centred vertically in the strip.
    const int top = (kHeight - 20) / 2;
    if (btnMin) {
        // Offsets 12, 37 and 62 fit the 86-wide area (the last button ends at 82); the close
        // button alone sits at 20 in the 46-wide area and ends at 40.
        btnMin->setGeometry(ImgClose->x() + 12, top, 20, 20);
        BtnMax->setGeometry(ImgClose->x() + 37, top, 20, 20);
        BtnHide->setGeometry(ImgClose->x() + 62, top, 20, 20);
        btnMin->raise();
        BtnMax->raise();
    } else {
        BtnHide->setGeometry(ImgClose->x() + 20, top, 20, 20);
    }
}

void TToolStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePieces();
}

void TToolStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A top-to-bottom grey gradient, with a darker line along the bottom edge.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x6b, 0x6b, 0x6b));
    g.setColorAt(1, QColor(0x3c, 0x3c, 0x3c));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x2a, 0x2a, 0x2a));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

bool TToolStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::WindowDeactivate && m_marksDeactivation)
            SkipActivate = true;
        return false;
    }
    // A left press on any filtered label is consumed even when the top-level window has no native
    // handle yet.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (QWindow *handle = m_window->window()->windowHandle())
            handle->startSystemMove();
        return true;
    }
    // Other events of the labels go on to their usual handling.
    return QWidget::eventFilter(watched, event);
}

} // namespace flotar
