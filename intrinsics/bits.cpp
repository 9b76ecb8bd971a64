// The older bit intrinsics: IBITS, IBSET, IBCLR, BTEST, ISHFT, ISHFTC and
// MVBITS with every argument by address, and the counting intrinsics with
// their argument by value.  A bad position or length gives 0 or the argument
// back, never a report.

#include <bit>

#include "intrinsics/int_kind.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::ints;

template <class S>
result_t<S> ibits(const S *i, const S *pos, const S *len) {
    constexpr int n = bits<S>;
    const S v = load(i);
    const int64_t p = load(pos);
    const int64_t l = load(len);
    if (p < 0 || l < 0 || p > n || l > n || p + l > n) return v;
    // A field of no bits is 0, also at POS = n; a field is always zero-filled
    // above, including one that reaches the sign bit.
    if (l == 0) return 0;
    return to_result<S>((bits_of(v) & for_bit_mask[p + l]) >> p);
}

// A position taken unsigned: negative ones are out of range as well.
template <class S>
bool in_range(S pos) {
    return static_cast<std::make_unsigned_t<S>>(pos) < static_cast<unsigned>(bits<S>);
}

template <class S>
result_t<S> ibset(const S *i, const S *pos) {
    const S p = load(pos);
    if (!in_range(p)) return 0;
    return to_result<S>(bits_of(load(i)) | uint64_t{1} << p);
}

template <class S>
result_t<S> ibclr(const S *i, const S *pos) {
    const S p = load(pos);
    if (!in_range(p)) return 0;
    return to_result<S>(bits_of(load(i)) & ~(uint64_t{1} << p));
}

template <class S>
result_t<S> btest(const S *i, const S *pos) {
    const S p = load(pos);
    if (!in_range(p)) return 0;
    return (bits_of(load(i)) >> p & 1) != 0 ? -1 : 0;
}

template <class S>
void mvbits(const S *from, const S *frompos, const S *len, S *to, const S *topos) {
    constexpr int n = bits<S>;
    // FROM is read before TO is stored: the two may be one variable.
    const uint64_t f = bits_of(load(from));
    const int64_t fp = load(frompos);
    const int64_t l = load(len);
    const int64_t tp = load(topos);
    if (l < 1 || fp < 0 || tp < 0 || l > n || fp > n || tp > n || fp + l > n || tp + l > n) return;
    const uint64_t hole = for_bit_mask[tp + l] ^ for_bit_mask[tp];
    const uint64_t field = (f >> fp & for_bit_mask[l]) << tp;
    store(to, static_cast<S>((bits_of(load(to)) & ~hole) | field));
}

template <class S>
result_t<S> trailz(S v) {
    return std::countr_zero(static_cast<std::make_unsigned_t<S>>(v));
}

template <class S>
result_t<S> leadz(S v) {
    return std::countl_zero(static_cast<std::make_unsigned_t<S>>(v));
}

// The bits needed besides the sign: that of the value, or of its complement
// when it is negative.
template <class S>
result_t<S> ilen(S v) {
    const S y = v < 0 ? static_cast<S>(~v) : v;
    return std::bit_width(static_cast<std::make_unsigned_t<S>>(y));
}

template <class S>
result_t<S> popcnt(S v) {
    uint64_t x = bits_of(v);
    result_t<S> count = 0;
    for (size_t k = 0; k < sizeof(S); ++k, x >>= 8) count += static_cast<result_t<S>>(For__Popcnt_Table[x & 0xFF]);
    return count;
}

// Halves folded by exclusive or down to four bits keep the parity; 0x6996
// holds the parity of each of the sixteen four-bit values.
template <class S>
result_t<S> poppar(S v) {
    uint64_t x = bits_of(v);
    for (int half = bits<S> / 2; half >= 4; half /= 2) x ^= x >> half;
    return 0x6996 >> (x & 0xF) & 1;
}

}  // namespace

int32_t for_iibits(const int16_t *i, const int16_t *pos, const int16_t *len) { return ibits(i, pos, len); }
int32_t for_jibits(const int32_t *i, const int32_t *pos, const int32_t *len) { return ibits(i, pos, len); }
int64_t for_kibits(const int64_t *i, const int64_t *pos, const int64_t *len) { return ibits(i, pos, len); }

int32_t for_iibset(const int16_t *i, const int16_t *pos) { return ibset(i, pos); }
int32_t for_jibset(const int32_t *i, const int32_t *pos) { return ibset(i, pos); }
int64_t for_kibset(const int64_t *i, const int64_t *pos) { return ibset(i, pos); }

int32_t for_iibclr(const int16_t *i, const int16_t *pos) { return ibclr(i, pos); }
int32_t for_jibclr(const int32_t *i, const int32_t *pos) { return ibclr(i, pos); }
int64_t for_kibclr(const int64_t *i, const int64_t *pos) { return ibclr(i, pos); }

int32_t for_bitest(const int16_t *i, const int16_t *pos) { return btest(i, pos); }
int32_t for_bjtest(const int32_t *i, const int32_t *pos) { return btest(i, pos); }
int64_t for_bktest(const int64_t *i, const int64_t *pos) { return btest(i, pos); }

int32_t for_iishft(const int16_t *i, const int16_t *shift) { return ishft(i, shift); }
int32_t for_jishft(const int32_t *i, const int32_t *shift) { return ishft(i, shift); }
int64_t for_kishft(const int64_t *i, const int64_t *shift) { return ishft(i, shift); }

int32_t for_i1shftc(const int8_t *i, const int8_t *shift, const int8_t *size) { return ishftc(i, shift, size); }
int32_t for_iishftc(const int16_t *i, const int16_t *shift, const int16_t *size) { return ishftc(i, shift, size); }
int32_t for_jishftc(const int32_t *i, const int32_t *shift, const int32_t *size) { return ishftc(i, shift, size); }
int64_t for_kishftc(const int64_t *i, const int64_t *shift, const int64_t *size) { return ishftc(i, shift, size); }

void for_bmvbits(const int8_t *from, const int8_t *frompos, const int8_t *len, int8_t *to, const int8_t *topos) {
    mvbits(from, frompos, len, to, topos);
}
void for_imvbits(const int16_t *from, const int16_t *frompos, const int16_t *len, int16_t *to, const int16_t *topos) {
    mvbits(from, frompos, len, to, topos);
}
void for_jmvbits(const int32_t *from, const int32_t *frompos, const int32_t *len, int32_t *to, const int32_t *topos) {
    mvbits(from, frompos, len, to, topos);
}
void for_kmvbits(const int64_t *from, const int64_t *frompos, const int64_t *len, int64_t *to, const int64_t *topos) {
    mvbits(from, frompos, len, to, topos);
}

int32_t for_i1trailz(int8_t i) { return trailz(i); }
int32_t for_iitrailz(int16_t i) { return trailz(i); }
int32_t for_jitrailz(int32_t i) { return trailz(i); }
int64_t for_kitrailz(int64_t i) { return trailz(i); }

int32_t for_i1leadz(int8_t i) { return leadz(i); }
int32_t for_iileadz(int16_t i) { return leadz(i); }
int32_t for_jileadz(int32_t i) { return leadz(i); }
int64_t for_kileadz(int64_t i) { return leadz(i); }

int32_t for_i1ilen(int8_t i) { return ilen(i); }
int32_t for_iiilen(int16_t i) { return ilen(i); }
int32_t for_jiilen(int32_t i) { return ilen(i); }
int64_t for_kiilen(int64_t i) { return ilen(i); }

int32_t for_i1popcnt(int8_t i) { return popcnt(i); }
int32_t for_iipopcnt(int16_t i) { return popcnt(i); }
int32_t for_jipopcnt(int32_t i) { return popcnt(i); }
int64_t for_kipopcnt(int64_t i) { return popcnt(i); }

int32_t for_i1poppar(int8_t i) { return poppar(i); }
int32_t for_iipoppar(int16_t i) { return poppar(i); }
int32_t for_jipoppar(int32_t i) { return poppar(i); }
int64_t for_kipoppar(int64_t i) { return poppar(i); }
