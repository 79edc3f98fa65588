/*
 * Helpers for the language-table editor: the two field rules for the copy column names, the filter
 * text built from the search fields, copying one column into another over the rows shown, cloning
 * the current row's keys into a new row, and saving. Each helper that changes rows first ends any
 * pending edit with CheckBrowseMode.
 */
#include "lngedit.h"

#include "clientdataset.h"
#include "lngtable.h"
#include "sqltext.h"

#include <exception>
#include <vector>

namespace flotar {

const FieldRule &LngCopyFromRule()
{
    static const FieldRule rule = FieldRule::text("ruleLngCopyFrom", QStringLiteral("kopiraj iz"), 0);
    return rule;
}

const FieldRule &LngCopyToRule()
{
    static const FieldRule rule = FieldRule::text("ruleLngCopyTo", QStringLiteral("kopiraj v"), 0);
    return rule;
}

QString LngFilterText(const LngFilterInput &in)
{
    const std::pair<const char *, const QString *> pieces[] = {
        {"formname", &in.formName},
        {"controltype", &in.controlType},
        {"controlCaption", &in.controlCaption},
        {"controlproperty", &in.controlProperty},
        {"controlname", &in.controlName},
    };
    QStringList terms;
    // Only non-empty fields add a term, matched case-insensitively anywhere in the column. For
    // example, only formName "main" gives upper(formname) like sqlQuote("%MAIN%"). All fields
    // empty give an empty string.
    for (const auto &[column, text] : pieces)
        if (!text->isEmpty())
            terms << QStringLiteral("upper(%1) like %2")
                         .arg(QLatin1String(column), sqlQuote(QLatin1Char('%') + text->toUpper() + QLatin1Char('%')));
    return terms.join(QStringLiteral(" and "));
}

bool LngCopyColumn(TClientDataSet &lng, const QString &from, const QString &to, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Both names are checked before anything is written, so a wrong name leaves the table
    // unchanged.
    for (const QString &name : {from, to})
        if (!lng.FindField(name))
            return fail(QStringLiteral("Field '%1' not found").arg(name));
    const int src = lng.FieldIndex(from);
    TField *dst = lng.FindField(to);
    lng.CheckBrowseMode();
    // The rows shown now, by bookmark: a row that the copy moves out of the
    // filter must not make the walk skip the one after it.
    std::vector<TClientDataSet::Bookmark> rows;
    for (lng.First(); !lng.Eof(); lng.Next())
        rows.push_back(lng.GetBookmark());
    for (TClientDataSet::Bookmark b : rows) {
        // A row that can no longer be reached by its bookmark is skipped.
        if (!lng.GotoBookmark(b))
            continue;
        try {
            lng.Edit();
            LngSetText(*dst, lng.Fields(src)->AsString());
            lng.Post();
        } catch (const std::exception &e) {
            lng.Cancel();
            return fail(QString::fromUtf8(e.what()));
        }
    }
    // After a full copy the cursor is on the first row shown.
    lng.First();
    return true;
}

bool LngCloneRow(TClientDataSet &lng)
{
    lng.CheckBrowseMode();
    // An empty table has no row to clone, so nothing is inserted.
    if (lng.IsEmpty())
        return false;
    static const char *const keys[] = {"FormName", "ControlType", "ControlName", "ControlCaption", "Controlproperty"};
    QStringList values;
    for (const char *k : keys)
        values << lng.FieldByName(QString::fromLatin1(k))->AsString();
    // Only the five key fields are filled. The new row stays in insert state until it is posted.
    lng.Insert();
    for (int i = 0; i < values.size(); ++i)
        lng.FieldByName(QString::fromLatin1(keys[i]))->SetAsString(values[i]);
    return true;
}

bool LngSaveTable(TClientDataSet &lng, const QString &fileName, QString *error)
{
    try {
        lng.CheckBrowseMode();
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
    // Merging the change log makes the pending changes part of the data that SaveToFile writes.
    lng.MergeChangeLog();
    return lng.SaveToFile(fileName, false, error);
}

} // namespace flotar
