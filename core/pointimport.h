#pragma once
// Points from a ";"-separated text file appended to a dataset (the layer
// window's positions). The first line names the fields, in any order and any
// subset, without regard to case; every further line holds one point's values
// in that order, stored as text into their fields (numbers with "." only).
//
// The bytes are Windows-1250, or UTF-8 when the file starts with the UTF-8
// byte-order mark (which is dropped); lines end in CR LF, LF or CR.
//
// Each line is appended and posted on its own, so the target's post handling
// runs for every point. A line that cannot be stored (a value its field's
// rule refuses, in the rule's words) leaves nothing in the target and is
// reported with its number and reason; the good lines around it are
// imported. Empty lines are passed over.
//
//   PointImportResult r = ImportPointFile(fileName, *Fset->clayersp);
//   if (!r.error.isEmpty()) show(r.error);              // nothing imported
//   else if (!r.skipped.isEmpty()) show(SkippedLinesMessage(r));
//
// No widgets; main thread (the target's hooks run inside).
#include "fieldrule.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace flotar {

class TClientDataSet;

// The name of the file to import: one line, any characters a file name on
// the disk may hold (it is kept nowhere).
const FieldRule &ImportFileRule();

struct SkippedLine
{
    int line = 0; // 1-based line number in the file (the header is line 1)
    QString reason;
};

struct PointImportResult
{
    // Set when nothing was imported: the message for the user.
    QString error;
    int added = 0;
    QList<SkippedLine> skipped;
};

// The file's text: UTF-8 without its byte-order mark when it starts with
// one, else Windows-1250.
QString DecodeImportText(const QByteArray &bytes);

// The import of a file's bytes into target (header check, then every line).
PointImportResult ImportPoints(const QByteArray &bytes, TClientDataSet &target);
// The same for a file: a missing file or a folder gives "Izvorna datoteka ne
// obstaja!", a file that cannot be read the system's reason; nothing is
// imported then.
PointImportResult ImportPointFile(const QString &fileName, TClientDataSet &target);

// The user's message about the skipped lines (at most MaxListedLines of
// them listed); empty when no line was skipped.
QString SkippedLinesMessage(const PointImportResult &result);
constexpr int MaxListedLines = 20;

} // namespace flotar
