#pragma once
// The device selectors (the main window's EnapravaSelect, the messages
// window's EnapravaS and Enapravas1): a drop-down whose items carry a device's
// state icon, its description and its id, the list showing description and
// id side by side in two columns. The closed box shows the description.
//
// Item roles: Qt::UserRole the device id (what currentData() answers),
// ImageRole the state image index (0 stale, 1 fresh). Main thread only.
#include <QComboBox>
#include <QIcon>
#include <QList>

class QStandardItem;
class QStandardItemModel;

namespace flotar {

class TDeviceSelector : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int ImageRole = Qt::UserRole + 1;

    struct Device
    {
        QIcon icon;
        int image = 0;
        QString opis;
        QString id;
    };

    explicit TDeviceSelector(QWidget *parent = nullptr);

    // Makes the items these devices, in this order. Only the rows that differ
    // are touched (the poll repeats mostly the same list): the chosen device
    // and an open list's highlighted row stay on their devices.
    void setDevices(const QList<Device> &devices);
    // The items become a copy of other's, as setDevices does.
    void copyItemsFrom(const TDeviceSelector &other);

    QString deviceId(int row) const;
    // The chosen device's id; empty when none is chosen.
    QString selectedId() const;
    // Chooses the device with this id; none when the id is empty or not listed.
    void selectId(const QString &id);

    void showPopup() override;

private:
    QList<QStandardItem *> makeRow(const Device &device) const;

    QStandardItemModel *m_model;
};

} // namespace flotar
