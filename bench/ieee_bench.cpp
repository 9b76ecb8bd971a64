// The bracket around every procedure that uses the IEEE modules against the
// C library's save and restore of the whole environment: the bracket runs
// at every call and every return of such a procedure.

#include <benchmark/benchmark.h>
#include <fenv.h>

#include "kestle/ieee.h"

namespace {

void BM_ieee_store_restore_env(benchmark::State &state) {
    ieee_status_record saved;
    for (auto _ : state) {
        __for_ieee_store_env_(&saved);
        benchmark::ClobberMemory();
        __for_ieee_restore_env_(&saved);
    }
}

void BM_fegetenv_fesetenv(benchmark::State &state) {
    fenv_t env;
    for (auto _ : state) {
        fegetenv(&env);
        benchmark::ClobberMemory();
        fesetenv(&env);
    }
}

// A flag raised inside: the x87 flags merge back too.
void BM_ieee_bracket_with_x87_flag(benchmark::State &state) {
    ieee_status_record saved;
    for (auto _ : state) {
        __for_ieee_store_env_(&saved);
        __asm__ volatile("fld1\n\tfldz\n\tfdivrp %%st, %%st(1)\n\tfstp %%st(0)" : : : "st");
        __for_ieee_restore_env_(&saved);
    }
    feclearexcept(FE_ALL_EXCEPT);
}

BENCHMARK(BM_ieee_store_restore_env);
BENCHMARK(BM_fegetenv_fesetenv);
BENCHMARK(BM_ieee_bracket_with_x87_flag);

}  // namespace
