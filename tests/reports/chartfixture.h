#pragma once
// The charts window on a temporary program folder, with the main window (its
// device-state row carries the parameter list the chart reads; its user and
// configuration lead to the stand-in) and a stand-in service whose history
// rows the tests add per device and fetch with the history statement, as the
// map does.
#include "appconfig.h"
#include "appdir.h"
#include "clientdataset.h"
#include "datetime.h"
#include "fchart.h"
#include "fearth1.h"
#include "fflotar.h"
#include "fgraf.h"
#include "fnaprava.h"
#include "historyfetch.h"
#include "programfolder.h"
#include "service0.h"
#include "standin.h"
#include "testapp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace flotar::testing {

// Tuesday 10 March 2026.
inline QDate chartDay() { return QDate(2026, 3, 10); }
inline double at(const char *time) { return toDayCount(chartDay(), QTime::fromString(QString::fromLatin1(time), "hh:mm:ss")); }

struct Fix
{
    const char *time;
    double dv = 0, z = 0;
    int izhod1 = 0, izhod2 = 0, iizhod1 = 0, iizhod2 = 0, anal1 = 0, anal2 = 0, povp = 0;
    const char *fuelCons = "";
};

class ChartFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ensureApplication("test_chart");
        s_standIn = new StandIn(QStringLiteral("chartcodes"), toDayCount(chartDay(), QTime(15, 0)));
    }
    static void TearDownTestSuite()
    {
        delete s_standIn;
        s_standIn = nullptr;
    }

    QTemporaryDir home;
    QStringList messages;
    TFflotar *main = nullptr;

    void SetUp() override
    {
        useProgramFolder(home);
        AppConfig config;
        config.serviceHost = QStringLiteral("127.0.0.1");
        config.servicePort = s_standIn->port;
        config.accessCode = s_standIn->accessCode;
        setAppConfig(config);
        TFflotar::MessageHook = [this](const QString &m) { messages << m; };
        main = Fflotar = new TFflotar;
        fillDemoUser(*main->Cusr);
        Fnaprava = new TFnaprava;
        Fgraf = new TFgraf;
        Fchart = new TFchart;
        m_channel = std::make_unique<remoting::TcpChannel>(QStringLiteral("127.0.0.1"), s_standIn->port);
        m_proxy = remoting::CoService0::Create(m_message, *m_channel);
    }
    void TearDown() override
    {
        delete FEarth1;
        FEarth1 = nullptr;
        TFEarth1::BrowserFactory = nullptr;
        delete Fchart;
        delete Fgraf;
        Fgraf = nullptr;
        delete Fnaprava;
        Fnaprava = nullptr;
        delete Fflotar;
        Fflotar = nullptr;
        TFflotar::MessageHook = nullptr;
        resetAppDirForTests();
    }

    static void addFixes(const QString &device, std::initializer_list<Fix> fixes)
    {
        for (const Fix &f : fixes) {
            s_standIn->run(QStringLiteral("INSERT INTO loggps (uporabnik,cas,y,x,dv,z,izhod1,izhod2,iizhod1,iizhod2,"
                                                 "anal1,anal2,povp,fuelCons,kraj1) VALUES (?1,?2,46.05,14.5,?3,?4,?5,?6,"
                                                 "?7,?8,?9,?10,?11,?12,'Ljubljana')"),
                           {device, at(f.time), f.dv, f.z, f.izhod1, f.izhod2, f.iizhod1, f.iizhod2, f.anal1,
                            f.anal2, f.povp, QString::fromLatin1(f.fuelCons)});
        }
    }

    // The device-state row the chart takes its settings from.
    void setDevice(const QString &device, const QString &params)
    {
        TClientDataSet *nap = main->Cnaprave;
        if (nap->Locate(QStringLiteral("idnaprava"), device))
            nap->Edit();
        else
            nap->Append();
        nap->FieldByName(QStringLiteral("idnaprava"))->SetAsString(device);
        nap->FieldByName(QStringLiteral("params"))->SetAsString(params);
        nap->Post();
    }

    // The device's history as the map holds it (newest first).
    std::unique_ptr<TClientDataSet> history(const QString &device)
    {
        QByteArray data;
        QString err;
        m_proxy->GetSqlDataClt(QStringLiteral("chartcodes"), HistoryStatement(device, chartDay(), false, QString()),
                               data, err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        auto ds = std::make_unique<TClientDataSet>(QStringLiteral("czg"));
        EXPECT_TRUE(ds->LoadFromPacket(data, &err)) << err.toStdString();
        return ds;
    }

    // A history reply of the device through the main window's packet loader:
    // the whole day, or with after (a time "DD.MM.YYYY hh:mm:ss") the rows
    // after it, as tracking asks. The loader copies it into the map's history
    // and hands that to the charts.
    void historyReply(const QString &device, const QString &after = QString())
    {
        if (!FEarth1) {
            TFEarth1::BrowserFactory = [](TFEarth1 *, MapPageState &) { return MapBrowserParts(); };
            FEarth1 = new TFEarth1;
        }
        const bool append = !after.isEmpty();
        QByteArray data;
        QString err;
        m_proxy->GetSqlDataClt(QStringLiteral("chartcodes"), HistoryStatement(device, chartDay(), append, after), data,
                               err);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        main->Setdata(data, append ? main->CZgodovinaAdd : main->Czgodovina);
    }

    // The history handed over as the main window does, then charted whole.
    void chart(const QString &device)
    {
        Fchart->CopyHistory(*history(device));
        Fchart->BuildChart(Fchart->cgraf);
    }

    const ChartSerie &serie(int pane, int index = 0) const { return Fchart->Chart.panes[size_t(pane)].series.at(size_t(index)); }

    static inline StandIn *s_standIn = nullptr;
    remoting::BinMessage m_message;
    std::unique_ptr<remoting::TcpChannel> m_channel;
    remoting::IService0Ptr m_proxy;
};

inline qint64 ms(const char *time)
{
    return std::llround(at(time) * double(kMsPerDay));
}

} // namespace flotar::testing
