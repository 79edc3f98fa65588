/*
 * Turns a file's bytes into text, maps each header name to a field of the target, then appends and
 * posts each further line as one record. Lines that fail are collected with their reasons.
 * ImportPointFile reads the file and passes the bytes to ImportPoints, and SkippedLinesMessage
 * builds the user's text from the result. The header is checked and any open edit is posted before
 * anything is appended.
 */
#include "pointimport.h"

#include "clientdataset.h"
#include "controlsoff.h"
#include "cp1250.h"
#include "utils.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <vector>

namespace flotar {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF");

} // namespace

const FieldRule &ImportFileRule()
{
    static const FieldRule rule = FieldRule::text("ruleImportFile", QStringLiteral("CSV datoteka"), 0).anyCharacters();
    return rule;
}

QString DecodeImportText(const QByteArray &bytes)
{
    // The three mark bytes are skipped by offset, so the text starts at the first real character.
    if (bytes.startsWith(kUtf8Mark))
        return QString::fromUtf8(bytes.constData() + kUtf8Mark.size(), bytes.size() - kUtf8Mark.size());
    return fromCp1250(bytes);
}

PointImportResult ImportPoints(const QByteArray &bytes, TClientDataSet &target)
{
    PointImportResult result;
    const QStringList lines = SplitLines(DecodeImportText(bytes));
    // Empty input gives no error and nothing added.
    if (lines.isEmpty())
        return result;

    QStringList names;
    SplitBySemicolon(lines.first(), names);
    std::vector<TField *> fields;
    fields.reserve(size_t(names.size()));
    for (const QString &name : names) {
        TField *field = target.FindField(name);
        // One unknown header name stops the whole import before the target is touched.
        if (!field) {
            result.error = QStringLiteral("V ciljni tabeli polja: ") + name
                + QStringLiteral(" ni mogoče najti, preverite definicijo uvozne datoteke!");
            return result;
        }
        fields.push_back(field);
    }
    // Only the first wanted values of a line are used, so a line with extra values still imports.
    const int wanted = int(fields.size());

    // A row the user is still editing is posted first, as an append would;
    // one that cannot be posted stays open and nothing is imported.
    try {
        target.CheckBrowseMode();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        return result;
    }
    ControlsOff off(&target);
    QStringList values;
    for (int i = 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty())
            continue;
        // i counts from the header at 0, so i + 1 is the line number in the file: the first data
        // line is reported as 2.
        auto skip = [&](const QString &reason) { result.skipped.append({i + 1, reason}); };
        values.clear();
        SplitBySemicolon(line, values);
        // A spreadsheet ends a row whose last cell is empty with ";", which
        // adds no part.
        if (values.size() == wanted - 1 && line.endsWith(QLatin1Char(';')))
            values << QString();
        // With three header fields, "a;b;" is padded to three values, while "a;b" stays at two and
        // is skipped as "premalo vrednosti (2 od 3)".
        if (values.size() < wanted) {
            skip(QStringLiteral("premalo vrednosti (%1 od %2)").arg(values.size()).arg(wanted));
            continue;
        }
        // Asked before the value is set: the dataset would cut a text too
        // long for its field without anyone knowing.
        QString problem;
        // Checking stops at the first refusal, so only one reason is reported per line.
        for (int j = 0; j < wanted && problem.isEmpty(); ++j)
            problem = fields[size_t(j)]->Refusal(values.at(j));
        if (!problem.isEmpty()) {
            skip(problem);
            continue;
        }
        target.Append();
        // j is declared outside the loop so that the catch can name the value and the field that
        // failed.
        int j = 0;
        try {
            for (; j < wanted; ++j)
                fields[size_t(j)]->SetAsString(values.at(j));
        } catch (const std::exception &) {
            // Cancel drops the appended record, so a failed line leaves nothing in the target.
            target.Cancel();
            skip(QStringLiteral("vrednost \"%1\" ni veljavna za polje %2")
                     .arg(values.at(j), fields[size_t(j)]->FieldName()));
            continue;
        }
        try {
            target.Post();
        } catch (const std::exception &e) {
            // A refusal from the target's post handling is reported in its own words, and the
            // record is dropped.
            target.Cancel();
            skip(QString::fromUtf8(e.what()));
            continue;
        }
        ++result.added;
    }
    return result;
}

PointImportResult ImportPointFile(const QString &fileName, TClientDataSet &target)
{
    PointImportResult result;
    const QFileInfo info(fileName);
    // An empty name, a missing file and a folder all give the same message.
    if (fileName.isEmpty() || !info.exists() || info.isDir()) {
        result.error = QStringLiteral("Izvorna datoteka ne obstaja!");
        return result;
    }
    QFile file(fileName);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // Both a failed open and a failed read set the error. A readable empty file gives empty bytes
    // and an empty result.
    if (file.error() != QFileDevice::NoError) {
        result.error = fileName + QStringLiteral(": ") + file.errorString();
        return result;
    }
    return ImportPoints(bytes, target);
}

QString SkippedLinesMessage(const PointImportResult &result)
{
    if (result.skipped.isEmpty())
        return QString();
    QString text = QStringLiteral("Uvoženih točk: %1. Vrstice, ki niso bile uvožene: %2")
                       .arg(result.added)
                       .arg(result.skipped.size());
    // With 25 skipped lines, 20 are listed and the text ends with "... in še 5".
    const int listed = std::min<int>(int(result.skipped.size()), MaxListedLines);
    for (int i = 0; i < listed; ++i)
        text += QStringLiteral("\nvrstica %1: %2").arg(result.skipped.at(i).line).arg(result.skipped.at(i).reason);
    if (result.skipped.size() > listed)
        text += QStringLiteral("\n... in še %1").arg(result.skipped.size() - listed);
    return text;
}

} // namespace flotar
