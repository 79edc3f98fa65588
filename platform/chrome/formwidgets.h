#pragma once
// Form controls the settings windows are made of, beyond Qt's own:
//
// (The flat check box and the radio group have headers of their own.)
//  - TabSheet: a page of a tab widget; its caption is the page's tab text.
//  - CheckedDateEdit: a date with a check box saying whether it applies;
//    the date is editable only while ticked.
//  - ShapePreview: a drawn circle or square.
// Main thread only.
#include <QCheckBox>
#include <QDate>
#include <QWidget>

class QDateEdit;

namespace flotar::chrome {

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
