#pragma once
// Value types shared by the dataset, its codecs and its expressions.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "dberror.h"
#include "fieldrule.h"

#include <memory>

#include <stdexcept>
#include <variant>
#include <vector>

namespace flotar {

enum class FieldType {
    String,    // text of a declared width (varying)
    FixedChar, // text of a fixed width
    SmallInt,  // 16-bit
    Integer,   // 32-bit
    LargeInt,  // 64-bit
    AutoInc,   // 32-bit, numbered by the dataset, read-only
    Boolean,
    Float,     // IEEE double
    BCD,       // fixed decimal: size = precision, scale = decimals
    Date,
    Time,
    DateTime,
    Memo,      // long text
    Blob,      // bytes
};

// How a value of a field type is held in a cell.
//  - integers, Boolean (0/1), dates, times and date-times: qint64;
//    dates and date-times as milliseconds since 30.12.1899 00:00 (linear, so
//    the order of the numbers is the order in time), times as milliseconds
//    since midnight;
//  - Float and BCD: double (BCD rounded to its scale);
//  - String, FixedChar and Memo: QString;  Blob: QByteArray.
// std::monostate is null.
using Cell = std::variant<std::monostate, qint64, double, QString, QByteArray>;
using RowCells = std::vector<Cell>;

inline bool isNull(const Cell &c) { return c.index() == 0; }

enum class StorageKind { Int, Real, Text, Bytes };
StorageKind storageKind(FieldType t);
bool isIntegerType(FieldType t);    // SmallInt, Integer, LargeInt, AutoInc
bool isNumericType(FieldType t);    // integers, Float, BCD
bool isTextType(FieldType t);       // String, FixedChar, Memo
bool isTemporalType(FieldType t);   // Date, Time, DateTime
const char *fieldTypeName(FieldType t);

constexpr qint64 kMsDay = 86400000;

// Field declarations and the description of a loaded packet's columns.
struct TFieldDef
{
    QString name;
    FieldType type = FieldType::String;
    int size = 0;       // String/FixedChar: width (20 when 0); BCD: precision
    int scale = 0;      // BCD: decimals
    bool required = false;
    bool readOnly = false;
    bool hidden = false;
    QString displayFormat; // ",##0.00", "hh:nn:ss", ... (grids and DisplayText)
    // What the program lets the user store in the field (fieldrule.h): a
    // post refuses a value it breaks, the grids and edits ask it as he types.
    std::shared_ptr<const FieldRule> rule;

    int width() const { return size > 0 ? size : 20; }
};

// Conversions of one cell of a field type. Texts use the program's fixed
// formats: dates "DD.MM.YYYY", times "hh:mm:ss", date-times "DD.MM.YYYY" plus
// " hh:mm:ss" when not midnight, numbers with "." and up to 15 digits.
QString cellToString(const TFieldDef &def, const Cell &c);
// A cell as a number, as a field reads it: null 0, integers and decimals as
// they are, dates and times as day counts, a text parsed (an empty one 0).
// False for a text that is no number and for bytes.
bool cellToDouble(const TFieldDef &def, const Cell &c, double &out);
// Text to a cell of the field's type; an empty text is null for every type
// but the text types. Returns false (cell untouched) when the text is not a value.
bool cellFromString(const TFieldDef &def, const QString &text, Cell &out);
// The rule a field holds a typed value to: its declared rule, kept to the
// field's width, or else the one its type implies (a text's width, an
// integer type's range, a day or a time), named by the field's name.
FieldRule EffectiveRule(const TFieldDef &def);

// Milliseconds since 30.12.1899 <-> the platform's day count.
double msToDayCount(qint64 ms);
qint64 dayCountToMs(double days);

} // namespace flotar
