#pragma once
// Copies the source's current row into the destination's current row, field
// by field of the destination, matched by name without regard to case. Values
// go across typed when both fields hold the same kind of value (so times keep
// their milliseconds), else through text; a null stays null. Read-only
// destination fields are left alone. A value that the destination cannot take
// leaves that field as it was and is named in failedFields; a text longer
// than the destination's field is cut to it and named in cutFields.
#include "clientdataset.h"

namespace flotar {

extern const char *const kCopySrcNotActive;  // "Src. Dataset is not active"
extern const char *const kCopyDstNotEditing; // "Dst. Dataset is not in edit mode"

struct CopyResult
{
    enum Status { Copied, SourceNotActive, DestinationNotEditing } status = Copied;
    QString message;          // the text to show the user, empty when copied
    QStringList failedFields; // fields whose value did not fit
    QStringList cutFields;    // text fields whose value was cut to the field's width
    bool ok() const { return status == Copied; }
};

// skipId: a destination field named "ID" (any case) is not copied.
CopyResult CopyRecordFields(const TClientDataSet &src, TClientDataSet &dst, bool skipId);

} // namespace flotar
