/*
 * Builds the language editor window over the main window's LNG dataset and connects its buttons to
 * handlers that each work on that one dataset and report through ShowMessage. The constructor lays
 * out a five-edit filter row, a tool row with the copy-column combos and action buttons, a
 * navigator, and a grid whose model edits LNG in place and shows a row being inserted. The grid's
 * column layout is registered with the main window's form storage through a getter that reads the
 * live grid or, once the grid is gone, the string the destructor leaves in a shared pointer.
 * Destroying the main window deletes this window and clears the global Flng.
 */
#include "flng.h"

#include "appdir.h"
#include "chrome.h"
#include "clientdataset.h"
#include "datagrid.h"
#include "dbnavigator.h"
#include "fflotar.h"
#include "fnaprava.h"
#include "formutils.h"
#include "langhooks.h"
#include "lngedit.h"
#include "lngtable.h"
#include "reportdesigner.h"
#include "report.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace flotar {

TFlng *Flng = nullptr;

namespace {

// The property the harvest reads from most control classes; radio groups are also harvested for
// "Items".
const QString kCaption = QStringLiteral("Caption");

// Six key columns, then Lng1 to Lng10: sixteen in all, in the grid's order.
QStringList lngColumns()
{
    QStringList c = {QStringLiteral("FormName"), QStringLiteral("ControlType"), QStringLiteral("ControlName"),
                     QStringLiteral("ControlCaption"), QStringLiteral("Controlproperty"), QStringLiteral("Status")};
    for (int i = 1; i <= 10; ++i)
        c << QStringLiteral("Lng%1").arg(i);
    return c;
}

} // namespace

TFlng::TFlng(TFflotar *main, QWidget *parent) : QWidget(parent, Qt::Window), m_main(main)
{
    setObjectName(QStringLiteral("Flng"));
    setWindowTitle(QStringLiteral("edit language file"));
    resize(940, 600);
    // Every handler calls through this member, so a test can swap it after construction.
    ShowMessage = [this](const QString &text) { m_main->showMessage(text); };

    TopStrip = new TToolStrip(QStringLiteral("edit language file"), this);
    TopStrip->setMarksDeactivation(true);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::close);
    auto *root = new QVBoxLayout(this);
    // The top margin leaves room for the tool strip, which is not added to the layout.
    root->setContentsMargins(8, TToolStrip::kHeight + 6, 8, 8);
    root->setSpacing(6);

    auto button = [this](const char *name, const QString &caption) {
        auto *b = MakeNamed<chrome::GlassButton>(name, caption, this);
        b->setMinimumWidth(96);
        return b;
    };

    // The filter: five edits under their labels.
    auto *filter = new QGridLayout;
    // Makes one labelled filter edit in the given grid column: the label in row 0, the edit in row
    // 1, the rule taken from the LNG field named by the caption.
    auto filterEdit = [&](const char *labelName, const QString &caption, const char *name, int column,
                          QLabel *&label) {
        label = MakeNamed<QLabel>(labelName, caption, this);
        auto *e = MakeNamed<QLineEdit>(name, this);
        // A text its column cannot hold matches no row.
        BindRule(e, *LngFieldRule(caption));
        filter->addWidget(label, 0, column);
        filter->addWidget(e, 1, column);
        // Enter filters; the edit keeps nothing of it.
        connect(e, &QLineEdit::returnPressed, this, &TFlng::btnFilterClick);
        return e;
    };
    EformName = filterEdit("LformName", QStringLiteral("FormName"), "EformName", 0, LformName);
    EcontrolType = filterEdit("LcontrolType", QStringLiteral("ControlType"), "EcontrolType", 1, LcontrolType);
    Econtrolproperty =
        filterEdit("Lcontrolproperty", QStringLiteral("ControlProperty"), "Econtrolproperty", 2, Lcontrolproperty);
    EcontrolCaption =
        filterEdit("LcontrolCaption", QStringLiteral("ControlCaption"), "EcontrolCaption", 3, LcontrolCaption);
    EcontrolName = filterEdit("LcontrolName", QStringLiteral("ControlName"), "EcontrolName", 4, LcontrolName);
    // The button sits in row 1 so it lines up with the edits, not with their labels.
    btnFilter = button("btnFilter", QStringLiteral("filter"));
    filter->addWidget(btnFilter, 1, 5);
    root->addLayout(filter);

    // Copy, clone, the table as a whole, the designer.
    auto *tools = new QHBoxLayout;
    auto combo = [this](const char *name, const QString &text, const QStringList &items) {
        auto *c = MakeNamed<QComboBox>(name, this);
        c->setEditable(true);
        c->addItems(items);
        c->setEditText(text);
        c->setMinimumWidth(130);
        return c;
    };
    // Sources offer ControlCaption, LNG1 to LNG8 and LNG10 to LNG12; targets offer ControlCaption,
    // LNG1 to LNG8 and LNG10. Both combos are editable, so a typed name is checked by the bound
    // rule before a copy.
    QStringList from = {QStringLiteral("ControlCaption")}, to = from;
    for (int i = 1; i <= 8; ++i) {
        from << QStringLiteral("LNG%1").arg(i);
        to << QStringLiteral("LNG%1").arg(i);
    }
    from << QStringLiteral("LNG10") << QStringLiteral("LNG11") << QStringLiteral("LNG12");
    to << QStringLiteral("LNG10");
    Efrom = combo("Efrom", QStringLiteral("FROM"), from);
    Eto = combo("Eto", QStringLiteral("TO"), to);
    BindRule(Efrom, LngCopyFromRule());
    BindRule(Eto, LngCopyToRule());
    dxButton1 = button("dxButton1", QStringLiteral("Copy"));
    dxButton4 = button("dxButton4", QStringLiteral("clone the record"));
    BtnClear = button("BtnClear", QStringLiteral("Clear"));
    BtnUpdate = button("BtnUpdate", QStringLiteral("Update"));
    BtnSave = button("BtnSave", QStringLiteral("Save to file"));
    dxButton3 = button("dxButton3", QStringLiteral("report designer"));
    for (QWidget *w : std::initializer_list<QWidget *>{Efrom, Eto, dxButton1, dxButton4})
        tools->addWidget(w);
    tools->addStretch();
    for (QWidget *w : std::initializer_list<QWidget *>{BtnClear, BtnUpdate, BtnSave, dxButton3})
        tools->addWidget(w);
    root->addLayout(tools);

    DBNavigator1 = MakeNamed<TDBNavigator>("DBNavigator1", this);
    DBNavigator1->setDataSet(main->LNG);
    // The question comes from the language table under form "Flng" and name "delete", with the
    // built-in text when the table has none.
    DBNavigator1->ConfirmDelete = [this] {
        return AskYesNo(this, lngConst(QStringLiteral("Flng"), QStringLiteral("delete"), QString(),
                                       QStringLiteral("Pobrišem vrstico?")));
    };
    root->addWidget(DBNavigator1);

    // The table through the main window's data source; a row being inserted
    // (a clone) shows at its place until it is posted.
    lngModel = new TDataSetModel(main->LNG, this);
    lngModel->setEditable(true);
    lngModel->setShowsInsertedRow(true);
    lnggrid = new TDataGrid(lngModel, this);
    lnggrid->setObjectName(QStringLiteral("lnggrid"));
    lnggrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    lnggrid->horizontalHeader()->setSectionsMovable(true);
    QList<TDataSetModel::Column> columns;
    for (const QString &c : lngColumns())
        columns.append({c, QString(), QString()});
    // Every column is 110 wide except the first, FormName, at 76.
    QList<int> widths(columns.size(), 110);
    widths[0] = 76;
    lnggrid->setColumns(columns, widths);
    root->addWidget(lnggrid, 1);
    // A cell's text its field cannot hold: said, the cell's editor open again with it.
    connect(lngModel, &TDataSetModel::valueRefused, this, [this](const QString &m) { ShowMessage(m); },
            Qt::QueuedConnection);

    connect(BtnClear, &QAbstractButton::clicked, this, &TFlng::BtnClearClick);
    connect(BtnUpdate, &QAbstractButton::clicked, this, &TFlng::BtnUpdateClick);
    connect(BtnSave, &QAbstractButton::clicked, this, &TFlng::BtnSaveClick);
    connect(dxButton1, &QAbstractButton::clicked, this, &TFlng::dxButton1Click);
    connect(btnFilter, &QAbstractButton::clicked, this, &TFlng::btnFilterClick);
    connect(dxButton3, &QAbstractButton::clicked, this, &TFlng::dxButton3Click);
    connect(dxButton4, &QAbstractButton::clicked, this, &TFlng::dxButton4Click);

    // It lives as long as the table it shows.
    connect(main, &QObject::destroyed, this, [this] {
        // The global is cleared only while it still points here; deletion is left to the event
        // loop.
        if (Flng == this)
            Flng = nullptr;
        deleteLater();
    });
    // The guarded pointer tells the storage's getter and setter when the grid is deleted; after
    // that the getter returns what the destructor stored, which the lambda keeps alive through its
    // share of the pointer.
    QPointer<TDataGrid> grid(lnggrid);
    main->fs.addProperty(
        QStringLiteral("lnggrid.Columns"),
        [grid, handed = m_handedLayout] { return grid ? grid->columnLayout() : *handed; },
        [grid](const QString &v) {
            if (grid)
                grid->setColumnLayout(v);
        });

    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    // How the main window gets its texts at start-up.
    main->TranslateMainForm();
}

// Copies the live layout into the shared string before the grid goes, so a later read by the form
// storage still gets it.
TFlng::~TFlng()
{
    *m_handedLayout = lnggrid->columnLayout();
}

// ---- the table ----------------------------------------------------------------------

void TFlng::BtnClearClick()
{
    // Only the in-memory rows go; LngFileName and the file stay as they are until the next save.
    m_main->LNG->EmptyDataSet();
}

void TFlng::BtnUpdateClick()
{
    // Nothing happens while the device settings window does not exist, because the harvest reads
    // its controls.
    if (!Fnaprava)
        return;
    TClientDataSet *lng = m_main->LNG;
    try {
        // A row the translator has pending is kept, not dropped by the harvest.
        lng->CheckBrowseMode();
    } catch (const std::exception &e) {
        // A pending row that cannot be posted stops the harvest, and its message says why.
        ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    // Rows the filter hides would be appended again.
    const bool filtered = lng->Filtered();
    lng->SetFiltered(false);
    QStringList refused;
    // Four classes are harvested for Caption, then radio groups twice, once for Items and once for
    // Caption; each pass returns the texts it refused, and all of them are gathered into one
    // message.
    for (const QString &c : {lngclass::Label, lngclass::GroupBox, lngclass::GlassButton, lngclass::CheckBox})
        refused += m_main->HarvestCaptions(Fnaprava, kCaption, c);
    refused += m_main->HarvestCaptions(Fnaprava, QStringLiteral("Items"), lngclass::RadioGroup);
    refused += m_main->HarvestCaptions(Fnaprava, kCaption, lngclass::RadioGroup);
    // Puts back the filter state the translator had before the harvest.
    lng->SetFiltered(filtered);
    if (!refused.isEmpty())
        ShowMessage(refused.join(QLatin1Char('\n')));
}

void TFlng::BtnSaveClick()
{
    // A refused cell keeps its text: the table is not saved without it.
    if (!ConfirmCellEdit(lnggrid))
        return;
    // An empty name falls back to lng.cds in the program folder, except when LngNotKept is set;
    // then the save is refused with the main window's text.
    QString path = m_main->LngFileName;
    if (path.isEmpty()) {
        if (m_main->LngNotKept) {
            ShowMessage(TFflotar::LngNotKeptText());   // the unreadable table has no copy
            return;
        }
        path = AppDir + QStringLiteral("lng.cds");
    }
    QString error;
    if (!LngSaveTable(*m_main->LNG, path, &error)) {
        ShowMessage(QStringLiteral("The language file %1 was not saved: %2").arg(path, error));
        return;
    }
    // The path is remembered only after a successful write, so later saves go to the same file; on
    // failure the name is left unchanged.
    m_main->LngFileName = path;
}

void TFlng::dxButton1Click()
{
    // The rules of both combos are checked first; the first refusal is shown and nothing is
    // copied.
    for (QWidget *name : {static_cast<QWidget *>(Efrom), static_cast<QWidget *>(Eto)})
        if (const EditorCheck refused = CheckEditors(name); refused.editor) {
            ShowMessage(refused.message);
            return;
        }
    QString error;
    // The typed column names are trimmed before the copy, so " LNG2 " names LNG2.
    if (!LngCopyColumn(*m_main->LNG, Efrom->currentText().trimmed(), Eto->currentText().trimmed(), &error))
        ShowMessage(error);
}

void TFlng::btnFilterClick()
{
    // The edits' rules are checked in this order, and the first refusal stops the filter.
    for (QLineEdit *e : {EformName, EcontrolType, EcontrolCaption, Econtrolproperty, EcontrolName})
        if (const EditorCheck refused = CheckEditors(e); refused.editor) {
            ShowMessage(refused.message);
            return;
        }
    // The texts are passed in the order FormName, ControlType, ControlCaption, Controlproperty,
    // ControlName, which is not the edits' order on screen.
    const QString text = LngFilterText({EformName->text(), EcontrolType->text(), EcontrolCaption->text(),
                                        Econtrolproperty->text(), EcontrolName->text()});
    TClientDataSet *lng = m_main->LNG;
    QString error;
    if (!lng->SetFilter(text, &error))
        ShowMessage(error);
    lng->SetFiltered(true);
}

void TFlng::dxButton3Click()
{
    report::Report &rep = *m_main->rep;
    // The designer gets the main window's report object and its file name; it is non-modal and
    // deletes itself on close.
    auto *designer = new report::ReportDesigner(rep, rep.fileName(), this);
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->show();
}

void TFlng::dxButton4Click()
{
    try {
        // Any exception from the clone is shown as a message instead of leaving the click handler.
        LngCloneRow(*m_main->LNG);
    } catch (const std::exception &e) {
        ShowMessage(QString::fromUtf8(e.what()));
    }
}

} // namespace flotar
