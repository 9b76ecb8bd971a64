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

// Counts the heap calls made while `counting` is set: a wrapper of malloc
// seen by every caller in the process, the library included.
namespace {
bool counting = false;
long heap_calls = 0;
}  // namespace

extern "C" void *__libc_malloc(size_t);
extern "C" void *malloc(size_t n) {
    if (counting) ++heap_calls;
    return __libc_malloc(n);
}

namespace {

using namespace kestle::cvt_real;

constexpr size_t count = 4096;   // a power of two, cycled through

std::vector<double> whole_range_doubles() {
    std::mt19937_64 rng(42);
    std::vector<double> v;
    while (v.size() < count) {
        const uint64_t b = rng();
        if ((b >> 52 & 0x7FF) == 0x7FF || (b >> 52 & 0x7FF) == 0) continue;   // finite normal values
        double d;
        memcpy(&d, &b, 8);
        v.push_back(d);
    }
    return v;
}

std::vector<double> up_to_1e8() {
    std::mt19937_64 rng(43);
    std::vector<double> v(count);
    for (double &d : v) d = static_cast<double>(rng() >> 11) * 0x1p-53 * 1e8 * ((rng() & 1) ? 1 : -1);
    return v;
}

std::vector<float> whole_range_floats() {
    std::mt19937_64 rng(44);
    std::vector<float> v;
    while (v.size() < count) {
        const uint32_t b = static_cast<uint32_t>(rng());
        if ((b >> 23 & 0xFF) == 0xFF || (b >> 23 & 0xFF) == 0) continue;
        float f;
        memcpy(&f, &b, 4);
        v.push_back(f);
    }
    return v;
}

template <class Values, class Call>
void measure(benchmark::State &state, const Values &values, Call call) {
    char field[64];
    size_t i = 0;
    heap_calls = 0;
    counting = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(field, values[i]));
        benchmark::ClobberMemory();
        i = (i + 1) & (count - 1);
    }
    counting = false;
    state.counters["heap"] = benchmark::Counter(static_cast<double>(heap_calls) / static_cast<double>(state.iterations()));
}

void BM_cvt_real_ES24_16E3(benchmark::State &state) {
    measure(state, whole_range_doubles(), [](char *field, double v) {
        return cvt_ieee_t_to_text(&v, 24, 0, 16, 0, 3, es | exp_digits | round_enable, field);
    });
}

void BM_snprintf_24_16E(benchmark::State &state) {
    measure(state, whole_range_doubles(), [](char *field, double v) { return snprintf(field, 64, "%24.16E", v); });
}

void BM_cvt_real_F20_10(benchmark::State &state) {
    measure(state, up_to_1e8(), [](char *field, double v) {
        return cvt_ieee_t_to_text(&v, 20, 0, 10, 20, 0, f_form | round_enable, field);
    });
}

void BM_snprintf_20_10f(benchmark::State &state) {
    measure(state, up_to_1e8(), [](char *field, double v) { return snprintf(field, 64, "%20.10f", v); });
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
