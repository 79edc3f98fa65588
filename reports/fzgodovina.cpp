/*
 * Builds the modal history dialog: a calendar, two time editors, quick-range buttons, and a filter
 * panel of digital-input checks and three column/operator/value rows. Each non-spontaneous show
 * starts worker t2. Its OnStart, on the main thread, packs the service call and the days SQL into
 * a DaysRequest. OnExecute runs the query off that thread and hands either the reply to
 * SynchroEvent2 or the error to DaysFailed through Synchronize, and OnTerminate hides the spinner.
 * Replies load into crep, and showDaysWithData bolds each day it lists. "prikaži" accepts only
 * after CheckEditors and BuildCondition both return no message.
 */
#include "fzgodovina.h"

#include "appconfig.h"
#include "chrome.h"
#include "clientdataset.h"
#include "cutlabel.h"
#include "datetime.h"
#include "fchart.h"
#include "fflotar.h"
#include "formutils.h"
#include "historycondition.h"
#include "langhooks.h"
#include "radiogroup.h"
#include "ruleedit.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QShowEvent>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <exception>

namespace flotar {

TFzgodovina *Fzgodovina = nullptr;

namespace {

// The days query's inputs, made in the main thread when the worker starts.
struct DaysRequest
{
    // The prepared service and access code, taken from the main window when the worker starts.
    remoting::ServiceCall call;
    // The days statement for DeviceId as it was when the worker started.
    QString sql;
};

// A named time editor showing 24-hour time with seconds.
QTimeEdit *timePicker(const char *name, QWidget *parent)
{
    auto *t = MakeNamed<QTimeEdit>(name, parent);
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

} // namespace

TFzgodovina::TFzgodovina(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fzgodovina"));
    setWindowTitle(QStringLiteral("Zgodovina"));
    setModal(true);
    AdvShaper1 = new chrome::Shaper(this);
    AdvShaper1->setObjectName(QStringLiteral("AdvShaper1"));
    AdvShaper1->setHeaderHeight(34);
    AdvShaper1->setCornerRadius(8);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(12, 6, 12, 12);
    root->setSpacing(10);
    auto *head = new QHBoxLayout;
    Lcaption = MakeNamed<QLabel>("Lcaption", QString::fromUtf8("zgodovina: datum, čas, filter"), this);
    Lcaption->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    Lcaption->setAttribute(Qt::WA_TransparentForMouseEvents); // the strip drags the window
    BtnHide = MakeNamed<chrome::CloseButton>("BtnHide", this);
    head->addWidget(Lcaption, 1);
    head->addWidget(BtnHide);
    root->addLayout(head);
    root->addSpacing(6);

    auto *body = new QHBoxLayout;
    zdatum = MakeNamed<QCalendarWidget>("zdatum", this);
    zdatum->setGridVisible(false);
    zdatum->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    zdatum->setFirstDayOfWeek(Qt::Monday);
    // The history asks for its day with a two-digit year.
    zdatum->setDateRange(shortDateFirst(), shortDateLast());
    // Today, through the day-count conversion, is the day selected at first.
    zdatum->setSelectedDate(fromDayCount(nowDayCount()).date());
    // Why the days with data are not shown, under the calendar.
    lerr = MakeNamed<chrome::CutLabel>("lerr", QString(), this);
    lerr->setStyleSheet(QStringLiteral("color: #c00000;"));
    lerr->setWordWrap(true);
    lerr->hide();
    auto *day = new QVBoxLayout;
    day->addWidget(zdatum);
    day->addWidget(lerr);
    day->addStretch();
    body->addLayout(day);

    auto *side = new QVBoxLayout;
    auto *time = MakeNamed<QGroupBox>("GroupBox1", QString::fromUtf8("Čas"), this);
    auto *timeLay = new QGridLayout(time);
    zuraod = timePicker("zuraod", time);
    zurado = timePicker("zurado", time);
    BindRule(zuraod, HistoryFromRule());
    BindRule(zurado, HistoryToRule());
    timeLay->addWidget(MakeNamed<QLabel>("Label1", QStringLiteral("Od:"), time), 0, 0);
    timeLay->addWidget(zuraod, 0, 1);
    timeLay->addWidget(MakeNamed<QLabel>("Label2", QStringLiteral("Do:"), time), 1, 0);
    timeLay->addWidget(zurado, 1, 1);
    side->addWidget(time);
    auto *quick = MakeNamed<QGroupBox>("GroupBox2", QStringLiteral("Hitri izbor"), this);
    auto *quickLay = new QVBoxLayout(quick);
    bod = MakeNamed<chrome::GlassButton>("bod", QString(), quick);
    bdo = MakeNamed<chrome::GlassButton>("bdo", QString(), quick);
    bod->setMinimumWidth(190);
    quickLay->addWidget(bod);
    quickLay->addWidget(bdo);
    side->addWidget(quick);
    cfilter = MakeNamed<QCheckBox>("cfilter", QStringLiteral("dodatni kriteriji prikaza"), this);
    side->addWidget(cfilter);
    side->addStretch();
    EzRgnBtn8 = MakeNamed<chrome::GlassButton>("EzRgnBtn8", QString::fromUtf8("prikaži"), this);
    side->addWidget(EzRgnBtn8);
    body->addLayout(side);
    root->addLayout(body);
    root->addWidget(buildConditions());

    pin3 = MakeNamed<chrome::BusySpinner>("pin3", this);
    pin3->setFixedSize(24, 24);
    pin3->hide();
    // Inserted after the header is built, at index 1, so the spinner sits between the caption and
    // the close button.
    head->insertWidget(1, pin3);

    crep = new TClientDataSet(QStringLiteral("crep"), this);
    t2 = new TBMDThread(this);
    // The worker's own channel and link, separate from any other connection; the host is left
    // empty here.
    tcp2 = std::make_shared<remoting::TcpChannel>(QString(), servicePort());
    bin2 = std::make_shared<remoting::ServiceLink>(tcp2);
    // Must follow buildConditions, because the worker and cfilterClick use the filter widgets
    // created there.
    setupDaysWorker();
    connect(cfilter, &QCheckBox::toggled, this, &TFzgodovina::cfilterClick);
    // Called once by hand so the filter controls start out matching the unticked box; the toggled
    // signal covers later changes.
    cfilterClick();

    connect(bod, &QAbstractButton::clicked, this, &TFzgodovina::bodClick);
    connect(bdo, &QAbstractButton::clicked, this, &TFzgodovina::bdoClick);
    connect(EzRgnBtn8, &QAbstractButton::clicked, this, &TFzgodovina::EzRgnBtn8Click);
    // The hide button closes the dialog without OK, so the caller takes back no day or times.
    connect(BtnHide, &QAbstractButton::clicked, this, &QDialog::reject);
    TranslateWindow(this, kHistoryDialogTexts);
}

void TFzgodovina::bodClick()
{
    zuraod->setTime(parseTime(QuickFrom));
    zurado->setTime(QTime(23, 59, 59));
}

void TFzgodovina::bdoClick()
{
    zuraod->setTime(QTime(0, 0));
    zurado->setTime(QTime(23, 59, 59));
}

void TFzgodovina::EzRgnBtn8Click()
{
    // What the filter cannot hold keeps the dialog open with everything typed.
    QString refusal = CheckEditors(this).message;
    if (refusal.isEmpty())
        refusal = BuildCondition();
    if (!refusal.isEmpty()) {
        if (TFflotar::MessageHook)
            TFflotar::MessageHook(refusal);
        else
            QMessageBox::information(this, windowTitle(), refusal);
        return;
    }
    accept();
}

QWidget *TFzgodovina::buildConditions()
{
    auto *box = MakeNamed<QFrame>("PanelFilter", this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the first state and index 1 the second, as BuildCondition reads them through
    // itemIndex.
    const QStringList states{QStringLiteral("vkloplljen"), QStringLiteral("izklopljen")};
    // One column per item with the first preselected, so a new group always has a choice.
    const auto radios = [box](const char *name, const QStringList &items) {
        auto *g = MakeNamed<chrome::RadioGroup>(name, QString(), box);
        g->setItems(items);
        g->setColumns(int(items.size()));
        g->setItemIndex(0);
        return g;
    };
    cdig1 = MakeNamed<QCheckBox>("cdig1", QStringLiteral("digitalni vhod 1"), box);
    rdig1 = radios("rdig1", states);
    cdig2 = MakeNamed<QCheckBox>("cdig2", QStringLiteral("digitalni vhod 2"), box);
    rdig2 = radios("rdig2", states);
    grid->addWidget(cdig1, 0, 0);
    grid->addWidget(rdig1, 0, 1, 1, 2);
    grid->addWidget(cdig2, 1, 0);
    grid->addWidget(rdig2, 1, 1, 1, 2);
    ccustom = MakeNamed<QCheckBox>("ccustom", QStringLiteral("poljubno"), box);
    grid->addWidget(ccustom, 2, 0);
    const QStringList joins{QStringLiteral("in"), QStringLiteral("ali")};
    // Rows 3 to 5 of the grid. Example: i = 2 makes efield3, ec3 and eval3 on grid row 5, with
    // rin2 (stored at rin[1]) in column 0 joining that row to the previous one. The first row has
    // no join.
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        efield[size_t(i)] = MakeNamed<QComboBox>(QByteArray("efield" + n).constData(), box);
        efield[size_t(i)]->setMinimumContentsLength(16);
        efield[size_t(i)]->setEditable(true);
        ec[size_t(i)] = MakeNamed<QComboBox>(QByteArray("ec" + n).constData(), box);
        ec[size_t(i)]->setEditable(true);
        ec[size_t(i)]->addItems({QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("like")});
        ec[size_t(i)]->setCurrentIndex(0);
        eval[size_t(i)] = MakeNamed<QLineEdit>(QByteArray("eval" + n).constData(), box);
        BindRule(efield[size_t(i)], HistoryColumnRule());
        BindRule(ec[size_t(i)], HistoryOperatorRule());
        BindRule(eval[size_t(i)], HistoryValueRule());
        if (i > 0) {
            rin[size_t(i - 1)] = radios(QByteArray("rin" + QByteArray::number(i)).constData(), joins);
            grid->addWidget(rin[size_t(i - 1)], i + 3, 0);
        }
        grid->addWidget(efield[size_t(i)], i + 3, 1);
        grid->addWidget(ec[size_t(i)], i + 3, 2);
        grid->addWidget(eval[size_t(i)], i + 3, 3);
    }
    // The value column takes the spare width.
    grid->setColumnStretch(3, 1);
    return box;
}

void TFzgodovina::setupDaysWorker()
{
    // The device and the host are taken when the worker starts; the worker
    // reads nothing of the window.
    t2->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        // Without the main window no request is packed into data.
        pin3->show();
        if (!Fflotar)
            return;
        data = DaysRequest{Fflotar->PrepareCall(bin2), HistoryDaysStatement(DeviceId)};
    };
    t2->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        const DaysRequest *req = RequestOf<DaysRequest>(data);
        if (!req)
            return;
        QString err;
        try {
            QByteArray reply;
            // Blocks the worker thread until the service answers or fails; the service reports a
            // refusal through err.
            req->call.service().GetSqlDataClt(req->call.accessCode, req->sql, reply, err);
            if (err.isEmpty()) {
                // On success the reply goes to SynchroEvent2 on the main thread, and the return
                // skips the failure path.
                thread->Synchronize([this, &reply](TBMDThread *) { SynchroEvent2(reply); });
                return;
            }
        } catch (const std::exception &e) {
            // A standard exception's text becomes the error; any other exception leaves err empty
            // for the generic text below.
            err = QString::fromUtf8(e.what());
        } catch (...) {
        }
        if (err.isEmpty())
            err = QStringLiteral("the request failed");
        // A terminated worker reports no failure.
        if (!thread->Terminated())
            thread->Synchronize([this, &err](TBMDThread *) { DaysFailed(err); });
    };
    // Runs whether the query succeeded or failed, so the spinner never stays up.
    t2->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { pin3->hide(); };
}

void TFzgodovina::DaysFailed(const QString &error)
{
    // Days bold from an earlier answer (perhaps of another device) would
    // mislead, and none would read as a device that never drove.
    if (crep->Active())
        crep->EmptyDataSet();
    // With crep emptied or inactive, this only clears the earlier bold days.
    showDaysWithData();
    lerr->setText(QueryFailedText(error));
    lerr->show();
}

void TFzgodovina::SynchroEvent2(const QByteArray &reply)
{
    lerr->hide();
    // The main window loads the reply when it exists. Otherwise a reply of four bytes or more is
    // loaded directly, and a shorter one leaves crep as it was.
    if (Fflotar)
        Fflotar->Setdata(reply, crep);
    else if (reply.size() > 3)
        crep->LoadFromPacket(reply);
    showDaysWithData();
}

void TFzgodovina::showDaysWithData()
{
    // Earlier bold days go; the weekday colours stay.
    zdatum->setDateTextFormat(QDate(), QTextCharFormat());
    // An inactive dataset leaves every day plain.
    if (!crep->Active())
        return;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    const int datum = crep->FieldIndex(QStringLiteral("datum"));
    for (int row = 0; row < crep->RecordCount(); ++row) {
        const QVariant v = crep->ValueAt(row, datum);
        // Date-time values are cut to their date; anything else goes through toDate, and invalid
        // days are skipped.
        const QDate day = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
        if (day.isValid())
            zdatum->setDateTextFormat(day, bold);
    }
}

bool TFzgodovina::zdatumGetItemStyle(const QDate &day) const
{
    // Reads back the bold that showDaysWithData set, so it answers true only for days in the last
    // loaded reply.
    return zdatum->dateTextFormat(day).fontWeight() == QFont::Bold;
}

void TFzgodovina::FormActivate()
{
    // The days query runs on every activation; the combos are filled only the first time, and
    // cfilterClick then reapplies the enabled state.
    t2->Start();
    if (!m_activated) {
        FillFieldCombos();
        cfilterClick();
        m_activated = true;
    }
}

void TFzgodovina::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events from the window system do not rerun the query; only the
    // application's own show does.
    if (!e->spontaneous())
        FormActivate();
}

void TFzgodovina::FillFieldCombos()
{
    QStringList titles;
    // Uses the charts window's grid columns when that window exists, otherwise the default chart
    // columns, and shows a column's field name where it has no title.
    const QList<TDataSetModel::Column> columns = Fchart ? Fchart->GridColumns() : ChartGridColumns();
    for (const TDataSetModel::Column &c : columns)
        titles << (c.title.isEmpty() ? c.field : c.title);
    for (QComboBox *combo : efield) {
        combo->clear();
        combo->addItems(titles);
        // No column is picked, so an unused row has an empty field until the user chooses one.
        combo->setCurrentIndex(-1);
    }
}

QString TFzgodovina::ColumnField(const QString &title) const
{
    QString field;
    const QList<TDataSetModel::Column> columns = Fchart ? Fchart->GridColumns() : ChartGridColumns();
    for (const TDataSetModel::Column &c : columns)
        if ((c.title.isEmpty() ? c.field : c.title) == title)
            field = c.field;
    return field;
}

void TFzgodovina::cfilterClick()
{
    const bool on = cfilter->isChecked();
    // Includes both join groups, so rows 2 and 3 follow the box like the rest.
    for (QWidget *w : std::initializer_list<QWidget *>{cdig1, cdig2, rdig1, rdig2, ccustom, rin[0], rin[1]})
        w->setEnabled(on);
    for (size_t i = 0; i < 3; ++i) {
        efield[i]->setEnabled(on);
        ec[i]->setEnabled(on);
        eval[i]->setEnabled(on);
    }
}

QString TFzgodovina::BuildCondition()
{
    HistoryConditionInput in;
    in.filter = cfilter->isChecked();
    in.digital = {cdig1->isChecked(), cdig2->isChecked()};
    in.digitalState = {rdig1->itemIndex(), rdig2->itemIndex()};
    in.custom = ccustom->isChecked();
    for (size_t i = 0; i < 3; ++i) {
        // The shown title is turned back into its field; typed text matching no title gives an
        // empty field.
        in.rows[i].field = ColumnField(efield[i]->currentText());
        in.rows[i].op = ec[i]->currentText();
        in.rows[i].value = eval[i]->text();
        // Row 0 is never joined; row i reads rin[i - 1], and index 1 means "ali". Example: for i =
        // 1 the join comes from rin[0].
        in.rows[i].orJoin = i > 0 && rin[i - 1]->itemIndex() == 1;
    }
    QString refusal;
    const QString condition = BuildHistoryCondition(in, &refusal);
    // ExtraCondition is replaced only when the builder refused nothing; otherwise the previous
    // condition stays.
    if (refusal.isEmpty())
        ExtraCondition = condition;
    return refusal;
}

} // namespace flotar
