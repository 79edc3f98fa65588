#pragma once
// The device selectors (the main window's EnapravaSelect, the messages
// window's EnapravaS and Enapravas1): a drop-down whose items carry a device's
// state icon, its description and its id, the list showing description and
// id side by side in two columns. The closed box shows the description.
//
// Item roles: Qt::UserRole the device id (what currentData() answers),
// ImageRole the state image index (0 stale, 1 fresh). Main thread only.
#include <QComboBox>

class QStandardItemModel;

namespace flotar {

class TDeviceSelector : public QComboBox
{
    Q_OBJECT
public:
    static constexpr int ImageRole = Qt::UserRole + 1;

    explicit TDeviceSelector(QWidget *parent = nullptr);

    // Appends a device: description in the first column, id in the second.
    void addDevice(const QIcon &icon, int image, const QString &opis, const QString &id);
    // Replaces the items by a copy of other's.
    void copyItemsFrom(const TDeviceSelector &other);

    QString deviceId(int row) const;
    // The chosen device's id; empty when none is chosen.
    QString selectedId() const;
    // Chooses the device with this id; none when the id is empty or not listed.
    void selectId(const QString &id);

    void showPopup() override;

private:
    QStandardItemModel *m_model;
};

} // namespace flotar
