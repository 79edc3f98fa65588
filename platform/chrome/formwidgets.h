#pragma once
// Form controls the settings windows are made of, beyond Qt's own:
//
//  - FramedCheckBox: a check box drawn in a frame; the event switches and
//    input boxes of the settings windows (the language table translates them
//    apart from the plain check boxes).
//  - RadioGroup: a titled group of radio buttons with one chosen item.
//  - TabSheet: a page of a tab widget; its caption is the page's tab text.
//  - CheckedDateEdit: a date with a check box saying whether it applies;
//    the date is editable only while ticked.
//  - ShapePreview: a drawn circle or square.
// Main thread only.
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QDateEdit;
class QVBoxLayout;

namespace flotar::chrome {

class FramedCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit FramedCheckBox(const QString &text = QString(), QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(const QString &title = QString(), QWidget *parent = nullptr);

    // Replaces the items; the choice goes back to none (-1).
    void setItems(const QStringList &items);
    QStringList items() const;
    int count() const;
    // -1: none; out of range: none.
    int itemIndex() const;
    void setItemIndex(int index);

signals:
    // The user chose an item.
    void clicked(int index);

private:
    QButtonGroup *m_group;
    QVBoxLayout *m_layout;
};

class TabSheet : public QWidget
{
    Q_OBJECT
public:
    explicit TabSheet(QWidget *parent = nullptr) : QWidget(parent) {}
};

class CheckedDateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit CheckedDateEdit(QWidget *parent = nullptr);

    QDate date() const;
    void setDate(const QDate &date);
    bool isChecked() const;
    void setChecked(bool on);
    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_date; }

private:
    QCheckBox *m_check;
    QDateEdit *m_date;
};

class ShapePreview : public QWidget
{
    Q_OBJECT
public:
    explicit ShapePreview(QWidget *parent = nullptr) : QWidget(parent) {}
    bool isCircle() const { return m_circle; }
    void setCircle(bool on);
    QSize sizeHint() const override { return QSize(48, 48); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_circle = true;
};

} // namespace flotar::chrome
