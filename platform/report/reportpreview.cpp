/*
 * Builds the preview on top of Qt's print preview dialog. Whenever the dialog needs its pages, the
 * stored report is printed onto the dialog's printer. Three added toolbar actions go through
 * saveWithDialog to save, which picks the writer for the chosen format. saveWithDialog asks for a
 * path through chooseFile or a file dialog, and reports a failure through tell or a message box.
 */
#include "reportpreview.h"

#include "reportoutput.h"
#include "reporttext.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QStyle>
#include <QToolBar>

namespace flotar::report {

ReportPreview::ReportPreview(PreparedReport report, QWidget *parent)
    : QPrintPreviewDialog(parent), m_report(std::move(report))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_report.title.isEmpty() ? QStringLiteral("Predogled") : m_report.title);
    // The dialog deletes itself when closed, so a caller that shows it without blocking must not
    // delete it or use the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 760);
    // printReport's result is dropped here; the preview simply shows whatever was printed.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter *printer) { printReport(m_report, *printer); });
    auto add = [this](const QString &text, QStyle::StandardPixmap icon, Format f) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        a->setToolTip(text);
        connect(a, &QAction::triggered, this, [this, f] { saveWithDialog(f); });
        return a;
    };
    savePdfAction = add(QStringLiteral("shrani PDF"), QStyle::SP_DialogSaveButton, Format::Pdf);
    saveHtmlAction = add(QStringLiteral("shrani HTML"), QStyle::SP_FileIcon, Format::Html);
    saveXlsxAction = add(QStringLiteral("shrani Excel"), QStyle::SP_FileDialogDetailedView, Format::Xlsx);
    // If no toolbar is found, the actions still exist and are reachable through the public
    // members, but nothing shows them.
    if (auto *bar = findChild<QToolBar *>()) {
        bar->addSeparator();
        bar->addAction(savePdfAction);
        bar->addAction(saveHtmlAction);
        bar->addAction(saveXlsxAction);
    }
}

bool ReportPreview::save(Format format, const QString &path, QString *error) const
{
    switch (format) {
    case Format::Pdf: return writePdf(m_report, path, error);
    case Format::Html: return writeHtml(m_report, path, error);
    case Format::Xlsx: return writeXlsx(m_report, path, error);
    }
    // Reached only for a Format value outside the three enumerators.
    return false;
}

void ReportPreview::saveWithDialog(Format format)
{
    const QString filter = format == Format::Pdf    ? QStringLiteral("PDF (*.pdf)")
                           : format == Format::Html ? QStringLiteral("HTML (*.htm *.html)")
                                                    : QStringLiteral("Excel (*.xlsx)");
    const QString caption = QStringLiteral("Shrani poročilo");
    const QString path = chooseFile ? chooseFile(caption, filter) : QFileDialog::getSaveFileName(this, caption, QString(), filter);
    // An empty path means the dialog was cancelled: nothing is written and nothing is shown.
    if (path.isEmpty())
        return;
    QString error;
    if (save(format, path, &error))
        return;
    // When the writer left no reason, the path in native separators is passed instead, so the
    // message still names what failed.
    const QString message = uiText(QStringLiteral("ReportPreview"), QStringLiteral("notsaved"),
                                   error.isEmpty() ? QDir::toNativeSeparators(path) : error,
                                   QStringLiteral("Poročila ni bilo mogoče shraniti: <par>"));
    if (tell)
        tell(message);
    else
        QMessageBox::warning(this, caption, message);
}

} // namespace flotar::report
