// Reading and programming the floating-point state against the C library's
// fenv calls doing the same kind of work: the IEEE procedures and the clock
// routines call these on every use.

#include <benchmark/benchmark.h>
#include <fenv.h>

#include <cstdint>

#include "kestle/core.h"

namespace {

void BM_for_get_fpe(benchmark::State &state) {
    for (auto _ : state) benchmark::DoNotOptimize(for_get_fpe_());
}

void BM_fegetenv(benchmark::State &state) {
    fenv_t env;
    for (auto _ : state) {
        fegetenv(&env);
        benchmark::DoNotOptimize(env);
    }
}

// Traps off and back on, as the clock routines do around their arithmetic.
void BM_for_set_fpe_pair(benchmark::State &state) {
    const uint32_t quiet = 0x10000;
    for (auto _ : state) {
        const uint32_t previous = for_set_fpe_(&quiet);
        benchmark::DoNotOptimize(for_set_fpe_(&previous));
    }
}

void BM_feholdexcept_fesetenv(benchmark::State &state) {
    fenv_t env;
    for (auto _ : state) {
        feholdexcept(&env);
        fesetenv(&env);
        benchmark::DoNotOptimize(env);
    }
}

BENCHMARK(BM_for_get_fpe);
BENCHMARK(BM_fegetenv);
BENCHMARK(BM_for_set_fpe_pair);
BENCHMARK(BM_feholdexcept_fesetenv);

}  // namespace
