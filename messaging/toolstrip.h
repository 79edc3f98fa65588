#pragma once
// The top strip of a borderless tool window: the left picture (the program's
// logo drawn on it at (5, 1) when "logo2.bmp" is there), the middle picture
// with the caption, the close picture at the right end and the hide button
// 20 pixels right of the close picture's left edge. Pressing the left button
// on any of them moves the window.
#include <QWidget>

class QLabel;

namespace flotar {

namespace chrome {
class CloseButton;
}

class TToolStrip : public QWidget
{
    Q_OBJECT
public:
    TToolStrip(const QString &caption, QWidget *window);

    static constexpr int kHeight = 25;

    QLabel *leftImage = nullptr;
    QLabel *middleImage = nullptr;
    QLabel *captionLabel = nullptr;
    QLabel *closeImage = nullptr;
    chrome::CloseButton *hideButton = nullptr;

    // Draws the logo file on the left picture; false when it cannot be read.
    bool loadLogo(const QString &fileName);
    // Puts the pieces in place for the strip's width (after every resize).
    void placePieces();

signals:
    void hideClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
};

} // namespace flotar
