// The FASTMEM policy word and the high-bandwidth-memory code, in a child so
// that each case starts from the load-time state.

#include <gtest/gtest.h>
#include <unistd.h>

#include "kestle/memory.h"
#include "tests/kit/child.h"

namespace {

TEST(Fastmem, PolicyAcceptsOneToThree) {
    const auto r = kit::run_child([] {
        struct Case { int32_t set; int32_t returned; } const cases[] = {
            {0, 1},     // the default, unchanged by a value out of range
            {2, 1}, {3, 2}, {4, 3}, {-1, 3}, {1, 3}, {1, 1},
        };
        for (const Case &c : cases)
            if (for_set_fastmem_policy(c.set) != c.returned) _exit(10 + c.set);
    });
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

TEST(Fastmem, HighBandwidthCodeIsFixedAtThree) {
    EXPECT_EQ(for_get_hbw_availability(), 3);
    EXPECT_EQ(for_get_hbw_availability(), 3);
}

}  // namespace
