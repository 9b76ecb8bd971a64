// The digit engine against the C library doing the same work, in one run:
// 17 significant digits of binary64 (exponent mode) against "%.16e", 10
// digits after the point (fixed mode) against "%.10f", 9 digits of binary32
// against "%.8e" of the value widened to double.  The counter "heap" is the
// number of heap allocations per call inside the measured loop (it must be 0
// for the engine).

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kestle/cvtas.h"

#include "bench/bench_common.h"

namespace {

using bench::measure;
using bench::whole_range_doubles;
using bench::whole_range_floats;

int32_t start, end, exponent, class_code, status;

void BM_cvtas_t_exponent_17(benchmark::State &state) {
    measure(state, whole_range_doubles(), [](char *buf, double v) {
        benchmark::DoNotOptimize(cvtas_t_to_a(17, 0, 0x40000001u, buf, &start, &end, &exponent, &class_code, &status, v));
    });
}

void BM_snprintf_e16(benchmark::State &state) {
    measure(state, whole_range_doubles(),
            [](char *buf, double v) { benchmark::DoNotOptimize(snprintf(buf, 64, "%.16e", v)); });
}

void BM_cvtas_t_fixed_10(benchmark::State &state) {
    measure(state, bench::doubles_below(1e8), [](char *buf, double v) {
        benchmark::DoNotOptimize(cvtas_t_to_a(40, 10, 0x40000002u, buf, &start, &end, &exponent, &class_code, &status, v));
    });
}

void BM_snprintf_f10(benchmark::State &state) {
    measure(state, bench::doubles_below(1e8), [](char *buf, double v) { benchmark::DoNotOptimize(snprintf(buf, 64, "%.10f", v)); });
}

void BM_cvtas_s_exponent_9(benchmark::State &state) {
    measure(state, whole_range_floats(), [](char *buf, float v) {
        benchmark::DoNotOptimize(cvtas_s_to_a(9, 0, 0x40000001u, buf, &start, &end, &exponent, &class_code, &status, v));
    });
}

void BM_snprintf_float_e8(benchmark::State &state) {
    measure(state, whole_range_floats(), [](char *buf, float v) {
        benchmark::DoNotOptimize(snprintf(buf, 64, "%.8e", static_cast<double>(v)));
    });
}

BENCHMARK(BM_cvtas_t_exponent_17);
BENCHMARK(BM_snprintf_e16);
BENCHMARK(BM_cvtas_t_fixed_10);
BENCHMARK(BM_snprintf_f10);
BENCHMARK(BM_cvtas_s_exponent_9);
BENCHMARK(BM_snprintf_float_e8);

}  // namespace
