/*
 * Builds the messages window: a tree on the left picks one of five pages in a stacked widget (all
 * messages, received, sent, archive, events), and above the pages one of two filter panels is
 * shown. The data sets are Records' own, each shown in a TMessageGrid through a TDataSetModel, and
 * the memos under the grids follow the current rows. The show buttons check the filter editors and
 * the period, then start a reader (t1 for messages, t4 for events). The 20 s timer either starts
 * the writer in "STA" mode or quietly re-reads t1 and, when idle, t3. The archive and delete
 * buttons gather ids into comma lists, set WriteMode and call StartWriter.
 */
#include "fsporocila.h"

#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "cutlabel.h"
#include "datetime.h"
#include "debuglog.h"
#include "falarm.h"
#include "fflotar.h"
#include "formutils.h"
#include "fsporocilo.h"
#include "messagesql.h"
#include "ruleedit.h"
#include "toolstrip.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace flotar {

// Set elsewhere; the destructor clears it only while it still points at the instance being
// destroyed.
TFsporocila *Fsporocila = nullptr;

namespace {

// The tree has a fixed width, and kLeftEdge equals it, so the filter panels and the pages start
// where the tree ends. kFilterTop puts the panels just under the top strip.
constexpr int kTreeWidth = 123;
constexpr int kFilterTop = TToolStrip::kHeight;
constexpr int kFilterHeight = 34;
constexpr int kLeftEdge = kTreeWidth;

// The object name is optional; eventFilter tells the "od" and "do" labels apart by name, so those
// labels must get one.
QLabel *label(const QString &text, QWidget *parent, const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

chrome::GlassButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new chrome::GlassButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

chrome::ToggleImage *toggleImage(const char *name, QWidget *parent)
{
    auto *t = new chrome::ToggleImage(parent);
    t->setObjectName(QLatin1String(name));
    return t;
}

// Each date editor shows day.month.year and opens a calendar popup.
QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// Memos are read-only and 64 px high, with no scroll bar at first; showMemo turns the bar on for
// longer texts.
QPlainTextEdit *memo(const char *name, QWidget *parent)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    m->setReadOnly(true);
    m->setFixedHeight(64);
    m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return m;
}

// Gives an empty string for an empty data set, so a memo is cleared rather than reading a field
// with no current row.
QString currentText(const TClientDataSet *ds, const char *field)
{
    return ds->IsEmpty() ? QString() : ds->FieldByName(QLatin1String(field))->AsString();
}

using Col = TDataSetModel::Column;

} // namespace

// The data set members are references bound to Records' data sets, so both names reach the same
// objects.
TFsporocila::TFsporocila(QWidget *parent)
    : QWidget(parent, Qt::Window), Records(this), cin(Records.cin), cout(Records.cout), Carh(Records.Carh),
      cev(Records.cev), CMsgIn(Records.CMsgIn), CMsgOut(Records.CMsgOut), CmsgArh(Records.CmsgArh),
      cmsgall(Records.cmsgall), Cevents(Records.Cevents), imglist(MakeMessageImages())
{
    setObjectName(QStringLiteral("Fsporocila"));
    setWindowTitle(QStringLiteral("Sporočila"));
    resize(920, 560);
    // Now gives a day count with a fractional part; Timer1Timer multiplies a difference of two
    // such values by 24 * 3600 to get seconds.
    Now = [] { return nowDayCount(); };
    // ShowMessage and Confirm are members, so the code below goes through them rather than opening
    // boxes itself.
    ShowMessage = [this](const QString &text) { QMessageBox::information(this, QStringLiteral("Flotar"), text); };
    Confirm = [this](const QString &question) { return AskYesNo(this, question); };
    // Gives an empty name when there is no main window, its device set is not active, or the id is
    // not found; otherwise gives that device's "opis" field.
    Records.DeviceName = [](const QString &id) {
        if (!Fflotar || !Fflotar->cnap->Active() || !Fflotar->cnap->Locate(QStringLiteral("idnaprava"), id))
            return QString();
        return Fflotar->cnap->FieldByName(QStringLiteral("opis"))->AsString();
    };
    // Without an alarm window the keys are dropped.
    Records.RaiseAlarm = [](const QList<AlarmKey> &newestFirst) {
        if (fAlarm)
            fAlarm->AddMessageAlarm(newestFirst);
    };

    // The grids must exist before setupStorage, which registers each one under its object name.
    buildLayout();
    setupWorkers();

    // Creation: logo, no caption bar, stored layout, today's dates but "od"
    // of the message pages, the kind toggles on, the events filter hidden.
    // The caption comes off before the stored size is put back: that size was
    // taken without one.
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    setupStorage();
    // Kept so that followToday can compare the "do" dates against the day that was current before.
    m_today = fromDayCount(Now()).date();
    epdo->setDate(m_today);
    epod1->setDate(m_today);
    epdo1->setDate(m_today);
    // Both toggles are switched on before FilterOutbox, which builds the filter from their Tag
    // values.
    CmsgStop->setOn(true);
    cmsg->setOn(true);
    FilterOutbox();
    pfilter1->setVisible(false);
    // Shows the received page, selects its tree node and picks the filter panel that belongs to
    // it.
    ShowTreePage(1);
    updateSpinners();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The tick runs every 20000 ms, that is 20 s.
    Timer1->setInterval(20000);
    connect(Timer1, &QTimer::timeout, this, &TFsporocila::Timer1Timer);
    Timer1->start();
    // The form storage is written when the program ends, whether or not this
    // window is released then.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { SaveStorage(); });
    // Losing the focus puts the main window's toggle off; the window stays.
    if (Fflotar)
        connect(this, &TFsporocila::Deactivated, Fflotar, [] { Fflotar->ToolWindowClosed(Fflotar->btnSporocila); });
}

TFsporocila::~TFsporocila()
{
    // A save already done at aboutToQuit makes this call return at once.
    SaveStorage();
    if (Fsporocila == this)
        Fsporocila = nullptr;
}

// ---- layout ---------------------------------------------------------------------------

void TFsporocila::buildLayout()
{
    TopStrip = new TToolStrip(QStringLiteral("sporočila in dogodki"), this);
    // The strip's hide button only hides the window; nothing is released.
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);

    eTree = new QTreeWidget(this);
    eTree->setObjectName(QStringLiteral("eTree"));
    eTree->setHeaderHidden(true);
    eTree->setIconSize(QSize(kMessageImageSize, kMessageImageSize));
    // The index stored under Qt::UserRole is the page index in TabG, so tree nodes and pages must
    // keep the same order, 0 to 4.
    auto node = [this](QTreeWidgetItem *parent, const QString &text, int index, int image) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(eTree);
        item->setText(0, text);
        item->setData(0, Qt::UserRole, index);
        item->setIcon(0, QIcon(imglist[size_t(image)]));
        return item;
    };
    QTreeWidgetItem *root = node(nullptr, QStringLiteral("sporočila"), 0, ImgText);
    QTreeWidgetItem *inbox = node(root, QStringLiteral("prejeto"), 1, ImgReceived);
    node(root, QStringLiteral("poslano"), 2, ImgPosition);
    node(root, QStringLiteral("koš"), 3, ImgArchived);
    node(nullptr, QStringLiteral("dogodki"), 4, ImgEvents);
    eTree->expandAll();
    eTree->setCurrentItem(inbox);
    // A null item (the tree being cleared) is ignored.
    connect(eTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            ShowTreePage(item->data(0, Qt::UserRole).toInt());
    });

    buildFilterPanels();
    // Stays hidden until something shows it; LayoutPanels reserves room for it only while it is
    // not hidden.
    lerr = new chrome::CutLabel(this);   // a word longer than the line is broken too
    lerr->setObjectName(QStringLiteral("lerr"));
    lerr->setStyleSheet(QStringLiteral("color: #c00000;"));
    lerr->setWordWrap(true); // a long error text takes lines, not the pages' room
    lerr->hide();

    TabG = new QStackedWidget(this);
    TabG->setObjectName(QStringLiteral("TabG"));
    // Pages are appended in call order, so tabGarmin is 0, tabInbox 1, tabSent 2, tabArh 3 and
    // tabEvents 4, matching the tree's indexes.
    auto page = [this](const char *name) {
        auto *w = new QWidget(TabG);
        w->setObjectName(QLatin1String(name));
        TabG->addWidget(w);
        auto *lay = new QVBoxLayout(w);
        lay->setContentsMargins(0, 2, 0, 0);
        lay->setSpacing(3);
        return w;
    };
    // Each model is parented to the window; Images points at the member imglist, which lives as
    // long as the window.
    auto grid = [this](MessageGridKind kind, TClientDataSet *ds, const char *name, const QList<Col> &cols,
                       QWidget *parent) {
        auto *g = new TMessageGrid(kind, new TDataSetModel(ds, this), parent);
        g->setObjectName(QLatin1String(name));
        g->Images = &imglist;
        g->setMessageColumns(cols);
        return g;
    };
    // Captions shared by several grids' columns.
    const QString content = QStringLiteral("sporočilo"), device = QStringLiteral("id.naprave"),
                  user = QStringLiteral("opis naprave"), time = QStringLiteral("čas spor.");

    tabGarmin = page("tabGarmin");
    GridAll = grid(MessageGridKind::All, cmsgall, "GridAll",
                   {{QStringLiteral("MSGCONTENT"), content, {}}, {QStringLiteral("MSGTIME"), QStringLiteral("čas sporočila"), {}},
                    {QStringLiteral("MSGDEVICE"), QStringLiteral("id naprave"), {}}, {QStringLiteral("MSGUSER"), user, {}},
                    {QStringLiteral("LOCTIME"), QStringLiteral("čas lokacije"), {}}, {QStringLiteral("Cas"), {}, {}},
                    {QStringLiteral("dv"), {}, {}}, {QStringLiteral("kraj1"), {}, {}}, {QStringLiteral("kraj2"), {}, {}},
                    {QStringLiteral("krajst"), {}, {}}, {QStringLiteral("wx"), {}, {}}, {QStringLiteral("wy"), {}, {}}},
                   tabGarmin);
    tabGarmin->layout()->addWidget(GridAll);

    tabInbox = page("tabInbox");
    auto *inBar = new QHBoxLayout;
    BtnArchiveIn = button(QStringLiteral("arhiviraj"), "BtnArchiveIn", tabInbox);
    inBar->addWidget(BtnArchiveIn);
    inBar->addWidget(label(QStringLiteral("(dvo-klik za izbor zapisov za arhiviranje)"), tabInbox, "Lhint"));
    inBar->addStretch();
    // The cast holds because page() gave every page a QVBoxLayout.
    static_cast<QVBoxLayout *>(tabInbox->layout())->addLayout(inBar);
    GridReceived = grid(MessageGridKind::Received, CMsgIn, "GridReceived",
                        {{QStringLiteral("delsta"), QStringLiteral(" "), {}}, {QStringLiteral("MSGCONTENT"), content, {}},
                         {QStringLiteral("MSGDEVICE"), device, {}}, {QStringLiteral("MSGTIME"), time, {}},
                         {QStringLiteral("dat_sp"), QStringLiteral("sprejeto"), {}}, {QStringLiteral("kraj1"), {}, {}},
                         {QStringLiteral("kraj2"), {}, {}}, {QStringLiteral("ido"), {}, {}}, {QStringLiteral("wx"), {}, {}},
                         {QStringLiteral("wy"), {}, {}}, {QStringLiteral("MSGUSER"), user, {}}},
                        tabInbox);
    tabInbox->layout()->addWidget(GridReceived);
    auto *inFoot = new QHBoxLayout;
    mrecieve = memo("mrecieve", tabInbox);
    BtnArchiveIn2 = button(QStringLiteral("arhiviraj"), "BtnArchiveIn2", tabInbox);
    inFoot->addWidget(mrecieve, 1);
    inFoot->addWidget(BtnArchiveIn2, 0, Qt::AlignTop);
    static_cast<QVBoxLayout *>(tabInbox->layout())->addLayout(inFoot);

    tabSent = page("tabSent");
    auto *sentBar = new QHBoxLayout;
    btnd = button(QStringLiteral("novo spročilo"), "btnd", tabSent);
    BtnArchiveOut = button(QStringLiteral("arhiviraj"), "BtnArchiveOut", tabSent);
    cmsg = toggleImage("cmsg", tabSent);
    CmsgStop = toggleImage("CmsgStop", tabSent);
    sentBar->addWidget(btnd);
    sentBar->addWidget(BtnArchiveOut);
    sentBar->addSpacing(12);
    sentBar->addWidget(cmsg);
    sentBar->addWidget(label(QStringLiteral("messages"), tabSent, "Lcmsg"));
    sentBar->addWidget(CmsgStop);
    sentBar->addWidget(label(QStringLiteral("stop messages"), tabSent, "LCmsgStop"));
    sentBar->addStretch();
    static_cast<QVBoxLayout *>(tabSent->layout())->addLayout(sentBar);
    GridSent = grid(MessageGridKind::Sent, CMsgOut, "GridSent",
                    {{QStringLiteral("delsta"), QStringLiteral(" "), {}}, {QStringLiteral("MSGCONTENT"), content, {}},
                     {QStringLiteral("MSGDEVICE"), device, {}}, {QStringLiteral("MSGUSER"), user, {}},
                     {QStringLiteral("MSGTIME"), time, {}}, {QStringLiteral("MSGTYPE"), QStringLiteral("stanje.spor."), {}},
                     {QStringLiteral("gdrecieved"), QStringLiteral("odposlano"), {}},
                     {QStringLiteral("gduserrecieved"), QStringLiteral("sprejeto"), {}}, {QStringLiteral("ido"), {}, {}}},
                    tabSent);
    tabSent->layout()->addWidget(GridSent);
    Msend = memo("Msend", tabSent);
    tabSent->layout()->addWidget(Msend);

    tabArh = page("tabArh");
    gridArh = grid(MessageGridKind::Archive, CmsgArh, "gridArh",
                   {{QStringLiteral("delsta"), QStringLiteral(" "), {}}, {QStringLiteral("MSGCONTENT"), content, {}},
                    {QStringLiteral("MSGDEVICE"), device, {}}, {QStringLiteral("MSGUSER"), user, {}},
                    {QStringLiteral("MSGTIME"), time, {}}, {QStringLiteral("MSGTYPE"), QStringLiteral("stanje.spor."), {}},
                    {QStringLiteral("gdrecieved"), QStringLiteral("odposlano"), {}},
                    {QStringLiteral("gduserrecieved"), QStringLiteral("sprejeto"), {}}},
                   tabArh);
    tabArh->layout()->addWidget(gridArh);
    auto *arhFoot = new QHBoxLayout;
    MemoArh = memo("MemoArh", tabArh);
    BtnDelete = button(QStringLiteral("briši spročilo"), "BtnDelete", tabArh);
    arhFoot->addWidget(MemoArh, 1);
    arhFoot->addWidget(BtnDelete, 0, Qt::AlignTop);
    static_cast<QVBoxLayout *>(tabArh->layout())->addLayout(arhFoot);

    tabEvents = page("tabEvents");
    grdiEvents = grid(MessageGridKind::Events, Cevents, "grdiEvents",
                      {{QStringLiteral("uporabnik"), {}, {}}, {QStringLiteral("cas"), {}, {}},
                       {QStringLiteral("fakt2"), QStringLiteral("dogodek"), {}}, {QStringLiteral("kraj1"), {}, {}},
                       {QStringLiteral("kraj2"), {}, {}}, {QStringLiteral("izhod1"), QStringLiteral("dig.vhod1"), {}},
                       {QStringLiteral("izhod2"), QStringLiteral("dig.vhod2"), {}}, {QStringLiteral("y"), {}, {}},
                       {QStringLiteral("x"), {}, {}}, {QStringLiteral("id"), {}, {}}},
                      tabEvents);
    tabEvents->layout()->addWidget(grdiEvents);

    // Buttons and grid events.
    connect(BtnArchiveIn, &QAbstractButton::clicked, this, &TFsporocila::ArchiveReceivedClick);
    connect(BtnArchiveIn2, &QAbstractButton::clicked, this, &TFsporocila::ArchiveReceivedClick);
    connect(BtnArchiveOut, &QAbstractButton::clicked, this, &TFsporocila::ArchiveSentClick);
    connect(BtnDelete, &QAbstractButton::clicked, this, &TFsporocila::DeleteArchivedClick);
    connect(btnd, &QAbstractButton::clicked, this, &TFsporocila::btndClick);
    // Each toggle flips its own state first, then the outbox filter is rebuilt from both toggles.
    connect(cmsg, &chrome::ToggleImage::clicked, this, [this] {
        toggle(cmsg);
        FilterOutbox();
    });
    connect(CmsgStop, &chrome::ToggleImage::clicked, this, [this] {
        toggle(CmsgStop);
        FilterOutbox();
    });
    connect(GridReceived, &TMessageGrid::cellClicked, this, &TFsporocila::GridReceivedCellClick);
    // A double click on any of the three lists flips that list's mark on its current row.
    for (TMessageGrid *g : {GridReceived, GridSent, gridArh})
        connect(g, &TMessageGrid::rowDoubleClicked, this, [this, g] { MarkRow(g->dataSet()); });

    // The memos follow their lists' current rows.
    auto follow = [this](TClientDataSet *ds, auto show) {
        connect(ds, &TClientDataSet::scrolled, this, show);
        connect(ds, &TClientDataSet::changed, this, show);
    };
    follow(CMsgOut, [this] { showMemo(Msend, currentText(CMsgOut, "MSGCONTENT")); });
    follow(CMsgIn, [this] { showMemo(mrecieve, currentText(CMsgIn, "MSGCONTENT")); });
    // Whichever of the three data sets moves or changes, the memo shows the archive list's current
    // MSGCONTENT.
    for (TClientDataSet *ds : {CmsgArh, cmsgall, Cevents})
        follow(ds, [this] { showMemo(MemoArh, currentText(CmsgArh, "MSGCONTENT")); });
}

void TFsporocila::buildFilterPanels()
{
    auto panel = [this](const char *name) {
        auto *p = new QFrame(this);
        p->setObjectName(QLatin1String(name));
        p->setFrameShape(QFrame::StyledPanel);
        auto *lay = new QHBoxLayout(p);
        lay->setContentsMargins(6, 2, 6, 2);
        lay->setSpacing(5);
        return p;
    };
    // The window filters these labels' events, so a press on "od" or "do" reaches eventFilter.
    auto odLabel = [this](QWidget *parent, const char *name, const QString &text) {
        QLabel *l = label(text, parent, name);
        l->installEventFilter(this);
        return l;
    };

    Pfilter = panel("Pfilter");
    auto *a = static_cast<QHBoxLayout *>(Pfilter->layout());
    epod = dateEdit("epod", Pfilter);
    // The messages' "od" date starts at a fixed date, not today.
    epod->setDate(QDate(2008, 8, 19));
    epdo = dateEdit("epdo", Pfilter);
    cnapr = toggleImage("cnapr", Pfilter);
    EnapravaS = new TDeviceSelector(Pfilter);
    EnapravaS->setObjectName(QStringLiteral("EnapravaS"));
    EnapravaS->setMinimumWidth(170);
    // A long description widens neither selector beyond its row.
    EnapravaS->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Placeholder text until a device is chosen; the handlers below replace it with the chosen
    // item's data.
    eid = label(QStringLiteral("00000"), Pfilter, "eid");
    BtnShow = button(QStringLiteral("prikaži"), "BtnShow", Pfilter);
    pin = new chrome::BusySpinner(Pfilter);
    pin->setObjectName(QStringLiteral("pin"));
    pin->setFixedSize(24, 24);
    a->addWidget(odLabel(Pfilter, "Lod", QStringLiteral("od")));
    a->addWidget(epod);
    a->addWidget(odLabel(Pfilter, "Ldo", QStringLiteral("do")));
    a->addWidget(epdo);
    a->addSpacing(8);
    a->addWidget(cnapr);
    a->addWidget(label(QStringLiteral("naprava"), Pfilter, "Lnaprava"));
    a->addWidget(EnapravaS);
    a->addWidget(eid);
    a->addWidget(BtnShow);
    a->addWidget(pin);
    a->addStretch();

    pfilter1 = panel("pfilter1");
    auto *b = static_cast<QHBoxLayout *>(pfilter1->layout());
    epod1 = dateEdit("epod1", pfilter1);
    epdo1 = dateEdit("epdo1", pfilter1);
    cnapr1 = toggleImage("cnapr1", pfilter1);
    Enapravas1 = new TDeviceSelector(pfilter1);
    Enapravas1->setObjectName(QStringLiteral("Enapravas1"));
    // The events row is full: the selector takes the room the others leave
    // (the id beside it names the device anyway).
    Enapravas1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    Enapravas1->setMinimumContentsLength(8);
    Enapravas1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    eid1 = label(QStringLiteral("00000"), pfilter1, "eid1");
    cevent = toggleImage("cevent", pfilter1);
    einput = new QSpinBox(pfilter1);
    einput->setObjectName(QStringLiteral("einput"));
    // The input number is kept between 1 and 6.
    einput->setRange(1, 6);
    einput->setValue(1);
    evalue = new QSpinBox(pfilter1);
    evalue->setObjectName(QStringLiteral("evalue"));
    // Input values are small; a wider range would widen the box past its row.
    evalue->setRange(-9999999, 9999999);
    evalue->setValue(1);
    BtnShow1 = button(QStringLiteral("prikaži"), "BtnShow1", pfilter1);
    pe = new chrome::BusySpinner(pfilter1);
    pe->setObjectName(QStringLiteral("pe"));
    pe->setFixedSize(24, 24);
    b->addWidget(odLabel(pfilter1, "Lod1", QStringLiteral("od")));
    b->addWidget(epod1);
    b->addWidget(odLabel(pfilter1, "Ldo1", QStringLiteral("do")));
    b->addWidget(epdo1);
    b->addWidget(cnapr1);
    b->addWidget(Enapravas1, 1);
    b->addWidget(eid1);
    b->addWidget(cevent);
    b->addWidget(label(QStringLiteral("vhod"), pfilter1, "Lvhod"));
    b->addWidget(einput);
    b->addWidget(label(QStringLiteral("vrednost"), pfilter1, "Lvrednost"));
    b->addWidget(evalue);
    b->addWidget(BtnShow1);
    b->addWidget(pe);

    for (QDateEdit *from : {epod, epod1})
        BindRule(from, MessageFromDayRule());
    for (QDateEdit *to : {epdo, epdo1})
        BindRule(to, MessageToDayRule());
    BindRule(einput, EventInputRule());
    BindRule(evalue, EventValueRule());

    // Wrapped in a lambda so that clicked's bool does not reach the quiet parameter; a click is
    // never quiet.
    connect(BtnShow, &QAbstractButton::clicked, this, [this] { BtnShowClick(); });
    connect(BtnShow1, &QAbstractButton::clicked, this, &TFsporocila::BtnShow1Click);
    for (chrome::ToggleImage *t : {cnapr, cnapr1, cevent})
        connect(t, &chrome::ToggleImage::clicked, this, [this, t] { toggle(t); });
    // Index -1 (a cleared selector) keeps the last shown id.
    connect(EnapravaS, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            eid->setText(EnapravaS->itemData(i).toString());
    });
    connect(Enapravas1, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            eid1->setText(Enapravas1->itemData(i).toString());
    });
}

// Each grid's column layout is stored under "<objectName>.Columns" in the section "Fsporocila".
void TFsporocila::setupStorage()
{
    fs.setForm(this);
    fs.setSection(QStringLiteral("Fsporocila"));
    for (TMessageGrid *g : {GridAll, GridReceived, GridSent, gridArh, grdiEvents})
        fs.addProperty(g->objectName() + QStringLiteral(".Columns"), [g] { return g->columnLayout(); },
                       [g](const QString &v) { g->setColumnLayout(v); });
    fs.restore();
    // Set only after restore, so SaveStorage never writes layouts that were not read first.
    m_storageRestored = true;
}

// Returns true without writing before the restore or after a save that succeeded; a failed save
// leaves the flag false, so the destructor tries again after aboutToQuit.
bool TFsporocila::SaveStorage()
{
    if (!m_storageRestored || m_storageSaved)
        return true;
    m_storageSaved = fs.save();
    return m_storageSaved;
}

// Places everything by hand. For a 920 x 560 window, right = 920 - 123 - 10 = 787; the pages start
// kHeight + 34 + 2 from the top, plus the error label's height and 2 more while it shows. TabG
// gets the rest of the height minus 4.
void TFsporocila::LayoutPanels()
{
    const int w = width();
    const int h = height();
    TopStrip->setGeometry(0, 0, w, TToolStrip::kHeight);
    // The max keeps sizes from going negative when the window is shorter than the strip.
    eTree->setGeometry(0, TToolStrip::kHeight, kTreeWidth, std::max(0, h - TToolStrip::kHeight));
    const int right = std::max(0, w - kTreeWidth - 10);
    // Both panels get the same place; ShowTreePage keeps only one of them visible.
    for (QFrame *p : {Pfilter, pfilter1})
        p->setGeometry(kLeftEdge, kFilterTop, right, kFilterHeight);
    int pagesTop = kFilterTop + kFilterHeight + 2;
    if (!lerr->isHidden()) {
        // At least one text line, even when heightForWidth gives less.
        const int line = std::max(lerr->heightForWidth(right), lerr->fontMetrics().height());
        lerr->setGeometry(kLeftEdge + 4, pagesTop, right, line);
        pagesTop += line + 2;
    }
    TabG->setGeometry(kLeftEdge + 4, pagesTop, right, std::max(0, h - pagesTop - 4));
}

void TFsporocila::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    LayoutPanels();
}

// ---- operations -----------------------------------------------------------------------

void TFsporocila::BuildDeviceLists()
{
    auto ids = [](const QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemData(i).toString();
        return out.join(QLatin1Char(','));
    };
    MsgDeviceIds = ids(EnapravaS);
    AllDeviceIds = ids(Enapravas1);
}

// followToday runs first, so a "do" date that kept up with today is moved before the period is
// checked.
void TFsporocila::BtnShowClick(bool quiet)
{
    followToday();
    // Quiet (the window's own refresh): a filter the query builder refuses
    // gives no query, the keyboard stays where it is.
    if (!quiet)
        if (const EditorCheck refused = CheckEditors(Pfilter); refused.editor) {
            ShowMessage(refused.message);
            return;
        }
    const QDate today = fromDayCount(Now()).date();
    const PeriodCheck check = CheckPeriod(epod->date(), epdo->date(), today);
    // A "od" date after today is reset to today, but the call still returns, so the user has to
    // press again to read.
    if (check == PeriodCheck::FromAfterToday)
        epod->setDate(today);
    if (check != PeriodCheck::Ok) {
        // Quiet calls skip the editor check entirely and end a bad period without any message.
        if (!quiet)
            ShowMessage(PeriodCheckText(check));
        return;
    }
    startReader(t1);
}

// Same steps for the events panel, always with messages; it starts reader t4.
void TFsporocila::BtnShow1Click()
{
    followToday();
    if (const EditorCheck refused = CheckEditors(pfilter1); refused.editor) {
        ShowMessage(refused.message);
        return;
    }
    const QDate today = fromDayCount(Now()).date();
    const PeriodCheck check = CheckPeriod(epod1->date(), epdo1->date(), today);
    if (check == PeriodCheck::FromAfterToday)
        epod1->setDate(today);
    if (check != PeriodCheck::Ok) {
        ShowMessage(PeriodCheckText(check));
        return;
    }
    startReader(t4);
}

// Only editors that show their value are moved. m_today is updated afterwards, so the next call
// compares against this day.
void TFsporocila::followToday()
{
    const QDate today = fromDayCount(Now()).date();
    for (QDateEdit *to : {epdo, epdo1})
        if (ShowsItsValue(to)) // not over a day being typed
            to->setDate(FollowToday(to->date(), m_today, today));
    m_today = today;
}

// Brings the composer window up in front and active; nothing happens when it does not exist.
void TFsporocila::btndClick()
{
    if (!FSporocilo)
        return;
    FSporocilo->show();
    FSporocilo->raise();
    FSporocilo->activateWindow();
}

// Runs every 20 s. After a click on an unread received row ("readsta" "0"), once more than 10 s
// have passed and TickCount has passed 2, that tick starts the "STA" writer instead of reading.
// For example, 0.0002 days is 0.0002 * 86400 = 17.28 s, which is enough.
void TFsporocila::Timer1Timer()
{
    WriteDebugLog(QStringLiteral(" sporocila flotar.."));
    ++TickCount;
    if (ClickedId > 0 && ClickedReadsta == QLatin1String("0") && (Now() - ClickTime) * 24 * 3600 > 10
        && TickCount > 2) {
        // This is the only place TickCount is reset, so after each "STA" write at least three more
        // ticks pass before the next.
        TickCount = 0;
        WriteMode = QStringLiteral("STA");
        StartWriter();
        return;
    }
    startReader(t1, true);
    // A running archive read brings a reply of this moment anyway.
    if (t3 && !t3->Running())
        startReader(t3);
}

// Indexes outside 0 to 4 are ignored. Setting the tree's current item is done with its signals
// blocked, so currentItemChanged does not call this method again.
void TFsporocila::ShowTreePage(int index)
{
    if (index < 0 || index > 4)
        return;
    // The tree shows the page, also when the page was chosen from outside.
    for (QTreeWidgetItemIterator it(eTree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == index && eTree->currentItem() != *it) {
            const QSignalBlocker block(eTree);
            eTree->setCurrentItem(*it);
        }
    }
    TabG->setCurrentIndex(index);
    // The events page (4) uses the events filter panel; every other page uses the messages panel.
    pfilter1->setVisible(index == 4);
    Pfilter->setVisible(index != 4);
    // A relayout follows because the visible panel has changed.
    LayoutPanels();
}

// The filter comes from the two toggles; Tag 1 means a toggle is on.
void TFsporocila::FilterOutbox()
{
    CMsgOut->SetFilter(OutboxFilter(cmsg->Tag() == 1, CmsgStop->Tag() == 1));
    CMsgOut->SetFiltered(true);
}

// Flips a toggle: on when its Tag was not 1, off when it was.
void TFsporocila::toggle(chrome::ToggleImage *t)
{
    t->setOn(t->Tag() != 1);
}

// Keeps the clicked row's time, "readsta" and "ido" for Timer1Timer's status write; an empty list
// leaves the values from the previous click.
void TFsporocila::GridReceivedCellClick()
{
    if (CMsgIn->IsEmpty())
        return;
    ClickTime = Now();
    ClickedReadsta = CMsgIn->FieldByName(QStringLiteral("readsta"))->AsString();
    ClickedId = CMsgIn->FieldByName(QStringLiteral("ido"))->AsLargeInt();
}

// Flips the "delsta" mark of the current row between "*" and empty through Edit and Post.
void TFsporocila::MarkRow(TClientDataSet *list)
{
    if (list->IsEmpty())
        return;
    TField *mark = list->FieldByName(QStringLiteral("delsta"));
    list->Edit();
    mark->SetAsString(mark->AsString().isEmpty() ? QStringLiteral("*") : QString());
    list->Post();
}

// The list starts with the current row's id, whether or not that row is marked, followed by every
// row marked "*" that has an id. For example, current row 7 and marked rows 3 and 9 give "7,3,9".
void TFsporocila::archiveMarked(TClientDataSet *list, const QString &box, QString &ids)
{
    // Nothing current, nothing to archive.
    if (list->IsEmpty())
        return;
    const TField *ido = list->FieldByName(QStringLiteral("ido"));
    if (ido->IsNull())
        return;
    ids = QString::number(ido->AsLargeInt());
    const int idoField = ido->Index();
    const int markField = list->FieldIndex(QStringLiteral("delsta"));
    for (int row = 0; row < list->RecordCount(); ++row) {
        const QVariant id = list->ValueAt(row, idoField);
        if (list->TextAt(row, markField) == QLatin1String("*") && id.isValid() && !id.isNull())
            ids += QLatin1Char(',') + QString::number(id.toLongLong());
    }
    // WriteMode, ArchiveBox and the id list are all set before StartWriter is called.
    WriteMode = QStringLiteral("ARH");
    ArchiveBox = box;
    StartWriter();
}

void TFsporocila::ArchiveReceivedClick()
{
    archiveMarked(CMsgIn, QStringLiteral("MSGIN"), ArchiveInIds);
}

void TFsporocila::ArchiveSentClick()
{
    archiveMarked(CMsgOut, QStringLiteral("MSGOUT"), ArchiveOutIds);
}

// Nothing happens unless the user confirms. Rows marked "*" that have an id are sorted by "box":
// "1" to the received list, "2" to the sent list, any other box skipped.
void TFsporocila::DeleteArchivedClick()
{
    if (!Confirm(QStringLiteral("POZOR: Ste prepričani da želite pobrisati izbrana sporočila? ")))
        return;
    // Both lists start with "-1", so neither is ever empty. Marked rows 4 (box 1) and 8 (box 2)
    // give "-1,4" and "-1,8".
    DeleteInIds = QStringLiteral("-1");
    DeleteOutIds = QStringLiteral("-1");
    const int idoField = CmsgArh->FieldIndex(QStringLiteral("ido"));
    const int boxField = CmsgArh->FieldIndex(QStringLiteral("box"));
    const int markField = CmsgArh->FieldIndex(QStringLiteral("delsta"));
    for (int row = 0; row < CmsgArh->RecordCount(); ++row) {
        const QVariant id = CmsgArh->ValueAt(row, idoField);
        if (CmsgArh->TextAt(row, markField) != QLatin1String("*") || !id.isValid() || id.isNull())
            continue;
        const QString box = CmsgArh->TextAt(row, boxField);
        if (box == QLatin1String("1"))
            DeleteInIds += QLatin1Char(',') + QString::number(id.toLongLong());
        else if (box == QLatin1String("2"))
            DeleteOutIds += QLatin1Char(',') + QString::number(id.toLongLong());
    }
    WriteMode = QStringLiteral("DEL");
    StartWriter();
}

// A text of five or more blocks gets a scroll bar, because the memo's height is fixed at 64 px.
void TFsporocila::showMemo(QPlainTextEdit *memo, const QString &text)
{
    memo->setPlainText(text);
    memo->setVerticalScrollBarPolicy(memo->document()->blockCount() >= 5 ? Qt::ScrollBarAlwaysOn
                                                                         : Qt::ScrollBarAlwaysOff);
}

// ---- activation and chrome -------------------------------------------------------------

void TFsporocila::FormActivate()
{
    BuildDeviceLists();
    // Quiet: a message box here would take the focus, and its closing would
    // activate the window and show the message again.
    BtnShowClick(true);
}

// Sets SkipActivate, then emits Deactivated; the constructor connects that signal so the main
// window's toggle goes off.
void TFsporocila::FormDeactivate()
{
    SkipActivate = true;
    emit Deactivated();
}

// Gaining activation refreshes the window; losing it goes to FormDeactivate.
void TFsporocila::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow())
            FormActivate();
        else
            FormDeactivate();
    }
}

// A press on "od" removes the caption bar and a press on "do" restores it. The event is still
// passed on, so the labels get it too.
bool TFsporocila::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QString name = watched->objectName();
        if (name == QLatin1String("Lod") || name == QLatin1String("Lod1"))
            HideCaptionBar(this);
        else if (name == QLatin1String("Ldo") || name == QLatin1String("Ldo1"))
            restoreCaptionBar();
    }
    return QWidget::eventFilter(watched, event);
}

// Works only on a frameless window. The height grows by the caption's height, so the client area
// keeps its size.
void TFsporocila::restoreCaptionBar()
{
    if (!windowFlags().testFlag(Qt::FramelessWindowHint))
        return;
    const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const bool visible = isVisible();
    // Changing a window flag hides the window, so a window that was visible is shown again.
    setWindowFlag(Qt::FramelessWindowHint, false);
    resize(width(), height() + caption);
    if (visible)
        show();
}

} // namespace flotar
