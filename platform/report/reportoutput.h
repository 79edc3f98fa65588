#pragma once
// The files and the printer a prepared report goes to. Every writer
// replaces the file it names; a report without pages writes nothing and
// answers false. On failure error says why.
//
//  - PDF: vector pages, fonts embedded, document title and subject "Report".
//  - HTML: one UTF-8 page, each report page a fixed-size box with every text
//    placed absolutely; lines and boxes drawn with borders; no pictures.
//  - Excel (.xlsx): one sheet. Texts become cells: items with the same top
//    make a row, items with the same left a column, over all pages in order.
//    A text that is one number or date placeholder is a typed cell with its
//    mask as the number format; the rest are text cells.
//  - JPEG: one picture per page, named base + ".N.jpg" (N from 1).
#include "preparedreport.h"

#include <QString>

class QPrinter;

namespace flotar::report {

bool writePdf(const PreparedReport &report, const QString &path, QString *error = nullptr);
bool writeHtml(const PreparedReport &report, const QString &path, QString *error = nullptr);
bool writeXlsx(const PreparedReport &report, const QString &path, QString *error = nullptr);
// dpi sets the pictures' size (a 210 mm wide page at 96 dpi is 794 pixels).
bool writeJpeg(const PreparedReport &report, const QString &base, int dpi = 96, QString *error = nullptr);
// Prints every page; the printer is set to the report's paper first.
bool printReport(const PreparedReport &report, QPrinter &printer, QString *error = nullptr);

// The spreadsheet number format of a mask (",##0.00" -> "#,##0.00",
// "dd.mm.yyyy hh:nn" -> "dd.mm.yyyy hh:mm"); empty for an empty mask.
QString excelNumberFormat(const QString &mask, bool dateValue);

} // namespace flotar::report
