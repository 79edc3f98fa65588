/*
 * Builds CheckedDateEdit from a check box and a date edit in a tight row, with the check box
 * enabling the date. ShapePreview repaints only when its shape really changes and draws it centred
 * in its area.
 */
#include "formwidgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace flotar::chrome {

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
    // It starts disabled to match the unticked box; the toggled connection keeps them in step
    // afterwards.
    m_date->setEnabled(false);
    connect(m_check, &QCheckBox::toggled, m_date, &QWidget::setEnabled);
    // Focus given to the composite goes to the date field.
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
    // The side is 4 less than the shorter dimension, leaving 2 pixels all round: a 48 by 48
    // preview draws a 44 square at (2, 2).
    const int side = std::min(width(), height()) - 4;
    const QRectF r((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (m_circle)
        p.drawEllipse(r);
    else
        p.drawRect(r);
}

} // namespace flotar::chrome
