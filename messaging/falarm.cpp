/*
 * Builds the alarm window: a grid over the stored alarm list with delete and confirm buttons, a
 * settings tab with the sound and alarm switches, and a five-second timer. Writers add rows
 * through AddAlarm or AddMessageAlarm, which only set NewAlarm; the window itself is passed to
 * NextAlarmTick as the tick state, so the next tick turns that flag into restoring the main
 * window, a sound and showing this window. Bringing the window to the front waits until its native
 * window is exposed, which an event filter on the window handle watches for. The two check boxes
 * are stored in the form settings, restored at construction and saved on quit and on destruction.
 */
#include "falarm.h"

#include "alarmrules.h"
#include "appdir.h"
#include "appflags.h"
#include "chrome.h"
#include "clientdataset.h"
#include "datasetmodel.h"
#include "datetime.h"
#include "debuglog.h"
#include "ferr.h"
#include "fflotar.h"
#include "formutils.h"
#include "fsporocila.h"
#include "langhooks.h"
#include "toolstrip.h"

#include <QApplication>
#include <QAudioDevice>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace flotar {

// Cleared by the destructor only while it still points at the window being destroyed.
TfAlarm *fAlarm = nullptr;

namespace {

// Looked up in the program folder through appPath; when the file is missing, PlaySound stays
// silent.
const QString kSoundFile = QStringLiteral("notify.wav");

// The list in the grid: text red (255) for a new row (status 1), black
// otherwise. Read-only: the user deletes and confirms rows with the buttons,
// and a keystroke that lands in the grid must not reach the file.
class AlarmListModel : public TDataSetModel
{
public:
    AlarmListModel(TClientDataSet *ds, QObject *parent) : TDataSetModel(ds, parent)
    {
        m_status = ds->FieldIndex(QStringLiteral("status"));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::ForegroundRole)
            return TDataSetModel::data(index, role);
        // Read by row position, not at the cursor, so each row gets its own colour; status 2 and
        // an empty status (input alarms) are both painted black.
        const QVariant status = dataSet()->ValueAt(index.row(), m_status);
        return QColor(!status.isNull() && status.toLongLong() == 1 ? Qt::red : Qt::black);
    }

private:
    int m_status = -1;
};

QString checkedText(const QCheckBox *box)
{
    // Stored as "1" or "0"; setChecked reads these back.
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void setChecked(QCheckBox *box, const QString &text)
{
    const QString t = text.trimmed();
    // Surrounding blanks are ignored and "true" in any letter case also checks the box; any other
    // text unchecks it.
    box->setChecked(t == QLatin1String("1") || t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
}

} // namespace

TfAlarm::TfAlarm(QWidget *parent)
    : QWidget(parent, Qt::Dialog), Alarms(appDir(), this)
{
    setObjectName(QStringLiteral("fAlarm"));
    setWindowTitle(QStringLiteral("Alarm"));
    resize(560, 360);
    // An alarm shows the window; the keyboard stays where the user is typing.
    setAttribute(Qt::WA_ShowWithoutActivating);
    ShowMessage = [this](const QString &text) {
        Tferr::shownotice(windowTitle(), text, QString());
    };

    // The alarm files are read once, here, with today's date from the program's clock, which
    // decides which hidden input alarms are dropped.
    m_keptAside = Alarms.Load(fromDayCount(nowDayCount()).date());
    // Must be set before buildLayout, whose grid model is built on calarmi.
    calarmi = Alarms.calarmi;
    if (!m_keptAside.empty())
        QTimer::singleShot(0, this, &TfAlarm::reportKeptAside);

    // The columns BuildAlarmRuleRows fills: uporabnik, field and value.
    alarmLst = new TClientDataSet(QStringLiteral("alarmLst"), this);
    alarmLst->AddField(QStringLiteral("uporabnik"), FieldType::String, 20);
    alarmLst->AddField(QStringLiteral("field"), FieldType::String, 20);
    alarmLst->AddField(QStringLiteral("value"), FieldType::String, 5);
    alarmLst->CreateDataSet();

    buildLayout();
    TopStrip->loadLogo(appPath(QStringLiteral("logo2.bmp")));
    HideCaptionBar(this);
    // After buildLayout, because the stored settings are applied to the two check boxes it
    // creates.
    setupStorage();

    timeralarm = new QTimer(this);
    timeralarm->setObjectName(QStringLiteral("timeralarm"));
    // The first tick comes 5000 ms after construction, not at once.
    timeralarm->setInterval(5000);
    connect(timeralarm, &QTimer::timeout, this, &TfAlarm::timeralarmTimer);
    timeralarm->start();
    // The settings are written when the program ends, whether or not this
    // window is released then.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { SaveStorage(); });
}

TfAlarm::~TfAlarm()
{
    SaveStorage();
    // Another window's registration in the global is left alone.
    if (fAlarm == this)
        fAlarm = nullptr;
}

// ---- layout ---------------------------------------------------------------------------

void TfAlarm::buildLayout()
{
    TopStrip = new TToolStrip(QStringLiteral("alarmiranje"), this);
    // Hiding only: the window, its list and its timer keep running.
    connect(TopStrip, &TToolStrip::hideClicked, this, &QWidget::hide);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    TabAlarmi = new QWidget(PageControl);
    TabAlarmi->setObjectName(QStringLiteral("TabAlarmi"));
    auto *alarmi = new QVBoxLayout(TabAlarmi);
    alarmi->setContentsMargins(2, 2, 2, 2);
    alarmi->setSpacing(2);
    Panel1 = new QFrame(TabAlarmi);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    // Lets eventFilter turn a double click on the button panel into a rebuild of the alarm rules.
    Panel1->installEventFilter(this);
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(6, 3, 6, 3);
    BtnNew = new chrome::GlassButton(QStringLiteral("briši alarm"), Panel1);
    BtnNew->setObjectName(QStringLiteral("BtnNew"));
    AdvGlassButton1 = new chrome::GlassButton(QStringLiteral("potrdi alarm"), Panel1);
    AdvGlassButton1->setObjectName(QStringLiteral("AdvGlassButton1"));
    buttons->addWidget(BtnNew);
    buttons->addWidget(AdvGlassButton1);
    buttons->addStretch();
    alarmi->addWidget(Panel1);

    grdiEvents = new QTableView(TabAlarmi);
    grdiEvents->setObjectName(QStringLiteral("grdiEvents"));
    auto *model = new AlarmListModel(calarmi, grdiEvents);
    model->setColumns({{QStringLiteral("cas"), {}, {}},
                       {QStringLiteral("type"), {}, {}},
                       {QStringLiteral("descr"), {}, {}},
                       {QStringLiteral("status"), {}, {}}});
    grdiEvents->setModel(model);
    grdiEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdiEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdiEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    grdiEvents->verticalHeader()->setDefaultSectionSize(20);
    grdiEvents->verticalHeader()->setVisible(false);
    grdiEvents->horizontalHeader()->setStretchLastSection(true);
    grdiEvents->setColumnWidth(0, 140);
    grdiEvents->setColumnWidth(1, 60);
    grdiEvents->setColumnWidth(2, 240);
    // The grid's current row and the list's cursor follow each other.
    auto follow = [this, model](int row) {
        // Rows outside the model, such as -1 on an empty list, are ignored.
        if (row < 0 || row >= model->rowCount())
            return;
        // Keeps the grid's current column, or column 0 when there is none.
        const QModelIndex idx = model->index(row, std::max(0, grdiEvents->currentIndex().column()));
        // Moves the grid only when it differs, so the currentChanged handler below does not set
        // the same row back and forth.
        if (grdiEvents->currentIndex().row() != row)
            grdiEvents->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                                                   | QItemSelectionModel::Rows);
    };
    connect(model, &TDataSetModel::currentRowChanged, this, follow);
    // A model reset clears the grid's current index, so it is placed again at the list's cursor.
    connect(model, &QAbstractItemModel::modelReset, this, [follow, model] { follow(model->currentRow()); });
    connect(grdiEvents->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [model](const QModelIndex &cur) {
                // An invalid index, such as after the selection is cleared, leaves the list's
                // cursor where it was.
                if (cur.isValid())
                    model->setCurrentRow(cur.row());
            });
    // Initial sync, since the signals above only fire on later changes.
    follow(model->currentRow());
    alarmi->addWidget(grdiEvents, 1);
    PageControl->addTab(TabAlarmi, QStringLiteral("alarmi"));

    TabNastavitve = new QWidget(PageControl);
    TabNastavitve->setObjectName(QStringLiteral("TabNastavitve"));
    auto *nastavitve = new QVBoxLayout(TabNastavitve);
    nastavitve->setContentsMargins(12, 10, 12, 10);
    Csound = new QCheckBox(QStringLiteral("zvočno signaliziranje"), TabNastavitve);
    Csound->setObjectName(QStringLiteral("Csound"));
    // Both boxes start checked; setupStorage then applies any stored value.
    Csound->setChecked(true);
    Calarm = new QCheckBox(QStringLiteral("alarmiranje vklopljeno"), TabNastavitve);
    Calarm->setObjectName(QStringLiteral("Calarm"));
    Calarm->setChecked(true);
    nastavitve->addWidget(Csound);
    nastavitve->addWidget(Calarm);
    nastavitve->addStretch();
    PageControl->addTab(TabNastavitve, QStringLiteral("nastavitve"));

    connect(BtnNew, &QAbstractButton::clicked, this, &TfAlarm::BtnNewClick);
    connect(AdvGlassButton1, &QAbstractButton::clicked, this, &TfAlarm::AdvGlassButton1Click);
}

void TfAlarm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The strip is placed by hand at the top, at its fixed height, and the tabs fill the rest; the
    // height is clamped at 0 when the window is shorter than the strip.
    TopStrip->setGeometry(0, 0, width(), TToolStrip::kHeight);
    PageControl->setGeometry(0, TToolStrip::kHeight, width(), std::max(0, height() - TToolStrip::kHeight));
}

void TfAlarm::setupStorage()
{
    fs.setForm(this);
    fs.setSection(QStringLiteral("fAlarm"));
    for (QCheckBox *box : {Csound, Calarm})
        fs.addProperty(box->objectName() + QStringLiteral(".Checked"), [box] { return checkedText(box); },
                       [box](const QString &v) { setChecked(box, v); });
    fs.restore();
}

bool TfAlarm::SaveStorage()
{
    return fs.save();
}

// ---- the list -------------------------------------------------------------------------

bool TfAlarm::AddAlarm(const QString &cas, const QString &type, const QString &descr, const QVariant &status)
{
    // False for a key already in the list or hidden; NewAlarm then stays as it was, so nothing is
    // alerted.
    if (!Alarms.Add({cas, type, descr}, status))
        return false;
    NewAlarm = true;
    return true;
}

bool TfAlarm::AddMessageAlarm(const QList<AlarmKey> &newestFirst)
{
    // Status 1 marks the row as new, which the grid paints red.
    if (!Alarms.AddNewest(newestFirst, 1))
        return false;
    NewAlarm = true;
    return true;
}

bool TfAlarm::SaveAlarmList()
{
    return Alarms.Save();
}

void TfAlarm::BtnNewClick()
{
    // The result is not used: on an empty list nothing happens.
    Alarms.DeleteCurrent();
}

void TfAlarm::AdvGlassButton1Click()
{
    // Acts on the list's cursor, which follows the grid's selected row.
    if (calarmi->IsEmpty())
        return;
    calarmi->Edit();
    // Status 2 is confirmed, so the row turns black; only the list file is saved.
    calarmi->FieldByName(QStringLiteral("status"))->SetAsInteger(2);
    calarmi->Post();
    SaveAlarmList();
    if (Fsporocila) {
        Fsporocila->show();
        Fsporocila->raise();
        Fsporocila->activateWindow();
    }
}

void TfAlarm::reportKeptAside()
{
    QStringList names, notKept;
    // std::exchange empties the stored list, so each file is reported once.
    for (const TAlarmList::KeptAside &k : std::exchange(m_keptAside, {}))
        (k.kept ? names : notKept) << QFileInfo(k.aside).fileName();
    // One notice, after any message the error window shows (the service's
    // welcome at the start).
    QStringList notice;
    if (!names.isEmpty())
        notice << lngConst(objectName(), QStringLiteral("KeptAside"), names.join(QStringLiteral(", ")),
                           QStringLiteral("Datoteke z alarmi ni bilo mogoče prebrati, shranjena je kot <par>. "
                                          "Program nadaljuje s praznim seznamom."));
    if (!notKept.isEmpty())
        notice << lngConst(objectName(), QStringLiteral("NotKeptAside"), notKept.join(QStringLiteral(", ")),
                           QStringLiteral("Datoteke z alarmi <par> ni bilo mogoče prebrati niti shraniti ob strani; "
                                          "program je ne prepiše in nadaljuje s praznim seznamom, ki se ne shrani."));
    // Both sentences go into a single notice, one per line.
    ShowMessage(notice.join(QLatin1Char('\n')));
}

// ---- rules and tick ---------------------------------------------------------------------

void TfAlarm::BuildAlarmRules()
{
    // Without the main window no rules are built and alarmLst keeps its previous rows.
    if (Fflotar)
        BuildAlarmRuleRows(*Fflotar->Cnaprave, *alarmLst);
}

void TfAlarm::Panel1DblClick()
{
    BuildAlarmRules();
}

void TfAlarm::timeralarmTimer()
{
    // Logged on every tick, even with alarms off.
    WriteDebugLog(QStringLiteral("falarm .. timer..."));
    // The alarm switch is the alarmsOn input, and without the main window the device list counts
    // as not loaded.
    const AlarmTickSteps steps = NextAlarmTick(*this, Calarm->isChecked(), Fflotar && Fflotar->DevicesLoaded);
    // With no main window the query is skipped, but the tick count has still moved.
    if (steps.checkAlarms && Fflotar)
        Fflotar->CheckAlarms();
    if (steps.startMessages) {
        if (Fsporocila) {
            Fsporocila->BuildDeviceLists();
            // Quiet: nobody asked, so a bad period shows no message box.
            Fsporocila->BtnShowClick(true);
        }
        // Built even when the messages window does not exist.
        BuildAlarmRules();
    }
    if (steps.alert) {
        // Order: the main window first, then the sound, then this window last, so that it ends up
        // above the main window.
        restoreApplication();
        PlaySound(kSoundFile);
        showAlert();
    }
}

void TfAlarm::restoreApplication()
{
    // From the taskbar only: a window in front stays where it is.
    if (Fflotar && Fflotar->isMinimized())
        Fflotar->showNormal();
}

void TfAlarm::showAlert()
{
    // A minimized alarm window is restored before it is shown, because show() alone does not
    // restore it.
    if (isMinimized())
        showNormal();
    show();
    raise();
    // Once the window system has the window: earlier, a window manager that
    // has not taken the window yet would neither hear the request nor stack
    // the others above it.
    if (windowHandle() && windowHandle()->isExposed())
        inFront();
    else
        m_attentionPending = true;
}

void TfAlarm::inFront()
{
    // What the user must read or answer first stays above it: the error
    // window's message, and an open modal box, which covered would block the
    // program unseen.
    if (Ferr && Ferr->isVisible())
        Ferr->raise();
    // Any other open modal box is raised above this window.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != this)
        modal->raise();
    AskAttention(this);
    // The program's own taskbar entry as well, unless the user is in it.
    if (Fflotar && Fflotar->isVisible() && !Fflotar->isActiveWindow())
        AskAttention(Fflotar);
}

void TfAlarm::showEvent(QShowEvent *event)
{
    // Kept above the main window as the program's tool windows are (made one
    // at the start); here the window only learns when it is on the screen.
    winId();
    // Installed on the first show only; later shows reuse the same filter.
    if (windowHandle() && !m_watchingExpose) {
        windowHandle()->installEventFilter(this);
        m_watchingExpose = true;
    }
    QWidget::showEvent(event);
}

void TfAlarm::hideEvent(QHideEvent *event)
{
    // Hiding drops a pending request, so a later Expose does not bring back a window the user hid.
    m_attentionPending = false;
    QWidget::hideEvent(event);
}

void TfAlarm::showAlarms()
{
    showAlert();
    // Unlike an alarm, which leaves the keyboard where it is, this call also activates the window.
    activateWindow();
}

// ---- sound ------------------------------------------------------------------------------

void TfAlarm::PlaySound(const QString &name)
{
    // Silent when the sound box is off or the file is missing; neither case is logged.
    if (!Csound->isChecked())
        return;
    const QString path = appPath(name);
    if (!QFileInfo(path).isFile())
        return;
    if (SoundPlayer)
        SoundPlayer(path);
    else
        play(path);
}

void TfAlarm::play(const QString &path)
{
    // Without any audio output the sound is only logged and skipped.
    if (QMediaDevices::audioOutputs().isEmpty()) {
        WriteDebugLog(QStringLiteral(" falarm. no audio output for ") + path);
        return;
    }
    // A single QSoundEffect is created on first use and reused afterwards.
    if (!m_sound)
        m_sound = new QSoundEffect(this);
    const QUrl url = QUrl::fromLocalFile(path);
    // The source is set again only when the file changes, because setting it reloads the sound.
    if (m_sound->source() != url)
        m_sound->setSource(url);
    m_sound->play();
}

// ---- activation and chrome -------------------------------------------------------------

void TfAlarm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Set on every loss of activation, after the base class has handled the event.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        SkipActivate = true;
}

bool TfAlarm::eventFilter(QObject *watched, QEvent *event)
{
    // Only the window's own handle, while a request is pending, and only once the window is
    // actually exposed.
    if (m_attentionPending && watched == windowHandle() && event->type() == QEvent::Expose
        && windowHandle()->isExposed()) {
        // Cleared first, so one request leads to one inFront call.
        m_attentionPending = false;
        // after the window's own handling of the event
        QTimer::singleShot(0, this, &TfAlarm::inFront);
    }
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick) {
        Panel1DblClick();
        // The double click is consumed and does not reach the panel.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace flotar
