// The run-time heap wrappers against the C heap they wrap: the price of the
// in-allocator marking around each call.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "kestle/core.h"

namespace {

void BM_get_free_vm(benchmark::State &state) {
    const auto size = static_cast<int64_t>(state.range(0));
    for (auto _ : state) {
        void *p = nullptr;
        for__get_vm(size, 0, &p);
        benchmark::DoNotOptimize(p);
        for__free_vm(p);
    }
}

void BM_malloc_free(benchmark::State &state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

BENCHMARK(BM_get_free_vm)->Arg(64)->Arg(4096);
BENCHMARK(BM_malloc_free)->Arg(64)->Arg(4096);

}  // namespace
