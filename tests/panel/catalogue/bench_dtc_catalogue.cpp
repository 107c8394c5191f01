// Start-up cost of the DTC catalogue and the cost of one description look-up.
#include "panel/pages/dtc_catalogue.h"

#include <benchmark/benchmark.h>

#include <QStringList>

static void catalogue_construction(benchmark::State &state)
{
    for (auto _ : state) {
        DtcInfoMap map = build_dtc_info_map();
        benchmark::DoNotOptimize(map);
    }
}
BENCHMARK(catalogue_construction)->Unit(benchmark::kMicrosecond);

// Codes as the agent reports them, each looked up in turn.
static void lookup(benchmark::State &state, const QStringList &codes)
{
    qsizetype next = 0;
    for (auto _ : state) {
        QString description = dtc_description(codes.at(next));
        benchmark::DoNotOptimize(description);
        next = (next + 1) % codes.size();
    }
}

static const QStringList KNOWN_CODES = {"P0300", "P0420", "U0100", "P0171", "U0122", "P21T0", "P2455"};
static const QStringList UNKNOWN_CODES = {"P0A80", "p0300", "", "U3000"};
BENCHMARK_CAPTURE(lookup, known_codes, KNOWN_CODES)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(lookup, unknown_codes, UNKNOWN_CODES)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
