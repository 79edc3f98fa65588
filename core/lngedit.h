#pragma once
// The translator's operations on the language table (the editor window
// flng.h): the filter over five key columns, the copy of one column into
// another, the clone of a row's key texts and the save to the table's file.
// Plain functions over a dataset of the table's layout; main thread only.
#include "fieldrule.h"

#include <QString>

namespace flotar {

class TClientDataSet;

// The names of the copy's columns as typed ("kopiraj iz", "kopiraj v"):
// field names, so Windows-1250 like the table. Whether the table has such a
// field is the copy's to say.
const FieldRule &LngCopyFromRule();
const FieldRule &LngCopyToRule();

// What the five filter edits hold; empty ones do not filter.
struct LngFilterInput
{
    QString formName, controlType, controlCaption, controlProperty, controlName;
};
// The filter edits hold what their columns can (LngFieldRule). The table's
// filter: every non-empty input must be contained in its column,
// letter case ignored; the texts are quoted literals. Empty: every row.
QString LngFilterText(const LngFilterInput &in);

// Sets the field named to := the text of the field named from on every row
// the table shows now (all of them, also a row the copy itself moves out of
// the filter). Both names are checked first: an unknown one changes nothing.
// false with the reason when a name is unknown or a value does not fit whole
// (the rows before it keep the copy; none stays in edit, none is cut).
bool LngCopyColumn(TClientDataSet &lng, const QString &from, const QString &to, QString *error);

// Inserts a row at the cursor with the current row's FormName, ControlType,
// ControlName, ControlCaption and Controlproperty; it stays in insert state
// for the translator. false on an empty table.
bool LngCloneRow(TClientDataSet &lng);

// Posts a pending row, merges the change log and writes the table in the
// binary format (aside, then renamed: a failed save leaves the old file whole).
bool LngSaveTable(TClientDataSet &lng, const QString &fileName, QString *error);

} // namespace flotar
