// The decimal-to-binary engine against the C library reading the same
// strings, in one run: 17 significant digits of random binary64 values over
// the whole range, 6 digits with exponents between -30 and 30, and 9 digits
// of random binary32 values.  The counter "heap" is the number of heap
// allocations per call inside the measured loop (it must be 0 for the
// engine).  On a shared machine, read the ratios from a run that interleaves
// the repetitions, so that a slow spell falls on both sides:
//   cvtas_parse_bench --benchmark_repetitions=20 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kestle/cvtas_parse.h"

#include "bench/bench_common.h"

namespace {

using Texts = std::vector<std::string>;

Texts seventeen_digits() {
    Texts v;
    for (const double d : bench::whole_range_doubles()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.16e", d);
        v.emplace_back(buf);
    }
    return v;
}

Texts six_digits() {
    std::mt19937_64 rng(43);
    std::uniform_int_distribution<int> digits(100000, 999999), exponent(-30, 30);
    Texts v;
    while (v.size() < bench::value_count) {
        const int m = digits(rng);
        char buf[40];
        std::snprintf(buf, sizeof buf, "%d.%05dE%d", m / 100000, m % 100000, exponent(rng));
        v.emplace_back(buf);
    }
    return v;
}

Texts nine_digit_floats() {
    Texts v;
    for (const float f : bench::whole_range_floats()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.8e", static_cast<double>(f));
        v.emplace_back(buf);
    }
    return v;
}

using bench::measure;

constexpr uint32_t options = CVTAS_IN_EXTENDED | CVTAS_IN_WHOLE_TEXT;   // nearest-even, the whole text
char *end_ptr;
int32_t status;

void BM_cvtas_a_to_t_17_digits(benchmark::State &state) {
    measure(state, seventeen_digits(), [](const std::string &s) {
        benchmark::DoNotOptimize(cvtas_a_to_t(s.data(), static_cast<int32_t>(s.size()), options, 0, 0, &end_ptr, &status));
    });
}

void BM_strtod_17_digits(benchmark::State &state) {
    measure(state, seventeen_digits(), [](const std::string &s) { benchmark::DoNotOptimize(std::strtod(s.c_str(), &end_ptr)); });
}

void BM_cvtas_a_to_t_6_digits(benchmark::State &state) {
    measure(state, six_digits(), [](const std::string &s) {
        benchmark::DoNotOptimize(cvtas_a_to_t(s.data(), static_cast<int32_t>(s.size()), options, 0, 0, &end_ptr, &status));
    });
}

void BM_strtod_6_digits(benchmark::State &state) {
    measure(state, six_digits(), [](const std::string &s) { benchmark::DoNotOptimize(std::strtod(s.c_str(), &end_ptr)); });
}

void BM_cvtas_a_to_s_9_digits(benchmark::State &state) {
    measure(state, nine_digit_floats(), [](const std::string &s) {
        benchmark::DoNotOptimize(cvtas_a_to_s(s.data(), static_cast<int32_t>(s.size()), options, 0, 0, &end_ptr, &status));
    });
}

void BM_strtof_9_digits(benchmark::State &state) {
    measure(state, nine_digit_floats(), [](const std::string &s) { benchmark::DoNotOptimize(std::strtof(s.c_str(), &end_ptr)); });
}

BENCHMARK(BM_cvtas_a_to_t_17_digits);
BENCHMARK(BM_strtod_17_digits);
BENCHMARK(BM_cvtas_a_to_t_6_digits);
BENCHMARK(BM_strtod_6_digits);
BENCHMARK(BM_cvtas_a_to_s_9_digits);
BENCHMARK(BM_strtof_9_digits);

}  // namespace
