// The element address of a C descriptor against the sum a C programmer
// writes by hand over the same descriptor.  Ratio to read:
//   BM_cfi_address / BM_hand_address (reported)
// The library call checks the descriptor and every subscript; the hand
// computation trusts both.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>
#include <vector>

#include "kestle/memory.h"
#include "kestle/types/cfi.h"

namespace {

constexpr int64_t n1 = 20, n2 = 30, n3 = 40;

struct Rank3 {
    std::vector<double> storage = std::vector<double>(n1 * n2 * n3);
    alignas(8) unsigned char bytes[kestle::cfi::cdesc_bytes(3)] = {};
    CFI_cdesc_t *dv = reinterpret_cast<CFI_cdesc_t *>(bytes);

    Rank3() {
        const int64_t extents[] = {n1, n2, n3};
        for_CFI_establish(dv, storage.data(), kestle::cfi::CFI_attribute_other, kestle::cfi::CFI_type_real8, 0, 3,
                          extents, kestle::cfi::CFI_VERSION);
        for (CFI_dim_t &d : std::span(dv->dim, 3)) d.lower_bound = 1;
    }
};

// Subscripts that walk the whole array, so that neither loop is folded.
inline void step(int64_t *s) {
    if (++s[0] > n1) {
        s[0] = 1;
        if (++s[1] > n2) {
            s[1] = 1;
            if (++s[2] > n3) s[2] = 1;
        }
    }
}

void BM_cfi_address(benchmark::State &state) {
    Rank3 a;
    int64_t s[3] = {1, 1, 1};
    for (auto _ : state) {
        benchmark::DoNotOptimize(for_CFI_address(a.dv, s));
        step(s);
    }
}

void BM_hand_address(benchmark::State &state) {
    Rank3 a;
    int64_t s[3] = {1, 1, 1};
    for (auto _ : state) {
        const CFI_cdesc_t *dv = a.dv;
        benchmark::DoNotOptimize(dv);
        char *p = static_cast<char *>(dv->base_addr);
        for (int k = 0; k < 3; ++k) p += (s[k] - dv->dim[k].lower_bound) * dv->dim[k].sm;
        benchmark::DoNotOptimize(p);
        step(s);
    }
}

BENCHMARK(BM_cfi_address);
BENCHMARK(BM_hand_address);

}  // namespace
