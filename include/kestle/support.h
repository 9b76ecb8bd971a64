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
// _mm_free behind this guard (one name per compiler): a file that includes
// both gets ours.
#if !defined(_MM_MALLOC_H_INCLUDED) && !defined(__MM_MALLOC_H)
#define _MM_MALLOC_H_INCLUDED
#define __MM_MALLOC_H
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
// The hidden second names are aliases of the exported ones.  One compiler
// wants the alias to repeat the target's nothrow, the other reads nothrow
// as a noexcept that the first declaration lacks, and refuses it.
#if defined(__clang__)
#define KESTLE_HIDDEN_ALIAS(target) __attribute__((alias(target)))
#else
#define KESTLE_HIDDEN_ALIAS(target) __attribute__((nothrow, alias(target)))
#endif
__attribute__((visibility("hidden"))) void *kestle_mm_malloc(size_t size, size_t alignment);
__attribute__((visibility("hidden"))) void kestle_mm_free(void *block);
__attribute__((visibility("hidden"))) void *kestle_fast_memcpy(void *dst, const void *src, size_t n);
__attribute__((visibility("hidden"))) void *kestle_fast_memset(void *dst, int byte, size_t n);
__attribute__((visibility("hidden"))) int kestle_fast_memcmp(const void *a, const void *b, size_t n);
#endif
KESTLE_END_C

// ---------------------------------------------------------------------------
// Binding of the support names.  Every routine declared with KESTLE_BOUND is
// exported under its plain name, which compiled code and programs call;
// inside the library the name is bound at compile time to a hidden twin
// ("kestle_sup" + name), so that a program defining a function of the same
// name (a_addq, say) replaces it for its own calls only, never for the
// library's.  The exported name is an alias of the twin, defined beside the
// routine (support/export_alias.h).
#ifdef KESTLE_BUILDING_LIBRARY
#define KESTLE_BOUND(name) __asm__("kestle_sup" #name) __attribute__((visibility("hidden")))
#else
#define KESTLE_BOUND(name)
#endif

// ---------------------------------------------------------------------------
// REAL(16) arithmetic, comparison and conversion.  IEEE binary128 in the
// current rounding mode, operands and results by address; the flags are
// those of the processor's own operations of the same name.

#include <stdint.h>

KESTLE_BEGIN_C

void __addq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(__addq);
void __subq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(__subq);
void __mulq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(__mulq);
void __divq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(__divq);
// The sign bit flipped, NaNs included; no flag.
void __negq(__float128 *result, const __float128 *x) KESTLE_BOUND(__negq);

// 1 when the relation holds, else 0.  With a NaN operand every relation is
// false but __neq, which is true; __eqq and __neq are quiet (invalid for a
// signaling NaN only), the orderings signal invalid for any NaN.
int __eqq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__eqq);
int __neq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__neq);
int __gtq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__gtq);
int __geq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__geq);
int __ltq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__ltq);
int __leq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__leq);
// -1 when a < b, 0 when a = b, 1 when a > b, 2 when either is a NaN (so a
// caller testing "negative" takes unordered operands as not less); no flag.
int __compareq(const __float128 *a, const __float128 *b) KESTLE_BOUND(__compareq);

// Exact widenings.
void __dtoq(__float128 *result, double d) KESTLE_BOUND(__dtoq);
void __itoq(__float128 *result, int32_t n) KESTLE_BOUND(__itoq);
void __jtoq(__float128 *result, int64_t n) KESTLE_BOUND(__jtoq);
void __ltoq(__float128 *result, long double x) KESTLE_BOUND(__ltoq);
// Rounded in the current mode, overflow and underflow as IEEE says.
double __qtod(const __float128 *x) KESTLE_BOUND(__qtod);
float __qtof(const __float128 *x) KESTLE_BOUND(__qtof);
long double __qtol(const __float128 *x) KESTLE_BOUND(__qtol);
// Truncated toward zero, inexact when a fraction is dropped.  A NaN or a
// value whose integer part does not fit raises invalid (only) and gives the
// processor's integer-indefinite value: INT32_MIN, INT64_MIN, and for the
// unsigned __qtok 0x8000000000000000.  The second argument is accepted for
// the callers' sake and changes nothing.
int32_t __qtoi(const __float128 *x, int32_t mode) KESTLE_BOUND(__qtoi);
int64_t __qtoj(const __float128 *x, int32_t mode) KESTLE_BOUND(__qtoj);
uint64_t __qtok(const __float128 *x, int32_t mode) KESTLE_BOUND(__qtok);

// The reductions' forms: a_addq, a_subq, a_mulq (result, left, right);
// a_leq, a_geq (left, right) nonzero when left <= right, left >= right;
// the COMPLEX(16) forms take the parts of both operands and write the
// 32-byte result (real part first) at result.  A product is the textbook
// (ac - bd, ad + bc), as compiled code multiplies, without infinity recovery.
void a_addq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(a_addq);
void a_subq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(a_subq);
void a_mulq(__float128 *result, const __float128 *a, const __float128 *b) KESTLE_BOUND(a_mulq);
int a_leq(const __float128 *a, const __float128 *b) KESTLE_BOUND(a_leq);
int a_geq(const __float128 *a, const __float128 *b) KESTLE_BOUND(a_geq);
void a_caddq(__float128 *result, const __float128 *a_re, const __float128 *a_im,
                           const __float128 *b_re, const __float128 *b_im) KESTLE_BOUND(a_caddq);
void a_csubq(__float128 *result, const __float128 *a_re, const __float128 *a_im,
                           const __float128 *b_re, const __float128 *b_im) KESTLE_BOUND(a_csubq);
void a_cmulq(__float128 *result, const __float128 *a_re, const __float128 *a_im,
                           const __float128 *b_re, const __float128 *b_im) KESTLE_BOUND(a_cmulq);

KESTLE_END_C

// ---------------------------------------------------------------------------
// String routines, each with the meaning of the C library function of its
// stem.

KESTLE_BEGIN_C

size_t __zorva_sse2_strlen(const char *s) KESTLE_BOUND(__zorva_sse2_strlen);
char *__zorva_sse2_strchr(const char *s, int c) KESTLE_BOUND(__zorva_sse2_strchr);
size_t __zorva_sse2_strcspn(const char *s, const char *reject) KESTLE_BOUND(__zorva_sse2_strcspn);
char *__zorva_sse2_strtok(char *s, const char *delimiters) KESTLE_BOUND(__zorva_sse2_strtok);
char *__zorva_ssse3_strncpy(char *to, const char *from, size_t n) KESTLE_BOUND(__zorva_ssse3_strncpy);

KESTLE_END_C

// ---------------------------------------------------------------------------
// The floating-point flags.  fesetexceptflag's meaning (each flag of excepts
// set when it is set in *flags, else cleared), with every flag it sets set
// in MXCSR only: the C library's also sets it in the x87 status word, where
// an unmasked exception traps at the next x87 instruction.  A flag of
// excepts pending in the x87 unit is moved into MXCSR; fetestexcept reads
// both units, so its answer is unchanged.  Never traps; returns 0.
// Exception bits: 0x01 invalid, 0x02 denormal, 0x04 divide by zero,
// 0x08 overflow, 0x10 underflow, 0x20 inexact.

#include <fenv.h>

KESTLE_BEGIN_C

int for__fesetexceptflag(const fexcept_t *flags, int excepts) KESTLE_BOUND(for__fesetexceptflag);

KESTLE_END_C

// ---------------------------------------------------------------------------
// The math library's additions to the C library's single and double
// functions (which the library calls directly): classification by bits,
// raising nothing.

KESTLE_BEGIN_C

int __isinfd(double x) KESTLE_BOUND(__isinfd);   // 1 for +Inf, -1 for -Inf, else 0
int __isnand(double x) KESTLE_BOUND(__isnand);   // 1 for a NaN of either kind, else 0

KESTLE_END_C

// ---------------------------------------------------------------------------
// The math library's REAL(16) and COMPLEX(16) functions.  REAL(16) values by
// value in one vector register; COMPLEX(16) values by value in memory with
// the result through the hidden result address (the C convention for a
// _Complex __float128).  Each is the libquadmath function of its stem:
// __nintq is roundq (halves away from zero), __gammaq is tgammaq.

#include <quadmath.h>

KESTLE_BEGIN_C

__float128 __acosq(__float128 x) KESTLE_BOUND(__acosq);
__float128 __acoshq(__float128 x) KESTLE_BOUND(__acoshq);
__float128 __asinq(__float128 x) KESTLE_BOUND(__asinq);
__float128 __asinhq(__float128 x) KESTLE_BOUND(__asinhq);
__float128 __atanq(__float128 x) KESTLE_BOUND(__atanq);
__float128 __atanhq(__float128 x) KESTLE_BOUND(__atanhq);
__float128 __cbrtq(__float128 x) KESTLE_BOUND(__cbrtq);
__float128 __ceilq(__float128 x) KESTLE_BOUND(__ceilq);
__float128 __cosq(__float128 x) KESTLE_BOUND(__cosq);
__float128 __coshq(__float128 x) KESTLE_BOUND(__coshq);
__float128 __erfq(__float128 x) KESTLE_BOUND(__erfq);
__float128 __erfcq(__float128 x) KESTLE_BOUND(__erfcq);
__float128 __expq(__float128 x) KESTLE_BOUND(__expq);
__float128 __exp2q(__float128 x) KESTLE_BOUND(__exp2q);
__float128 __fabsq(__float128 x) KESTLE_BOUND(__fabsq);
__float128 __floorq(__float128 x) KESTLE_BOUND(__floorq);
__float128 __gammaq(__float128 x) KESTLE_BOUND(__gammaq);
__float128 __j0q(__float128 x) KESTLE_BOUND(__j0q);
__float128 __j1q(__float128 x) KESTLE_BOUND(__j1q);
__float128 __logq(__float128 x) KESTLE_BOUND(__logq);
__float128 __log10q(__float128 x) KESTLE_BOUND(__log10q);
__float128 __log2q(__float128 x) KESTLE_BOUND(__log2q);
__float128 __nintq(__float128 x) KESTLE_BOUND(__nintq);
__float128 __rintq(__float128 x) KESTLE_BOUND(__rintq);
__float128 __roundq(__float128 x) KESTLE_BOUND(__roundq);
__float128 __sinq(__float128 x) KESTLE_BOUND(__sinq);
__float128 __sinhq(__float128 x) KESTLE_BOUND(__sinhq);
__float128 __sqrtq(__float128 x) KESTLE_BOUND(__sqrtq);
__float128 __tanq(__float128 x) KESTLE_BOUND(__tanq);
__float128 __tanhq(__float128 x) KESTLE_BOUND(__tanhq);
__float128 __truncq(__float128 x) KESTLE_BOUND(__truncq);
__float128 __y0q(__float128 x) KESTLE_BOUND(__y0q);
__float128 __y1q(__float128 x) KESTLE_BOUND(__y1q);

__float128 __atan2q(__float128 y, __float128 x) KESTLE_BOUND(__atan2q);
__float128 __fmodq(__float128 a, __float128 p) KESTLE_BOUND(__fmodq);
__float128 __nextafterq(__float128 x, __float128 toward) KESTLE_BOUND(__nextafterq);
__float128 __powq(__float128 x, __float128 y) KESTLE_BOUND(__powq);
__float128 __remainderq(__float128 x, __float128 y) KESTLE_BOUND(__remainderq);

__float128 __jnq(int n, __float128 x) KESTLE_BOUND(__jnq);
__float128 __ynq(int n, __float128 x) KESTLE_BOUND(__ynq);
__float128 __ldexpq(__float128 x, int n) KESTLE_BOUND(__ldexpq);
__float128 __scalbnq(__float128 x, int n) KESTLE_BOUND(__scalbnq);
__float128 __frexpq(__float128 x, int *exponent) KESTLE_BOUND(__frexpq);
long long __llrintq(__float128 x) KESTLE_BOUND(__llrintq);

__float128 __cabsq(__complex128 z) KESTLE_BOUND(__cabsq);
__complex128 __ccosq(__complex128 z) KESTLE_BOUND(__ccosq);
__complex128 __ccoshq(__complex128 z) KESTLE_BOUND(__ccoshq);
__complex128 __cexpq(__complex128 z) KESTLE_BOUND(__cexpq);
__complex128 __clogq(__complex128 z) KESTLE_BOUND(__clogq);
__complex128 __clog10q(__complex128 z) KESTLE_BOUND(__clog10q);
__complex128 __csinq(__complex128 z) KESTLE_BOUND(__csinq);
__complex128 __csinhq(__complex128 z) KESTLE_BOUND(__csinhq);
__complex128 __csqrtq(__complex128 z) KESTLE_BOUND(__csqrtq);
__complex128 __ctanq(__complex128 z) KESTLE_BOUND(__ctanq);
__complex128 __ctanhq(__complex128 z) KESTLE_BOUND(__ctanhq);
__complex128 __cpowq(__complex128 z, __complex128 w) KESTLE_BOUND(__cpowq);

KESTLE_END_C
