// Deep copy and assignment of derived types against the loops a programmer
// would write for the same work.  Ratios to read:
//   BM_assign_kept / BM_assign_loop (at most 2; "heap" at most 1)
//   BM_source_copy / BM_source_loop (at most 1.5)

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/memory.h"
#include "tests/kit/dope.h"

namespace {

namespace dv = kestle::dv;

// A 32-byte type: plain words at 0, 16 and 24, and at 8 the address of an
// allocatable component of 16 INTEGER(4) (64 bytes).
constexpr int64_t count = 10000, elem = 32, field = 8, comp_bytes = 64;

struct Derived {
    kit::DynChain type{"t"};
    kit::XDesc component = kit::XDesc::scalar(comp_bytes, dv::defined | dv::allocatable | dv::indirect_scalar);
    kit::CompList list;
    Derived() { list.add(kestle::comp::indirect, field, component.get()); }

    kit::XDesc describe(void *base) {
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
        memset(base, seed, count * elem);
        for (int64_t i = 0; i < count; ++i) {
            void *c = nullptr;
            for_allocate(comp_bytes, &c, 0);
            memset(c, seed + 1, comp_bytes);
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
        for_alloc_assign(xb.get(), b, xa.get(), a, 0);
        benchmark::ClobberMemory();
    }
    bench::counting = false;
    state.counters["heap"] =
        benchmark::Counter(static_cast<double>(bench::heap_calls) / static_cast<double>(state.iterations()));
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
        memcpy(b, a, count * elem);
        for (int64_t i = 0; i < count; ++i) {
            void *c = nullptr;
            if (posix_memalign(&c, 32, comp_bytes) != 0) c = nullptr;
            memcpy(c, component_of(a + i * elem), comp_bytes);
            memcpy(b + i * elem + field, &c, 8);
        }
        benchmark::DoNotOptimize(b);
        for (int64_t i = 0; i < count; ++i) free(component_of(b + i * elem));
        free(b);
    }
    for_deallocate_all(xa.get(), a, 0);
}

BENCHMARK(BM_source_copy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_source_loop)->Unit(benchmark::kMicrosecond);

}  // namespace
