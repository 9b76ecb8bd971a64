// The oracle's elementary functions: numbers m * 2^e on GMP integers, with
// m cut to `precision` bits after every operation, and the Taylor series of
// sin, cos, atan and exp on small arguments.  Nothing here uses a floating
// format but to read the arguments and to deliver the rounded result.

#include <gmpxx.h>
#include <quadmath.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "tests/kit/exact_oracle.h"

namespace kit {

namespace {

// Binary128 arguments enter through exact(), are worked on as Big values and leave through
// wide_of() as normalized Wide numbers, which nearest_quad and quad_ulps read back with big_of().
// The sign of a Big lives in m, so a zero has no sign and its e means nothing. Angles and
// exponents are first reduced to a small remainder, so that the series end soon, and the quadrant
// or power of two is put back afterwards. The constants are computed once, on first use, and
// shared. A zero divisor or a negative radicand aborts the program, so exact zeros are tested
// before such a division where a pole or end point is expected.
constexpr long precision = 512;

// m * 2^e.
struct Big {
    mpz_class m;
    long e = 0;
};

// Zero is handled apart because mpz_sizeinbase gives 1 for it, not 0.
long bit_length(const mpz_class &m) { return m == 0 ? 0 : static_cast<long>(mpz_sizeinbase(m.get_mpz_t(), 2)); }
long top(const Big &a) { return a.e + bit_length(a.m); }   // |a| < 2^top

// Drops low bits toward zero and raises e to match; a shorter m is left as it is, so small whole
// numbers and products under 512 bits stay exact.
Big cut(Big a) {
    const long excess = bit_length(a.m) - precision;
    if (excess > 0) {
        mpz_tdiv_q_2exp(a.m.get_mpz_t(), a.m.get_mpz_t(), static_cast<mp_bitcnt_t>(excess));
        a.e += excess;
    }
    return a;
}

Big integer(long n) { return {mpz_class(n), 0}; }

Big add(const Big &a, const Big &b) {
    // The e of a zero must not take part in choosing the common exponent below. The other operand
    // comes back uncut.
    if (a.m == 0) return b;
    if (b.m == 0) return a;
    // Bits far below the larger operand's precision cannot matter.
    const long low = std::max(std::min(a.e, b.e), std::max(top(a), top(b)) - 2 * precision);
    auto at = [low](const Big &x) {
        mpz_class m = x.m;
        if (x.e > low) mpz_mul_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(x.e - low));
        else if (x.e < low) mpz_tdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(low - x.e));
        return m;
    };
    return cut({at(a) + at(b), low});
}

Big neg(Big a) {
    a.m = -a.m;
    return a;
}
Big sub(const Big &a, const Big &b) { return add(a, neg(b)); }
Big mul(const Big &a, const Big &b) { return cut({a.m * b.m, a.e + b.e}); }
Big scale(Big a, long k) {
    a.e += k;
    return a;
}

Big div(const Big &a, const Big &b) {
    if (b.m == 0) abort();
    // The numerator is widened to at least 514 bits more than the divisor, so the truncated
    // quotient has at least 514 bits for cut() to work on, however short a.m was.
    const long shift = std::max(0L, precision + bit_length(b.m) - bit_length(a.m) + 2);
    mpz_class n = a.m;
    mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    mpz_class q;
    mpz_tdiv_q(q.get_mpz_t(), n.get_mpz_t(), b.m.get_mpz_t());
    return cut({q, a.e - b.e - shift});
}

Big root(const Big &a) {
    if (a.m < 0) abort();
    if (a.m == 0) return a;
    long shift = std::max(0L, 2 * precision + 2 - bit_length(a.m));
    // The exponent is halved below, so it must be even. The shift before this makes the radicand
    // at least 1026 bits long, which gives a root of at least 513 bits.
    if ((a.e - shift) % 2 != 0) ++shift;
    mpz_class n = a.m;
    mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    mpz_class r;
    mpz_sqrt(r.get_mpz_t(), n.get_mpz_t());
    return cut({r, (a.e - shift) / 2});
}

int sign(const Big &a) { return sgn(a.m); }
int compare(const Big &a, const Big &b) { return sign(sub(a, b)); }

// The nearest integer to a (|a| well inside a long).
long nearest(const Big &a) {
    mpz_class m = a.m;
    if (a.e >= 0) {
        mpz_mul_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(a.e));
        return m.get_si();
    }
    // Computes floor(a + 1/2), so ties go upward: 2.5 is 5 * 2^-1 and gives (5 + 1) >> 1 = 3,
    // while -2.5 gives (-5 + 1) >> 1 = -2. The flooring shift is what makes negative values come
    // out right.
    mpz_class half(1);
    mpz_mul_2exp(half.get_mpz_t(), half.get_mpz_t(), static_cast<mp_bitcnt_t>(-a.e - 1));
    m += half;
    mpz_fdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(-a.e));
    return m.get_si();
}

// A binary128 value exactly.
Big exact(__float128 x) {
    int e = 0;
    const __float128 f = frexpq(x, &e);   // |f| in [0.5, 1): f * 2^113 is whole
    const __float128 whole = ldexpq(f, 113);
    // The 113-bit whole number is split into a part below 2^49 and one below 2^64, since each must
    // fit an unsigned long. The steps lose nothing. x must be finite, and the sign of -0 is lost
    // here.
    const __float128 high = floorq(fabsq(whole) / 0x1p64Q);
    const __float128 low = fabsq(whole) - high * 0x1p64Q;
    mpz_class m(static_cast<unsigned long>(high));
    mpz_mul_2exp(m.get_mpz_t(), m.get_mpz_t(), 64);
    m += mpz_class(static_cast<unsigned long>(low));
    if (x < 0) m = -m;
    return {m, e - 113};
}

// A term far below the sum ends a series.
bool negligible(const Big &term, const Big &sum) { return term.m == 0 || top(term) < top(sum) - precision - 8; }

// sum of (-1)^k x^(2k+1) / (2k+1)! (odd) or x^(2k) / (2k)! (even), |x| < 1.6.
Big sin_series(const Big &x) {
    const Big x2 = mul(x, x);
    Big term = x, sum = x;
    for (long n = 1;; ++n) {
        // Each term comes from the one before: the divisors 2*3 = 6 and 4*5 = 20 build 3! and 5! =
        // 120. For x = 0 the first new term is zero and the sum returns as an exact zero.
        term = neg(div(mul(term, x2), integer((2 * n) * (2 * n + 1))));
        if (negligible(term, sum)) return sum;
        sum = add(sum, term);
    }
}

Big cos_series(const Big &x) {
    const Big x2 = mul(x, x);
    Big term = integer(1), sum = integer(1);
    for (long n = 1;; ++n) {
        term = neg(div(mul(term, x2), integer((2 * n - 1) * (2 * n))));
        if (negligible(term, sum)) return sum;
        sum = add(sum, term);
    }
}

// atan of 1/k and atanh of 1/k, k a small integer, by their series.
Big arctan_inverse(long k, bool hyperbolic) {
    const Big k2 = integer(k * k);
    Big power = div(integer(1), integer(k));
    Big sum = power;
    for (long n = 1;; ++n) {
        power = div(power, k2);
        // The division by 2n + 1 goes into term only; power must stay the bare k^-(2n+1) for the
        // next round. For k = 5 the second term is 1 / (3 * 125).
        Big term = div(power, integer(2 * n + 1));
        if (!hyperbolic && n % 2 == 1) term = neg(term);
        if (negligible(term, sum)) return sum;
        sum = add(sum, term);
    }
}

const Big &pi() {
    // Machin's formula, pi = 16 atan(1/5) - 4 atan(1/239); the scalings by 2^4 and 2^2 supply the
    // factors.
    static const Big p = sub(scale(arctan_inverse(5, false), 4), scale(arctan_inverse(239, false), 2));
    return p;
}
const Big &ln2() {
    // 2 atanh(1/3) = ln((1 + 1/3) / (1 - 1/3)) = ln 2.
    static const Big l = scale(arctan_inverse(3, true), 1);
    return l;
}
const Big &ln10() {   // 10 = 2^3 * 5/4, ln(5/4) = 2 atanh(1/9)
    static const Big l = add(mul(integer(3), ln2()), scale(arctan_inverse(9, true), 1));
    return l;
}

// sin and cos of radians t, reduced by the nearest multiple of pi/2.
void sin_cos(const Big &t, Big &s, Big &c) {
    const Big half_pi = scale(pi(), -1);
    const long k = nearest(div(t, half_pi));
    // The remainder is at most about pi/4 in size. Subtracting k quarter turns cancels leading
    // bits, so a large t leaves fewer good bits in r; this is why the callers' arguments are
    // bounded.
    const Big r = sub(t, mul(integer(k), half_pi));
    const Big sr = sin_series(r), cr = cos_series(r);
    // The remainder of a negative k is negative in C++, so 4 is added before the second reduction:
    // k = -1 selects the quadrant of 3.
    switch (((k % 4) + 4) % 4) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = neg(sr); break;
    case 2: s = neg(sr), c = neg(cr); break;
    default: s = neg(cr), c = sr; break;
    }
}

// sin and cos of x degrees: x reduced modulo 360 and to [0, 45] exactly on
// integers (x = n / 2^d), the remainder's radians then summed by series.
void sin_cos_degrees(__float128 x, Big &s, Big &c) {
    const Big v = exact(x);
    mpz_class n = v.m, unit(1);   // x = n / unit
    if (v.e >= 0) mpz_mul_2exp(n.get_mpz_t(), n.get_mpz_t(), static_cast<mp_bitcnt_t>(v.e));
    else mpz_mul_2exp(unit.get_mpz_t(), unit.get_mpz_t(), static_cast<mp_bitcnt_t>(-v.e));
    const mpz_class right = 90 * unit;
    mpz_class r;
    // Flooring division puts negative angles in [0, 360) as well. With x = -30, r is 330, then q =
    // 3 and r = 60, folded to 30; after the swap cr is 0.5, and the last quadrant gives s = -0.5.
    mpz_fdiv_r(r.get_mpz_t(), n.get_mpz_t(), mpz_class(4 * right).get_mpz_t());   // [0, 360)
    mpz_class q;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), r.get_mpz_t(), right.get_mpz_t());   // [0, 90)
    const bool folded = 2 * r > right;
    // Folding also keeps relative precision near the axes: a cosine close to zero becomes the sine
    // of a tiny exact angle instead of a difference of nearly equal numbers.
    if (folded) r = right - r;   // sin(90 - r) = cos r
    const Big radians = div(mul(Big{r, v.e < 0 ? v.e : 0}, pi()), integer(180));
    Big sr = sin_series(radians), cr = cos_series(radians);
    // Multiples of 90 degrees need an exact zero here, because tan_degrees and cot_degrees
    // recognize their poles by it.
    if (r == 0) sr = Big{};
    if (folded) std::swap(sr, cr);
    switch (q.get_si()) {
    case 0: s = sr, c = cr; break;
    case 1: s = cr, c = neg(sr); break;
    case 2: s = neg(sr), c = neg(cr); break;
    default: s = neg(cr), c = sr; break;
    }
}

// atan t, by halving the angle three times below the series.
Big arctan(const Big &t) {
    if (sign(t) < 0) return neg(arctan(neg(t)));
    if (sign(t) == 0) return t;
    // The comparison must be strict: with t = 1 the reciprocal is 1 again and the recursion would
    // not end.
    if (compare(t, integer(1)) > 0) return sub(scale(pi(), -1), arctan(div(integer(1), t)));
    Big u = t;
    // tan(a/2) = u / (1 + sqrt(1 + u^2)). From the largest case, u = 1, three steps give about
    // 0.414, 0.199 and 0.098, and the final scaling by 2^3 restores the angle.
    for (int i = 0; i < 3; ++i) u = div(u, add(integer(1), root(add(integer(1), mul(u, u)))));
    const Big u2 = mul(u, u);
    Big power = u, sum = u;
    for (long n = 1;; ++n) {
        power = neg(mul(power, u2));
        const Big term = div(power, integer(2 * n + 1));
        if (negligible(term, sum)) break;
        sum = add(sum, term);
    }
    return scale(sum, 3);
}

// e^t: t = k ln 2 + r, e^(r / 2^10) by its series, squared ten times.
Big exponential(const Big &t) {
    const long k = nearest(div(t, ln2()));
    // For t = ln 10, k is 3 and t - k ln 2 is ln 1.25, about 0.223, divided by 1024 here. The ten
    // squarings bring back 1.25 and the scaling by 2^3 makes it 10. Each squaring doubles the
    // relative error, which costs about ten of the 512 bits.
    const Big r = scale(sub(t, mul(integer(k), ln2())), -10);
    Big term = integer(1), sum = integer(1);
    for (long n = 1;; ++n) {
        term = div(mul(term, r), integer(n));
        if (negligible(term, sum)) break;
        sum = add(sum, term);
    }
    for (int i = 0; i < 10; ++i) sum = mul(sum, sum);
    return scale(sum, k);
}

Big degrees_of(const Big &radians) { return div(mul(radians, integer(180)), pi()); }

Wide wide_of(const Big &a) {
    Wide w;
    w.sign = sign(a);
    if (w.sign == 0) return w;
    mpz_class m = abs(a.m);
    long e = a.e;
    const long b = bit_length(m);
    // m is brought to exactly 512 bits, so the export fills all eight words and sets the top bit.
    // For m = 1 the shift is 511 and the exponent drops by 511.
    if (b < precision) mpz_mul_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(precision - b));
    else mpz_tdiv_q_2exp(m.get_mpz_t(), m.get_mpz_t(), static_cast<mp_bitcnt_t>(b - precision));
    e -= precision - b;
    w.exponent = e;
    size_t count = 0;
    mpz_export(w.significand, &count, -1, sizeof(uint64_t), 0, 0, m.get_mpz_t());
    return w;
}

Wide pole(int s) {
    Wide w;
    w.sign = s;
    w.infinite = true;
    return w;
}

// The inverse of wide_of for finite values. A pole has an all-zero significand and would read as
// 0, so callers test infinite first.
Big big_of(const Wide &w) {
    Big a;
    mpz_import(a.m.get_mpz_t(), 8, -1, sizeof(uint64_t), 0, 0, w.significand);
    if (w.sign < 0) a.m = -a.m;
    a.e = w.exponent;
    return a;
}

// The exponent of binary128's last place at |a| (a nonzero).
long last_place(const Big &a) { return std::max(top(a) - 1 - 112, -16494L); }

}  // namespace

Wide sin_degrees(__float128 x) {
    Big s, c;
    sin_cos_degrees(x, s, c);
    return wide_of(s);
}

Wide cos_degrees(__float128 x) {
    Big s, c;
    sin_cos_degrees(x, s, c);
    return wide_of(c);
}

Wide tan_degrees(__float128 x) {
    Big s, c;
    sin_cos_degrees(x, s, c);
    // The pole takes the sign of the sine: 90 degrees gives +1, while 270 and -90 give -1.
    if (sign(c) == 0) return pole(sign(s));
    return wide_of(div(s, c));
}

Wide cot_degrees(__float128 x) {
    Big s, c;
    sin_cos_degrees(x, s, c);
    if (sign(s) == 0) return pole(sign(c));
    return wide_of(div(c, s));
}

Wide asin_degrees(__float128 x) {
    const Big v = exact(x);
    const Big rest = sub(integer(1), mul(v, v));   // exact: 226 bits
    // At x = 1 or -1 the quotient below would divide by zero. Outside [-1, 1] rest is negative and
    // root aborts.
    if (sign(rest) == 0) return wide_of(integer(90 * sign(v)));
    return wide_of(degrees_of(arctan(div(v, root(rest)))));
}

Wide acos_degrees(__float128 x) {
    const Big v = exact(x);
    const Big plus = add(integer(1), v);
    if (sign(plus) == 0) return wide_of(integer(180));
    // acos x = 2 atan(sqrt((1 - x) / (1 + x))): no cancellation near 1.
    return wide_of(degrees_of(scale(arctan(root(div(sub(integer(1), v), plus))), 1)));
}

Wide atan_degrees(__float128 x) { return wide_of(degrees_of(arctan(exact(x)))); }

Wide atan2_degrees(__float128 y, __float128 x) {
    const Big vy = exact(y), vx = exact(x);
    if (sign(vx) == 0) return wide_of(integer(90 * sign(vy)));
    // The angle is found in the first quadrant from |y| / |x| and then reflected: y = 1, x = -1
    // gives 45, then 135.
    Big a = arctan(div(abs(vy.m) == 0 ? vy : Big{abs(vy.m), vy.e}, Big{abs(vx.m), vx.e}));
    if (sign(vx) < 0) a = sub(pi(), a);
    // exact() drops the sign of a zero, so signbitq reads it from y itself: y = -0 with x < 0
    // gives -180, not 180.
    if (sign(vy) < 0 || (sign(vy) == 0 && signbitq(y))) a = neg(a);
    return wide_of(degrees_of(a));
}

Wide cot_radians(__float128 x) {
    Big s, c;
    sin_cos(exact(x), s, c);
    // x must not be zero: the sine would be an exact zero and div would abort.
    return wide_of(div(c, s));
}

Wide power_of_ten(__float128 x) { return wide_of(exponential(mul(exact(x), ln10()))); }

void complex_power_of_ten(__float128 x, __float128 y, Wide &re, Wide &im) {
    const Big m = exponential(mul(exact(x), ln10()));
    Big s, c;
    sin_cos(mul(exact(y), ln10()), s, c);
    re = wide_of(mul(m, c));
    im = wide_of(mul(m, s));
}

Wide power(__float128 x, long n) {
    const Big v = exact(x);
    Big p{v.m, v.e};
    // The power is formed in full, up to 113 * |n| bits, and cut once at the end, so no rounding
    // error builds up. A negative n divides by it, which aborts for x = 0.
    mpz_pow_ui(p.m.get_mpz_t(), v.m.get_mpz_t(), static_cast<unsigned long>(std::labs(n)));
    p.e = v.e * std::labs(n);
    if (n < 0) p = div(integer(1), p);
    return wide_of(p);
}

Wide product(__float128 x, __float128 y) { return wide_of(mul(exact(x), exact(y))); }

__float128 nearest_quad(const Wide &ref) {
    if (ref.infinite) return ref.sign < 0 ? -HUGE_VALQ : HUGE_VALQ;
    if (ref.sign == 0) return 0;
    const Big a = big_of(ref);
    const long place = last_place(a);
    mpz_class m = abs(a.m), rest;
    const long shift = place - a.e;   // > 0: 512 bits against 113
    mpz_class unit(1);
    // The shift is positive because the significand has exactly 512 bits, so a.e is top - 512
    // while place is at least top - 113.
    mpz_mul_2exp(unit.get_mpz_t(), unit.get_mpz_t(), static_cast<mp_bitcnt_t>(shift));
    mpz_fdiv_qr(m.get_mpz_t(), rest.get_mpz_t(), m.get_mpz_t(), unit.get_mpz_t());
    const int half = cmp(2 * rest, unit);
    if (half > 0 || (half == 0 && mpz_odd_p(m.get_mpz_t()))) ++m;
    // Tested after rounding, since ++m can carry 113 one bits into 2^113 and so lift the largest
    // finite value to 2^16384.
    if (top(Big{m, place}) > 16384) return ref.sign < 0 ? -HUGE_VALQ : HUGE_VALQ;
    mpz_class high, low;
    mpz_fdiv_q_2exp(high.get_mpz_t(), m.get_mpz_t(), 64);
    mpz_fdiv_r_2exp(low.get_mpz_t(), m.get_mpz_t(), 64);
    const __float128 whole = static_cast<__float128>(mpz_get_ui(high.get_mpz_t())) * 0x1p64Q +
                             static_cast<__float128>(mpz_get_ui(low.get_mpz_t()));
    // No second rounding happens here: whole has at most 113 significant bits and place is never
    // below -16494, so subnormal results are exact too.
    const __float128 v = scalbnq(whole, static_cast<int>(place));
    return ref.sign < 0 ? -v : v;
}

double quad_ulps(__float128 got, const Wide &ref) {
    const double infinity = std::numeric_limits<double>::infinity();
    if (isnanq(got)) return infinity;
    if (isinfq(got) || ref.infinite) {
        // The sign of got matters only when it is infinite, and NaNs have already returned.
        const int got_sign = got < 0 ? -1 : 1;
        return isinfq(got) && ref.infinite && got_sign == ref.sign ? 0 : infinity;
    }
    const Big a = big_of(ref);
    const long place = ref.sign == 0 ? -16494 : last_place(a);
    const Big d = sub(exact(got), a);
    if (sign(d) == 0) return 0;
    // The difference is first brought into [0.5, 1), so its exponent cannot leave the range of
    // double before place is taken off. An error of 2^-112 near 1 has top -111 and place -112,
    // giving 0.5 * 2^1 = 1 ulp.
    return std::fabs(std::ldexp(mpz_get_d(d.m.get_mpz_t()) / std::ldexp(1.0, static_cast<int>(bit_length(d.m))),
                                static_cast<int>(top(d) - place)));
}

}  // namespace kit
