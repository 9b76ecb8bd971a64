// A byte copy for the short, varying lengths of element gaps, small
// components and array elements of unusual length: fixed-width moves
// without a call up to 64 bytes, the C library beyond.
#pragma once

#include <cstdint>
#include <cstring>

namespace kestle {

// The places may overlap (the halves of a length are loaded before either
// is stored; beyond 64 bytes memmove).
__attribute__((always_inline)) inline void small_copy(char *dst, const char *src, int64_t n) {
    if (n > 64) {
        memmove(dst, src, static_cast<size_t>(n));
    } else if (n > 32) {
        char head[32], tail[32];
        memcpy(head, src, 32);
        memcpy(tail, src + n - 32, 32);
        memcpy(dst, head, 32);
        memcpy(dst + n - 32, tail, 32);
    } else if (n > 16) {
        char head[16], tail[16];
        memcpy(head, src, 16);
        memcpy(tail, src + n - 16, 16);
        memcpy(dst, head, 16);
        memcpy(dst + n - 16, tail, 16);
    } else if (n >= 8) {
        uint64_t head, tail;
        memcpy(&head, src, 8);
        memcpy(&tail, src + n - 8, 8);
        memcpy(dst, &head, 8);
        memcpy(dst + n - 8, &tail, 8);
    } else if (n >= 4) {
        uint32_t head, tail;
        memcpy(&head, src, 4);
        memcpy(&tail, src + n - 4, 4);
        memcpy(dst, &head, 4);
        memcpy(dst + n - 4, &tail, 4);
    } else if (n > 0) {
        const char a = src[0], b = src[n / 2], c = src[n - 1];
        dst[0] = a;
        dst[n / 2] = b;
        dst[n - 1] = c;
    }
}

}  // namespace kestle
