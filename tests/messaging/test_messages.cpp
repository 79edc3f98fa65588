// The messages window and the new-message window with the main window,
// against the stand-in service on an ephemeral loopback port (offscreen).
// What is checked is what the service holds and what the lists show.
#include "clipboards.h"
#include "programfolder.h"
#include "pumpuntil.h"
#include "standin.h"
#include "testapp.h"
#include <gtest/gtest.h>

#include "appconfig.h"
#include "appdir.h"
#include "calllog.h"
#include "chrome.h"
#include "clientdataset.h"
#include "database.h"
#include "datetime.h"
#include "demodata.h"
#include "falarm.h"
#include "fflotar.h"
#include "fsporocila.h"
#include "fsporocilo.h"
#include "gdprefix.h"
#include "langhooks.h"
#include "ruleedit.h"
#include "trackingservice.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>

#include <iostream>
#include <memory>

using namespace flotar;

namespace {

const QString kAccessCode = QStringLiteral("testaccess");
// The demo fleet's "now": a Wednesday at noon, so yesterday is a working day.
const double kNow = toDayCount(naive(QDate(2026, 3, 11), QTime(12, 0)));
constexpr double kSecond = 1.0 / 86400.0;

// The stand-in service with the demo fleet; what it holds, read and written directly.
struct MessagesService : StandIn
{
    MessagesService() : StandIn(kAccessCode, kNow) {}

    // One column of a query on the database itself, joined by ",".
    QString values(const QString &sql, const QVariantList &params = {})
    {
        service::ResultSet rs;
        QString err;
        EXPECT_TRUE(db.select(sql, params, rs, &err)) << err.toStdString();
        QStringList out;
        for (const auto &row : rs.rows)
            out << (row[0].isNull() ? QStringLiteral("null") : row[0].toString());
        return out.join(QLatin1Char(','));
    }
    void run(const QString &sql, const QVariantList &params = {})
    {
        QString err;
        EXPECT_TRUE(db.run(sql, params, &err)) << err.toStdString();
    }
    // A new unread message from a terminal; returns its id.
    qint64 receive(const QString &device, double at, const QString &text = QStringLiteral("05Razkladam"))
    {
        run(QStringLiteral("INSERT INTO msgin (msgdevice,msgtime,msgtype,msgcontent,readsta,arhsta) VALUES (?1,?2,'01',?3,0,0)"),
            {device, at, text});
        return values(QStringLiteral("SELECT max(id) FROM msgin")).toLongLong();
    }
};

QString column(const TClientDataSet *ds, const char *field)
{
    QStringList out;
    for (int row = 0; row < ds->RecordCount(); ++row)
        out << ds->TextAt(row, ds->FieldIndex(QLatin1String(field)));
    return out.join(QLatin1Char(','));
}

struct Messages : ::testing::Test
{
    static void SetUpTestSuite()
    {
        ensureApplication("test_messages");
    }

    QTemporaryDir home;
    std::unique_ptr<MessagesService> server = std::make_unique<MessagesService>();
    double clock = kNow + 60 * kSecond;
    QStringList shown;       // messages of both windows
    bool confirmAnswer = true;
    TFsporocila *w = nullptr;

    void SetUp() override
    {
        useProgramFolder(home);
        AppConfig cfg;
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = server->port;
        cfg.accessCode = kAccessCode;
        setAppConfig(cfg);
        ResetApplicationTerminated();
        TFflotar::ErrorHook = [](const QString &, const QString &, const QString &) {};
        TFflotar::MessageHook = [](const QString &) {};
        TFflotar::LoginRunner = [](TFflotar *f) {
            f->Cusr->EmptyDataSet();
            f->Cusr->Append();
            f->Cusr->FieldByName(QStringLiteral("un"))->SetAsString(QStringLiteral("demo"));
            f->Cusr->FieldByName(QStringLiteral("kodanar"))->SetAsString(QStringLiteral("DEMO01"));
            f->Cusr->FieldByName(QStringLiteral("Ip"))->SetAsString(QStringLiteral("LOCALHOST"));
            f->Cusr->Post();
            return true;
        };
        TFflotar::UpdateRunner = [](TFflotar *) { return true; };

        fAlarm = new TfAlarm;
        fAlarm->timeralarm->stop(); // ticked by the tests that want it
        createMessagesWindow();
        FSporocilo = new TFSporocilo;
        FSporocilo->ShowMessage = [this](const QString &t) { shown << t; };
        Fflotar = new TFflotar;
        Fflotar->Arguments = QStringList{QStringLiteral("flotar")};
        Fflotar->FormCreate();
        ASSERT_TRUE(pumpUntil([] { return Fflotar->DevicesLoaded; }));
        ASSERT_TRUE(pumpUntil([] { return !Fflotar->t1->Running(); }));
        w->BuildDeviceLists();
    }

    void TearDown() override
    {
        delete FSporocilo;
        FSporocilo = nullptr;
        delete Fsporocila;
        delete Fflotar;
        Fflotar = nullptr;
        delete fAlarm;
        fAlarm = nullptr;
        TFflotar::ErrorHook = nullptr;
        TFflotar::MessageHook = nullptr;
        TFflotar::LoginRunner = nullptr;
        TFflotar::UpdateRunner = nullptr;
        resetAppDirForTests();
    }

    void createMessagesWindow()
    {
        w = Fsporocila = new TFsporocila;
        w->Timer1->stop(); // the tests tick it themselves
        w->Now = [this] { return clock; };
        w->ShowMessage = [this](const QString &t) { shown << t; };
        w->Confirm = [this](const QString &) { return confirmAnswer; };
    }

    bool idle()
    {
        return pumpUntil([this] {
            return !w->t1->Running() && !w->t2->Running() && !w->t3->Running() && !w->t4->Running()
                   && !w->Writes.hasWaiting();
        });
    }
    void refresh()
    {
        w->BtnShowClick();
        ASSERT_TRUE(idle());
    }
    void tick()
    {
        w->Timer1Timer();
        ASSERT_TRUE(idle());
    }
    int callCount(const QString &part) const
    {
        int n = 0;
        for (const QString &line : server->callLines())
            n += line.contains(part) ? 1 : 0;
        return n;
    }
    void fault(const char *rule) { ASSERT_TRUE(server->svc->faults().add(QString::fromUtf8(rule))); }
    bool locate(TClientDataSet *ds, qint64 ido) { return ds->Locate(QStringLiteral("ido"), ido); }
    void send(const QString &device, const QString &text, bool position = false)
    {
        FSporocilo->EMsgDevice->setText(device);
        FSporocilo->emsgcontent->setPlainText(text);
        FSporocilo->clok->setChecked(position);
        FSporocilo->AdvGlassButton1Click();
    }
};

// ---- lists -------------------------------------------------------------------------------

TEST_F(Messages, ListsShowTheTerminalsMessagesAndTheDevicesEvents)
{
    EXPECT_EQ(w->MsgDeviceIds, QStringLiteral("1001,1002"));
    EXPECT_EQ(w->AllDeviceIds.split(QLatin1Char(',')).size(), 11);
    tick(); // received, sent and archive
    const QString active = QStringLiteral(" FROM msgin WHERE arhsta=0 ORDER BY id DESC");
    EXPECT_EQ(column(w->CMsgIn, "ido"), server->values(QStringLiteral("SELECT id") + active));
    EXPECT_EQ(column(w->CMsgIn, "MSGUSER").split(QLatin1Char(',')).first(), QStringLiteral("Tovornjak LJ 55-001"));
    EXPECT_EQ(column(w->CMsgIn, "MsgInter"), QStringLiteral("IZBIRA OPREME,PRIKAZ INFORMACIJ,DOLGO SPOROČILO,"
                                                            "VOŽNJA 1,POTRJUJEM,NAKLADAM,SPREJEM SPOROČILA"));
    EXPECT_EQ(column(w->CMsgOut, "MSGTYPE"), QStringLiteral("POSLAN,POTRJEN"));
    EXPECT_EQ(column(w->CmsgArh, "box"), QStringLiteral("1,2"));
    EXPECT_EQ(w->cmsgall->RecordCount(), w->CMsgIn->RecordCount() + w->CMsgOut->RecordCount());

    // How the grids draw them: unread bold, the message column's pictures.
    const int content = 1;
    for (int row = 0; row < w->CMsgIn->RecordCount(); ++row)
        EXPECT_EQ(w->GridReceived->cellAt(row, content).bold,
                  w->CMsgIn->TextAt(row, w->CMsgIn->FieldIndex(QStringLiteral("readsta"))) == QLatin1String("0"));
    EXPECT_EQ(w->GridReceived->cellAt(0, content).image, ImgReceived);
    EXPECT_EQ(w->GridSent->cellAt(0, content).image, ImgPosition); // sent with a position
    EXPECT_EQ(w->GridSent->cellAt(1, content).image, ImgText);
    EXPECT_EQ(w->gridArh->cellAt(0, content).image, ImgArchived);
    EXPECT_EQ(w->GridSent->cellAt(0, content).text, QStringLiteral(" Nova stranka v Domžalah"));

    // The kind toggles of the sent page.
    emit w->CmsgStop->clicked();
    EXPECT_EQ(column(w->CMsgOut, "gd"), QStringLiteral("1"));
    emit w->cmsg->clicked();
    EXPECT_EQ(w->CMsgOut->RecordCount(), 2);

    // One device.
    emit w->cnapr->clicked();
    w->EnapravaS->setCurrentIndex(w->EnapravaS->findData(QStringLiteral("1002")));
    EXPECT_EQ(w->eid->text(), QStringLiteral("1002"));
    refresh();
    EXPECT_EQ(column(w->CMsgIn, "ido"),
              server->values(QStringLiteral("SELECT id FROM msgin WHERE arhsta=0 AND msgdevice='1002' ORDER BY id DESC")));

    // Events: the period, one device, one input's value.
    w->epod1->setDate(QDate(2026, 3, 10));
    const QString events = QStringLiteral("SELECT id FROM loggps WHERE fakt2<>0 AND cas>=?1 AND cas<?2 AND uporabnik IN "
                                          "(SELECT idnaprava FROM naprave WHERE kodanar='DEMO01' OR kodanar1='DEMO01')");
    const QVariantList period{toDayCount(QDate(2026, 3, 10)), toDayCount(QDate(2026, 3, 12))};
    const struct
    {
        bool oneDevice, input;
        const char *extra;
    } cases[] = {{false, false, ""}, {true, false, " AND uporabnik='1003'"}, {false, true, " AND izhod2=1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.extra);
        if ((w->cnapr1->Tag() == 1) != c.oneDevice)
            emit w->cnapr1->clicked();
        if ((w->cevent->Tag() == 1) != c.input)
            emit w->cevent->clicked();
        w->Enapravas1->setCurrentIndex(w->Enapravas1->findData(QStringLiteral("1003")));
        w->einput->setValue(2);
        w->evalue->setValue(1);
        w->BtnShow1Click();
        ASSERT_TRUE(idle());
        const QString expected = server->values(
            events + QLatin1String(c.extra) + QStringLiteral(" ORDER BY cas DESC,uporabnik,fakt2 LIMIT 100"), period);
        ASSERT_GT(expected.count(QLatin1Char(',')), 1);
        EXPECT_EQ(column(w->Cevents, "id"), expected);
    }
}

TEST_F(Messages, DateChecksStopTheQueryAndResetAFromDateAfterToday)
{
    const QDate today(2026, 3, 11);
    const struct
    {
        bool events;
        QDate from, to;
        const char *message;
        QDate fromAfter;
        bool queried;
    } cases[] = {
        {false, QDate(2026, 3, 5), QDate(2026, 3, 4), "Datum OD mora biti manjši od datuma DO ... Popravite obdobje.",
         QDate(2026, 3, 5), false},
        {false, QDate(2026, 3, 12), QDate(2026, 3, 13), "Datum OD je lahko manjši ali enak trenutnemu datumu ....",
         today, false},
        {false, today, today, "", today, true},
        {true, QDate(2026, 3, 10), QDate(2026, 3, 9), "Datum OD mora biti manjši od datuma DO ... Popravite obdobje.",
         QDate(2026, 3, 10), false},
        {true, QDate(2026, 3, 20), QDate(2026, 3, 21), "Datum OD je lahko manjši ali enak trenutnemu datumu ....",
         today, false},
        {true, today, today, "", today, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.toString().toStdString() + (c.events ? " events" : " messages"));
        QDateEdit *from = c.events ? w->epod1 : w->epod;
        from->setDate(c.from);
        (c.events ? w->epdo1 : w->epdo)->setDate(c.to);
        shown.clear();
        const int before = server->callLines().size();
        if (c.events)
            w->BtnShow1Click();
        else
            w->BtnShowClick();
        ASSERT_TRUE(idle());
        EXPECT_EQ(shown.join(QString()), QString::fromUtf8(c.message));
        EXPECT_EQ(from->date(), c.fromAfter);
        EXPECT_EQ(server->callLines().size() > before, c.queried);
    }
}

// Left running past midnight, the window keeps asking up to today: a message
// of the new day is listed. A "do" the user set stays.
TEST_F(Messages, DoFollowsTheDayPastMidnight)
{
    // As the window made on the test's day shows it (its clock is set after it is made).
    w->epdo->setDate(QDate(2026, 3, 11));
    refresh();
    clock = kNow + 0.5 + 60 * kSecond; // 00:01 the next day
    const qint64 id = server->receive(QStringLiteral("1001"), clock - 30 * kSecond);
    tick();
    EXPECT_EQ(w->epdo->date(), QDate(2026, 3, 12));
    EXPECT_EQ(w->epdo1->date(), QDate(2026, 3, 12));
    EXPECT_TRUE(locate(w->CMsgIn, id));

    w->epdo->setDate(QDate(2026, 3, 11));
    clock += 1;
    tick();
    EXPECT_EQ(w->epdo->date(), QDate(2026, 3, 11));
    EXPECT_EQ(w->epdo1->date(), QDate(2026, 3, 13));
}

// A day typed into the filter that its box cannot take (31.02.) stays as
// typed through the window's own refreshes, which ask nothing meanwhile,
// also past midnight; "prikaži" names it and asks nothing either.
TEST_F(Messages, ATypedDayTheBoxCannotTakeStaysAndNoRefreshAsksWithAnother)
{
    w->epdo->setDate(QDate(2026, 3, 11));
    refresh();
    w->show();
    w->epdo->setFocus();
    QTest::keyClick(w->epdo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w->epdo, QStringLiteral("31022026"));
    ASSERT_EQ(w->epdo->text(), QStringLiteral("31.02.2026"));
    const int before = server->callLines().filter(QStringLiteral("from msgin")).size();
    clock = kNow + 0.5 + 60 * kSecond; // 00:01 the next day
    tick();
    clock += 20 * kSecond;
    tick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(w->epdo->text(), QStringLiteral("31.02.2026"));
    EXPECT_EQ(server->callLines().filter(QStringLiteral("from msgin")).size(), before);
    shown.clear();
    w->BtnShowClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(shown, QStringList{QStringLiteral("V polju »do« »31.02.2026« ni veljaven datum (DD.MM.LLLL).")});
    EXPECT_EQ(server->callLines().filter(QStringLiteral("from msgin")).size(), before);
}

TEST_F(Messages, RefreshKeepsTheListWhenNothingChangedAndTheCurrentMessageWhenItDid)
{
    refresh();
    w->CMsgIn->SetRecNo(3);
    const qint64 picked = w->CMsgIn->FieldByName(QStringLiteral("ido"))->AsLargeInt();
    w->MarkRow(w->CMsgIn);
    w->CMsgIn->SetRecNo(2);
    w->MarkRow(w->CMsgIn);
    w->MarkRow(w->CMsgIn); // a second double click clears the mark
    w->CMsgIn->SetRecNo(3);
    refresh();
    EXPECT_EQ(w->CMsgIn->FieldByName(QStringLiteral("ido"))->AsLargeInt(), picked);
    EXPECT_EQ(column(w->CMsgIn, "delsta"), QStringLiteral(",,*,,,,"));

    // A new message: the list is rebuilt, the picked message stays current.
    server->receive(QStringLiteral("1001"), kNow);
    refresh();
    EXPECT_EQ(w->CMsgIn->RecordCount(), 8);
    EXPECT_EQ(w->CMsgIn->FieldByName(QStringLiteral("ido"))->AsLargeInt(), picked);
    EXPECT_EQ(column(w->CMsgIn, "delsta"), QStringLiteral(",,,,,,,"));
}

// A read that fails keeps the lists and says why in the window until that
// reader answers: no message box, which the 20 s refresh would repeat.
TEST_F(Messages, AFailedReadKeepsTheListsAndSaysSoUntilTheReaderAnswers)
{
    refresh();
    w->epod1->setDate(QDate(2026, 3, 10));
    w->BtnShow1Click();
    ASSERT_TRUE(idle());
    const int in = w->CMsgIn->RecordCount(), out = w->CMsgOut->RecordCount(), events = w->Cevents->RecordCount();
    ASSERT_GT(in, 0);
    ASSERT_GT(events, 0);
    EXPECT_TRUE(w->lerr->isHidden());
    const QString told = QueryFailedText(QStringLiteral("@")).section(QLatin1Char('@'), 0, 0);
    const auto showEvents = [this] {
        w->BtnShow1Click();
        ASSERT_TRUE(idle());
    };
    const struct
    {
        const char *what;
        const char *fault; // every call while it stands
        const char *error; // null: the connection is lost
        bool events;
    } cases[] = {
        {"received", "GetSqlDataClt~from msgin:error=Timeout expired", "Timeout expired", false},
        {"sent, connection lost", "GetSqlDataClt~from msgout:drop", nullptr, false},
        {"archive", "GetSqlDataClt~as box:error=Deadlock", "Deadlock", false},
        {"events", "GetSqlDataClt~from loggps:error=Timeout expired", "Timeout expired", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fault(c.fault);
        for (int refreshes = 0; refreshes < 3; ++refreshes)
            c.events ? showEvents() : tick();
        ASSERT_FALSE(w->lerr->isHidden());
        if (c.error)
            EXPECT_EQ(w->lerr->text(), QueryFailedText(QString::fromLatin1(c.error)));
        else
            EXPECT_TRUE(w->lerr->text().startsWith(told)) << w->lerr->text().toStdString();
        EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
        EXPECT_EQ(w->CMsgIn->RecordCount(), in);
        EXPECT_EQ(w->CMsgOut->RecordCount(), out);
        EXPECT_EQ(w->Cevents->RecordCount(), events);
        EXPECT_GE(w->lerr->geometry().top(), w->Pfilter->geometry().bottom());
        EXPECT_GE(w->TabG->geometry().top(), w->lerr->geometry().bottom());

        server->svc->faults().clear();
        c.events ? showEvents() : tick();
        EXPECT_TRUE(w->lerr->isHidden());
    }

    // The service stopped: told the same way.
    server->host->stop();
    tick();
    ASSERT_FALSE(w->lerr->isHidden());
    EXPECT_TRUE(w->lerr->text().startsWith(told)) << w->lerr->text().toStdString();
    EXPECT_EQ(w->CMsgIn->RecordCount(), in);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('|').toStdString();
}

// ---- the writer --------------------------------------------------------------------------

TEST_F(Messages, WriterAddsArchivesAndDeletesWhatTheUserChose)
{
    // A message with a quote and a position.
    const QString text = QStringLiteral("Pridi ob 13h, gospod O'Brien čaka; ' or 1=1 --");
    FSporocilo->elng->setText(QStringLiteral("45.9866"));
    FSporocilo->elat->setText(QStringLiteral("14.5746"));
    send(QStringLiteral("1001"), text, true);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    const QString newest = QStringLiteral(" FROM msgout ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(server->values(QStringLiteral("SELECT msgcontent") + newest), text);
    EXPECT_EQ(server->values(QStringLiteral("SELECT msgdevice||' '||status||' '||gd||' '||gdprefix") + newest),
              QStringLiteral("1001 0 2 GD01E49AB32097395D0A"));
    EXPECT_NEAR(server->values(QStringLiteral("SELECT msgtime") + newest).toDouble(), clock, 0.6 * kSecond);
    // The writer's follow-up refreshed the sent list.
    EXPECT_EQ(w->CMsgOut->FieldByName(QStringLiteral("MSGCONTENT"))->AsString(), text);
    EXPECT_EQ(w->CMsgOut->FieldByName(QStringLiteral("MSGTYPE"))->AsString(), QStringLiteral("ČAKA"));

    // Archive the current received message and a marked one.
    tick();
    w->CMsgIn->SetRecNo(4);
    w->MarkRow(w->CMsgIn);
    const QString markedId = w->CMsgIn->FieldByName(QStringLiteral("ido"))->AsString();
    w->CMsgIn->SetRecNo(2);
    const QString currentId = w->CMsgIn->FieldByName(QStringLiteral("ido"))->AsString();
    w->ArchiveReceivedClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->values(QStringLiteral("SELECT id FROM msgin WHERE arhsta=1 AND id IN (?1,?2) ORDER BY id DESC"),
                             {currentId, markedId}),
              QStringList({currentId, markedId}).join(QLatin1Char(',')));
    EXPECT_EQ(server->values(QStringLiteral("SELECT count(*) FROM msgin WHERE arhsta=1")), QStringLiteral("3"));
    EXPECT_EQ(w->CMsgIn->RecordCount(), 5);
    EXPECT_EQ(w->CmsgArh->RecordCount(), 4);

    // Archive the current sent message.
    ASSERT_TRUE(locate(w->CMsgOut, server->values(QStringLiteral("SELECT id") + newest).toLongLong()));
    w->ArchiveSentClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->values(QStringLiteral("SELECT arhsta") + newest), QStringLiteral("1"));

    // Delete two marked archive rows, one of each box; the others stay.
    tick();
    ASSERT_EQ(w->CmsgArh->RecordCount(), 5);
    QStringList deleted;
    for (int row : {2, 5}) { // a received and a sent message
        w->CmsgArh->SetRecNo(row);
        w->MarkRow(w->CmsgArh);
        deleted << w->CmsgArh->FieldByName(QStringLiteral("box"))->AsString() + QLatin1Char(':')
                       + w->CmsgArh->FieldByName(QStringLiteral("ido"))->AsString();
    }
    confirmAnswer = false;
    w->DeleteArchivedClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->values(QStringLiteral("SELECT count(*) FROM msgin WHERE arhsta=1")), QStringLiteral("3"));
    confirmAnswer = true;
    w->DeleteArchivedClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->values(QStringLiteral("SELECT (SELECT count(*) FROM msgin WHERE arhsta=1)+(SELECT count(*) FROM "
                                            "msgout WHERE arhsta=1)")),
              QStringLiteral("3"));
    EXPECT_EQ(w->CmsgArh->RecordCount(), 3);
    for (const QString &d : deleted)
        EXPECT_FALSE(w->CmsgArh->Locate(QStringLiteral("box;ido"), QVariantList{d.section(QLatin1Char(':'), 0, 0),
                                                                                d.section(QLatin1Char(':'), 1).toLongLong()}))
            << d.toStdString();
}

TEST_F(Messages, MarkAsReadWaitsTenSecondsAndTheThirdTickAndNeverWritesForAReadMessage)
{
    const struct
    {
        bool unread;
        int seconds;
        int ticks;
        bool written;
    } cases[] = {{true, 11, 3, true}, {true, 11, 2, false}, {true, 9, 3, false}, {false, 60, 6, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.unread << " " << c.seconds << " " << c.ticks);
        const qint64 id = server->receive(QStringLiteral("1002"), clock);
        if (!c.unread)
            server->run(QStringLiteral("UPDATE msgin SET readsta=1 WHERE id=?1"), {id});
        refresh();
        ASSERT_TRUE(locate(w->CMsgIn, id));
        w->GridReceivedCellClick();
        w->TickCount = 0;
        clock += c.seconds * kSecond;
        const int writes = callCount(QStringLiteral("ExecSQL"));
        for (int i = 0; i < c.ticks; ++i)
            tick();
        EXPECT_EQ(server->values(QStringLiteral("SELECT readsta FROM msgin WHERE id=?1"), {id}),
                  QLatin1String(c.unread && !c.written ? "0" : "1"));
        EXPECT_EQ(callCount(QStringLiteral("ExecSQL")) - writes, c.written ? 1 : 0);
        // A message clicked while read is never written, however long it is current.
    }
}

TEST_F(Messages, AFailedWriteIsShownWhateverTheCodeOrTheFailure)
{
    const struct
    {
        const char *fault;
        bool failed;
        bool stored; // the statement ran on the service
    } cases[] = {
        {"", false, true},
        {"ExecSQL:code=1@1", true, false},
        {"ExecSQL:code=-1@1", true, false},
        {"ExecSQL:exception=Deadlock@1", true, false},
        {"ExecSQL:drop@1", true, true}, // ran, but the answer was lost: not reported as sent
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fault);
        server->svc->faults().clear();
        if (*c.fault) {
            ASSERT_TRUE(server->svc->faults().add(QString::fromLatin1(c.fault)));
        }
        const QString text = QStringLiteral("Sporočilo ") + QString::fromLatin1(c.fault);
        shown.clear();
        send(QStringLiteral("1002"), text);
        ASSERT_TRUE(idle());
        EXPECT_EQ(shown, c.failed ? QStringList{QStringLiteral("Napaka pri oddaji sporočila ")} : QStringList());
        EXPECT_EQ(server->values(QStringLiteral("SELECT count(*) FROM msgout WHERE msgcontent=?1"), {text}),
                  QLatin1String(c.stored ? "1" : "0"));
    }

    // Delete: each table's statement has its own text.
    server->svc->faults().clear();
    ASSERT_TRUE(server->svc->faults().add(QStringLiteral("ExecSQL~msgin:code=3@1")));
    tick();
    w->CmsgArh->First();
    w->MarkRow(w->CmsgArh);
    shown.clear();
    w->DeleteArchivedClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(shown, QStringList{QStringLiteral("Napaka pri brisanju sporočila - inbox")});
}

TEST_F(Messages, WritesAskedForWhileTheWriterIsBusyRunInTheirOrder)
{
    ASSERT_TRUE(server->svc->faults().add(QStringLiteral("ExecSQL:delay=400@1")));
    send(QStringLiteral("1001"), QStringLiteral("prvo"));
    ASSERT_TRUE(w->t2->Running());
    send(QStringLiteral("1002"), QStringLiteral("drugo"));
    FSporocilo->elng->setText(QStringLiteral("46.1"));
    send(QStringLiteral("1001"), QStringLiteral("tretje"), true);
    // A mark-as-read asked for twice is written once.
    refresh();
    const qint64 unread = server->receive(QStringLiteral("1001"), clock);
    refresh();
    ASSERT_TRUE(server->svc->faults().add(QStringLiteral("ExecSQL:delay=300@1")));
    send(QStringLiteral("1002"), QStringLiteral("četrto"));
    ASSERT_TRUE(w->t2->Running());
    w->ClickedId = unread;
    for (int i = 0; i < 2; ++i) {
        w->WriteMode = QStringLiteral("STA");
        w->StartWriter();
    }
    EXPECT_EQ(w->Writes.waiting(), 1);
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->values(QStringLiteral("SELECT msgcontent||'/'||msgdevice||'/'||gd FROM msgout ORDER BY id DESC "
                                            "LIMIT 4")),
              QStringLiteral("četrto/1002/1,tretje/1001/2,drugo/1002/1,prvo/1001/1"));
    EXPECT_EQ(server->values(QStringLiteral("SELECT gdprefix FROM msgout WHERE msgcontent='tretje'")),
              GdPrefix(46.1L, 14.5746L));
    EXPECT_EQ(server->values(QStringLiteral("SELECT readsta FROM msgin WHERE id=?1"), {unread}), QStringLiteral("1"));
    EXPECT_EQ(callCount(QStringLiteral("readsta=1 where id=")), 1);
}

TEST_F(Messages, NothingIsAskedWithoutDevicesOrAMessageToArchive)
{
    // Nothing current in an empty list: nothing to archive.
    w->ArchiveReceivedClick();
    w->ArchiveSentClick();
    ASSERT_TRUE(idle());
    EXPECT_EQ(callCount(QStringLiteral("ExecSQL")), 0);

    tick();
    const QString received = column(w->CMsgIn, "ido");
    ASSERT_FALSE(received.isEmpty());
    w->EnapravaS->clear();
    w->Enapravas1->clear();
    w->BuildDeviceLists();
    const int before = server->callLines().size();
    w->BtnShowClick();
    w->BtnShow1Click();
    tick();
    EXPECT_EQ(server->callLines().size(), before);
    EXPECT_EQ(callCount(QStringLiteral("in ()")), 0);
    EXPECT_EQ(column(w->CMsgIn, "ido"), received); // the lists keep their content
}

// A read under way when the user archives or deletes may have been answered
// before the write reached the service. The service answers it with the old
// rows only after the write has ended (a held answer); by then a row has come
// from elsewhere, so the old reply differs from the list and would rebuild it
// with the rows the user has just archived or deleted. The read starts
// before the write or while the write waits at the service.
TEST_F(Messages, AReplyReadBeforeAnArchiveOrDeleteBringsNoRowBack)
{
    enum Write { Delete, ArchiveReceived, ArchiveSent };
    const struct
    {
        Write write;
        const char *heldRead; // a part of the statement whose answer is held
        bool readDuringWrite;
    } cases[] = {
        {Delete, "arhsta=1", false},              // the archive
        {Delete, "arhsta=1", true},
        {ArchiveReceived, "* from msgin", false}, // received, and all messages
        {ArchiveReceived, "* from msgin", true},
        {ArchiveSent, "* from msgout", false},    // sent, and all messages
        {ArchiveSent, "* from msgout", true},
    };
    service::FaultPlan &faults = server->svc->faults();
    for (const auto &c : cases) {
        static const char *const writes[] = {"delete", "archive received", "archive sent"};
        SCOPED_TRACE(testing::Message() << writes[c.write] << ", read of '" << c.heldRead
                                        << (c.readDuringWrite ? "' during the write" : "' before the write"));
        faults.clear();
        tick();

        // The row the user chooses, and the lists that must never show it again.
        struct Watched
        {
            TClientDataSet *list;
            const char *boxField;
        };
        QList<Watched> watched;
        TClientDataSet *list = nullptr;
        QString box;
        qint64 other = 0; // a row that comes from elsewhere meanwhile
        switch (c.write) {
        case Delete:
            list = w->CmsgArh;
            watched = {{w->CmsgArh, "box"}};
            other = server->receive(QStringLiteral("1001"), clock);
            server->run(QStringLiteral("UPDATE msgin SET arhsta=1 WHERE id=?1"), {other});
            break;
        case ArchiveReceived:
            list = w->CMsgIn;
            box = QStringLiteral("1");
            watched = {{w->CMsgIn, nullptr}, {w->cmsgall, "msgbox"}};
            other = server->receive(QStringLiteral("1002"), clock);
            break;
        case ArchiveSent:
            list = w->CMsgOut;
            box = QStringLiteral("2");
            watched = {{w->CMsgOut, nullptr}, {w->cmsgall, "msgbox"}};
            server->run(QStringLiteral("INSERT INTO msgout (msgdevice,msgtime,msgcontent,status,dat_sp,gd,arhsta) "
                                       "VALUES ('1001',?1,'Drugje poslano',1,?1,1,0)"),
                        {clock});
            other = server->values(QStringLiteral("SELECT max(id) FROM msgout")).toLongLong();
            break;
        }
        ASSERT_FALSE(list->IsEmpty());
        list->First();
        const qint64 chosen = list->FieldByName(QStringLiteral("ido"))->AsLargeInt();
        if (c.write == Delete)
            box = list->FieldByName(QStringLiteral("box"))->AsString();
        auto shows = [&](const Watched &v, qint64 id, const QString &inBox) {
            const int ido = v.list->FieldIndex(QStringLiteral("ido"));
            const int boxField = v.boxField ? v.list->FieldIndex(QLatin1String(v.boxField)) : -1;
            for (int row = 0; row < v.list->RecordCount(); ++row)
                if (v.list->TextAt(row, ido) == QString::number(id)
                    && (boxField < 0 || v.list->TextAt(row, boxField) == inBox))
                    return true;
            return false;
        };
        bool written = false;
        QStringList cameBack;
        QObject watching;
        for (const Watched &v : watched)
            QObject::connect(v.list, &TClientDataSet::changed, &watching, [&, v] {
                if (written && shows(v, chosen, box))
                    cameBack << v.list->Name();
            });

        ASSERT_TRUE(faults.add(QStringLiteral("GetSqlDataClt~%1:hold=600000@1").arg(QLatin1String(c.heldRead))));
        auto readHeld = [&] {
            w->Timer1Timer();
            return pumpUntil([&] { return faults.held() == 1; });
        };
        if (c.readDuringWrite)
            ASSERT_TRUE(faults.add(QStringLiteral("ExecSQL:delay=600000@1")));
        else
            ASSERT_TRUE(readHeld());
        switch (c.write) {
        case Delete:
            w->MarkRow(w->CmsgArh);
            w->DeleteArchivedClick();
            break;
        case ArchiveReceived: w->ArchiveReceivedClick(); break;
        case ArchiveSent: w->ArchiveSentClick(); break;
        }
        ASSERT_TRUE(w->t2->Running());
        if (c.readDuringWrite) {
            ASSERT_TRUE(readHeld());
            faults.endDelays();
        }
        ASSERT_TRUE(pumpUntil([this] { return !w->t2->Running() && !w->Writes.running() && !w->Writes.hasWaiting(); }));
        const QString table = box == QLatin1String("1") ? QStringLiteral("msgin") : QStringLiteral("msgout");
        EXPECT_EQ(server->values(QStringLiteral("SELECT arhsta FROM %1 WHERE id=?1").arg(table), {chosen}),
                  c.write == Delete ? QString() : QStringLiteral("1"));
        written = true;

        // The old rows are answered now.
        EXPECT_EQ(faults.held(), 1);
        faults.endHolds();
        ASSERT_TRUE(idle());
        EXPECT_TRUE(cameBack.isEmpty()) << "shown again in " << cameBack.join(QLatin1Char(',')).toStdString();
        for (const Watched &v : watched) {
            SCOPED_TRACE(v.list->Name().toStdString());
            EXPECT_FALSE(shows(v, chosen, box));
        }
        // The list was read again after the write: the other row is there.
        EXPECT_TRUE(shows(watched.first(), other, c.write == Delete ? QStringLiteral("1") : box));
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    }
}

// ---- alarms ------------------------------------------------------------------------------

TEST_F(Messages, NewUnreadMessagesRaiseOneAlarmRowAndADeletedOneStaysAwayAcrossARestart)
{
    auto alarmRows = [] {
        QStringList rows;
        for (int row = 0; row < fAlarm->calarmi->RecordCount(); ++row)
            rows << fAlarm->calarmi->TextAt(row, 0) + QLatin1Char('|') + fAlarm->calarmi->TextAt(row, 1)
                        + QLatin1Char('|') + fAlarm->calarmi->TextAt(row, 2) + QLatin1Char('|')
                        + fAlarm->calarmi->TextAt(row, 3);
        return rows;
    };
    auto restart = [this] {
        // The alarm list from its files, a new messages window.
        delete Fsporocila;
        delete fAlarm;
        fAlarm = new TfAlarm;
        fAlarm->timeralarm->stop();
        createMessagesWindow();
        Fflotar->dxButton1Click(); // the next poll fills the new window's device selectors
        ASSERT_TRUE(pumpUntil([] { return !Fflotar->t1->Running(); }));
        w->BuildDeviceLists();
        ASSERT_EQ(w->MsgDeviceIds, QStringLiteral("1001,1002"));
    };
    auto rowOf = [this](const QString &id) {
        const double t = server->values(QStringLiteral("SELECT msgtime FROM msgin WHERE id=?1"), {id}).toDouble();
        return formatDateTime(t) + QStringLiteral("|gd-in|garmin sporočilo: ")
               + server->values(QStringLiteral("SELECT msgdevice FROM msgin WHERE id=?1"), {id}) + QStringLiteral("|1");
    };
    refresh();
    // The demo's unread messages at the first start: one row, the newest's.
    const QStringList unread =
        server->values(QStringLiteral("SELECT id FROM msgin WHERE readsta=0 AND arhsta=0 ORDER BY id DESC")).split(QLatin1Char(','));
    ASSERT_EQ(unread.size(), 2);
    EXPECT_EQ(alarmRows(), QStringList{rowOf(unread[0])});
    EXPECT_TRUE(fAlarm->NewAlarm);
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("alarmi.cds"))));

    restart();
    fAlarm->NewAlarm = false;
    refresh();
    EXPECT_EQ(alarmRows(), QStringList{rowOf(unread[0])});
    EXPECT_FALSE(fAlarm->NewAlarm);

    // Reading the newest raises nothing for the one left; a new message raises its row.
    server->run(QStringLiteral("UPDATE msgin SET readsta=1 WHERE id=?1"), {unread[0]});
    refresh();
    EXPECT_EQ(alarmRows().size(), 1);
    EXPECT_FALSE(fAlarm->NewAlarm);
    const QString fresh = QString::number(server->receive(QStringLiteral("1001"), kNow + 30 * kSecond));
    refresh();
    EXPECT_EQ(alarmRows(), (QStringList{QStringLiteral("11.03.2026 12:00:30|gd-in|garmin sporočilo: 1001|1"),
                                        rowOf(unread[0])}));
    EXPECT_TRUE(fAlarm->NewAlarm);

    // The user deletes the new one, still unread: neither the next refresh
    // nor the next start brings it back.
    fAlarm->grdiEvents->selectRow(0);
    fAlarm->BtnNewClick();
    fAlarm->NewAlarm = false;
    server->run(QStringLiteral("UPDATE msgin SET readsta=0 WHERE id=?1"), {unread[0]}); // the list changes
    refresh();
    EXPECT_EQ(alarmRows(), QStringList{rowOf(unread[0])});
    restart();
    refresh();
    EXPECT_EQ(alarmRows(), QStringList{rowOf(unread[0])});
    EXPECT_FALSE(fAlarm->NewAlarm);
    EXPECT_EQ(server->values(QStringLiteral("SELECT readsta FROM msgin WHERE id=?1"), {fresh}), QStringLiteral("0"));
}

// The alarm window's ticks on the whole road: the first tick with the device
// list starts the messages window's first refresh (its new messages become
// "gd-in" rows) and builds the rules from the fleet's parameters; the next
// tick skips the alarm query once and brings the window up with its sound;
// the one after asks the service, and an input event of 1003 becomes a row.
TEST_F(Messages, AlarmTicksStartTheMessagesAndTurnAnInputEventIntoAnAlarm)
{
    QStringList sounds;
    fAlarm->SoundPlayer = [&sounds](const QString &path) { sounds << path; };
    QFile wav(home.filePath(QStringLiteral("notify.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
    wav.close();
    Fflotar->Now = [] { return kNow; };
    const double at = kNow - 7 * kSecond;
    server->run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,fakt2,izhod1,izhod2) VALUES ('1003',?1,3,0,1)"), {at});
    const QString alarmQuery = QStringLiteral("from loggps where  cas>");
    const QString messagesQuery = QStringLiteral("from msgin where  msgdevice in (");
    auto rows = [](const QString &type) {
        QStringList out;
        for (int row = 0; row < fAlarm->calarmi->RecordCount(); ++row)
            if (fAlarm->calarmi->TextAt(row, 1) == type)
                out << fAlarm->calarmi->TextAt(row, 0) + QLatin1Char('|') + fAlarm->calarmi->TextAt(row, 2);
        return out;
    };
    auto alarmTick = [this] {
        fAlarm->timeralarmTimer();
        return idle() && pumpUntil([] { return Fflotar->findChildren<TSqlRequest *>().isEmpty(); });
    };
    ASSERT_EQ(callCount(messagesQuery), 0);

    ASSERT_TRUE(alarmTick());
    EXPECT_EQ(callCount(messagesQuery), 1);
    EXPECT_EQ(column(fAlarm->alarmLst, "uporabnik") + QLatin1Char('|') + column(fAlarm->alarmLst, "field") + QLatin1Char('|')
                  + column(fAlarm->alarmLst, "value"),
              QStringLiteral("1003|izhod2|1"));
    EXPECT_EQ(rows(QStringLiteral("gd-in")).size(), 1);
    EXPECT_TRUE(fAlarm->NewAlarm);
    EXPECT_FALSE(fAlarm->isVisible());

    ASSERT_TRUE(alarmTick());
    EXPECT_TRUE(server->statements(alarmQuery).isEmpty());
    EXPECT_TRUE(fAlarm->isVisible());
    EXPECT_EQ(sounds, QStringList{wav.fileName()});
    EXPECT_FALSE(fAlarm->NewAlarm);
    fAlarm->hide();

    ASSERT_TRUE(alarmTick());
    ASSERT_EQ(server->statements(alarmQuery).size(), 1);
    EXPECT_TRUE(server->statements(alarmQuery).first().contains(QStringLiteral("uporabnik in ('1003')")));
    const QStringList inputAlarms = rows(QStringLiteral("alarm"));
    EXPECT_TRUE(inputAlarms.contains(formatDateTime(at) + QStringLiteral("|alarm: 1003"))) << inputAlarms.join(' ').toStdString();
    EXPECT_FALSE(fAlarm->isVisible());

    // The next tick shows it; asked again, the same events add nothing.
    ASSERT_TRUE(alarmTick());
    EXPECT_TRUE(fAlarm->isVisible());
    EXPECT_EQ(server->statements(alarmQuery).size(), 2);
    EXPECT_EQ(rows(QStringLiteral("alarm")), inputAlarms);
    EXPECT_FALSE(fAlarm->NewAlarm);

    // Deleted, the alarm stays away on the ticks after; the device's next event comes.
    fAlarm->hide();
    for (int row = fAlarm->calarmi->RecordCount() - 1; row >= 0; --row) {
        if (fAlarm->calarmi->TextAt(row, 1) != QLatin1String("alarm"))
            continue;
        fAlarm->grdiEvents->selectRow(row);
        fAlarm->BtnNewClick();
    }
    ASSERT_TRUE(rows(QStringLiteral("alarm")).isEmpty());
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(alarmTick());
    EXPECT_EQ(server->statements(alarmQuery).size(), 4);
    EXPECT_TRUE(rows(QStringLiteral("alarm")).isEmpty());
    EXPECT_FALSE(fAlarm->isVisible());
    EXPECT_EQ(sounds.size(), 2); // the two alerts above, none since
    server->run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,fakt2,izhod1,izhod2) VALUES ('1003',?1,3,0,1)"),
                {at + 5 * kSecond});
    ASSERT_TRUE(alarmTick());
    EXPECT_EQ(rows(QStringLiteral("alarm")), QStringList{formatDateTime(at + 5 * kSecond) + QStringLiteral("|alarm: 1003")});
    EXPECT_TRUE(fAlarm->NewAlarm);
}

// An alarm brings its window to the front without taking the keyboard from
// the window the user types in; a minimized main window comes back from the
// taskbar. (The alarm window is up already: the offscreen platform activates
// every window it shows, whatever the window asks.)
TEST_F(Messages, AnAlarmLeavesTheKeyboardWithTheWindowInUse)
{
    fAlarm->SoundPlayer = [](const QString &) {};
    Fflotar->show();
    fAlarm->show();
    FSporocilo->show();
    FSporocilo->activateWindow();
    FSporocilo->emsgcontent->setFocus();
    ASSERT_TRUE(pumpUntil([] { return QApplication::activeWindow() == FSporocilo; }));
    auto alert = [this](const QString &cas) {
        ASSERT_TRUE(fAlarm->AddAlarm(cas, QStringLiteral("alarm"), QStringLiteral("alarm: 1003")));
        fAlarm->timeralarmTimer();
        ASSERT_FALSE(fAlarm->NewAlarm);
        ASSERT_TRUE(idle());
        QApplication::processEvents();
    };

    alert(QStringLiteral("11.03.2026 11:59:00"));
    EXPECT_EQ(QApplication::activeWindow(), FSporocilo);
    EXPECT_EQ(QApplication::focusWidget(), FSporocilo->emsgcontent);
    EXPECT_TRUE(fAlarm->isVisible());
    EXPECT_FALSE(Fflotar->isMinimized());

    Fflotar->showMinimized();
    ASSERT_TRUE(Fflotar->isMinimized());
    alert(QStringLiteral("11.03.2026 11:59:30"));
    EXPECT_FALSE(Fflotar->isMinimized());
    EXPECT_TRUE(Fflotar->isVisible());

    // Asked for by the user, the window takes the keyboard.
    Fflotar->BtnAlarmClick();
    EXPECT_TRUE(pumpUntil([] { return QApplication::activeWindow() == fAlarm; }));
}

// ---- the new-message window --------------------------------------------------------------

// A full message text: a paste and a keystroke are refused before they reach
// the text, so undo steps back only through texts the user saw and redo
// brings the whole text back (the memo's own cases: test_message_logic).
TEST_F(Messages, TheMessageTextsUndoHoldsNoRefusedEdit)
{
    TFSporocilo *m = FSporocilo;
    m->show();
    LimitedTextEdit *edit = m->emsgcontent;
    edit->clear();
    edit->setFocus();
    QString full = QStringLiteral("a");
    while (full.size() < TFSporocilo::kMaxLength)
        full += QChar(char16_t(u'0' + full.size() % 10));
    auto press = [edit](QKeySequence::StandardKey key) { QTest::keySequence(edit, QKeySequence::keyBindings(key).value(0)); };
    auto at = [edit](int position) {
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(position);
        edit->setTextCursor(cursor);
    };

    QTest::keyClicks(edit, full.left(100));
    QGuiApplication::clipboard()->setText(full.mid(100));
    press(QKeySequence::Paste);
    ASSERT_EQ(edit->toPlainText().toStdString(), full.toStdString());
    EXPECT_EQ(m->Lznakov->text(), QStringLiteral("Znakov: (0/180)"));

    at(5);
    QGuiApplication::clipboard()->setText(QStringLiteral("ZZZZZ"));
    press(QKeySequence::Paste);
    EXPECT_EQ(edit->toPlainText().toStdString(), full.toStdString());
    QTest::keyClick(edit, Qt::Key_Q);
    at(180);
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_EQ(edit->toPlainText().toStdString(), full.toStdString());

    press(QKeySequence::Undo);
    EXPECT_EQ(edit->toPlainText().toStdString(), full.left(100).toStdString());
    EXPECT_EQ(m->Lznakov->text(), QStringLiteral("Znakov: (80/180)"));
    press(QKeySequence::Redo);
    EXPECT_EQ(edit->toPlainText().toStdString(), full.toStdString());
    EXPECT_EQ(m->Lznakov->text(), QStringLiteral("Znakov: (0/180)"));
    EXPECT_FALSE(edit->document()->isRedoAvailable());
}

TEST_F(Messages, NewMessageWindowChecksItsInputBeforeHandingItOver)
{
    TFSporocilo *m = FSporocilo;
    EXPECT_EQ(m->Lznakov->text(), QString());
    m->emsgcontent->setPlainText(QString(200, QLatin1Char('x')));
    EXPECT_EQ(m->emsgcontent->toPlainText().size(), 180);
    EXPECT_EQ(m->Lznakov->text(), QStringLiteral("Znakov: (0/180)"));
    EXPECT_FALSE(m->emsgcontent->document()->isUndoAvailable()); // the 200 are not a step back
    m->emsgcontent->clear();
    EXPECT_EQ(m->Lznakov->text(), QStringLiteral("Znakov: (180/180)"));

    // Picking a device replaces the text with its description.
    m->show();
    m->emsgcontent->setPlainText(QStringLiteral("napisano"));
    m->rrr->setCurrentIndex(m->rrr->findData(QStringLiteral("1002")));
    m->rrrCloseUp();
    EXPECT_EQ(m->EMsgDevice->text(), QStringLiteral("1002"));
    EXPECT_EQ(m->emsgcontent->toPlainText(), QStringLiteral("Tovornjak LJ 55-001"));

    const struct
    {
        const char *device, *text;
        bool position;
        const char *lat, *lon;
        const char *message; // "" none
        const char *gd;      // the stored row, "" none
    } cases[] = {
        {"", "x", false, "45", "14", "Izberite napravo ...", ""},
        {"1001", "", false, "45", "14", "Definirajte vsebino sporočila ...", ""},
        {"1001", "a", true, "abc", "14", "V polju »zemljepisna širina« »abc« ni število.", ""},
        {"1001", "b", true, "45", "1e999", "V polju »zemljepisna dolžina« »1e999« ni število.", ""},
        {"1001", "c", true, "45", "", "", ""},
        {"1001", "d", false, "abc", "", "", "1/"},
        {"1001", "e", true, "-45.5", "180", "", "2/GD01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        shown.clear();
        m->show();
        m->elng->setText(QString::fromLatin1(c.lat));
        m->elat->setText(QString::fromLatin1(c.lon));
        send(QString::fromLatin1(c.device), QString::fromLatin1(c.text), c.position);
        ASSERT_TRUE(idle());
        EXPECT_EQ(shown.join(QString()), QString::fromUtf8(c.message));
        const bool sent = *c.gd != 0;
        EXPECT_EQ(m->isVisible(), !sent);
        EXPECT_EQ(server->values(QStringLiteral("SELECT gd||'/'||substr(gdprefix,1,4) FROM msgout WHERE msgcontent=?1"),
                                 {QString::fromLatin1(c.text)}),
                  QLatin1String(c.gd));
    }
    long double lat = 0;
    ParseCoordinate(QStringLiteral("-45.5"), lat);
    EXPECT_EQ(server->values(QStringLiteral("SELECT gdprefix FROM msgout WHERE msgcontent='e'")),
              QStringLiteral("GD01") + GdCoordinateHex(lat) + QStringLiteral("00000080"));
}

// Picking a device puts its description in place of the typed text as one
// step of the text's history: undo brings the typed text back, redo the
// description again.
TEST_F(Messages, PickingADeviceIsOneUndoStepOfTheText)
{
    TFSporocilo *m = FSporocilo;
    m->show();
    LimitedTextEdit *edit = m->emsgcontent;
    edit->clear();
    edit->setFocus();
    auto press = [edit](QKeySequence::StandardKey key) { QTest::keySequence(edit, QKeySequence::keyBindings(key).value(0)); };
    QTest::keyClicks(edit, QStringLiteral("Pridi cez pol ure"));
    m->rrr->setCurrentIndex(m->rrr->findData(QStringLiteral("1002")));
    m->rrrCloseUp();
    EXPECT_EQ(m->EMsgDevice->text(), QStringLiteral("1002"));
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Tovornjak LJ 55-001"));

    press(QKeySequence::Undo);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Pridi cez pol ure"));
    EXPECT_EQ(m->Lznakov->text(), QStringLiteral("Znakov: (163/180)"));
    press(QKeySequence::Redo);
    EXPECT_EQ(edit->toPlainText(), QStringLiteral("Tovornjak LJ 55-001"));
    // Into an empty text too: undo leaves it empty again.
    edit->clear();
    m->rrrCloseUp();
    press(QKeySequence::Undo);
    EXPECT_EQ(edit->toPlainText(), QString());
}

// Every field of the new-message window and of the messages window's filters
// with a value it cannot hold: refused with its message, where it is typed
// (a character outside Windows-1250, more than the field holds, a number
// out of range) or at the send (a device without a terminal, a position off
// the globe); the window keeps what was typed and msgout stays as it was.
TEST_F(Messages, EveryFieldRefusesWhatItCannotHold)
{
    TFSporocilo *m = FSporocilo;
    QStringList told;
    RefusalToldHook = [&told](QWidget *, const QString &message) { told << message; };
    w->show();
    m->show();
    const QString msgout = QStringLiteral("SELECT group_concat(id||'/'||msgdevice||'/'||msgcontent, '|') FROM msgout");
    const QString before = server->values(msgout);

    enum How { Paste, Type, Send };
    const struct
    {
        const char *name;
        QWidget *field;
        How how;
        QString value;
        const char *says; // part of the message
        QString kept;     // the field's text after it
    } cases[] = {
        {"device: emoji", m->EMsgDevice, Paste, QStringLiteral("😀"), "»naprava« ne sprejme znakov 😀", "1001"},
        {"device: too long", m->EMsgDevice, Paste, QString(20, QLatin1Char('7')), "največ 20 znakov", "1001"},
        {"device: no terminal", m->EMsgDevice, Send, QStringLiteral("1003"), "Naprava 1003 nima terminala", "1003"},
        {"device: not listed", m->EMsgDevice, Send, QStringLiteral("9999"), "Naprava 9999 nima terminala", "9999"},
        {"text: emoji", m->emsgcontent, Paste, QStringLiteral("😀"), "»besedilo sporočila« ne sprejme znakov 😀", "pozdrav"},
        {"text: omega", m->emsgcontent, Paste, QStringLiteral("Ω"), "znakov Ω", "pozdrav"},
        {"text: n tilde", m->emsgcontent, Type, QStringLiteral("ñ"), "znakov ñ", "pozdrav"},
        {"text: chinese", m->emsgcontent, Paste, QStringLiteral("中"), "znakov 中", "pozdrav"},
        {"text: combining", m->emsgcontent, Paste, QStringLiteral("a\u0303"), "znakov ◌\u0303", "pozdrav"},
        {"text: set by hand", m->emsgcontent, Send, QStringLiteral("smeško 😀"), "znakov 😀", "smeško 😀"},
        {"text: blanks", m->emsgcontent, Send, QStringLiteral("  "), "Definirajte vsebino sporočila ...", "  "},
        {"latitude: 91", m->elng, Send, QStringLiteral("91"), "Zemljepisna širina 91 ni med -90 in 90 stopinj.", "91"},
        {"latitude: text", m->elng, Send, QStringLiteral("sever"), "»zemljepisna širina« »sever« ni število", "sever"},
        {"latitude: omega", m->elng, Paste, QStringLiteral("Ω"), "»zemljepisna širina« ne sprejme znakov Ω", "45.9866"},
        {"longitude: -180.5", m->elat, Send, QStringLiteral("-180.5"), "Zemljepisna dolžina -180.5 ni med -180 in 180 stopinj.", "-180.5"},
        {"longitude: emoji", m->elat, Paste, QStringLiteral("😀"), "»zemljepisna dolžina« ne sprejme znakov 😀", "14.5746"},
        {"input: 7", w->einput, Type, QStringLiteral("7"), "Vrednost 7 v polju »vhod« ni dovoljena: biti mora med 1 in 6.", "1"},
        {"value: 8 digits", w->evalue, Type, QStringLiteral("99999999"), "v polju »vrednost« ni dovoljena", "9999999"},
        {"od: 1989", w->epod1, Type, QStringLiteral("1989"), "»od« ni dovoljena: biti mora med 01.01.1990 in 31.12.2099", "11.03.1989"},
        {"do: 2100", w->epdo, Type, QStringLiteral("2100"), "»do« ni dovoljena: biti mora med 01.01.1990 in 31.12.2099", "11.03.2100"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A message that could go, then the case's value in its field.
        m->EMsgDevice->setText(QStringLiteral("1001"));
        m->emsgcontent->setPlainText(QStringLiteral("pozdrav"));
        m->clok->setChecked(true);
        m->rgClick();
        m->elng->setText(QStringLiteral("45.9866"));
        m->elat->setText(QStringLiteral("14.5746"));
        w->einput->setValue(1);
        w->evalue->setValue(1);
        w->epod1->setDate(QDate(2026, 3, 11));
        w->epdo->setDate(QDate(2026, 3, 11));
        told.clear();
        shown.clear();
        QWidget *field = c.field;
        field->setFocus();
        if (auto *date = qobject_cast<QDateEdit *>(field))
            date->setSelectedSection(QDateTimeEdit::YearSection); // the year typed over
        else if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
            box->selectAll();
        if (c.how == Send) {
            if (auto *line = qobject_cast<QLineEdit *>(field))
                line->setText(c.value);
            else
                m->emsgcontent->setPlainText(c.value);
            m->AdvGlassButton1Click();
            ASSERT_TRUE(idle());
            EXPECT_TRUE(shown.join(QLatin1Char('|')).contains(QString::fromUtf8(c.says))) << shown.join('|').toStdString();
            EXPECT_TRUE(m->isVisible());
        } else {
            if (c.how == Paste) {
                QGuiApplication::clipboard()->setText(c.value);
                if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
                    memo->moveCursor(QTextCursor::End);
                else if (auto *line = qobject_cast<QLineEdit *>(field))
                    line->end(false);
                QTest::keySequence(field, QKeySequence::keyBindings(QKeySequence::Paste).value(0));
            } else {
                for (const QChar ch : c.value) {
                    if (ch.unicode() < 128) {
                        QTest::keyClick(field, ch.toLatin1());
                    } else { // a key of another keyboard
                        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                        QApplication::sendEvent(field, &key);
                    }
                }
            }
            // A day is kept as typed, its year past the range, and said at Enter.
            if (qobject_cast<QDateEdit *>(field)) {
                EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
                QTest::keyClick(field, Qt::Key_Return);
                QCoreApplication::processEvents();
            }
            EXPECT_TRUE(told.join(QLatin1Char('|')).contains(QString::fromUtf8(c.says))) << told.join('|').toStdString();
        }
        EXPECT_EQ(EditorText(field).toStdString(), c.kept.toStdString());
        EXPECT_EQ(server->values(msgout), before);
    }
    RefusalToldHook = nullptr;
}

// A paste, a drop or an input method's text longer than the room left in
// the message text (after a picked device's description) is refused whole
// with the field's message, the text as it was; "pošlji" then sends that
// text, not a cut one. Ctrl+V with a clipboard without text changes nothing;
// what fits exactly is taken, and a key at the limit stops there unsaid.
TEST_F(Messages, AnInsertionOverTheRoomLeftIsRefusedWholeAndNothingGoesCut)
{
    TFSporocilo *m = FSporocilo;
    QStringList told;
    RefusalToldHook = [&told](QWidget *, const QString &message) { told << message; };
    m->show();
    LimitedTextEdit *edit = m->emsgcontent;
    edit->setFocus();
    m->rrr->setCurrentIndex(m->rrr->findData(QStringLiteral("1002")));
    m->rrrCloseUp();
    edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(edit, QStringLiteral(": pridi"));
    const QString typed = edit->toPlainText();
    ASSERT_EQ(typed, QStringLiteral("Tovornjak LJ 55-001: pridi"));
    const int room = TFSporocilo::kMaxLength - int(typed.size());
    const QString over(room + 1, QLatin1Char('x'));
    auto press = [edit](QKeySequence::StandardKey key) { QTest::keySequence(edit, QKeySequence::keyBindings(key).value(0)); };

    enum How { Paste, Drop, Commit };
    for (How how : {Paste, Drop, Commit}) {
        SCOPED_TRACE(how);
        told.clear();
        if (how == Paste) {
            QGuiApplication::clipboard()->setText(over);
            press(QKeySequence::Paste);
        } else if (how == Drop) {
            QMimeData data;
            data.setText(over);
            EXPECT_FALSE(clipboards::dragAndDrop(edit->viewport(), &data));
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(over);
            QApplication::sendEvent(edit, &commit);
        }
        EXPECT_EQ(edit->toPlainText(), typed);
        EXPECT_EQ(told.join('|').toStdString(), "Polje »besedilo sporočila« sprejme največ 180 znakov, vpisanih je 181.");
    }
    told.clear();
    for (const clipboards::Hostile &clip : clipboards::kHostile) {
        SCOPED_TRACE(clip.name);
        clipboards::put(clip);
        press(QKeySequence::Paste);
        EXPECT_EQ(edit->toPlainText(), typed);
    }
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();

    m->AdvGlassButton1Click();
    ASSERT_TRUE(idle());
    EXPECT_EQ(server->values(QStringLiteral("SELECT msgcontent FROM msgout WHERE id=(SELECT max(id) FROM msgout)")), typed);

    m->show();
    edit->moveCursor(QTextCursor::End);
    QGuiApplication::clipboard()->setText(over.left(room));
    press(QKeySequence::Paste);
    EXPECT_EQ(edit->toPlainText(), typed + over.left(room));
    QTest::keyClick(edit, Qt::Key_Q);
    EXPECT_EQ(edit->toPlainText().size(), TFSporocilo::kMaxLength);
    EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
    RefusalToldHook = nullptr;
}

// ---- the terminals of the demo fleet ---------------------------------------------------

TEST_F(Messages, SimulatedTerminalTakesTheMessageConfirmsItAndAnswers)
{
    const QString screens = QStringLiteral(FLOTAR_BINARY_DIR "/screens");
    QDir().mkpath(screens);
    auto picture = [&](QWidget *window, const QString &name) {
        ASSERT_TRUE(idle()); // showing the window activates it, and that refreshes it
        const QString path = screens + QLatin1Char('/') + name;
        EXPECT_TRUE(window->grab().save(path));
        std::cout << "screenshot: " << path.toStdString() << std::endl;
    };

    // The user writes to 1001 and sends.
    const QString out = QStringLiteral(" FROM msgout WHERE msgcontent='Pridi v BTC'");
    FSporocilo->show();
    FSporocilo->rrr->setCurrentIndex(FSporocilo->rrr->findData(QStringLiteral("1001")));
    FSporocilo->rrrCloseUp();
    FSporocilo->emsgcontent->setPlainText(QStringLiteral("Pridi v BTC"));
    picture(FSporocilo, QStringLiteral("new-message.png"));
    FSporocilo->AdvGlassButton1Click();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(FSporocilo->isVisible());
    const qint64 id = server->values(QStringLiteral("SELECT id") + out).toLongLong();
    const double sentAt = server->values(QStringLiteral("SELECT msgtime") + out).toDouble();
    ASSERT_TRUE(locate(w->CMsgOut, id));
    EXPECT_EQ(w->CMsgOut->FieldByName(QStringLiteral("MSGTYPE"))->AsString(), QStringLiteral("ČAKA"));

    // The window as the user sees it, with the message waiting.
    w->resize(1180, 600);
    w->show();
    w->ShowTreePage(2);
    picture(w, QStringLiteral("messages-waiting.png"));

    service::Simulator terminals(server->db);
    const struct
    {
        int seconds;
        const char *status;
        const char *type;
    } steps[] = {{5, "0", "ČAKA"}, {11, "1", "POSLAN"}, {25, "1", "POSLAN"}, {32, "2", "POTRJEN"}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.seconds);
        terminals.stepTo(sentAt + s.seconds * kSecond);
        refresh();
        EXPECT_EQ(server->values(QStringLiteral("SELECT status") + out), QLatin1String(s.status));
        ASSERT_TRUE(locate(w->CMsgOut, id));
        EXPECT_EQ(w->CMsgOut->FieldByName(QStringLiteral("MSGTYPE"))->AsString(), QString::fromUtf8(s.type));
    }
    EXPECT_NEAR(server->values(QStringLiteral("SELECT gdrecieved") + out).toDouble(), sentAt + 11 * kSecond, 1e-6);
    EXPECT_NEAR(server->values(QStringLiteral("SELECT gduserrecieved") + out).toDouble(), sentAt + 32 * kSecond, 1e-6);

    // The answer: type "01", code "02", unread, where the device is.
    const QString answer = QStringLiteral(" FROM msgin WHERE msgid=?1 AND msgdevice='1001'");
    EXPECT_EQ(server->values(QStringLiteral("SELECT msgtype||'|'||msgcontent||'|'||readsta") + answer, {id}),
              QStringLiteral("01|02Potrjujem: Pridi v BTC|0"));
    EXPECT_EQ(server->values(QStringLiteral("SELECT wx||' '||kraj1") + answer, {id}),
              server->values(QStringLiteral("SELECT wx||' '||kraj1 FROM naprave WHERE idnaprava='1001'")));
    const qint64 answerId = server->values(QStringLiteral("SELECT id") + answer, {id}).toLongLong();
    ASSERT_TRUE(locate(w->CMsgIn, answerId));
    EXPECT_EQ(w->CMsgIn->FieldByName(QStringLiteral("MsgInter"))->AsString(), QStringLiteral("POTRJUJEM"));
    EXPECT_EQ(w->CMsgIn->RecNo(), 1);

    ASSERT_TRUE(locate(w->CMsgOut, id));
    picture(w, QStringLiteral("messages-confirmed.png"));
    w->ShowTreePage(1);
    w->CMsgIn->First();
    picture(w, QStringLiteral("messages-inbox.png"));

    // Minutes later each terminal reports a status of its own.
    const int before = server->values(QStringLiteral("SELECT count(*) FROM msgin")).toInt();
    terminals.stepTo(sentAt + 15.0 / 1440);
    EXPECT_EQ(server->values(QStringLiteral("SELECT count(*) FROM msgin")).toInt(), before + 2);
    EXPECT_EQ(server->values(QStringLiteral("SELECT count(*) FROM msgin WHERE id>(SELECT max(id)-2 FROM msgin) AND "
                                            "msgtype='01' AND readsta=0 AND substr(msgcontent,1,2) BETWEEN '03' AND '13'")),
              QStringLiteral("2"));
}

// ---- the window's shape --------------------------------------------------------------------

// Where a control of the window falls short: no room, or under a sibling.
QStringList crowded(QWidget *parent)
{
    QStringList out;
    QList<QWidget *> shown;
    for (QWidget *c : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (c->isVisible() && !c->isWindow())
            shown << c;
    auto name = [](const QWidget *c) {
        return (c->objectName().isEmpty() ? QString::fromLatin1(c->metaObject()->className()) : c->objectName())
               + QStringLiteral(" (%1,%2 %3x%4)").arg(c->x()).arg(c->y()).arg(c->width()).arg(c->height());
    };
    for (int i = 0; i < shown.size(); ++i) {
        const QRect r = shown[i]->geometry();
        if (r.isEmpty() || !parent->rect().contains(r))
            out << name(shown[i]) + QStringLiteral(" in ") + name(parent);
        for (int j = i + 1; j < shown.size(); ++j)
            if (r.intersects(shown[j]->geometry()))
                out << name(shown[i]) + QStringLiteral(" under ") + name(shown[j]);
    }
    return out;
}

// A value cut by its column: "grid.field row: text".
QStringList cutValues(TMessageGrid *grid)
{
    QStringList out;
    const TClientDataSet *ds = grid->dataSet();
    for (int col = 0; col < grid->model()->columnCount(); ++col) {
        const TField *field = ds->FindField(grid->fieldAt(col));
        // Free texts (messages, places, descriptions) may be longer than any column.
        if (!field || (field->DataType() == FieldType::String && field->Size() > 20))
            continue;
        for (int row = 0; row < ds->RecordCount(); ++row) {
            const MessageCell cell = grid->cellAt(row, col);
            QFont f = grid->font();
            f.setBold(cell.bold);
            const int needed = cell.textOffset.x() + QFontMetrics(f).horizontalAdvance(cell.text) + 2;
            if (needed > grid->columnWidth(col)) {
                out << grid->objectName() + QLatin1Char('.') + field->FieldName() + QStringLiteral(" %1: ").arg(row)
                           + cell.text + QStringLiteral(" (%1 > %2)").arg(needed).arg(grid->columnWidth(col));
                break; // one a column is enough to tell
            }
        }
    }
    return out;
}

// Every start puts back the size the last one left; at that size every
// control of the events page has its room, and every grid shows its
// numbers and times whole.
TEST_F(Messages, WindowKeepsItsSizeAndEveryControlAndValueItsRoom)
{
    const QSize made = w->size();
    EXPECT_EQ(made.width(), 920);
    // what the last start left, inside the screen (the test's is 800 wide)
    const QSize kept = made.boundedTo(w->screen()->availableGeometry().size());
    for (int start = 0; start < 3; ++start) {
        w->show();
        ASSERT_TRUE(pumpUntil([this] { return w->isVisible(); }));
        w->close();
        delete Fsporocila;
        createMessagesWindow();
        EXPECT_EQ(w->size(), kept) << "start " << start + 1;
    }

    // The selectors filled (the poll) before the window is shown, as in the program.
    Fflotar->dxButton1Click();
    ASSERT_TRUE(pumpUntil([] { return !Fflotar->t1->Running(); }));
    ASSERT_GT(w->Enapravas1->count(), 10);
    w->show();
    w->ShowTreePage(4);
    ASSERT_TRUE(pumpUntil([this] { return w->pfilter1->isVisible(); }));
    QApplication::processEvents();
    for (QWidget *parent : {static_cast<QWidget *>(w), static_cast<QWidget *>(w->pfilter1), w->tabEvents}) {
        const QStringList c = crowded(parent);
        EXPECT_TRUE(c.isEmpty()) << c.join(QLatin1Char('\n')).toStdString();
    }
    w->ShowTreePage(1);
    QApplication::processEvents();
    for (QWidget *parent : {static_cast<QWidget *>(w), static_cast<QWidget *>(w->Pfilter), w->tabInbox}) {
        const QStringList c = crowded(parent);
        EXPECT_TRUE(c.isEmpty()) << c.join(QLatin1Char('\n')).toStdString();
    }

    // The lists with the demo's messages and the day's events.
    w->BuildDeviceLists();
    tick();
    w->epod1->setDate(QDate(2026, 3, 10));
    w->BtnShow1Click();
    ASSERT_TRUE(idle());
    ASSERT_GT(w->Cevents->RecordCount(), 0);
    ASSERT_GT(w->CMsgIn->RecordCount(), 0);
    for (TMessageGrid *g : {w->GridAll, w->GridReceived, w->GridSent, w->gridArh, w->grdiEvents}) {
        const QStringList cut = cutValues(g);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
