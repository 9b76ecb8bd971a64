// Acquiring and releasing an ordinary connected unit, the price every I/O
// statement pays, against the C library's own per-stream lock and unlock.
// The pair must cost no allocation: every malloc of the process is counted.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "kestle/types/io_block.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

extern "C" void *__libc_malloc(size_t);

namespace {
std::atomic<long> mallocs{0};
}

// Interposed for the whole process, the run-time library included.
extern "C" void *malloc(size_t n) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}

namespace {

void BM_acquire_release_unit(benchmark::State &state) {
    for__preconnected_units_create();
    io_block blk{};
    LUB *u = nullptr;
    for__acquire_lun(10, &u, &blk, sk_write);
    u->lub_connected = 1;   // an ordinary unformatted unit, connected
    u->lub_unformatted = 1;
    for__release_lun(10);
    const long before = mallocs.load();
    for (auto _ : state) {
        LUB *lub = nullptr;
        benchmark::DoNotOptimize(for__acquire_lun(10, &lub, &blk, sk_write));
        benchmark::DoNotOptimize(for__release_lun(10));
    }
    state.counters["mallocs_per_pair"] =
        static_cast<double>(mallocs.load() - before) / static_cast<double>(state.iterations());
}

void BM_flockfile_funlockfile(benchmark::State &state) {
    for (auto _ : state) {
        flockfile(stdout);
        funlockfile(stdout);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_acquire_release_unit);
BENCHMARK(BM_flockfile_funlockfile);

}  // namespace
