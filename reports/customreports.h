#pragma once
// The charts window's list of custom reports: rows of a name shown in the
// report choice (opis) and a template file inside the folder "reports" of the
// program folder (datoteka), kept in "reports/reports.xml" in the dataset XML
// format. A new template starts as a copy of "default.fr3".
#include "fieldrule.h"

#include <QString>

namespace flotar {

class TClientDataSet;

// The name shown in the report choice (opis): at most 30 characters. The
// list file is UTF-8, so any character; one line.
const FieldRule &CustomReportTitleRule();
// The template's file name inside the folder "reports" (datoteka): at most
// 40 characters ending with ".fr3", no character that would lead out of the
// folder or that a file name cannot hold, in the code page of file names.
const FieldRule &CustomReportFileRule();

// opis S30, datoteka S40, each held to its rule; opened empty.
void SetupCustomReportList(TClientDataSet &creport);

// After a post: the folder "reports" made when missing, the row's template
// copied from folder + "default.fr3" when it does not exist yet, the list
// saved to folder + "reports/reports.xml". folder ends with "/". False with
// error when the list could not be saved (a missing default template only
// leaves the copy out).
bool StoreCustomReports(const TClientDataSet &creport, const QString &folder, const QString &datoteka,
                        QString *error = nullptr);

// The template of a choice: folder + "default.fr3" for "Privzeti izpis",
// else folder + "reports/" + datoteka of the first row whose opis is the
// choice exactly; empty when no row has it. A stored datoteka its rule
// refuses (a list written by hand) names no file: refusal says why.
QString CustomReportFile(const TClientDataSet &creport, const QString &choice, const QString &folder,
                         QString *refusal = nullptr);
// folder + "reports/" + datoteka; empty, with the refusal, when the rule
// refuses datoteka, and empty for an empty one.
QString CustomReportPath(const QString &folder, const QString &datoteka, QString *refusal = nullptr);

// The choice that prints the default template.
QString DefaultReportChoice();

} // namespace flotar
