// RANDOM_NUMBER per value: the scalar entry against the same two modular
// steps written out here (the baseline), and the vector forms against the
// scalar entry of the same kind.  Each benchmark reports items per second
// (one item a value) and the heap calls per call ("heap", 0 expected).
//
// On a shared machine the separate benchmarks drift with the load; the
// BM_ratio_ benchmarks interleave blocks of the two sides within every
// iteration and report the ratio of their times per value as "ratio"
// (the figure to read), with each side's time per value.

#include <chrono>

#include "bench/bench_common.h"

#include "kestle/intrinsics.h"

namespace {

void finish(benchmark::State &state, int values_per_call) {
    bench::counting = false;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * values_per_call);
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
}

bool have_avx(benchmark::State &state) {
    if (__builtin_cpu_supports("avx")) return true;
    state.SkipWithError("no AVX");
    return false;
}

void start() {
    bench::heap_calls = 0;
    bench::counting = true;
}

// ---- the baseline: two Schrage steps, z and the REAL(8) value inline ----

struct Streams {
    int32_t s1 = 2147483562, s2 = 2147483398;
};

inline double two_steps(Streams &s) {
    int32_t k = s.s1 / 53668;
    s.s1 = 40014 * (s.s1 - k * 53668) - k * 12211;
    if (s.s1 < 0) s.s1 += 2147483563;
    k = s.s2 / 52774;
    s.s2 = 40692 * (s.s2 - k * 52774) - k * 3791;
    if (s.s2 < 0) s.s2 += 2147483399;
    int32_t z = s.s1 - s.s2;
    if (z <= 0) z += 2147483562;
    return z * 4.65661305739176E-10;
}

void BM_two_steps_schrage(benchmark::State &state) {
    Streams s;
    start();
    for (auto _ : state) benchmark::DoNotOptimize(two_steps(s));
    finish(state, 1);
}

// The baseline with its state in memory between values, as a generator
// whose state lives in a process-wide block keeps it.
void BM_two_steps_schrage_in_memory(benchmark::State &state) {
    static Streams s;
    start();
    for (auto _ : state) {
        benchmark::DoNotOptimize(two_steps(s));
        benchmark::ClobberMemory();
    }
    finish(state, 1);
}

void BM_for_random_number(benchmark::State &state) {
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_random_number());
    finish(state, 1);
}

void BM_for_random_number_single(benchmark::State &state) {
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_random_number_single());
    finish(state, 1);
}

void BM_for_simd_random_number(benchmark::State &state) {
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_simd_random_number());
    finish(state, 2);
}

void BM_for_simd_random_number_single(benchmark::State &state) {
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_simd_random_number_single());
    finish(state, 4);
}

__attribute__((target("avx"))) void BM_for_simd_random_number_avx(benchmark::State &state) {
    if (!have_avx(state)) return;
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_simd_random_number_avx());
    finish(state, 4);
}

__attribute__((target("avx"))) void BM_for_simd_random_number_single_avx(benchmark::State &state) {
    if (!have_avx(state)) return;
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_simd_random_number_single_avx());
    finish(state, 8);
}

__attribute__((target("avx"))) void BM_for_simd_random_number_single_avx_mask(benchmark::State &state) {
    if (!have_avx(state)) return;
    const __m256i mask = _mm256_set_epi32(-1, 0, -1, -1, 0, -1, -1, -1);
    start();
    for (auto _ : state) benchmark::DoNotOptimize(for_simd_random_number_single_avx_mask(mask));
    finish(state, 6);
}

// ---- ratios, the two sides interleaved ----

constexpr int block = 512;   // values per side and iteration

template <class Side>
double block_seconds(Side side) {
    const auto t0 = std::chrono::steady_clock::now();
    side();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

template <class Library, class Baseline>
void ratio(benchmark::State &state, Library library, Baseline baseline) {
    double lib = 0, base = 0;
    start();
    for (auto _ : state) {
        lib += block_seconds(library);
        base += block_seconds(baseline);
    }
    bench::counting = false;
    const double values = static_cast<double>(state.iterations()) * block;
    state.counters["ratio"] = lib / base;
    state.counters["lib_ns"] = lib / values * 1e9;
    state.counters["base_ns"] = base / values * 1e9;
    state.counters["heap"] = static_cast<double>(bench::heap_calls) / values;
}

void scalar_doubles() {
    for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(for_random_number());
}
void scalar_singles() {
    for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(for_random_number_single());
}

// The baseline's state stays in registers within a block.
void two_steps_block() {
    static Streams saved;
    Streams s = saved;
    for (int i = 0; i < block; ++i) benchmark::DoNotOptimize(two_steps(s));
    saved = s;
}

void BM_ratio_for_random_number_to_two_steps(benchmark::State &state) {
    ratio(state, scalar_doubles, two_steps_block);
}

void BM_ratio_simd_single_to_scalar(benchmark::State &state) {
    ratio(
        state,
        [] {
            for (int i = 0; i < block / 4; ++i) benchmark::DoNotOptimize(for_simd_random_number_single());
        },
        scalar_singles);
}

__attribute__((target("avx"))) void single_avx_block() {
    for (int i = 0; i < block / 8; ++i) benchmark::DoNotOptimize(for_simd_random_number_single_avx());
}
__attribute__((target("avx"))) void avx_block() {
    for (int i = 0; i < block / 4; ++i) benchmark::DoNotOptimize(for_simd_random_number_avx());
}

void BM_ratio_simd_single_avx_to_scalar(benchmark::State &state) {
    if (!have_avx(state)) return;
    ratio(state, single_avx_block, scalar_singles);
}

void BM_ratio_simd_avx_to_scalar(benchmark::State &state) {
    if (!have_avx(state)) return;
    ratio(state, avx_block, scalar_doubles);
}

BENCHMARK(BM_ratio_for_random_number_to_two_steps);
BENCHMARK(BM_ratio_simd_single_to_scalar);
BENCHMARK(BM_ratio_simd_single_avx_to_scalar);
BENCHMARK(BM_ratio_simd_avx_to_scalar);

BENCHMARK(BM_two_steps_schrage);
BENCHMARK(BM_two_steps_schrage_in_memory);
BENCHMARK(BM_for_random_number);
BENCHMARK(BM_for_random_number_single);
BENCHMARK(BM_for_simd_random_number);
BENCHMARK(BM_for_simd_random_number_single);
BENCHMARK(BM_for_simd_random_number_avx);
BENCHMARK(BM_for_simd_random_number_single_avx);
BENCHMARK(BM_for_simd_random_number_single_avx_mask);

}  // namespace
