// The compatibility generators: RAN and RANDU on the caller's variables,
// and the generator that RANF and the portability routines share.
//
// A state that is a multiple of the modulus (0, 2147483647, -2147483647)
// has no successor of its own under the multiplication: every entry steps
// from the replacement of 0 instead, so that the generator cannot stick.
// The seed routines keep the value as given.

#include "intrinsics/random_internal.h"
#include "kestle/intrinsics.h"

int32_t _FFrseed = 1;
int32_t _FFrorigseed = 1;

namespace {

using namespace kestle::rng;

// The largest REAL(4) value of the portability generator, 1 - 2^-23.
constexpr float frand_clamp = std::bit_cast<float>(uint32_t{0x3F7FFFFE});

float frand() {
    const float v = static_cast<float>(compat_step(portable_zero_state)) * 0x1p-31f;
    return v < frand_clamp ? v : frand_clamp;
}

void set_seed(int32_t v) {
    _FFrorigseed = v;
    _FFrseed = v;
}

// IRAN2 and RANDU on the seed halves I1 (high) and I2 (low), both unsigned.
float randu(int16_t *i1, int16_t *i2) {
    const uint32_t s = (static_cast<uint32_t>(static_cast<uint16_t>(*i1)) << 16) | static_cast<uint16_t>(*i2);
    // A low half of 0 only counts the high half up; that value keeps its
    // top bit.
    const uint32_t next = *i2 != 0 ? (s * 65539u) & 0x7FFFFFFFu : ((s + 65536u) & 0xFFFF0000u) + 3u;
    *i2 = static_cast<int16_t>(next & 0xFFFFu);
    *i1 = static_cast<int16_t>(next >> 16);
    return static_cast<float>(next) * 0x1p-31f;
}

}  // namespace

float for_ran_(int32_t *seed) {
    const uint32_t s = static_cast<uint32_t>(*seed) * 69069u + 1u;
    *seed = static_cast<int32_t>(s);
    return static_cast<float>(static_cast<double>(s >> 8) * 0x1p-24);
}

float for_iran2_(int16_t *i1, int16_t *i2) { return randu(i1, i2); }
float for_jran2_(int16_t *i1, int16_t *i2) { return randu(i1, i2); }
void for_randu_(int16_t *i1, int16_t *i2, float *result) { *result = randu(i1, i2); }

float for_ranf_s1(void) { return static_cast<float>(compat_step(ranf_zero_state)); }

int32_t __FFirand(void) { return compat_step(portable_zero_state); }
float __FFfrand(void) { return frand(); }
double __FFdrand(void) { return static_cast<double>(compat_step(portable_zero_state)) / 2147483647.0; }
int32_t __FFgetseed(void) { return _FFrseed; }
void __FFsetseed(int32_t seed) { set_seed(seed); }
void __FFresetseed(void) { _FFrseed = _FFrorigseed; }

void random_(float *result) { *result = frand(); }

void seed_(const int32_t *seed) {
    // -1 asks for a seed from the clock.
    set_seed(*seed == -1 ? static_cast<int32_t>(clock_seed()) : *seed);
}
