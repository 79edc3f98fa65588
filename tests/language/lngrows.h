#pragma once
// Rows of a language table for the tests: key, built-in text and the first
// and tenth languages.
#include "clientdataset.h"

#include <initializer_list>

namespace flotar {

struct LngRow
{
    const char *form, *control, *property, *builtin, *lng1, *lng10 = "";
};

inline void appendLngRows(TClientDataSet &lng, std::initializer_list<LngRow> rows)
{
    for (const LngRow &r : rows) {
        lng.Append();
        lng.FieldByName(QStringLiteral("FormName"))->SetAsString(QString::fromUtf8(r.form));
        lng.FieldByName(QStringLiteral("ControlName"))->SetAsString(QString::fromUtf8(r.control));
        lng.FieldByName(QStringLiteral("Controlproperty"))->SetAsString(QString::fromUtf8(r.property));
        lng.FieldByName(QStringLiteral("ControlCaption"))->SetAsString(QString::fromUtf8(r.builtin));
        lng.FieldByName(QStringLiteral("Lng1"))->SetAsString(QString::fromUtf8(r.lng1));
        lng.FieldByName(QStringLiteral("Lng10"))->SetAsString(QString::fromUtf8(r.lng10));
        lng.Post();
    }
    lng.MergeChangeLog();
}

} // namespace flotar
