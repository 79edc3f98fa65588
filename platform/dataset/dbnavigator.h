#pragma once
// TDBNavigator: a row of buttons over a dataset's cursor and editing:
// first, prior, next, last, insert, delete, edit, post, cancel.
//
//   auto *nav = new TDBNavigator(parent);
//   nav->setDataSet(LNG);
//
// The buttons are enabled as the dataset's state allows (moving is always
// allowed on rows; moving while editing posts the edit, as the dataset does).
// Delete asks first (ConfirmDelete). A refused operation (a field that must
// have a value, a hook that throws) is shown by ShowError and changes nothing.
#include "clientdataset.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;


namespace flotar {

class TDBNavigator : public QWidget
{
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, ButtonCount };

    explicit TDBNavigator(QWidget *parent = nullptr);

    void setDataSet(TClientDataSet *ds);
    TClientDataSet *dataSet() const { return m_ds; }
    QToolButton *button(Button b) const { return m_buttons[b]; }
    // Runs what the button does (also when it is disabled: nothing then).
    void click(Button b);

    // Answers whether the current row may be deleted; a question box unless set.
    std::function<bool()> ConfirmDelete;
    // Shows a refusal; a message box unless set.
    std::function<void(const QString &)> ShowError;

signals:
    // After a button did its work.
    void clicked(TDBNavigator::Button b);

private:
    void refresh();
    QPointer<TClientDataSet> m_ds;
    QToolButton *m_buttons[ButtonCount] = {};
};

} // namespace flotar
