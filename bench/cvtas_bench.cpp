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

constexpr size_t count = 4096;   // a power of two, cycled through

std::vector<double> whole_range_doubles() {
    std::mt19937_64 rng(42);
    std::vector<double> v;
    while (v.size() < count) {
        const uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFull;
        if ((b >> 52) == 0x7FF || (b >> 52) == 0) continue;   // finite normal values
        double d;
        std::memcpy(&d, &b, 8);
        v.push_back(d);
    }
    return v;
}

std::vector<double> up_to_1e8() {
    std::mt19937_64 rng(43);
    std::vector<double> v(count);
    for (double &d : v) d = static_cast<double>(rng() >> 11) * 0x1p-53 * 1e8;
    return v;
}

std::vector<float> whole_range_floats() {
    std::mt19937_64 rng(44);
    std::vector<float> v;
    while (v.size() < count) {
        const uint32_t b = static_cast<uint32_t>(rng()) & 0x7FFFFFFFu;
        if ((b >> 23) == 0xFF || (b >> 23) == 0) continue;
        float f;
        std::memcpy(&f, &b, 4);
        v.push_back(f);
    }
    return v;
}

// Runs `call` over the values, cycling, and reports the heap calls per call.
template <class Values, class Call>
void measure(benchmark::State &state, const Values &values, Call call) {
    char buf[64];
    size_t i = 0;
    heap_calls = 0;
    counting = true;
    for (auto _ : state) {
        call(buf, values[i]);
        benchmark::ClobberMemory();
        i = (i + 1) & (count - 1);
    }
    counting = false;
    state.counters["heap"] = benchmark::Counter(static_cast<double>(heap_calls) / static_cast<double>(state.iterations()));
}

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
    measure(state, up_to_1e8(), [](char *buf, double v) {
        benchmark::DoNotOptimize(cvtas_t_to_a(40, 10, 0x40000002u, buf, &start, &end, &exponent, &class_code, &status, v));
    });
}

void BM_snprintf_f10(benchmark::State &state) {
    measure(state, up_to_1e8(), [](char *buf, double v) { benchmark::DoNotOptimize(snprintf(buf, 64, "%.10f", v)); });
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
