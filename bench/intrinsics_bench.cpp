// Character intrinsics against the C library doing the same work: INDEX
// against memmem on a random and a periodic text, the equality operator
// against memcmp, and concatenation against two memcpy calls (with the heap
// calls per call counted: the target is none).

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>

#include "bench/bench_common.h"
#include "kestle/intrinsics.h"

namespace {

// 64 KiB of random lower-case letters whose last eight bytes are the needle,
// so both searches cross the whole text.
struct RandomText {
    std::string text, needle;
    RandomText() {
        std::mt19937 rng(11);
        text.resize(64 * 1024);
        for (char &c : text) c = static_cast<char>('a' + rng() % 26);
        needle = text.substr(text.size() - 8);
    }
};

// A MiB of 'A' and a needle of 999 'A' and a 'B': no match, and a quadratic
// search would make 10^9 comparisons.
struct PeriodicText {
    std::string text = std::string(1 << 20, 'A');
    std::string needle = std::string(999, 'A') + "B";
};

template <class Text>
void BM_for_index(benchmark::State &state) {
    static const Text t;
    for (auto _ : state)
        benchmark::DoNotOptimize(for_index(t.text.data(), static_cast<int64_t>(t.text.size()), t.needle.data(),
                                           static_cast<int32_t>(t.needle.size())));
}

template <class Text>
void BM_memmem(benchmark::State &state) {
    static const Text t;
    for (auto _ : state)
        benchmark::DoNotOptimize(memmem(t.text.data(), t.text.size(), t.needle.data(), t.needle.size()));
}

BENCHMARK(BM_for_index<RandomText>);
BENCHMARK(BM_memmem<RandomText>);
BENCHMARK(BM_for_index<PeriodicText>);
BENCHMARK(BM_memmem<PeriodicText>);

void BM_for_cpstr_eq(benchmark::State &state) {
    const std::string a(static_cast<size_t>(state.range(0)), 'x'), b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(for_cpstr_eq(a.data(), static_cast<int64_t>(a.size()), b.data(),
                                              static_cast<int64_t>(b.size())));
        benchmark::ClobberMemory();
    }
}

void BM_memcmp(benchmark::State &state) {
    const std::string a(static_cast<size_t>(state.range(0)), 'x'), b = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(memcmp(a.data(), b.data(), a.size()));
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_for_cpstr_eq)->Arg(16)->Arg(1024);
BENCHMARK(BM_memcmp)->Arg(16)->Arg(1024);

void BM_for_concat(benchmark::State &state) {
    const std::string a(64, 'a'), b(64, 'b');
    alignas(64) char dst[128];
    const for_concat_piece pieces[] = {{a.data(), 64}, {b.data(), 64}};
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        for_concat(pieces, 2, dst, sizeof dst);
        benchmark::ClobberMemory();
    }
    bench::counting = false;
    state.counters["heap"] = benchmark::Counter(static_cast<double>(bench::heap_calls) /
                                                static_cast<double>(state.iterations()));
}

void BM_two_memcpy(benchmark::State &state) {
    const std::string a(64, 'a'), b(64, 'b');
    alignas(64) char dst[128];
    // Through a pointer, so that the copies are the C library's calls rather
    // than moves the compiler expands inline.
    auto *copy = &memcpy;
    benchmark::DoNotOptimize(copy);
    for (auto _ : state) {
        copy(dst, a.data(), 64);
        copy(dst + 64, b.data(), 64);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_for_concat);
BENCHMARK(BM_two_memcpy);

}  // namespace
