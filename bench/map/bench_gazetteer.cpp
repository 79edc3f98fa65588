// The offline gazetteer on the shipped places file (the world's places with
// at least 1,000 inhabitants): reading it at the first geocoding of a run, a
// search by name, and the nearest place of a position (the hover and the
// naming of stops ask it once per position).
#include "gazetteer.h"

#include <benchmark/benchmark.h>

using namespace flotar;

namespace {

const QString kPlaces = QStringLiteral(FLOTAR_BINARY_DIR "/app/places.js");

const Gazetteer &shared()
{
    static Gazetteer g = [] {
        Gazetteer x;
        x.load(kPlaces);
        return x;
    }();
    return g;
}

void BM_Load(benchmark::State &state)
{
    for (auto _ : state) {
        Gazetteer g;
        benchmark::DoNotOptimize(g.load(kPlaces));
        state.counters["places"] = g.size();
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void BM_FindAddress(benchmark::State &state)
{
    const Gazetteer &g = shared();
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.findAddress(QStringLiteral("Škofja Loka")));
        benchmark::DoNotOptimize(g.findAddress(QStringLiteral("Slovenska cesta 1, 1000 Ljubljana")));
    }
}
BENCHMARK(BM_FindAddress)->Unit(benchmark::kMicrosecond);

void BM_Nearest(benchmark::State &state)
{
    const Gazetteer &g = shared();
    double lat = 46.0514;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.nearest(lat, 14.5060, 10));
        lat += 1e-7;
    }
}
BENCHMARK(BM_Nearest)->Unit(benchmark::kMicrosecond);

} // namespace
