#pragma once
// The speed gauge: a small shaped window, on top of the others, with a
// speedometer needle and the vehicle's odometer reading ("stanje števca").
// The map feeds it the selected device's speed and odometer text whenever it
// draws the device's state, a history point or a replay step (SetGauge).
// Main thread only.
#include <QString>
#include <QWidget>

class QLabel;

namespace flotar {

namespace chrome {
class CloseButton;
class Shaper;
} // namespace chrome

class TFstevec : public QWidget
{
    Q_OBJECT
public:
    explicit TFstevec(QWidget *parent = nullptr);
    ~TFstevec() override;

    // Shows text (the odometer reading) and turns the needle to
    // 48 - speed x 1.62307692 degrees (speed in km/h, no limit). Does nothing
    // while the window does not exist.
    static void SetGauge(const QString &text, double speed);
    // The needle's angle in degrees (counter-clockwise); -163 at creation.
    double NeedleAngle() const { return m_angle; }
    // The close button: hides the window and tells the main window (hidden()).
    void btncloseClick();

    QWidget *erotate = nullptr;        // the needle, 88 x 83 at (15, 41)
    QLabel *Espeed = nullptr;          // the odometer reading
    QLabel *Label1 = nullptr;          // "stanje števca"
    chrome::CloseButton *btnclose = nullptr;
    chrome::Shaper *AdvShaper1 = nullptr;

signals:
    void hidden();

protected:
    void paintEvent(QPaintEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void setNeedle(double angle);
    double m_angle = -163;
    QImage m_dial;
};

extern TFstevec *Fstevec;

} // namespace flotar
