// The selected device's history and stops: which day and window to fetch,
// the history worker t2 (a whole day, or the fixes newer than the loaded
// ones), the stops worker t3 (the service computes the day's stops at most
// once per device and day within 5 minutes; the table is read every time)
// and their completions, and the hand-over of the loaded history to the map.
#include "fflotar.h"

#include "appconfig.h"
#include "datetime.h"
#include "debuglog.h"
#include "fchart.h"
#include "fearth1.h"
#include "formtag.h"
#include "formutils.h"
#include "langhooks.h"
#include "fieldrules.h"

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTimer>

#include <exception>
#include <utility>

namespace flotar {

namespace {

const QString kIdField = QStringLiteral("idnaprava");

QString text(const TClientDataSet *ds, const char *field)
{
    const TField *f = ds->FindField(QString::fromLatin1(field));
    return f ? f->AsString() : QString();
}

} // namespace

bool TFflotar::refuseQueryDay(const QDate &day)
{
    const QString refusal = ShortDateRefusal(day);
    if (refusal.isEmpty())
        return false;
    // Said once per day refused (the fetches repeat with every poll), after
    // the worker's start: a message box there would run events inside it.
    if (day != m_refusedDay) {
        m_refusedDay = day;
        QTimer::singleShot(0, this, [this, refusal] { showMessage(refusal); });
    }
    return true;
}

void TFflotar::setupHistoryFetch()
{
    t2->SetPriority(TThreadPriority::tpHighest);
    Ch3->setReadTimeout(200000);
    HistoryLink = std::make_shared<remoting::ServiceLink>(tcp2);
    StopsLink = std::make_shared<remoting::ServiceLink>(Ch3);

    // The request is made here, from the values of the moment the worker
    // really starts (a start while one runs is ignored and makes nothing).
    t2->OnStart = [this](TBMDThread *sender, TBMDExecuteThread *, TBMDRequest &data) {
        pzgodovina->setEnabled(true);
        pzgodovina->setFixedSize(30, 30);
        pzgodovina->setVisible(true);
        HistoryStarted = true;
        if (PageControl->currentWidget() == TabMap && par.checked(2) && t3)
            t3->Start();
        bool ok = false;
        const QDate day = parseDate(HistDay, &ok);
        if (HistDevice.isEmpty() || !ok || refuseQueryDay(day))
            return; // nothing to fetch: the worker ends without a completion
        auto req = std::make_shared<HistoryRequest>();
        req->call = PrepareCall(HistoryLink);
        req->device = HistDevice;
        req->description = HistDescription;
        req->number = HistNumber;
        req->day = day;
        req->append = AppendMode;
        req->from = HistoryFrom(day, AppendMode, HistFrom);
        req->sql = HistoryStatement(HistDevice, day, AppendMode, HistFrom);
        req->execTime = TickCount();
        sender->execTime = req->execTime;
        HistCaptionDevice = req->device;
        HistCaptionFrom = req->from;
        lhist->setText(lngConst(objectName(), QStringLiteral("prenos"), req->device + QStringLiteral(", ") + req->from,
                                QStringLiteral("prenos: <par>")));
        NoHistoryShown = 0;
        m_historyRunning = req;
        data = req;
    };
    t2->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        auto *held = RequestOf<std::shared_ptr<HistoryRequest>>(data);
        WriteDebugLog(QStringLiteral(" flotar.t2.execute."));
        if (!held)
            return;
        const std::shared_ptr<HistoryRequest> req = *held;
        QString err;
        try {
            QByteArray reply;
            req->call.service().GetSqlDataClt(req->call.accessCode, req->sql, reply, err);
            if (err.isEmpty()) {
                thread->Synchronize([this, req, &reply](TBMDThread *) {
                    req->reply = std::move(reply);
                    Event2(*req);
                });
                return;
            }
        } catch (const std::exception &e) {
            err = QString::fromUtf8(e.what());
        } catch (...) {
        }
        // The map and the chart keep what they have; the history label says
        // why, instead of "prenos" as if the day were still on its way.
        if (err.isEmpty())
            err = QStringLiteral("the request failed");
        if (!thread->Terminated())
            thread->Synchronize([this, &err](TBMDThread *) { ShowCutText(lhist, QueryFailedText(err)); });
    };
    t2->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        pzgodovina->setEnabled(false);
        pzgodovina->setVisible(false);
        pzgodovina->setFixedSize(1, 1);
        m_historyRunning.reset();
        if (m_historyRestart) {
            // The fetch that was cut off has ended: the one asked for meanwhile starts.
            m_historyRestart = false;
            QTimer::singleShot(0, this, [this] { startHistoryWorker(); });
        }
    };

    t3->OnStart = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        pnaprave->setVisible(true);
        const QString device = DeviceUnderCursor();
        bool ok = false;
        const QDate day = parseDate(par.param(QStringLiteral("zdatum")), &ok);
        if (device.isEmpty() || !ok || refuseQueryDay(day))
            return;
        auto req = std::make_shared<StopsRequest>();
        req->call = PrepareCall(StopsLink);
        req->device = device;
        req->day = day;
        req->compute = StopsComputationDue(Stops, device, day, Now());
        req->sql = StopsStatement(device, day);
        data = req;
    };
    t3->OnExecute = [this](TBMDThread *, TBMDExecuteThread *thread, TBMDRequest &data) {
        auto *held = RequestOf<std::shared_ptr<StopsRequest>>(data);
        WriteDebugLog(QStringLiteral(" flotar.t3.execute."));
        if (!held)
            return;
        const std::shared_ptr<StopsRequest> req = *held;
        try {
            remoting::IService0 &svc = req->call.service();
            if (req->compute) {
                QString err;
                const double day = toDayCount(req->day);
                bool computed = false;
                try {
                    computed = svc.GetPostanki(req->device, day, day, err);
                } catch (const std::exception &e) {
                    WriteDebugLog(QStringLiteral(" flotar.t3.execute. GetPostanki: ") + QString::fromUtf8(e.what()));
                }
                if (computed)
                    thread->Synchronize([this, req](TBMDThread *) {
                        Stops.device = req->device;
                        Stops.day = req->day;
                        Stops.time = Now();
                    });
            }
            // Read whatever the computation answered: the table may hold older rows.
            QByteArray reply;
            QString err;
            svc.GetSqlDataClt(req->call.accessCode, req->sql, reply, err);
            if (!err.isEmpty())
                return;
            thread->Synchronize([this, req, &reply](TBMDThread *) {
                req->reply = std::move(reply);
                Event3(*req);
            });
        } catch (...) {
        }
    };
    t3->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) {
        // The poll shares the indicator: it stays while the poll runs.
        if (!t1 || !t1->Running())
            pnaprave->setVisible(false);
    };
}

void TFflotar::BtnPrikazClick()
{
    par.setChecked(1, true);
    DeviceSwitched = true;
    par.setChecked(0, false);
    if (!SelectedDeviceId.isEmpty())
        Cnaprave->Locate(kIdField, SelectedDeviceId);
    ShowSelectedDevice();
}

void TFflotar::MoveTrackingWindow()
{
    if (Cnaprave->IsEmpty())
        return;
    const TField *cas = Cnaprave->FieldByName(QStringLiteral("Cas"));
    if (cas->IsNull())
        return;
    TimeWindow w;
    if (!TrackingWindowFor(cas->AsFloat(), par.param(QStringLiteral("zdatum")), par.param(QStringLiteral("zuraod")),
                           &w))
        return;
    par.setParam(QStringLiteral("zuraod"), w.from);
    par.setParam(QStringLiteral("zurado"), w.to);
    par.setParam(QStringLiteral("zdatum"), w.day);
    UpdateTimeCaption();
}

void TFflotar::startHistoryWorker()
{
    T2StartTick = TickCount();
    if (t2)
        t2->Start();
}

void TFflotar::StartHistoryFetch()
{
    if (!(par.checked(1) || par.checked(2)))
        return;
    if (!(RefreshRequested || Conline->isChecked()))
        return;
    try {
        AppendMode = false;
        const QString device = DeviceUnderCursor();
        const QString day = par.param(QStringLiteral("zdatum"));
        TClientDataSet *czg = FEarth1 ? FEarth1->czg : nullptr;
        if (device == HistDevice) {
            // The newest loaded fix, whatever the drawing's filter left on.
            bool loaded = false;
            if (czg && czg->Active()) {
                if (czg->Filtered())
                    czg->SetFiltered(false);
                czg->First();
                const TField *cas = czg->FindField(QStringLiteral("cas"));
                const TField *user = czg->FindField(QStringLiteral("uporabnik"));
                bool ok = false;
                const QDate shown = parseDate(day, &ok);
                // Only rows of this very device and day are appended to.
                if (!czg->IsEmpty() && cas && !cas->IsNull() && ok && cas->AsDateTime().date() == shown
                    && (!user || user->AsString() == device)) {
                    AppendMode = true;
                    HistFrom = formatDateTime(cas->AsDateTime());
                    loaded = true;
                }
                if (!loaded)
                    czg->EmptyDataSet();
            }
        } else {
            DeviceSwitched = true;
        }
        HistDevice = device;
        HistDescription = Cnaprave->IsEmpty() ? QString() : text(Cnaprave, "opis");
        HistNumber = Cnaprave->IsEmpty() ? 0 : Cnaprave->FieldByName(QStringLiteral("msg"))->AsInteger();
        HistDay = day;

        const bool fixedDay = par.param(QStringLiteral("zvrsta")) == QLatin1String("ZGODOVINA");
        bool cutOff = false;
        if (fixedDay && DeviceSwitched) {
            DeviceSwitched = false;
            cutOff = t2 && t2->Running();
        } else if (t2 && t2->Running() && m_historyRunning) {
            // A fetch of another device or day would load the wrong history.
            bool ok = false;
            const QDate shown = parseDate(day, &ok);
            cutOff = m_historyRunning->device != device || m_historyRunning->day != shown;
        }
        if (cutOff) {
            t2->Stop();
            tcp2->abort();
            m_historyRestart = true;
        }
        startHistoryWorker();
    } catch (const std::exception &e) {
        WriteDebugLog(QStringLiteral(" flotar.StartHistoryFetch: ") + QString::fromUtf8(e.what()));
        startHistoryWorker();
    }
}

void TFflotar::Event2(HistoryRequest &request)
{
    WriteDebugLog(QStringLiteral(" flotar.Event2."));
    if (FEarth1)
        FEarth1->State.OverlaysDirty = true;
    // The request gives its reply up: a whole day is large and goes once loaded.
    Setdata(std::exchange(request.reply, QByteArray()), request.append ? CZgodovinaAdd : Czgodovina);
    int count = Czgodovina->Active() ? Czgodovina->RecordCount() : 0;
    if (request.append)
        count += CZgodovinaAdd->Active() ? CZgodovinaAdd->RecordCount() : 0;
    const double seconds = double(std::uint32_t(TickCount() - request.execTime)) / 1000.0;
    lhist->setToolTip(QString());
    lhist->setText(QStringLiteral("L: ") + request.device + QLatin1Char(' ') + request.from + QLatin1Char('[')
                   + QString::number(count) + QLatin1Char(',') + QString::number(seconds, 'f', 3)
                   + QLatin1Char(']'));
}

void TFflotar::Event3(StopsRequest &request)
{
    WriteDebugLog(QStringLiteral(" flotar.Event3."));
    Setdata(std::exchange(request.reply, QByteArray()), ClogPst);
}

void TFflotar::HistoryToChart()
{
    try {
        if (!FEarth1)
            return;
        FEarth1->State.ForceRedraw = true;
        FEarth1->State.OverlaysDirty = true;
        FEarth1->ShowHistory(FEarth1->czg, HistDevice, HistDescription, HistDay, HistNumber);
        if (Fchart)
            Fchart->CopyHistory(*FEarth1->czg);
    } catch (...) {
    }
}

} // namespace flotar
