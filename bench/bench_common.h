// What the conversion benchmarks share: sample values, and a measuring loop
// that counts the heap calls made inside it.
//
// The malloc wrapper below replaces the C library's for the whole program
// (the library under test included), so include this header from one source
// file per benchmark program.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <vector>

namespace bench {

inline bool counting = false;
inline long heap_calls = 0;

inline constexpr size_t value_count = 4096;   // a power of two, cycled through

// Finite normal binary64 values spread over the whole exponent range.
inline std::vector<double> whole_range_doubles(uint64_t seed = 42) {
    std::mt19937_64 rng(seed);
    std::vector<double> v;
    while (v.size() < value_count) {
        const uint64_t b = rng() & 0x7FFFFFFFFFFFFFFFull;
        if ((b >> 52) == 0x7FF || (b >> 52) == 0) continue;
        double d;
        memcpy(&d, &b, 8);
        v.push_back(d);
    }
    return v;
}

// Uniform binary64 values in [0, limit).
inline std::vector<double> doubles_below(double limit, uint64_t seed = 43) {
    std::mt19937_64 rng(seed);
    std::vector<double> v(value_count);
    for (double &d : v) d = static_cast<double>(rng() >> 11) * 0x1p-53 * limit;
    return v;
}

// Finite normal binary32 values spread over the whole exponent range.
inline std::vector<float> whole_range_floats(uint64_t seed = 44) {
    std::mt19937_64 rng(seed);
    std::vector<float> v;
    while (v.size() < value_count) {
        const uint32_t b = static_cast<uint32_t>(rng()) & 0x7FFFFFFFu;
        if ((b >> 23) == 0xFF || (b >> 23) == 0) continue;
        float f;
        memcpy(&f, &b, 4);
        v.push_back(f);
    }
    return v;
}

// Runs `call` over the values, cycling, and reports the heap calls per call
// as the counter "heap" (0 is the target of every conversion).  A call that
// takes a buffer first gets a 64-byte one.
template <class Values, class Call>
void measure(benchmark::State &state, const Values &values, Call call) {
    char buf[64];
    size_t i = 0;
    heap_calls = 0;
    counting = true;
    for (auto _ : state) {
        if constexpr (std::is_invocable_v<Call, char *, decltype(values[0])>) {
            if constexpr (std::is_void_v<std::invoke_result_t<Call, char *, decltype(values[0])>>) call(buf, values[i]);
            else benchmark::DoNotOptimize(call(buf, values[i]));
        } else {
            if constexpr (std::is_void_v<std::invoke_result_t<Call, decltype(values[0])>>) call(values[i]);
            else benchmark::DoNotOptimize(call(values[i]));
        }
        benchmark::ClobberMemory();
        i = (i + 1) & (value_count - 1);
    }
    counting = false;
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(heap_calls) / static_cast<double>(state.iterations()));
}

}  // namespace bench

extern "C" void *__libc_malloc(size_t);
extern "C" void *malloc(size_t n) {
    if (bench::counting) ++bench::heap_calls;
    return __libc_malloc(n);
}
