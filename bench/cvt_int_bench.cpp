// Integer text conversion against the C library doing the same work: I12
// output against snprintf("%12d"), and I input against strtol, over the same
// random values in one run.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kestle/cvt_int.h"

namespace {

// Values of every digit count, both signs.
const std::vector<int32_t> &values() {
    static const std::vector<int32_t> v = [] {
        std::mt19937 rng(12);
        std::vector<int32_t> out(4096);
        // The shift varies the magnitude; unshifted draws would nearly all have nine or ten
        // digits. It is arithmetic, so the sign survives: a draw of 0x80000000 shifted by 28 gives
        // -8. The remainder keeps the count below the type's width.
        for (int32_t &x : out) x = static_cast<int32_t>(rng()) >> (rng() % 32);
        return out;
    }();
    return v;
}

const std::vector<int64_t> &values64() {
    static const std::vector<int64_t> v = [] {
        std::mt19937_64 rng(13);
        std::vector<int64_t> out(4096);
        for (int64_t &x : out) x = static_cast<int64_t>(rng()) >> (rng() % 64);
        return out;
    }();
    return v;
}

// The same values as 12-character fields.
const std::vector<std::string> &fields() {
    static const std::vector<std::string> v = [] {
        std::vector<std::string> out;
        char buf[16];
        for (int32_t x : values()) {
            snprintf(buf, sizeof buf, "%12d", x);
            // The longest value, -2147483648, takes 11 characters, so the text is exactly 12 wide.
            // The string adds the terminating null that strtol needs.
            out.emplace_back(buf, 12);
        }
        return out;
    }();
    return v;
}

// One call per iteration over the inputs in turn.
template <class T, class F>
void over(benchmark::State &state, const std::vector<T> &inputs, F &&call) {
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index without a division, 4096 & 4095 giving 0, so inputs must hold
        // exactly 4096 entries.
        benchmark::DoNotOptimize(call(inputs[i++ & 4095]));
        benchmark::ClobberMemory();
    }
}

void BM_cvt_integer_to_text_I12(benchmark::State &state) {
    char field[12];
    over(state, values(), [&](int32_t v) { return cvt_integer_to_text(v, 12, 1, 0, field); });
}

void BM_snprintf_12d(benchmark::State &state) {
    // One character more than the field, for snprintf's null; with 12 the last digit would be cut
    // off.
    char field[13];
    over(state, values(), [&](int32_t v) { return snprintf(field, sizeof field, "%12d", v); });
}

void BM_cvt_integer64_to_text_I20(benchmark::State &state) {
    // Twenty characters just hold the longest 64-bit value, -9223372036854775808.
    char field[20];
    over(state, values64(), [&](int64_t v) { return cvt_integer64_to_text(v, 20, 1, 0, field); });
}

void BM_snprintf_20lld(benchmark::State &state) {
    char field[21];
    over(state, values64(),
         [&](int64_t v) { return snprintf(field, sizeof field, "%20lld", static_cast<long long>(v)); });
}

void BM_cvt_text_to_integer_I12(benchmark::State &state) {
    int32_t r;
    over(state, fields(), [&](const std::string &f) { return cvt_text_to_integer(f.data(), 12, 2, &r) + r; });
}

void BM_strtol_12(benchmark::State &state) {
    // No length is passed: strtol skips the leading blanks itself and stops at the null.
    over(state, fields(), [](const std::string &f) { return strtol(f.c_str(), nullptr, 10); });
}

BENCHMARK(BM_cvt_integer_to_text_I12);
BENCHMARK(BM_snprintf_12d);
BENCHMARK(BM_cvt_integer64_to_text_I20);
BENCHMARK(BM_snprintf_20lld);
BENCHMARK(BM_cvt_text_to_integer_I12);
BENCHMARK(BM_strtol_12);

}  // namespace
