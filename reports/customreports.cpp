/*
 * Defines the field rules for the custom report list's two columns and the helpers that set up,
 * store and resolve that list. SetupCustomReportList creates the dataset and binds the rules.
 * StoreCustomReports saves it as reports/reports.xml and seeds a missing template from
 * default.fr3. CustomReportFile maps a report choice to a template path, running the stored file
 * name through the file rule again in CustomReportPath before building the path.
 */
#include "customreports.h"

#include "clientdataset.h"
#include "fieldrules.h"

#include <QDir>
#include <QFile>

namespace flotar {

namespace {

const QString kTemplateEnding = QStringLiteral(".fr3");

// Control characters: XML drops them (the tab it keeps), and no file name
// holds them.
QString controlCharacters()
{
    QString out;
    // Code points 1 to 31 except tab, line feed and carriage return; 0 is left out.
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != u'\t' && c != u'\n' && c != u'\r')
            out += QChar(c);
    return out;
}

// Something before ".fr3" (in any letter case, as the file system compares).
bool endsAsTemplate(const QString &name)
{
    const QString n = name.trimmed();
    // The length must be strictly greater, so ".fr3" alone is refused, while "a.FR3" is accepted.
    return n.size() > kTemplateEnding.size() && n.endsWith(kTemplateEnding, Qt::CaseInsensitive);
}

} // namespace

const FieldRule &CustomReportTitleRule()
{
    // Built once on first use and shared by every caller.
    static const FieldRule rule =
        FieldRule::text("ruleReportTitle", QStringLiteral("opis"), 30)
            .anyCharacters()
            .without(controlCharacters())
            .saying(RuleBreak::What::Separator, "Fchart", "reportTitleChars",
                    QStringLiteral("Opis izpisa ne sme vsebovati znakov <par>: seznam izpisov jih ne more shraniti."));
    return rule;
}

const FieldRule &CustomReportFileRule()
{
    // The separators would lead out of the folder "reports"; the others no
    // file name holds.
    static const FieldRule rule =
        FieldRule::text("ruleReportFile", QStringLiteral("datoteka"), 40)
            .notEmpty()
            .without(QStringLiteral("/\\:*?\"<>|\t") + controlCharacters())
            .onList(endsAsTemplate)
            .saying(RuleBreak::What::Separator, "Fchart", "reportFileChars",
                    QStringLiteral("Ime datoteke predloge ne sme vsebovati znakov <par>: predloga je datoteka v mapi "
                                   "»reports«."))
            .saying(RuleBreak::What::NotListed, "Fchart", "reportFileEnding",
                    QStringLiteral("Ime datoteke predloge »<par>« se mora končati s ».fr3«."));
    return rule;
}

void SetupCustomReportList(TClientDataSet &creport)
{
    creport.AddField(QStringLiteral("opis"), FieldType::String, 30);
    creport.AddField(QStringLiteral("datoteka"), FieldType::String, 40);
    creport.CreateDataSet();
    SetRules(creport, {{"opis", CustomReportTitleRule()}, {"datoteka", CustomReportFileRule()}});
}

QString CustomReportPath(const QString &folder, const QString &datoteka, QString *refusal)
{
    // An empty name gives an empty path, and refusal is left untouched.
    if (datoteka.isEmpty())
        return QString();
    const QString why = Refusal(CustomReportFileRule(), datoteka);
    if (!why.isEmpty()) {
        if (refusal)
            *refusal = why;
        return QString();
    }
    return folder + QStringLiteral("reports/") + datoteka;
}

bool StoreCustomReports(const TClientDataSet &creport, const QString &folder, const QString &datoteka,
                        QString *error)
{
    const QString reports = folder + QStringLiteral("reports");
    // mkpath's result is not checked; a failed save still reports through error.
    QDir().mkpath(reports);
    if (!datoteka.isEmpty()) {
        const QString target = reports + QLatin1Char('/') + datoteka;
        // Copies only when the target is missing, so an existing template is never overwritten.
        // The copy gets the owner-write bit added, so it can be edited even when default.fr3 is
        // read-only.
        if (!QFile::exists(target) && QFile::copy(folder + QStringLiteral("default.fr3"), target))
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return creport.SaveToFile(reports + QStringLiteral("/reports.xml"), true, error);
}

QString CustomReportFile(const TClientDataSet &creport, const QString &choice, const QString &folder,
                         QString *refusal)
{
    // Checked before the rows, so a row whose opis equals this choice is never reached.
    if (choice == DefaultReportChoice())
        return folder + QStringLiteral("default.fr3");
    const int opis = creport.FieldIndex(QStringLiteral("opis"));
    const int datoteka = creport.FieldIndex(QStringLiteral("datoteka"));
    // With duplicate opis values, the first matching row wins.
    for (int row = 0; row < creport.RecordCount(); ++row)
        if (creport.TextAt(row, opis) == choice)
            return CustomReportPath(folder, creport.TextAt(row, datoteka), refusal);
    return QString();
}

QString DefaultReportChoice()
{
    return QStringLiteral("Privzeti izpis");
}

} // namespace flotar
