// The overflow checks compiled code runs on the byte size of an ALLOCATE
// before it calls the allocation entry.

#include <cstdarg>
#include <cstdint>

#include "kestle/memory.h"

namespace {

// The factors are unsigned values of the result's width; the product must
// fit in that width.  Count 0 gives 0.
template <class Factor>
int32_t checked_product(Factor *result, int32_t n, va_list factors) {
    Factor product = 0;
    for (int32_t i = 0; i < n; ++i) {
        const Factor factor = va_arg(factors, Factor);
        if (i == 0) product = factor;
        else if (__builtin_mul_overflow(product, factor, &product)) return 1;
    }
    *result = product;
    return 0;
}

}  // namespace

int32_t for_check_mult_overflow(uint32_t *result, int32_t n, ...) {
    va_list factors;
    va_start(factors, n);
    const int32_t overflowed = checked_product(result, n, factors);
    va_end(factors);
    return overflowed;
}

int32_t for_check_mult_overflow64(uint64_t *result, int32_t n, ...) {
    va_list factors;
    va_start(factors, n);
    const int32_t overflowed = checked_product(result, n, factors);
    va_end(factors);
    return overflowed;
}
