// NEWUNIT= numbers: the 128-bit map of INTEGER(1) variables and the counter
// of wider ones, as OPEN asks for them and CLOSE gives them back.

#include <gtest/gtest.h>

#include "kestle/types/items.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

int32_t next_unit(int64_t type_code, int32_t expected_status = 0) {
    int32_t unit = 0;
    EXPECT_EQ(for__get_free_newunit(&unit, type_code), expected_status);
    EXPECT_EQ(for__newunit_flag, 0);
    return unit;
}

// OPEN with NEWUNIT= creates the unit under the number it was given.
void open_unit(int32_t unit) {
    LUB *u = nullptr;
    ASSERT_EQ(for__acquire_lun(unit, &u, nullptr, sk_open_newunit), 0);
    for__release_lun(unit);
}

TEST(Newunit, OneByteVariablesUseTheMap) {
    EXPECT_EQ(next_unit(tc_int1), -7);
    EXPECT_EQ(next_unit(tc_int1), -8);
    for__release_newunit(-7);
    EXPECT_EQ(next_unit(tc_int1), -7) << "a closed number is free again";
    // Units -1 to -6 are never handed out, and releasing them frees nothing.
    for__release_newunit(-3);
    for__release_newunit(-129);
    EXPECT_EQ(next_unit(tc_int1), -9);
}

TEST(Newunit, TheMapHoldsOneHundredAndTwentyTwoNumbers) {
    for (int32_t expected = -7; expected >= -128; --expected) ASSERT_EQ(next_unit(tc_int1), expected);
    EXPECT_EQ(next_unit(tc_int1, 550), -32769) << "the 123rd";
    for__release_newunit(-100);
    EXPECT_EQ(next_unit(tc_int1), -100);
}

TEST(Newunit, WiderVariablesUseTheCounterWhichMovesOn) {
    for (const int64_t type : {int64_t{tc_int4}, int64_t{tc_int2}, int64_t{tc_int8}}) {
        const int32_t a = next_unit(type);
        open_unit(a);
        const int32_t b = next_unit(type);
        open_unit(b);
        EXPECT_EQ(b, a - 1);
        for__deallocate_lub(a);
        EXPECT_EQ(next_unit(type), b - 1) << "the counter is not given back";
    }
    EXPECT_EQ(for__newunit_curr, -129 - 9);
}

TEST(Newunit, FirstCounterNumbersAndRestartSkippingUnitsInUse) {
    EXPECT_EQ(next_unit(tc_int4), -129);
    EXPECT_EQ(next_unit(tc_int4), -130);
    // Below -16384 the counter starts again at -129, passing numbers in use.
    open_unit(-129);
    open_unit(-131);
    for__newunit_curr = -16385;
    EXPECT_EQ(next_unit(tc_int4), -130);
    EXPECT_EQ(next_unit(tc_int4), -132);
}

TEST(Newunit, CounterExhausted) {
    for (int32_t u = -129; u >= -32767; --u) open_unit(u);
    EXPECT_EQ(next_unit(tc_int4, 550), -32769);
    for__deallocate_lub(-20000);
    EXPECT_EQ(next_unit(tc_int4), -20000);
}

}  // namespace
