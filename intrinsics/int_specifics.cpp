// The integer specifics with every argument by address: ABS to SIGN in the
// arithmetic of the kind, and the bit operations that report a null address
// or a bad position through errno (22, 33, 34) with a result of 0.

#include <cerrno>

#include "intrinsics/int_kind.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

namespace {

using namespace kestle::ints;

// The arithmetic runs on the sign-extended arguments in the result word and
// wraps there, as the processor's instructions do.
template <class S>
using wide_t = result_t<S>;
template <class S>
using uwide_t = std::make_unsigned_t<wide_t<S>>;

template <class S>
wide_t<S> negate(wide_t<S> v) {
    return static_cast<wide_t<S>>(uwide_t<S>{0} - static_cast<uwide_t<S>>(v));
}

template <class S>
wide_t<S> abs_of(const S *a) {
    const wide_t<S> v = load(a);
    return v < 0 ? negate<S>(v) : v;
}

template <class S>
wide_t<S> dim(const S *x, const S *y) {
    const wide_t<S> a = load(x), b = load(y);
    return a > b ? static_cast<wide_t<S>>(static_cast<uwide_t<S>>(a) - static_cast<uwide_t<S>>(b)) : 0;
}

template <class S>
wide_t<S> mod(const S *a, const S *p) {
    const wide_t<S> x = load(a), y = load(p);
    if (y == 0) {
        // What the divide instruction would raise, issued without executing it.
        for__issue_diagnostic(kestle::msg::integer_divide_by_zero, 0);
        return 0;
    }
    // The most negative value by -1 overflows the divide instruction: its
    // remainder is 0 all the same.
    if (y == -1) return 0;
    return x % y;
}

template <class S>
wide_t<S> sign(const S *a, const S *b) {
    const wide_t<S> magnitude = abs_of(a);
    return load(b) >= 0 ? magnitude : negate<S>(magnitude);
}

// The checks of BTEST and IBSET: both addresses given, POS in 0 to 64.
template <class S>
bool position_valid(const S *i, const S *pos) {
    if (i == nullptr || pos == nullptr) {
        errno = EINVAL;
        return false;
    }
    const int64_t p = load(pos);
    if (p < 0 || p > 64) {
        errno = p < 0 ? EDOM : ERANGE;
        return false;
    }
    return true;
}

// A position from n to 64 passes the checks but names no bit of the kind.
template <class S>
bool names_a_bit(int64_t p) {
    return p >= 0 && p < bits<S>;
}

template <class S>
result_t<S> btest(const S *i, const S *pos) {
    if (!position_valid(i, pos)) return 0;
    const int64_t p = load(pos);
    return names_a_bit<S>(p) ? static_cast<result_t<S>>(bits_of(load(i)) >> p & 1) : 0;
}

template <class S>
result_t<S> ibset(const S *i, const S *pos) {
    if (!position_valid(i, pos)) return 0;
    const int64_t p = load(pos);
    const uint64_t v = bits_of(load(i));
    return to_result<S>(names_a_bit<S>(p) ? v | uint64_t{1} << p : v);
}

template <class S>
result_t<S> clear_bit(S v, int64_t p) {
    return to_result<S>(names_a_bit<S>(p) ? bits_of(v) & ~(uint64_t{1} << p) : bits_of(v));
}

template <class S>
result_t<S> ibclr(const S *i, const S *pos) {
    if (i == nullptr || pos == nullptr) {
        errno = EINVAL;
        return 0;
    }
    return clear_bit(load(i), load(pos));
}

// The INTEGER(1) form checks its position, and keeps I when only POS is
// missing.
result_t<int8_t> ibclr_byte(const int8_t *i, const int8_t *pos) {
    if (i == nullptr) {
        errno = EINVAL;
        return 0;
    }
    if (pos == nullptr) {
        errno = EINVAL;
        return load(i);
    }
    if (load(pos) < 0) errno = EDOM;
    return clear_bit(load(i), load(pos));
}

// IBITS by field: after the checks, the LEN bits from POS, zero-filled above;
// bits of the field at or above n are not there and read as 0.
template <class S>
result_t<S> ibits_field(const S *i, const S *pos, const S *len) {
    if (i == nullptr || pos == nullptr || len == nullptr) {
        errno = EINVAL;
        return 0;
    }
    const int64_t p = load(pos), l = load(len);
    if (p < 0 || l < 1) {
        errno = EDOM;
        return 0;
    }
    if (p >= bits<S>) return 0;
    const int64_t room = bits<S> - p;
    return to_result<S>(bits_of(load(i)) >> p & for_bit_mask[l < room ? l : room]);
}

// The INTEGER(1) form by masks checks nothing but the addresses: a negative
// position or length is an empty field.
result_t<int8_t> ibits_byte(const int8_t *i, const int8_t *pos, const int8_t *len) {
    if (i == nullptr || pos == nullptr || len == nullptr) {
        errno = EINVAL;
        return 0;
    }
    const int p = load(pos), l = load(len);
    if (p < 0 || l < 0 || p >= 8) return 0;
    return static_cast<int32_t>(bits_of(load(i)) >> p & for_bit_mask[l < 8 - p ? l : 8 - p]);
}

}  // namespace

int32_t b_abs(const int8_t *i) { return abs_of(i); }
int32_t h_abs(const int16_t *i) { return abs_of(i); }
int32_t i_abs(const int32_t *i) { return abs_of(i); }
int64_t k_abs(const int64_t *i) { return abs_of(i); }

int32_t b_dim(const int8_t *x, const int8_t *y) { return dim(x, y); }
int32_t h_dim(const int16_t *x, const int16_t *y) { return dim(x, y); }
int32_t i_dim(const int32_t *x, const int32_t *y) { return dim(x, y); }
int64_t k_dim(const int64_t *x, const int64_t *y) { return dim(x, y); }

int32_t b_iand(const int8_t *i, const int8_t *j) { return load(i) & load(j); }
int32_t h_iand(const int16_t *i, const int16_t *j) { return load(i) & load(j); }
int32_t i_iand(const int32_t *i, const int32_t *j) { return load(i) & load(j); }
int64_t k_iand(const int64_t *i, const int64_t *j) { return load(i) & load(j); }

int32_t b_ieor(const int8_t *i, const int8_t *j) { return load(i) ^ load(j); }
int32_t h_ieor(const int16_t *i, const int16_t *j) { return load(i) ^ load(j); }
int32_t i_ieor(const int32_t *i, const int32_t *j) { return load(i) ^ load(j); }
int64_t k_ieor(const int64_t *i, const int64_t *j) { return load(i) ^ load(j); }

int32_t b_ior(const int8_t *i, const int8_t *j) { return load(i) | load(j); }
int32_t h_ior(const int16_t *i, const int16_t *j) { return load(i) | load(j); }
int32_t i_ior(const int32_t *i, const int32_t *j) { return load(i) | load(j); }
int64_t k_ior(const int64_t *i, const int64_t *j) { return load(i) | load(j); }

int32_t b_not(const int8_t *i) { return ~load(i); }
int32_t h_not(const int16_t *i) { return ~load(i); }
int32_t i_not(const int32_t *i) { return ~load(i); }
int64_t k_not(const int64_t *i) { return ~load(i); }

int32_t b_mod(const int8_t *a, const int8_t *p) { return mod(a, p); }
int32_t h_mod(const int16_t *a, const int16_t *p) { return mod(a, p); }
int32_t i_mod(const int32_t *a, const int32_t *p) { return mod(a, p); }
int64_t k_mod(const int64_t *a, const int64_t *p) { return mod(a, p); }

int32_t b_sign(const int8_t *a, const int8_t *b) { return sign(a, b); }
int32_t h_sign(const int16_t *a, const int16_t *b) { return sign(a, b); }
int32_t i_sign(const int32_t *a, const int32_t *b) { return sign(a, b); }
int64_t k_sign(const int64_t *a, const int64_t *b) { return sign(a, b); }

int32_t b_btest(const int8_t *i, const int8_t *pos) { return btest(i, pos); }
int32_t h_btest(const int16_t *i, const int16_t *pos) { return btest(i, pos); }
int32_t i_btest(const int32_t *i, const int32_t *pos) { return btest(i, pos); }
int64_t k_btest(const int64_t *i, const int64_t *pos) { return btest(i, pos); }

int32_t b_ibset(const int8_t *i, const int8_t *pos) { return ibset(i, pos); }
int32_t h_ibset(const int16_t *i, const int16_t *pos) { return ibset(i, pos); }
int32_t i_ibset(const int32_t *i, const int32_t *pos) { return ibset(i, pos); }
int64_t k_ibset(const int64_t *i, const int64_t *pos) { return ibset(i, pos); }

int32_t b_ibclr(const int8_t *i, const int8_t *pos) { return ibclr_byte(i, pos); }
int32_t h_ibclr(const int16_t *i, const int16_t *pos) { return ibclr(i, pos); }
int32_t i_ibclr(const int32_t *i, const int32_t *pos) { return ibclr(i, pos); }
int64_t k_ibclr(const int64_t *i, const int64_t *pos) { return ibclr(i, pos); }

int32_t b_ibits(const int8_t *i, const int8_t *pos, const int8_t *len) { return ibits_byte(i, pos, len); }
int32_t f_ibits1(const int8_t *i, const int8_t *pos, const int8_t *len) { return ibits_field(i, pos, len); }
int32_t f_ibits2(const int16_t *i, const int16_t *pos, const int16_t *len) { return ibits_field(i, pos, len); }
int64_t k_ibits(const int64_t *i, const int64_t *pos, const int64_t *len) { return ibits_field(i, pos, len); }

int32_t b_ishftc(const int8_t *i, const int8_t *shift, const int8_t *size) { return ishftc(i, shift, size); }
int32_t h_ishftc(const int16_t *i, const int16_t *shift, const int16_t *size) { return ishftc(i, shift, size); }
int32_t i_ishftc(const int32_t *i, const int32_t *shift, const int32_t *size) { return ishftc(i, shift, size); }
int64_t k_ishftc(const int64_t *i, const int64_t *shift, const int64_t *size) { return ishftc(i, shift, size); }

int32_t b_ishft(const int8_t *i, const int8_t *shift) { return ishft(i, shift); }
int32_t h_ishft(const int16_t *i, const int16_t *shift) { return ishft(i, shift); }
int32_t i_ishft(const int32_t *i, const int32_t *shift) { return ishft(i, shift); }
int64_t k_ishft(const int64_t *i, const int64_t *shift) { return ishft(i, shift); }
