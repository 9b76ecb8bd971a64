// The constant tables of the bit intrinsics, exported for compiled code that
// expands the operations inline: the masks of the low k bits, and the count
// of set bits of every byte.

#include "kestle/intrinsics.h"

#define KESTLE_MASK1(k) ((uint64_t{1} << (k)) - 1)
#define KESTLE_MASK4(k) KESTLE_MASK1(k), KESTLE_MASK1(k + 1), KESTLE_MASK1(k + 2), KESTLE_MASK1(k + 3)
#define KESTLE_MASK16(k) KESTLE_MASK4(k), KESTLE_MASK4(k + 4), KESTLE_MASK4(k + 8), KESTLE_MASK4(k + 12)

constexpr uint64_t for_bit_mask[65] = {
    KESTLE_MASK16(0), KESTLE_MASK16(16), KESTLE_MASK16(32), KESTLE_MASK16(48), ~uint64_t{0},
};

// The count of a byte is that of its upper six bits plus that of its lower
// two: each doubling step appends the counts of 00, 01, 10 and 11.
#define KESTLE_POP2(n) n, n + 1, n + 1, n + 2
#define KESTLE_POP4(n) KESTLE_POP2(n), KESTLE_POP2(n + 1), KESTLE_POP2(n + 1), KESTLE_POP2(n + 2)
#define KESTLE_POP6(n) KESTLE_POP4(n), KESTLE_POP4(n + 1), KESTLE_POP4(n + 1), KESTLE_POP4(n + 2)

constexpr uint32_t For__Popcnt_Table[256] = {
    KESTLE_POP6(0), KESTLE_POP6(1), KESTLE_POP6(1), KESTLE_POP6(2),
};

#undef KESTLE_MASK1
#undef KESTLE_MASK4
#undef KESTLE_MASK16
#undef KESTLE_POP2
#undef KESTLE_POP4
#undef KESTLE_POP6

static_assert(for_bit_mask[0] == 0 && for_bit_mask[1] == 1 && for_bit_mask[63] == 0x7FFFFFFFFFFFFFFF &&
              for_bit_mask[64] == ~uint64_t{0});
static_assert(For__Popcnt_Table[0] == 0 && For__Popcnt_Table[0x96] == 4 && For__Popcnt_Table[0x7F] == 7 &&
              For__Popcnt_Table[255] == 8);
