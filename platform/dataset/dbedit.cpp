/*
 * A line edit bound to one field of a dataset's current row. Typing starts an edit on the dataset
 * and saves its EditSerial; the text then counts as pending until updateRecord writes it, which
 * happens on focus loss and on the dataset's aboutToPost signal. refresh runs on the dataset's
 * change, row and scroll signals and shows the field's text, but it leaves pending text alone.
 * m_dirty and m_serial together keep the text pending only while the dataset is still in the edit
 * that began it.
 */
#include "dbedit.h"

#include "clientdataset.h"
#include "datasettypes.h"
#include "ruleedit.h"

#include <exception>

namespace flotar {

namespace {

// Null-tolerant, unlike the navigator's helper: the QPointer m_ds becomes null if the dataset is
// destroyed.
bool editing(const TClientDataSet *ds)
{
    return ds && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

} // namespace

TDBEdit::TDBEdit(QWidget *parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textEdited, this, &TDBEdit::typed);
}

void TDBEdit::setField(TClientDataSet *ds, const QString &fieldName)
{
    // Removes every connection from the old dataset, so its signals stop refreshing this edit or
    // writing into it.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = ds;
    m_field = fieldName;
    // A new binding drops any text that was pending for the old one.
    m_dirty = false;
    if (ds) {
        connect(ds, &TClientDataSet::changed, this, &TDBEdit::refresh);
        connect(ds, &TClientDataSet::rowChanged, this, &TDBEdit::refresh);
        connect(ds, &TClientDataSet::scrolled, this, &TDBEdit::refresh);
        // Lets text typed without leaving the edit reach the field before the dataset posts.
        connect(ds, &TClientDataSet::aboutToPost, this, &TDBEdit::updateRecord);
    }
    // The field's rule refuses what it cannot hold as it is typed, whole.
    const TField *f = ds && ds->Active() ? ds->FindField(fieldName) : nullptr;
    if (f)
        BindRule(this, EffectiveRule(f->Def()));
    refresh();
}

TClientDataSet *TDBEdit::dataSet() const
{
    return m_ds;
}

bool TDBEdit::pending() const
{
    // Comparing against the serial saved in typed() ties the text to the edit it started, not just
    // to any edit.
    return m_dirty && editing(m_ds) && m_ds->EditSerial() == m_serial;
}

void TDBEdit::typed()
{
    // Typing into an unbound edit, or one whose field is missing, is undone: refresh puts back the
    // field's text or nothing.
    if (!m_ds || !m_ds->Active() || !m_ds->FindField(m_field)) {
        refresh();
        return;
    }
    if (!editing(m_ds))
        m_ds->Edit();
    // Taken after Edit() so that it names the edit this text belongs to.
    m_serial = m_ds->EditSerial();
    m_dirty = true;
}

void TDBEdit::updateRecord()
{
    // Clears a flag left by an edit that has ended, so the next refresh shows the field again.
    if (!pending()) {
        m_dirty = false;
        return;
    }
    TField *f = m_ds->FindField(m_field);
    if (!f)
        return;
    // A refusal throws before the text counts as written: it stays pending.
    const QString value = text();
    // The rule is checked before any write; the thrown EFieldRefused leaves m_dirty set.
    const FieldRule rule = EffectiveRule(f->Def());
    const QString why = Refusal(rule, value);
    if (!why.isEmpty())
        throw EFieldRefused(rule, why);
    // An empty text makes a non-text field null, while text fields get an empty string.
    if (value.isEmpty() && !isTextType(f->DataType()))
        f->Clear();
    else
        f->SetAsString(value);
    // Reached only if SetAsString did not throw, so text the field refuses stays pending.
    m_dirty = false;
}

void TDBEdit::focusOutEvent(QFocusEvent *event)
{
    // Losing focus never propagates an error, and the base handler still runs.
    try {
        updateRecord();
    } catch (const std::exception &) {
        // The text stays as typed; the post reports the refusal.
    }
    QLineEdit::focusOutEvent(event);
}

void TDBEdit::refresh()
{
    if (pending())
        return;
    m_dirty = false;
    // An empty dataset still has a row to show while it is editing, such as one being inserted.
    const bool hasRecord = m_ds && m_ds->Active() && (!m_ds->IsEmpty() || editing(m_ds));
    const TField *f = hasRecord ? m_ds->FindField(m_field) : nullptr;
    const QString shown = f ? f->AsString() : QString();
    // setText is skipped when nothing changed, so the cursor and undo history are not reset; it
    // does not emit textEdited, so typed() does not run.
    if (shown != text())
        setText(shown);
}

} // namespace flotar
