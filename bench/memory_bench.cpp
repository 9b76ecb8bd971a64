// ALLOCATE and DEALLOCATE against the C heap calls they stand on, and the
// element walk against the loop a programmer would write.  Ratios to read:
//   BM_allocate_deallocate / BM_posix_memalign32_free (target at most 1.25)
//   BM_allocate_deallocate / BM_malloc_free (reported)
//   BM_walk_trio / BM_walk_loop (target at most 3; "heap" must be 0)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/memory.h"

namespace {

void BM_allocate_deallocate(benchmark::State &state) {
    const auto size = static_cast<int64_t>(state.range(0));
    for (auto _ : state) {
        void *p = nullptr;
        for_allocate(size, &p, 0);
        benchmark::DoNotOptimize(p);
        for_deallocate(p, 0);
    }
}

void BM_posix_memalign32_free(benchmark::State &state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *p = nullptr;
        if (posix_memalign(&p, 32, size) != 0) p = nullptr;
        benchmark::DoNotOptimize(p);
        free(p);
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

BENCHMARK(BM_allocate_deallocate)->Arg(64)->Arg(64 << 10);
BENCHMARK(BM_posix_memalign32_free)->Arg(64)->Arg(64 << 10);
BENCHMARK(BM_malloc_free)->Arg(64)->Arg(64 << 10);

// A rank-3 array of doubles, 20 x 30 x 40, every element visited through a
// call the compiler cannot inline.
constexpr int64_t n1 = 20, n2 = 30, n3 = 40;

double sink = 0;
__attribute__((noinline)) void visit(char *element) {
    sink += *reinterpret_cast<double *>(element);
    benchmark::ClobberMemory();
}

struct Array3 {
    std::vector<double> data = std::vector<double>(n1 * n2 * n3, 1.0);
    alignas(8) unsigned char words[48 + 3 * 24] = {};
    dope_vector *dv() { return reinterpret_cast<dope_vector *>(words); }
    Array3() {
        dope_vector *d = dv();
        d->base = data.data();
        d->elem_len = 8;
        d->flags = kestle::dv::defined | kestle::dv::contiguous;
        d->rank = 3;
        d->dim[0] = {n1, 8, 1};
        d->dim[1] = {n2, 8 * n1, 1};
        d->dim[2] = {n3, 8 * n1 * n2, 1};
    }
};

void BM_walk_trio(benchmark::State &state) {
    Array3 a;
    dope_vector *dv = a.dv();
    char *base = static_cast<char *>(dv->base);
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        for_init_indices_fn init;
        for_update_indices_fn update;
        for_current_addr_fn addr;
        if (for__calc_num_elts(dv, dv) == 0) continue;
        for__set_indices_routine(dv, &init, &update, &addr);
        int64_t index[3], position[3];
        init(index, 3, dv, position);
        do visit(addr(index, dv, base));
        while (update(index, dv, position) == 0);
    }
    bench::counting = false;
    state.counters["heap"] = benchmark::Counter(static_cast<double>(bench::heap_calls));
    state.SetItemsProcessed(state.iterations() * n1 * n2 * n3);
}

void BM_walk_loop(benchmark::State &state) {
    Array3 a;
    dope_vector *dv = a.dv();
    char *base = static_cast<char *>(dv->base);
    for (auto _ : state) {
        const dope_dim *d = dv->dim;
        for (int64_t k = 0; k < d[2].extent; ++k)
            for (int64_t j = 0; j < d[1].extent; ++j)
                for (int64_t i = 0; i < d[0].extent; ++i)
                    visit(base + i * d[0].stride + j * d[1].stride + k * d[2].stride);
    }
    state.SetItemsProcessed(state.iterations() * n1 * n2 * n3);
}

BENCHMARK(BM_walk_trio);
BENCHMARK(BM_walk_loop);

}  // namespace
