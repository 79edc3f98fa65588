/*
 * Copies the current row of one dataset into the row being edited or inserted in another, after
 * checking that the source is active and the destination is in Edit or Insert state. Each
 * destination field is paired with a same-named source field, and each pair gets a copy method
 * chosen from the two field types. The pairs are cached per thread and are rebuilt only when
 * either dataset's StructureId or skipId changes. For each row, every pair is copied, and the
 * names of fields that could not take a value or had text cut are gathered in the result.
 */
#include "copyrecordfields.h"

#include "datasetvalues.h"

namespace flotar {

const char *const kCopySrcNotActive = "Src. Dataset is not active";
const char *const kCopyDstNotEditing = "Dst. Dataset is not in edit mode";

namespace {

// Raw stores the cell as it is, cutting String/FixedChar text to width and rounding BCD to scale.
// IntToInt stores the integer only if it is in range. ToReal converts to double. Text goes through
// the source's text form and the destination's parser.
enum class How { Raw, Text, IntToInt, ToReal };

struct Pair
{
    int src, dst;
    How how;
};

// The field pairs depend only on the two structures: worked out once per pair
// of structures, not once per row (the device-state merge copies thousands).
struct Mapping
{
    quint64 srcId = 0, dstId = 0;
    bool skipId = false;
    std::vector<Pair> pairs;
};

// The checks run in order, so the first match wins. For example, SmallInt to LargeInt is IntToInt,
// Integer to BCD is ToReal, and Float to Integer or Date to String falls through to Text.
How howToCopy(FieldType s, FieldType d)
{
    if (s == d)
        return How::Raw;
    if (isTextType(s) && isTextType(d))
        return How::Raw;
    if (isIntegerType(s) && isIntegerType(d))
        return How::IntToInt;
    if ((s == FieldType::Float || s == FieldType::BCD || isIntegerType(s)) && (d == FieldType::Float || d == FieldType::BCD))
        return How::ToReal;
    return How::Text;
}

} // namespace

CopyResult CopyRecordFields(const TClientDataSet &src, TClientDataSet &dst, bool skipId)
{
    CopyResult r;
    if (!src.Active()) {
        r.status = CopyResult::SourceNotActive;
        r.message = QString::fromLatin1(kCopySrcNotActive);
        return r;
    }
    if (dst.State() != DataSetState::Edit && dst.State() != DataSetState::Insert) {
        r.status = CopyResult::DestinationNotEditing;
        r.message = QString::fromLatin1(kCopyDstNotEditing);
        return r;
    }
    // The cache key is the two structure ids plus skipId, because skipId changes which pairs
    // exist. A change in any of them rebuilds the list. Otherwise repeated calls reuse the stored
    // source and destination field indexes.
    thread_local Mapping m;
    if (m.srcId != src.StructureId() || m.dstId != dst.StructureId() || m.skipId != skipId) {
        m.pairs.clear();
        for (int i = 0; i < dst.FieldCount(); ++i) {
            const TField *df = dst.Fields(i);
            if (skipId && df->FieldName().toUpper() == QLatin1String("ID"))
                continue;
            const TField *sf = src.FindField(df->FieldName());
            // A destination field with no source field of that name, or one that is read-only,
            // gets no pair, so it is never touched by the copy.
            if (!sf || df->ReadOnly())
                continue;
            m.pairs.push_back({sf->Index(), i, howToCopy(sf->DataType(), df->DataType())});
        }
        m.srcId = src.StructureId();
        m.dstId = dst.StructureId();
        m.skipId = skipId;
    }
    for (const Pair &p : m.pairs) {
        const TField *sf = src.Fields(p.src);
        TField *df = dst.Fields(p.dst);
        const Cell &c = sf->RawCell();
        // A null source clears the destination whatever the copy method is.
        if (isNull(c)) {
            df->Clear();
            continue;
        }
        const TFieldDef &dd = df->Def();
        switch (p.how) {
        case How::Raw:
            if ((dd.type == FieldType::String || dd.type == FieldType::FixedChar)
                && std::get<QString>(c).size() > dd.width()) {
                df->SetRawCell(std::get<QString>(c).left(dd.width()));
                r.cutFields << df->FieldName();
            } else if (dd.type == FieldType::BCD)
                df->SetRawCell(roundToScale(std::get<double>(c), dd.scale));
            else
                df->SetRawCell(c);
            continue;
        case How::IntToInt:
            // For example, 40000 into a SmallInt is out of range: the loop breaks to failedFields
            // and the destination keeps its old value.
            if (fitsIntegerType(dd.type, std::get<qint64>(c))) {
                df->SetRawCell(c);
                continue;
            }
            break;
        case How::ToReal: {
            // Index 1 holds an integer source. Any other non-null cell here is already a double.
            const double v = c.index() == 1 ? double(std::get<qint64>(c)) : std::get<double>(c);
            df->SetRawCell(dd.type == FieldType::BCD ? roundToScale(v, dd.scale) : v);
            continue;
        }
        case How::Text: {
            Cell out;
            // cellFromString itself cuts String/FixedChar text to width, so the cut is detected by
            // comparing the unparsed text's length with the width.
            const QString text = cellToString(sf->Def(), c);
            if (cellFromString(dd, text, out)) {
                if ((dd.type == FieldType::String || dd.type == FieldType::FixedChar) && text.size() > dd.width())
                    r.cutFields << df->FieldName();
                df->SetRawCell(out);
                continue;
            }
            break;
        }
        }
        // Reached only through a break, when the destination cannot take the value. The field
        // keeps what it held.
        r.failedFields << df->FieldName();
    }
    // status stays Copied even when fields failed or were cut, so callers must read both lists.
    return r;
}

} // namespace flotar
