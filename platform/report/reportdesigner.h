#pragma once
// The report designer: the template's source in a text editor beside a live
// preview, prepared again 400 ms after the last edit with the caller's
// variables and datasets. A text that is no valid template shows its fault
// and line and leaves the preview as it was; Save and Save as write the
// source, but never a text that is no valid template: the file stays as it
// was, the fault is told and the text stays in the editor. It edits the
// caller's report: on every valid text the report takes the new template.
// Closing it (its close button, Esc, close()) with text that is not saved
// asks first: save, discard (the report goes back to the text last saved)
// or cancel (the window stays, the text with it).
#include "fieldrule.h"
#include "preparedreport.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;

namespace flotar::report {

class Report;

class ReportDesigner : public QDialog
{
    Q_OBJECT
public:
    // path: the file Save writes (empty: Save asks like Save as). The editor
    // starts with the file as it is on disk (the report may hold an older
    // text of it), or the report's source when there is no such file.
    ReportDesigner(Report &report, const QString &path, QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // The template's text: the files are UTF-8 (any character, any number
    // of lines), which Save writes as it stands.
    static const FieldRule &TemplateRule();

    QString fileName() const { return m_path; }
    bool save();
    bool saveAs(const QString &path);
    // Prepares the preview from the editor's text now.
    void refresh();
    // The fault of the editor's text ("line N: ..."), empty when it is valid.
    QString errorText() const;
    const PreparedReport &preview() const { return m_pages; }
    int previewDelay() const { return m_delay.interval(); }

    QPlainTextEdit *editor = nullptr;
    QLabel *status = nullptr;
    QPrintPreviewWidget *previewWidget = nullptr;
    QPushButton *saveButton = nullptr, *saveAsButton = nullptr;
    // Asks for a file name for Save as; a file dialog unless set.
    std::function<QString()> chooseFile;
    // Tells why a save failed; a message box over the designer unless set.
    std::function<void(const QString &)> tell;
    // Asks what becomes of text that is not saved when the window closes
    // (the question in the language table's words); a message box unless set.
    enum class Unsaved { Save, Discard, Cancel };
    std::function<Unsaved(const QString &question)> askUnsaved;
    // The editor holds text that differs from the file (or the text it started with).
    bool hasUnsavedText() const;

public slots:
    // Esc and the close button come here: unsaved text is asked about first.
    void reject() override;

signals:
    void previewUpdated();

private:
    bool write(const QString &path);
    QString askFile();
    bool mayClose();
    void showFault(const QString &message);
    Report &m_report;
    QString m_path;
    QString m_saved; // the text as last read or written
    PreparedReport m_pages;
    QTimer m_delay;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace flotar::report
