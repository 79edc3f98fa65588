#include "formwidgets.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>

namespace flotar::chrome {

namespace {
constexpr int kFramePad = 3;
}

// ---- FramedCheckBox ---------------------------------------------------------

FramedCheckBox::FramedCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    setContentsMargins(kFramePad, kFramePad, kFramePad, kFramePad);
}

QSize FramedCheckBox::sizeHint() const
{
    return QCheckBox::sizeHint() + QSize(2 * kFramePad, 2 * kFramePad);
}

void FramedCheckBox::paintEvent(QPaintEvent *event)
{
    {
        QPainter p(this);
        p.setPen(palette().color(QPalette::Mid));
        p.setBrush(isChecked() ? palette().color(QPalette::AlternateBase) : palette().color(QPalette::Base));
        p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 3, 3);
    }
    QCheckBox::paintEvent(event);
}

// ---- RadioGroup -------------------------------------------------------------

RadioGroup::RadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_group(new QButtonGroup(this)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(6, 4, 6, 4);
    m_layout->setSpacing(2);
    m_group->setExclusive(true);
    connect(m_group, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

void RadioGroup::setItems(const QStringList &items)
{
    const QList<QAbstractButton *> old = m_group->buttons();
    for (QAbstractButton *b : old) {
        m_group->removeButton(b);
        delete b;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        m_layout->addWidget(b);
    }
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << m_group->button(i)->text();
    return out;
}

int RadioGroup::count() const
{
    return int(m_group->buttons().size());
}

int RadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    if (QAbstractButton *b = m_group->button(index)) {
        b->setChecked(true);
        return;
    }
    // None chosen: an exclusive group keeps its last button unless released.
    m_group->setExclusive(false);
    for (QAbstractButton *b : m_group->buttons())
        b->setChecked(false);
    m_group->setExclusive(true);
}

// ---- CheckedDateEdit --------------------------------------------------------

CheckedDateEdit::CheckedDateEdit(QWidget *parent)
    : QWidget(parent), m_check(new QCheckBox(this)), m_date(new QDateEdit(this))
{
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_date->setCalendarPopup(true);
    m_date->setMinimumDate(QDate(1899, 12, 30));
    lay->addWidget(m_check);
    lay->addWidget(m_date, 1);
    m_date->setEnabled(false);
    connect(m_check, &QCheckBox::toggled, m_date, &QWidget::setEnabled);
    setFocusProxy(m_date);
}

QDate CheckedDateEdit::date() const
{
    return m_date->date();
}

void CheckedDateEdit::setDate(const QDate &date)
{
    m_date->setDate(date);
}

bool CheckedDateEdit::isChecked() const
{
    return m_check->isChecked();
}

void CheckedDateEdit::setChecked(bool on)
{
    m_check->setChecked(on);
}

// ---- ShapePreview -----------------------------------------------------------

void ShapePreview::setCircle(bool on)
{
    if (m_circle == on)
        return;
    m_circle = on;
    update();
}

void ShapePreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1.5));
    p.setBrush(QColor(0x9f, 0xc5, 0xe8));
    const int side = std::min(width(), height()) - 4;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (m_circle)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

} // namespace flotar::chrome
