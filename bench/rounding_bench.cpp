// FLOOR, ANINT and NINT specifics against the C library's call doing the
// same rounding, on random arguments (within range, with a fraction):
// compiled code calls these once per element.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/intrinsics.h"

namespace {

template <class T>
std::vector<T> arguments(uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<T> v(bench::value_count);
    for (T &x : v) x = static_cast<T>((static_cast<double>(rng() >> 11) * 0x1p-53 - 0.5) * 2e6);
    return v;
}

const std::vector<double> doubles = arguments<double>(1);
const std::vector<float> floats = arguments<float>(2);

// The compiler expands floor inline; the C library's function itself is
// reached through a pointer.
double (*volatile c_floor)(double) = floor;

void BM_for_floor8_v(benchmark::State &s) { bench::measure(s, doubles, [](double x) { return for_floor8_v(x); }); }
void BM_int_floor(benchmark::State &s) { bench::measure(s, doubles, [](double x) { return static_cast<int>(floor(x)); }); }
void BM_int_floor_call(benchmark::State &s) {
    double (*const f)(double) = c_floor;
    bench::measure(s, doubles, [f](double x) { return static_cast<int>(f(x)); });
}
void BM_r_nint(benchmark::State &s) { bench::measure(s, floats, [](const float &x) { return r_nint(&x); }); }
void BM_roundf(benchmark::State &s) { bench::measure(s, floats, [](float x) { return roundf(x); }); }
void BM_i_nint(benchmark::State &s) { bench::measure(s, floats, [](const float &x) { return i_nint(&x); }); }
void BM_int_lroundf(benchmark::State &s) { bench::measure(s, floats, [](float x) { return static_cast<int>(lroundf(x)); }); }

BENCHMARK(BM_for_floor8_v);
BENCHMARK(BM_int_floor);
BENCHMARK(BM_int_floor_call);
BENCHMARK(BM_r_nint);
BENCHMARK(BM_roundf);
BENCHMARK(BM_i_nint);
BENCHMARK(BM_int_lroundf);

}  // namespace
