// IEEE values that a foreign format holds exactly survive IEEE -> foreign ->
// IEEE unchanged, under every rounding mode and both IEEE byte orders, and
// the foreign value in between is exactly the IEEE value.
// KESTLE_FOREIGN_SAMPLES scales the sweep (default 3000 per pair).

#include <random>

#include "tests/convert/foreign_formats.h"

namespace {

using namespace foreign_test;

// Both routines of a pair must join the same two formats, since the tests take the formats from
// to_foreign alone and use from_foreign as its inverse.
struct Pair {
    cvt_routine to_foreign, from_foreign;
};

const Pair pairs[] = {
    {cvt_ieee_single_to_vax_f, cvt_vax_f_to_ieee_single},
    {cvt_ieee_double_to_vax_d, cvt_vax_d_to_ieee_double},
    {cvt_ieee_double_to_vax_g, cvt_vax_g_to_ieee_double},
    {cvt_ieee_double_to_vax_h, cvt_vax_h_to_ieee_double},
    {cvt_ieee_single_to_ibm_short, cvt_ibm_short_to_ieee_single},
    {cvt_ieee_double_to_ibm_long, cvt_ibm_long_to_ieee_double},
    {cvt_ieee_single_to_cray, cvt_cray_to_ieee_single},
    {cvt_ieee_double_to_cray, cvt_cray_to_ieee_double},
};

// How many significant bits both formats hold for a value 1.m * 2^e.
long common_bits(Fmt ieee, Fmt foreign, long e) {
    const Target i = target(ieee), f = target(foreign);
    // Subnormals lose precision as they shrink: at e = i.lowest one bit is left, at i.lowest + 3
    // four, until the full precision caps the count.
    long bits = std::min<long>(i.prec, e - i.lowest + 1);
    long fbits = f.prec;
    if (foreign == Fmt::ibm_s || foreign == Fmt::ibm_l) {
        // A base-16 exponent q moves the point four bits at a time, so q is t / 4 rounded up and
        // the leading digit may begin with zero bits. For 1.0, e = 0 gives t = 1 and q = 1, and 4
        // - 1 = 3 bits are lost; for 0.5, t = 0 and none are. Division truncates toward zero, so t
        // <= 0 needs its own form: t = -5 must give -1, where (t + 3) / 4 would give 0.
        const long t = e + 1, q = t > 0 ? (t + 3) / 4 : -((-t) / 4);
        fbits -= 4 * q - t;
    }
    return std::min(bits, fbits);
}

// A random IEEE value (little-endian bytes) that the foreign format holds.
std::vector<uint8_t> random_exact(Fmt ieee, Fmt foreign, std::mt19937_64 &rng) {
    const Target i = target(ieee), f = target(foreign);
    // Starting from i.lowest rather than the smallest normal exponent brings IEEE subnormals into
    // the sweep wherever the foreign range reaches that far.
    const long lo = std::max(i.lowest, f.e_min), hi = std::min(i.e_max, f.e_max);
    long e;
    switch (rng() % 4) {
    case 0: e = lo + long(rng() % 8); break;     // the bottom of the common range
    case 1: e = hi - long(rng() % 8); break;     // its top
    default: e = lo + long(rng() % uint64_t(hi - lo + 1)); break;
    }
    const long bits = common_bits(ieee, foreign, e);
    // The top bit is forced on so that the value has exactly the exponent e; with bits = 1 the
    // mask is 0 and sig is 1.
    const uint64_t sig = (rng() & ((uint64_t(1) << (bits - 1)) - 1)) | uint64_t(1) << (bits - 1);
    // With bits = 4 and e = 0, sig is 8 to 15 and the scale 2^-3, giving 1.0 to 1.875.
    double x = std::ldexp(double(sig), int(e - bits + 1));
    if (rng() & 1) x = -x;
    if (ieee == Fmt::ieee_s) {
        // Exact, because common_bits has already cut the significand to what a single holds at
        // this exponent.
        const float s = float(x);
        std::vector<uint8_t> b(4);
        std::memcpy(b.data(), &s, 4);
        return b;
    }
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &x, 8);
    return b;
}

TEST(ForeignRoundTrip, ExactValuesSurvive) {
    const char *env = std::getenv("KESTLE_FOREIGN_SAMPLES");
    const long samples = env && *env ? std::strtol(env, nullptr, 10) : 3000;
    // One fixed-seed generator runs through all pairs, so a failing input comes up again on the
    // next run with the same sample count.
    std::mt19937_64 rng(77);
    for (const Pair &p : pairs) {
        const Conv &to = conv(p.to_foreign);
        int failures = 0;
        for (long n = 0; n < samples && failures < 5; ++n) {
            const std::vector<uint8_t> le = random_exact(to.from, to.to, rng);
            // Shifting up by 0 to 5 and back by 1 gives 0, 1, 2, 4, 8 or 16, so at most one of the
            // low five bits is set; bits 32 and 64 are drawn independently of it.
            const cvt_options options = cvt_options(1) << (rng() % 6) >> 1 | (rng() & 0x60);
            const bool big = (options & 32) != 0;
            const std::vector<uint8_t> in = big ? bytes_of(to.from, image_of(to.from, le.data()), true) : le;

            uint8_t foreign[16], back[8];
            const int s1 = p.to_foreign(in.data(), options, foreign);
            const int s2 = p.from_foreign(foreign, options, back);
            Exact want, mid;
            // Decoded from le, not from in, so the expected value does not depend on the byte
            // order under test.
            decode(to.from, le.data(), false, want);
            const Decoded d = decode(to.to, foreign, false, mid);
            // Comparing the value in the middle catches two conversions whose errors cancel out;
            // the bytes must also come back in the order they went in.
            const bool same = s1 == 0 && s2 == 0 && d.kind == Kind::finite && want == mid
                              && std::memcmp(back, in.data(), in.size()) == 0;
            if (same) continue;
            ++failures;
            ADD_FAILURE() << to.name << " and back, " << hex_of(in) << " under options " << options
                          << ": statuses " << s1 << ", " << s2 << "; foreign " << hex_of(foreign, desc(to.to).bytes)
                          << "; back " << hex_of(back, in.size());
        }
    }
}

// Zeros: IBM and Cray keep the sign, VAX has only +0.
TEST(ForeignRoundTrip, Zeros) {
    for (const Pair &p : pairs) {
        const Conv &to = conv(p.to_foreign);
        for (int negative = 0; negative < 2; ++negative) {
            const size_t n = size_t(desc(to.from).bytes);
            std::vector<uint8_t> in(n, 0);
            // Options are 0, so the bytes are little-endian and the sign is the top bit of the
            // last one.
            if (negative) in[n - 1] = 0x80;
            uint8_t foreign[16], back[8];
            ASSERT_EQ(p.to_foreign(in.data(), 0, foreign), 0) << to.name;
            ASSERT_EQ(p.from_foreign(foreign, 0, back), 0) << to.name;
            std::vector<uint8_t> want = in;
            if (is_vax(to.to)) want[n - 1] = 0;
            EXPECT_EQ(hex_of(back, n), hex_of(want)) << to.name << (negative ? " of -0" : " of +0");
        }
    }
}

}  // namespace
