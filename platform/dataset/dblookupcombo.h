#pragma once
// TDBLookupCombo: a pick list over a dataset. Its edit holds the key of the
// chosen row (text()); its drop-down lists the dataset's rows as they are in
// view (filter and order), the list fields side by side, read afresh every
// time it opens. Choosing a row puts the row's key into the edit and, when
// the combo moves the cursor (setMovesCursor), puts the dataset's cursor on
// that row. closeUp() follows every close of the drop-down, a row chosen or
// not. A text typed into the edit is taken as it stands.
//
//   auto *pick = new TDBLookupCombo(parent);
//   pick->setLookup(Cnaprave, "idnaprava", "idnaprava;opis");
//   pick->setPlaceholderText("Izbor naprave");
//   connect(pick, &TDBLookupCombo::closeUp, ...);
#include "clientdataset.h"

#include <QComboBox>
#include <QPointer>

class QStandardItemModel;

namespace flotar {

class TDBLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit TDBLookupCombo(QWidget *parent = nullptr);

    // keyField: what the edit holds; listFields: "a;b" as the list shows them.
    void setLookup(TClientDataSet *ds, const QString &keyField, const QString &listFields);
    TClientDataSet *lookupDataSet() const { return m_ds; }
    void setMovesCursor(bool on) { m_movesCursor = on; }

    QString text() const;
    void setText(const QString &key);
    // Shown greyed while the edit is empty.
    void setPlaceholderText(const QString &text);

    // Reads the rows again (the drop-down does so when it opens).
    void refreshItems();
    // What choosing the row with this key in the drop-down does; false when
    // no row has it.
    bool choose(const QString &key);

    void showPopup() override;
    void hidePopup() override;

signals:
    void closeUp();

private:
    void chosen(int row);

    QPointer<TClientDataSet> m_ds;
    QString m_key;
    QStringList m_list;
    QStandardItemModel *m_model;
    bool m_movesCursor = false;
};

} // namespace flotar
