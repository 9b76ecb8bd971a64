// NEWUNIT= numbers: -7 to -128 from a 128-bit map for INTEGER(1) variables,
// and a counter from -129 downward for wider ones.

#include "kestle/core.h"
#include "kestle/types/items.h"
#include "kestle/types/messages.h"
#include "units/unit_table.h"

uint32_t *for__newunit_mask = nullptr;
int32_t for__newunit_curr = kestle::unit::newunit_counter_first;
int32_t for__newunit_flag = 0;

namespace {

constexpr int map_words = 4;
// Units -1 to -6 are never handed out.
constexpr uint32_t first_word = 0xfc000000u;
// The counter starts again at -129 once it has gone below this.
constexpr int32_t counter_restart_below = -16384;

// Unit -(32w + c + 1) is bit 31 - c of word w.
struct map_bit {
    int word;
    uint32_t mask;
};
map_bit bit_of(int32_t unit) {
    const int index = -unit - 1;
    return {index / 32, uint32_t{1} << (31 - index % 32)};
}

int32_t from_map(int32_t *unit) {
    if (for__newunit_mask == nullptr) {
        void *mem = nullptr;
        const int32_t r = for__get_vm(map_words * sizeof(uint32_t), 0, &mem);
        if (r != 0) return r;
        for__newunit_mask = static_cast<uint32_t *>(mem);
        for__newunit_mask[0] = first_word;
        for (int w = 1; w < map_words; ++w) for__newunit_mask[w] = 0;
    }
    // Bits in map order: words in turn, each from bit 31 down.
    for (int32_t u = -1; u >= kestle::unit::newunit_map_last; --u) {
        const map_bit b = bit_of(u);
        if ((for__newunit_mask[b.word] & b.mask) != 0) continue;
        for__newunit_mask[b.word] |= b.mask;
        *unit = u;
        return 0;
    }
    *unit = kestle::unit::newunit_none;
    return kestle::msg::newunit_exhausted;
}

// In use: indexed by the lock layer, or a live LUB with exactly that number.
bool in_use(int32_t unit) {
    if (for__aio_check_unit(unit) == 0) return true;
    const kestle::units::chain_place p = kestle::units::search_chain(kestle::units::slot_for(unit), unit, true);
    return kestle::units::is_unit(p.rec, unit);
}

int32_t from_counter(int32_t *unit) {
    if (for__newunit_curr < counter_restart_below) for__newunit_curr = kestle::unit::newunit_counter_first;
    for (int32_t u = for__newunit_curr; u >= kestle::unit::newunit_lowest; --u) {
        if (in_use(u)) continue;
        *unit = u;
        for__newunit_curr = u - 1;
        return 0;
    }
    *unit = kestle::unit::newunit_none;
    return kestle::msg::newunit_exhausted;
}

}  // namespace

int32_t for__get_free_newunit(int32_t *unit, int64_t type_code) {
    for__newunit_flag = 1;
    const int32_t r = type_code == tc_int1 ? from_map(unit) : from_counter(unit);
    for__newunit_flag = 0;
    return r;
}

void for__release_newunit(int32_t unit) {
    if (for__newunit_mask == nullptr) return;
    if (unit > kestle::unit::newunit_map_first || unit < kestle::unit::newunit_map_last) return;
    const map_bit b = bit_of(unit);
    for__newunit_mask[b.word] &= ~b.mask;
}
