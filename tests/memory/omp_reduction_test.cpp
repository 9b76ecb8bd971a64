// OpenMP array reductions: the identity each operator starts a private copy
// with, the combining outer = outer op private for every integer type and
// operator against an exact oracle (GMP), the reals' and complexes' rules,
// strided and scalar outer arrays, the lane layouts of the SIMD forms, and
// the codes refused by abort().

#include <gmp.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kestle/memory.h"
#include "tests/kit/child.h"
#include "tests/kit/dope.h"
#include "tests/kit/section.h"

namespace {

using kit::Dope;
using Bytes = std::vector<unsigned char>;

// Copies the object's own bytes, so T must be a type that memcpy may read. Expected values built
// this way are compared bit for bit, which tells -0.0 from +0.0 and lets a NaN match itself, where
// == would do neither.
template <class T>
Bytes bytes_of(const T &v) {
    Bytes b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}
// Puts the real part before the imaginary part, as a complex element lies in memory. Both
// arguments deduce the same T, so a float paired with a double does not compile.
template <class T>
Bytes bytes_of(const T &re, const T &im) {
    Bytes b = bytes_of(re), i = bytes_of(im);
    b.insert(b.end(), i.begin(), i.end());
    return b;
}
// Little-endian words, as the documented bit patterns are written.
Bytes words(std::initializer_list<uint64_t> w, size_t len) {
    Bytes b;
    for (uint64_t x : w) {
        const Bytes one = bytes_of(x);
        b.insert(b.end(), one.begin(), one.end());
    }
    // Cuts the last word down for types shorter than eight bytes: words({0xFFFF}, 2) keeps the two
    // low bytes FF FF. This relies on a little-endian host, because bytes_of copies each word as
    // it lies in memory.
    b.resize(len);
    return b;
}

// Walks from the last byte to the first, so that a little-endian value reads as one number in a
// failure message: the bytes 01 80 give "8001". Testing i-- > 0 stops the unsigned index before it
// wraps, and an empty buffer gives an empty string.
std::string hex(const Bytes &b) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = b.size(); i-- > 0;) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// The default of 32 is meant for type 23 but answers for every code not listed, so a new type
// needs its own case here before a table may use it.
size_t elem_len_of(int32_t type) {
    switch (type) {
    case 1: case 2: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 9: return 4;
    case 7: case 8: case 10: case 20: return 8;
    case 13: case 21: return 16;
    default: return 32;
    }
}

// ---- identities --------------------------------------------------------------

TEST(OmpReductionInit, IdentitiesOfTheOperatorsPerType) {
    // Serves as the low word of the 16-byte patterns for -HUGE and HUGE. The low word comes first
    // in words(), and the high word holds sign and exponent.
    const uint64_t ones = ~uint64_t{0};
    struct Case {
        int32_t type, op;
        Bytes identity;
    } const cases[] = {
        {8, 4, words({0x8000000000000000}, 8)},            // INTEGER(8) MAX: the most negative
        {7, 4, words({0}, 8)},                             // unsigned MAX: 0
        {1, 5, words({0xFF}, 1)},                          // unsigned MIN: all ones
        {2, 5, words({0x7F}, 1)},                          // INTEGER(1) MIN: the most positive
        {4, 8, words({0xFFFF}, 2)},                        // IAND: all ones
        {3, 2, words({1}, 2)},
        {1, 0, words({0}, 1)},                             // type code 1 has an operator 0
        {5, 1, words({0}, 4)},
        {6, 3, words({0}, 4)},
        {6, 6, words({1}, 4)},                             // .AND.
        {6, 7, words({0}, 4)},
        {6, 9, words({0}, 4)},
        {6, 10, words({0}, 4)},
        {6, 11, words({0}, 4)},
        {6, 12, words({1}, 4)},                            // .EQV.
        {6, 13, words({0}, 4)},
        {9, 4, words({0xFF7FFFFF}, 4)},                    // REAL(4) MAX: -HUGE, not -Inf
        {9, 5, words({0x7F7FFFFF}, 4)},
        {9, 2, words({0x3F800000}, 4)},
        {10, 4, words({0xFFEFFFFFFFFFFFFF}, 8)},
        {10, 5, words({0x7FEFFFFFFFFFFFFF}, 8)},
        {10, 3, words({0}, 8)},
        {13, 2, words({0, 0x3FFF000000000000}, 16)},       // REAL(16) 1
        {13, 4, words({ones, 0xFFFEFFFFFFFFFFFF}, 16)},
        {13, 5, words({ones, 0x7FFEFFFFFFFFFFFF}, 16)},
        {13, 1, words({0, 0}, 16)},
        {20, 2, words({0x3F800000}, 8)},                   // COMPLEX(4) (1, 0)
        {21, 2, words({0x3FF0000000000000, 0}, 16)},
        {21, 1, words({0, 0}, 16)},
        {23, 2, words({0, 0x3FFF000000000000, 0, 0}, 32)},
        {23, 3, words({0, 0, 0, 0}, 32)},
    };
    for (const Case &c : cases) {
        const size_t len = c.identity.size();
        // Guards the table itself: an identity typed with the wrong length would shift every
        // offset computed below.
        ASSERT_EQ(len, elem_len_of(c.type));
        // Three elements and one past them, which keeps its bytes.
        Bytes store(4 * len + 1, 0xA5);
        // The array starts one byte into the buffer, so its elements lie at odd offsets and the
        // call cannot count on alignment. Byte 0 guards the front and the last len bytes guard the
        // back: 1 + 3 * len + len is the buffer's 4 * len + 1.
        _f90_reduction_init_array(store.data() + 1, 3, c.op, c.type);
        for (size_t e = 0; e < 3; ++e)
            EXPECT_EQ(hex(Bytes(store.begin() + 1 + e * len, store.begin() + 1 + (e + 1) * len)), hex(c.identity))
                << "type " << c.type << " op " << c.op << " element " << e;
        EXPECT_EQ(store[0], 0xA5);
        EXPECT_EQ(hex(Bytes(store.begin() + 1 + 3 * len, store.end())), hex(Bytes(len, 0xA5)))
            << "type " << c.type << " op " << c.op;

        // A count of zero or below must write nothing. One buffer serves both calls, as neither
        // may change it.
        Bytes untouched(len, 0xA5);
        _f90_reduction_init_array(untouched.data(), 0, c.op, c.type);
        _f90_reduction_init_array(untouched.data(), -1, c.op, c.type);
        EXPECT_EQ(untouched, Bytes(len, 0xA5));
    }
}

// The element count has to come from the product of the extents, here 3 * 4 = 12, with store[0]
// and store[13] as guards on either side. The three parts share the store, and each relies on what
// the one before left there, so their order matters.
TEST(OmpReductionInit, CountsTheElementsOfThePrivateDescriptor) {
    int64_t store[14];
    for (int64_t &v : store) v = 99;
    Dope rank2 = Dope::array(store + 1, 8, {3, 4});
    _f90_reduction_init(rank2.get(), 5, 8);
    EXPECT_EQ(store[0], 99);
    for (int i = 1; i <= 12; ++i) EXPECT_EQ(store[i], INT64_MAX) << i;
    EXPECT_EQ(store[13], 99);

    // A scalar's descriptor ends after its six words.
    Dope scalar(0);
    // Without any dimension the count is one. Operator 2 writes its identity 1 over the 99 in
    // store[0], while store[1] must still hold the INT64_MAX of the rank-2 step.
    scalar.base(store).elem_len(8);
    _f90_reduction_init(scalar.get(), 2, 8);
    EXPECT_EQ(store[0], 1);
    EXPECT_EQ(store[1], INT64_MAX);

    // One extent of 0 makes the whole array empty, though the other is 4. Operator 1 would write
    // 0, which differs from the 1 already in store[0], so a stray write would show.
    Dope empty = Dope::array(store, 8, {4, 0});
    _f90_reduction_init(empty.get(), 1, 8);
    EXPECT_EQ(store[0], 1);
}

// ---- integers against the exact oracle ----------------------------------------

// The value of the low `bits` bits of x, as the type code reads them.
void value_of(mpz_t out, uint64_t x, unsigned bits, bool is_signed) {
    // Reads x as one unsigned 64-bit word in the host's byte order and does not mask it. The
    // caller must have cleared the bits above `bits`, or they would become part of the value.
    mpz_import(out, 1, -1, sizeof x, 0, 0, &x);
    // A set top bit means a negative number in two's complement, so 2^bits is taken off: with 8
    // bits, 0xFF is read as 255 and becomes 255 - 256 = -1.
    if (is_signed && bits && mpz_tstbit(out, bits - 1)) {
        mpz_t m;
        mpz_init(m);
        mpz_ui_pow_ui(m, 2, bits);
        mpz_sub(out, out, m);
        mpz_clear(m);
    }
}

// Computes the expected bits with unbounded integers, so that no step can overflow, and reduces to
// the type's width only at the end. Both inputs must already be narrowed to that width, as
// value_of requires. Among the integer codes 1 to 8, the even ones are signed.
uint64_t oracle(int32_t type, int32_t op, uint64_t ob, uint64_t pb) {
    const unsigned bits = static_cast<unsigned>(8 * elem_len_of(type));
    const bool is_signed = type % 2 == 0;
    mpz_t o, p, r;
    mpz_inits(o, p, r, nullptr);
    value_of(o, ob, bits, is_signed);
    value_of(p, pb, bits, is_signed);
    switch (op) {
    // Operator 3 adds as well: the private copy already holds the negative sum of what was
    // subtracted, so 10 combined with -4 gives 6.
    case 1: case 3: mpz_add(r, o, p); break;
    case 2: mpz_mul(r, o, p); break;
    case 4: mpz_set(r, mpz_cmp(o, p) > 0 ? o : p); break;
    case 5: mpz_set(r, mpz_cmp(o, p) < 0 ? o : p); break;
    // GMP treats negative numbers as endless two's complement in its bit operations, so signed
    // operands give the same low bits as unsigned ones.
    case 6: case 8: mpz_and(r, o, p); break;
    case 7: case 9: mpz_ior(r, o, p); break;
    case 10: case 11: mpz_xor(r, o, p); break;
    // Equivalence looks at bit 0 alone, so -1 and 1 count as the same truth value and the result
    // is plain 1 or 0, not a full-width mask. The default below is its opposite, for operator 13.
    case 12: mpz_set_ui(r, mpz_tstbit(o, 0) == mpz_tstbit(p, 0)); break;
    default: mpz_set_ui(r, mpz_tstbit(o, 0) != mpz_tstbit(p, 0)); break;
    }
    // Floor division leaves a remainder from 0 to 2^bits - 1 for negative results too. With 8
    // bits, -1 becomes 0xFF, and the signed sum 127 + 1 = 128 stays 0x80, the wrapped -128.
    mpz_fdiv_r_2exp(r, r, bits);
    // The zero has to be set beforehand, since mpz_export writes no word at all when the number is
    // zero.
    uint64_t out = 0;
    mpz_export(&out, nullptr, -1, sizeof out, 0, 0, r);
    mpz_clears(o, p, r, nullptr);
    return out;
}

TEST(OmpReductionFinal, IntegersWrapAndCompareAsTheirTypeCodeSays) {
    // The extremes of each width and their neighbours, plus one mixed bit pattern. Every width
    // takes just the low bytes, so one value plays several parts: 0x8000 is the most negative
    // number at two bytes and 0 at one byte.
    const uint64_t values[] = {0, 1, 2, 3, ~uint64_t{0}, 0x8000000000000000, 0x7FFFFFFFFFFFFFFF, 0x5AC3F00FA55A3CC3,
                               0xFE, 0x7F, 0x80, 0x8000, 0x7FFF, 0x80000000, 0x7FFFFFFF, 0xFFFFFFFE};
    constexpr size_t n = std::size(values);
    for (int32_t type = 1; type <= 8; ++type) {
        const size_t len = elem_len_of(type);
        const unsigned shift = static_cast<unsigned>(64 - 8 * len);
        // Clears the bits above the type's width by shifting them out and back in as zeros; the
        // shift is 56 for one byte and 0 for eight. This gives the oracle the same value that
        // memcpy stores from the low len bytes.
        auto narrow = [&](uint64_t v) { return v << shift >> shift; };
        for (int32_t op = 1; op <= 13; ++op) {
            // Every pair of values: contiguously (in blocks of eight and a
            // tail), and as every second element of a larger array.
            Bytes outer(n * n * len), priv(n * n * len);
            // The index counts through all pairs, the quotient choosing the outer value and the
            // remainder the private one: i = 17 pairs values[1] with values[1], i = 18 pairs
            // values[1] with values[2].
            for (size_t i = 0; i < n * n; ++i) {
                memcpy(&outer[i * len], &values[i / n], len);
                memcpy(&priv[i * len], &values[i % n], len);
            }
            kit::Section strided(static_cast<int64_t>(len), {{static_cast<int64_t>(n * n), 2 * static_cast<int64_t>(len)}});
            // The strided copy must be filled before the first combining call, which overwrites
            // the contiguous array it is copied from.
            for (size_t i = 0; i < n * n; ++i) memcpy(strided.element(i), &outer[i * len], len);
            // Snapshot of the whole store, gaps included. Later only the bytes of the elements are
            // replaced by expected results, so the final comparison also catches a write into a
            // gap.
            const Bytes gaps = strided.store();

            Dope od = Dope::array(outer.data(), static_cast<int64_t>(len), {static_cast<int64_t>(n * n)});
            Dope pd = Dope::array(priv.data(), static_cast<int64_t>(len), {static_cast<int64_t>(n * n)});
            Dope sd = strided.dope();
            _f90_reduction_final(od.get(), pd.get(), op, type);
            _f90_reduction_final(sd.get(), pd.get(), op, type);
            Bytes expected_store = gaps;
            for (size_t i = 0; i < n * n; ++i) {
                const uint64_t expect = oracle(type, op, narrow(values[i / n]), narrow(values[i % n]));
                // Starts at zero so that the bytes above len stay clear, matching the oracle's
                // reduced result for the narrow types.
                uint64_t got = 0;
                memcpy(&got, &outer[i * len], len);
                ASSERT_EQ(got, expect) << "type " << type << " op " << op << " outer " << std::hex
                                       << narrow(values[i / n]) << " private " << narrow(values[i % n]);
                memcpy(&expected_store[strided.at(i)], &expect, len);
            }
            ASSERT_EQ(strided.store(), expected_store) << "strided, type " << type << " op " << op;
        }
    }
}

// ---- one element at a time: the documented cases -----------------------------

TEST(OmpReductionFinal, RulesOfTheRealsComplexesAndLogicals) {
    const double nan = std::nan("");
    // None of these quotients is exact in binary, so their REAL(16) values carry more digits than
    // a double can hold. A sum or product that passed through double would differ in the low
    // bytes.
    const __float128 q3 = __float128{1} / 3, q7 = __float128{2} / 7, q11 = __float128{5} / 11,
                     q13 = __float128{-3} / 13;
    const __float128 qnan = __builtin_nanq("");
    // The NaN rows pin down which operand survives a false comparison. REAL(8) MAX behaves as
    // outer > private ? outer : private, so a NaN on either side yields the private value; equal
    // zeros do too, turning -0 into +0. REAL(16) keeps the outer value unless the private one
    // compares greater, so a NaN on either side yields the outer value. MIN mirrors this in each
    // type.
    struct Case {
        const char *what;
        int32_t type, op;
        Bytes outer, priv, result;
    } const cases[] = {
        {"INTEGER(8) MAX", 8, 4, bytes_of(int64_t{-7}), bytes_of(int64_t{-5}), bytes_of(int64_t{-5})},
        {"unsigned 8-byte MAX", 7, 4, bytes_of(~uint64_t{0}), bytes_of(uint64_t{1}), bytes_of(~uint64_t{0})},
        {"INTEGER(4) -", 6, 3, bytes_of(int32_t{10}), bytes_of(int32_t{-4}), bytes_of(int32_t{6})},
        {"INTEGER(4) + wraps", 6, 1, bytes_of(int32_t{2147483647}), bytes_of(int32_t{1}),
         bytes_of(int32_t{-2147483647 - 1})},
        {".EQV. 1 1", 6, 12, bytes_of(int32_t{1}), bytes_of(int32_t{1}), bytes_of(int32_t{1})},
        {".EQV. 0 0", 6, 12, bytes_of(int32_t{0}), bytes_of(int32_t{0}), bytes_of(int32_t{1})},
        {".EQV. -1 1", 6, 12, bytes_of(int32_t{-1}), bytes_of(int32_t{1}), bytes_of(int32_t{1})},
        {".NEQV. 1 0", 6, 13, bytes_of(int32_t{1}), bytes_of(int32_t{0}), bytes_of(int32_t{1})},
        {".NEQV. -1 1", 6, 13, bytes_of(int32_t{-1}), bytes_of(int32_t{1}), bytes_of(int32_t{0})},
        {"REAL(4) +", 9, 1, bytes_of(1.5f), bytes_of(2.25f), bytes_of(3.75f)},
        {"REAL(4) *", 9, 2, bytes_of(1.5f), bytes_of(-2.0f), bytes_of(-3.0f)},
        {"REAL(4) - adds", 9, 3, bytes_of(10.0f), bytes_of(-4.0f), bytes_of(6.0f)},
        {"REAL(4) MIN", 9, 5, bytes_of(-1.0f), bytes_of(2.0f), bytes_of(-1.0f)},
        {"REAL(8) MAX", 10, 4, bytes_of(-7.0), bytes_of(-5.0), bytes_of(-5.0)},
        {"REAL(8) MIN", 10, 5, bytes_of(-7.0), bytes_of(-5.0), bytes_of(-7.0)},
        {"REAL(8) MAX, private NaN", 10, 4, bytes_of(1.0), bytes_of(nan), bytes_of(nan)},
        {"REAL(8) MAX, outer NaN", 10, 4, bytes_of(nan), bytes_of(2.0), bytes_of(2.0)},
        {"REAL(8) MIN, private NaN", 10, 5, bytes_of(1.0), bytes_of(nan), bytes_of(nan)},
        {"REAL(8) MAX of -0 and +0", 10, 4, bytes_of(-0.0), bytes_of(0.0), bytes_of(0.0)},
        {"REAL(16) MAX, private NaN", 13, 4, bytes_of(__float128{1}), bytes_of(qnan), bytes_of(__float128{1})},
        {"REAL(16) MAX, outer NaN", 13, 4, bytes_of(qnan), bytes_of(__float128{2}), bytes_of(qnan)},
        {"REAL(16) MIN, private NaN", 13, 5, bytes_of(__float128{1}), bytes_of(qnan), bytes_of(__float128{1})},
        {"REAL(16) MAX", 13, 4, bytes_of(q3), bytes_of(q7), bytes_of(q3)},
        {"REAL(16) MIN", 13, 5, bytes_of(q3), bytes_of(q7), bytes_of(q7)},
        {"REAL(16) +", 13, 1, bytes_of(q3), bytes_of(q7), bytes_of(q3 + q7)},
        {"REAL(16) *", 13, 2, bytes_of(q3), bytes_of(q7), bytes_of(q3 * q7)},
        {"COMPLEX(4) +", 20, 1, bytes_of(1.0f, 2.0f), bytes_of(3.0f, 4.0f), bytes_of(4.0f, 6.0f)},
        {"COMPLEX(4) *", 20, 2, bytes_of(3.0f, 4.0f), bytes_of(1.0f, 2.0f), bytes_of(-5.0f, 10.0f)},
        {"COMPLEX(8) *", 21, 2, bytes_of(3.0, 4.0), bytes_of(1.0, 2.0), bytes_of(-5.0, 10.0)},
        {"COMPLEX(8) - adds", 21, 3, bytes_of(3.0, 4.0), bytes_of(1.0, -2.0), bytes_of(4.0, 2.0)},
        {"COMPLEX(16) +", 23, 1, bytes_of(q3, q7), bytes_of(q11, q13), bytes_of(q3 + q11, q7 + q13)},
        {"COMPLEX(16) *", 23, 2, bytes_of(q3, q7), bytes_of(q11, q13),
         bytes_of(q3 * q11 - q7 * q13, q3 * q13 + q7 * q11)},
    };
    for (const Case &c : cases) {
        const size_t len = c.outer.size();
        ASSERT_EQ(len, elem_len_of(c.type)) << c.what;
        // As a scalar outer array (its descriptor without a triple), and as
        // eleven elements: a block of eight and a tail.
        Bytes one = c.outer;
        Bytes priv = c.priv;
        Dope scalar(0), scalar_priv(0);
        scalar.base(one.data()).elem_len(static_cast<int64_t>(len));
        scalar_priv.base(priv.data()).elem_len(static_cast<int64_t>(len));
        _f90_reduction_final(scalar.get(), scalar_priv.get(), c.op, c.type);
        // Comparing the bytes as hex text keeps NaN and signed-zero results exact and makes a
        // mismatch readable.
        EXPECT_EQ(hex(one), hex(c.result)) << c.what;

        Bytes many, many_priv;
        for (int i = 0; i < 11; ++i) {
            many.insert(many.end(), c.outer.begin(), c.outer.end());
            many_priv.insert(many_priv.end(), c.priv.begin(), c.priv.end());
        }
        Dope od = Dope::array(many.data(), static_cast<int64_t>(len), {11});
        Dope pd = Dope::array(many_priv.data(), static_cast<int64_t>(len), {11});
        _f90_reduction_final(od.get(), pd.get(), c.op, c.type);
        for (size_t i = 0; i < 11; ++i)
            EXPECT_EQ(hex(Bytes(many.begin() + i * len, many.begin() + (i + 1) * len)), hex(c.result))
                << c.what << " element " << i;
    }
}

TEST(OmpReductionFinal, OperatorsOutOfTheIntegerTableAndEmptyArraysChangeNothing) {
    int32_t outer[4] = {10, 20, 30, 40};
    int32_t priv[4] = {1, 2, 3, 4};
    Dope od = Dope::array(outer, 4, {4});
    Dope pd = Dope::array(priv, 4, {4});
    // For integer types an operator outside 1 to 13 is passed over in silence, whereas the real
    // types abort on one and initialisation refuses it even for integers, as the refusal test
    // checks.
    for (int32_t op : {14, 0, -1, 1000}) {
        _f90_reduction_final(od.get(), pd.get(), op, 6);
        _f90_simd_reduction_final(od.get(), pd.get(), op, 1, 2, 1);
    }
    EXPECT_EQ(std::vector<int32_t>(outer, outer + 4), (std::vector<int32_t>{10, 20, 30, 40}));

    // An empty outer array reads nothing of the private copy.
    Dope empty(2);
    // Extents 3 and 0 make no elements even though the first is not zero.
    empty.base(outer).elem_len(8).dim(0, 3, 8).dim(1, 0, 24);
    // Gets no base address and no extents here, so combining must see that the outer array is
    // empty before it uses the private descriptor.
    Dope nowhere(2);
    for (int32_t type : {8, 10, 23}) _f90_reduction_final(empty.get(), nowhere.get(), 1, type);
    // The bare form makes the same promise: with a count of 0 the private pointer may be null.
    _f90_simd_reduction_final_array(outer, nullptr, 0, 4, 1, 2, 21);
    EXPECT_EQ(std::vector<int32_t>(outer, outer + 4), (std::vector<int32_t>{10, 20, 30, 40}));
}

// ---- the shapes of the outer array ------------------------------------------

TEST(OmpReductionFinal, StridedOuterArraysCombineInArrayElementOrder) {
    struct Case {
        const char *what;
        std::vector<std::pair<int64_t, int64_t>> dims;   // extent, byte stride
    } const cases[] = {
        {"every second element", {{10, 16}}},
        {"an 8-byte component of a 12-byte type", {{9, 12}}},
        {"a section of a rank-2 array", {{3, 16}, {4, 80}}},
        {"rows backwards", {{5, -8}, {2, 120}}},
        {"an extent of 1 between", {{2, 8}, {1, 7}, {3, 40}}},
    };
    for (const Case &c : cases) {
        // The first dimension varies fastest, so for the rank-2 section with extents 3 and 4,
        // element 4 is index 1 of the second column.
        kit::Section outer(8, c.dims);
        for (size_t e = 0; e < outer.count(); ++e) {
            const double v = 100.0 * static_cast<double>(e);
            memcpy(outer.element(e), &v, 8);
        }
        std::vector<double> priv(outer.count());
        // The private copy is contiguous whatever the outer shape, and the two are matched by
        // position. Element 3 must become 300 + 3.5 = 303.5; had it met private element 4 the
        // result would be 304.5, so a wrong pairing shows in the value.
        for (size_t e = 0; e < priv.size(); ++e) priv[e] = static_cast<double>(e) + 0.5;
        // Taken from the whole store, so bytes between the elements must come through unchanged as
        // well.
        Bytes expected = outer.store();
        for (size_t e = 0; e < outer.count(); ++e) {
            const double v = 100.0 * static_cast<double>(e) + static_cast<double>(e) + 0.5;
            memcpy(&expected[outer.at(e)], &v, 8);
        }
        Dope od = outer.dope();
        Dope pd = Dope::array(priv.data(), 8, {static_cast<int64_t>(priv.size())});
        _f90_reduction_final(od.get(), pd.get(), 1, 10);
        EXPECT_EQ(outer.store(), expected) << c.what;
    }
}

TEST(OmpReductionFinal, OverlappingRangesFollowTheElementRule) {
    // The private copy one element before the outer array: each element adds
    // the one just combined, so the outer array becomes running sums.  One
    // element after: each adds its neighbour's old value.
    std::vector<double> store(22);
    // Elements 1 to 20 form the outer array. The 100 before and the 1000 after it belong only to
    // the shifted private ranges and give the first or the last sum a recognisable value.
    const auto fill = [&] {
        store[0] = 100;
        for (size_t j = 1; j <= 20; ++j) store[j] = static_cast<double>(j);
        store[21] = 1000;
    };
    fill();
    Dope od = Dope::array(store.data() + 1, 8, {20});
    Dope behind = Dope::array(store.data(), 8, {20});
    _f90_reduction_final(od.get(), behind.get(), 1, 10);
    // store[1] becomes 1 + 100 = 101, and store[2] then adds that new value: 2 + 101 = 103, which
    // is 100 + 2 * 3 / 2. Loading several private elements before storing any would give 2 + 1 = 3
    // instead.
    for (size_t j = 1; j <= 20; ++j) EXPECT_EQ(store[j], 100.0 + static_cast<double>(j * (j + 1) / 2)) << j;

    // Restores the values in place; od still points into the same vector, which is never resized.
    fill();
    Dope ahead = Dope::array(store.data() + 2, 8, {20});
    _f90_reduction_final(od.get(), ahead.get(), 1, 10);
    // Here each private element is read before it is overwritten: store[1] is 1 + 2 = 3. The last
    // element adds the 1000 beyond the array.
    for (size_t j = 1; j < 20; ++j) EXPECT_EQ(store[j], static_cast<double>(2 * j + 1)) << j;
    EXPECT_EQ(store[20], 1020.0);
}

// A distinct value of each type: v as an integer, a real or (v, -v).
Bytes sample(int32_t type, int v) {
    const auto f = static_cast<float>(v);
    const auto d = static_cast<double>(v);
    const auto q = static_cast<__float128>(v);
    switch (type) {
    case 9: return bytes_of(f);
    case 10: return bytes_of(d);
    case 13: return bytes_of(q);
    // The imaginary part has the opposite sign, so exchanged or repeated parts cannot pass
    // unnoticed.
    case 20: return bytes_of(f, -f);
    case 21: return bytes_of(d, -d);
    case 23: return bytes_of(q, -q);
    // Integers are cut to the element length. The largest value used is 42, which fits even one
    // byte.
    default: return words({static_cast<uint64_t>(v)}, elem_len_of(type));
    }
}

TEST(OmpSimdReduction, LaneZeroInterleavedOrAsTheFirstBlock) {
    constexpr int lanes = 4, n = 10;
    for (int32_t type : {1, 4, 6, 8, 9, 10, 13, 20, 21, 23}) {
        const size_t len = elem_len_of(type);
        Bytes priv;
        // The 40 private elements hold 3 to 42, all distinct and none of them zero, so each result
        // names the private element it came from and an outer element left alone is noticed.
        for (int i = 0; i < lanes * n; ++i) {
            const Bytes s = sample(type, 3 + i);
            priv.insert(priv.end(), s.begin(), s.end());
        }
        for (int32_t simd : {1, 0}) {
            // Each lane-0 element is added to a zero outer element; one
            // element past the outer array keeps its bytes.
            Bytes outer((n + 1) * len, 0);
            memset(&outer[n * len], 0xA5, len);
            // Copied before any call, so that the descriptor form and the bare form start from the
            // same contents.
            Bytes bare = outer;
            Dope od = Dope::array(outer.data(), static_cast<int64_t>(len), {n});
            Dope pd = Dope::array(priv.data(), static_cast<int64_t>(len), {lanes * n});
            _f90_simd_reduction_final(od.get(), pd.get(), 1, type, lanes, simd);
            _f90_simd_reduction_final_array(bare.data(), priv.data(), n, lanes, simd, 1, type);
            for (int i = 0; i < n; ++i) {
                // With simd set, lane 0 owns every fourth element: outer element 2 takes private
                // element 8, the value 11. Otherwise lane 0 is the first ten elements, and outer
                // element 2 takes private element 2, the value 5.
                const Bytes want = sample(type, 3 + (simd ? lanes * i : i));
                EXPECT_EQ(hex(Bytes(outer.begin() + i * len, outer.begin() + (i + 1) * len)), hex(want))
                    << "type " << type << " simd " << simd << " element " << i;
                EXPECT_EQ(hex(Bytes(bare.begin() + i * len, bare.begin() + (i + 1) * len)), hex(want))
                    << "bare, type " << type << " simd " << simd << " element " << i;
            }
            EXPECT_EQ(outer[n * len], 0xA5);
            EXPECT_EQ(bare[n * len], 0xA5) << "bare, type " << type;
        }
    }
}

// ---- refusals -------------------------------------------------------------

TEST(OmpReductionRefusals, UnsupportedCodesAbortEvenForNoElements) {
    struct Codes {
        const char *what;
        int32_t type, op;
    } const refused[] = {
        {"COMPLEX(8) MAX", 21, 4}, {"COMPLEX(16) MIN", 23, 5}, {"REAL(4) .AND.", 9, 6},
        {"REAL(16) IAND", 13, 8},  {"REAL(8) operator 0", 10, 0}, {"REAL(8) operator 6", 10, 6},
        {"type code 11", 11, 1},   {"type code 0", 0, 1},        {"type code 12", 12, 1},
        {"type code 22", 22, 1},   {"type code 24", 24, 1},      {"type code 27", 27, 1},
        {"type code -1", -1, 1},
    };
    // A failure prints these as numbers, from 0 for final_desc to 4 for init_bare.
    enum Entry { final_desc, final_simd, final_bare, init_desc, init_bare };
    for (const Codes &c : refused) {
        for (Entry entry : {final_desc, final_simd, final_bare, init_desc, init_bare}) {
            // Each call runs in a child process of its own, so abort() ends that child and the
            // test goes on to the next combination. A call that simply returned would leave r
            // without a signal and fail.
            const auto r = kit::run_child([&] {
                double store[4] = {};
                // With an extent of 0 there is nothing to combine or initialise, so the abort
                // proves that the codes are checked before the element count ends the call.
                Dope empty(1);
                empty.base(store).elem_len(8).dim(0, 0, 8);
                switch (entry) {
                case final_desc: _f90_reduction_final(empty.get(), empty.get(), c.op, c.type); break;
                case final_simd: _f90_simd_reduction_final(empty.get(), empty.get(), c.op, c.type, 4, 1); break;
                case final_bare: _f90_simd_reduction_final_array(store, store, 0, 4, 0, c.op, c.type); break;
                case init_desc: _f90_reduction_init(empty.get(), c.op, c.type); break;
                case init_bare: _f90_reduction_init_array(store, 0, c.op, c.type); break;
                }
            });
            EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << c.what << " entry " << entry << describe(r);
            EXPECT_EQ(r.err, "") << c.what;
        }
    }
    // Initialisation refuses what combining passes over.
    struct Init {
        const char *what;
        int32_t type, op;
    } const init_refused[] = {{"INTEGER(4) operator 14", 6, 14}, {"INTEGER(1) operator 0", 2, 0},
                              {"8-byte operator -1", 7, -1}};
    // The count is again 0, so the refusal cannot depend on having an element to write. Operator 0
    // is refused for type 2, although type 1 has an identity for it.
    for (const Init &c : init_refused) {
        const auto r = kit::run_child([&] {
            int64_t v = 0;
            _f90_reduction_init_array(&v, 0, c.op, c.type);
        });
        EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << c.what << describe(r);
    }
    const auto r = kit::run_child([] {
        double store[1] = {};
        Dope outer(32);
        outer.base(store).elem_len(8);
        // Every extent is 1, so the array holds one element, and operator 1 with type 10 is a
        // valid pair. That leaves the rank as the reason for the abort.
        for (int64_t d = 0; d < 32; ++d) outer.dim(d, 1, 16);
        _f90_reduction_final(outer.get(), outer.get(), 1, 10);
    });
    EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << "rank 32" << describe(r);
}

}  // namespace
