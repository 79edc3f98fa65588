// The layer window's tab "globalne točke": the partner's point-of-interest
// groups and the points of the current group, which the main window keeps
// and writes through to the service (its master data).
#include "fset.h"

#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "dbgrid.h"
#include "debuglog.h"
#include "fflotar.h"
#include "formutils.h"
#include "masterdata.h"
#include "ruleedit.h"
#include "utils.h"
#include "fieldrules.h"
#include "weblink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace flotar {

namespace {

TClientDataSet *groups()
{
    return Fflotar ? Fflotar->Cpoih : nullptr;
}

TClientDataSet *points()
{
    return Fflotar ? Fflotar->cpoi : nullptr;
}

bool editing(const TClientDataSet *ds)
{
    return ds && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
}

// A grid over every field of a dataset, the listed fields read-only.
TDBGrid *fieldGrid(TClientDataSet *ds, const char *name, const QStringList &readOnly, QWidget *parent)
{
    auto *grid = new TDBGrid(ds, parent);
    grid->setObjectName(QString::fromLatin1(name));
    QList<TDataSetModel::Column> cols;
    for (const QString &f : ds->FieldNames())
        cols.append({f, {}, {}});
    grid->setColumns(cols);
    for (const QString &f : readOnly)
        grid->setReadOnlyColumn(f);
    return grid;
}

} // namespace

void TFset::buildGlobalTab()
{
    TabGlobal = new QWidget(PageControl1);
    TabGlobal->setObjectName(QStringLiteral("TabGlobal"));
    PageControl1->addTab(TabGlobal, QStringLiteral("globalne točke"));
    if (!Fflotar)
        return;
    auto *lay = new QVBoxLayout(TabGlobal);

    // The groups with their buttons beside them.
    auto *top = new QHBoxLayout;
    auto *groupGrid = fieldGrid(groups(), "gridFuel", {QStringLiteral("id"), QStringLiteral("prtID")}, TabGlobal);
    gridFuel = groupGrid;
    top->addWidget(gridFuel, 1);
    auto *groupButtons = new QVBoxLayout;
    btnFuel = MakeNamed<chrome::GlassButton>("btnFuel", QStringLiteral("osveži"), TabGlobal);
    AdvGlassButton18 = MakeNamed<chrome::GlassButton>("AdvGlassButton18", QStringLiteral("nov"), TabGlobal);
    AdvGlassButton19 = MakeNamed<chrome::GlassButton>("AdvGlassButton19", QStringLiteral("briši"), TabGlobal);
    AdvGlassButton20 = MakeNamed<chrome::GlassButton>("AdvGlassButton20", QStringLiteral("potrdi"), TabGlobal);
    for (chrome::GlassButton *b : {btnFuel, AdvGlassButton18, AdvGlassButton19, AdvGlassButton20})
        groupButtons->addWidget(b);
    groupButtons->addStretch();
    top->addLayout(groupButtons);
    lay->addLayout(top, 2);

    // The points of the current group with their buttons under them.
    // The keys are the service's, and the grid position follows the place.
    auto *pointGrid = fieldGrid(points(), "RxDBGrid2",
                                {QStringLiteral("id"), QStringLiteral("prtID"), QStringLiteral("groupID"),
                                 QStringLiteral("gkx"), QStringLiteral("gky")},
                                TabGlobal);
    RxDBGrid2 = pointGrid;
    lay->addWidget(RxDBGrid2, 3);
    auto *pointButtons = new QHBoxLayout;
    AdvGlassButton13 = MakeNamed<chrome::GlassButton>("AdvGlassButton13", QStringLiteral("osveži"), TabGlobal);
    AdvGlassButton15 = MakeNamed<chrome::GlassButton>("AdvGlassButton15", QStringLiteral("nov"), TabGlobal);
    AdvGlassButton21 = MakeNamed<chrome::GlassButton>("AdvGlassButton21", QStringLiteral("potrdi"), TabGlobal);
    AdvGlassButton14 = MakeNamed<chrome::GlassButton>("AdvGlassButton14", QStringLiteral("briši"), TabGlobal);
    btnGooglePOI = MakeNamed<chrome::GlassButton>("btnGooglePOI", QStringLiteral("določi geo lokacije"), TabGlobal);
    AdvGlassButton16 = MakeNamed<chrome::GlassButton>("AdvGlassButton16", QStringLiteral("izvoz"), TabGlobal);
    for (chrome::GlassButton *b :
         {AdvGlassButton13, AdvGlassButton15, AdvGlassButton21, AdvGlassButton14, btnGooglePOI, AdvGlassButton16})
        pointButtons->addWidget(b);
    pointButtons->addStretch();
    lay->addLayout(pointButtons);

    // "uvozi" with the file to send.
    auto *upload = new QHBoxLayout;
    edat = new QLineEdit(TabGlobal);
    edat->setObjectName(QStringLiteral("edat"));
    BindRule(edat, rules::PoiUploadFile());
    auto *browse = new QToolButton(TabGlobal);
    browse->setObjectName(QStringLiteral("edatBrowse"));
    browse->setText(QStringLiteral("..."));
    btnUvozGlobal = MakeNamed<chrome::GlassButton>("btnUvozGlobal", QStringLiteral("uvozi"), TabGlobal);
    upload->addWidget(edat, 1);
    upload->addWidget(browse);
    upload->addWidget(btnUvozGlobal);
    lay->addLayout(upload);
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QString(), edat->text(),
                                                          QStringLiteral("CSV dat (*.csv);;Text - txt (*.txt)"));
        if (!file.isEmpty())
            edat->setText(file);
    });

    // Only "določi geo lokacije" and "izvoz" shine grey under the mouse here.
    for (chrome::GlassButton *b : {btnFuel, AdvGlassButton18, AdvGlassButton19, AdvGlassButton20, AdvGlassButton13,
                                   AdvGlassButton15, AdvGlassButton21, AdvGlassButton14, btnUvozGlobal})
        b->setHoverShine(chrome::fromWinColor(chrome::kShineWhite));

    const auto failed = [this](const QString &m) { ShowMessage(QStringLiteral("napaka: ") + m); };
    connect(groupGrid, &TDBGrid::postFailed, this, failed);
    connect(pointGrid, &TDBGrid::postFailed, this, failed);
    for (TDBGrid *grid : {groupGrid, pointGrid})
        connect(grid, &TDBGrid::valueRefused, this, [this](const QString &m) { ShowMessage(m); },
                Qt::QueuedConnection);
    connect(btnFuel, &QAbstractButton::clicked, this, &TFset::btnFuelClick);
    connect(AdvGlassButton18, &QAbstractButton::clicked, this, &TFset::AdvGlassButton18Click);
    // The groups' "briši" has no action.
    connect(AdvGlassButton20, &QAbstractButton::clicked, this, &TFset::AdvGlassButton20Click);
    connect(AdvGlassButton13, &QAbstractButton::clicked, this, &TFset::AdvGlassButton13Click);
    connect(AdvGlassButton15, &QAbstractButton::clicked, this, &TFset::AdvGlassButton15Click);
    connect(AdvGlassButton21, &QAbstractButton::clicked, this, &TFset::AdvGlassButton21Click);
    connect(AdvGlassButton14, &QAbstractButton::clicked, this, &TFset::AdvGlassButton14Click);
    connect(btnGooglePOI, &QAbstractButton::clicked, this, &TFset::btnGooglePOIClick);
    connect(AdvGlassButton16, &QAbstractButton::clicked, this, &TFset::AdvGlassButton16Click);
    connect(btnUvozGlobal, &QAbstractButton::clicked, this, &TFset::btnUvozGlobalClick);
}

void TFset::btnFuelClick()
{
    guarded([this] {
        if (Fflotar)
            Fflotar->LoadPoiGroups();
    });
}

void TFset::AdvGlassButton18Click()
{
    guarded([this] {
        if (!groups())
            return;
        // A group without the partner would be on no list.
        if (const QString why = NewPoiRefusal(PrtId, QString(), false); !why.isEmpty()) {
            ShowMessage(why);
            return;
        }
        groups()->Append();
        static_cast<TDBGrid *>(gridFuel)->showEditing();
    });
}

void TFset::AdvGlassButton20Click()
{
    // A refused cell keeps its text: the row is not posted without it.
    if (!ConfirmCellEdit(gridFuel))
        return;
    guarded([this] {
        if (editing(groups()))
            groups()->Post();
    });
}

void TFset::AdvGlassButton13Click()
{
    guarded([this] {
        if (Fflotar)
            Fflotar->LoadPois();
    });
}

void TFset::AdvGlassButton15Click()
{
    guarded([this] {
        if (!points())
            return;
        // A point joins the partner's chosen group, or it would be on no list.
        if (const QString why = NewPoiRefusal(PrtId, Fflotar->chosenPoiGroup(), true); !why.isEmpty()) {
            ShowMessage(why);
            return;
        }
        points()->Append();
        static_cast<TDBGrid *>(RxDBGrid2)->showEditing();
    });
}

void TFset::AdvGlassButton21Click()
{
    if (!ConfirmCellEdit(RxDBGrid2))
        return;
    guarded([this] {
        if (editing(points()))
            points()->Post();
    });
}

void TFset::AdvGlassButton14Click()
{
    TClientDataSet *cpoi = points();
    // A second click while the first delete is awaited would delete the next point.
    if (!cpoi || cpoi->IsEmpty() || m_poiDeleting)
        return;
    m_poiDeleting = true;
    QPointer<TFset> self(this);
    guarded([this, cpoi, &self] {
        const int row = cpoi->RecNo();
        // No statement to wait for unless the delete starts one (it sets 0).
        StatementDone = 1;
        Fflotar->DeletePoi();
        QElapsedTimer waited;
        waited.start();
        while (StatementDone == 0 && waited.elapsed() <= PoiDeleteWait) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(1);
        }
        // The wait took events: the window or the main window may be gone.
        if (!self || !Fflotar || points() != cpoi)
            return;
        if (StatementDone == 1)
            StatementDone = -1;
        // The reload comes later: the cursor goes back to the row number
        // once the points are there again.
        disconnect(m_poiRow);
        m_poiRow = connect(cpoi, &TClientDataSet::changed, this, [this, cpoi, row] {
            disconnect(m_poiRow);
            if (row <= cpoi->RecordCount())
                cpoi->SetRecNo(row);
        });
        Fflotar->LoadPois();
    });
    if (self)
        m_poiDeleting = false;
}

void TFset::btnGooglePOIClick()
{
    TClientDataSet *cpoi = points();
    if (!cpoi)
        return;
    GeocodeJob job;
    job.rows = cpoi;
    job.wanted = [cpoi] {
        const TField *wx = cpoi->FieldByName(QStringLiteral("wx"));
        return wx->IsNull() || wx->AsString() == QLatin1String("0");
    };
    job.address = [cpoi] {
        auto text = [cpoi](const char *f) { return cpoi->FieldByName(QString::fromLatin1(f))->AsString(); };
        return text("naslov") + QLatin1Char(' ') + text("posta") + QLatin1Char(' ') + text("kraj");
    };
    // gkx and gky follow the place at the post (the main window's write-through).
    // The points are the main window's: after a wait they must still be there.
    job.stillSame = [cpoi] { return points() == cpoi; };
    job.processEventsOnce = true;
    job.pauseMs = 1000;
    geocodeRows(job);
}

void TFset::AdvGlassButton16Click()
{
    guarded([this] {
        if (!points())
            return;
        QString error;
        const QString file = appPath(QStringLiteral("poi.cds"));
        if (!points()->SaveToFile(file, &error))
            throw std::runtime_error(error.toStdString());
        const QString program = besideProgramFile(QStringLiteral("exp.exe"));
        if (!QFileInfo::exists(program))
            WriteDebugLog(QStringLiteral(" fset.. izvoz: no ") + program);
        else if (!StartProgram(program, {QStringLiteral("poi.cds")}))
            WriteDebugLog(QStringLiteral(" fset.. izvoz: ") + program + QStringLiteral(" did not start"));
        else
            return;
        // Nothing opens the file: the user is told where it is.
        ShowMessage(WrittenFileText(file));
    });
}

void TFset::btnUvozGlobalClick()
{
    guarded([this] {
        if (!Fflotar)
            return;
        if (const QString why = EditorRefusal(edat); !why.isEmpty()) {
            ShowEditor(edat);
            ShowMessage(why);
            return;
        }
        Fflotar->UploadPoiFile(edat->text());
    });
}

} // namespace flotar
