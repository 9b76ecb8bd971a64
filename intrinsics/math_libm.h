// The C library's real functions that the REAL(4) and REAL(8) specifics
// forward to, declared to be reached through the global offset table
// rather than the procedure linkage table: a forwarding entry is then one
// load of its argument and one indirect jump.  And the shapes of those
// entries, for a real kind T or a complex kind C.
#pragma once

#include <cmath>
#include <cstdint>

#define KESTLE_LIBM_1(name, T) extern "C" T name(T) noexcept __attribute__((noplt));
#define KESTLE_LIBM_2(name, T) extern "C" T name(T, T) noexcept __attribute__((noplt));
#define KESTLE_LIBM_N(name, T) extern "C" T name(int, T) noexcept __attribute__((noplt));
#define KESTLE_LIBM_KINDS(m)                                                                                  \
    m(acos) m(asin) m(atan) m(acosh) m(asinh) m(atanh) m(j0) m(j1) m(y0) m(y1) m(cbrt) m(cos) m(cosh) m(erf) \
        m(erfc) m(exp) m(exp10) m(log) m(log10) m(sin) m(sinh) m(tan) m(tanh)
#define KESTLE_LIBM_EACH_1(stem) KESTLE_LIBM_1(stem, double) KESTLE_LIBM_1(stem##f, float)

KESTLE_LIBM_KINDS(KESTLE_LIBM_EACH_1)
KESTLE_LIBM_2(atan2, double)
KESTLE_LIBM_2(atan2f, float)
KESTLE_LIBM_2(fmod, double)
KESTLE_LIBM_2(fmodf, float)
KESTLE_LIBM_2(pow, double)
KESTLE_LIBM_2(powf, float)
KESTLE_LIBM_N(jn, double)
KESTLE_LIBM_N(jnf, float)
KESTLE_LIBM_N(yn, double)
KESTLE_LIBM_N(ynf, float)

#define KESTLE_FORWARD_1(T, entry, fn) \
    T entry(const T *x) { return fn(*x); }
#define KESTLE_FORWARD_2(T, entry, fn) \
    T entry(const T *x, const T *y) { return fn(*x, *y); }
#define KESTLE_FORWARD_ORDER(T, entry, fn) \
    T entry(const int32_t *n, const T *x) { return fn(*n, *x); }
#define KESTLE_FORWARD_COMPLEX_A(C, entry, fn) \
    void entry(C *result, const C *z) { *result = fn(*z); }
#define KESTLE_FORWARD_COMPLEX_V(C, entry, fn) \
    C entry(C z) { return fn(z); }

#undef KESTLE_LIBM_EACH_1
#undef KESTLE_LIBM_KINDS
#undef KESTLE_LIBM_N
#undef KESTLE_LIBM_2
#undef KESTLE_LIBM_1
