#pragma once
// The main window logged in as the demo user against the stand-in service on
// an ephemeral loopback port (one service per test program, its SQLite
// database read back directly), with the settings and alarm windows, the
// messages recorded and the service's calls logged. Offscreen widgets.
#include "programfolder.h"
#include "pumpuntil.h"
#include "standin.h"
#include "testapp.h"

#include "appconfig.h"
#include "appdir.h"
#include "datetime.h"
#include "falarm.h"
#include "fflotar.h"
#include "fnaprava.h"
#include "weblink.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace flotar::testing {

inline const QString kAccessCode = QStringLiteral("testaccess");
// The main window's "now": Wednesday 10.12.2025 15:00.
inline const double kNow = toDayCount(QDate(2025, 12, 10), QTime(15, 0));

class MainWindowService : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { StartSuite(1); }
    // The application and the service with whole days of demo history before kNow.
    static void StartSuite(int historyDays)
    {
        ensureApplication("flotar_test");
        service_ = new StandIn(kAccessCode, kNow, historyDays);
    }
    static void TearDownTestSuite()
    {
        delete service_;
        service_ = nullptr;
    }

    void SetUp() override
    {
        useProgramFolder(home);
        service_->svc->faults().clear();
        configure(service_->port);
        TFflotar::MessageHook = [this](const QString &m) { messages << m; };
        StatementDone = 0;
        StatementDoneFuel = 0;
        f = Fflotar = new TFflotar;
        f->Now = [] { return kNow; };
        login(QVariant(1));
        Fnaprava = new TFnaprava;
        fAlarm = new TfAlarm;
        fAlarm->timeralarm->stop(); // the alarm query runs when a test asks
    }
    void TearDown() override
    {
        delete Fflotar;
        Fflotar = f = nullptr;
        delete Fnaprava;
        Fnaprava = nullptr;
        delete fAlarm;
        fAlarm = nullptr;
        TFflotar::MessageHook = nullptr;
        TFflotar::DeviceDialogRunner = nullptr;
        DesktopOpen = desktopOpen;
        resetAppDirForTests();
    }

    // The demo user's record as the login posts it, with the driver groups
    // 1 and 2; prtID null: no partner.
    void login(const QVariant &prtID)
    {
        TClientDataSet *u = f->Cusr;
        fillDemoUser(*u);
        u->Edit();
        u->FieldByName(QStringLiteral("goupDrivers"))->SetAsString(QStringLiteral("1,2"));
        u->FieldByName(QStringLiteral("prtID"))->SetValue(prtID);
        u->Post();
    }

    static void configure(quint16 port, const QString &outsideMap = QString())
    {
        AppConfig cfg;
        cfg.serviceHost = QStringLiteral("127.0.0.1");
        cfg.servicePort = port;
        cfg.accessCode = kAccessCode;
        cfg.outsideMapUrl = outsideMap;
        setAppConfig(cfg);
    }
    void fault(const QString &rule) { ASSERT_TRUE(service_->svc->faults().add(rule)); }

    bool requestsDone()
    {
        return pumpUntil([this] { return f->findChildren<TSqlRequest *>().isEmpty(); });
    }
    bool poll()
    {
        pumpUntil([this] { return !f->t1->Running(); });
        f->DevicesLoaded = false;
        f->t1->Start();
        return pumpUntil([this] { return f->DevicesLoaded && !f->t1->Running(); });
    }
    // Puts the device-state cursor on the device.
    void select(const QString &id) { ASSERT_TRUE(f->Cnaprave->Locate(QStringLiteral("idnaprava"), id)); }

    // Rows of an SQLite statement on the service's database.
    QVector<QVector<QVariant>> rows(const QString &sql, const QVariantList &params = {})
    {
        flotar::service::ResultSet rs;
        QString err;
        EXPECT_TRUE(service_->db.select(sql, params, rs, &err)) << err.toStdString() << " for " << sql.toStdString();
        return rs.rows;
    }
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        const auto r = rows(sql, params);
        return r.isEmpty() || r[0].isEmpty() ? QVariant() : r[0][0];
    }
    // Statements of the operation sent so far (ExecSQL, GetSqlDataClt...).
    int callCount(const QString &operation) const { return int(service_->calls(operation).size()); }

    static inline StandIn *service_ = nullptr;
    QTemporaryDir home;
    QStringList messages;
    const decltype(DesktopOpen) desktopOpen = DesktopOpen;
    TFflotar *f = nullptr;
};

} // namespace flotar::testing
