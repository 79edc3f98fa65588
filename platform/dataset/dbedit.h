#pragma once
// TDBEdit: a line edit bound to one field of a dataset's current row.
//
//   auto *e = new TDBEdit(parent);
//   e->setField(csms, "smsUN");
//
// It shows the field of the row under the cursor and follows the cursor.
// Typing puts the dataset into edit (a dataset without rows gets a new one);
// the typed text reaches the field when the edit loses the focus and right
// before the dataset posts. The field's rule (or its width) refuses what it
// cannot hold as it is typed (ruleedit.h). It never posts nor cancels: saving is the
// dataset owner's business. While typed text is pending, changes of the
// dataset's rows do not overwrite it; once the dataset leaves that edit
// (post, cancel, another row), the edit shows the field again.
#include <QLineEdit>
#include <QPointer>

namespace flotar {

class TClientDataSet;

class TDBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);

    // Binds the edit (null or an unknown field: shows nothing and refuses typing).
    void setField(TClientDataSet *ds, const QString &fieldName);
    TClientDataSet *dataSet() const;
    QString fieldName() const { return m_field; }

    // Puts pending typed text into the field (nothing when none is pending
    // or the dataset has left the edit it began). A text the field cannot
    // take, or its rule refuses, leaves the field as it was and throws
    // (EFieldRefused for the rule).
    void updateRecord();
    // Typed text is waiting to reach the field.
    bool pending() const;

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void typed();
    void refresh();

    QPointer<TClientDataSet> m_ds;
    QString m_field;
    bool m_dirty = false;
    quint64 m_serial = 0; // the dataset's edit the typed text belongs to
};

} // namespace flotar
