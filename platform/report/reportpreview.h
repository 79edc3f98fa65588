#pragma once
// The preview of a prepared report: the print preview (zoom, pages, print)
// with three more toolbar actions that save the report as PDF, HTML or Excel.
// Shown without blocking; it keeps its own copy of the pages.
#include "preparedreport.h"

#include <QPrintPreviewDialog>

#include <functional>

class QAction;

namespace flotar::report {

class ReportPreview : public QPrintPreviewDialog
{
    Q_OBJECT
public:
    explicit ReportPreview(PreparedReport report, QWidget *parent = nullptr);

    const PreparedReport &report() const { return m_report; }
    enum class Format { Pdf, Html, Xlsx };
    // Writes the report; false shows nothing and leaves error.
    bool save(Format format, const QString &path, QString *error = nullptr) const;

    QAction *savePdfAction = nullptr;
    QAction *saveHtmlAction = nullptr;
    QAction *saveXlsxAction = nullptr;
    // Asks where to save (caption, file filter); a file dialog unless set.
    std::function<QString(const QString &caption, const QString &filter)> chooseFile;
    // Tells why a file was not written (in the language table's words); a
    // message box unless set.
    std::function<void(const QString &)> tell;

private:
    void saveWithDialog(Format format);
    PreparedReport m_report;
};

} // namespace flotar::report
