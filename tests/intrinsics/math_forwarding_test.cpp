// Every forwarding entry of the mathematical specifics, in each of its
// passing forms, returns the value of the function it calls (the C
// library's, libquadmath's through the support layer, or the support
// layer's additions) bit for bit, with the same flags and errno, on
// special and random arguments.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "kestle/math.h"
#include "tests/support/math_samples.h"

extern "C" {
// C linkage binds these names to the C library's functions, which take and return the built-in
// _Complex types used by the rows below. The clog10 pair is a GNU extension.
float cabsf(float _Complex);
float _Complex ccosf(float _Complex);
float _Complex cexpf(float _Complex);
float _Complex clogf(float _Complex);
float _Complex clog10f(float _Complex);
float _Complex csinf(float _Complex);
float _Complex csqrtf(float _Complex);
float _Complex ctanf(float _Complex);
double cabs(double _Complex);
double creal(double _Complex);
double _Complex ccos(double _Complex);
double _Complex cexp(double _Complex);
double _Complex clog(double _Complex);
double _Complex clog10(double _Complex);
double _Complex csin(double _Complex);
double _Complex csqrt(double _Complex);
double _Complex ctan(double _Complex);
}

namespace {

using namespace mathtest;

// One argument set serves every shape, and a row reads only the members its shape names. The
// entries get pointers into this struct, while the reference functions get the values.
struct Args {
    float f[2];
    double d[2];
    __float128 q[2];
    int32_t n;
    float _Complex cf;
    double _Complex cd;
    __complex128 cq[2];
};

// The raw bytes of one result. The 32 bytes fit the largest, a __complex128, and starting from
// zero makes the bytes behind a shorter result equal on both sides, so the whole array can be
// compared whatever the type.
struct Out {
    unsigned char bytes[32] = {};
    template <class T>
    void put(const T &v) {
        // A result type larger than the buffer stops the build here instead of overrunning it in
        // the copy.
        static_assert(sizeof v <= sizeof bytes);
        memcpy(bytes, &v, sizeof v);
    }
};

using Call = void (*)(const Args &, Out &);

// Which arguments a row takes: one or two reals of a kind, an integer and
// a real (n first: Bessel orders; n second: exponents), one or two complex.
enum class Shape { f1, f2, fn, c4, d1, d2, dn, dx, c8, q1, q2, qn, qx, c16, c16_2 };

// The two calls receive the same Args and each fills its own Out. They are plain function
// pointers, so the lambdas that fill a row must not capture anything.
struct Row {
    const char *name;
    Shape shape;
    Call ours, theirs;
};

// The entry's name becomes the text used in failure messages, and the last two arguments become
// lambda bodies. Such a body may hold several statements separated by semicolons, but a comma
// outside parentheses would split it into two macro arguments. That is why locals are declared in
// separate statements and not in one list.
#define ROW(shape, entry, ours, theirs) \
    {#entry, Shape::shape, [](const Args &a, Out &o) { ours; }, [](const Args &a, Out &o) { theirs; }}
#define F1(E, F) ROW(f1, E, o.put(E(&a.f[0])), o.put(F(a.f[0])))
#define F2(E, F) ROW(f2, E, o.put(E(&a.f[0], &a.f[1])), o.put(F(a.f[0], a.f[1])))
#define FN(E, F) ROW(fn, E, o.put(E(&a.n, &a.f[0])), o.put(F(a.n, a.f[0])))
// The suffix tells how a complex entry is called: R takes an address and returns a real value, A
// writes the complex result through its first argument, and V takes the complex by value and
// returns it.
#define C4R(E, F) ROW(c4, E, o.put(E(&a.cf)), o.put(F(a.cf)))
#define C4A(E, F) ROW(c4, E, float _Complex r; E(&r, &a.cf); o.put(r), o.put(F(a.cf)))
#define C4V(E, F) ROW(c4, E, o.put(E(a.cf)), o.put(F(a.cf)))
#define D1(E, F) ROW(d1, E, o.put(E(&a.d[0])), o.put(F(a.d[0])))
#define D2(E, F) ROW(d2, E, o.put(E(&a.d[0], &a.d[1])), o.put(F(a.d[0], a.d[1])))
#define DN(E, F) ROW(dn, E, o.put(E(&a.n, &a.d[0])), o.put(F(a.n, a.d[0])))
#define C8R(E, F) ROW(c8, E, o.put(E(&a.cd)), o.put(F(a.cd)))
#define C8A(E, F) ROW(c8, E, double _Complex r; E(&r, &a.cd); o.put(r), o.put(F(a.cd)))
#define C8V(E, F) ROW(c8, E, o.put(E(a.cd)), o.put(F(a.cd)))
// The REAL(16) and COMPLEX(16) entries also write their result through the first argument, so a
// local receives it before it is copied to Out.
#define Q1(E, F) ROW(q1, E, __float128 r; E(&r, &a.q[0]); o.put(r), o.put(F(a.q[0])))
#define Q2(E, F) ROW(q2, E, __float128 r; E(&r, &a.q[0], &a.q[1]); o.put(r), o.put(F(a.q[0], a.q[1])))
#define C16(E, F) ROW(c16, E, __complex128 r; E(&r, &a.cq[0]); o.put(r), o.put(F(a.cq[0])))

// Rows written with ROW directly have a form the short macros do not cover, such as an integer
// passed by value. The frexp row also stores the exponent at byte 16, right behind the 16-byte
// fraction, so both outputs are compared; it starts at -7 on both sides, so an exponent written by
// only one of them shows up unless it is -7 itself. The REAL(8) integer powers are compared with
// pow on the exponent converted to double, which is exact for every 32-bit integer.
const Row rows[] = {
    // REAL(4) and COMPLEX(4)
    F1(for_r_acos_a, acosf), F1(for_r_acosd_a, acosdf), F1(for_r_asin_a, asinf), F1(for_r_asind_a, asindf),
    F1(for_r_atan_a, atanf), F1(for_r_atand_a, atandf), F2(for_r_atan2_a, atan2f), F1(for_r_acosh_a, acoshf),
    F1(for_r_asinh_a, asinhf), F1(for_r_atanh_a, atanhf), F1(for_r_besj0_a, j0f), F1(for_r_besj1_a, j1f),
    FN(for_r_besjn_a, jnf), F1(for_r_besy0_a, y0f), F1(for_r_besy1_a, y1f), FN(for_r_besyn_a, ynf),
    F1(for_r_cbrt_a, cbrtf), F1(for_r_cos_a, cosf), F1(for_r_cosd_a, cosdf), F1(for_r_cosh_a, coshf),
    F1(for_r_cotan_a, cotf), F1(for_r_cotand_a, cotdf), F1(for_r_erf_a, erff), F1(for_r_erfc_a, erfcf),
    F1(for_r_exp_a, expf), F1(for_r_exp10_a, exp10f), F1(for_r_log_a, logf), F1(for_r_log10_a, log10f),
    F2(for_r_mod_a, fmodf), F2(for_r_pow_a, powf), ROW(f2, for_r_pow_v, o.put(for_r_pow_v(a.f[0], a.f[1])), o.put(powf(a.f[0], a.f[1]))),
    F1(for_r_sin_a, sinf), F1(for_r_sind_a, sindf), F1(for_r_sinh_a, sinhf), F1(for_r_tan_a, tanf),
    F1(for_r_tand_a, tandf), F1(for_r_tanh_a, tanhf), C4R(for_r_cabs_a, cabsf),
    C4A(for_c_cos_a, ccosf), C4V(for_c_cos_v, ccosf), C4A(for_c_exp_a, cexpf), C4V(for_c_exp_v, cexpf),
    C4A(for_c_exp10_a, cexp10f), C4V(for_c_exp10_v, cexp10f), C4A(for_c_log_a, clogf),
    C4A(for_c_log10_a, clog10f), C4A(for_c_sin_a, csinf), C4A(for_c_sqrt_a, csqrtf), C4A(for_c_tan_a, ctanf),

    // REAL(8) and COMPLEX(8)
    D1(for_d_acos_a, acos), D1(for_d_acosd_a, acosd), D1(for_d_asin_a, asin), D1(for_d_asind_a, asind),
    D1(for_d_atan_a, atan), D1(for_d_atand_a, atand), D2(for_d_atan2_a, atan2), D1(for_d_acosh_a, acosh),
    D1(for_d_asinh_a, asinh), D1(for_d_atanh_a, atanh), D1(for_d_besj0_a, j0), D1(for_d_besj1_a, j1),
    DN(for_d_besjn_a, jn), D1(for_d_besy0_a, y0), D1(for_d_besy1_a, y1), DN(for_d_besyn_a, yn),
    D1(for_d_cbrt_a, cbrt), D1(for_d_cos_a, cos), D1(for_d_cosd_a, cosd), D1(for_d_cosh_a, cosh),
    D1(for_d_cotan_a, cot), D1(for_d_cotand_a, cotd), D1(for_d_erf_a, erf), D1(for_d_erfc_a, erfc),
    D1(for_d_exp_a, exp), D1(for_d_exp10_a, exp10), D1(for_d_log_a, log), D1(for_d_log10_a, log10),
    D2(for_d_mod_a, fmod), D2(for_d_pow_a, pow), ROW(d2, for_d_pow_v, o.put(for_d_pow_v(a.d[0], a.d[1])), o.put(pow(a.d[0], a.d[1]))),
    ROW(dx, for_d_ipow_a, o.put(for_d_ipow_a(&a.d[0], &a.n)), o.put(pow(a.d[0], static_cast<double>(a.n)))),
    ROW(dx, for_d_ipow_v, o.put(for_d_ipow_v(a.d[0], a.n)), o.put(pow(a.d[0], static_cast<double>(a.n)))),
    D1(for_d_sin_a, sin), D1(for_d_sind_a, sind), D1(for_d_sinh_a, sinh), D1(for_d_tan_a, tan),
    D1(for_d_tand_a, tand), D1(for_d_tanh_a, tanh), C8R(for_d_cabs_a, cabs), C8R(for_d_cdabs_a, cabs),
    C8R(for_d_creal_a, creal), C8V(for_d_creal_v, creal),
    C8A(for_cd_cos_a, ccos), C8V(for_cd_cos_v, ccos), C8A(for_cd_exp_a, cexp), C8V(for_cd_exp_v, cexp),
    C8A(for_cd_exp10_a, cexp10), C8V(for_cd_exp10_v, cexp10), C8A(for_cd_log_a, clog),
    C8A(for_cd_log10_a, clog10), C8A(for_cd_sin_a, csin), C8A(for_cd_sqrt_a, csqrt), C8A(for_cd_tan_a, ctan),

    // REAL(16) and COMPLEX(16)
    Q1(for_q_abs_a, __fabsq), Q1(for_q_fabs_a, __fabsq), Q1(for_q_acos_a, __acosq), Q1(for_q_acosd_a, __acosdq),
    Q1(for_q_asin_a, __asinq), Q1(for_q_asind_a, __asindq), Q1(for_q_atan_a, __atanq),
    Q1(for_q_atand_a, __atandq), Q2(for_q_atan2_a, __atan2q), Q2(for_q_atan2d_a, __atand2q),
    Q1(for_q_acosh_a, __acoshq), Q1(for_q_asinh_a, __asinhq), Q1(for_q_atanh_a, __atanhq),
    Q1(for_q_besj0_a, __j0q), Q1(for_q_besj1_a, __j1q),
    ROW(qn, for_q_besjn_a, __float128 r; for_q_besjn_a(&r, &a.n, &a.q[0]); o.put(r), o.put(__jnq(a.n, a.q[0]))),
    ROW(qn, for_q_besjn_av, __float128 r; for_q_besjn_av(&r, a.n, &a.q[0]); o.put(r), o.put(__jnq(a.n, a.q[0]))),
    Q1(for_q_besy0_a, __y0q), Q1(for_q_besy1_a, __y1q),
    ROW(qn, for_q_besyn_a, __float128 r; for_q_besyn_a(&r, &a.n, &a.q[0]); o.put(r), o.put(__ynq(a.n, a.q[0]))),
    ROW(qn, for_q_besyn_av, __float128 r; for_q_besyn_av(&r, a.n, &a.q[0]); o.put(r), o.put(__ynq(a.n, a.q[0]))),
    Q1(for_q_cbrt_a, __cbrtq), Q1(for_q_ceil_a, __ceilq), Q1(for_q_floor_a, __floorq), Q1(for_q_cos_a, __cosq),
    Q1(for_q_cosd_a, __cosdq), Q1(for_q_cosh_a, __coshq), Q1(for_q_cot_a, __cotq), Q1(for_q_cotan_a, __cotq),
    Q1(for_q_cotand_a, __cotdq), Q1(for_q_erf_a, __erfq), Q1(for_q_erfc_a, __erfcq), Q1(for_q_exp_a, __expq),
    Q1(for_q_exp2_a, __exp2q), Q1(for_q_exp10_a, __exp10q), Q1(for_q_gamma_a, __gammaq),
    ROW(q1, for_q_frexp_a, __float128 r; int32_t e = -7; for_q_frexp_a(&r, &a.q[0], &e); o.put(r);
        memcpy(o.bytes + 16, &e, 4), int e = -7; o.put(__frexpq(a.q[0], &e)); memcpy(o.bytes + 16, &e, 4)),
    ROW(qx, for_q_ldexp_a, __float128 r; for_q_ldexp_a(&r, &a.q[0], &a.n); o.put(r), o.put(__ldexpq(a.q[0], a.n))),
    ROW(qx, for_q_ldexp_av, __float128 r; for_q_ldexp_av(&r, &a.q[0], a.n); o.put(r), o.put(__ldexpq(a.q[0], a.n))),
    Q1(for_q_log_a, __logq), Q1(for_q_log2_a, __log2q), Q1(for_q_log10_a, __log10q), Q2(for_q_mod_a, __fmodq),
    Q2(for_q_fmod_a, __fmodq), Q2(for_q_pow_a, __powq),
    ROW(qx, for_q_ipow_a, __float128 r; for_q_ipow_a(&r, &a.q[0], &a.n); o.put(r), o.put(__powiq(a.q[0], a.n))),
    ROW(qx, for_q_ipow_av, __float128 r; for_q_ipow_av(&r, &a.q[0], a.n); o.put(r), o.put(__powiq(a.q[0], a.n))),
    Q1(for_q_sin_a, __sinq), Q1(for_q_sind_a, __sindq), Q1(for_q_sinh_a, __sinhq), Q1(for_q_sqrt_a, __sqrtq),
    Q1(for_q_tan_a, __tanq), Q1(for_q_tand_a, __tandq), Q1(for_q_tanh_a, __tanhq),
    ROW(c16, for_q_cqabs_a, __float128 r; for_q_cqabs_a(&r, &a.cq[0]); o.put(r), o.put(__cabsq(a.cq[0]))),
    C16(for_cq_cos_a, __ccosq), C16(for_cq_cosh_a, __ccoshq), C16(for_cq_exp_a, __cexpq),
    C16(for_cq_exp10_a, __cexp10q), C16(for_cq_log_a, __clogq), C16(for_cq_log10_a, __clog10q),
    C16(for_cq_sin_a, __csinq), C16(for_cq_sinh_a, __csinhq), C16(for_cq_sqrt_a, __csqrtq),
    C16(for_cq_tan_a, __ctanq), C16(for_cq_tanh_a, __ctanhq),
    ROW(c16_2, for_cq_pow_a, __complex128 r; for_cq_pow_a(&r, &a.cq[0], &a.cq[1]); o.put(r),
        o.put(__cpowq(a.cq[0], a.cq[1]))),
};

// Negative orders are included, as are 0 and 1, which also have functions of their own.
const int32_t orders[] = {-3, -1, 0, 1, 2, 5, 30};
// INT_MIN has no positive counterpart in 32 bits, so it catches code that negates the exponent.
// 20000 lies beyond even the binary128 exponent range, which ends near 2^16384, so scaling 1 by it
// overflows.
const int32_t exponents[] = {INT_MIN, -20000, -150, -3, -1, 0, 1, 2, 3, 31, 20000, INT_MAX};

// The argument sets of a row: each value of the kind's pool, paired with a
// few partners (a second real, an order or exponent, a second complex).
std::vector<Args> argument_sets(Shape shape) {
    std::vector<Args> out;
    // The seed depends only on the shape (f1 gives 1, f2 gives 7920), so rows of the same shape
    // draw the same random partners and a failure repeats on the next run.
    std::mt19937_64 rng(static_cast<uint64_t>(shape) * 7919 + 1);
    const std::vector<float> f = arguments_of<float>(41);
    const std::vector<double> d = arguments_of<double>(42);
    const std::vector<__float128> q = arguments_of<__float128>(43);
    // The working set that the lambdas below modify in place; push_back stores a copy of it.
    // Members a shape does not fill stay zero.
    Args a{};
    // Adds pool size times partners sets. The slot must point into the working set, or the copies
    // pushed here would not contain the values written through it.
    auto each_real = [&](auto &pool, auto *slot, int partners, auto &&fill_second) {
        for (const auto &x : pool)
            for (int i = 0; i < partners; ++i) {
                slot[0] = x;
                fill_second(i);
                out.push_back(a);
            }
    };
    // Partner 0 is 2, partner 1 is -0.5, and later ones are drawn from the pool, so 5 partners
    // mean two fixed values and three random ones. The slot is captured by copy because it is a
    // parameter that no longer exists when the returned lambda runs; the pool belongs to the
    // enclosing function and can be captured by reference.
    auto second_real = [&](auto &pool, auto *slot) {
        return [&, slot](int i) {
            const auto fixed = i == 0 ? 2 : -0.5;
            slot[1] = i < 2 ? static_cast<std::remove_reference_t<decltype(slot[1])>>(fixed) : pool[rng() % pool.size()];
        };
    };
    // The partner number is used directly as an index, so the partner count passed along with this
    // lambda or the next must be the size of the matching array.
    auto order = [&](int i) { a.n = orders[i]; };
    auto exponent = [&](int i) { a.n = exponents[i]; };
    auto none = [](int) {};
    // Complex values: every pair of a subset of the parts.
    auto parts_of = [](const auto &pool) {
        // Every part is paired with every other, so the count grows with the square: a pool of 40
        // values gives 20 parts and 400 pairs instead of 1600. The pool arrives as a const
        // reference, and its type has to be stripped of both before it can name a new vector.
        std::remove_cvref_t<decltype(pool)> p(pool.begin(), pool.begin() + static_cast<long>(pool.size() / 2));
        return p;
    };
    auto each_complex = [&](const auto &pool, auto &slot) {
        for (const auto &re : parts_of(pool))
            for (const auto &im : parts_of(pool)) {
                // The parts are assigned separately because building the value as re + im * i
                // would do arithmetic on them, which can turn an infinity into a NaN or lose the
                // sign of a zero.
                __real__ slot = re;
                __imag__ slot = im;
                out.push_back(a);
            }
    };
    switch (shape) {
    case Shape::f1: each_real(f, a.f, 1, none); break;
    case Shape::f2: each_real(f, a.f, 5, second_real(f, a.f)); break;
    // The count comes from the same array that the order lambda indexes, so extending the list
    // needs no change here.
    case Shape::fn: each_real(f, a.f, std::size(orders), order); break;
    case Shape::d1: each_real(d, a.d, 1, none); break;
    case Shape::d2: each_real(d, a.d, 5, second_real(d, a.d)); break;
    case Shape::dn: each_real(d, a.d, std::size(orders), order); break;
    case Shape::dx: each_real(d, a.d, std::size(exponents), exponent); break;
    case Shape::q1: each_real(q, a.q, 1, none); break;
    case Shape::q2: each_real(q, a.q, 4, second_real(q, a.q)); break;
    case Shape::qn: each_real(q, a.q, std::size(orders), order); break;
    case Shape::qx: each_real(q, a.q, std::size(exponents), exponent); break;
    case Shape::c4: each_complex(f, a.cf); break;
    case Shape::c8: each_complex(d, a.cd); break;
    case Shape::c16:
    // Both shapes fill two complex values, though the one-argument rows read only the first.
    case Shape::c16_2: {
        const std::vector<__float128> parts = parts_of(q);
        for (__float128 re : parts)
            for (__float128 im : parts) {
                __real__ a.cq[0] = re;
                __imag__ a.cq[0] = im;
                // The second operand is drawn at random from the same parts, since crossing two
                // full sets of pairs would raise the count to the fourth power of the number of
                // parts.
                __real__ a.cq[1] = parts[rng() % parts.size()];
                __imag__ a.cq[1] = parts[rng() % parts.size()];
                // The one-argument shape keeps every pair. The two-argument shape keeps about one
                // in four, so 400 pairs leave roughly 100 sets. The extra random number is drawn
                // only for the latter, because || stops at a true left side.
                if (shape == Shape::c16 || rng() % 4 == 0) out.push_back(a);
            }
        break;
    }
    }
    return out;
}

// Formats a set for a failure message. Both slots and n are printed for the real shapes even when
// the row reads fewer; the unread ones show as zero, except that a c16 row shows a second complex
// value it does not use.
std::string shown(Shape shape, const Args &a) {
    switch (shape) {
    case Shape::f1: case Shape::f2: case Shape::fn:
        return hex(a.f[0]) + " " + hex(a.f[1]) + " n=" + std::to_string(a.n);
    case Shape::d1: case Shape::d2: case Shape::dn: case Shape::dx:
        return hex(a.d[0]) + " " + hex(a.d[1]) + " n=" + std::to_string(a.n);
    case Shape::q1: case Shape::q2: case Shape::qn: case Shape::qx:
        return hex(a.q[0]) + " " + hex(a.q[1]) + " n=" + std::to_string(a.n);
    case Shape::c4: return hex(a.cf);
    case Shape::c8: return hex(a.cd);
    case Shape::c16: case Shape::c16_2: return hex(a.cq[0]) + " " + hex(a.cq[1]);
    }
    // Every enumerator returns above, so this is reached only by a value outside the enumeration.
    return {};
}

TEST(MathForwarding, EveryEntryReturnsItsFunctionsResultWithItsFlags) {
    for (const Row &row : rows) {
        // The sets are built again for each row, but identically for rows of one shape.
        const std::vector<Args> sets = argument_sets(row.shape);
        for (const Args &a : sets) {
            Out ours, theirs;
            // Each side runs under its own effects_of call with its own Out, so results, flags and
            // errno can be compared pair by pair.
            const Effects e_ours = effects_of([&] { row.ours(a, ours); });
            const Effects e_theirs = effects_of([&] { row.theirs(a, theirs); });
            // Comparing bytes is stricter than ==: it tells -0.0 from +0.0, and it accepts two
            // NaNs only if their sign and payload match too. The first mismatch ends the whole
            // test, so the rows after it are not run.
            ASSERT_EQ(0, memcmp(ours.bytes, theirs.bytes, sizeof ours.bytes))
                << row.name << "(" << shown(row.shape, a) << ")";
            ASSERT_EQ(e_ours.flags, e_theirs.flags) << row.name << "(" << shown(row.shape, a) << ")";
            ASSERT_EQ(e_ours.error, e_theirs.error) << row.name << "(" << shown(row.shape, a) << ")";
        }
    }
}

}  // namespace
