// Our own stand-ins for the compiler family's support library: the services
// the run time imports from it.
#pragma once

#include <cstddef>

#include "kestle/export.h"

KESTLE_BEGIN_C

// Writes a traceback of the calling thread into buf (at most room bytes,
// always terminated when room > 0).  context: the address of the signal
// machine context's register block (a const mcontext_t *), or null.  terse:
// one line per frame without offsets; caller_flag 1 when TRACEBACKQQ asked.
// Usable from a signal handler once warmed up by tbk_warm_up().
KESTLE_EXPORT int tbk_string_stack_signal_impl(const void *context, char *buf, size_t room,
                                                int terse, int caller_flag, int level);
KESTLE_EXPORT void tbk_warm_up(void);

KESTLE_END_C

// ---- Aligned allocation and plain memory routines --------------------------
// ALLOCATE's storage and the byte copies, fills and comparisons of the
// memory services.  Inside the library they are reached through the hidden
// kestle_ names, so that a program defining the exported names does not
// change what ALLOCATE does.

// The compiler's intrinsics headers bring a static inline _mm_malloc and
// _mm_free behind this guard: a file that includes both gets ours.
#ifndef _MM_MALLOC_H_INCLUDED
#define _MM_MALLOC_H_INCLUDED
KESTLE_BEGIN_C
// A block of at least size bytes aligned to alignment (a power of two; less
// than a pointer's size is taken as a pointer's size), or null.
KESTLE_EXPORT void *_mm_malloc(size_t size, size_t alignment);
// Releases a block of _mm_malloc; null releases nothing.
KESTLE_EXPORT void _mm_free(void *block);
KESTLE_END_C
#endif

KESTLE_BEGIN_C
KESTLE_EXPORT void *_zorva_fast_memcpy(void *dst, const void *src, size_t n);
KESTLE_EXPORT void *_zorva_fast_memset(void *dst, int byte, size_t n);
KESTLE_EXPORT int _zorva_fast_memcmp(const void *a, const void *b, size_t n);

#ifdef KESTLE_BUILDING_LIBRARY
__attribute__((visibility("hidden"))) void *kestle_mm_malloc(size_t size, size_t alignment);
__attribute__((visibility("hidden"))) void kestle_mm_free(void *block);
__attribute__((visibility("hidden"))) void *kestle_fast_memcpy(void *dst, const void *src, size_t n);
__attribute__((visibility("hidden"))) void *kestle_fast_memset(void *dst, int byte, size_t n);
__attribute__((visibility("hidden"))) int kestle_fast_memcmp(const void *a, const void *b, size_t n);
#endif
KESTLE_END_C
