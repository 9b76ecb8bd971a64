// Setting floating-point flags without a trap: the flags the C library's
// fetestexcept reads, with the x87 unit left free of pending flags.

#include <fenv.h>
#include <gtest/gtest.h>

#include "kestle/core.h"
#include "kestle/support.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/traps.h"

namespace {

namespace fpu = kit::fpu;

TEST(FlagSetter, SetsAndClearsTheFlagsOfExceptsOnly) {
    feclearexcept(FE_ALL_EXCEPT);
    feraiseexcept(FE_INEXACT);
    fexcept_t w = FE_INVALID | FE_OVERFLOW;
    // Overflow is not among excepts: it stays clear; inexact is, and is cleared.
    EXPECT_EQ(for__fesetexceptflag(&w, FE_INVALID | FE_INEXACT | FE_DIVBYZERO), 0);
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INVALID);
    EXPECT_EQ(fpu::mxcsr() & fpu::mx_flags, static_cast<uint32_t>(FE_INVALID));
    EXPECT_EQ(fpu::x87_status() & 0x3F, 0);

    // A flag pending in the x87 unit is moved, not lost.
    fpu::raise_x87_div0_flag();
    fexcept_t all;
    fegetexceptflag(&all, FE_ALL_EXCEPT);
    for__fesetexceptflag(&all, FE_ALL_EXCEPT);
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INVALID | FE_DIVBYZERO);
    EXPECT_EQ(fpu::x87_status() & 0xBF, 0);
    EXPECT_EQ(fpu::mxcsr() & fpu::mx_flags, static_cast<uint32_t>(FE_INVALID | FE_DIVBYZERO));

    // Cleared in both units.
    fpu::raise_x87_div0_flag();
    const fexcept_t none = 0;
    for__fesetexceptflag(&none, FE_DIVBYZERO);
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_INVALID);
    feclearexcept(FE_ALL_EXCEPT);
}

TEST(FlagSetter, NeverTrapsUnderAnEnabledTrap) {
    const auto r = kit::run_child([] {
        uint32_t w = kestle::fpe::trap_invalid;
        for_set_fpe_(&w);
        fexcept_t flags = 0;
        fegetexceptflag(&flags, FE_ALL_EXCEPT);
        flags |= FE_INVALID;
        for__fesetexceptflag(&flags, FE_ALL_EXCEPT);
        const int seen = fetestexcept(FE_INVALID) != 0;
        volatile long double a = 1.5L, b = 2.25L;
        volatile long double x87_sum = a + b;
        const uint32_t sse_sum = kit::trap::sse_addss(0x3F800000u, 0x40000000u);   // 1 + 2
        printf("%d %g %x", seen, static_cast<double>(x87_sum), sse_sum);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1 3.75 40400000");
}

TEST(FlagSetter, AFlagMovedOutOfTheX87UnitCannotTrapThere) {
    // The x87 divide-by-zero flag is pending when its trap is enabled
    // without clearing the flags; after the setter a long double operation
    // runs on.
    const auto r = kit::run_child([] {
        fpu::raise_x87_div0_flag();
        fexcept_t flags = 0;
        fegetexceptflag(&flags, FE_ALL_EXCEPT);
        for__fesetexceptflag(&flags, FE_ALL_EXCEPT);
        uint32_t w = kestle::fpe::trap_div0;
        for_fpe_service(1, 0, &w);
        volatile long double a = 1.5L, b = 2.25L;
        volatile long double sum = a * b;
        printf("%d %g", fetestexcept(FE_DIVBYZERO) != 0, static_cast<double>(sum));
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "1 3.375");
}

}  // namespace
