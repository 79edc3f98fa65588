// The messages window's workers: the three readers and the writer.
#include "fsporocila.h"

#include "appconfig.h"
#include "chrome.h"
#include "datetime.h"
#include "debuglog.h"
#include "fflotar.h"
#include "formtag.h"
#include "langhooks.h"
#include "messagesql.h"
#include "ruleedit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>

namespace flotar {

// What a reader run needs, taken in the main thread when it starts.
struct TFsporocila::ReaderRun
{
    std::shared_ptr<remoting::ServiceLink> link;
    QString host;
    QString accessCode;
    QString sql;   // t1: the received messages
    QString sql2;  // t1: the sent messages
};

// One write: the request, its statements and, once it has run, the
// statements that failed (a code other than 0, or an exception that ended the run).
struct TFsporocila::WriterRun
{
    std::shared_ptr<remoting::ServiceLink> link;
    QString host;
    QString accessCode;
    WriteRequest request;
    QVector<WriterStatement> statements;
    QVector<int> failed;
};

namespace {

// Every run makes a new service interface on its channel and message.
template <class Run>
remoting::IService0Ptr openService(const Run &run)
{
    run.link->channel->setHost(run.host);
    return remoting::CoService0::Create(run.link->message, *run.link->channel);
}

std::shared_ptr<remoting::ServiceLink> messagesLink()
{
    // The configured service port: the command-line port is the main window's.
    auto channel = std::make_shared<remoting::TcpChannel>(QString(), servicePort());
    channel->setReadTimeout(500000);
    return std::make_shared<remoting::ServiceLink>(channel, false);
}

QString serverHost()
{
    return Fflotar ? Fflotar->ServerHost() : appConfig().serviceHost;
}

MessageFilter filterOf(QDateEdit *from, QDateEdit *to, chrome::ToggleImage *one, QLabel *id)
{
    MessageFilter f;
    f.from = from->date();
    f.to = to->date();
    f.oneDevice = one->Tag() == 1;
    f.deviceId = id->text();
    return f;
}

} // namespace

void TFsporocila::setupWorkers()
{
    t1 = new TBMDThread(this);
    t2 = new TBMDThread(this);
    t3 = new TBMDThread(this);
    t4 = new TBMDThread(this);
    tcpchannel = messagesLink();
    TCPChannelX = messagesLink();
    tcpchannel1 = messagesLink();
    tc4 = messagesLink();

    auto started = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &) { updateSpinners(); };
    auto ended = [this](TBMDThread *sender, TBMDExecuteThread *, TBMDRequest &) {
        updateSpinners();
        if (m_startAgain.remove(sender))
            startReader(sender);
    };
    for (TBMDThread *t : {t1, t3, t4}) {
        t->OnStart = started;
        t->OnTerminate = ended;
    }
    t2->OnStart = started;

    // A read that fails leaves its list as it was; the window says why until
    // that reader answers again. A reader stopped for a newer read says nothing.
    auto failed = [this](TBMDThread *reader, TBMDExecuteThread *thread, const QString &error) {
        if (!thread->Terminated())
            thread->Synchronize([this, reader, error](TBMDThread *) { SetReadFailure(reader, error); });
    };
    t1->OnExecute = [this, failed](TBMDThread *reader, TBMDExecuteThread *thread, TBMDRequest &data) {
        WriteDebugLog(QStringLiteral(" sporocila t1.."));
        const ReaderRun *run = RequestOf<ReaderRun>(data);
        if (!run || run->sql.isEmpty())
            return;
        try {
            const remoting::IService0Ptr service = openService(*run);
            QByteArray received, sent;
            QString err;
            service->GetSqlDataClt(run->accessCode, run->sql, received, err);
            if (!err.isEmpty())
                return failed(reader, thread, err);
            // The two replies are a pair: without the sent list nothing changes.
            service->GetSqlDataClt(run->accessCode, run->sql2, sent, err);
            if (!err.isEmpty())
                return failed(reader, thread, err);
            thread->Synchronize([this, reader, &received, &sent](TBMDThread *) {
                SetReadFailure(reader, QString());
                SynchroMessages(received, sent);
            });
        } catch (const std::exception &e) {
            failed(reader, thread, QString::fromUtf8(e.what()));
        } catch (...) {
            failed(reader, thread, QStringLiteral("the request failed"));
        }
    };
    auto readOne = [this, failed](const char *trace, void (TFsporocila::*completion)(QByteArray &)) {
        return [this, failed, trace, completion](TBMDThread *reader, TBMDExecuteThread *thread, TBMDRequest &data) {
            if (trace)
                WriteDebugLog(QLatin1String(trace));
            const ReaderRun *run = RequestOf<ReaderRun>(data);
            if (!run || run->sql.isEmpty())
                return;
            try {
                QByteArray reply;
                QString err;
                openService(*run)->GetSqlDataClt(run->accessCode, run->sql, reply, err);
                if (!err.isEmpty())
                    return failed(reader, thread, err);
                thread->Synchronize([this, reader, &reply, completion](TBMDThread *) {
                    SetReadFailure(reader, QString());
                    (this->*completion)(reply);
                });
            } catch (const std::exception &e) {
                failed(reader, thread, QString::fromUtf8(e.what()));
            } catch (...) {
                failed(reader, thread, QStringLiteral("the request failed"));
            }
        };
    };
    t3->OnExecute = readOne(" sporocila t3..", &TFsporocila::SynchroArchive);
    t4->OnExecute = readOne(nullptr, &TFsporocila::SynchroEvents);

    t2->OnExecute = [](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        WriteDebugLog(QStringLiteral(" sporocila t2.."));
        WriterRun *run = RequestOf<WriterRun>(data);
        if (!run)
            return;
        int i = 0;
        try {
            const remoting::IService0Ptr service = openService(*run);
            for (; i < run->statements.size(); ++i)
                if (service->ExecSQL(run->accessCode, run->statements[i].sql) != 0)
                    run->failed.append(i);
        } catch (...) {
            // The statement's outcome is unknown; it is reported as failed.
            if (i < run->statements.size())
                run->failed.append(i);
        }
    };
    t2->OnTerminate = [this](TBMDThread *, TBMDExecuteThread *, TBMDRequest &data) {
        updateSpinners();
        if (const WriterRun *run = RequestOf<WriterRun>(data))
            writeDone(*run);
    };
}

void TFsporocila::startReader(TBMDThread *t, bool restart)
{
    if (!t) // released at shutdown
        return;
    followToday();
    // A filter value its box shows but cannot take (31.02.) goes out in no
    // query, nor does the value before it; it was said where it was typed.
    const QList<QAbstractSpinBox *> filter = t == t4 ? QList<QAbstractSpinBox *>{epod1, epdo1, einput, evalue}
                                                     : QList<QAbstractSpinBox *>{epod, epdo};
    if (!std::all_of(filter.cbegin(), filter.cend(), [](const QAbstractSpinBox *b) { return ShowsItsValue(b); }))
        return;
    if (t->Running()) {
        if (restart)
            t->Stop();
        m_startAgain.insert(t);
        return;
    }
    ReaderRun run;
    run.host = serverHost();
    run.accessCode = appConfig().accessCode;
    if (t == t1) {
        const MessageFilter f = filterOf(epod, epdo, cnapr, eid);
        run.link = tcpchannel;
        run.sql = ReceivedQuery(MsgDeviceIds, f);
        run.sql2 = SentQuery(MsgDeviceIds, f);
    } else if (t == t3) {
        run.link = tcpchannel1;
        run.sql = ArchiveQuery(MsgDeviceIds, filterOf(epod, epdo, cnapr, eid));
    } else if (t == t4) {
        EventFilter f;
        static_cast<MessageFilter &>(f) = filterOf(epod1, epdo1, cnapr1, eid1);
        f.inputCondition = cevent->Tag() == 1;
        f.input = einput->value();
        f.value = evalue->value();
        run.link = tc4;
        run.sql = EventsQuery(AllDeviceIds, f);
    }
    // No device, no request; the list keeps what it shows.
    if (run.sql.isEmpty())
        return;
    t->Start(std::move(run));
}

void TFsporocila::StartWriter()
{
    WriteRequest r;
    r.mode = WriteMode;
    if (WriteMode == QLatin1String("ADD")) {
        r.device = AddDevice;
        r.text = AddText;
        r.position = AddPosition;
        r.gdprefix = AddPrefix;
        r.time = formatDateTime(Now());
    } else if (WriteMode == QLatin1String("ARH")) {
        r.box = ArchiveBox;
        r.ids = ArchiveBox == QLatin1String("MSGIN") ? ArchiveInIds : ArchiveOutIds;
    } else if (WriteMode == QLatin1String("DEL")) {
        r.inIds = DeleteInIds;
        r.outIds = DeleteOutIds;
    } else if (WriteMode == QLatin1String("STA")) {
        r.id = ClickedId;
    }
    RequireRequestFits(r);
    if (WriterStatements(r).isEmpty())
        return;
    Writes.push(r);
    startNextWrite();
}

void TFsporocila::startNextWrite()
{
    if (!t2 || t2->Running() || !Writes.hasWaiting())
        return;
    WriterRun run;
    run.link = TCPChannelX;
    run.host = serverHost();
    run.accessCode = appConfig().accessCode;
    run.request = Writes.takeNext();
    run.statements = WriterStatements(run.request);
    // A reply read before this write would show the lists as they were: the
    // lists the write changes are read again when it is done.
    const WriterFollowUp next = FollowUpOf(run.request.mode);
    if (t1 && t1->Running() && next.messages)
        t1->Stop();
    if (t3 && t3->Running() && next.archive)
        t3->Stop();
    t2->Start(std::move(run));
}

void TFsporocila::writeDone(const WriterRun &run)
{
    Writes.finished();
    const WriterFollowUp next = FollowUpOf(run.request.mode);
    // A read still under way may have been answered before the write reached
    // the service, and would bring back what was just archived or deleted:
    // its reply is dropped and the list read again.
    if (next.messages)
        startReader(t1, true);
    if (next.archive)
        startReader(t3, true);
    startNextWrite();
    for (int i : run.failed)
        ShowMessage(run.statements[i].failureText);
}

void TFsporocila::SetReadFailure(TBMDThread *reader, const QString &error)
{
    if (error.isEmpty())
        m_readFailures.remove(reader);
    else
        m_readFailures.insert(reader, QueryFailedText(error));
    // One line for the window, the messages' readers first: the refresh every
    // 20 s would bring a message box every 20 s.
    QString text;
    for (TBMDThread *t : {t1, t3, t4})
        if (text.isEmpty())
            text = m_readFailures.value(t);
    lerr->setText(text);
    lerr->setVisible(!text.isEmpty());
    LayoutPanels();
}

void TFsporocila::updateSpinners()
{
    auto running = [](const TBMDThread *t) { return t && t->Running(); };
    pin->setVisible(running(t1) || running(t2) || running(t3));
    pe->setVisible(running(t4));
}

void TFsporocila::SynchroMessages(QByteArray &received, QByteArray &sent)
{
    Records.SynchroMessages(received, sent);
}

void TFsporocila::SynchroArchive(QByteArray &reply)
{
    Records.SynchroArchive(reply);
}

void TFsporocila::SynchroEvents(QByteArray &reply)
{
    Records.SynchroEvents(reply);
}

} // namespace flotar
