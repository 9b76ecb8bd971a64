// ALLOCATE and DEALLOCATE against the C heap calls they stand on, and the
// element walk against the loop a programmer would write.  Ratios to read:
//   BM_allocate_deallocate / BM_posix_memalign32_free (target at most 1.25)
//   BM_allocate_deallocate / BM_malloc_free (reported)
//   BM_walk_trio / BM_walk_loop (target at most 3; "heap" must be 0)
//   BM_array_initialize_zero / BM_memset (at most 1.1)
//   BM_array_initialize_value / BM_store_loop (at most 1.2)
//   BM_default_init / BM_memcpy64_loop (at most 1.5)
//   BM_deallocate_all / BM_free_loop (at most 1.3)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/memory.h"

namespace {

// Times allocation, an array walk, fills, default initialisation and deallocation with components,
// each beside plain C code doing similar work. The array cases build their descriptors by hand
// over local storage, so the storage and the lists they point to must live until the last call.
// DoNotOptimize and ClobberMemory keep the compiler from dropping allocations and stores whose
// results are not read. Where an iteration destroys its data, the data is rebuilt with the timer
// paused. Here size is the byte count given by Arg, and each block is released in the iteration
// that made it.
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
        // On failure p need not hold a usable pointer, so it is set to null, which free accepts.
        if (posix_memalign(&p, 32, size) != 0) p = nullptr;
        benchmark::DoNotOptimize(p);
        free(p);
    }
}

void BM_malloc_free(benchmark::State &state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void *p = malloc(size);
        // Without this the compiler may remove the malloc and free pair altogether.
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
// Both walks reach their elements through this call, so its cost is in both times and their
// difference is the cost of finding the addresses.
__attribute__((noinline)) void visit(char *element) {
    sink += *reinterpret_cast<double *>(element);
    benchmark::ClobberMemory();
}

// The descriptor lives in words, 48 bytes of header and 24 for each of three dimensions, and its
// base points into data. A copied Array3 would still point at the original's data, so use it in
// place.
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
        // Strides are in bytes: 8, 160 and 4800. The last element lies at 19*8 + 29*160 + 39*4800
        // = 191992, the final 8 bytes of the 192000.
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
        // The loop below visits before it tests, so an array with no elements has to be turned
        // away first.
        if (for__calc_num_elts(dv, dv) == 0) continue;
        // The three functions are chosen inside the timed loop, so their selection is part of the
        // cost, spread over 24000 elements.
        for__set_indices_routine(dv, &init, &update, &addr);
        int64_t index[3], position[3];
        init(index, 3, dv, position);
        // The address is taken from the current index before update moves it on; a nonzero result
        // from update ends the walk.
        do visit(addr(index, dv, base));
        while (update(index, dv, position) == 0);
    }
    bench::counting = false;
    // This is the total over the run, not a mean, so even a single heap call shows.
    state.counters["heap"] = benchmark::Counter(static_cast<double>(bench::heap_calls));
    state.SetItemsProcessed(state.iterations() * n1 * n2 * n3);
}

void BM_walk_loop(benchmark::State &state) {
    Array3 a;
    dope_vector *dv = a.dv();
    char *base = static_cast<char *>(dv->base);
    for (auto _ : state) {
        // Extents and strides are read from the descriptor, as in the other walk. The first
        // dimension is innermost, so addresses rise by 8 bytes from one visit to the next.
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

// Fills of 1 MiB.
constexpr size_t fill_bytes = 1 << 20;

void BM_array_initialize_zero(benchmark::State &state) {
    std::vector<char> a(fill_bytes);
    const double zero = 0;
    for (auto _ : state) {
        // The call takes the element size, the count (131072) and the address of the value. A
        // double zero has all bits clear, so the result equals that of memset.
        for_array_initialize(a.data(), 8, fill_bytes / 8, &zero);
        benchmark::ClobberMemory();
    }
}

void BM_memset(benchmark::State &state) {
    std::vector<char> a(fill_bytes);
    for (auto _ : state) {
        memset(a.data(), 0, fill_bytes);
        benchmark::ClobberMemory();
    }
}

void BM_array_initialize_value(benchmark::State &state) {
    std::vector<char> a(fill_bytes);
    // The bytes of 1.5 are not all alike, so this fill cannot be done as a memset of one byte.
    const double v = 1.5;
    for (auto _ : state) {
        for_array_initialize(a.data(), 8, fill_bytes / 8, &v);
        benchmark::ClobberMemory();
    }
}

void BM_store_loop(benchmark::State &state) {
    std::vector<double> a(fill_bytes / 8);
    double v = 1.5;
    for (auto _ : state) {
        // Makes the compiler treat v as unknown in each iteration, so it cannot build the constant
        // 1.5 into the loop.
        benchmark::DoNotOptimize(v);
        for (double &x : a) x = v;
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_array_initialize_zero);
BENCHMARK(BM_memset);
BENCHMARK(BM_array_initialize_value);
BENCHMARK(BM_store_loop);

// 10^4 elements of 64 bytes, each with one allocatable component: an xdesc
// of rank 0 (128 bytes) would not fit, so the elements are 136 bytes for the
// deallocation and 64 for the initialisation.
constexpr int64_t elements = 10000;

// A descriptor in 8-byte words: 6 of header, 3 per dimension and 10 of extension at the end. Rank
// 0 takes 16 words (128 bytes); rank 1 takes 19, with the extension starting at word 9. The
// pointers from get and ext point into w, so w must not be resized while they are in use.
struct Xdesc {
    std::vector<int64_t> w;
    explicit Xdesc(int64_t rank) : w(6 + 3 * static_cast<size_t>(rank) + 10, 0) { w[4] = rank; }
    dope_vector *get() { return reinterpret_cast<dope_vector *>(w.data()); }
    xdesc_ext *ext() { return reinterpret_cast<xdesc_ext *>(&w[w.size() - 10]); }
};

void BM_default_init(benchmark::State &state) {
    std::vector<char> data(elements * 64);
    char image[64];
    memset(image, 0x5A, sizeof image);
    // The list carries the address of image as an integer, so image has to outlive the calls.
    int64_t info[4] = {1, 0, reinterpret_cast<int64_t>(image), 0};
    Xdesc x(1);
    dope_vector *d = x.get();
    d->base = data.data();
    d->elem_len = 64;
    d->flags = kestle::dv::defined | kestle::dv::contiguous;
    d->dim[0] = {elements, 64, 1};
    x.ext()->type_info = reinterpret_cast<type_info_list *>(info);
    for (auto _ : state) {
        for_default_init(d, data.data());
        benchmark::ClobberMemory();
    }
}

void BM_memcpy64_loop(benchmark::State &state) {
    std::vector<char> data(elements * 64);
    char image[64];
    memset(image, 0x5A, sizeof image);
    for (auto _ : state) {
        for (int64_t i = 0; i < elements; ++i) {
            memcpy(data.data() + 64 * i, image, 64);
            // Placed after each copy so that the compiler cannot merge the element copies into one
            // larger fill.
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(BM_default_init);
BENCHMARK(BM_memcpy64_loop);

constexpr int64_t record = 136;   // 8 bytes, then the component's xdesc

// Holds the addresses but does not free them. make overwrites all of them, so the previous set
// must have been released before it is called again.
struct Blocks {
    std::vector<void *> blocks = std::vector<void *>(elements);
    void make() {
        for (void *&b : blocks) for_allocate(16, &b, 0);
    }
};

void BM_deallocate_all(benchmark::State &state) {
    int64_t list[4] = {1, 0, 8, 0};   // one kind-0 entry at offset 8
    Blocks b;
    Xdesc x(1);
    dope_vector *d = x.get();
    x.ext()->components = reinterpret_cast<comp_list *>(list);
    for (auto _ : state) {
        // The timed call uses up the array and its components, so both are built anew for each
        // iteration, outside the timing.
        state.PauseTiming();
        b.make();
        void *array = nullptr;
        for_allocate(elements * record, &array, 0);
        for (int64_t i = 0; i < elements; ++i) {
            // Element 2 starts at byte 272, its component's descriptor at 280, and the
            // descriptor's 128 bytes end at 408, where element 3 starts.
            auto *c = reinterpret_cast<dope_vector *>(static_cast<char *>(array) + i * record + 8);
            // The new block's contents are not set, so the whole descriptor is cleared before
            // three fields are filled; this also leaves its rank 0.
            memset(static_cast<void *>(c), 0, 128);
            c->base = b.blocks[i];
            c->elem_len = 16;
            c->flags = kestle::dv::defined | kestle::dv::allocatable;
        }
        // The array is a new block in each round, so the descriptor has to be pointed at it again.
        d->base = array;
        d->elem_len = record;
        d->flags = kestle::dv::defined | kestle::dv::allocatable | kestle::dv::contiguous;
        d->dim[0] = {elements, record, 1};
        state.ResumeTiming();
        for_deallocate_all(d, array, 0);
    }
}

void BM_free_loop(benchmark::State &state) {
    Blocks b;
    for (auto _ : state) {
        state.PauseTiming();
        b.make();
        void *array = nullptr;
        for_allocate(elements * record, &array, 0);
        state.ResumeTiming();
        // 10001 frees in all, counting the array. The addresses come from the compact vector, not
        // from the elements, so this loop never reads the array.
        for (void *p : b.blocks) free(p);
        free(array);
    }
}

BENCHMARK(BM_deallocate_all);
BENCHMARK(BM_free_loop);

}  // namespace
