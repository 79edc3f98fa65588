// The stops report of one device over 31 days (31 day rows, 620 stops, 744
// hourly rows) with the shipped template and both sections on: prepared as
// the stops tab prepares it (the day row and its hours follow every stop),
// and written as PDF, HTML and Excel. Offscreen.
#include "clientdataset.h"
#include "datetime.h"
#include "report.h"
#include "reportoutput.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

using namespace flotar;
using namespace flotar::report;

namespace {

// 31 days give 620 stops at 20 a day and 744 hourly rows at 24 a day.
constexpr int kDays = 31, kStopsPerDay = 20, kHours = 24;

// Owns the output folder, the four bound datasets and the report. rep is declared after the
// datasets, so it is destroyed before them.
struct Setup
{
    QTemporaryDir dir;
    TClientDataSet days, stops, hours, user;
    Report rep;

    Setup()
    {
        const FieldType S = FieldType::String, DT = FieldType::DateTime, I = FieldType::Integer;
        for (auto [n, t, s] : {std::tuple{"ID", I, 0}, {"DATUM", DT, 0}, {"UPORABNIK", S, 20}, {"CASMAX", DT, 0},
                               {"MINCAS", DT, 0}, {"POVPHITROST", I, 0}, {"MAXHITROST", I, 0}, {"SKUPAJ", I, 0},
                               {"UPOPIS", S, 50}, {"postanki", S, 20}, {"voznje", S, 20}})
            days.AddField(QString::fromLatin1(n), t, s);
        days.CreateDataSet();
        for (auto [n, t, s] : {std::tuple{"TIP", I, 0}, {"CAS", DT, 0}, {"LOKACIJA", S, 100}, {"HITROST", I, 0},
                               {"TRAJANJES", S, 30}, {"RAZDALJA", I, 0}, {"TIPOPIS", S, 20}, {"DATUM", DT, 0},
                               {"UPORABNIK", S, 20}, {"ptrajanjes", S, 30}, {"Odhod", S, 20}, {"maxhitrost", I, 0}})
            stops.AddField(QString::fromLatin1(n), t, s);
        stops.CreateDataSet();
        // The active index orders stops by device, day and time, so a day's 20 stops come out
        // together.
        stops.AddIndex(QStringLiteral("1"), QStringLiteral("UPORABNIK;DATUM;CAS"));
        stops.SetIndexName(QStringLiteral("1"));
        // Seven integer columns plus the two DateTime bounds.
        for (const char *n : {"ID", "URA", "DT", "DS", "DV", "ST", "DVMAX"})
            hours.AddField(QString::fromLatin1(n), I);
        hours.AddField(QStringLiteral("MINCAS"), DT);
        hours.AddField(QStringLiteral("MAXCAS"), DT);
        hours.CreateDataSet();
        // One-row dataset whose only value is "demo".
        user.AddField(QStringLiteral("un"), S, 20);
        user.CreateDataSet();
        user.Append();
        user.FieldByName(QStringLiteral("un"))->SetAsString(QStringLiteral("demo"));
        user.Post();

        for (int d = 0; d < kDays; ++d) {
            const QDate day = QDate(2024, 3, 1).addDays(d);
            days.Append();
            auto set = [](TClientDataSet &ds, const char *f, const QVariant &v) {
                ds.FieldByName(QString::fromLatin1(f))->SetValue(v);
            };
            set(days, "ID", d + 1);
            set(days, "DATUM", naive(day));
            set(days, "UPORABNIK", QStringLiteral("1001"));
            set(days, "MINCAS", naive(day, QTime(6, 5)));
            set(days, "CASMAX", naive(day, QTime(17, 40)));
            set(days, "SKUPAJ", 180000 + d * 1000);
            set(days, "UPOPIS", QStringLiteral("Kombi LJ 12-345"));
            set(days, "postanki", QStringLiteral("05:30:00"));
            set(days, "voznje", QStringLiteral("04:10:00"));
            days.Post();
            for (int s = 0; s < kStopsPerDay; ++s) {
                stops.Append();
                set(stops, "TIPOPIS", s == 0 ? QStringLiteral("START") : QStringLiteral("POSTANEK"));
                set(stops, "CAS", naive(day, QTime(6, 0).addSecs(s * 1900)));
                set(stops, "Odhod", dateTimeToStr(naive(day, QTime(6, 20).addSecs(s * 1900))));
                set(stops, "LOKACIJA", QStringLiteral("Ljubljana, Celovška cesta %1").arg(s * 3 + 1));
                set(stops, "RAZDALJA", 4000 + s * 137);
                set(stops, "HITROST", 42);
                set(stops, "maxhitrost", 88);
                set(stops, "TRAJANJES", QStringLiteral("00:12:30"));
                set(stops, "ptrajanjes", QStringLiteral("00:20:00"));
                set(stops, "DATUM", naive(day));
                set(stops, "UPORABNIK", QStringLiteral("1001"));
                stops.Post();
            }
            for (int h = 0; h < kHours; ++h) {
                hours.Append();
                set(hours, "ID", d + 1);
                set(hours, "URA", h);
                set(hours, "DT", h > 5 && h < 18 ? 1800 : 0);
                set(hours, "DS", h > 5 && h < 18 ? 15000 : 0);
                set(hours, "DV", 30);
                set(hours, "ST", 1800);
                set(hours, "DVMAX", 80);
                set(hours, "MINCAS", naive(day, QTime(h, 0)));
                set(hours, "MAXCAS", naive(day, QTime(h, 59)));
                hours.Post();
            }
        }
        // The stops tab's row events: the day row and its hours follow the stop.
        auto follow = [this] {
            days.Locate(QStringLiteral("UPORABNIK;DATUM"),
                        QVariantList{stops.FieldByName(QStringLiteral("UPORABNIK"))->AsString(),
                                     stops.FieldByName(QStringLiteral("DATUM"))->AsString()});
            hours.SetFilter(QStringLiteral("id=") + days.FieldByName(QStringLiteral("ID"))->AsString());
            hours.SetFiltered(true);
        };
        // Of the two callbacks, the first always runs follow; the second runs it only when the
        // stop's DATUM differs from the current day row's, so the 19 further stops of a day skip
        // the Locate and refilter.
        rep.bindDataset(QStringLiteral("dlogpst"), &stops, {follow, [this, follow] {
                                                                if (stops.FieldByName(QStringLiteral("DATUM"))->AsString()
                                                                    != days.FieldByName(QStringLiteral("DATUM"))->AsString())
                                                                    follow();
                                                            }});
        rep.bindDataset(QStringLiteral("dlogpsth"), &days);
        rep.bindDataset(QStringLiteral("rstatusrp"), &hours);
        rep.bindDataset(QStringLiteral("rusr"), &user);
        // FLOTAR_SOURCE_DIR is joined to the path at compile time.
        rep.load(QStringLiteral(FLOTAR_SOURCE_DIR "/resources/reports/porociloSI.fr3"));
        // All values are passed as strings; the dates span the same 31 days as the data.
        const std::pair<const char *, const char *> vars[] = {
            {"uporabnik", "Kombi LJ 12-345 (1001)"}, {"oddat", "01.03.2024"}, {"dodat", "31.03.2024"},
            {"lpartner", "Demo prevozi d.o.o."}, {"postprint", "0"}, {"urni", "1"}, {"post", "1"}};
        for (const auto &v : vars)
            rep.setVariable(QString::fromLatin1(v.first), QString::fromUtf8(v.second));
    }
};

// Built once on first call. The platform variable is set before any application is created, since
// Qt reads it when the application starts, and an existing application is reused.
Setup &setup()
{
    static std::unique_ptr<Setup> s;
    if (!s) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_report";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        s = std::make_unique<Setup>();
    }
    return *s;
}

void BM_Prepare(benchmark::State &state)
{
    Setup &s = setup();
    int pages = 0;
    for (auto _ : state)
        pages = s.rep.prepare().pageCount();
    // Pages from the last prepare.
    state.counters["pages"] = pages;
}
BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WritePdf(benchmark::State &state)
{
    Setup &s = setup();
    // Prepared once outside the loop, so only writing is timed; each pass overwrites the same
    // file.
    const PreparedReport r = s.rep.prepare();
    for (auto _ : state)
        writePdf(r, s.dir.filePath(QStringLiteral("r.pdf")));
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteHtml(benchmark::State &state)
{
    Setup &s = setup();
    const PreparedReport r = s.rep.prepare();
    for (auto _ : state)
        writeHtml(r, s.dir.filePath(QStringLiteral("r.htm")));
}
BENCHMARK(BM_WriteHtml)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteXlsx(benchmark::State &state)
{
    Setup &s = setup();
    const PreparedReport r = s.rep.prepare();
    for (auto _ : state)
        writeXlsx(r, s.dir.filePath(QStringLiteral("r.xlsx")));
}
BENCHMARK(BM_WriteXlsx)->Unit(benchmark::kMillisecond)->Iterations(5);

// What one press of a file button costs: prepare once, write all three.
void BM_PrepareAndWriteAll(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        const PreparedReport r = s.rep.prepare();
        writePdf(r, s.dir.filePath(QStringLiteral("a.pdf")));
        writeHtml(r, s.dir.filePath(QStringLiteral("a.htm")));
        writeXlsx(r, s.dir.filePath(QStringLiteral("a.xlsx")));
    }
}
BENCHMARK(BM_PrepareAndWriteAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// The PDF alone, prepared and written.
void BM_PrepareAndWritePdf(benchmark::State &state)
{
    Setup &s = setup();
    // The prepared report is a temporary passed straight to writePdf.
    for (auto _ : state)
        writePdf(s.rep.prepare(), s.dir.filePath(QStringLiteral("b.pdf")));
}
BENCHMARK(BM_PrepareAndWritePdf)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
