/*
 * Maps each special report to its template name and load path, finds a device's caption in the
 * device list, and turns the window's input into the named variables a report gets.
 * SpecialReportFile builds on SpecialReportName. ListedDeviceCaption supplies
 * SpecialReportInput::device, which SpecialReportValues writes as the "naprava" variable.
 * Variables are listed in the order they are set, and a name a report does not use is simply
 * absent.
 */
#include "analysisprint.h"

#include "clientdataset.h"
#include "datetime.h"
#include "numbers.h"
#include "templatefile.h"

#include <QDir>

namespace flotar {

// A value outside the enum falls through the switch and gets an empty name.
QString SpecialReportName(SpecialReport report)
{
    switch (report) {
    case SpecialReport::Efficiency: return QStringLiteral("efektivnost.fr3");
    case SpecialReport::DigitalInputs: return QStringLiteral("in.fr3");
    case SpecialReport::StopsNearPlace: return QStringLiteral("stopres.fr3");
    case SpecialReport::WeeklyActivity: return QStringLiteral("weekrep.fr3");
    case SpecialReport::Temperature: return QStringLiteral("temp.fr3");
    case SpecialReport::DriverStops: return QStringLiteral("stopdrivers.fr3");
    }
    return QString();
}

QString SpecialReportFile(SpecialReport report, const QString &dir, const QString &lngCode)
{
    const QString name = SpecialReportName(report);
    // These two skip the lngCode_ lookup, so a language copy beside them is never loaded.
    if (report == SpecialReport::Efficiency || report == SpecialReport::DigitalInputs)
        return QDir(dir).filePath(name);
    return templateFile(dir, lngCode, name);
}

std::optional<QString> ListedDeviceCaption(const TClientDataSet &devices, const QString &id)
{
    // An inactive list or one without an idnaprava column gives nothing; a missing opis column
    // gives just " (id)".
    if (!devices.Active())
        return std::nullopt;
    const int idField = devices.FieldIndex(QStringLiteral("idnaprava"));
    const int opisField = devices.FieldIndex(QStringLiteral("opis"));
    if (idField < 0)
        return std::nullopt;
    // A linear search in which the first row whose idnaprava text equals id wins.
    for (int r = 0; r < devices.RecordCount(); ++r)
        if (devices.TextAt(r, idField) == id)
            return (opisField >= 0 ? devices.TextAt(r, opisField) : QString()) + QStringLiteral(" (") + id
                   + QLatin1Char(')');
    return std::nullopt;
}

SpecialReportVariables SpecialReportValues(SpecialReport report, const SpecialReportInput &in)
{
    SpecialReportVariables v;
    // Texts go into the QVariant as QString and numbers as double, so the template can treat the
    // temperature limits as numbers.
    auto text = [&v](const char *name, const QString &value) { v.emplace_back(QString::fromLatin1(name), value); };
    auto number = [&v](const char *name, double value) { v.emplace_back(QString::fromLatin1(name), value); };
    // Adds naprava only when a caption was found; an empty optional leaves the variable unset.
    auto device = [&] {
        if (in.device)
            text("naprava", *in.device);
    };
    // The stops and temperature reports name every device when not one is chosen.
    auto devices = [&] {
        if (!in.singleDevice)
            text("naprava", QStringLiteral("VSE NAPRAVE"));
        else
            device();
    };
    switch (report) {
    case SpecialReport::Efficiency:
        text("datum", formatDate(in.day));
        text("lpartner", in.partner);
        device();
        break;
    case SpecialReport::DigitalInputs:
        text("datum", formatDate(in.day));
        text("vhod", in.inputOn ? QStringLiteral("vklop") : QStringLiteral("izklop"));
        text("lpartner", in.partner);
        text("inputdes", in.inputName);
        device();
        break;
    case SpecialReport::StopsNearPlace:
        text("datod", formatDate(in.from));
        text("datdo", formatDate(in.to));
        text("location", in.location);
        text("position", in.position);
        // Without a position no radius applies, so "/" is shown instead of a number.
        text("radius", in.position.isEmpty() ? QStringLiteral("/") : formatFloat(in.radius));
        devices();
        text("lpartner", in.partner);
        break;
    case SpecialReport::WeeklyActivity:
        // Week bounds go out as text: 7 becomes "7".
        text("tedod", QString::number(in.weekFrom));
        text("teddo", QString::number(in.weekTo));
        text("lpartner", in.partner);
        break;
    case SpecialReport::Temperature:
        text("datod", formatDate(in.from));
        text("datdo", formatDate(in.to));
        text("location", in.location);
        text("position", in.position);
        devices();
        text("lpartner", in.partner);
        number("uraod", in.hourFrom);
        number("urado", in.hourTo);
        number("tempod", in.tempFrom);
        number("tempdo", in.tempTo);
        number("edt", in.minutes);
        break;
    case SpecialReport::DriverStops:
        text("datod", formatDate(in.from));
        text("datdo", formatDate(in.to));
        text("driver", in.driver);
        text("lpartner", in.partner);
        break;
    }
    return v;
}

} // namespace flotar
