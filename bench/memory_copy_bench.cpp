// Deep copy and assignment of derived types against the loops a programmer
// would write for the same work.  Ratios to read:
//   BM_assign_kept / BM_assign_loop (at most 2; "heap" at most 1)
//   BM_source_copy / BM_source_loop (at most 1.5)
//   BM_copy_in_contiguous: "heap" must be 0
//   BM_copy_inout_rows / BM_gather_scatter_rows (at most 1.2)
//   BM_copy_inout_rows / BM_memcpy_rows (reported)
//   BM_copy_inout_len12 / BM_gather_scatter_len12 (at most 1.5)
//   BM_dyncom_known: "heap" and "routine" must be 0; its time is reported

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/memory.h"
#include "tests/kit/dope.h"
#include "tests/kit/dyncom.h"

namespace {

namespace dv = kestle::dv;

// A 32-byte type: plain words at 0, 16 and 24, and at 8 the address of an
// allocatable component of 16 INTEGER(4) (64 bytes).
constexpr int64_t count = 10000, elem = 32, field = 8, comp_bytes = 64;

// Describes the element type once for the benchmarks below: one component entry at offset 8,
// marked indirect because the element holds only the component's address and not a descriptor. The
// descriptors from describe use the type and list held here, so keep the object alive as long as
// they are in use.
struct Derived {
    kit::DynChain type{"t"};
    kit::XDesc component = kit::XDesc::scalar(comp_bytes, dv::defined | dv::allocatable | dv::indirect_scalar);
    kit::CompList list;
    Derived() { list.add(kestle::comp::indirect, field, component.get()); }

    kit::XDesc describe(void *base) {
        // A null base describes an unallocated array: still allocatable, but not defined, and with
        // extent 0. Otherwise the extent is 10000 and the elements are contiguous.
        const uint64_t flags = base != nullptr ? dv::defined | dv::allocatable | dv::contiguous : dv::allocatable;
        kit::XDesc x(kit::Dope(1).base(base).elem_len(elem).flags(flags).dim(0, base != nullptr ? count : 0, elem));
        x.components(list).dyn_type(type.get());
        return x;
    }
    // ALLOCATE'd elements, each with its own component.
    char *make(unsigned char seed) {
        void *p = nullptr;
        for_allocate(count * elem, &p, 0);
        char *base = static_cast<char *>(p);
        // Fills all 32 bytes of each element, the address field included; the loop below then
        // replaces that field with a real address.
        memset(base, seed, count * elem);
        for (int64_t i = 0; i < count; ++i) {
            void *c = nullptr;
            for_allocate(comp_bytes, &c, 0);
            // Components get seed + 1, so arrays made with seeds 1 and 2 differ in their words (1
            // and 2) and in their components (2 and 3).
            memset(c, seed + 1, comp_bytes);
            // The address is stored as bytes, since the element is raw character storage;
            // component_of reads it back the same way.
            memcpy(base + i * elem + field, &c, 8);
        }
        return base;
    }
};

void *component_of(char *element) {
    void *c;
    memcpy(&c, element + field, 8);
    return c;
}

void BM_assign_kept(benchmark::State &state) {
    Derived t;
    char *a = t.make(1), *b = t.make(2);
    kit::XDesc xa = t.describe(a), xb = t.describe(b);
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        // The source comes first and the destination second, so this is A = B. Both arrays are
        // allocated with the same shape, so the destination's blocks can be kept, and each
        // iteration has the same work to do.
        for_alloc_assign(xb.get(), b, xa.get(), a, 0);
        benchmark::ClobberMemory();
    }
    // Counting covers the loop alone; building the arrays and releasing them stay out of the
    // figure.
    bench::counting = false;
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
    // Releases the elements' components along with the array, which a plain free of a would leave
    // behind.
    for_deallocate_all(xa.get(), a, 0);
    for_deallocate_all(xb.get(), b, 0);
}

void BM_assign_loop(benchmark::State &state) {
    Derived t;
    char *a = t.make(1), *b = t.make(2);
    kit::XDesc xa = t.describe(a), xb = t.describe(b);
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i) {
            char *d = a + i * elem;
            const char *s = b + i * elem;
            // Copies bytes 0 to 7, and the next line bytes 16 to 31. The address at 8 is skipped:
            // copying it would make both arrays share one component, lose the old one and release
            // the shared one twice at the end.
            memcpy(d, s, field);
            memcpy(d + field + 8, s + field + 8, elem - field - 8);
            memcpy(component_of(d), component_of(const_cast<char *>(s)), comp_bytes);
        }
        benchmark::ClobberMemory();
    }
    for_deallocate_all(xa.get(), a, 0);
    for_deallocate_all(xb.get(), b, 0);
}

BENCHMARK(BM_assign_kept)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_assign_loop)->Unit(benchmark::kMicrosecond);

// ALLOCATE (B, SOURCE=A), then DEALLOCATE (B) so that every run starts
// from an unallocated B; the loop does the same with posix_memalign.
void BM_source_copy(benchmark::State &state) {
    Derived t;
    char *a = t.make(1);
    kit::XDesc xa = t.describe(a), xb = t.describe(nullptr);
    for (auto _ : state) {
        // B is described as unallocated and passed with a null address; its new address is read
        // from the descriptor afterwards.
        for_alloc_copy(xa.get(), a, xb.get(), nullptr, 0);
        benchmark::DoNotOptimize(xb.get()->base);
        for_deallocate_all(xb.get(), xb.get()->base, 0);
    }
    for_deallocate_all(xa.get(), a, 0);
}

void BM_source_loop(benchmark::State &state) {
    Derived t;
    char *a = t.make(1);
    kit::XDesc xa = t.describe(a);
    for (auto _ : state) {
        void *p = nullptr;
        if (posix_memalign(&p, 32, count * elem) != 0) p = nullptr;
        char *b = static_cast<char *>(p);
        // This also copies the addresses of A's components, so until the loop below replaces them
        // the elements of B point into A.
        memcpy(b, a, count * elem);
        for (int64_t i = 0; i < count; ++i) {
            void *c = nullptr;
            if (posix_memalign(&c, 32, comp_bytes) != 0) c = nullptr;
            memcpy(c, component_of(a + i * elem), comp_bytes);
            memcpy(b + i * elem + field, &c, 8);
        }
        benchmark::DoNotOptimize(b);
        // The component addresses are stored in b, so they must be freed before b is.
        for (int64_t i = 0; i < count; ++i) free(component_of(b + i * elem));
        free(b);
    }
    for_deallocate_all(xa.get(), a, 0);
}

BENCHMARK(BM_source_copy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_source_loop)->Unit(benchmark::kMicrosecond);

// ---- Copy-in and copy-out ------------------------------------------------------

// Every second row of a 1024 x 512 REAL(8) array: extents 512 and 512,
// strides 16 and 8192.
constexpr int64_t rows = 1024, cols = 512, picked = rows / 2;

// Picked element (i, j) lies at byte 16*i + 8192*j: for i = 3 and j = 2 that is 16432, or a[2054].
// a is declared before d because the initialiser of d takes its address.
struct Rows {
    std::vector<double> a = std::vector<double>(rows * cols, 1.5);
    kit::Dope d = kit::Dope(2).base(a.data()).elem_len(8).dim(0, picked, 16).dim(1, cols, 8 * rows);
};

void BM_copy_in_contiguous(benchmark::State &state) {
    std::vector<double> a(rows * cols, 1.0);
    // The descriptor covers the whole array with no gaps between elements, so it can be passed on
    // as it stands without a temporary.
    kit::Dope d = kit::Dope::array(a.data(), 8, {rows, cols});
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        void *t = for_array_copy_in(d.get());
        benchmark::DoNotOptimize(t);
        for_array_copy_out(t, d.get());
    }
    bench::counting = false;
    // A total over the run, so one temporary in a single iteration is enough to make it nonzero.
    state.counters["heap"] = benchmark::Counter(static_cast<double>(bench::heap_calls));
}

void BM_copy_inout_rows(benchmark::State &state) {
    Rows r;
    for (auto _ : state) {
        void *t = for_array_copy_in(r.d.get());
        benchmark::DoNotOptimize(t);
        for_array_copy_out(t, r.d.get());
    }
    // Counts the picked data once in and once out: 2 * 512 * 512 * 8 = 4194304 bytes per
    // iteration.
    state.SetBytesProcessed(state.iterations() * 2 * picked * cols * 8);
}

void BM_gather_scatter_rows(benchmark::State &state) {
    Rows r;
    for (auto _ : state) {
        // The temporary is allocated and freed inside the timing, as a compiler-made copy would
        // need.
        auto *t = static_cast<double *>(malloc(picked * cols * 8));
        double *slot = t;
        for (int64_t j = 0; j < cols; ++j)
            for (int64_t i = 0; i < picked; ++i) *slot++ = r.a[static_cast<size_t>(j * rows + 2 * i)];
        benchmark::DoNotOptimize(t);
        // Makes the temporary count as changed, as by a called procedure; otherwise the compiler
        // could see that the second loop writes back the values just read.
        benchmark::ClobberMemory();
        // The first loop left slot at the end of the temporary, so it goes back to the start for
        // the scatter.
        slot = t;
        for (int64_t j = 0; j < cols; ++j)
            for (int64_t i = 0; i < picked; ++i) r.a[static_cast<size_t>(j * rows + 2 * i)] = *slot++;
        free(t);
    }
    state.SetBytesProcessed(state.iterations() * 2 * picked * cols * 8);
}

void BM_memcpy_rows(benchmark::State &state) {
    Rows r;
    std::vector<double> t(picked * cols);
    for (auto _ : state) {
        // Copies the first 2 MiB of the array in one piece, not the picked rows. The volume equals
        // that of the strided copies, but there is no gathering, and the temporary is allocated
        // outside the timing.
        memcpy(t.data(), r.a.data(), picked * cols * 8);
        benchmark::ClobberMemory();
        memcpy(r.a.data(), t.data(), picked * cols * 8);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 2 * picked * cols * 8);
}

BENCHMARK(BM_copy_in_contiguous);
BENCHMARK(BM_copy_inout_rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gather_scatter_rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_rows)->Unit(benchmark::kMicrosecond);

// Every second 12-byte element of 2^17: a structure of three 4-byte fields.
constexpr int64_t len12 = 12, n12 = 1 << 16;

// Picked elements are 24 bytes apart and 12 long: number 3 is at byte 72 of a and goes to byte 36
// of a packed copy. The 12 bytes do not fit a single 8-byte move.
struct Twelve {
    std::vector<char> a = std::vector<char>(2 * n12 * len12, 3);
    kit::Dope d = kit::Dope(1).base(a.data()).elem_len(len12).dim(0, n12, 2 * len12);
};

void BM_copy_inout_len12(benchmark::State &state) {
    Twelve w;
    for (auto _ : state) {
        void *t = for_array_copy_in(w.d.get());
        benchmark::DoNotOptimize(t);
        for_array_copy_out(t, w.d.get());
    }
}

void BM_gather_scatter_len12(benchmark::State &state) {
    Twelve w;
    for (auto _ : state) {
        auto *t = static_cast<char *>(malloc(n12 * len12));
        // The constant length lets the compiler expand memcpy into a few moves in place of a call.
        for (int64_t i = 0; i < n12; ++i) memcpy(t + i * len12, w.a.data() + 2 * i * len12, len12);
        benchmark::DoNotOptimize(t);
        benchmark::ClobberMemory();
        for (int64_t i = 0; i < n12; ++i) memcpy(w.a.data() + 2 * i * len12, t + i * len12, len12);
        free(t);
    }
}

BENCHMARK(BM_copy_inout_len12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_gather_scatter_len12)->Unit(benchmark::kMicrosecond);

// ---- Dynamic COMMON -------------------------------------------------------------

long routine_calls = 0;
// Supplies the storage for a block by writing its address through the first argument, and counts
// how often it is asked. The block name is ignored.
void counting_routine(void **address, int64_t *size, const char *) {
    ++routine_calls;
    *address = malloc(static_cast<size_t>(*size));
}

void BM_dyncom_known(benchmark::State &state) {
    // Installed before the first f90_dyncom call, so that the blocks' first allocation goes
    // through it.
    for__set_ftn_alloc(counting_routine);
    // A procedure with three blocks, all known after the first call.
    void *p[3] = {};
    kit::DynCom b("solve");
    b.add("grid", &p[0], 800).add("state", &p[1], 64).add("coefficients", &p[2], 4096);
    f90_dyncom(b.get());
    // Cleared after the first call, which sets up the three blocks, so both counters show only
    // what repeated calls do. Google Benchmark may run this function several times, and each run
    // starts again from null addresses.
    routine_calls = 0;
    bench::heap_calls = 0;
    bench::counting = true;
    for (auto _ : state) {
        f90_dyncom(b.get());
        benchmark::DoNotOptimize(p[2]);
    }
    bench::counting = false;
    state.counters["heap"] = benchmark::Counter(static_cast<double>(bench::heap_calls));
    state.counters["routine"] = benchmark::Counter(static_cast<double>(routine_calls));
    // Takes the counting routine out again, so that it does not stay in place for later
    // benchmarks.
    for__set_ftn_alloc(nullptr);
}

BENCHMARK(BM_dyncom_known);

}  // namespace
