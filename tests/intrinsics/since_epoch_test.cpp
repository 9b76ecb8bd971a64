// Seconds since the epoch: against the system clock, and the floating-point
// state around the call.

#include <gtest/gtest.h>
#include <sys/time.h>

#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace {

double now() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

TEST(SinceEpoch, SecondsMinusTheBase) {
    const double zero = 0.0;
    const double before = now();
    const double t = for_since_epoch_t(&zero);
    const double after = now();
    EXPECT_GE(t, before);
    EXPECT_LE(t, after);

    const double base = before - 100.0;
    const double d = for_since_epoch_t(&base);
    EXPECT_GE(d, 100.0);
    EXPECT_LT(d, 100.0 + (now() - before) + 1e-6);

    // A base in the future, or the present itself, gives 0.0.
    const double future = now() + 1000.0;
    EXPECT_EQ(for_since_epoch_t(&future), 0.0);
}

TEST(SinceEpoch, TrapsAreOffAroundTheArithmeticAndRestored) {
    // The program traps on inexact (every clock value is inexact in double)
    // and has a sticky overflow flag: both survive, the report bits do not.
    const auto r = kit::run_child([] {
        uint32_t w = kestle::fpe::trap_inexact | kestle::fpe::sticky_overflow | kestle::fpe::report_inexact;
        for_set_fpe_(&w);
        const double zero = 0.0;
        const double t = for_since_epoch_t(&zero);
        const uint32_t state = for_get_fpe_();
        const auto word = static_cast<uint32_t>(for__l_fpe_mask);
        uint32_t off = 0;
        for_set_fpe_(&off);
        printf("%d %x %x", t > 1e9 ? 1 : 0, state, word);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1 1000010 1000010");
}

}  // namespace
