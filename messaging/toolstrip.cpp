/*
 * Builds the 25-pixel top strip of a borderless tool window from four labels and a close button.
 * It lays them out for the current width and paints a dark vertical gradient behind them. A left
 * press on any label drags the window; the button only emits hideClicked.
 */
#include "toolstrip.h"

#include "chrome.h"

#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace flotar {

namespace {

// The widths of the left and close pictures; the middle part takes whatever lies between them.
constexpr int kLeftWidth = 123;
constexpr int kCloseWidth = 46;

} // namespace

TToolStrip::TToolStrip(const QString &caption, QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QStringLiteral("TopStrip"));
    setFixedHeight(kHeight);
    leftImage = new QLabel(this);
    leftImage->setObjectName(QStringLiteral("Image1"));
    middleImage = new QLabel(this);
    middleImage->setObjectName(QStringLiteral("Image2"));
    captionLabel = new QLabel(caption, this);
    captionLabel->setObjectName(QStringLiteral("Lcaption"));
    captionLabel->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    closeImage = new QLabel(this);
    closeImage->setObjectName(QStringLiteral("Image3"));
    hideButton = new chrome::CloseButton(this);
    hideButton->setObjectName(QStringLiteral("BtnHide"));
    connect(hideButton, &QAbstractButton::clicked, this, &TToolStrip::hideClicked);
    // The button gets no filter, so its clicks still reach it; only the labels start a move.
    for (QWidget *w : {static_cast<QWidget *>(leftImage), static_cast<QWidget *>(middleImage),
                       static_cast<QWidget *>(captionLabel), static_cast<QWidget *>(closeImage)})
        w->installEventFilter(this);
    placePieces();
}

bool TToolStrip::loadLogo(const QString &fileName)
{
    const QPixmap logo = chrome::loadPicture(fileName);
    if (logo.isNull())
        return false;
    // The logo is drawn on a transparent picture the size of the left part, so anything beyond
    // 123×25 is cut off.
    QPixmap pic(kLeftWidth, kHeight);
    pic.fill(Qt::transparent);
    QPainter p(&pic);
    p.drawPixmap(5, 1, logo);
    p.end();
    leftImage->setPixmap(pic);
    return true;
}

void TToolStrip::placePieces()
{
    leftImage->setGeometry(0, 0, kLeftWidth, kHeight);
    // closeLeft never drops below kLeftWidth. At width 400 it is 354: the middle is 231 wide, the
    // caption starts at 129, and the button sits at (374, 2). A strip narrower than 169 puts the
    // close part right after the left one.
    const int closeLeft = std::max(kLeftWidth, width() - kCloseWidth);
    middleImage->setGeometry(kLeftWidth, 0, std::max(0, closeLeft - kLeftWidth), kHeight);
    captionLabel->setGeometry(kLeftWidth + 6, 0, std::max(0, closeLeft - kLeftWidth - 6), kHeight);
    closeImage->setGeometry(closeLeft, 0, kCloseWidth, kHeight);
    hideButton->setGeometry(closeImage->x() + 20, (kHeight - 20) / 2, 20, 20);
}

void TToolStrip::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placePieces();
}

void TToolStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x6b, 0x6b, 0x6b));
    g.setColorAt(1, QColor(0x3c, 0x3c, 0x3c));
    p.fillRect(rect(), g);
    p.setPen(QColor(0x2a, 0x2a, 0x2a));
    p.drawLine(0, height() - 1, width(), height() - 1);
}

bool TToolStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The top-level window is moved through the platform; the press is consumed either way, so
        // the label never sees it.
        if (QWindow *wh = m_window->window()->windowHandle())
            wh->startSystemMove();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace flotar
