#pragma once
// INI files as the program has always kept them ("Flotar.ini", "prt.ini",
// "lngpar.ini", "cltcom.ini", "upd.ini", layer-style files): sections and keys
// matched without regard to case, values kept exactly as written (commas and
// "=" are part of the value; only blanks around key and value are dropped, as
// the platform's reader did), unknown sections, keys and comment lines kept in
// order, CR LF line ends, Windows-1250 on disk. Changes stay in memory until
// save(), which writes aside and renames, so a failed save leaves the old file
// whole; a file without any write permission bit counts as read-only and is not
// replaced, and a file that exists but could not be read is never overwritten.
// Where a section or key occurs twice, the first occurrence is read and written.
// Line breaks in written names and values become blanks. Not thread-safe.
#include <QString>
#include <QStringList>
#include <memory>

namespace flotar {

class IniFile
{
public:
    // Loads the file when it exists; a missing file is an empty INI.
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString fileName() const;
    // Re-reads the file; false (and the error text) when it exists but cannot be read.
    bool reload(QString *error = nullptr);
    // Writes the whole file atomically; false (and the error text) on failure.
    bool save(QString *error = nullptr) const;
    // A file that holds a password: save() writes it readable and writable by
    // its owner only (0600), also over a file that others could read.
    void setOwnerOnly(bool on);

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Integer text (decimal, or hex with "0x"/"$"); the default when missing or not a number.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // Number written with "."; the default when missing or not a number.
    double readFloat(const QString &section, const QString &key, double def = 0) const;
    // "1"/"0" (also "true"/"false"); the default otherwise.
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeFloat(const QString &section, const QString &key, double value);
    void writeBool(const QString &section, const QString &key, bool value);

    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);

private:
    struct Data;
    std::unique_ptr<Data> d;
};

} // namespace flotar
