#pragma once
// The charts window's list of custom reports: rows of a name shown in the
// report choice (opis) and a template file inside the folder "reports" of the
// program folder (datoteka), kept in "reports/reports.xml" in the dataset XML
// format. A new template starts as a copy of "default.fr3".
#include <QString>

namespace flotar {

class TClientDataSet;

// opis S30, datoteka S40; opened empty.
void SetupCustomReportList(TClientDataSet &creport);

// Why a template name cannot be posted ("/", "\" or ".." would lead out of
// the folder "reports"); empty when it can.
QString CustomReportNameError(const QString &datoteka);

// After a post: the folder "reports" made when missing, the row's template
// copied from folder + "default.fr3" when it does not exist yet, the list
// saved to folder + "reports/reports.xml". folder ends with "/". False with
// error when the list could not be saved (a missing default template only
// leaves the copy out).
bool StoreCustomReports(const TClientDataSet &creport, const QString &folder, const QString &datoteka,
                        QString *error = nullptr);

// The template of a choice: folder + "default.fr3" for "Privzeti izpis",
// else folder + "reports/" + datoteka of the first row whose opis is the
// choice exactly; empty when no row has it.
QString CustomReportFile(const TClientDataSet &creport, const QString &choice, const QString &folder);

// The choice that prints the default template.
QString DefaultReportChoice();

} // namespace flotar
