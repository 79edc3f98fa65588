/*
 * A drop-down of devices over a two-column model: column 0 holds the description with the state
 * icon, the id under Qt::UserRole and the image index under ImageRole, while column 1 repeats the
 * id. setDevices brings the existing rows into line with a new list in place, moving or creating
 * rows only where the ids differ. It restores the chosen device and the highlighted row only when
 * rows actually moved. copyItemsFrom rebuilds a Device list from another selector and sends it
 * through setDevices.
 */
#include "deviceselector.h"

#include "columnlist.h"

#include <QAbstractItemView>
#include <QStandardItemModel>

namespace flotar {

TDeviceSelector::TDeviceSelector(QWidget *parent)
    : QComboBox(parent), m_model(new QStandardItemModel(0, 2, this))
{
    setModel(m_model);
    chrome::SetColumnList(this);
}

// Description in the first column, id in the second.
QList<QStandardItem *> TDeviceSelector::makeRow(const Device &device) const
{
    auto *text = new QStandardItem(device.icon, device.opis);
    // The id under Qt::UserRole is what findData and deviceId search by.
    text->setData(device.id, Qt::UserRole);
    text->setData(device.image, ImageRole);
    auto *idItem = new QStandardItem(device.id);
    for (QStandardItem *i : {text, idItem})
        i->setEditable(false);
    return {text, idItem};
}

void TDeviceSelector::setDevices(const QList<Device> &devices)
{
    // Captured before any row moves, since moving rows changes the indexes.
    const QString chosen = selectedId();
    const QModelIndex lit = view()->currentIndex();
    const QString litId = lit.isValid() ? deviceId(lit.row()) : QString();
    bool rowsMoved = false;
    for (int i = 0; i < devices.size(); ++i) {
        const Device &d = devices.at(i);
        if (i >= m_model->rowCount() || deviceId(i) != d.id) {
            int from = -1;
            // Rows before i already match, so only later rows are searched for this device.
            for (int j = i + 1; j < m_model->rowCount() && from < 0; ++j)
                if (deviceId(j) == d.id)
                    from = j;
            // An existing row is taken out and reinserted rather than rebuilt. Example: model
            // [A,B,C] and devices [B,C]: at i=0 B is taken from 1, giving [B,A,C]; at i=1 C is
            // taken from 2, giving [B,C,A]; the trailing A is removed below.
            m_model->insertRow(i, from >= 0 ? m_model->takeRow(from) : makeRow(d));
            rowsMoved = true;
        }
        QStandardItem *text = m_model->item(i, 0);
        if (text->text() != d.opis)
            text->setText(d.opis);
        // Icons are compared by cacheKey, and the icon is reset only when it or the image index
        // changed.
        if (text->data(ImageRole).toInt() != d.image || text->icon().cacheKey() != d.icon.cacheKey()) {
            text->setIcon(d.icon);
            text->setData(d.image, ImageRole);
        }
    }
    // Rows past the list's end are devices no longer listed.
    if (m_model->rowCount() > devices.size()) {
        m_model->removeRows(int(devices.size()), m_model->rowCount() - int(devices.size()));
        rowsMoved = true;
    }
    // With only texts or icons changed, every device kept its row, so the choice and the highlight
    // are already right.
    if (!rowsMoved)
        return;
    // A chosen device that is gone gives -1: nothing chosen.
    const int chosenRow = chosen.isEmpty() ? -1 : findData(chosen, Qt::UserRole);
    if (currentIndex() != chosenRow)
        setCurrentIndex(chosenRow);
    if (lit.isValid()) {
        const int litRow = findData(litId, Qt::UserRole);
        if (litRow >= 0 && view()->currentIndex().row() != litRow)
            view()->setCurrentIndex(m_model->index(litRow, 0));
    }
}

void TDeviceSelector::copyItemsFrom(const TDeviceSelector &other)
{
    QList<Device> devices;
    devices.reserve(other.count());
    for (int i = 0; i < other.count(); ++i)
        devices.append(
            Device{other.itemIcon(i), other.itemData(i, ImageRole).toInt(), other.itemText(i), other.deviceId(i)});
    setDevices(devices);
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
    // findData gives -1 for an id not listed, so an unknown id also clears the choice.
    setCurrentIndex(id.isEmpty() ? -1 : findData(id, Qt::UserRole));
}

void TDeviceSelector::showPopup()
{
    chrome::FitColumnList(this);
    QComboBox::showPopup();
}

} // namespace flotar
