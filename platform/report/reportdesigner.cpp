/*
 * Shows a template's text in an editor beside a live preview of the caller's report and writes
 * that text back to its file. Each edit restarts a single-shot timer, and when it fires refresh()
 * parses the text. Only text that parses is loaded into the shared Report and prepared into
 * m_pages; the preview widget paints m_pages on request. Saving goes through write(), which
 * refuses any text that does not parse and records the written text in m_saved. On close,
 * mayClose() compares the editor against m_saved and, on Discard, reloads the report from m_saved.
 */
#include "reportdesigner.h"

#include "cutlabel.h"
#include "report.h"
#include "reportoutput.h"
#include "reporttext.h"
#include "ruleedit.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>

#include <QSplitter>
#include <QVBoxLayout>

namespace flotar::report {

const FieldRule &ReportDesigner::TemplateRule()
{
    // Built once, on first use, and shared by every designer, so the returned reference stays
    // valid.
    static const FieldRule rule =
        FieldRule::text("ruleReportTemplate", QStringLiteral("predloga"), 0).multiLine().anyCharacters();
    return rule;
}

ReportDesigner::ReportDesigner(Report &report, const QString &path, QWidget *parent)
    : QDialog(parent), m_report(report), m_path(path), m_printer(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Oblikovanje poročila - ") + (path.isEmpty() ? QStringLiteral("(nov)") : path));
    resize(1200, 800);
    auto *root = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Horizontal, this);
    editor = new QPlainTextEdit(split);
    editor->setObjectName(QStringLiteral("editor"));
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Ties the editor to the same rule that write() later checks through Refusal().
    BindRule(editor, TemplateRule());
    previewWidget = new QPrintPreviewWidget(m_printer.get(), split);
    previewWidget->setObjectName(QStringLiteral("preview"));
    split->addWidget(editor);
    split->addWidget(previewWidget);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    auto *bottom = new QHBoxLayout;
    status = new chrome::CutLabel(this);
    status->setObjectName(QStringLiteral("status"));
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->setWordWrap(true); // a long fault must not widen the window
    saveButton = new QPushButton(QStringLiteral("Shrani"), this);
    saveAsButton = new QPushButton(QStringLiteral("Shrani kot..."), this);
    bottom->addWidget(status, 1);
    bottom->addWidget(saveButton);
    bottom->addWidget(saveAsButton);
    root->addLayout(bottom);

    // The file as it is now: the report may hold a text read before the
    // file was replaced, and Save would write that back over it.
    QString source = report.source();
    QString unreadable;
    // With no path, or no file at the path, the editor starts from the report's source.
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            source = QString::fromUtf8(f.readAll());
        } else {
            // An unreadable file opens as an empty text, not as the report's possibly older
            // source, so Save cannot write that older text over the file.
            source.clear();
            unreadable = uiText(QStringLiteral("ReportDesigner"), QStringLiteral("unreadable"),
                                QDir::toNativeSeparators(path) + QStringLiteral(": ") + f.errorString(),
                                QStringLiteral("Predloge ni mogoče prebrati: <par>"));
        }
    }
    editor->setPlainText(source);
    editor->document()->setModified(false);
    // The baseline for hasUnsavedText(), taken back from the editor so that it is compared with
    // text in the editor's own form.
    m_saved = editor->toPlainText();

    // Every edit restarts this one 400 ms shot, so a burst of typing prepares the preview once,
    // 400 ms after the last key.
    m_delay.setSingleShot(true);
    m_delay.setInterval(400);
    connect(&m_delay, &QTimer::timeout, this, &ReportDesigner::refresh);
    connect(editor, &QPlainTextEdit::textChanged, this, [this] { m_delay.start(); });
    // The preview widget asks for paint whenever it redraws, and always gets the last pages
    // prepared, not the editor's current text.
    connect(previewWidget, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { printReport(m_pages, *printer); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(saveAsButton, &QPushButton::clicked, this, [this] {
        const QString p = askFile();
        if (!p.isEmpty())
            saveAs(p);
    });
    // The unreadable message is set after this, because refresh() clears the status on a valid
    // text and would otherwise wipe it.
    refresh();
    if (!unreadable.isEmpty()) {
        status->setText(unreadable);
        status->setStyleSheet(QStringLiteral("color:#b00000"));
    }
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::refresh()
{
    // Stops a pending shot when refresh() is called directly, so the same text is not prepared a
    // second time.
    m_delay.stop();
    const QString text = editor->toPlainText();
    ReportTemplate probe;
    TemplateError fault;
    // Parses into a throwaway template first, so a faulty text never reaches the report: the
    // report, m_pages and the preview all keep the last valid text.
    if (!ReportTemplate::parse(text, &probe, &fault)) {
        status->setText(fault.text());
        status->setStyleSheet(QStringLiteral("color:#b00000"));
        return;
    }
    // Images are looked for in the folder of the file being edited; with no file, baseDir stays
    // empty.
    m_report.loadFromText(text, m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath(), m_path);
    status->setText(QString());
    status->setStyleSheet(QString());
    m_pages = m_report.prepare();
    // Makes the widget emit paintRequested, which paints the m_pages just prepared.
    previewWidget->updatePreview();
    emit previewUpdated();
}

QString ReportDesigner::errorText() const
{
    // Parses the editor's text again without loading it, so asking for the fault leaves the report
    // as it is.
    ReportTemplate probe;
    TemplateError fault;
    return ReportTemplate::parse(editor->toPlainText(), &probe, &fault) ? QString() : fault.text();
}

void ReportDesigner::showFault(const QString &message)
{
    // A set tell hook takes the place of the message box completely.
    if (tell) {
        tell(message);
        return;
    }
    // Not modal: nothing waits on it, and a window-modal box would also block
    // the program's tool windows, transients of the same main window.
    auto *box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    // The box frees itself when closed, because nothing else keeps a pointer to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool ReportDesigner::write(const QString &path)
{
    // A template that does not load would print nothing in place of the
    // user's file; the text stays here to be mended.
    QString fault = Refusal(TemplateRule(), editor->toPlainText());
    if (fault.isEmpty())
        fault = errorText();
    if (!fault.isEmpty()) {
        const QString message = uiText(QStringLiteral("ReportDesigner"), QStringLiteral("notsaved"), fault,
                                       QStringLiteral("Predloga ni shranjena, ker ni pravilna; besedilo ostane v "
                                                      "urejevalniku. Napaka: <par>"));
        status->setText(message);
        status->setStyleSheet(QStringLiteral("color:#b00000"));
        showFault(message);
        return false;
    }
    SaveFile f(path);
    // SaveFile only takes the place of the file on commit(), so a failed open, write or commit
    // leaves the file on disk as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(editor->toPlainText().toUtf8()) < 0 || !f.commit()) {
        showFault(QDir::toNativeSeparators(path) + QStringLiteral(": ") + f.errorString());
        return false;
    }
    editor->document()->setModified(false);
    // Only a write that went through moves the baseline, so after a failure the text still counts
    // as unsaved.
    m_saved = editor->toPlainText();
    return true;
}

QString ReportDesigner::askFile()
{
    // Empty when the dialog is cancelled; callers treat an empty name as "do not save".
    return chooseFile ? chooseFile()
                      : QFileDialog::getSaveFileName(this, QStringLiteral("Shrani poročilo kot"), m_path,
                                                     QStringLiteral("Poročila (*.fr3)"));
}

bool ReportDesigner::save()
{
    // With no file yet, Save behaves like Save as, and a cancelled choice returns false.
    if (m_path.isEmpty()) {
        const QString p = askFile();
        return !p.isEmpty() && saveAs(p);
    }
    return write(m_path);
}

bool ReportDesigner::hasUnsavedText() const
{
    return editor->toPlainText() != m_saved;
}

bool ReportDesigner::mayClose()
{
    if (!hasUnsavedText())
        return true;
    const QString name = m_path.isEmpty() ? QStringLiteral("(nov)") : QDir::toNativeSeparators(m_path);
    const QString question = uiText(QStringLiteral("ReportDesigner"), QStringLiteral("unsaved"), name,
                                    QStringLiteral("Predloga <par> ima neshranjene spremembe. Jih shranim?"));
    Unsaved answer = Unsaved::Cancel;
    if (askUnsaved) {
        answer = askUnsaved(question);
    } else {
        QMessageBox box(QMessageBox::Question, windowTitle(), question, QMessageBox::NoButton, this);
        auto *saving = box.addButton(uiText(QStringLiteral("ReportDesigner"), QStringLiteral("unsavedSave"), QString(),
                                            QStringLiteral("Shrani")),
                                     QMessageBox::AcceptRole);
        auto *dropping = box.addButton(uiText(QStringLiteral("ReportDesigner"), QStringLiteral("unsavedDiscard"),
                                              QString(), QStringLiteral("Zavrzi")),
                                       QMessageBox::DestructiveRole);
        auto *keeping = box.addButton(uiText(QStringLiteral("ReportDesigner"), QStringLiteral("unsavedCancel"),
                                             QString(), QStringLiteral("Prekliči")),
                                      QMessageBox::RejectRole);
        // Enter saves and Esc cancels. A box closed without any button also counts as Cancel,
        // because only the Save and Discard buttons are matched.
        box.setDefaultButton(saving);
        box.setEscapeButton(keeping);
        box.exec();
        answer = box.clickedButton() == saving     ? Unsaved::Save
                 : box.clickedButton() == dropping ? Unsaved::Discard
                                                   : Unsaved::Cancel;
    }
    switch (answer) {
    case Unsaved::Save:
        // A refused save has said why; the window stays with the text.
        return save();
    case Unsaved::Discard:
        // The report took every valid edit: it goes back to the text kept
        // (empty, as its load left it, when that text is no template).
        m_report.loadFromText(m_saved, m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath(), m_path);
        return true;
    case Unsaved::Cancel:
        // Cancel and a refused save both return false, so reject() keeps the window open.
        break;
    }
    return false;
}

void ReportDesigner::reject()
{
    if (!mayClose())
        return;
    m_delay.stop(); // a late preview would load the dropped text into the report again
    QDialog::reject();
}

bool ReportDesigner::saveAs(const QString &path)
{
    // The path and title change only after a successful write, so a failed Save as leaves Save
    // still writing the old file.
    if (!write(path))
        return false;
    m_path = path;
    setWindowTitle(QStringLiteral("Oblikovanje poročila - ") + path);
    return true;
}

} // namespace flotar::report
