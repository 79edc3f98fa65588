/*
 * An editable combo whose drop-down is a QStandardItemModel filled from a dataset, with one column
 * per list field and the key field's column shown in the edit. refreshItems rebuilds the model
 * each time the popup opens and on every choose, keeping the edit's text. A user pick (activated)
 * or choose() goes to chosen, which puts the row's key into the edit and, when m_movesCursor is
 * set, locates that key in the dataset. hidePopup sends closeUp through a zero timer, so it comes
 * after any choice is applied.
 */
#include "dblookupcombo.h"

#include "clientdataset.h"
#include "columnlist.h"

#include <QLineEdit>
#include <QStandardItemModel>
#include <QTimer>

namespace flotar {

TDBLookupCombo::TDBLookupCombo(QWidget *parent)
    : QComboBox(parent), m_model(new QStandardItemModel(this))
{
    setEditable(true);
    // Typed text is never added to the list as a row.
    setInsertPolicy(QComboBox::NoInsert);
    setModel(m_model);
    chrome::SetColumnList(this);
    connect(this, qOverload<int>(&QComboBox::activated), this, &TDBLookupCombo::chosen);
}

void TDBLookupCombo::setLookup(TClientDataSet *ds, const QString &keyField, const QString &listFields)
{
    m_ds = ds;
    m_key = keyField;
    m_list = listFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The key is what the edit shows; it is listed first unless the list names it.
    if (!m_list.contains(keyField, Qt::CaseInsensitive))
        m_list.prepend(keyField);
    refreshItems();
}

QString TDBLookupCombo::text() const
{
    return currentText();
}

void TDBLookupCombo::setText(const QString &key)
{
    // Exact, case-sensitive match. If no row has the key, the index becomes -1 but setEditText
    // still shows it, so a typed key is kept as it stands.
    const int row = findText(key, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setCurrentIndex(row);
    setEditText(key);
}

void TDBLookupCombo::setPlaceholderText(const QString &text)
{
    lineEdit()->setPlaceholderText(text);
}

void TDBLookupCombo::refreshItems()
{
    // Saved before clear(), which would otherwise reset the edit; it is restored at the end.
    const QString keep = text();
    // No signals go out while the model is torn down and refilled.
    const QSignalBlocker quiet(this);
    m_model->clear();
    m_model->setColumnCount(int(m_list.size()));
    int keyColumn = 0;
    // If the key is listed twice, the last matching column is used.
    for (int c = 0; c < m_list.size(); ++c)
        if (m_list[c].compare(m_key, Qt::CaseInsensitive) == 0)
            keyColumn = c;
    setModelColumn(keyColumn);
    if (m_ds && m_ds->Active()) {
        std::vector<int> fields;
        for (const QString &f : m_list)
            fields.push_back(m_ds->FieldIndex(f));
        for (int r = 0; r < m_ds->RecordCount(); ++r) {
            QList<QStandardItem *> row;
            for (int f : fields) {
                // An unknown list field (FieldIndex below 0) becomes an empty column rather than
                // an error.
                auto *item = new QStandardItem(f >= 0 ? m_ds->DisplayTextAt(r, f) : QString());
                item->setEditable(false);
                row << item;
            }
            m_model->appendRow(row);
        }
    }
    setText(keep);
}

bool TDBLookupCombo::choose(const QString &key)
{
    refreshItems();
    const int row = findText(key, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    setCurrentIndex(row);
    // setCurrentIndex does not emit activated, so chosen is called directly to act like a user
    // pick.
    chosen(row);
    emit closeUp();
    return true;
}

void TDBLookupCombo::chosen(int row)
{
    // itemText reads the model column set in refreshItems, which is the key column.
    const QString key = itemText(row);
    setEditText(key);
    // Locate's result is ignored; the edit shows the key either way.
    if (m_movesCursor && m_ds && m_ds->Active())
        m_ds->Locate(m_key, key);
}

void TDBLookupCombo::showPopup()
{
    refreshItems();
    chrome::FitColumnList(this);
    QComboBox::showPopup();
}

void TDBLookupCombo::hidePopup()
{
    QComboBox::hidePopup();
    // After the choice the drop-down made, if any, has been applied.
    QTimer::singleShot(0, this, &TDBLookupCombo::closeUp);
}

} // namespace flotar
