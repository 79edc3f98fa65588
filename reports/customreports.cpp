#include "customreports.h"

#include "clientdataset.h"

#include <QDir>
#include <QFile>

namespace flotar {

void SetupCustomReportList(TClientDataSet &creport)
{
    creport.AddField(QStringLiteral("opis"), FieldType::String, 30);
    creport.AddField(QStringLiteral("datoteka"), FieldType::String, 40);
    creport.CreateDataSet();
}

QString CustomReportNameError(const QString &datoteka)
{
    if (datoteka.contains(QLatin1Char('/')) || datoteka.contains(QLatin1Char('\\'))
        || datoteka.contains(QLatin1String("..")))
        return QStringLiteral("Ime datoteke ne sme vsebovati \"/\", \"\\\" ali \"..\": ") + datoteka;
    return QString();
}

bool StoreCustomReports(const TClientDataSet &creport, const QString &folder, const QString &datoteka,
                        QString *error)
{
    const QString reports = folder + QStringLiteral("reports");
    QDir().mkpath(reports);
    if (!datoteka.isEmpty()) {
        const QString target = reports + QLatin1Char('/') + datoteka;
        if (!QFile::exists(target) && QFile::copy(folder + QStringLiteral("default.fr3"), target))
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    }
    return creport.SaveToFile(reports + QStringLiteral("/reports.xml"), true, error);
}

QString CustomReportFile(const TClientDataSet &creport, const QString &choice, const QString &folder)
{
    if (choice == DefaultReportChoice())
        return folder + QStringLiteral("default.fr3");
    const int opis = creport.FieldIndex(QStringLiteral("opis"));
    const int datoteka = creport.FieldIndex(QStringLiteral("datoteka"));
    for (int row = 0; row < creport.RecordCount(); ++row)
        if (creport.TextAt(row, opis) == choice)
            return folder + QStringLiteral("reports/") + creport.TextAt(row, datoteka);
    return QString();
}

QString DefaultReportChoice()
{
    return QStringLiteral("Privzeti izpis");
}

} // namespace flotar
