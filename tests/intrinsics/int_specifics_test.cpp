// The integer specifics by address: arithmetic against 128-bit integer
// arithmetic, the bit operations against the bit model over every position
// from -n-2 to 66 with their errno reports, the stated cases, and MOD by zero
// in a child.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "tests/intrinsics/bit_model.h"
#include "tests/kit/child.h"

namespace {

using namespace bitmodel;

// Gathers the integer procedures of each width into a table of function pointers, so that one
// template can check all four widths against independent models. Arguments go by address and
// results come back as R<S>, which most comparisons cast down to S first. The sweeps combine every
// sample value with every other value or position, while the stated cases pin single results.
// Since the bit operations report errors through errno, the order matters: errno is set to a known
// value, the call is made, the result and errno are checked, and errno is set again.
template <class S>
struct Entries {
    R<S> (*abs)(const S *);
    R<S> (*dim)(const S *, const S *);
    R<S> (*iand)(const S *, const S *);
    R<S> (*ieor)(const S *, const S *);
    R<S> (*ior)(const S *, const S *);
    // Not called "not", because that word is a reserved operator name in C++.
    R<S> (*inot)(const S *);
    R<S> (*mod)(const S *, const S *);
    R<S> (*sign)(const S *, const S *);
    // Gives 1 for a set bit, not the -1 that the IEEE inquiries use for true.
    R<S> (*btest)(const S *, const S *);
    R<S> (*ibset)(const S *, const S *);
    R<S> (*ibclr)(const S *, const S *);
    // The arguments are the value, the shift and the number of low bits that rotate; a negative
    // shift rotates to the right.
    R<S> (*ishftc)(const S *, const S *, const S *);
    R<S> (*ishft)(const S *, const S *);
    R<S> (*ibits)(const S *, const S *, const S *);   // by field; none for INTEGER(4)
};

// The initializers go by position, so their order must follow the members; most share a type, and
// the compiler would not notice two swapped. The byte table takes f_ibits1, as b_ibits treats
// errno differently and has its own test.
const Entries<int8_t> b{b_abs,   b_dim,   b_iand,  b_ieor,  b_ior,    b_not,   b_mod,
                        b_sign,  b_btest, b_ibset, b_ibclr, b_ishftc, b_ishft, f_ibits1};
const Entries<int16_t> h{h_abs,   h_dim,   h_iand,  h_ieor,  h_ior,    h_not,   h_mod,
                         h_sign,  h_btest, h_ibset, h_ibclr, h_ishftc, h_ishft, f_ibits2};
const Entries<int32_t> i4{i_abs,   i_dim,   i_iand,  i_ieor,  i_ior,    i_not,   i_mod,
                          i_sign,  i_btest, i_ibset, i_ibclr, i_ishftc, i_ishft, nullptr};
const Entries<int64_t> k{k_abs,   k_dim,   k_iand,  k_ieor,  k_ior,    k_not,   k_mod,
                         k_sign,  k_btest, k_ibset, k_ibclr, k_ishftc, k_ishft, k_ibits};

// Neither zero nor one of the codes expected here, so a call that clears errno is caught as well
// as one that sets it.
constexpr int untouched = 12345;   // errno before each call

// Compares the arithmetic entries with the same sums done in 128 bits and then cut down to S. The
// wide type has room for what overflows S: the absolute value of -128 is 128 there, which comes
// back as -128 in INTEGER(1).
template <class S>
void check_arithmetic(const Entries<S> &e) {
    const auto values = sample_values<S>();
    for (const S x : values) {
        const __int128 a = x;
        EXPECT_EQ(static_cast<S>(e.abs(&x)), static_cast<S>(a < 0 ? -a : a)) << +x;
        // In two's complement the bitwise NOT equals -a - 1, so 5 gives -6; this checks it without
        // using ~ itself.
        EXPECT_EQ(static_cast<S>(e.inot(&x)), static_cast<S>(-a - 1)) << +x;
        for (const S y : values) {
            const __int128 c = y;
            SCOPED_TRACE(testing::Message() << +x << ", " << +y);
            EXPECT_EQ(static_cast<S>(e.dim(&x, &y)), static_cast<S>(a > c ? a - c : 0));
            EXPECT_EQ(static_cast<S>(e.iand(&x, &y)), static_cast<S>(x & y));
            EXPECT_EQ(static_cast<S>(e.ieor(&x, &y)), static_cast<S>(x ^ y));
            EXPECT_EQ(static_cast<S>(e.ior(&x, &y)), static_cast<S>(x | y));
            // MOD by zero ends the process, and the model's own % would be undefined, so that case
            // is left to the child test at the end.
            if (y != 0) {
                EXPECT_EQ(static_cast<S>(e.mod(&x, &y)), static_cast<S>(a % c));
            }
            // A zero second argument counts as positive: for -3 and 0 the signs differ and the
            // result is 3.
            EXPECT_EQ(static_cast<S>(e.sign(&x, &y)), static_cast<S>((c >= 0) == (a >= 0) ? a : -a));
        }
    }
}

TEST(IntegerSpecifics, ArithmeticAgreesWithWideIntegers) {
    check_arithmetic(b);
    check_arithmetic(h);
    check_arithmetic(i4);
    check_arithmetic(k);
}

// Copies len bits, starting at pos, to the low end of an empty result, one at a time. For 0x7D
// with pos 0 and len 3 the bits are 1, 0, 1, which make 5. The loop stops at the width of S, so a
// longer field is cut off, and a length of zero or less gives 0.
template <class S>
S model_field(S v, int64_t pos, int64_t len) {
    S r = 0;
    for (int64_t j = 0; j < len && j < nbits<S>; ++j) r = with_bit<S>(r, j, bit(v, pos + j));
    return r;
}

// The errno a position gets from BTEST and IBSET, or untouched.
int position_errno(int64_t p) { return p < 0 ? EDOM : p > 64 ? ERANGE : untouched; }

// Tries every position for each sample value. Two ranges matter: a position can name a bit of S,
// or merely lie in 0 to 64, which the procedures accept for all widths. For INTEGER(1), position
// 10 names no bit but is no error either, while 65 is one.
template <class S>
void check_bits(const Entries<S> &e) {
    const int n = nbits<S>;
    const auto ps = positions<S>();
    for (const S v : sample_values<S>()) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " I=" << int64_t{v});
        for (const S p : ps) {
            const bool names = p >= 0 && p < n;
            const bool valid = p >= 0 && p <= 64;
            errno = untouched;
            EXPECT_EQ(e.btest(&v, &p), valid && bit(v, p) ? 1 : 0) << "BTEST " << +p;
            EXPECT_EQ(errno, position_errno(p)) << "BTEST " << +p;
            errno = untouched;
            // Three outcomes: 0 for a position outside 0 to 64, the bit set if the position names
            // one, and the value unchanged in between.
            EXPECT_EQ(static_cast<S>(e.ibset(&v, &p)), !valid ? 0 : names ? with_bit<S>(v, p, true) : v) << +p;
            EXPECT_EQ(errno, position_errno(p)) << "IBSET " << +p;
            errno = untouched;
            EXPECT_EQ(static_cast<S>(e.ibclr(&v, &p)), names ? with_bit<S>(v, p, false) : v) << "IBCLR " << +p;
            // IBCLR is more lenient than IBSET: a position that names no bit returns the value as
            // it was, without a range error. Only the INTEGER(1) form reports a negative position.
            EXPECT_EQ(errno, sizeof(S) == 1 && p < 0 ? EDOM : untouched) << "IBCLR " << +p;
            // Neither ISHFT nor ISHFTC may touch errno, whatever the shift or size, so this one
            // reset serves until the check after the inner loop.
            errno = untouched;
            EXPECT_EQ(static_cast<S>(e.ishft(&v, &p)), model_ishft<S>(v, p)) << "ISHFT " << +p;
            for (const S q : ps) {
                EXPECT_EQ(static_cast<S>(e.ishftc(&v, &p, &q)), model_ishftc<S>(v, p, q)) << "ISHFTC " << +p << " " << +q;
                if (e.ibits == nullptr) continue;
                // A length of zero is an error here, not an empty field: the result is 0 and errno
                // becomes EDOM.
                const bool bad = p < 0 || q < 1;
                EXPECT_EQ(static_cast<S>(e.ibits(&v, &p, &q)), bad ? 0 : model_field<S>(v, p, q)) << "IBITS " << +p << " " << +q;
                EXPECT_EQ(errno, bad ? EDOM : untouched) << "IBITS " << +p << " " << +q;
                // Without this reset the EDOM of a bad field would remain and fail the errno check
                // meant for the shifts.
                errno = untouched;
            }
            EXPECT_EQ(errno, untouched) << "ISHFT/ISHFTC " << +p;
        }
    }
}

TEST(IntegerSpecifics, BitOperationsAgreeWithTheBitModel) {
    check_bits(b);
    check_bits(h);
    check_bits(i4);
    check_bits(k);
}

// b_ibits differs from f_ibits1 in its errors: a negative position or length gives 0 but leaves
// errno alone, and a length of zero is simply an empty field.
TEST(IntegerSpecifics, ByteIbitsMasksWithoutChecks) {
    const auto ps = positions<int8_t>();
    for (const int8_t v : sample_values<int8_t>())
        for (const int8_t p : ps)
            for (const int8_t l : ps) {
                errno = untouched;
                const int8_t expected = p < 0 || l < 0 ? 0 : model_field<int8_t>(v, p, l);
                EXPECT_EQ(static_cast<int8_t>(b_ibits(&v, &p, &l)), expected) << +v << " " << +p << " " << +l;
                EXPECT_EQ(errno, untouched);
            }
}

// Passes null for one argument at a time. The value 5 is not zero, so a result that hands the
// value back can be told from the usual 0.
template <class S>
void check_null_addresses(const Entries<S> &e) {
    const S v = 5, p = 1;
    errno = 0;
    // The call under test is an argument of this lambda, so it has run before the body looks at
    // errno. The body then clears errno, so that the next call has to set it anew.
    auto expect_einval = [](const char *what, R<S> got, R<S> expected) {
        EXPECT_EQ(got, expected) << what << " n=" << nbits<S>;
        EXPECT_EQ(errno, EINVAL) << what << " n=" << nbits<S>;
        errno = 0;
    };
    expect_einval("BTEST I", e.btest(nullptr, &p), 0);
    expect_einval("BTEST POS", e.btest(&v, nullptr), 0);
    expect_einval("IBSET I", e.ibset(nullptr, &p), 0);
    expect_einval("IBSET POS", e.ibset(&v, nullptr), 0);
    expect_einval("IBCLR I", e.ibclr(nullptr, &p), 0);
    // Only the INTEGER(1) form gives I back when POS alone is missing.
    expect_einval("IBCLR POS", e.ibclr(&v, nullptr), sizeof(S) == 1 ? v : 0);
    if (e.ibits != nullptr) {
        expect_einval("IBITS I", e.ibits(nullptr, &p, &p), 0);
        expect_einval("IBITS POS", e.ibits(&v, nullptr, &p), 0);
        expect_einval("IBITS LEN", e.ibits(&v, &p, nullptr), 0);
    }
}

TEST(IntegerSpecifics, NullAddressesSetEinval) {
    check_null_addresses(b);
    check_null_addresses(h);
    check_null_addresses(i4);
    check_null_addresses(k);
    // b_ibits is in none of the tables, so its null check is made here by hand.
    const int8_t p = 1;
    errno = 0;
    EXPECT_EQ(b_ibits(nullptr, &p, &p), 0);
    EXPECT_EQ(errno, EINVAL);
}

// Narrows the arguments to S, passes their addresses and widens the result to int64_t, so cases of
// all widths fit one table. S has to be named by the caller, F is deduced, and the overloads
// differ in the number of arguments.
template <class S, class F>
int64_t by_address(F f, int64_t a) {
    const S x = static_cast<S>(a);
    return f(&x);
}
template <class S, class F>
int64_t by_address(F f, int64_t a, int64_t c) {
    const S x = static_cast<S>(a), y = static_cast<S>(c);
    return f(&x, &y);
}
template <class S, class F>
int64_t by_address(F f, int64_t a, int64_t c, int64_t d) {
    const S x = static_cast<S>(a), y = static_cast<S>(c), z = static_cast<S>(d);
    return f(&x, &y, &z);
}

// Fixed results that do not depend on the models. Examples: rotating 1 right by one place within 4
// bits moves bit 0 to bit 3, giving 8; shifting -16 right by 2 fills with zeros, so FFFFFFF0
// becomes 3FFFFFFC, or 1073741820.
TEST(IntegerSpecifics, StatedCases) {
    struct Case {
        const char *what;
        int64_t got, expected;
    } const cases[] = {
        {"i_btest(8,3)", by_address<int32_t>(i_btest, 8, 3), 1},
        {"i_btest(8,2)", by_address<int32_t>(i_btest, 8, 2), 0},
        {"i_btest(1,0)", by_address<int32_t>(i_btest, 1, 0), 1},
        {"k_btest(MIN,63)", by_address<int64_t>(k_btest, INT64_MIN, 63), 1},
        {"k_ibset(0,1)", by_address<int64_t>(k_ibset, 0, 1), 2},
        {"k_ibset(0,40)", by_address<int64_t>(k_ibset, 0, 40), int64_t{1} << 40},
        {"i_ibset(0,0)", by_address<int32_t>(i_ibset, 0, 0), 1},
        {"i_ibclr(5,0)", by_address<int32_t>(i_ibclr, 5, 0), 4},
        {"i_ibclr(4,0)", by_address<int32_t>(i_ibclr, 4, 0), 4},
        {"k_ibclr(-1,63)", by_address<int64_t>(k_ibclr, -1, 63), INT64_MAX},
        {"f_ibits2(Z'00F0',4,4)", by_address<int16_t>(f_ibits2, 0xF0, 4, 4), 15},
        {"f_ibits2(I,0,3)", by_address<int16_t>(f_ibits2, 0x7D, 0, 3), 5},
        {"f_ibits1(-1,4,4) zero-filled", by_address<int8_t>(f_ibits1, -1, 4, 4), 15},
        {"k_ibits(-1,32,32) zero-filled", by_address<int64_t>(k_ibits, -1, 32, 32), 0xFFFFFFFF},
        {"b_ibits(-1,4,4)", by_address<int8_t>(b_ibits, -1, 4, 4), 15},
        {"i_mod(-7,2)", by_address<int32_t>(i_mod, -7, 2), -1},
        {"i_mod(7,-2)", by_address<int32_t>(i_mod, 7, -2), 1},
        {"i_mod(MIN,-1)", by_address<int32_t>(i_mod, INT32_MIN, -1), 0},
        {"k_mod(MIN,-1)", by_address<int64_t>(k_mod, INT64_MIN, -1), 0},
        {"b_mod(-128,-1)", by_address<int8_t>(b_mod, -128, -1), 0},
        {"i_sign(-3,0)", by_address<int32_t>(i_sign, -3, 0), 3},
        {"i_sign(3,-1)", by_address<int32_t>(i_sign, 3, -1), -3},
        {"b_abs(-128) low byte", static_cast<int8_t>(by_address<int8_t>(b_abs, -128)), -128},
        {"i_abs(MIN)", by_address<int32_t>(i_abs, INT32_MIN), INT32_MIN},
        {"k_abs(-5)", by_address<int64_t>(k_abs, -5), 5},
        {"i_dim(MAX,-1) wraps", by_address<int32_t>(i_dim, INT32_MAX, -1), INT32_MIN},
        {"i_ishftc(1,-1,4)", by_address<int32_t>(i_ishftc, 1, -1, 4), 8},
        {"h_ishftc(Z'00F0',4,8)", by_address<int16_t>(h_ishftc, 0xF0, 4, 8), 0x0F},
        {"i_ishftc(I,0,8)", by_address<int32_t>(i_ishftc, 0x1234, 0, 8), 0x1234},
        {"i_ishft(-16,-2) logical", by_address<int32_t>(i_ishft, -16, -2), 1073741820},
        {"i_ishft(5,32)", by_address<int32_t>(i_ishft, 5, 32), 0},
        {"b_ishft(Z'81',1) low byte", static_cast<int8_t>(by_address<int8_t>(b_ishft, 0x81, 1)), 2},
        {"h_ishft(-1,-15)", by_address<int16_t>(h_ishft, -1, -15), 1},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    // The calls in the table have already run, so errno is set afresh. The two i_btest calls need
    // no reset between them, because ERANGE has to replace the EDOM of the first.
    errno = 0;
    EXPECT_EQ(by_address<int32_t>(i_btest, 8, -1), 0);
    EXPECT_EQ(errno, EDOM);
    EXPECT_EQ(by_address<int32_t>(i_btest, 8, 65), 0);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    EXPECT_EQ(by_address<int8_t>(f_ibits1, 0x7F, 2, 0), 0);
    EXPECT_EQ(errno, EDOM);
}

// The exit status equals the message number. The divisor is tested for each width on its own, and
// k_mod takes the smallest INTEGER(8) as its dividend.
TEST(IntegerSpecifics, ModByZeroEndsWithMessage71) {
    struct Case {
        const char *what;
        void (*call)();
    } const cases[] = {
        {"i_mod", [] { const int32_t a = 1, p = 0; i_mod(&a, &p); }},
        {"b_mod", [] { const int8_t a = 1, p = 0; b_mod(&a, &p); }},
        {"k_mod", [] { const int64_t a = INT64_MIN, p = 0; k_mod(&a, &p); }},
    };
    for (const Case &c : cases) {
        // Each call ends its process, so each gets its own child. A procedure that returned would
        // leave both the status and the message wrong.
        const auto r = kit::run_child(
            [&c] {
                for_rtl_init_(nullptr, nullptr);
                c.call();
            },
            kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
        EXPECT_TRUE(r.exited && r.status == 71) << c.what << describe(r);
        // The whole of standard error is compared, so any extra line, such as a stack trace, would
        // fail the case.
        EXPECT_EQ(r.err, "viruvi: severe (71): integer divide by zero\n") << c.what;
    }
}

}  // namespace
