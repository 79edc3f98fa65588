/*
 * Driver list window: a grid and four edits bound to the main window's CdriverList dataset, with
 * confirm and refresh buttons. Confirm checks the editors, writes them into the record, posts it,
 * and hands the driver's description, EMŠO and default device to Fflotar->UpdateDriver. Refresh
 * drops unsaved typing and reloads through LoadDrivers. The constructor reads
 * Fflotar->CdriverList, so the main window must exist first.
 */
#include "fdriverlist.h"

#include "appdir.h"
#include "chrome.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dbedit.h"
#include "fflotar.h"
#include "formutils.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>

#include <exception>
#include <tuple>

namespace flotar {

TfdriverList *fdriverList = nullptr;

TfdriverList::TfdriverList(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fdriverList"));
    setWindowTitle(QStringLiteral("seznam voznikov"));
    resize(560, 440);

    TopStrip = new TToolStrip(QStringLiteral("seznam voznikov"), this);
    TopStrip->setMarksDeactivation(true);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::close);
    auto *root = new QVBoxLayout(this);
    // The top margin leaves room for the tool strip's height above the grid.
    root->setContentsMargins(8, TToolStrip::kHeight + 6, 8, 8);

    // Made after the main window, whose driver list it shows.
    TClientDataSet *drivers = Fflotar->CdriverList;
    Grid = new TDataGrid(drivers, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setColumns({{QStringLiteral("driverID"), QString(), QString()},
                      {QStringLiteral("driverDescr"), QString(), QString()},
                      {QStringLiteral("emso"), QString(), QString()},
                      {QStringLiteral("uporabnik"), QString(), QString()}},
                     {120, 180, 110, 100});
    root->addWidget(Grid, 1);

    auto *g = new QGridLayout;
    // Makes a named edit bound to field and a label in the given grid row, returned as a pair for
    // std::tie.
    auto edit = [&](const char *labelName, const QString &caption, const char *name, const char *field, int row) {
        auto *e = MakeNamed<TDBEdit>(name, this);
        e->setField(drivers, QString::fromLatin1(field));
        auto *l = MakeNamed<QLabel>(labelName, caption, this);
        g->addWidget(l, row, 0);
        g->addWidget(e, row, 1);
        return std::make_pair(l, e);
    };
    std::tie(LdriverID, EdriverID) = edit("LdriverID", QStringLiteral("driver ID - iButton"), "EdriverID", "driverID", 0);
    std::tie(LdriverDescr, EdriverDescr) =
        edit("LdriverDescr", QStringLiteral("ime - opis voznika"), "EdriverDescr", "driverDescr", 1);
    std::tie(Lemso, Eemso) = edit("Lemso", QStringLiteral("EMŠO"), "Eemso", "emso", 2);
    std::tie(Luporabnik, Euporabnik) =
        edit("Luporabnik", QStringLiteral("ID privzete naprave"), "Euporabnik", "uporabnik", 3);
    // The service keys the row by it: shown, not changed.
    EdriverID->setReadOnly(true);
    EdriverID->setStyleSheet(QStringLiteral("background: #d4d4d4;"));
    g->setColumnStretch(1, 1);
    root->addLayout(g);

    auto *buttons = new QHBoxLayout;
    btnAdd = MakeNamed<chrome::GlassButton>("btnAdd", QStringLiteral("potrdi"), this);
    AdvGlassButton1 = MakeNamed<chrome::GlassButton>("AdvGlassButton1", QStringLiteral("osveži"), this);
    for (chrome::GlassButton *b : {btnAdd, AdvGlassButton1})
        b->setMinimumWidth(110);
    buttons->addStretch();
    buttons->addWidget(AdvGlassButton1);
    buttons->addWidget(btnAdd);
    root->addLayout(buttons);
    connect(btnAdd, &QAbstractButton::clicked, this, &TfdriverList::btnAddClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TfdriverList::AdvGlassButton1Click);

    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
}

void TfdriverList::btnAddClick()
{
    TFflotar *main = Fflotar;
    if (!main)
        return;
    TClientDataSet *ds = main->CdriverList;
    // What the driver list cannot hold is said at its edit, kept as typed.
    if (const EditorCheck check = CheckEditors(this); check.editor) {
        main->showMessage(check.message);
        return;
    }
    try {
        // Only the three editable fields are written into the record.
        for (TDBEdit *e : {EdriverDescr, Eemso, Euporabnik})
            e->updateRecord();
        // Typing into an empty list began a row the service does not have.
        if (ds->State() == DataSetState::Insert) {
            // The row begun in an empty list is dropped, and UpdateDriver is not called.
            ds->Cancel();
            return;
        }
        if (ds->IsEmpty())
            return;
        // Post only when the record is in edit; otherwise the current values go on unchanged.
        if (ds->State() == DataSetState::Edit)
            ds->Post();
    } catch (const std::exception &e) {
        main->showMessage(QString::fromUtf8(e.what()));
        return;
    }
    // The values sent are the current record's, read after the post.
    main->UpdateDriver(ds->FieldByName(QStringLiteral("driverDescr"))->AsString(),
                       ds->FieldByName(QStringLiteral("emso"))->AsString(),
                       ds->FieldByName(QStringLiteral("uporabnik"))->AsString());
}

void TfdriverList::AdvGlassButton1Click()
{
    if (!Fflotar)
        return;
    // The list as the service keeps it: typing not saved goes (a refill
    // waits for an edit to end).
    TClientDataSet *drivers = Fflotar->CdriverList;
    // An open edit or append is cancelled first, since the refill waits for an edit to end.
    if (drivers->State() == DataSetState::Edit || drivers->State() == DataSetState::Insert)
        drivers->Cancel();
    Fflotar->LoadDrivers();
}

} // namespace flotar
