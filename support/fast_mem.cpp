// The plain byte copy, fill and comparison of the memory services: the C
// library's own routines are as fast as any on this target.

#include <cstring>

#include "kestle/support.h"

// An empty range may come with null addresses, which the C routines do not
// accept.
void *_zorva_fast_memcpy(void *dst, const void *src, size_t n) { return n == 0 ? dst : memcpy(dst, src, n); }
void *_zorva_fast_memset(void *dst, int byte, size_t n) { return n == 0 ? dst : memset(dst, byte, n); }
int _zorva_fast_memcmp(const void *a, const void *b, size_t n) { return n == 0 ? 0 : memcmp(a, b, n); }

extern "C" {
void *kestle_fast_memcpy(void *dst, const void *src, size_t n) KESTLE_HIDDEN_ALIAS("_zorva_fast_memcpy");
void *kestle_fast_memset(void *dst, int byte, size_t n) KESTLE_HIDDEN_ALIAS("_zorva_fast_memset");
int kestle_fast_memcmp(const void *a, const void *b, size_t n) KESTLE_HIDDEN_ALIAS("_zorva_fast_memcmp");
}
