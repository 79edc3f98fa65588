// The layer window: its creation and layout, the local layers' files, the
// custom stop places and the map menu's layer entries, and the handlers of
// the tab "lokalne plasti". The tab of the partner's points of interest is
// in fset_poi.cpp.
#include "fset.h"

#include <utility>

#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "controlsoff.h"
#include "copyrecordfields.h"
#include "dbgrid.h"
#include "debuglog.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fleg.h"
#include "formtag.h"
#include "formutils.h"
#include "fuvoz.h"
#include "gisviewer.h"
#include "langhooks.h"
#include "layerfiles.h"
#include "layerstyleedit.h"
#include "mapgeocoder.h"
#include "numbers.h"
#include "savefile.h"
#include "textlimit.h"
#include "toolstrip.h"
#include "utils.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace flotar {

TFset *Fset = nullptr;

namespace {

const QString kNoLayer = QStringLiteral("ni izbrane plasti");

// The ID names the positions file: a layer without one can hold none.
QString emptyLayerIdText()
{
    return lngConst(QStringLiteral("Fset"), QStringLiteral("layerIdEmpty"), QString(),
                    QStringLiteral("vpišite ID plasti: plast brez ID ne more imeti pozicij"));
}

QString newLayerText()
{
    return lngConst(QStringLiteral("Fset"), QStringLiteral("newLayerUnsaved"), QString(),
                    QStringLiteral("najprej shranite novo plast"));
}

QString unsavedPointsText(const QString &layer)
{
    return lngConst(QStringLiteral("Fset"), QStringLiteral("pointsUnsaved"), layer,
                    QStringLiteral("Pozicije plasti <par> niso shranjene. Jih shranim?"));
}

QString fieldText(const TClientDataSet *ds, const char *name)
{
    return ds->FieldByName(QString::fromLatin1(name))->AsString();
}

// Fields of a copied row whose value did not come across whole.
void addLost(const CopyResult &copied, QStringList &lost)
{
    for (const QStringList *names : {&copied.failedFields, &copied.cutFields})
        for (const QString &name : *names)
            if (!lost.contains(name))
                lost << name;
}

// A file read with values lost would lose them for good at the next save:
// its bytes are kept aside first. The copy's path, empty when none was made.
QString keepLossyFileAside(const QString &file, const QStringList &lost)
{
    const QString aside = keepDamagedFileAside(file);
    WriteDebugLog(QStringLiteral(" fset.. ") + file + QStringLiteral(": values not read whole (")
                  + lost.join(QLatin1Char(',')) + QStringLiteral("), ")
                  + (aside.isEmpty() ? QStringLiteral("could not be kept aside") : QStringLiteral("kept as ") + aside));
    return aside;
}

// kept: whether the copy aside was made (else the file is not written over).
QString lossyFileText(const QString &file, const QStringList &lost, bool kept)
{
    const QString par = QFileInfo(file).fileName() + QStringLiteral(": ") + lost.join(QStringLiteral(", "));
    if (!kept)
        return lngConst(QStringLiteral("Fset"), QStringLiteral("fileCutNotKept"), par,
                        QStringLiteral("Vrednosti iz <par> ni bilo mogoče prebrati v celoti; kopije datoteke ni bilo "
                                       "mogoče shraniti ob strani, zato je program ne prepiše."));
    return lngConst(QStringLiteral("Fset"), QStringLiteral("fileCut"), par,
                    QStringLiteral("Vrednosti iz <par> ni bilo mogoče prebrati v celoti; datoteka je shranjena "
                                   "ob strani s končnico .bak, preden jo program prepiše."));
}

// A file that did not load whole and could not be copied aside.
QString notKeptText(const QString &file)
{
    return lngConst(QStringLiteral("Fset"), QStringLiteral("fileNotKept"), QFileInfo(file).fileName(),
                    QStringLiteral("Kopije datoteke <par> ni bilo mogoče shraniti ob strani, zato je program ne "
                                   "prepiše: spremembe se ne shranijo."));
}

} // namespace

// The geocoder's answer "point(LAT,LON);" as its parts; none for
// "point(Not found);" or an empty answer.
QStringList GeocodeParts(const QString &answer)
{
    QString r = answerPosition(answer);
    r.replace(QLatin1Char(','), QLatin1Char(';'));
    QStringList parts;
    SplitBySemicolon(r, parts);
    return parts;
}

TFset::TFset(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("Fset"));
    setWindowTitle(QStringLiteral("plasti"));
    resize(700, 480);
    if (QScreen *s = screen())
        move(s->availableGeometry().center() - rect().center());

    ShowMessage = [this](const QString &text) {
        if (TFflotar::MessageHook)
            TFflotar::MessageHook(text);
        else
            QMessageBox::information(this, QStringLiteral("Flotar"), text);
    };
    Confirm = [this](const QString &question) { return AskYesNo(this, question); };
    ClipboardText = [] { return ReadClipboardText(); };
    Pause = [](int ms) { QThread::msleep(ulong(ms)); };
    StartProgram = [](const QString &program, const QStringList &arguments) {
        return QProcess::startDetached(program, arguments, appDir());
    };

    clayers = MakeNamed<TClientDataSet>("clayers", this);
    DeclareLayerFields(*clayers);
    clayers->CreateDataSet();
    clayersp = MakeNamed<TClientDataSet>("clayersp", this);
    DeclarePointFields(*clayersp);
    clayersp->CreateDataSet();
    tmplayers = MakeNamed<TClientDataSet>("tmplayers", this);
    tmplayersp = MakeNamed<TClientDataSet>("tmplayersp", this);
    custompostanki = MakeNamed<TClientDataSet>("custompostanki", this);
    custompostanki->AddField(QStringLiteral("gkx"), FieldType::Integer);
    custompostanki->AddField(QStringLiteral("gky"), FieldType::Integer);
    custompostanki->AddField(QStringLiteral("descr1"), FieldType::String, 500);
    custompostanki->AddField(QStringLiteral("descr2"), FieldType::String, 500);
    custompostanki->AddField(QStringLiteral("dist"), FieldType::Float);
    custompostanki->AddField(QStringLiteral("realdist"), FieldType::Float);
    custompostanki->CreateDataSet();
    clayers->BeforePost = [this](TClientDataSet &, DataSetState state) { clayersBeforePost(state); };
    clayers->AfterPost = [this](TClientDataSet &, DataSetState state) { clayersAfterPost(state); };
    clayersp->BeforePost = [this](TClientDataSet &, DataSetState) { clayerspBeforePost(); };

    TopStrip = new TToolStrip(QStringLiteral("urejanje plasti"), this);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, TToolStrip::kHeight, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    root->addWidget(PageControl1);
    buildLocalTab();
    buildGlobalTab();

    FormCreate();
}

void TFset::buildLocalTab()
{
    TabLocal = new QWidget(PageControl1);
    TabLocal->setObjectName(QStringLiteral("TabLocal"));
    PageControl1->addTab(TabLocal, QStringLiteral("lokalne plasti"));
    auto *lay = new QVBoxLayout(TabLocal);

    // The layer list with its buttons beside it.
    auto *top = new QHBoxLayout;
    auto *grid = new TDBGrid(clayers, TabLocal);
    RXGridnaprave = grid;
    RXGridnaprave->setObjectName(QStringLiteral("RXGridnaprave"));
    Dlayers = grid->model();
    grid->setColumns({{QStringLiteral("ID"), {}, {}},
                      {QStringLiteral("cas"), {}, {}},
                      {QStringLiteral("ime"), {}, {}},
                      {QStringLiteral("prikaz"), {}, {}},
                      {QStringLiteral("tip"), {}, {}}});
    grid->setPickList(QStringLiteral("prikaz"), {QStringLiteral("0"), QStringLiteral("1")});
    grid->setPickList(QStringLiteral("tip"), {QStringLiteral("0"), QStringLiteral("1")});
    for (auto [column, width] : {std::pair{0, 40}, {1, 140}, {2, 140}, {3, 50}, {4, 40}})
        RXGridnaprave->setColumnWidth(column, width);
    connect(grid, &TDBGrid::cellClicked, this, &TFset::RXGridnapraveCellClick);
    // A layer picked with the keyboard shows its positions as a clicked one does.
    connect(grid, &TDBGrid::rowEntered, this, &TFset::RXGridnapraveCellClick);
    connect(grid, &TDBGrid::postFailed, this, [this](const QString &m) { ShowMessage(QStringLiteral("napaka: ") + m); });
    // Told once the editor has closed (a message box inside its commit runs events).
    connect(grid, &TDBGrid::valueRefused, this, [this](const QString &m) { ShowMessage(m); }, Qt::QueuedConnection);
    top->addWidget(RXGridnaprave, 1);
    auto *layerButtons = new QVBoxLayout;
    EzRgnBtn1 = MakeNamed<chrome::GlassButton>("EzRgnBtn1", QStringLiteral("nova"), TabLocal);
    Eshrani = MakeNamed<chrome::GlassButton>("Eshrani", QStringLiteral("shrani"), TabLocal);
    EzRgnBtn8 = MakeNamed<chrome::GlassButton>("EzRgnBtn8", QStringLiteral("briši"), TabLocal);
    EzRgnBtn6 = MakeNamed<chrome::GlassButton>("EzRgnBtn6", QStringLiteral("lastnosti"), TabLocal);
    Btnleg = MakeNamed<chrome::GlassButton>("Btnleg", QStringLiteral("legenda"), TabLocal);
    AdvGlassButton10 = MakeNamed<chrome::GlassButton>("AdvGlassButton10", QStringLiteral("prenos na strežnik"), TabLocal);
    Btnizhod = MakeNamed<chrome::GlassButton>("Btnizhod", QStringLiteral("izhod"), TabLocal);
    for (chrome::GlassButton *b : {EzRgnBtn1, Eshrani, EzRgnBtn8, EzRgnBtn6, Btnleg, AdvGlassButton10, Btnizhod})
        layerButtons->addWidget(b);
    layerButtons->addStretch();
    top->addLayout(layerButtons);
    lay->addLayout(top, 2);

    // The positions of the loaded layer with their buttons under them.
    auto *points = new TDBGrid(clayersp, TabLocal);
    RxDBGrid1 = points;
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    Dlayersp = points->model();
    connect(points, &TDBGrid::postFailed, this, [this](const QString &m) { ShowMessage(QStringLiteral("napaka: ") + m); });
    connect(points, &TDBGrid::valueRefused, this, [this](const QString &m) { ShowMessage(m); }, Qt::QueuedConnection);
    QList<TDataSetModel::Column> cols;
    for (const char *f : {"wx", "wy", "dist", "descr1", "descr2", "descr3", "address", "post", "city"})
        cols.append({QString::fromLatin1(f), {}, {}});
    points->setColumns(cols);
    for (int c = 0; c < cols.size(); ++c)
        RxDBGrid1->setColumnWidth(c, c < 3 ? 70 : 110);
    lay->addWidget(RxDBGrid1, 3);
    auto *pointButtons = new QHBoxLayout;
    EzRgnBtn7 = MakeNamed<chrome::GlassButton>("EzRgnBtn7", QStringLiteral("nova"), TabLocal);
    EzRgnBtn4 = MakeNamed<chrome::GlassButton>("EzRgnBtn4", QStringLiteral("shrani"), TabLocal);
    EzRgnBtn3 = MakeNamed<chrome::GlassButton>("EzRgnBtn3", QStringLiteral("briši"), TabLocal);
    EzRgnBtn5 = MakeNamed<chrome::GlassButton>("EzRgnBtn5", QStringLiteral("uvozi >>"), TabLocal);
    AdvGlassButton9 = MakeNamed<chrome::GlassButton>("AdvGlassButton9", QStringLiteral("določi geo lokacije"), TabLocal);
    for (chrome::GlassButton *b : {EzRgnBtn7, EzRgnBtn4, EzRgnBtn3, EzRgnBtn5, AdvGlassButton9})
        pointButtons->addWidget(b);
    pointButtons->addStretch();
    lay->addLayout(pointButtons);

    // The menu of the positions grid only: its entries act on the positions.
    PopupMenu1 = new QMenu(RxDBGrid1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    prilepigeopozicijo1 = PopupMenu1->addAction(QStringLiteral("prilepi geopozicijo"));
    prilepigeopozicijo1->setObjectName(QStringLiteral("prilepigeopozicijo1"));
    briivsepozicije1 = PopupMenu1->addAction(QStringLiteral("briši vse pozicije"));
    briivsepozicije1->setObjectName(QStringLiteral("briivsepozicije1"));
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(RxDBGrid1->viewport()->mapToGlobal(pos)); });
    connect(prilepigeopozicijo1, &QAction::triggered, this, &TFset::prilepigeopozicijo1Click);
    connect(briivsepozicije1, &QAction::triggered, this, &TFset::briivsepozicije1Click);

    // "legenda" and "prenos na strežnik" keep their shine under the mouse.
    for (chrome::GlassButton *b : {Btnleg, AdvGlassButton10})
        b->setHoverShine(chrome::fromWinColor(chrome::kShineWhite));

    connect(EzRgnBtn1, &QAbstractButton::clicked, this, &TFset::EzRgnBtn1Click);
    connect(Eshrani, &QAbstractButton::clicked, this, &TFset::EshraniClick);
    connect(EzRgnBtn8, &QAbstractButton::clicked, this, &TFset::EzRgnBtn8Click);
    connect(EzRgnBtn6, &QAbstractButton::clicked, this, &TFset::EzRgnBtn6Click);
    connect(Btnleg, &QAbstractButton::clicked, this, &TFset::BtnlegClick);
    connect(AdvGlassButton10, &QAbstractButton::clicked, this, &TFset::AdvGlassButton10Click);
    connect(Btnizhod, &QAbstractButton::clicked, this, &TFset::BtnizhodClick);
    connect(EzRgnBtn7, &QAbstractButton::clicked, this, &TFset::EzRgnBtn7Click);
    connect(EzRgnBtn4, &QAbstractButton::clicked, this, &TFset::EzRgnBtn4Click);
    connect(EzRgnBtn3, &QAbstractButton::clicked, this, &TFset::EzRgnBtn3Click);
    connect(EzRgnBtn5, &QAbstractButton::clicked, this, &TFset::EzRgnBtn5Click);
    connect(AdvGlassButton9, &QAbstractButton::clicked, this, &TFset::AdvGlassButton9Click);
}

// ---- creation and the layer files ---------------------------------------------------

void TFset::FormCreate()
{
    // 1., 2.
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    // 3. Without the folder nothing can be loaded nor saved.
    if (!QDir().mkpath(appPath(QStringLiteral("layers")))) {
        WriteDebugLog(QStringLiteral(" fset.create.. cannot make the folder layers"));
        return;
    }
    // 4.
    const QString list = LayerListFile();
    if (!QFileInfo::exists(list))
        return;
    QString error;
    if (!tmplayers->LoadFromFile(list, &error)) {
        // The next save would replace the unreadable list: keep it aside,
        // or save nothing over it.
        m_listNotKept = keepDamagedFileAside(list).isEmpty();
        ShowMessage(QStringLiteral("napaka: layers.cds: ") + error
                    + (m_listNotKept ? QStringLiteral("\n") + notKeptText(list) : QString()));
        return;
    }
    {
        // Reading the list writes nothing: a failure half-way must not leave
        // a shorter list on disk.
        ControlsOff off(clayers);
        m_loading = true;
        QStringList lost;
        {
            // A list written before IDs were checked is read as it is.
            TClientDataSet::RulesOff rulesOff(clayers);
            for (tmplayers->First(); !tmplayers->Eof(); tmplayers->Next()) {
                try {
                    clayers->Append();
                    addLost(CopyRecordFields(*tmplayers, *clayers, false), lost);
                    clayers->Post();
                } catch (const std::exception &e) {
                    clayers->Cancel();
                    WriteDebugLog(QStringLiteral(" fset.create.. layers.cds: ") + QString::fromUtf8(e.what()));
                }
            }
        }
        m_loading = false;
        if (!lost.isEmpty()) {
            m_listNotKept = keepLossyFileAside(list, lost).isEmpty();
            ShowMessage(lossyFileText(list, lost, !m_listNotKept));
        }
    }
    SyncLayerMenu();
    LoadLayerPoints(clayers->IsEmpty() ? QString() : fieldText(clayers, "ID"));
    LoadAllLayerPoints();
}

void TFset::clayersBeforePost(DataSetState state)
{
    if (m_loading)
        return; // a list written before IDs were checked is read as it is
    const QString id = fieldText(clayers, "ID");
    if (id.trimmed().isEmpty())
        throw std::runtime_error(emptyLayerIdText().toStdString());
    const int own = state == DataSetState::Edit ? clayers->RecNo() - 1 : -1;
    const QString old = own >= 0 ? clayers->TextAt(own, clayers->FieldIndex(QStringLiteral("ID"))) : QString();
    if (own >= 0 && old == id)
        return; // its ID unchanged
    if (LayerIdRows(*clayers, id, own) > 0)
        throw std::runtime_error(
            lngConst(QStringLiteral("Fset"), QStringLiteral("layerIdTaken"), id,
                     QStringLiteral("plast z ID <par> že obstaja, vpišite drugo številko"))
                .toStdString());
    // Last: nothing after it may refuse the post.
    if (!old.isEmpty())
        moveLayerPoints(old, id);
}

void TFset::moveLayerPoints(const QString &oldId, const QString &newId)
{
    // A file another row of an older list still names stays with that row.
    if (LayerIdRows(*clayers, oldId, clayers->RecNo() - 1) > 0)
        return;
    // The ID changed again before the list could be saved: the file is
    // still under the first one.
    const QString heldId = m_pointsMoveTo == oldId ? m_pointsMoveFrom : oldId;
    const QString to = LayerPointsFile(newId);
    if (QFileInfo::exists(LayerPointsFile(heldId)) && QFileInfo::exists(to)) {
        // A file left by a deleted layer is empty; one with positions
        // (or unreadable) is no one's to replace.
        TClientDataSet there;
        if (!there.LoadFromFile(to) || !there.IsEmpty())
            throw std::runtime_error(
                lngConst(QStringLiteral("Fset"), QStringLiteral("layerIdFile"), newId,
                         QStringLiteral("v datoteki layers/<par>.lay so že pozicije, vpišite drugo številko"))
                    .toStdString());
    }
    m_pointsMoveFrom = heldId;
    m_pointsMoveTo = newId;
}

void TFset::finishPointsMove()
{
    const QString oldId = std::exchange(m_pointsMoveFrom, QString());
    const QString newId = std::exchange(m_pointsMoveTo, QString());
    if (oldId.isEmpty() || oldId == newId)
        return;
    const QString from = LayerPointsFile(oldId), to = LayerPointsFile(newId);
    if (QFileInfo::exists(from)) {
        if (QFileInfo::exists(to) && !QFile::remove(to)) {
            ShowMessage(QStringLiteral("napaka: ") + to + QStringLiteral(": ") + QFile(to).errorString());
            return;
        }
        QFile file(from);
        if (!file.rename(to)) {
            ShowMessage(QStringLiteral("napaka: ") + from + QStringLiteral(": ") + file.errorString());
            return;
        }
    }
    if (LoadedLayerId == oldId)
        LoadedLayerId = newId;
}

void TFset::clayersAfterPost(DataSetState state)
{
    if (m_loading)
        return;
    // A list that could not be saved still names the old IDs on disk: the
    // files stay with them, and a new layer's positions wait in the grid.
    if (SaveLayers() && state == DataSetState::Insert && m_pointsOfNewLayer)
        adoptNewLayer();
}

void TFset::clayerspBeforePost()
{
    SetGridFromLatLon(*clayersp);
}

bool TFset::SaveLayers()
{
    if (m_listNotKept) {
        ShowMessage(notKeptText(LayerListFile()));
        return false;
    }
    QString error;
    if (clayers->SaveToFile(LayerListFile(), &error)) {
        finishPointsMove();
        return true;
    }
    WriteDebugLog(QStringLiteral(" fset.. layers.cds not saved: ") + error);
    ShowMessage(QStringLiteral("napaka: ") + error);
    return false;
}

bool TFset::SaveLayerPoints(QString *error)
{
    if (LoadedLayerId.isEmpty()) {
        if (error)
            *error = kNoLayer;
        return false;
    }
    if (!clayersp->SaveToFile(LayerPointsFile(LoadedLayerId), error))
        return false;
    m_pointsAsFiled = clayersp->SaveToPacket();
    return true;
}

void TFset::LoadLayerPoints(const QString &id)
{
    ControlsOff off(clayersp);
    clayersp->EmptyDataSet();
    m_pointsAsFiled = clayersp->SaveToPacket();
    LoadedLayerId = id;
    m_pointsOfNewLayer = false;
    const QString file = LayerPointsFile(id);
    if (file.isEmpty())
        return;
    QString error;
    if (!QFileInfo::exists(file)) {
        if (!SaveLayerPoints(&error))
            WriteDebugLog(QStringLiteral(" fset.. ") + file + QStringLiteral(": ") + error);
        return;
    }
    if (!tmplayersp->LoadFromFile(file, &error)) {
        // Nothing is loaded, so nothing may be saved over the file either.
        LoadedLayerId.clear();
        ShowMessage(QStringLiteral("napaka: ") + QFileInfo(file).fileName() + QStringLiteral(": ") + error);
        return;
    }
    m_loadingPoints = true;
    QStringList lost;
    try {
        // A file written before positions were checked is read as it is.
        TClientDataSet::RulesOff rulesOff(clayersp);
        for (tmplayersp->First(); !tmplayersp->Eof(); tmplayersp->Next()) {
            clayersp->Append();
            addLost(CopyRecordFields(*tmplayersp, *clayersp, false), lost);
            clayersp->Post();
        }
    } catch (...) {
        m_loadingPoints = false;
        // Half a file must not be saved over the whole one.
        clayersp->Cancel();
        clayersp->EmptyDataSet();
        LoadedLayerId.clear();
        throw;
    }
    m_loadingPoints = false;
    clayersp->First();
    m_pointsAsFiled = clayersp->SaveToPacket();
    if (!lost.isEmpty()) {
        // No copy aside: nothing may be saved over the file either.
        const bool kept = !keepLossyFileAside(file, lost).isEmpty();
        if (!kept)
            LoadedLayerId.clear();
        ShowMessage(lossyFileText(file, lost, kept));
    }
}

void TFset::LoadAllLayerPoints()
{
    ControlsOff off(custompostanki);
    custompostanki->EmptyDataSet();
    const int fId = clayers->FieldIndex(QStringLiteral("ID"));
    TField *gkx = custompostanki->FieldByName(QStringLiteral("gkx"));
    TField *gky = custompostanki->FieldByName(QStringLiteral("gky"));
    for (int row = 0; row < clayers->RecordCount(); ++row) {
        const QString file = LayerPointsFile(clayers->TextAt(row, fId));
        if (file.isEmpty() || !QFileInfo::exists(file))
            continue;
        QString error;
        if (!tmplayersp->LoadFromFile(file, &error)) {
            WriteDebugLog(QStringLiteral(" fset.. ") + file + QStringLiteral(": ") + error);
            continue;
        }
        const TField *wx = tmplayersp->FindField(QStringLiteral("wx"));
        const TField *wy = tmplayersp->FindField(QStringLiteral("wy"));
        for (tmplayersp->First(); !tmplayersp->Eof(); tmplayersp->Next()) {
            custompostanki->Append();
            CopyRecordFields(*tmplayersp, *custompostanki, false);
            qint32 x = 0, y = 0;
            try {
                if (wx && wy)
                    Wgs84ToGaussKrueger(wx->AsFloat(), wy->AsFloat(), 0, x, y);
            } catch (const std::exception &e) {
                // A position that is no number names no stop; the rest still do.
                custompostanki->Cancel();
                WriteDebugLog(QStringLiteral(" fset.. ") + file + QStringLiteral(": ") + QString::fromUtf8(e.what()));
                continue;
            }
            gkx->SetAsInteger(x);
            gky->SetAsInteger(y);
            custompostanki->Post();
        }
    }
}

// ---- the map menu's layer entries ----------------------------------------------------

QAction *TFset::FindLayerMenuItem(int id) const
{
    if (!FEarth1 || !FEarth1->pmap)
        return nullptr;
    for (QAction *a : FEarth1->pmap->actions())
        if (Tag(a) == id && a->objectName().contains(QLatin1String("plas")))
            return a;
    return nullptr;
}

void TFset::SyncLayerMenu()
{
    if (!FEarth1 || !FEarth1->pmap)
        return;
    for (QAction *a : FEarth1->pmap->actions())
        if (a->objectName().contains(QLatin1String("plast")))
            a->setVisible(false);
    const int fId = clayers->FieldIndex(QStringLiteral("ID"));
    const int fIme = clayers->FieldIndex(QStringLiteral("ime"));
    const int fPrikaz = clayers->FieldIndex(QStringLiteral("prikaz"));
    for (int row = 0; row < clayers->RecordCount(); ++row) {
        bool ok = false;
        const int id = clayers->TextAt(row, fId).toInt(&ok);
        QAction *item = ok ? FindLayerMenuItem(id) : nullptr;
        if (!item)
            continue;
        item->setChecked(clayers->TextAt(row, fPrikaz) == QLatin1String("1"));
        item->setVisible(true);
        item->setText(clayers->TextAt(row, fIme));
    }
}

bool TFset::SetLayerShown(int id, bool shown)
{
    // A row being edited is posted first and stays the current one (a new
    // layer with the positions typed for it).
    try {
        clayers->CheckBrowseMode();
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("napaka: ") + QString::fromUtf8(e.what()));
        SyncLayerMenu();
        return false;
    }
    const TClientDataSet::Bookmark back = clayers->GetBookmark();
    if (!clayers->Locate(QStringLiteral("ID"), id))
        return false;
    clayers->Edit();
    clayers->FieldByName(QStringLiteral("prikaz"))->SetAsInteger(shown ? 1 : 0);
    clayers->Post();
    clayers->GotoBookmark(back);
    return true;
}

// ---- handlers: the layer list --------------------------------------------------------

void TFset::guarded(const std::function<void()> &body)
{
    try {
        body();
    } catch (const std::exception &e) {
        ShowMessage(QStringLiteral("napaka: ") + QString::fromUtf8(e.what()));
    }
}

void TFset::EzRgnBtn1Click()
{
    guarded([this] {
        clayers->Append();
        clayers->FieldByName(QStringLiteral("prikaz"))->SetAsInteger(1);
        clayers->FieldByName(QStringLiteral("tip"))->SetAsInteger(1);
        // The new layer has no positions; those typed while no layer's were
        // loaded (a list without layers) are its own.
        if (!LoadedLayerId.isEmpty()) {
            ControlsOff off(clayersp);
            clayersp->EmptyDataSet();
            LoadedLayerId.clear();
        }
        m_pointsOfNewLayer = true;
        static_cast<TDBGrid *>(RxDBGrid1)->showEditing();
        static_cast<TDBGrid *>(RXGridnaprave)->showEditing();
        RXGridnaprave->setFocus();
    });
}

void TFset::postLayers()
{
    if (clayers->State() == DataSetState::Edit || clayers->State() == DataSetState::Insert)
        clayers->Post(); // saves the list
    else if (SaveLayers() && m_pointsOfNewLayer)
        adoptNewLayer(); // its list's save had failed
}

void TFset::EshraniClick()
{
    // A refused cell keeps its text: nothing is saved without it.
    if (!ConfirmCellEdit(RXGridnaprave) || !ConfirmCellEdit(RxDBGrid1))
        return;
    guarded([this] { saveLayerList(); });
}

void TFset::saveLayerList()
{
    postLayers();
    adoptCurrentLayer();
    LoadAllLayerPoints();
    SyncLayerMenu();
}

void TFset::adoptCurrentLayer()
{
    if (!LoadedLayerId.isEmpty() || m_pointsOfNewLayer || clayers->IsEmpty())
        return;
    const QString id = fieldText(clayers, "ID");
    const QString file = LayerPointsFile(id);
    if (file.isEmpty() || QFileInfo::exists(file))
        return; // a layer of its own file, perhaps one that could not be read
    clayersp->CheckBrowseMode();
    LoadedLayerId = id;
    savePoints();
}

void TFset::adoptNewLayer()
{
    m_pointsOfNewLayer = false;
    const QString id = fieldText(clayers, "ID");
    const QString file = LayerPointsFile(id);
    if (!QFileInfo::exists(file)) {
        LoadedLayerId = id;
        clayersp->CheckBrowseMode();
        savePoints();
        return;
    }
    // A file of this ID from before (a layer deleted, a list lost): its
    // positions first, then the typed ones.
    clayersp->CheckBrowseMode();
    TClientDataSet typed;
    DeclarePointFields(typed);
    typed.CreateDataSet();
    typed.AppendRowsFrom(*clayersp);
    LoadLayerPoints(id);
    if (typed.IsEmpty())
        return;
    clayersp->AppendRowsFrom(typed);
    // An unreadable file keeps its bytes: the typed positions wait in the grid.
    if (LoadedLayerId == id)
        savePoints();
}

void TFset::dropNewLayer()
{
    if (!m_pointsOfNewLayer)
        return;
    m_pointsOfNewLayer = false;
    LoadLayerPoints(clayers->IsEmpty() ? QString() : fieldText(clayers, "ID"));
}

void TFset::EzRgnBtn8Click()
{
    guarded([this] {
        if (clayers->IsEmpty() && clayers->State() != DataSetState::Insert)
            return;
        if (!Confirm(QStringLiteral("Ste res prepričani, da želite odstraniti trenutni layer: ") + fieldText(clayers, "ime")
                     + QStringLiteral("?")))
            return;
        if (clayers->State() == DataSetState::Insert) {
            clayers->Cancel(); // never saved: nothing else to undo but its positions
            dropNewLayer();
            static_cast<TDBGrid *>(RXGridnaprave)->showEditing();
            return;
        }
        clayers->Cancel();
        const QString id = fieldText(clayers, "ID");
        // The deleted layer's own file is emptied (it stays), whichever
        // layer's positions are loaded; not while another row of the list
        // (one read from an older list) still names it.
        const bool shared = LayerIdRows(*clayers, id, clayers->RecNo() - 1) > 0;
        // A new ID the list could not save yet: the file is under the old one.
        QString fileId = id;
        if (!id.isEmpty() && m_pointsMoveTo == id) {
            fileId = std::exchange(m_pointsMoveFrom, QString());
            m_pointsMoveTo.clear();
        }
        if (fileId == LoadedLayerId && !shared)
            clayersp->EmptyDataSet();
        if (!fileId.isEmpty() && !shared) {
            TClientDataSet none;
            DeclarePointFields(none);
            none.CreateDataSet();
            QString error;
            if (!none.SaveToFile(LayerPointsFile(fileId), &error))
                WriteDebugLog(QStringLiteral(" fset.. ") + LayerPointsFile(fileId) + QStringLiteral(": ") + error);
        }
        clayers->Delete();
        SaveLayers();
        LoadAllLayerPoints();
        SyncLayerMenu();
        // The positions grid shows the layer that is now current.
        LoadLayerPoints(clayers->IsEmpty() ? QString() : fieldText(clayers, "ID"));
    });
}

void TFset::EzRgnBtn6Click()
{
    guarded([this] {
        if (clayers->IsEmpty() && clayers->State() != DataSetState::Insert)
            return;
        // 1.
        if (fieldText(clayers, "prikaz") != QLatin1String("1")) {
            clayers->Edit();
            clayers->FieldByName(QStringLiteral("prikaz"))->SetAsInteger(1);
            clayers->Post();
        }
        // 2.
        saveLayerList();
        // 3. A layer shown only now is not on the map yet: the dialog fails,
        // and the next drawing shows it.
        EditLayerStyle(FEarth1 ? FEarth1->gis : nullptr, fieldText(clayers, "ime"), this);
        // 4.
        if (FEarth1)
            FEarth1->DrawLocalLayers();
    });
}

void TFset::BtnlegClick()
{
    if (!Fleg)
        return;
    Fleg->show();
    Fleg->raise();
}

void TFset::BtnizhodClick()
{
    if (Fflotar)
        Fflotar->Conline->setChecked(true);
    LoadAllLayerPoints();
    if (FEarth1) {
        FEarth1->DrawLocalLayers();
        FEarth1->gis->update();
    }
    SkipActivate = true;
    hide();
}

void TFset::AdvGlassButton10Click()
{
    guarded([this] {
        const QString prt =
            Fflotar && !Fflotar->Cusr->IsEmpty() ? Fflotar->Cusr->FieldByName(QStringLiteral("prtID"))->AsString() : QString();
        if (prt.isEmpty())
            ShowMessage(QStringLiteral("Partner ID ni določen, obrnite se na admionistratorja sistema"));
        clayersp->CheckBrowseMode();
        if (clayersp->IsEmpty())
            return;
        if (m_pointsOfNewLayer)
            throw std::runtime_error(newLayerText().toStdString());
        if (LoadedLayerId.isEmpty())
            throw std::runtime_error(kNoLayer.toStdString());
        // The header names the layer whose positions these are.
        QString name;
        const int fId = clayers->FieldIndex(QStringLiteral("ID"));
        for (int row = 0; row < clayers->RecordCount(); ++row)
            if (clayers->TextAt(row, fId) == LoadedLayerId) {
                name = clayers->TextAt(row, clayers->FieldIndex(QStringLiteral("ime")));
                break;
            }
        SaveFile out(LayerCsvFile(prt));
        if (!out.open(QIODevice::WriteOnly) || out.write(LayerCsv(prt, LoadedLayerId, name, *clayersp)) < 0
            || !out.commit())
            throw std::runtime_error(out.errorString().toStdString());
    });
}

void TFset::RXGridnapraveCellClick()
{
    // A row being edited or appended is the one picked: its typed ID names
    // no file yet.
    if (clayers->IsEmpty() || clayers->State() != DataSetState::Browse)
        return;
    const QString id = fieldText(clayers, "ID");
    if (!id.isEmpty() && id == LoadedLayerId && !m_pointsOfNewLayer)
        return; // shown already: what is not saved of them stays
    guarded([this] {
        askUnsavedPoints();
        // The question ran the event loop: the row is read again.
        if (clayers->IsEmpty() || clayers->State() != DataSetState::Browse)
            return;
        const QString now = fieldText(clayers, "ID");
        if (now.isEmpty() || now != LoadedLayerId || m_pointsOfNewLayer)
            LoadLayerPoints(now);
    });
}

void TFset::askUnsavedPoints()
{
    if (LoadedLayerId.isEmpty() || m_pointsOfNewLayer)
        return;
    clayersp->CheckBrowseMode();
    if (clayersp->SaveToPacket() == m_pointsAsFiled)
        return;
    const QString name = clayers->LookupText(QStringLiteral("ID"), {LoadedLayerId.toLongLong()}, QStringLiteral("ime"))
                             .value_or(LoadedLayerId);
    if (Confirm(unsavedPointsText(name)))
        savePoints();
}

// ---- handlers: the positions ---------------------------------------------------------------

void TFset::EzRgnBtn7Click()
{
    guarded([this] {
        clayersp->Append();
        static_cast<TDBGrid *>(RxDBGrid1)->showEditing();
        prilepigeopozicijo1Click();
    });
}

void TFset::savePoints()
{
    if (m_pointsOfNewLayer)
        return; // they go to the file with their layer
    QString error;
    if (!SaveLayerPoints(&error))
        throw std::runtime_error(error.toStdString());
}

void TFset::EzRgnBtn4Click()
{
    if (!ConfirmCellEdit(RxDBGrid1) || !ConfirmCellEdit(RXGridnaprave))
        return;
    guarded([this] {
        clayersp->CheckBrowseMode();
        if (m_pointsOfNewLayer)
            saveLayerList(); // the new layer first: its positions go with it
        else
            savePoints();
        LoadAllLayerPoints();
    });
}

void TFset::EzRgnBtn3Click()
{
    guarded([this] {
        if (clayersp->IsEmpty() && clayersp->State() != DataSetState::Insert)
            return;
        clayersp->Delete();
        savePoints();
        LoadAllLayerPoints();
    });
}

void TFset::EzRgnBtn5Click()
{
    if (fuvoz) {
        fuvoz->show();
        fuvoz->raise();
    }
}

void TFset::prilepigeopozicijo1Click()
{
    guarded([this] {
        const PastedPosition p = ReadPastedPosition(ClipboardText());
        if (!p.refusal.isEmpty()) {
            ShowMessage(p.refusal); // the row stays as it was
            return;
        }
        if (!p.found)
            return;
        clayersp->Edit();
        clayersp->FieldByName(QStringLiteral("wx"))->SetAsString(p.lat);
        clayersp->FieldByName(QStringLiteral("wy"))->SetAsString(p.lon);
        static_cast<TDBGrid *>(RxDBGrid1)->showEditing();
    });
}

void TFset::briivsepozicije1Click()
{
    guarded([this] {
        clayersp->EmptyDataSet();
        savePoints();
    });
}

void TFset::AdvGlassButton9Click()
{
    GeocodeJob job;
    job.rows = clayersp;
    job.wanted = [this] { return clayersp->FieldByName(QStringLiteral("wx"))->IsNull(); };
    job.address = [this] {
        return fieldText(clayersp, "address") + QLatin1Char(' ') + fieldText(clayersp, "post") + QLatin1Char(' ')
               + fieldText(clayersp, "city");
    };
    const QString layer = LoadedLayerId;
    job.stillSame = [this, layer] { return LoadedLayerId == layer; };
    job.pauseMs = 300;
    geocodeRows(job);
}

void TFset::geocodeRows(const GeocodeJob &job)
{
    if (m_geocoding || !FEarth1 || !job.rows)
        return;
    m_geocoding = true;
    QPointer<TFset> self(this);
    TClientDataSet *ds = job.rows;
    guarded([&] {
        ds->CheckBrowseMode();
        // The rows to ask for, kept by bookmark: the user may move the
        // cursor while the answers are awaited.
        std::vector<TClientDataSet::Bookmark> todo;
        for (ds->First(); !ds->Eof(); ds->Next())
            if (job.wanted())
                todo.push_back(ds->GetBookmark());
        for (const TClientDataSet::Bookmark b : todo) {
            if (!ds->GotoBookmark(b))
                continue;
            const QString answer = FEarth1 ? FEarth1->Geocode(job.address()) : QString();
            if (job.processEventsOnce)
                QCoreApplication::processEvents();
            // The answer took events: the window, or the rows, may be gone.
            if (!self || !job.stillSame() || !ds->GotoBookmark(b))
                return;
            const QStringList parts = GeocodeParts(answer);
            if (parts.size() < 2)
                continue;
            try {
                ds->Edit();
                ds->FieldByName(QStringLiteral("wx"))->SetAsString(parts[0]);
                ds->FieldByName(QStringLiteral("wy"))->SetAsString(parts[1]);
                if (job.beforePost)
                    job.beforePost();
                ds->Post();
            } catch (const std::exception &e) {
                ds->Cancel(); // no position: the row stays as it was
                WriteDebugLog(QStringLiteral(" fset.. geocoding: ") + QString::fromUtf8(e.what()));
                continue;
            }
            Pause(job.pauseMs);
        }
    });
    if (self)
        m_geocoding = false;
}

// ---- chrome --------------------------------------------------------------------------------

void TFset::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        SkipActivate = true;
}

void TFset::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    SkipActivate = true;
}

void TFset::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (Fflotar)
        Fflotar->Conline->setChecked(true);
}

void TFset::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    TopStrip->setGeometry(0, 0, width(), TToolStrip::kHeight);
}

} // namespace flotar
