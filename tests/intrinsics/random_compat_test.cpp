// RAN, RANDU and the generator that RANF and the portability routines
// share, through their exported entries.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "kestle/intrinsics.h"
#include "tests/intrinsics/random_kit.h"
#include "tests/kit/fake_clock.h"

namespace {

using rkit::bits_of;

// Each step multiplies the state by 48271 modulo 2^31 - 1: from 48271 the product is 2330089441,
// and taking off 2147483647 leaves 182605794. The RANF entries return that state as a REAL(4),
// whereas the other real forms scale it below one.
TEST(RandomCompat, SequenceFromStateOne) {
    // This relies on nothing in the process having seeded or stepped the shared generator before,
    // so it depends on the order in which tests run.
    EXPECT_EQ(__FFgetseed(), 1);   // the initial state
    EXPECT_EQ(__FFirand(), 48271);
    EXPECT_EQ(__FFirand(), 182605794);
    EXPECT_EQ(__FFirand(), 1291394886);

    __FFsetseed(1);
    EXPECT_EQ(for_ranf_s1(), 48271.0f);
    EXPECT_EQ(for_ranf_s1(), 182605792.0f);   // 182605794 in 24 bits
    __FFsetseed(1);
    EXPECT_TRUE(rkit::shows_as(__FFfrand(), "2.2477936E-05"));
    __FFsetseed(1);
    float r = 0;
    random_(&r);
    EXPECT_TRUE(rkit::shows_as(r, "2.2477936E-05"));
    __FFsetseed(1);
    EXPECT_EQ(__FFdrand(), strtod("2.2477936010098986E-05", nullptr));

    __FFsetseed(1);
    float v[4];
    // The four lanes are four successive states, lane 0 first. The stored state stays an exact
    // integer: lane 3 reads 1914720640 because REAL(4) values of that size are 128 apart, but the
    // seed left behind is 1914720637.
    _mm_storeu_ps(v, for_ranf_v4());
    EXPECT_EQ(v[0], 48271.0f);
    EXPECT_EQ(v[1], 182605792.0f);
    EXPECT_EQ(v[2], 1291394944.0f);
    EXPECT_EQ(v[3], 1914720640.0f);
    EXPECT_EQ(__FFgetseed(), 1914720637);
}

// The value that every entry takes first, and the state it leaves, after
// a seed with no successor of its own.
struct Entry {
    const char *name;
    bool avx;
    // For the masked forms this counts active lanes, not the width: with only lane 0 active they
    // take one step.
    int steps;          // the steps the call takes
    // The lambdas capture nothing and so convert to plain function pointers. Those that touch
    // 256-bit vectors carry the AVX target themselves, which lets the table be built on a machine
    // without AVX as long as they aren't called there.
    float (*first)();   // the first value as REAL(4) (states for RANF and __FFirand)
};

const Entry entries[] = {
    {"__FFirand", false, 1, [] { return static_cast<float>(__FFirand()); }},
    {"for_ranf_s1", false, 1, [] { return for_ranf_s1(); }},
    {"for_ranf_v4", false, 4, [] { return _mm_cvtss_f32(for_ranf_v4()); }},
    {"for_ranf_v4_mask", false, 1, [] { return _mm_cvtss_f32(for_ranf_v4_mask(rkit::mask4x32(1, false))); }},
    {"for_ranf_v8", true, 8, []() RKIT_AVX { return _mm256_cvtss_f32(for_ranf_v8()); }},
    {"for_ranf_v8_mask", true, 1,
     []() RKIT_AVX { return _mm256_cvtss_f32(for_ranf_v8_mask(rkit::mask8x32(1, false))); }},
};

// A purely multiplicative generator would stay at zero forever once its state is a multiple of
// 2^31 - 1. These seeds are expected to step to 2147435376 instead, which is 2147483647 - 48271,
// the successor of 2147483646.
TEST(RandomCompat, MultiplesOfTheModulusStepAsZero) {
    const bool avx = __builtin_cpu_supports("avx");
    for (const int32_t seed : {0, 2147483647, -2147483647}) {
        for (const Entry &e : entries) {
            if (e.avx && !avx) continue;
            __FFsetseed(seed);
            // Seeding does no reduction; the special treatment happens only when a step is taken.
            EXPECT_EQ(__FFgetseed(), seed);   // kept as given
            EXPECT_EQ(e.first(), static_cast<float>(2147435376)) << e.name << " " << seed;
            // The state went on from 2147435376 by the call's other steps.
            const int32_t after = __FFgetseed();
            // The first step has already led to 2147435376, so the replay starts there and takes
            // one step fewer: three more for the four-lane form, none for the scalar one.
            __FFsetseed(2147435376);
            for (int i = 1; i < e.steps; ++i) (void)__FFirand();
            EXPECT_EQ(after, __FFgetseed()) << e.name << " " << seed;
        }
        __FFsetseed(seed);
        EXPECT_EQ(__FFirand(), 2147435376) << seed;
        EXPECT_EQ(__FFgetseed(), 2147435376);
        __FFsetseed(seed);
        EXPECT_EQ(__FFfrand(), static_cast<float>(2147435376) * 0x1p-31f);
        __FFsetseed(seed);
        float r = 0;
        random_(&r);
        EXPECT_EQ(r, static_cast<float>(2147435376) * 0x1p-31f);
        __FFsetseed(seed);
        const double d = __FFdrand();
        EXPECT_LT(d, 1.0) << seed;
        // The REAL(8) form divides by the modulus and not by 2^31. As a state is at most
        // 2147483646, the quotient stays below one without a clamp.
        EXPECT_EQ(d, 2147435376.0 / 2147483647.0);
        // Nor does the generator stick on a later step.
        __FFsetseed(seed);
        for (int i = 0; i < 3; ++i) EXPECT_NE(__FFirand() % 2147483647, 0);
    }
}

TEST(RandomCompat, TheLargestStateAtTheClamp) {
    // 247665088 * 48271 = 2147483646 modulo 2^31 - 1.
    __FFsetseed(247665088);
    EXPECT_EQ(__FFirand(), 2147483646);
    __FFsetseed(247665088);
    // 2147483646 rounds to 2^31 in REAL(4), and scaling by 2^-31 would return exactly 1.0. The
    // result is held at 1 - 2^-23 instead, whose bits are 0x3F7FFFFE.
    EXPECT_EQ(bits_of(__FFfrand()), 0x3F7FFFFEu);
    __FFsetseed(247665088);
    EXPECT_LT(__FFdrand(), 1.0);
    // 2147483497 rounds to 2^31 - 128 in REAL(4): 1 - 2^-24, still clamped.
    __FFsetseed(642541201);
    EXPECT_EQ(bits_of(__FFfrand()), 0x3F7FFFFEu);
}

TEST(RandomCompat, SeedsRestartAndTheClock) {
    const int32_t start = 12345;
    seed_(&start);
    EXPECT_EQ(__FFgetseed(), 12345);
    int32_t first[5];
    for (int32_t &v : first) v = __FFirand();
    (void)for_ranf_s1();
    // The restart goes back to the last seed given, 12345, and not to the initial 1. It also
    // undoes the extra RANF step above, because RANF moves the same state.
    __FFresetseed();
    EXPECT_EQ(__FFgetseed(), 12345);
    for (const int32_t v : first) EXPECT_EQ(__FFirand(), v);

    // -1: the clock, t = time + clock rotated by 16 and kept unreduced.
    kit::fake_clock::set_time(0x00018000);
    kit::fake_clock::set_processor_clock(0x10);
    const int32_t clock_request = -1;
    seed_(&clock_request);
    EXPECT_EQ(static_cast<uint32_t>(__FFgetseed()), 0x80100001u);
    // Setting the seed directly also replaces the value that a restart returns to, so 7 displaces
    // the seed taken from the clock.
    __FFsetseed(7);
    __FFresetseed();
    EXPECT_EQ(__FFgetseed(), 7);
    // The fake clock is shared by the process, so leaving it set would leak into later tests.
    kit::fake_clock::reset();
}

// The next seed is 69069 * seed + 1 modulo 2^32, written back through the argument, and the value
// is its top 24 bits over 2^24. Seed 1 gives 69070; shifted right by 8 that is 269, and 269 / 2^24
// is 1.6033649E-05. Seed 0 gives 1, whose top bits are all zero.
TEST(RandomCompat, Ran) {
    struct Case {
        int32_t seed, next;
        const char *value;   // NULL: the exact value below
        float exact;
    } const cases[] = {
        {1, 69070, "1.6033649E-05", 0},
        {-1, -69068, nullptr, 16776946 * 0x1p-24f},   // wraps modulo 2^32; top 24 bits 0xFFFEF2
        {0, 1, nullptr, 0.0f},
    };
    for (const Case &c : cases) {
        int32_t seed = c.seed;
        const float v = for_ran_(&seed);
        EXPECT_EQ(seed, c.next) << c.seed;
        if (c.value != nullptr) EXPECT_TRUE(rkit::shows_as(v, c.value)) << c.seed << " " << v;
        else EXPECT_EQ(v, c.exact) << c.seed;
    }
}

// The value is the updated pair read as one number, next1 the high half and next2 the low, over
// 2^31. A zero second half steps as 1 would: (5, 0) becomes (6, 3), and (6 * 65536 + 3) / 2^31 is
// 1.8310687E-04.
TEST(RandomCompat, IRan2AndRandu) {
    struct Case {
        int16_t i1, i2;
        int16_t next1, next2;
        const char *value;
    } const cases[] = {
        {0, 1, 1, 3, "3.0518975E-05"},
        {0, 0, 1, 3, "3.0518975E-05"},
        {5, 0, 6, 3, "1.8310687E-04"},
        // Halves taken unsigned; the product keeps 31 bits.
        {0x7FFF, -1, 0x7FFE, -3, "0.99996948"},
        {-1, -1, 0x7FFE, -3, "0.99996948"},
        {-1, 0, 0, 3, "1.3969839E-09"},   // the high half wraps
    };
    for (const Case &c : cases) {
        // The entries update their halves in place, so each of the three gets its own copies of
        // the same start.
        int16_t a1 = c.i1, a2 = c.i2, b1 = c.i1, b2 = c.i2, d1 = c.i1, d2 = c.i2;
        const float v = for_iran2_(&a1, &a2);
        const float w = for_jran2_(&b1, &b2);
        // No result can be negative, so a subroutine that never stored its value would be noticed.
        float u = -1;
        for_randu_(&d1, &d2, &u);
        EXPECT_TRUE(a1 == c.next1 && a2 == c.next2) << c.i1 << "," << c.i2 << " -> " << a1 << "," << a2;
        EXPECT_TRUE(rkit::shows_as(v, c.value)) << c.i1 << "," << c.i2 << ": " << v;
        EXPECT_TRUE(b1 == a1 && b2 == a2 && d1 == a1 && d2 == a2);
        EXPECT_EQ(bits_of(w), bits_of(v));
        EXPECT_EQ(bits_of(u), bits_of(v));
    }
}

// ---- RANF's vector forms against scalar steps ----

struct VectorEntry {
    const char *name;
    int lanes;
    bool masked;
    bool avx;
    rkit::Call call;
};

const VectorEntry vector_entries[] = {
    {"for_ranf_v4", 4, false, false, [](unsigned, bool, uint64_t *o) { rkit::lanes(for_ranf_v4(), o); }},
    {"for_ranf_v4_mask", 4, true, false,
     [](unsigned b, bool t, uint64_t *o) { rkit::lanes(for_ranf_v4_mask(rkit::mask4x32(b, t)), o); }},
    {"for_ranf_v8", 8, false, true, [](unsigned, bool, uint64_t *o) RKIT_AVX { rkit::lanes(for_ranf_v8(), o); }},
    {"for_ranf_v8_mask", 8, true, true,
     [](unsigned b, bool t, uint64_t *o) RKIT_AVX { rkit::lanes(for_ranf_v8_mask(rkit::mask8x32(b, t)), o); }},
};

std::vector<int32_t> states(size_t random_count) {
    // The edge states include the multiples of the modulus, negative seeds and INT32_MIN, which a
    // vector form must treat as the scalar step does. The random ones come from a fixed seed, so a
    // failure can be reproduced.
    std::vector<int32_t> v = {1, 2, 48271, 2147483646, 2147483647, 0, -1, -2147483647, INT32_MIN, 12345};
    std::mt19937 rng(777);
    for (size_t i = 0; i < random_count; ++i) v.push_back(static_cast<int32_t>(rng()));
    return v;
}

TEST(RandomCompat, RanfVectorFormsAreScalarSteps) {
    const bool avx = __builtin_cpu_supports("avx");
    for (const VectorEntry &e : vector_entries) {
        if (e.avx && !avx) continue;
        const unsigned all = (1u << e.lanes) - 1;
        bool ok = true;
        // A masked form runs under every mask, up to 256 per state, so it gets fewer random states
        // than an unmasked one.
        for (const int32_t s : states(e.masked ? 30 : 300)) {
            // For an unmasked form the loop starts at its last value and runs once. The flag is
            // never set again within an entry, so the first mismatch ends the work on that entry.
            for (unsigned bits = e.masked ? 0 : all; bits <= all && ok; ++bits) {
                __FFsetseed(s);
                uint64_t got[8] = {};
                // Masks with lane 1 active are built with only the top bit of each active element
                // set, the others with all ones, so both styles are covered without doubling the
                // runs.
                e.call(bits, (bits & 2u) != 0, got);
                const int32_t after = __FFgetseed();
                __FFsetseed(s);
                // Inactive lanes keep these zeros and take no scalar step, so the next active lane
                // must receive the very next state.
                uint64_t want[8] = {};
                for (int j = 0; j < e.lanes; ++j)
                    if ((bits >> j) & 1u) want[j] = bits_of(for_ranf_s1());
                const int32_t expected = __FFgetseed();
                for (int j = 0; j < e.lanes && ok; ++j) {
                    ok = got[j] == want[j];
                    EXPECT_TRUE(ok) << e.name << " state " << s << " mask " << bits << " lane " << j;
                }
                if (ok) {
                    // An all-inactive mask leaves any seed as given.
                    ok = after == expected;
                    EXPECT_TRUE(ok) << e.name << " state " << s << " mask " << bits << ": " << after
                                    << " != " << expected;
                }
            }
        }
    }
    // The skip comes last so that the 128-bit forms are still checked on a machine without AVX.
    if (!avx) GTEST_SKIP() << "no AVX: the 256-bit forms were not run";
}

}  // namespace
