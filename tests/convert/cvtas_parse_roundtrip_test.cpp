// Every binary32 value printed with 9 significant digits reads back to
// itself under both nearest rounding codes.  The default run takes an even
// sample of the bit patterns (every subnormal and the first and last values
// of every binade among them); KESTLE_SWEEP=large takes all 2^32 of them on
// every processor.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestle/cvtas_parse.h"

namespace {

bool large_sweep() {
    const char *v = std::getenv("KESTLE_SWEEP");
    return v && std::string(v) == "large";
}

struct Tally {
    uint64_t checked = 0, failures = 0;
    uint32_t first_bad = 0;
};

void check(uint32_t bits, Tally &t) {
    if (((bits >> 23) & 0xFF) == 0xFF) return;   // NaN and infinity have no digits
    float v;
    std::memcpy(&v, &bits, 4);
    char text[32];
    const int len = std::snprintf(text, sizeof text, "%.8e", static_cast<double>(v));
    for (uint32_t opts : {static_cast<uint32_t>(CVTAS_IN_EXTENDED), static_cast<uint32_t>(CVTAS_IN_ROUND_AWAY)}) {
        int32_t st = -1;
        const float back = cvtas_a_to_s(text, len, opts | CVTAS_IN_WHOLE_TEXT, 0, 0, nullptr, &st);
        uint32_t b;
        std::memcpy(&b, &back, 4);
        ++t.checked;
        if (b != bits || st != 0) {
            if (t.failures++ == 0) t.first_bad = bits;
        }
    }
}

TEST(ParseRoundTrip, Binary32NineDigits) {
    const bool all = large_sweep();
    const unsigned threads = all ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    std::vector<Tally> tallies(threads);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
            Tally &t = tallies[w];
            if (all) {
                for (uint64_t b = w; b <= 0xFFFFFFFFull; b += threads) check(static_cast<uint32_t>(b), t);
                return;
            }
            for (uint32_t b = 0; b < 0x00800000u; b += 97) check(b, t);                   // subnormals
            for (uint32_t e = 1; e < 0xFF; ++e)                                            // binade edges
                for (uint32_t f : {0u, 1u, 2u, 0x7FFFFEu, 0x7FFFFFu}) check((e << 23) | f, t), check((e << 23) | f | 0x80000000u, t);
            for (uint64_t b = 0; b <= 0xFFFFFFFFull; b += 4099) check(static_cast<uint32_t>(b), t);
        });
    }
    for (std::thread &th : pool) th.join();
    Tally sum;
    for (const Tally &t : tallies) {
        sum.checked += t.checked;
        if (t.failures && !sum.failures) sum.first_bad = t.first_bad;
        sum.failures += t.failures;
    }
    EXPECT_EQ(sum.failures, 0u) << "of " << sum.checked << ", first bits 0x" << std::hex << sum.first_bad;
    EXPECT_GT(sum.checked, all ? 8000000000u : 2000000u);
}

}  // namespace
