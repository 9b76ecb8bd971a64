// RANDOM_NUMBER, RANDOM_SEED and RANDOM_INIT through their exported entries:
// the sequence from the initial state, seeding, the rounding of the REAL(4)
// values, and the vector forms against scalar steps.

#include <fenv.h>
#include <gmp.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kestle/intrinsics.h"
#include "tests/intrinsics/random_kit.h"
#include "tests/kit/fake_clock.h"

namespace {

using rkit::bits_of;
using u128 = unsigned __int128;

// The generator's whole state. A stored state keeps s1 in 1..2147483562 and s2 in 1..2147483398,
// though the tests also use this type for words still to be reduced.
struct Seed {
    uint32_t s1, s2;
};

// The words are unsigned here so that a case can name values above 2^31 - 1; the entry receives
// the same bits as INTEGER(4).
void put(uint32_t p1, uint32_t p2) {
    const uint32_t words[2] = {p1, p2};
    for_random_seed_put(reinterpret_cast<const int32_t *>(words));
}

Seed get() {
    uint32_t words[4] = {7, 7, 7, 7};
    for_random_seed_get(reinterpret_cast<int32_t *>(words));
    EXPECT_EQ(words[2], 7u);   // 8 bytes, no more
    return {words[0], words[1]};
}

bool operator==(const Seed &a, const Seed &b) { return a.s1 == b.s1 && a.s2 == b.s2; }

// These are also the largest values each stream can hold, and putting zeros selects them, which is
// why put(0, 0) serves as a reset in the tests below.
constexpr Seed initial = {2147483562, 2147483398};

// The bits of the binary128 value nearest to z times the binary128 value
// with the given bits (both positive and normal), from the exact product.
u128 quad_product_bits(uint32_t z, u128 scale) {
    const u128 fraction_mask = (static_cast<u128>(1) << 112) - 1;
    // Binary128 stores 112 fraction bits and leaves out the leading one; restoring it gives the
    // full 113-bit significand.
    const u128 significand = (scale & fraction_mask) | (static_cast<u128>(1) << 112);
    // The scale then equals significand * 2^exponent with an integer significand: for 1.0 the
    // stored exponent is 16383 and this gives -112.
    const long exponent = static_cast<long>(scale >> 112) - 16383 - 112;
    mpz_t p, q, rem, half;
    mpz_inits(p, q, rem, half, nullptr);
    // The low word comes first, matching the -1 word order given to the import here and to the
    // export below.
    const uint64_t limbs[2] = {static_cast<uint64_t>(significand), static_cast<uint64_t>(significand >> 64)};
    mpz_import(p, 2, -1, 8, 0, 0, limbs);
    mpz_mul_ui(p, p, z);
    // The number of bits beyond the 113 that binary128 keeps. It must be at least 1, as the half
    // below is 2^(shift - 1), so z has to be 2 or more. For z = 842 and the scale used below, the
    // product has 122 bits and the shift is 9.
    long shift = static_cast<long>(mpz_sizeinbase(p, 2)) - 113;
    mpz_fdiv_q_2exp(q, p, static_cast<mp_bitcnt_t>(shift));
    mpz_fdiv_r_2exp(rem, p, static_cast<mp_bitcnt_t>(shift));
    mpz_set_ui(half, 1);
    mpz_mul_2exp(half, half, static_cast<mp_bitcnt_t>(shift - 1));
    const int c = mpz_cmp(rem, half);
    // Round to nearest, with ties going to the even significand. Working on integers keeps the
    // expected bits independent of the rounding mode in force.
    if (c > 0 || (c == 0 && mpz_odd_p(q))) mpz_add_ui(q, q, 1);
    // Rounding up 113 one bits carries into a 114th, giving exactly 2^113. Halving that loses
    // nothing, and the exponent takes up the factor.
    if (mpz_sizeinbase(q, 2) > 113) {
        mpz_fdiv_q_2exp(q, q, 1);
        ++shift;
    }
    uint64_t out[2] = {0, 0};
    mpz_export(out, nullptr, -1, 8, 0, 0, q);
    mpz_clears(p, q, rem, half, nullptr);
    const u128 kept = ((static_cast<u128>(out[1]) << 64) | out[0]) & fraction_mask;
    // The rounded value is q * 2^(exponent + shift) with its leading bit at position 112, so 112
    // and the bias are added to get the stored exponent. The leading bit itself was masked off
    // above.
    const auto biased = static_cast<u128>(exponent + shift + 112 + 16383);
    return (biased << 112) | kept;
}

TEST(RandomNumber, SequenceFromTheInitialState) {
    // As in any check of the initial state, nothing in the process may have drawn from or seeded
    // this generator earlier.
    EXPECT_TRUE(get() == initial);
    const char *const doubles[] = {"3.920868194323862E-07", "0.025480442757642607", "0.3525161612610669",
                                   "0.6669144815242515"};
    // The values are compared exactly, and each call moves the state on, so the order of the texts
    // matters.
    for (const char *d : doubles) EXPECT_EQ(for_random_number(), strtod(d, nullptr)) << d;

    put(0, 0);
    for (const char *f : {"3.920868E-07", "0.02548044", "0.35251614"})
        EXPECT_TRUE(rkit::shows_as(for_random_number_single(), f)) << f;

    put(0, 0);
    // The exponent field 0x3FE0 stands for 2^-31 and the fraction is tiny, so the scale lies just
    // above 2^-31.
    const u128 scale = (static_cast<u128>(0x3FE0000000AA0000ull) << 64) | 0x70E4000000000000ull;
    // These are the integers behind the first four values from the initial state: 842 times the
    // scale is about 3.92E-07, the first REAL(8) value above.
    for (const uint32_t z : {842u, 54718832u, 757022662u, 1432187887u}) {
        __float128 q = 0;
        for_random_number_quad(&q);
        u128 bits;
        // Copying the bits out makes this a check of every bit of the result, last place included.
        memcpy(&bits, &q, 16);
        EXPECT_TRUE(bits == quad_product_bits(z, scale)) << z;
    }
    EXPECT_EQ(for_random_seed_bit_size(), 64);
}

TEST(RandomNumber, SeedsAreReducedIntoRange) {
    struct Case {
        uint32_t p1, p2;
        // A word above its largest value has that value subtracted until it fits, so the result is
        // never zero, and a zero word becomes the largest value. For 4294967295, two subtractions
        // of 2147483562 leave 171 and two of 2147483398 leave 499.
        Seed expected;
    } const cases[] = {
        {0, 0, initial},
        {2147483563, 2147483399, {1, 1}},
        {4294967295, 4294967295, {171, 499}},
        {2147483562, 2147483398, initial},
        {4294967124, 4294967124, {2147483562, 328}},   // twice the largest s1
        {4294967125, 4294967000, {1, 2147483602 - 2147483398}},
        {5, 7, {5, 7}},
    };
    for (const Case &c : cases) {
        put(c.p1, c.p2);
        const Seed s = get();
        EXPECT_TRUE(s == c.expected) << c.p1 << " " << c.p2 << " -> " << s.s1 << " " << s.s2;
    }
}

TEST(RandomNumber, SeedsFromTheClock) {
    // time + clock, rotated: 0xFFFFFFFF reduces to (171, 499), 0x00018000 to
    // 0x80000001 and, rotated again, 0x18.
    kit::fake_clock::set_time(0xFFFF0000);
    kit::fake_clock::set_processor_clock(0xFFFF);
    for_random_seed_put(nullptr);
    EXPECT_TRUE(get() == (Seed{171, 499}));
    kit::fake_clock::set_time(0x00018000);
    kit::fake_clock::set_processor_clock(0);
    for_random_seed_put(nullptr);
    // 0x80000001 is 2147483649, and taking off 2147483562 leaves 87. The second word, 0x18, is
    // already in range as 24.
    EXPECT_TRUE(get() == (Seed{87, 24}));

    // RANDOM_INIT: the clock alone, mixed into the initial words; with image
    // number 0 the image makes no difference and a repeatable sequence
    // restores the initial state.
    struct Case {
        // Logical arguments passed as integers: -1 counts as true just as 1 does.
        int32_t repeatable, image_distinct;
        Seed expected;
    } const cases[] = {{0, 0, {87, 24}}, {0, 1, {87, 24}}, {1, 0, initial}, {1, 1, initial}, {-1, 2, initial}};
    for (const Case &c : cases) {
        // No case expects (5, 5), so a call that left the state alone would fail.
        put(5, 5);
        for_random_init(&c.repeatable, &c.image_distinct);
        EXPECT_TRUE(get() == c.expected) << c.repeatable << " " << c.image_distinct;
    }
    // With the real clock back the seed can't be predicted, so only the ranges are checked.
    kit::fake_clock::reset();
    for_random_seed_put(nullptr);
    const Seed s = get();
    EXPECT_TRUE(s.s1 >= 1 && s.s1 <= initial.s1 && s.s2 >= 1 && s.s2 <= initial.s2);
}

// The 256-bit code sits in its own function because the test around it is built without AVX.
// Returning the bits as an integer keeps any 256-bit type out of that caller, which must check for
// AVX before calling.
__attribute__((target("avx"))) uint32_t first_of_eight() {
    return bits_of(_mm256_cvtss_f32(for_simd_random_number_single_avx()));
}

TEST(RandomNumber, TheLargestValueStaysBelowOneInEveryRoundingMode) {
    const bool avx = __builtin_cpu_supports("avx");
    // The next z from this state is 2147483562, the largest: REAL(4) rounded
    // upward it would be 1.0.
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(fesetround(mode), 0);
        // Every call advances the generator, so the state is put back before each one to make all
        // of them draw the same z.
        put(1970861171, 1025136760);
        const double d = for_random_number();
        put(1970861171, 1025136760);
        const float f = for_random_number_single();
        put(1970861171, 1025136760);
        const __m128 v = for_simd_random_number_single();
        put(1970861171, 1025136760);
        // Without AVX the expected bits stand in, so the check below passes without running the
        // entry.
        const uint32_t eight = avx ? first_of_eight() : 0x3F7FFFFFu;
        // The entries may change the rounding mode internally but have to hand the caller's back.
        EXPECT_EQ(fegetround(), mode);
        // Back to nearest before the expected text is converted, as strtod may follow the current
        // mode.
        fesetround(FE_TONEAREST);
        // REAL(8) rounds in the caller's mode: downward one unit lower.
        EXPECT_LT(d, 1.0);
        if (mode == FE_TONEAREST || mode == FE_UPWARD) {
            EXPECT_EQ(d, strtod("0.9999999995343367", nullptr)) << mode;
        }
        // About 0.99999999953 would become 1.0 in REAL(4) even when rounded to nearest, so the
        // single forms have to give 1 - 2^-24, bits 0x3F7FFFFF, whatever the caller's mode.
        EXPECT_EQ(bits_of(f), 0x3F7FFFFFu) << mode;
        EXPECT_EQ(bits_of(_mm_cvtss_f32(v)), 0x3F7FFFFFu) << mode;
        EXPECT_EQ(eight, 0x3F7FFFFFu) << mode;
    }
}

// ---- Vector forms against scalar steps ----

struct VectorEntry {
    const char *name;
    int lanes;
    // Chooses the scalar entry to compare with, and with it whether a lane holds 32 or 64 bits.
    bool single;
    bool masked;
    bool avx;
    rkit::Call call;
};

const VectorEntry entries[] = {
    {"for_simd_random_number", 2, false, false, false,
     [](unsigned, bool, uint64_t *o) { rkit::lanes(for_simd_random_number(), o); }},
    {"for_simd_random_number_mask", 2, false, true, false,
     [](unsigned b, bool t, uint64_t *o) { rkit::lanes(for_simd_random_number_mask(rkit::mask2x64(b, t)), o); }},
    {"for_simd_random_number_single", 4, true, false, false,
     [](unsigned, bool, uint64_t *o) { rkit::lanes(for_simd_random_number_single(), o); }},
    {"for_simd_random_number_single_mask", 4, true, true, false,
     [](unsigned b, bool t, uint64_t *o) {
         rkit::lanes(for_simd_random_number_single_mask(rkit::mask4x32(b, t)), o);
     }},
    {"for_simd_random_number_avx", 4, false, false, true,
     [](unsigned, bool, uint64_t *o) RKIT_AVX { rkit::lanes(for_simd_random_number_avx(), o); }},
    {"for_simd_random_number_avx_mask", 4, false, true, true,
     [](unsigned b, bool t, uint64_t *o) RKIT_AVX {
         rkit::lanes(for_simd_random_number_avx_mask(rkit::mask4x64(b, t)), o);
     }},
    {"for_simd_random_number_single_avx", 8, true, false, true,
     [](unsigned, bool, uint64_t *o) RKIT_AVX { rkit::lanes(for_simd_random_number_single_avx(), o); }},
    {"for_simd_random_number_single_avx_mask", 8, true, true, true,
     [](unsigned b, bool t, uint64_t *o) RKIT_AVX {
         rkit::lanes(for_simd_random_number_single_avx_mask(rkit::mask8x32(b, t)), o);
     }},
};

// Seeds with the edges of both streams, then random ones.
std::vector<Seed> seeds(size_t random_count) {
    std::vector<Seed> v = {initial, {1, 1}, {1, initial.s2}, {initial.s1, 1}, {2, 3}, {1970861171, 1025136760}};
    // The random words span all 32 bits, so many exceed the streams' ranges and are reduced when
    // put. The fixed generator seed makes every run use the same list.
    std::mt19937 rng(12345);
    while (v.size() < random_count + 6) v.push_back({static_cast<uint32_t>(rng()), static_cast<uint32_t>(rng())});
    return v;
}

// Compares one call under the mask bits with the scalar steps from the same
// state; returns false after reporting the first difference.
bool agrees(const VectorEntry &e, const Seed &seed, unsigned bits, bool top_only) {
    put(seed.s1, seed.s2);
    uint64_t got[8] = {};
    e.call(bits, top_only, got);
    // Read before the seed is put back for the scalar run, which would otherwise overwrite the
    // state the vector call left.
    const Seed after = get();
    put(seed.s1, seed.s2);
    uint64_t want[8] = {};
    for (int j = 0; j < e.lanes; ++j) {
        // An inactive lane consumes no value: under mask 0b1010, lane 1 gets the first draw and
        // lane 3 the second.
        if (((bits >> j) & 1u) == 0) continue;   // +0.0
        want[j] = e.single ? bits_of(for_random_number_single()) : bits_of(for_random_number());
    }
    const Seed expected = get();
    for (int j = 0; j < e.lanes; ++j)
        if (got[j] != want[j]) {
            ADD_FAILURE() << e.name << " state " << seed.s1 << "," << seed.s2 << " mask " << bits << " lane " << j
                          << ": " << std::hex << got[j] << " != " << want[j];
            return false;
        }
    // Equal lanes aren't enough, since a form that drew values for inactive lanes or stored the
    // wrong final state would only go wrong on the next call.
    if (!(after == expected)) {
        ADD_FAILURE() << e.name << " state " << seed.s1 << "," << seed.s2 << " mask " << bits << ": state "
                      << after.s1 << "," << after.s2 << " != " << expected.s1 << "," << expected.s2;
        return false;
    }
    return true;
}

TEST(RandomNumber, VectorFormsAreScalarSteps) {
    const bool avx = __builtin_cpu_supports("avx");
    for (const VectorEntry &e : entries) {
        if (e.avx && !avx) continue;
        const unsigned all = (1u << e.lanes) - 1;
        // An eight-lane masked form tries 256 masks per seed, hence the shorter list for masked
        // entries.
        for (const Seed &s : seeds(e.masked ? 40 : 400)) {
            if (!e.masked) {
                if (!agrees(e, s, all, false)) break;
                continue;
            }
            bool ok = true;
            // Odd masks, those with lane 0 active, use elements with just the top bit set; even
            // masks use all ones.
            for (unsigned bits = 0; bits <= all && ok; ++bits) ok = agrees(e, s, bits, (bits & 1u) != 0);
            if (!ok) break;
        }
    }
    if (!avx) GTEST_SKIP() << "no AVX: the 256-bit forms were not run";
}

TEST(RandomNumber, MaskedLanesOneAndThree) {
    // Lanes 0 and 2 give +0.0, lanes 1 and 3 the next two values; the state
    // advances by two.
    put(0, 0);
    const __m128 v = for_simd_random_number_single_mask(rkit::mask4x32(0b1010, false));
    uint64_t got[4];
    rkit::lanes(v, got);
    const Seed after = get();
    put(0, 0);
    // Initialisers in one declaration run left to right, so the two draws come in the order of
    // their names.
    const float first = for_random_number_single(), second = for_random_number_single();
    EXPECT_EQ(got[0], 0u);
    EXPECT_EQ(got[1], bits_of(first));
    EXPECT_EQ(got[2], 0u);
    EXPECT_EQ(got[3], bits_of(second));
    // The generator has by now taken exactly two scalar steps from the same start.
    EXPECT_TRUE(after == get());
    // Nothing active: zeros, and the state stays.
    put(0, 0);
    rkit::lanes(for_simd_random_number_single_mask(_mm_setzero_si128()), got);
    EXPECT_EQ(got[0] | got[1] | got[2] | got[3], 0u);
    EXPECT_TRUE(get() == initial);
}

TEST(RandomNumber, VectorFormsInEveryRoundingMode) {
    const bool avx = __builtin_cpu_supports("avx");
    // Nearest is left out because the test of vector forms above already runs in it.
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(fesetround(mode), 0);
        for (const VectorEntry &e : entries) {
            if (e.avx && !avx) continue;
            for (const Seed &s : seeds(30)) {
                // Both the vector call and the scalar steps run in this mode, so REAL(8) values
                // that depend on it must still match bit for bit. Masked forms run with all lanes
                // active here.
                if (!agrees(e, s, (1u << e.lanes) - 1, false)) break;
                EXPECT_EQ(fegetround(), mode) << e.name;
            }
        }
        // The mode belongs to the thread and would otherwise carry over into later tests.
        fesetround(FE_TONEAREST);
    }
}

}  // namespace
