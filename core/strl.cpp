// Bounded copy and append.  Unlike the C library's functions of the same
// idea they return what they copied or appended, not the source length.

#include <cstring>

#include "kestle/core.h"

size_t for__strlcpy(char *dst, const char *src, size_t size) {
    if (size == 0) return 0;
    size_t n = 0;
    while (n + 1 < size && src[n] != '\0') {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = '\0';
    return n;
}

size_t for__strlcat(char *dst, const char *src, size_t size) {
    const size_t d = strnlen(dst, size);
    if (d + 1 >= size) return 0;
    const size_t n = for__strlcpy(dst + d, src, size - d);
    return n;
}
