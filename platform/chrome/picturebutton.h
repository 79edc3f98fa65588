#pragma once
// A button drawn from pictures: the idle picture normally, the down picture
// while it is held, the disabled picture while it is disabled, with its
// caption (the button's text) over them. A state without a picture gets a
// plain drawn face of the button's size, so caption buttons need none.
//
// Windows swap the pictures to show a state (a hovered window button shows
// its down picture as idle; the tracking switch shows its disabled one) and
// put whole image lists on it (a toggle's "checkss"/"checkss1"); the button
// repaints on every such change and on a change of its Tag.
//
// Use:
//   auto *b = new chrome::PictureButton(parent);
//   b->setPictureSet(startPictures);          // name "istart", three pictures
//   b->setText(QStringLiteral("brez"));
//   connect(b, &QAbstractButton::clicked, ...);
// Main thread only.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QString>

namespace flotar::chrome {

// The three pictures of a picture button under the name of the image list
// they come from.
struct PictureSet
{
    QString name;
    QPixmap idle;
    QPixmap down;
    QPixmap disabled;
};

class PictureButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget *parent = nullptr);

    void setIdlePicture(const QPixmap &p);
    void setDownPicture(const QPixmap &p);
    void setDisabledPicture(const QPixmap &p);
    QPixmap idlePicture() const { return m_idle; }
    QPixmap downPicture() const { return m_down; }
    QPixmap disabledPicture() const { return m_disabled; }

    // All three pictures at once; pictureSetName() then names their list.
    void setPictureSet(const PictureSet &set);
    QString pictureSetName() const { return m_setName; }

    // The picture drawn now: disabled, down or idle by the button's state.
    QPixmap currentPicture() const;

    void setCaptionColor(const QColor &c);
    void setCaptionAlignment(Qt::Alignment a);

    QSize sizeHint() const override;

signals:
    void entered();
    void left();
    // The dynamic property "Tag" (formtag.h) changed.
    void tagChanged(int tag);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QPixmap m_idle, m_down, m_disabled;
    QString m_setName;
    QColor m_caption;
    Qt::Alignment m_align = Qt::AlignCenter;
};

} // namespace flotar::chrome
