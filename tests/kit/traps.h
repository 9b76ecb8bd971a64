// The processor's floating-point registers as a test sees them, and faulting
// instructions written in assembly so that the compiler can neither fold nor
// move them.  Each trap helper is one self-contained asm block: an x87 trap
// is taken at the fwait that follows the instruction, so the handler's
// fix-up lands before the result is read.
#pragma once

#include <cstdint>
#include <cstring>

namespace kit::fpu {

inline uint16_t x87_control() {
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void set_x87_control(uint16_t cw) { __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(cw)); }
inline uint16_t x87_status() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}
inline unsigned x87_top() {
    uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw) : : "memory");
    return (sw >> 11) & 7u;
}
inline uint32_t mxcsr() {
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}
inline void set_mxcsr(uint32_t v) { __asm__ volatile("ldmxcsr %0" : : "m"(v)); }

// Raises the x87 divide-by-zero flag under its default mask.
inline void raise_x87_div0_flag() {
    __asm__ volatile("fld1\n\tfldz\n\tfdivrp %%st, %%st(1)\n\tfstp %%st(0)" : : : "st");
}

inline bool daz_supported() {
    alignas(16) unsigned char image[512] = {};
    __asm__ volatile("fxsave %0" : "=m"(image));
    uint32_t mask;
    memcpy(&mask, image + 28, sizeof mask);
    if (mask == 0) mask = 0xFFBF;
    return (mask & 0x40) != 0;
}

inline constexpr uint16_t x87_masks = 0x3F;
inline constexpr uint16_t x87_rc_pc = 0x0F00;
inline constexpr uint32_t mx_masks = 0x1F80;
inline constexpr uint32_t mx_flags = 0x3F;
inline constexpr uint32_t mx_daz = 0x40;
inline constexpr uint32_t mx_rc = 0x6000;
inline constexpr uint32_t mx_ftz = 0x8000;

}  // namespace kit::fpu

namespace kit::trap {

// ST(0) = a * b with the x87 FMUL ST(0), ST(1) (D8 C9).
inline long double x87_fmul(long double a, long double b) {
    long double r;
    __asm__ volatile("fldt %2\n\tfldt %1\n\tfmul %%st(1), %%st\n\tfwait\n\tfstpt %0\n\tfstp %%st(0)"
                     : "=m"(r)
                     : "m"(a), "m"(b));
    return r;
}

// v stored to a double with FSTP m64 (DD /3).
inline double x87_fstp_double(long double v) {
    // The address in rdi: a base register of r8 to r15 (as a sanitizer's
    // stack layout may choose) would put a REX prefix in front.
    double r = 1.0;
    __asm__ volatile("fldt %1\n\tfstpl (%0)\n\tfwait" : : "D"(&r), "m"(v) : "memory");
    return r;
}

// v stored to a float with FST m32 (D9 /2); the value is popped afterwards.
inline float x87_fst_single(long double v) {
    float r = 1.0f;
    __asm__ volatile("fldt %1\n\tfsts (%0)\n\tfwait\n\tfstp %%st(0)" : : "D"(&r), "m"(v) : "memory");
    return r;
}

// With ST(3) = a and ST(0) = b: FADDP ST(3), ST (DE C3); the sum, which
// the pop leaves in ST(2), is stored at out.  A long double result is not
// returned: the compiler would keep it on the x87 stack, where it would be
// counted by a check of the stack top.
inline void x87_faddp_st3(long double a, long double b, long double *out) {
    __asm__ volatile(
        "fldt %1\n\tfldz\n\tfldz\n\tfldt %2\n\t"
        "faddp %%st, %%st(3)\n\tfwait\n\t"
        "fstp %%st(0)\n\tfstp %%st(0)\n\tfstpt (%0)"
        :
        : "D"(out), "m"(a), "m"(b)
        : "memory");
}

// v stored through r8 (a REX prefix in front of DD /3).
inline double x87_fstp_double_rex(long double v) {
    double r = 1.0;
    register double *p __asm__("r8") = &r;
    __asm__ volatile("fldt %1\n\tfstpl (%0)\n\tfwait" : : "r"(p), "m"(v) : "memory");
    return r;
}

// xmm0 = xmm0 op xmm1 with a legacy-encoded scalar SSE instruction, the
// operands and the result as raw bits: addss F3 0F 58 C1, addsd F2 0F 58 C1,
// mulss F3 0F 59 C1, divss F3 0F 5E C1.
#define KIT_SSE_SCALAR(name, type, move, insn)                                                        \
    inline type name(type a, type b) {                                                                \
        type r;                                                                                       \
        __asm__ volatile(move " %1, %%xmm0\n\t" move " %2, %%xmm1\n\t" insn " %%xmm1, %%xmm0\n\t" move \
                              " %%xmm0, %0"                                                          \
                         : "=r"(r)                                                                    \
                         : "r"(a), "r"(b)                                                             \
                         : "xmm0", "xmm1");                                                           \
        return r;                                                                                     \
    }
KIT_SSE_SCALAR(sse_addss, uint32_t, "movd", "addss")
KIT_SSE_SCALAR(sse_addsd, uint64_t, "movq", "addsd")
KIT_SSE_SCALAR(sse_mulss, uint32_t, "movd", "mulss")
KIT_SSE_SCALAR(sse_divss, uint32_t, "movd", "divss")
#undef KIT_SSE_SCALAR

inline int int_divide(int a, int b) {
    int q;
    __asm__ volatile("cltd\n\tidivl %2" : "=a"(q) : "a"(a), "r"(b) : "edx");
    return q;
}

inline void null_store() { __asm__ volatile("movl $1, (%0)" : : "r"(static_cast<long>(0)) : "memory"); }

inline void illegal_instruction() { __asm__ volatile("ud2"); }

// Smallest normal x87 extended value: 2^-16382.
inline long double x87_min_normal() { return 0x1p-16382L; }

}  // namespace kit::trap
