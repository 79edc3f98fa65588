/*
 * Shows a small frameless tool window that stays on top, drawing a dial image with a rotating
 * needle child and two labels over it, shaped by a mask that may include a logo from the program
 * folder. The static SetGauge reaches the window through the global Fstevec pointer, turns the
 * speed into a needle angle and sets the reading text. The destructor clears that pointer, so
 * later calls do nothing. Closing hides the window and emits hidden(), which the constructor wires
 * to the main window only when Fflotar exists at construction.
 */
#include "fstevec.h"

#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "fflotar.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

static void initGaugePictures()
{
    Q_INIT_RESOURCE(gauge);
}

namespace flotar {

TFstevec *Fstevec = nullptr;

namespace {

// The needle picture turned about its centre by the gauge's angle
// (counter-clockwise degrees, as the dial counts them).
class NeedleView : public QWidget
{
public:
    explicit NeedleView(QWidget *parent) : QWidget(parent), m_needle(QStringLiteral(":/gauge/stevec_needle.png"))
    {
        // Clicks and drags pass through the needle to the window beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setAngle(double degrees)
    {
        m_angle = degrees;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre(width() / 2.0, height() / 2.0);
        p.translate(centre);
        p.rotate(-m_angle); // the screen turns clockwise
        // Drawing at minus the centre puts the image's corner on the widget's corner, so the
        // picture turns about the widget's centre.
        p.drawImage(-centre, m_needle);
    }

private:
    QImage m_needle;
    double m_angle = 0;
};

} // namespace

TFstevec::TFstevec(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // Runs before any ":/gauge/" picture is loaded below.
    initGaugePictures();
    setObjectName(QStringLiteral("Fstevec"));
    setWindowTitle(QStringLiteral("stanje števca"));
    setFixedSize(230, 134);
    m_dial = QImage(QStringLiteral(":/gauge/stevec_dial.png"));

    // The logo, when the program folder has one, becomes part of the shape.
    QImage mask(QStringLiteral(":/gauge/stevec_mask.png"));
    const QPixmap logo = chrome::loadPicture(appPath(QStringLiteral("logo2.bmp")));
    if (!logo.isNull()) {
        QPainter p(&mask);
        p.drawPixmap(15, 7, logo);
    }
    AdvShaper1 = new chrome::Shaper(this);
    AdvShaper1->setObjectName(QStringLiteral("AdvShaper1"));
    AdvShaper1->setMaskImage(mask, QColor(255, 255, 0));

    auto *needle = new NeedleView(this);
    needle->setObjectName(QStringLiteral("erotate"));
    needle->setGeometry(15, 41, 88, 83);
    // Kept as a plain QWidget; setNeedle casts it back to NeedleView, so erotate must keep
    // pointing at this needle.
    erotate = needle;

    Label1 = new QLabel(QStringLiteral("stanje števca"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(116, 46, 104, 20);
    Label1->setStyleSheet(QStringLiteral("color: #c8d6e8;"));
    Label1->setAttribute(Qt::WA_TransparentForMouseEvents);

    Espeed = new QLabel(QStringLiteral("0"), this);
    Espeed->setObjectName(QStringLiteral("Espeed"));
    Espeed->setGeometry(116, 72, 100, 30);
    Espeed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = Espeed->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    Espeed->setFont(bold);
    Espeed->setStyleSheet(QStringLiteral("color: #ffd24a;"));
    Espeed->setAttribute(Qt::WA_TransparentForMouseEvents);

    btnclose = new chrome::CloseButton(this);
    btnclose->setObjectName(QStringLiteral("btnclose"));
    btnclose->setGeometry(width() - 28, 6, 20, 20);
    connect(btnclose, &QAbstractButton::clicked, this, &TFstevec::btncloseClick);
    // The lambda reads Fflotar again each time hidden() fires, not the value it had at
    // construction.
    if (Fflotar)
        connect(this, &TFstevec::hidden, Fflotar, [] { Fflotar->ToolWindowClosed(Fflotar->BtnStevec); });

    // Puts the starting angle into both m_angle and the needle widget.
    setNeedle(-163);
}

TFstevec::~TFstevec()
{
    // Only clears the global when it points at this window, so destroying another instance leaves
    // the registered one in place.
    if (Fstevec == this)
        Fstevec = nullptr;
}

void TFstevec::SetGauge(const QString &text, double speed)
{
    // Example: speed 0 gives 48 degrees, and speed 100 gives 48 - 162.307692 = -114.307692, so the
    // needle turns clockwise as speed rises; the value is computed in long double and narrowed to
    // double.
    TFstevec *gauge = Fstevec;
    if (!gauge)
        return;
    // The constant is the dial's own, not 211/130.
    gauge->setNeedle(double(48.0L - static_cast<long double>(speed) * 1.62307692L));
    gauge->Espeed->setText(text);
    // Paints the label at once rather than waiting for the event loop.
    gauge->Espeed->repaint();
}

void TFstevec::setNeedle(double angle)
{
    m_angle = angle;
    static_cast<NeedleView *>(erotate)->setAngle(angle);
}

void TFstevec::btncloseClick()
{
    hide();
    // The window is already hidden when the receivers of hidden() run.
    emit hidden();
}

void TFstevec::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawImage(7, 30, m_dial);
}

void TFstevec::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Only losing activation sets SkipActivate; gaining it leaves the flag alone.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        SkipActivate = true;
}

} // namespace flotar
