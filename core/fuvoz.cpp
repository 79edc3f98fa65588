/*
 * Builds the controls, then sets the file field to the program folder. The import button runs in a
 * fixed order: it checks the window's editors, picks the target dataset, hands edat's file to
 * ImportPointFile, and hides the window only when no error came back. target() uses the Target
 * seam when it is set, and otherwise the layer window's positions when Fset owns points. Messages
 * go to TFflotar::MessageHook when it is set, and otherwise to a message box.
 */
#include "fuvoz.h"

#include "appdir.h"
#include "chrome.h"
#include "fflotar.h"
#include "formutils.h"
#include "fset.h"
#include "pointimport.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

namespace flotar {

Tfuvoz *fuvoz = nullptr;

Tfuvoz::Tfuvoz(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fuvoz"));
    setWindowTitle(QStringLiteral("Uvozi"));
    // When the hook is set it takes every message and no box is shown.
    ShowMessage = [this](const QString &text) {
        if (TFflotar::MessageHook)
            TFflotar::MessageHook(text);
        else
            QMessageBox::information(this, QStringLiteral("Flotar"), text);
    };
    // FormCreate uses TopStrip and edat, which buildLayout creates, so the order cannot be swapped
    // without dereferencing null pointers.
    buildLayout();
    FormCreate();
}

void Tfuvoz::buildLayout()
{
    TopStrip = new TToolStrip(QStringLiteral("Uvozi"), this);
    QWidget *body = TopStrip->frameToolWindow();
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(10, 8, 10, 10);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(6);
    Label1 = MakeNamed<QLabel>("Label1", QStringLiteral("CSV datoteka"), body);
    edat = MakeNamed<QLineEdit>("edat", body);
    BindRule(edat, ImportFileRule());
    edatButton = MakeNamed<QToolButton>("edatButton", body);
    edatButton->setText(QStringLiteral("..."));
    edatButton->setFixedWidth(28);
    EzRgnBtn4 = MakeNamed<chrome::GlassButton>("EzRgnBtn4", QStringLiteral("uvozi"), body);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(edat, 1, 0);
    grid->addWidget(edatButton, 1, 1);
    // The button spans both columns at the right edge, and column 0 stretches so that edat takes
    // the extra width.
    grid->addWidget(EzRgnBtn4, 2, 0, 1, 2, Qt::AlignRight);
    grid->setColumnStretch(0, 1);

    connect(edatButton, &QToolButton::clicked, this, &Tfuvoz::edatButtonClick);
    connect(EzRgnBtn4, &QAbstractButton::clicked, this, &Tfuvoz::EzRgnBtn4Click);
}

void Tfuvoz::FormCreate()
{
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    resize(440, 130);
    edat->setText(appDir());
}

TClientDataSet *Tfuvoz::target() const
{
    if (Target)
        return Target();
    // Positions appended while no layer is loaded would have no file to be
    // saved to.
    return Fset && Fset->PointsOwned() ? Fset->clayersp : nullptr;
}

void Tfuvoz::edatButtonClick()
{
    const QFileInfo now(edat->text());
    // A folder in edat, such as the default program folder, opens the dialog in that folder. A
    // file path opens it in the file's folder: "C:/data/a.csv" gives "C:/data".
    const QString start = now.isDir() ? now.filePath() : now.path();
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("CSV datoteka"), start,
                                                        QStringLiteral("CSV dat (*.csv);;Text - txt (*.txt)"));
    // Cancelling returns an empty string, so the previous name stays.
    if (!chosen.isEmpty())
        edat->setText(chosen);
}

void Tfuvoz::EzRgnBtn4Click()
{
    // An editor that fails its check stops the import before any file is read.
    if (const EditorCheck c = CheckEditors(this); c.editor) {
        ShowMessage(c.message); // the name stays as typed
        return;
    }
    TClientDataSet *points = target();
    if (!points) {
        ShowMessage(QStringLiteral("napaka: ni izbrane plasti"));
        return;
    }
    const PointImportResult r = ImportPointFile(edat->text(), *points);
    // After an error the window stays open and edat keeps the name for another try.
    if (!r.error.isEmpty()) {
        ShowMessage(r.error);
        return;
    }
    // Skipped lines do not keep the window open: one message lists them and the window still
    // hides.
    if (!r.skipped.isEmpty())
        ShowMessage(SkippedLinesMessage(r));
    hide();
}

} // namespace flotar
