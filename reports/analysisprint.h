#pragma once
// The six printed reports of the special-reports window: the template file
// each one takes and the variables it is given, in the order they are set.
// Texts are given as texts, the hour, temperature and minute limits of the
// temperature log as numbers. Plain functions; the window prints.
#include <QDate>
#include <QString>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace flotar {

class TClientDataSet;

enum class SpecialReport { Efficiency, DigitalInputs, StopsNearPlace, WeeklyActivity, Temperature, DriverStops };

// "efektivnost.fr3", "in.fr3", "stopres.fr3", "weekrep.fr3", "temp.fr3", "stopdrivers.fr3".
QString SpecialReportName(SpecialReport report);
// The file to load: the efficiency and digital-input templates only from the
// program folder, the others in the language's copy when there is one.
QString SpecialReportFile(SpecialReport report, const QString &dir, const QString &lngCode);

// The description of a device of the latest device list: opis + " (" + id
// + ")"; nothing when the id is not listed.
std::optional<QString> ListedDeviceCaption(const TClientDataSet &devices, const QString &id);

// What the window holds when a report is printed.
struct SpecialReportInput
{
    QString partner;                // the main window's partner line
    QDate day;                      // pdat (efficiency) or datDigit (digital inputs)
    QDate from, to;                 // epod/epdo; Epod1/epdo1 for the driver stops
    bool inputOn = false;           // evr at "vklop"
    QString inputName;              // the chosen item of Einput
    QString location, position;     // Elocation, Epos
    double radius = 0;              // eradius
    bool singleDevice = true;       // Cusr (stops and temperatures)
    std::optional<QString> device;  // ListedDeviceCaption of the report's device
    int weekFrom = 0, weekTo = 0;
    double hourFrom = 0, hourTo = 0, tempFrom = 0, tempTo = 0, minutes = 0;
    QString driver;                 // Edriver
};

using SpecialReportVariables = std::vector<std::pair<QString, QVariant>>;
SpecialReportVariables SpecialReportValues(SpecialReport report, const SpecialReportInput &in);

} // namespace flotar
