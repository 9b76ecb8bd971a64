// The support layer against the C library and the compiler's own binary128
// code doing the same work: the quad conversion to an integer (which tests
// its range on the bits), the quad addition by address, and the no-trap
// flag setter (which avoids the x87 environment when no flag of its set is
// pending there).

#include <benchmark/benchmark.h>
#include <fenv.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/support.h"

namespace {

std::vector<__float128> quads() {
    std::mt19937_64 rng(118);
    std::vector<__float128> v(bench::value_count);
    for (__float128 &q : v) q = static_cast<__float128>(static_cast<int64_t>(rng() >> 2)) / 1024;
    return v;
}
const std::vector<__float128> values = quads();

void BM_qtoj(benchmark::State &s) { bench::measure(s, values, [](const __float128 &x) { return __qtoj(&x, 0); }); }
void BM_float128_cast(benchmark::State &s) {
    bench::measure(s, values, [](const __float128 &x) { return static_cast<int64_t>(x); });
}
void BM_addq(benchmark::State &s) {
    bench::measure(s, values, [](const __float128 &x) {
        __float128 r;
        __addq(&r, &x, &x);
        return r;
    });
}
void BM_float128_add(benchmark::State &s) { bench::measure(s, values, [](const __float128 &x) { return x + x; }); }

// Invalid on and off, as IEEE_SET_FLAG does it.
void BM_for_fesetexceptflag(benchmark::State &state) {
    const fexcept_t on = FE_INVALID, off = 0;
    for (auto _ : state) {
        for__fesetexceptflag(&on, FE_INVALID);
        for__fesetexceptflag(&off, FE_INVALID);
    }
}
void BM_fesetexceptflag(benchmark::State &state) {
    const fexcept_t on = FE_INVALID, off = 0;
    for (auto _ : state) {
        fesetexceptflag(&on, FE_INVALID);
        fesetexceptflag(&off, FE_INVALID);
    }
}

BENCHMARK(BM_qtoj);
BENCHMARK(BM_float128_cast);
BENCHMARK(BM_addq);
BENCHMARK(BM_float128_add);
BENCHMARK(BM_for_fesetexceptflag);
BENCHMARK(BM_fesetexceptflag);

}  // namespace
