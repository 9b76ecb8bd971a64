// The support layer against the C library and the compiler's own binary128
// code doing the same work: the quad conversion to an integer, which tests
// its range before converting, and the no-trap flag setter, which avoids the
// x87 environment when no flag of its set is pending there.

#include <benchmark/benchmark.h>
#include <fenv.h>

#include <cstdint>
#include <random>
#include <vector>

#include "kestle/support.h"

namespace {

std::vector<__float128> quads() {
    std::mt19937_64 rng(118);
    std::vector<__float128> v(4096);
    for (__float128 &q : v) q = static_cast<__float128>(static_cast<int64_t>(rng() >> 2)) / 1024;
    return v;
}

void BM_qtoj(benchmark::State &state) {
    const std::vector<__float128> v = quads();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(__qtoj(&v[i], 0));
        i = (i + 1) & 4095;
    }
}

void BM_float128_cast(benchmark::State &state) {
    const std::vector<__float128> v = quads();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(static_cast<int64_t>(v[i]));
        i = (i + 1) & 4095;
    }
}

void BM_addq(benchmark::State &state) {
    const std::vector<__float128> v = quads();
    size_t i = 0;
    __float128 r;
    for (auto _ : state) {
        __addq(&r, &v[i], &v[(i + 1) & 4095]);
        benchmark::DoNotOptimize(r);
        i = (i + 1) & 4095;
    }
}

void BM_float128_add(benchmark::State &state) {
    const std::vector<__float128> v = quads();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v[i] + v[(i + 1) & 4095]);
        i = (i + 1) & 4095;
    }
}

// Invalid on and off, as IEEE_SET_FLAG does it.
void BM_for_fesetexceptflag(benchmark::State &state) {
    fexcept_t on = FE_INVALID, off = 0;
    for (auto _ : state) {
        for__fesetexceptflag(&on, FE_ALL_EXCEPT);
        for__fesetexceptflag(&off, FE_ALL_EXCEPT);
    }
}

void BM_fesetexceptflag(benchmark::State &state) {
    fexcept_t on = FE_INVALID, off = 0;
    for (auto _ : state) {
        fesetexceptflag(&on, FE_ALL_EXCEPT);
        fesetexceptflag(&off, FE_ALL_EXCEPT);
    }
}

BENCHMARK(BM_qtoj);
BENCHMARK(BM_float128_cast);
BENCHMARK(BM_addq);
BENCHMARK(BM_float128_add);
BENCHMARK(BM_for_fesetexceptflag);
BENCHMARK(BM_fesetexceptflag);

}  // namespace
