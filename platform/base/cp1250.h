#pragma once
// Windows-1250: the 8-bit code page of every text at a boundary (wire strings,
// dataset files, INI files, import files). QString inside the program.
#include <QByteArray>
#include <QString>

namespace flotar {

// Bytes 0x81, 0x83, 0x88, 0x90 and 0x98 are undefined in the code page; they
// map to the C1 controls of the same value so every byte round-trips.
QString fromCp1250(const char *data, qsizetype size);
inline QString fromCp1250(const QByteArray &bytes) { return fromCp1250(bytes.constData(), bytes.size()); }

// Characters the code page lacks become '?'.
QByteArray toCp1250(const QString &text);

// True when every character of text has a Windows-1250 byte.
bool isCp1250Encodable(const QString &text);

} // namespace flotar
