#pragma once
// The top strip every borderless tool window carries: the left picture
// `imgleft` (the program's logo is drawn on it at (5, 1) by loadLogo), the
// middle picture `imgmiddle` with the caption label `Lcaption`, the close
// picture `ImgClose` at the right end and the hide button `BtnHide`, kept 20
// pixels right of the close picture's left edge. A left-button press on the
// pictures or the caption moves the window.
//
//   auto *strip = new TToolStrip(QStringLiteral("device settings"), this);
//   strip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
//   connect(strip, &TToolStrip::hideClicked, this, &QWidget::hide);
//
// With setMarksDeactivation(true) the window's losing the focus sets the
// process-wide tool-window flag (SkipActivate).
//
// Windows that can be maximised (the charts) call addWindowButtons(): the
// close picture widens and carries the minimise, maximise and hide buttons,
// 12, 37 and 62 pixels right of its left edge; the maximise button shows the
// picture for the window's state (setMaximizedLook).
#include <QWidget>

class QLabel;

namespace flotar {

namespace chrome {
class CloseButton;
class PictureButton;
} // namespace chrome

class TToolStrip : public QWidget
{
    Q_OBJECT
public:
    TToolStrip(const QString &caption, QWidget *window);

    static constexpr int kHeight = 25;

    QLabel *imgleft = nullptr;
    QLabel *imgmiddle = nullptr;
    QLabel *Lcaption = nullptr;
    QLabel *ImgClose = nullptr;
    chrome::CloseButton *BtnHide = nullptr;
    chrome::PictureButton *btnMin = nullptr; // with addWindowButtons()
    chrome::PictureButton *BtnMax = nullptr;

    // Draws the picture file on imgleft at (5, 1); false when it cannot be read.
    bool loadLogo(const QString &fileName);
    void setMarksDeactivation(bool on) { m_marksDeactivation = on; }
    void addWindowButtons();
    // The maximise button's picture for a maximised (restore) or normal window.
    void setMaximizedLook(bool maximized);
    // The usual tool window: a layout on the window with the strip on top and
    // a body under it, answered, for the window's own controls; the hide
    // button hides the window, and its losing the focus sets SkipActivate.
    QWidget *frameToolWindow();

signals:
    void hideClicked();
    void minimizeClicked();
    void maximizeClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placePieces();

    QWidget *m_window;
    bool m_marksDeactivation = false;
};

} // namespace flotar
