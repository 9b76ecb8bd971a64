// The overflow checks compiled code runs on the byte size of an ALLOCATE
// before it calls the allocation entry.

#include <cstdarg>
#include <cstdint>

#include "kestle/memory.h"

int32_t for_check_mult_overflow(uint32_t *result, int32_t n, ...) {
    va_list factors;
    va_start(factors, n);
    uint64_t product = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t factor = va_arg(factors, uint32_t);
        product = i == 0 ? factor : product * factor;   // both below 2^32: exact in 64 bits
        if (product > UINT32_MAX) {
            va_end(factors);
            return 1;
        }
    }
    va_end(factors);
    *result = static_cast<uint32_t>(product);
    return 0;
}

int32_t for_check_mult_overflow64(uint64_t *result, int32_t n, ...) {
    va_list factors;
    va_start(factors, n);
    uint64_t product = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint64_t factor = va_arg(factors, uint64_t);
        if (i == 0) product = factor;
        else if (__builtin_mul_overflow(product, factor, &product)) {
            va_end(factors);
            return 1;
        }
    }
    va_end(factors);
    *result = product;
    return 0;
}
