/*
 * Keeps an INI file in memory as a list of sections, each holding its lines with their raw text,
 * so reading and writing change only the entries touched. Data::parse splits the decoded
 * Windows-1250 text into a leading block and one Section per header. The read methods go through
 * findKey, which takes the first matching key across all same-named sections, and writeString
 * edits a line's raw text in place or inserts a new line or section. Nothing reaches disk until
 * save, which serializes every section with CR LF ends and hands the bytes to SaveFile; a failed
 * reload sets loadError, which blocks save until a later reload succeeds.
 */
#include "inifile.h"

#include "cp1250.h"
#include "numbers.h"
#include "savefile.h"

#include <QFile>
#include <QFileInfo>

#include <climits>
#include <vector>

namespace flotar {

namespace {

// One line of the file. Key lines keep their raw text until they are written,
// so untouched lines go back to disk byte for byte.
struct Line
{
    QString raw;
    QString key; // empty for comments, blank lines and anything unparsed
    QString value;
};

struct Section
{
    QString name;   // empty for the lines before the first header
    QString header; // raw header line; empty for the leading block
    std::vector<Line> lines;
};

// Case-insensitive match used for every section and key name, so "[Main]" and "[MAIN]" are one
// section.
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Line breaks inside names or values would split the entry on the next load.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

// Splits at the first "=", so "path=a=b" gives key "path" and value "a=b", both trimmed. A line
// with no "=", one starting with "=", or one whose key is only blanks, as in "  =x", keeps an
// empty key and is only carried through as raw text.
Line parseLine(const QString &raw)
{
    Line l;
    l.raw = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return l;
    const int eq = raw.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return l;
    const QString key = raw.left(eq).trimmed();
    if (key.isEmpty())
        return l;
    l.key = key;
    l.value = raw.mid(eq + 1).trimmed();
    return l;
}

bool isHeader(const QString &raw, QString *name)
{
    const QString t = raw.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    // The name runs to the first "]" or, when there is none, to the end of the line, so "[Main"
    // still opens section "Main"; text after the "]" is kept only in the raw header.
    int close = t.indexOf(QLatin1Char(']'));
    if (close < 0)
        close = t.size();
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

} // namespace

struct IniFile::Data
{
    QString path;
    std::vector<Section> sections; // sections[0] is always the leading block
    QString loadError;             // set when the file exists but could not be read
    bool ownerOnly = false;

    Data() { clear(); }

    // Leaves exactly one empty leading block, which every loop starting at index 1 relies on being
    // at index 0.
    void clear()
    {
        sections.clear();
        sections.push_back(Section());
    }

    // Finds the first key line of a section (all same-named sections count as one).
    Line *findKey(const QString &section, const QString &key)
    {
        // Starts at 1: key lines before the first header are parsed but never found, read or
        // updated, only written back as they were.
        for (size_t i = 1; i < sections.size(); ++i) {
            Section &s = sections[i];
            if (!sameName(s.name, section))
                continue;
            for (Line &l : s.lines)
                if (!l.key.isEmpty() && sameName(l.key, key))
                    return &l;
        }
        return nullptr;
    }

    Section *findSection(const QString &section)
    {
        for (size_t i = 1; i < sections.size(); ++i)
            if (sameName(sections[i].name, section))
                return &sections[i];
        return nullptr;
    }

    // Each of "\r\n", a lone "\r" and a lone "\n" ends a line. A break at the very end adds no
    // extra empty line, so "a=1\r\n" gives the single line "a=1" and saving writes it back the
    // same.
    void parse(const QString &text)
    {
        clear();
        qsizetype pos = 0;
        const qsizetype n = text.size();
        if (n == 0)
            return;
        while (pos <= n) {
            qsizetype end = pos;
            while (end < n && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
                ++end;
            const QString raw = text.mid(pos, end - pos);
            if (end >= n && raw.isEmpty())
                break; // the last line break ends the file
            QString name;
            if (isHeader(raw, &name)) {
                Section s;
                s.name = name;
                s.header = raw;
                sections.push_back(std::move(s));
            } else {
                sections.back().lines.push_back(parseLine(raw));
            }
            if (end >= n)
                break;
            pos = end + 1;
            // A "\r" directly followed by "\n" is one break; without this step the "\n" would
            // start a blank line of its own.
            if (text.at(end) == QLatin1Char('\r') && pos < n && text.at(pos) == QLatin1Char('\n'))
                ++pos;
        }
    }

    // The leading block is written without a header; every other section writes its raw header,
    // then its lines, each ended by CR LF, so a file loaded without a final line break gains one.
    QByteArray serialize() const
    {
        QString out;
        for (size_t i = 0; i < sections.size(); ++i) {
            const Section &s = sections[i];
            if (i > 0)
                out += s.header + QLatin1String("\r\n");
            for (const Line &l : s.lines)
                out += l.raw + QLatin1String("\r\n");
        }
        return toCp1250(out);
    }
};

IniFile::IniFile(const QString &path)
    : d(std::make_unique<Data>())
{
    d->path = path;
    reload();
}

IniFile::~IniFile() = default;

QString IniFile::fileName() const
{
    return d->path;
}

bool IniFile::reload(QString *error)
{
    QFile f(d->path);
    // A missing file is not an error: memory becomes an empty INI and loadError is cleared, so a
    // later save creates the file.
    if (!f.exists()) {
        d->clear();
        d->loadError.clear();
        return true;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        // Keep what is in memory; refuse to save over a file we never read.
        d->loadError = QStringLiteral("Cannot read %1: %2").arg(d->path, f.errorString());
        if (error)
            *error = d->loadError;
        return false;
    }
    const QByteArray bytes = f.readAll();
    d->parse(fromCp1250(bytes));
    d->loadError.clear();
    return true;
}

bool IniFile::save(QString *error) const
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Cannot save %1: %2").arg(d->path, why);
        return false;
    };
    // loadError stays set from the last failed reload until one succeeds, so every save in between
    // fails without touching the file.
    if (!d->loadError.isEmpty())
        return fail(QStringLiteral("the file could not be read, so it is not overwritten"));

    // Renaming over a file would replace even a read-only one: honour its protection.
    // A file without any write permission bit counts as read-only even for root.
    const QFileInfo info(d->path);
    if (info.exists() && info.isDir())
        return fail(QStringLiteral("it is a folder"));
    const auto anyWrite = QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    if (info.exists() && (!info.isWritable() || !(info.permissions() & anyWrite)))
        return fail(QStringLiteral("the file is read-only"));

    // open gives the file aside an existing target's mode and owner, so the owner-only mode below
    // has to be set after open to override it, and before commit so the renamed file never carries
    // the wider mode.
    SaveFile f(d->path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(f.errorString());
    // before a byte is written: the copy aside takes the target's name
    if (d->ownerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString why = f.errorString();
        // No commit follows: returning destroys f, whose destructor removes the file aside and
        // leaves the old file as it was.
        f.cancelWriting();
        return fail(why);
    }
    const QByteArray bytes = d->serialize();
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        return fail(why);
    }
    // Commit flushes, syncs and renames; when it fails the old file is still whole.
    if (!f.commit())
        return fail(f.errorString());
    return true;
}

void IniFile::setOwnerOnly(bool on)
{
    d->ownerOnly = on;
}

bool IniFile::sectionExists(const QString &section) const
{
    return d->findSection(section) != nullptr;
}

bool IniFile::valueExists(const QString &section, const QString &key) const
{
    return d->findKey(section, key) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList out;
    // Names come in file order, each once however its case varies, spelled as at the first
    // occurrence; the leading block is never listed.
    for (size_t i = 1; i < d->sections.size(); ++i) {
        const QString &name = d->sections[i].name;
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    // Keys of all same-named sections are gathered, each once regardless of case, in file order.
    for (size_t i = 1; i < d->sections.size(); ++i) {
        const Section &s = d->sections[i];
        if (!sameName(s.name, section))
            continue;
        for (const Line &l : s.lines)
            if (!l.key.isEmpty() && !out.contains(l.key, Qt::CaseInsensitive))
                out << l.key;
    }
    return out;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    // The value comes back trimmed as parsed; the default is used only when the key is missing, so
    // an empty value gives an empty string.
    const Line *l = d->findKey(section, key);
    return l ? l->value : def;
}

// Takes one optional sign, then "$" or "0x" for hex. Decimal must fit an int, hex a 32-bit
// pattern: "$FFFFFFFF" gives v 4294967295, which passes and becomes -1 through quint32; "-0x10"
// gives -16; "3000000000" is above INT_MAX and gives the default.
int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    const Line *l = d->findKey(section, key);
    if (!l)
        return def;
    QString t = l->value;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.at(0) == QLatin1Char('-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t = t.mid(2);
    }
    // Requiring a letter or digit right after the prefix makes a second sign, as in "--5" or
    // "+-5", give the default instead of reaching toLongLong.
    if (t.isEmpty() || !t.at(0).isLetterOrNumber())
        return def;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    if (!ok)
        return def;
    const qlonglong signedV = negative ? -v : v;
    if (base == 10 && (signedV < INT_MIN || signedV > INT_MAX))
        return def;
    if (base == 16 && (v > 0xFFFFFFFFLL))
        return def;
    // Hex values are 32-bit patterns ("$FFFFFFFF" is -1), as the platform read them.
    return base == 16 ? int(quint32(signedV)) : int(signedV);
}

double IniFile::readFloat(const QString &section, const QString &key, double def) const
{
    const Line *l = d->findKey(section, key);
    if (!l)
        return def;
    bool ok = false;
    // Goes through parseFloat, so only "." works as the decimal point and "1,5" gives the default.
    const double v = parseFloat(l->value, &ok);
    return ok ? v : def;
}

// "true" and "false" match in any case; otherwise any decimal integer counts, so "2" and "-1" are
// true, "0" is false, and "yes" or an empty value give the default.
bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const Line *l = d->findKey(section, key);
    if (!l)
        return def;
    if (sameName(l->value, QStringLiteral("true")))
        return true;
    if (sameName(l->value, QStringLiteral("false")))
        return false;
    bool ok = false;
    const qlonglong v = l->value.toLongLong(&ok);
    return ok ? v != 0 : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    // Line breaks become blanks and the key is trimmed; an empty key writes nothing. raw keeps the
    // value's own blanks while value holds it trimmed, as parseLine would on the next load:
    // writing " 12 " to Size stores raw "Size= 12 " and reads back "12".
    const QString k = oneLine(key).trimmed();
    const QString v = oneLine(value);
    if (k.isEmpty())
        return;
    // Only the first occurrence changes; later same-named keys keep their old text.
    if (Line *l = d->findKey(section, k)) {
        // Keep the key as it is spelled in the file.
        l->raw = l->key + QLatin1Char('=') + v;
        l->value = v.trimmed();
        return;
    }
    Line nl;
    nl.key = k;
    nl.value = v.trimmed();
    nl.raw = k + QLatin1Char('=') + v;

    Section *s = d->findSection(section);
    if (!s) {
        Section ns;
        ns.name = oneLine(section).trimmed();
        ns.header = QLatin1Char('[') + ns.name + QLatin1Char(']');
        // Keep a blank line between the previous block and the new header.
        const Section &last = d->sections.back();
        // lastIsEmpty holds only while the file has nothing at all, so a new file starts directly
        // with its header. Otherwise a blank line is added unless the last section already ends in
        // one, including when that section has no lines: after "x=1" the file gets "", then
        // "[New]".
        const bool lastIsEmpty = d->sections.size() == 1 && last.lines.empty();
        if (!lastIsEmpty && (last.lines.empty() || !last.lines.back().raw.trimmed().isEmpty()))
            d->sections.back().lines.push_back(Line());
        d->sections.push_back(std::move(ns));
        s = &d->sections.back();
    }
    // New keys go after the section's last non-blank line, before its separator.
    auto pos = s->lines.end();
    // Worked: lines "a=1", "" stop pos at index 1, so "b=2" goes between them and the blank
    // separator stays last.
    while (pos != s->lines.begin() && (pos - 1)->raw.trimmed().isEmpty())
        --pos;
    s->lines.insert(pos, std::move(nl));
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeFloat(const QString &section, const QString &key, double value)
{
    writeString(section, key, formatFloat(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    // Unlike writing, this removes every matching key line in every same-named section; comment
    // and blank lines stay.
    for (size_t i = 1; i < d->sections.size(); ++i) {
        Section &s = d->sections[i];
        if (!sameName(s.name, section))
            continue;
        std::vector<Line> kept;
        for (Line &l : s.lines)
            if (l.key.isEmpty() || !sameName(l.key, key))
                kept.push_back(std::move(l));
        s.lines = std::move(kept);
    }
}

void IniFile::eraseSection(const QString &section)
{
    // Drops all same-named sections with their lines; index 0 is always kept, so the leading block
    // survives as clear sets it up.
    std::vector<Section> kept;
    for (size_t i = 0; i < d->sections.size(); ++i)
        if (i == 0 || !sameName(d->sections[i].name, section))
            kept.push_back(std::move(d->sections[i]));
    d->sections = std::move(kept);
}

} // namespace flotar
