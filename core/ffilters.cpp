/*
 * The device group editor, working on the main window through the global Fflotar. Each group is
 * one line of the list widget, and a line is made from the two edits by GroupLine. Adding,
 * changing or deleting a line refills the main window's group menu from the list at once. The user
 * record's filters text changes only when "shrani na strežnik" succeeds, and cfilters is rebuilt
 * only from that saved text. Choosing a line copies its two parts into the edits and applies the
 * group chosen on the main window as the device filter. With no main window, the methods that need
 * it return without acting.
 */
#include "ffilters.h"

#include "appdir.h"
#include "chrome.h"
#include "clientdataset.h"
#include "cutlabel.h"
#include "devicegroups.h"
#include "fflotar.h"
#include "formutils.h"
#include "langhooks.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>

#include <exception>

namespace flotar {

TFFilters *FFilters = nullptr;

namespace {

// Both fields take any piece of a text that fits the user record.
constexpr int kGroupFieldWidth = kGroupTextMax;

// Goes through the main window's showMessage, which a MessageHook may take over. Before the main
// window exists it falls back to a plain information box, so the editor's messages are never lost.
void message(const QString &text)
{
    if (Fflotar)
        Fflotar->showMessage(text);
    else
        QMessageBox::information(nullptr, QStringLiteral("Flotar"), text);
}

} // namespace

TFFilters::TFFilters(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FFilters"));
    setWindowTitle(QStringLiteral("skupine za filtriranje"));
    resize(430, 440);

    // Each field is as wide as the whole saved text may be, so a single group's name or ids always
    // fits, however long they are.
    cfilters = new TClientDataSet(QStringLiteral("cfilters"), this);
    cfilters->AddField(QStringLiteral("skupina"), FieldType::String, kGroupFieldWidth);
    cfilters->AddField(QStringLiteral("ids"), FieldType::String, kGroupFieldWidth);
    cfilters->CreateDataSet();

    TopStrip = new TToolStrip(QStringLiteral("managing filters"), this);
    TopStrip->setMarksDeactivation(true);
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::close);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(10, TToolStrip::kHeight + 8, 10, 10);

    auto *chosen = new QHBoxLayout;
    Lchosen = MakeNamed<QLabel>("Lchosen", QStringLiteral("izbrani filter:"), this);
    lfilter = MakeNamed<chrome::CutLabel>("lfilter", this);   // a group's name, as long as typed
    QFont bold = lfilter->font();
    bold.setBold(true);
    lfilter->setFont(bold);
    chosen->addWidget(Lchosen);
    chosen->addWidget(lfilter, 1);
    root->addLayout(chosen);

    Efilters = MakeNamed<QListWidget>("Efilters", this);
    // Mouse releases go to the list's viewport, while key releases go to the list itself, so both
    // objects are watched.
    Efilters->installEventFilter(this);
    Efilters->viewport()->installEventFilter(this);
    root->addWidget(Efilters, 1);

    auto button = [this](const char *name, const QString &caption, QWidget *parent) {
        auto *b = MakeNamed<chrome::GlassButton>(name, caption, parent);
        b->setMinimumWidth(120);
        return b;
    };
    GroupEdit = MakeNamed<QGroupBox>("GroupEdit", QStringLiteral("urejanje skupin filtriranja"), this);
    auto *g = new QGridLayout(GroupEdit);
    Lgroup = MakeNamed<QLabel>("Lgroup", QStringLiteral("skupina"), GroupEdit);
    Lids = MakeNamed<QLabel>("Lids", QStringLiteral("seznam ID naprav (ločilo vejica)"), GroupEdit);
    Egroup = MakeNamed<QLineEdit>("Egroup", GroupEdit);
    Eids = MakeNamed<QLineEdit>("Eids", GroupEdit);
    // The rules bound here are the ones CheckEditors later tests in editedLine before any line is
    // built.
    BindRule(Egroup, GroupNameRule());
    BindRule(Eids, GroupIdsRule());
    btnAdd = button("btnAdd", QStringLiteral("dodaj novo"), GroupEdit);
    BtnEdit = button("BtnEdit", QStringLiteral("spremeni trenutno"), GroupEdit);
    Btndelete = button("Btndelete", QStringLiteral("briši filter"), GroupEdit);
    g->addWidget(Lgroup, 0, 0, 1, 3);
    g->addWidget(Egroup, 1, 0, 1, 3);
    g->addWidget(Lids, 2, 0, 1, 3);
    g->addWidget(Eids, 3, 0, 1, 3);
    g->addWidget(btnAdd, 4, 0);
    g->addWidget(BtnEdit, 4, 1);
    g->addWidget(Btndelete, 4, 2);
    root->addWidget(GroupEdit);

    auto *bottom = new QHBoxLayout;
    AdvGlassButton3 = button("AdvGlassButton3", QStringLiteral("izhod"), this);
    AdvGlassButton4 = button("AdvGlassButton4", QStringLiteral("shrani na strežnik"), this);
    bottom->addStretch();
    bottom->addWidget(AdvGlassButton3);
    bottom->addWidget(AdvGlassButton4);
    root->addLayout(bottom);

    connect(btnAdd, &QAbstractButton::clicked, this, &TFFilters::btnAddClick);
    connect(BtnEdit, &QAbstractButton::clicked, this, &TFFilters::BtnEditClick);
    connect(Btndelete, &QAbstractButton::clicked, this, &TFFilters::BtndeleteClick);
    connect(AdvGlassButton3, &QAbstractButton::clicked, this, &TFFilters::AdvGlassButton3Click);
    connect(AdvGlassButton4, &QAbstractButton::clicked, this, &TFFilters::AdvGlassButton4Click);

    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    // The menu shows the saved groups from the start.
    if (Fflotar)
        SetLines(SplitGroupText(Fflotar->Cusr->FieldByName(QStringLiteral("filters"))->AsString()));
    LoadGroups();
    FillFilterMenu();
}

// Returns the items' texts in list order; this, not Cusr.filters, is what the menu, the filter and
// the save read.
QStringList TFFilters::Lines() const
{
    QStringList lines;
    lines.reserve(Efilters->count());
    for (int i = 0; i < Efilters->count(); ++i)
        lines << Efilters->item(i)->text();
    return lines;
}

void TFFilters::SetLines(const QStringList &lines)
{
    Efilters->clear();
    Efilters->addItems(lines);
    // No row is current afterwards, so lineChosen refuses until the user picks a line.
    Efilters->setCurrentRow(-1);
}

// ---- the main window's menu and filter ------------------------------------------

void TFFilters::FillFilterMenu()
{
    // Item 0 of pfilters is left as it is. Items 1 to kGroupMenuSlots take the lines whose indexes
    // GroupLines returns, in that order. Example: with two indexes, items 1 and 2 show those
    // groups, and items 3 onward are hidden with empty data. The loop also stops at the menu's
    // last item.
    TFflotar *main = Fflotar;
    if (!main || !main->pfilters)
        return;
    const QList<QAction *> items = main->pfilters->actions();
    const QStringList lines = Lines();
    const QList<int> groups = GroupLines(lines);
    for (int slot = 1; slot <= kGroupMenuSlots && slot < items.size(); ++slot) {
        QAction *item = items[slot];
        const bool used = slot <= groups.size();
        const QString line = used ? lines[groups[slot - 1]] : QString();
        // A "&" would mark the accelerator: doubled, it shows as itself.
        item->setText(GroupName(line).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The item keeps the whole line, ids included, not just the name it shows.
        item->setData(line);
        item->setVisible(used);
    }
}

void TFFilters::ApplyFilter()
{
    TFflotar *main = Fflotar;
    if (!main)
        return;
    const QStringList lines = Lines();
    // With no group chosen on the main window, line is -1, so an empty line goes to
    // ApplyGroupLine.
    const int line = main->GroupChosen ? FindGroupLine(lines, main->pfilter->text()) : -1;
    ApplyGroupLine(line >= 0 ? lines[line] : QString());
}

void TFFilters::ApplyGroupLine(const QString &line)
{
    TFflotar *main = Fflotar;
    if (!main)
        return;
    // Filtering is switched on even for an empty line; setscr then redraws the main window from
    // the filtered states.
    main->Cnaprave->SetFilter(GroupFilter(GroupIds(line)));
    main->Cnaprave->SetFiltered(true);
    main->setscr();
}

void FillGroupRows(TClientDataSet &ds, const QString &groupText)
{
    // Emptied first, so repeated loads replace the rows instead of adding to them.
    ds.EmptyDataSet();
    for (const GroupRow &row : GroupRows(groupText)) {
        ds.Append();
        ds.FieldByName(QStringLiteral("skupina"))->SetAsString(row.skupina);
        ds.FieldByName(QStringLiteral("ids"))->SetAsString(row.ids);
        ds.Post();
    }
}

void TFFilters::LoadGroups()
{
    // Without a main window, cfilters is left empty.
    FillGroupRows(*cfilters, Fflotar ? Fflotar->Cusr->FieldByName(QStringLiteral("filters"))->AsString() : QString());
}

// ---- the list -------------------------------------------------------------------------

bool TFFilters::editedLine(QString &line)
{
    // The edit that breaks its rule gets the keyboard; what was typed stays.
    const EditorCheck check = CheckEditors(GroupEdit);
    // Either failure shows its message and returns false. Neither the list nor the edits change,
    // so the user can correct the text and try again.
    if (check.editor) {
        message(check.message);
        return false;
    }
    try {
        line = GroupLine(Egroup->text(), Eids->text());
    } catch (const EFieldRefused &e) {
        message(e.message());
        return false;
    }
    return true;
}

bool TFFilters::lineChosen(const QString &text)
{
    // Having a current row is not enough; its item must also be selected before it counts as
    // chosen.
    if (Efilters->currentRow() >= 0 && Efilters->currentItem()->isSelected())
        return true;
    message(text);
    return false;
}

void TFFilters::btnAddClick()
{
    QString line;
    if (!editedLine(line))
        return;
    // Appended at the end even when a group of that name exists; the menu then shows both lines.
    Efilters->addItem(line);
    FillFilterMenu();
    // cfilters is rebuilt from Cusr.filters, so the unsaved list changes do not reach it.
    LoadGroups();
}

void TFFilters::BtnEditClick()
{
    if (!lineChosen(QStringLiteral("Izberite filter na seznamu, predno ga želite pobrisati")))
        return;
    QString line;
    if (!editedLine(line))
        return;
    Efilters->currentItem()->setText(line);
    FillFilterMenu();
    LoadGroups();
}

void TFFilters::BtndeleteClick()
{
    if (!lineChosen(QStringLiteral("Izberite filter na seznamu, predno ga želite pobrisati")))
        return;
    // takeItem only removes the item from the list; delete frees it. Clearing the current row
    // afterwards stops the next line being taken as chosen.
    delete Efilters->takeItem(Efilters->currentRow());
    Efilters->setCurrentRow(-1);
    FillFilterMenu();
}

void TFFilters::EfiltersClick()
{
    if (!lineChosen(QStringLiteral("Izberite filter na seznamu ...")))
        return;
    const QString line = Efilters->currentItem()->text();
    // Splits at the first ';'. Example: "Vozila;12,15" puts "Vozila" into Egroup and lfilter, and
    // "12,15" into Eids. A line that is not a group leaves the edits as they were.
    if (IsGroupLine(line)) {
        const int at = int(line.indexOf(QLatin1Char(';')));
        Egroup->setText(line.left(at));
        Eids->setText(line.mid(at + 1));
        lfilter->setText(line.left(at));
    }
    // Applies the group chosen on the main window, looked up in the list as it is now, not the
    // line just clicked.
    ApplyFilter();
}

bool TFFilters::eventFilter(QObject *watched, QEvent *event)
{
    // A click on the list, or a key that moves its choice.
    if (watched == Efilters->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // On release, the list has already moved its current row, so EfiltersClick reads the new
        // choice.
        EfiltersClick();
    } else if (watched == Efilters && event->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: EfiltersClick(); break;
        default: break;
        }
    }
    // The event is never consumed; the list still handles it normally.
    return QWidget::eventFilter(watched, event);
}

// ---- leaving --------------------------------------------------------------------------

void TFFilters::AdvGlassButton3Click()
{
    // Nothing is saved; only the menu is brought in line with the list.
    FillFilterMenu();
    close();
}

void TFFilters::AdvGlassButton4Click()
{
    TFflotar *main = Fflotar;
    if (!main)
        return;
    // A text too long for the user record is refused before anything is sent. The count fills the
    // "<par>" of the message, and "<max>" is replaced here with kGroupTextMax.
    const QString text = JoinGroupText(Lines());
    if (text.size() > kGroupTextMax) {
        message(lngConst(QStringLiteral("FFilters"), QStringLiteral("limit"), QString::number(text.size()),
                         QStringLiteral("Skupine obsegajo <par> znakov, zapis uporabnika jih sprejme <max>: "
                                        "nič ni shranjeno."))
                    .replace(QStringLiteral("<max>"), QString::number(kGroupTextMax)));
        return;
    }
    try {
        // If the statement fails, the method returns and the window stays open, with Cusr.filters
        // and cfilters unchanged. Only after it succeeds is the text stored locally and cfilters
        // rebuilt from it.
        if (!main->TrackStatement(GroupSaveStatement(text, main->Cusr->FieldByName(QStringLiteral("un"))->AsString()),
                                  QStringLiteral("Cannot access ")))
            return;
        main->SetUserField(QStringLiteral("filters"), text);
        FillFilterMenu();
        LoadGroups();
        close();
    } catch (const std::exception &e) {
        // Any exception leaves the window open, showing its text.
        message(QStringLiteral("Exception: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace flotar
