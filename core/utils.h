#pragma once
// Plain routines without state shared by every window: text replacement,
// name=value look-ups, splitting on ";", the guard before overwriting a file
// and the WGS84 -> Gauss-Krueger grid conversion. Qt Core only, reentrant;
// the window helpers are in formutils.h.
#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

namespace flotar {

// Replaces every occurrence of oldText in s, left to right in one pass; the
// inserted texts are not searched again. An empty old text, or old equal to
// new, changes nothing. Always answers true.
bool ReplaceAll(const QString &oldText, const QString &newText, QString &s);

// The lines of a text whose lines end in CR LF, LF or CR; a line end at the
// very end adds no empty line.
QStringList SplitLines(const QString &text);

// The value of the first line (lines split at CR LF, LF or CR) whose start equals
// name exactly (case counts, "=" not required): the text after its first "=",
// or nothing when it has no "=". The search stops at that first line, so "an1"
// also takes a line "an10=5" that comes first. An empty result gives def.
QString GetTextValue(const QString &text, const QString &name, const QString &def);

// The text after the first "=" of the first line that starts with name + "="
// without regard to case; an empty result gives def.
QString GetListValue(const QStringList &list, const QString &name, const QString &def);

// Splits text at every ";" into list (cleared first); empty parts in the middle
// are kept, a trailing ";" adds no empty last part. An empty text leaves the
// list as it was.
void SplitBySemicolon(const QString &text, QStringList &list);

// File attributes as letters, mapped to what Linux has:
//   "D" a folder, "H" a name starting with ".", "R" read-only: no write
//   permission bit at all, or not writable by this process.
// Archive, compressed and system ("A", "C", "S") do not exist here and never
// appear. A file that cannot be examined (missing) has no letters. Answers
// whether letter (case-insensitive) is among them; letters receives them all.
bool FileAttrLetters(const QString &fileName, QChar letter, QString *letters = nullptr);

// Sets the attributes that the letters name. Read-only is never set, and the
// other letters cannot be changed on Linux, so this only clears read-only:
// the owner gets write permission. Failures are silent.
void SetFileAttrLetters(const QString &fileName, const QString &letters);

// Asked with the confirmation text; true means the answer Yes.
using ConfirmAsker = std::function<bool(const QString &question)>;

// True means the file must not be written: it is missing, or read-only and the
// user declined to clear the flag, or it cannot be opened for reading and writing.
// For a read-only file the asker gets: name + " is a READ-ONLY file." + CR LF +
// "Do you wish to clear the READ-ONLY flag???"; Yes clears the flag first.
// (formutils.h has the form that asks with a message box.)
bool CheckFileWritable(const QString &fileName, const ConfirmAsker &ask);

// WGS84 latitude/longitude in degrees to the national Gauss-Krueger grid
// (Bessel 1841, central meridian 15, scale 0.9999), computed in extended
// precision with pi taken as 3.14159265358979 and both results truncated toward
// zero, so the values match the ones the service and older files hold.
// height is ignored (100 m is used). Meaningful only for longitudes between -90
// and 90. Answers false, with both results 0, when the input is not a finite
// number or a result does not fit 32 bits.
bool Wgs84ToGaussKrueger(long double latitude, long double longitude, long double height,
                         qint32 &easting, qint32 &northing);

} // namespace flotar
