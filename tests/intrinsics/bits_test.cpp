// The older bit intrinsics, called as compiled code calls them: the stated
// cases per kind, every entry against a bit-by-bit model over all positions
// from -n-2 to 66, arguments at odd addresses, and the exported tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

#include "kestle/intrinsics.h"
#include "tests/intrinsics/bit_model.h"

namespace {

using namespace bitmodel;

// The entries of one kind; a kind without an entry has a null pointer.
template <class S>
struct Entries {
    // Members are filled by position in the tables below, so their order here must match. The
    // entries up to mvbits take their arguments by address, the counting ones from trailz on by
    // value.
    R<S> (*ibits)(const S *, const S *, const S *);
    R<S> (*ibset)(const S *, const S *);
    R<S> (*ibclr)(const S *, const S *);
    R<S> (*btest)(const S *, const S *);
    R<S> (*ishft)(const S *, const S *);
    R<S> (*ishftc)(const S *, const S *, const S *);
    void (*mvbits)(const S *, const S *, const S *, S *, const S *);
    R<S> (*trailz)(S);
    R<S> (*leadz)(S);
    R<S> (*ilen)(S);
    R<S> (*popcnt)(S);
    R<S> (*poppar)(S);
};

// The one-byte kind has no entry for the first five operations; check_against_model tests for that
// before it calls them.
const Entries<int8_t> e1{nullptr,     nullptr,      nullptr,     nullptr,     nullptr,     for_i1shftc,
                         for_bmvbits, for_i1trailz, for_i1leadz, for_i1ilen, for_i1popcnt, for_i1poppar};
const Entries<int16_t> e2{for_iibits,  for_iibset,   for_iibclr,  for_bitest,  for_iishft,   for_iishftc,
                          for_imvbits, for_iitrailz, for_iileadz, for_iiilen, for_iipopcnt, for_iipoppar};
const Entries<int32_t> e4{for_jibits,  for_jibset,   for_jibclr,  for_bjtest,  for_jishft,   for_jishftc,
                          for_jmvbits, for_jitrailz, for_jileadz, for_jiilen, for_jipopcnt, for_jipoppar};
const Entries<int64_t> e8{for_kibits,  for_kibset,   for_kibclr,  for_bktest,  for_kishft,   for_kishftc,
                          for_kmvbits, for_kitrailz, for_kileadz, for_kiilen, for_kipopcnt, for_kipoppar};

// Runs each entry of one kind over the sample values, with every position and, for ibits and
// ishftc, every pair of positions. Results of the shifting and masking entries are narrowed to S
// first, so for the small kinds only the low bits of the int32_t are compared.
template <class S>
void check_against_model(const Entries<S> &e) {
    const int n = nbits<S>;
    const auto ps = positions<S>();
    for (const S v : sample_values<S>()) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " I=" << int64_t{v});
        for (const S p : ps) {
            const bool inside = p >= 0 && p < n;
            // ibset stands for the whole group here: ibclr, btest and ishft are called on the
            // strength of this one test, so a kind must have all four or none.
            if (e.ibset != nullptr) {
                // Outside 0 .. n-1 the expected result is 0, not the unchanged value; the test on
                // inside also keeps with_bit from an undefined shift. The unary plus in the
                // messages makes an int8_t print as a number instead of a character.
                EXPECT_EQ(static_cast<S>(e.ibset(&v, &p)), inside ? with_bit<S>(v, p, true) : 0) << "IBSET " << +p;
                EXPECT_EQ(static_cast<S>(e.ibclr(&v, &p)), inside ? with_bit<S>(v, p, false) : 0) << "IBCLR " << +p;
                // True is expected as -1, all bits set, and is compared without narrowing.
                EXPECT_EQ(e.btest(&v, &p), inside && bit(v, p) ? -1 : 0) << "BTEST " << +p;
                EXPECT_EQ(static_cast<S>(e.ishft(&v, &p)), model_ishft<S>(v, p)) << "ISHFT " << +p;
            }
            for (const S q : ps) {
                if (e.ibits != nullptr) {
                    EXPECT_EQ(static_cast<S>(e.ibits(&v, &p, &q)), model_ibits<S>(v, p, q)) << "IBITS " << +p << " " << +q;
                }
                // Here p is the shift and q the size of the rotated field, so sizes below 1 and
                // above n are covered too; the model returns v for them.
                EXPECT_EQ(static_cast<S>(e.ishftc(&v, &p, &q)), model_ishftc<S>(v, p, q))
                    << "ISHFTC " << +p << " " << +q;
            }
        }
        // The bound on trail ends the scan for a zero value, which then counts n. For 6 in one
        // byte, bit 0 is clear and bit 1 set, so trail is 1, and the scan from the top below gives
        // 5.
        int trail = 0;
        while (trail < n && !bit(v, trail)) ++trail;
        EXPECT_EQ(e.trailz(v), trail);
        int lead = 0;
        while (lead < n && !bit(v, n - 1 - lead)) ++lead;
        EXPECT_EQ(e.leadz(v), lead);
        // For -2 in one byte, 11111110, len falls from 7 to 1 and stops there because bit 0
        // differs from the sign bit; for 0 and -1 no bit differs and it reaches 0.
        int len = n - 1;   // ILEN: the bits below the sign, without the leading copies of it
        while (len > 0 && bit(v, len - 1) == bit(v, n - 1)) --len;
        EXPECT_EQ(e.ilen(v), len);
        EXPECT_EQ(e.popcnt(v), model_count(v, true));
        EXPECT_EQ(e.poppar(v), model_count(v, true) % 2);
    }
}

// Sweeps all triples of source position, length and target position. A kind of n bits has n + 69
// positions, so the eight-byte kind alone makes 133 * 133 * 133 = 2352637 calls.
template <class S>
void check_mvbits_against_model(const Entries<S> &e) {
    const auto ps = positions<S>();
    // The casts keep the low bytes, so the one-byte kind works with 0x5B and 0xC3. Source and
    // target differ in some bits and agree in others.
    const S from = static_cast<S>(0x5A5A5A5A5A5A5A5Bull);
    const S before = static_cast<S>(0xC3C3C3C3C3C3C3C3ull);
    for (const S fp : ps)
        for (const S len : ps)
            for (const S tp : ps) {
                // Starts afresh for each triple, because mvbits changes its target in place and
                // the model is given the same starting value.
                S to = before;
                e.mvbits(&from, &fp, &len, &to, &tp);
                // ASSERT leaves this function at the first mismatch, which keeps one fault from
                // printing a message for each triple; the test then goes on with the next kind.
                ASSERT_EQ(to, model_mvbits<S>(from, fp, len, before, tp)) << +fp << " " << +len << " " << +tp;
            }
}

TEST(BitIntrinsics, EveryEntryAgreesWithTheBitModel) {
    check_against_model(e1);
    check_against_model(e2);
    check_against_model(e4);
    check_against_model(e8);
}

TEST(BitIntrinsics, MvbitsAgreesWithTheBitModel) {
    check_mvbits_against_model(e1);
    check_mvbits_against_model(e2);
    check_mvbits_against_model(e4);
    check_mvbits_against_model(e8);
}

// ---- The stated cases -----------------------------------------------------

template <class S>
R<S> call(R<S> (*f)(const S *, const S *, const S *), int64_t a, int64_t b, int64_t c) {
    // The entries need addresses, so the literals are first narrowed into locals of the kind S
    // deduced from the function pointer. A literal such as 0x81 becomes -127 in one byte.
    const S x = static_cast<S>(a), y = static_cast<S>(b), z = static_cast<S>(c);
    return f(&x, &y, &z);
}
template <class S>
R<S> call(R<S> (*f)(const S *, const S *), int64_t a, int64_t b) {
    const S x = static_cast<S>(a), y = static_cast<S>(b);
    return f(&x, &y);
}

TEST(BitIntrinsics, StatedCases) {
    struct Case {
        const char *what;
        // Both sides are held as int64_t so that one table serves all kinds; a negative int32_t
        // result is sign-extended, as its expected value is. In ISHFTC(Z'12F0',4,8) only the low
        // byte F0 rotates, to 0F, and the upper byte 12 stays, giving 120F.
        int64_t got, expected;
    } const cases[] = {
        {"IBITS(6,1,2)_4", call(for_jibits, 6, 1, 2), 3},
        {"IBITS(-1_2,8,8) zero-filled", call(for_iibits, -1, 8, 8), 255},
        {"IBITS(-1_4,16,16) zero-filled", call(for_jibits, -1, 16, 16), 65535},
        {"IBITS(-1_8,32,32) zero-filled", call(for_kibits, -1, 32, 32), 0xFFFFFFFF},
        {"IBITS(I,0,n)_8", call(for_kibits, -12345, 0, 64), -12345},
        {"IBITS(I,3,0)_4", call(for_jibits, 0x7F, 3, 0), 0},
        {"IBITS(I,n,0)_4", call(for_jibits, 0x7F, 32, 0), 0},
        {"IBITS(I,31,2)_4 beyond n", call(for_jibits, 0x7F, 31, 2), 0x7F},
        {"IBSET(0,63)_8", call(for_kibset, 0, 63), INT64_MIN},
        {"IBSET(5,64)_8", call(for_kibset, 5, 64), 0},
        {"IBSET(5,-1)_4", call(for_jibset, 5, -1), 0},
        {"IBCLR(-1,31)_4", call(for_jibclr, -1, 31), INT32_MAX},
        {"BTEST(8,3)_4", call(for_bjtest, 8, 3), -1},
        {"BTEST(8,2)_4", call(for_bjtest, 8, 2), 0},
        {"BTEST(-1,32)_4", call(for_bjtest, -1, 32), 0},
        {"BTEST(I,63)_8", call(for_bktest, INT64_MIN, 63), -1},
        {"ISHFT(1,31)_4", call(for_jishft, 1, 31), INT32_MIN},
        {"ISHFT(-16,-2)_4 logical", call(for_jishft, -16, -2), 1073741820},
        {"ISHFT(-5,-32)_4", call(for_jishft, -5, -32), 0},
        {"ISHFT(5,32)_4", call(for_jishft, 5, 32), 0},
        {"ISHFT(5,-32)_4", call(for_jishft, 5, -32), 0},
        {"ISHFT(5,33)_4", call(for_jishft, 5, 33), 0},
        {"ISHFT(2^40,-8)_8", call(for_kishft, int64_t{1} << 40, -8), int64_t{1} << 32},
        {"ISHFT(-1,-1)_8", call(for_kishft, -1, -1), INT64_MAX},
        {"ISHFTC(1,-1,4)_4", call(for_jishftc, 1, -1, 4), 8},
        {"ISHFTC(Z'12F0',4,8)_2", call(for_iishftc, 0x12F0, 4, 8), 0x120F},
        {"ISHFTC(Z'81',1,8)_1", static_cast<int8_t>(call(for_i1shftc, 0x81, 1, 8)), 3},
        {"ISHFTC(I,9,8)_4", call(for_jishftc, 0x1234, 9, 8), call(for_jishftc, 0x1234, 1, 8)},
        {"ISHFTC(I,3,3)_4", call(for_jishftc, 0x1235, 3, 3), 0x1235},
        {"ISHFTC(I,-3,3)_4", call(for_jishftc, 0x1235, -3, 3), 0x1235},
        {"ISHFTC(MIN,1,64)_8", call(for_kishftc, INT64_MIN, 1, 64), 1},
        {"ISHFTC(1,-1,64)_8", call(for_kishftc, 1, -1, 64), INT64_MIN},
        {"TRAILZ(0)_1", for_i1trailz(0), 8},
        {"TRAILZ(0)_8", for_kitrailz(0), 64},
        {"TRAILZ(-128)_1", for_i1trailz(-128), 7},
        {"LEADZ(0)_2", for_iileadz(0), 16},
        {"LEADZ(1)_4", for_jileadz(1), 31},
        {"LEADZ(1)_8", for_kileadz(1), 63},
        {"LEADZ(-1)_4", for_jileadz(-1), 0},
        {"POPCNT(-1)_1", for_i1popcnt(-1), 8},
        {"POPCNT(-1)_8", for_kipopcnt(-1), 64},
        {"POPPAR(7)_4", for_jipoppar(7), 1},
        {"POPPAR(3)_4", for_jipoppar(3), 0},
        {"POPPAR(MIN)_8", for_kipoppar(INT64_MIN), 1},
        {"ILEN(0)_4", for_jiilen(0), 0},
        {"ILEN(-1)_4", for_jiilen(-1), 0},
        {"ILEN(1)_4", for_jiilen(1), 1},
        {"ILEN(-2)_4", for_jiilen(-2), 1},
        {"ILEN(-128)_1", for_i1ilen(-128), 7},
        {"ILEN(MAX)_8", for_kiilen(INT64_MAX), 63},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(BitIntrinsics, MvbitsCases) {
    int32_t to = 0;
    // Three bits at position 29 fill bits 29 to 31, the highest field that fits in 32 bits;
    // position 30 would need bit 32.
    const int32_t from = 7, zero = 0, three = 3, at29 = 29;
    for_jmvbits(&from, &zero, &three, &to, &at29);
    EXPECT_EQ(to, int32_t{7} << 29);

    // LEN 0, a negative position, and TOPOS + LEN = n + 1 leave TO alone.
    const int32_t minus = -1, at30 = 30;
    // 0x55 ends in the bits 101 and FROM in 111, so copying the low three bits of FROM to bit 0
    // would turn it into 0x57 and show.
    to = 0x55;
    for_jmvbits(&from, &zero, &zero, &to, &zero);
    for_jmvbits(&from, &minus, &three, &to, &zero);
    for_jmvbits(&from, &zero, &three, &to, &minus);
    for_jmvbits(&from, &zero, &three, &to, &at30);
    EXPECT_EQ(to, 0x55);

    // FROM and TO one variable: the low byte copied over the next one.
    int64_t v = 0x00AB;
    const int64_t k0 = 0, k8 = 8;
    for_kmvbits(&v, &k0, &k8, &v, &k8);
    EXPECT_EQ(v, 0xABAB);

    // The bits of TO outside the field stay, up to the sign bit.
    int16_t h = -1;
    const int16_t hfrom = 0, h4 = 4, h12 = 12;
    // The zero in hfrom serves both as FROM and as FROMPOS, so bits 12 to 15 of h are cleared and
    // the twelve below stay set.
    for_imvbits(&hfrom, &hfrom, &h4, &h, &h12);
    EXPECT_EQ(h, 0x0FFF);
}

// INTEGER(4) and INTEGER(8) arguments may lie at any byte address.
template <class S>
void check_unaligned(const Entries<S> &e) {
    alignas(16) unsigned char buf[8 * 16 + 1];
    // Slots lie sizeof(S) + 1 bytes apart from offset 1: for the eight-byte kind at 1, 10, 19, 28
    // and 37, none a multiple of 8.
    auto at = [&](int slot) { return reinterpret_cast<S *>(buf + 1 + slot * (sizeof(S) + 1)); };
    auto put = [&](int slot, int64_t v) {
        const S s = static_cast<S>(v);
        // memcpy stores the value without requiring alignment, which a plain assignment through
        // the pointer would. Calls in one argument list may run in either order, as each writes
        // its own slot.
        memcpy(at(slot), &s, sizeof s);
        return at(slot);
    };
    const int64_t i = static_cast<int64_t>(0xF0F0F0F0F0F0F0F6ull);
    const S ai = static_cast<S>(i);
    for (int64_t p = -2; p <= nbits<S> + 1; ++p) {
        const S ap = static_cast<S>(p), a3 = 3;
        EXPECT_EQ(e.ibits(put(0, i), put(1, p), put(2, 3)), e.ibits(&ai, &ap, &a3)) << p;
        EXPECT_EQ(e.ibset(put(0, i), put(1, p)), e.ibset(&ai, &ap)) << p;
        EXPECT_EQ(e.ibclr(put(0, i), put(1, p)), e.ibclr(&ai, &ap)) << p;
        EXPECT_EQ(e.btest(put(0, i), put(1, p)), e.btest(&ai, &ap)) << p;
        EXPECT_EQ(e.ishft(put(0, i), put(1, p)), e.ishft(&ai, &ap)) << p;
        EXPECT_EQ(e.ishftc(put(0, i), put(1, p), put(2, 7)), call(e.ishftc, i, p, 7)) << p;

        S aligned_to = static_cast<S>(-1);
        const S a2 = 2;
        // Copies bits 2 to 4 of I, which are 101, to position p. With p = 0 the all-ones target
        // becomes -3; where the field does not fit, both targets should stay -1.
        e.mvbits(&ai, &a2, &a3, &aligned_to, &ap);
        // The pointer is kept so that the result can be read back after the call; calling put
        // again for slot 3 would overwrite it.
        S *to = put(3, -1);
        e.mvbits(put(0, i), put(1, 2), put(2, 3), to, put(4, p));
        S got;
        memcpy(&got, to, sizeof got);
        EXPECT_EQ(got, aligned_to) << p;
    }
}

TEST(BitIntrinsics, ArgumentsAtOddAddresses) {
    check_unaligned(e4);
    check_unaligned(e8);
}

TEST(BitIntrinsics, ExportedTables) {
    for (int k = 0; k < 64; ++k) EXPECT_EQ(for_bit_mask[k], (uint64_t{1} << k) - 1) << k;
    // Entry 64 is checked apart from the loop, since shifting a 64-bit value by 64 is undefined.
    EXPECT_EQ(for_bit_mask[64], ~uint64_t{0});
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = 0;
        // Adds up the low bit while shifting right: 6 is 110 in binary and gives 0 + 1 + 1 = 2.
        for (unsigned b = i; b != 0; b >>= 1) c += b & 1;
        EXPECT_EQ(For__Popcnt_Table[i], c) << i;
    }
}

}  // namespace
