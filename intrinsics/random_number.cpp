// RANDOM_NUMBER's scalar entries, RANDOM_SEED and RANDOM_INIT.
//
// Kept as compiled code relies on them: PUT reads and GET writes exactly
// the 8 bytes of the seed whatever the size of the caller's array, a null
// GET address is not tested for, and the state is unguarded process-wide
// data.

#include <ctime>

#include "intrinsics/random_internal.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"

namespace kestle::rng {

uint32_t clock_seed() {
    const uint32_t t = static_cast<uint32_t>(time(nullptr)) + static_cast<uint32_t>(clock());
    return std::rotl(t, 16);
}

}  // namespace kestle::rng

namespace {

using namespace kestle::rng;

// A seed word into 1..largest: 0 is the largest itself, a larger word loses
// the largest once or twice.
int32_t reduce(uint32_t p, uint32_t largest) {
    if (p == 0) return static_cast<int32_t>(largest);
    if (p > largest) p -= largest;
    if (p > largest) p -= largest;
    return static_cast<int32_t>(p);
}

void put(uint32_t p1, uint32_t p2) {
    store_state(reduce(p1, static_cast<uint32_t>(s1_initial)), reduce(p2, static_cast<uint32_t>(s2_initial)));
}

}  // namespace

double for_random_number(void) { return static_cast<double>(step()) * scale_double; }

float for_random_number_single(void) { return single_nearest(step()) * static_cast<float>(scale_single); }

void for_random_number_quad(__float128 *result) { *result = static_cast<__float128>(step()) * scale_quad; }

int32_t for_random_seed_bit_size(void) { return 64; }

void for_random_seed_put(const int32_t *seed) {
    if (seed == nullptr) {
        const uint32_t p1 = clock_seed();
        put(p1, std::rotl(p1, 4));
        return;
    }
    uint64_t v;
    memcpy(&v, seed, sizeof v);
    put(static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32));
}

void for_random_seed_get(int32_t *seed) {
    const State s = load_state();
    const uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(s.s1)) |
                       (static_cast<uint64_t>(static_cast<uint32_t>(s.s2)) << 32);
    memcpy(seed, &v, sizeof v);
}

void for_random_init(const int32_t *repeatable, const int32_t *image_distinct) {
    const uint32_t tr = std::rotl(static_cast<uint32_t>(time(nullptr)), 16);
    const uint32_t ir = std::rotl(static_cast<uint32_t>(for__this_image_number_or_zero()), 16);
    // A repeatable sequence ignores the clock; a distinct one mixes in the
    // image number (0 without coarrays, which restores the initial state).
    uint32_t p1 = static_cast<uint32_t>(s1_initial);
    uint32_t p2 = static_cast<uint32_t>(s2_initial);
    if (*repeatable == 0) {
        p1 ^= tr;
        p2 ^= std::rotl(tr, 4);
    }
    if (*image_distinct != 0) {
        p1 ^= ir;
        p2 ^= std::rotl(ir, 4);
    }
    put(p1, p2);
}
