#pragma once
// The language table's rules over a dataset of its layout (the main window's
// LNG): the language codes, the column a code reads, the look-up of a row by
// its key (form, control, property), the constant texts, the translator's
// edit-or-append of one row, and the reviewable text source the demo table
// is built from. No widgets; main thread only.
#include "clientdataset.h"
#include "fieldrule.h"

#include <QString>

#include <optional>

namespace flotar {

// Declares the table's fields, in their order, on a dataset without fields,
// each with its rule (LngFieldRule): the dataset's post refuses a value its
// field cannot hold.
void DefineLngFields(TClientDataSet &lng);

// What a field of the table can hold, by the field's name (case ignored;
// nullptr for a name the table lacks): its width, Windows-1250 ("lng.cds"
// holds nothing else), line breaks only in the texts; Status a small integer.
const FieldRule *LngFieldRule(const QString &field);

// Sets a text field of the table: a value it cannot hold whole (too long, a
// character the file lacks) throws EFieldRefused, nothing is cut.
void LngSetText(TField &field, const QString &text);

// The code of the built-in texts once a translation has run.
inline const QString kLngBuiltinColumn = QStringLiteral("ControlCaption");

// "" and "LNG0" stand for the built-in texts.
bool IsBuiltinLngCode(const QString &code);
// The language's number in a code: the whole number after "LNG" (any case),
// 0 for the empty code, -1 when the rest is not a number.
int LngCodeIndex(const QString &code);
// The code of the language at index of the language list.
QString LngCodeOf(int index);

// The field a code reads: the field of that name (without regard to case);
// a code that names no field reads ControlCaption.
int LngColumn(const TClientDataSet &lng, const QString &code);

// Puts the cursor on the first row (in view) whose FormName, ControlName and
// Controlproperty equal the arguments, with or without regard to case.
bool LngLocate(TClientDataSet &lng, const QString &form, const QString &control, const QString &property,
               bool exactCase);

// The text of that row in the language of code; nullopt without a row. An
// empty field gives an empty text. The look-up leaves the cursor where it is
// (a row being edited or inserted stays so) and sees the rows a filter hides.
std::optional<QString> LngFind(TClientDataSet &lng, const QString &code, const QString &form,
                               const QString &control, const QString &property, bool exactCase);

// A constant text: the row's text (case ignored), "not defined" without a row;
// every "<par>" is then replaced by param when param is not empty.
QString LngConstant(TClientDataSet &lng, const QString &code, const QString &form, const QString &control,
                    const QString &property, const QString &param);

// One harvested text: the row (form, name, property), found with exact case,
// is edited, else appended; its type, name, built-in text and property are
// set and it is posted. Translations stay as they are. A pending edit of the
// table is cancelled first. A text its field cannot hold throws
// EFieldRefused before the table changes.
void LngHarvestRow(TClientDataSet &lng, const QString &form, const QString &type, const QString &name,
                   const QString &caption, const QString &property);

// The text source of a table: UTF-8, one row per line, fields separated by
// tabs. The first line that is neither empty nor a comment ("#") names the
// columns (FormName, ControlName and Controlproperty among them; any field of
// the table). Every row has as many fields as the header; texts are taken
// exactly, blanks included. A row whose key (case ignored) repeats an
// earlier one would never be found, so it is refused. Appends the rows to
// lng (open, of the table's layout); false with the reason, naming the line,
// and nothing appended when the source is not sound.
bool ReadLngSource(const QByteArray &source, TClientDataSet &lng, QString *error);

} // namespace flotar
