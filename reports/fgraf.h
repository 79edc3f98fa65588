#pragma once
// The charts' record-detail window: read-only edits over the history rows
// of the charts window (cgraf) that follow its current row, so a click on
// the chart or a row of the record grid shows the whole record. Stays on top
// of the other windows; the charts window's "podatki" shows and hides it.
#include <QPointer>
#include <QWidget>

#include <vector>

class QLineEdit;

namespace flotar {

class TClientDataSet;

class TFgraf : public QWidget
{
    Q_OBJECT
public:
    explicit TFgraf(QWidget *parent = nullptr);

    // Follows ds (the charts window's cgraf) from now on.
    void SetDataSet(TClientDataSet *ds);
    // The edit of a field (nullptr for a field the window does not show).
    QLineEdit *Edit(const QString &field) const;

protected:
    void changeEvent(QEvent *e) override;

private:
    void refresh();
    QPointer<TClientDataSet> m_ds;
    std::vector<std::pair<QString, QLineEdit *>> m_edits; // field, edit
};

extern TFgraf *Fgraf;

} // namespace flotar
