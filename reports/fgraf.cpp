/*
 * Shows every field of a dataset's current row in a tool window of read-only line edits. The edits
 * are laid out from a fixed table of label and field-name pairs. SetDataSet ties the window to one
 * dataset, and each scroll, change or row change of that dataset calls refresh, which rewrites
 * every edit. Edit finds an edit by its field name.
 */
#include "fgraf.h"

#include "appflags.h"
#include "clientdataset.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace flotar {

TFgraf *Fgraf = nullptr;

TFgraf::TFgraf(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Fgraf"));
    setWindowTitle(QStringLiteral("Grafi"));
    static const char *const fields[][2] = {
        {"ID zapisa", "ID"},           {"ID naprave", "UPORABNIK"},   {"čas geolokacije", "CAS"},
        {"HEX zapis", "TEKST"},        {"čas vpisa v bazo", "DAT_SP"}, {"kraj", "KRAJ1"},
        {"naslov", "KRAJ2"},           {"razdalja", "DS"},             {"hitrost", "DV"},
        {"časovni interval", "DT"},    {"operatorcode", "operatorcode"}, {"št. satelitov", "stsat"},
        {"ID kartice", "fakt1"},       {"analogni vhod", "z"},         {"anal.vhod 1", "Anal1"},
        {"anal.vhod 2 ", "Anal2"},     {"lattitude", "Y"},             {"longitude", "X"},
        {"gauss x", "gkx"},            {"gauss Y", "gky"},             {"digit.vhod 1", "Izhod1"},
        {"digit.vhod 2", "Izhod2"},    {"digit.ihod 1", "iizhod1"},    {"digit.izhod 2", "iizhod2"},
        {"fakt 2", "fakt2"},
    };
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);
    // Splits the table over two label/edit column pairs: 25 entries give (25 + 1) / 2 = 13 rows,
    // so entries 0–12 fill columns 0–1 and entries 13–24 fill columns 2–3.
    const int rows = (int(sizeof fields / sizeof *fields) + 1) / 2;
    int i = 0;
    for (const auto &f : fields) {
        const int row = i % rows, col = (i / rows) * 2;
        auto *label = new QLabel(QString::fromUtf8(f[0]), this);
        // Object names are "L" or "E" plus the field name, for example "LID" and "EID" for the
        // first entry.
        label->setObjectName(QStringLiteral("L") + QString::fromLatin1(f[1]));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("E") + QString::fromLatin1(f[1]));
        edit->setReadOnly(true);
        edit->setMinimumWidth(160);
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1);
        // m_edits keeps the table order; both refresh and Edit walk this list.
        m_edits.emplace_back(QString::fromLatin1(f[1]), edit);
        ++i;
    }
}

void TFgraf::SetDataSet(TClientDataSet *ds)
{
    // Returning on the same dataset keeps its signals from being connected twice, which would run
    // refresh twice per change.
    if (m_ds == ds)
        return;
    // Drops every connection from the old dataset to this window, so it no longer refreshes the
    // edits.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    if (ds) {
        connect(ds, &TClientDataSet::scrolled, this, &TFgraf::refresh);
        connect(ds, &TClientDataSet::changed, this, &TFgraf::refresh);
        connect(ds, &TClientDataSet::rowChanged, this, &TFgraf::refresh);
    }
    // Runs even when ds is null, so the edits are cleared at once instead of keeping the old row's
    // values.
    refresh();
}

QLineEdit *TFgraf::Edit(const QString &field) const
{
    // Linear, case-insensitive search; the first match in table order wins.
    for (const auto &e : m_edits)
        if (e.first.compare(field, Qt::CaseInsensitive) == 0)
            return e.second;
    return nullptr;
}

void TFgraf::refresh()
{
    // When there is no dataset, or it is closed or empty, every edit is set to an empty text.
    const bool any = m_ds && m_ds->Active() && !m_ds->IsEmpty();
    for (const auto &e : m_edits) {
        // A field the dataset does not have leaves its edit empty rather than failing.
        const TField *f = any ? m_ds->FindField(e.first) : nullptr;
        e.second->setText(f ? f->DisplayText() : QString());
    }
}

void TFgraf::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    // Only losing activation sets SkipActivate; gaining it leaves the flag as it is.
    if (e->type() == QEvent::ActivationChange && !isActiveWindow())
        SkipActivate = true;
}

} // namespace flotar
