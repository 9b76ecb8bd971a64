// Real output fields against the C library writing the same field, in one
// run: ES24.16E3 of binary64 values over the whole range against
// "%24.16E", F20.10 of values up to 1e8 against "%20.10f", and 1PE15.6E2 of
// binary32 values against "%15.6E" of the value widened.  The ratio of each
// pair is the figure that counts.  The counter "heap" is the number of heap
// allocations per call inside the measured loop (0 for the library).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "kestle/cvt_real.h"

#include "bench/bench_common.h"

namespace {

using namespace kestle::cvt_real;
using bench::measure;
using bench::whole_range_doubles;
using bench::whole_range_floats;

void BM_cvt_real_ES24_16E3(benchmark::State &state) {
    measure(state, whole_range_doubles(), [](char *field, double v) {
        return cvt_ieee_t_to_text(&v, 24, 0, 16, 0, 3, es | exp_digits | round_enable, field);
    });
}

void BM_snprintf_24_16E(benchmark::State &state) {
    measure(state, whole_range_doubles(), [](char *field, double v) { return snprintf(field, 64, "%24.16E", v); });
}

void BM_cvt_real_F20_10(benchmark::State &state) {
    measure(state, bench::doubles_below(1e8), [](char *field, double v) {
        return cvt_ieee_t_to_text(&v, 20, 0, 10, 20, 0, f_form | round_enable, field);
    });
}

void BM_snprintf_20_10f(benchmark::State &state) {
    measure(state, bench::doubles_below(1e8), [](char *field, double v) { return snprintf(field, 64, "%20.10f", v); });
}

void BM_cvt_real_s_1PE15_6E2(benchmark::State &state) {
    measure(state, whole_range_floats(), [](char *field, float v) {
        return cvt_ieee_s_to_text(&v, 15, 1, 6, 0, 2, e_form | exp_digits | round_enable, field);
    });
}

void BM_snprintf_float_15_6E(benchmark::State &state) {
    measure(state, whole_range_floats(),
            [](char *field, float v) { return snprintf(field, 64, "%15.6E", static_cast<double>(v)); });
}

BENCHMARK(BM_cvt_real_ES24_16E3);
BENCHMARK(BM_snprintf_24_16E);
BENCHMARK(BM_cvt_real_F20_10);
BENCHMARK(BM_snprintf_20_10f);
BENCHMARK(BM_cvt_real_s_1PE15_6E2);
BENCHMARK(BM_snprintf_float_15_6E);

}  // namespace
