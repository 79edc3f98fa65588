#include "deviceselector.h"

#include "columnlist.h"

#include <QStandardItemModel>

namespace flotar {

TDeviceSelector::TDeviceSelector(QWidget *parent)
    : QComboBox(parent), m_model(new QStandardItemModel(0, 2, this))
{
    setModel(m_model);
    chrome::SetColumnList(this);
}

void TDeviceSelector::addDevice(const QIcon &icon, int image, const QString &opis, const QString &id)
{
    auto *text = new QStandardItem(icon, opis);
    text->setData(id, Qt::UserRole);
    text->setData(image, ImageRole);
    auto *idItem = new QStandardItem(id);
    for (QStandardItem *i : {text, idItem})
        i->setEditable(false);
    m_model->appendRow({text, idItem});
}

void TDeviceSelector::copyItemsFrom(const TDeviceSelector &other)
{
    clear();
    for (int i = 0; i < other.count(); ++i)
        addDevice(other.itemIcon(i), other.itemData(i, ImageRole).toInt(), other.itemText(i), other.deviceId(i));
}

QString TDeviceSelector::deviceId(int row) const
{
    return itemData(row, Qt::UserRole).toString();
}

QString TDeviceSelector::selectedId() const
{
    return currentIndex() >= 0 ? deviceId(currentIndex()) : QString();
}

void TDeviceSelector::selectId(const QString &id)
{
    setCurrentIndex(id.isEmpty() ? -1 : findData(id, Qt::UserRole));
}

void TDeviceSelector::showPopup()
{
    chrome::FitColumnList(this);
    QComboBox::showPopup();
}

} // namespace flotar
