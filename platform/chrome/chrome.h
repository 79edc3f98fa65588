#pragma once
// Window chrome of the borderless windows.
//
//  - Shaper: gives a top-level window a shaped outline (a rounded shape with a
//    header band, or the opaque part of a mask picture), paints it, draws the
//    logo on it at (14, 3) and lets the user drag the window by any free spot.
//  - GlassButton: a push button with a glass look whose shine colour changes
//    while the mouse is over it.
//  - CloseButton: the small round close button on a shape.
//  - BusySpinner: the circular busy indicator (one step every 100 ms while
//    visible and enabled).
//  - ToggleImage: a clickable picture that shows one of two pictures (the
//    "checks"/"checks1" pair) and keeps its state in its Tag (1 on, 0 off),
//    the dynamic property of formtag.h, so SetTag switches it too.
// The picture button and the clickable label have headers of their own.
// Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QWidget>

namespace flotar::chrome {

// A colour as the original kept it: an integer with red in the low byte.
QColor fromWinColor(int value);
// The two shine colours of the glass buttons.
constexpr int kShineGrey = 8421504;       // 0x808080
constexpr int kShineLightGrey = 12632256; // 0xC0C0C0
constexpr int kShineWhite = 16777215;

// Loads a picture for the chrome; a missing or unreadable file gives a null
// pixmap (the caller then simply draws nothing).
QPixmap loadPicture(const QString &fileName);

class Shaper : public QObject
{
    Q_OBJECT
public:
    // Installs itself on window (which it does not own; it is the window's
    // child). The window becomes frameless and translucent outside the shape.
    explicit Shaper(QWidget *window);

    // Header band height (the logo sits in it) and corner radius.
    void setHeaderHeight(int h);
    int headerHeight() const { return m_header; }
    void setCornerRadius(int r);

    // The outline from a picture: pixels of maskColour are outside, every
    // other pixel inside; the picture is then also the window's background.
    // A null picture returns to the drawn rounded shape.
    void setMaskImage(const QImage &picture, const QColor &maskColour = QColor(Qt::yellow));

    // The logo drawn at (14, 3); loadLogo answers whether the file was read.
    void setLogo(const QPixmap &logo);
    bool loadLogo(const QString &fileName);
    bool hasLogo() const { return !m_logo.isNull(); }

    // The outline for the window's current size, in window coordinates.
    QPainterPath outline() const;
    // The window's background for its current size (shape, header, logo).
    QImage backgroundPicture() const;

    // Whether pressing the left button on a free spot starts a window move.
    void setDragEnabled(bool on) { m_drag = on; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMask();
    QRegion pictureRegion() const;
    void paintBackground(QPainter &p) const;

    QWidget *m_window;
    int m_header = 36;
    int m_radius = 14;
    QImage m_maskPicture;
    QColor m_maskColour;
    QPixmap m_logo;
    bool m_drag = true;
};

class GlassButton : public QPushButton
{
    Q_OBJECT
public:
    explicit GlassButton(const QString &text = QString(), QWidget *parent = nullptr);

    // Shine while hovered (default grey 8421504) and otherwise (white).
    void setHoverShine(const QColor &c) { m_hoverShine = c; update(); }
    void setNormalShine(const QColor &c) { m_normalShine = c; update(); }
    QColor hoverShine() const { return m_hoverShine; }
    // The shine colour shown now.
    QColor currentShine() const { return m_hovered ? m_hoverShine : m_normalShine; }
    bool hovered() const { return m_hovered; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QColor m_hoverShine;
    QColor m_normalShine;
    bool m_hovered = false;
};

class CloseButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CloseButton(QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    bool m_hovered = false;
};

class BusySpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BusySpinner(QWidget *parent = nullptr);
    void setStepInterval(int ms) { m_timer.setInterval(ms); }
    int step() const { return m_step; }
    // Turning: visible and enabled.
    bool spinning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return QSize(32, 32); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    void changeEvent(QEvent *e) override;

private:
    void sync();
    QTimer m_timer;
    int m_step = 0;
};

class ToggleImage : public QWidget
{
    Q_OBJECT
public:
    explicit ToggleImage(QWidget *parent = nullptr);
    // The pictures for off ("checks") and on ("checks1"); drawn boxes by default.
    void setPictures(const QPixmap &off, const QPixmap &on);
    bool isOn() const { return Tag() == 1; }
    int Tag() const { return property("Tag").toInt(); }
    // Sets the state without emitting clicked.
    void setOn(bool on);
    // The picture's size, never less: a layout short of room must not shrink
    // the toggle out of sight.
    QSize sizeHint() const override { return QSize(18, 18); }
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void clicked();

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QPixmap m_off, m_on;
};

} // namespace flotar::chrome
