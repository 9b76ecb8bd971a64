// Every foreign conversion against exact arithmetic: random source bit
// patterns, decoded exactly, rounded exactly at the bits the target keeps,
// under every rounding mode; range handling and special values as the
// substitute rules say.  KESTLE_FOREIGN_SAMPLES sets the samples per
// conversion (default 3000), KESTLE_FOREIGN_SEED the seed.

#include <climits>
#include <random>

#include "tests/convert/foreign_formats.h"

namespace {

using namespace foreign_test;

// Sends random source images from Sampler through Checker, which calls the lower-case entry under
// each rounding word with random flag bits. Checker decodes the source to an exact value, has
// oracle round it for the target, and compares the status and result. The seed fixes both random
// streams, so a failure repeats under the same settings; an unset or empty variable selects the
// fallback passed here.
long env_number(const char *name, long fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

int precision_of(Fmt f) { return target(f).prec; }

// The exponent field that puts a source value near 1.m * 2^e.
long field_for(Fmt f, long e) {
    switch (f) {
    case Fmt::ieee_s: return e + 127;
    case Fmt::ieee_t: return e + 1023;
    case Fmt::vax_f: case Fmt::vax_d: return e + 129;
    case Fmt::vax_g: return e + 1025;
    case Fmt::vax_h: case Fmt::cray: return e + 16385;
    // Rounds (e + 1) / 4 upward, in two branches because C++ division truncates toward zero. For e
    // = 0 it gives 1 + 64 = 65, the 0x41 of IBM 1.0; for e = -5 it gives 63.
    case Fmt::ibm_s: case Fmt::ibm_l: return (e + 1 > 0 ? (e + 4) / 4 : -((-(e + 1)) / 4)) + 64;
    }
    std::abort();
}

class Sampler {
public:
    Sampler(const Conv &c, uint64_t seed) : c_(c), rng_(seed) {}

    std::vector<uint8_t> next() {
        const FmtDesc &d = desc(c_.from);
        const Target t = target(c_.to);
        u128 frac = (u128(rng_()) << 64 | rng_()) & ones(d.frac_bits);
        shape_tie(frac, d);
        // Runs after shape_tie, which may clear bit 47, the stored leading bit. Without it about
        // half the Cray samples would be unnormalised and test nothing but the invalid path.
        if (c_.from == Fmt::cray && pick(10) != 0) frac |= u128(1) << 47;

        long e;
        const long low = is_ieee(c_.to) ? t.lowest : t.e_min;
        switch (pick(10)) {
        case 0: case 1: case 2: case 3: e = span(low - t.prec - 4, t.e_max + 3); break;
        case 4: case 5: e = span(low - t.prec - 4, low + t.prec + 4); break;
        case 6: case 7: e = span(t.e_max - 4, t.e_max + 3); break;
        case 8: e = span(-8, 8); break;
        default: e = LONG_MIN; break;   // any field at all: zeros, specials, far out of range
        }
        // LONG_MIN marks a field drawn directly from the random bits. Other exponents may lie
        // outside the source format, and the clamp below moves them to the lowest or highest
        // field.
        long field = e == LONG_MIN ? long(rng_() & ones(d.exp_bits)) : field_for(c_.from, e);
        field = std::clamp<long>(field, 0, long(ones(d.exp_bits)));
        const u128 sign = u128(rng_() & 1) << (8 * d.bytes - 1);
        return bytes_of(c_.from, sign | u128(field) << d.frac_bits | frac);
    }

private:
    // A third of the samples end in 1 followed by zeros at some bit, so that
    // exact ties are met where the target rounds.
    void shape_tie(u128 &frac, const FmtDesc &d) {
        if (pick(3) != 0) return;
        // The fraction bit just below the target's last one: from VAX D with 56 bits to a double
        // with 53 it is bit 2. The spread of 3 either way also meets ties where fewer or more bits
        // are kept.
        const long diff = precision_of(c_.from) - precision_of(c_.to) - 1;
        long j = pick(2) == 0 || diff < 0 ? long(pick(d.frac_bits)) : diff + span(-3, 3);
        j = std::clamp<long>(j, 0, d.frac_bits - 1);
        frac &= ~ones(int(j) + 1);
        frac |= u128(1) << j;
    }

    uint64_t pick(uint64_t n) { return rng_() % n; }
    long span(long lo, long hi) { return lo + long(pick(uint64_t(hi - lo + 1))); }

    const Conv &c_;
    std::mt19937_64 rng_;
};

struct Checker {
    const Conv &c;
    int failures = 0;

    // One call under `options`, judged against the exact value of the source.
    void run(const std::vector<uint8_t> &src_le, cvt_options options) {
        const bool big = (options & 32) != 0;
        const int mode = (options & 31) ? int(options & 31) : default_mode(c.to);
        std::vector<uint8_t> in = src_le;
        // Only IEEE images change byte order. The exact value is still decoded from the
        // little-endian original, so it does not depend on the swap.
        if (big && is_ieee(c.from)) in = bytes_of(c.from, image_of(c.from, src_le.data()), true);

        Exact x, r, got;
        const Decoded src = decode(c.from, src_le.data(), false, x);

        uint8_t out[16];
        std::memset(out, 0xA5, sizeof out);
        const int status = c.lower(in.data(), options, out);

        int want_status = 0;
        Subst want_subst = s_invalid;
        bool substituted = true;
        switch (src.kind) {
        case Kind::zero: want_subst = src.negative ? s_minus_zero : s_plus_zero; break;
        case Kind::invalid: want_subst = s_invalid, want_status = 13; break;
        case Kind::infinity:
            want_subst = src.negative ? s_minus_inf : s_plus_inf;
            if (is_vax(c.to) || c.to == Fmt::cray) want_status = src.negative ? 16 : 15;
            break;
        case Kind::finite:
            switch (oracle(c.to, mode, x, r)) {
            case Outcome::underflow:
                want_subst = src.negative ? s_minus_zero : s_plus_zero;
                want_status = (options & 64) ? 9 : 0;
                break;
            case Outcome::overflow: want_subst = overflow_subst(mode, src.negative), want_status = 8; break;
            case Outcome::finite: substituted = false; break;
            }
            break;
        }

        const size_t n = size_t(desc(c.to).bytes);
        std::string why;
        if (status != want_status) why = "status " + std::to_string(status) + ", expected " + std::to_string(want_status);
        if (substituted) {
            const std::vector<uint8_t> want = bytes_of(c.to, substitute(c.to, want_subst), big);
            if (std::memcmp(out, want.data(), n) != 0) why += " result " + hex_of(out, n) + ", expected " + hex_of(want);
        } else {
            // Finite results are compared by decoded value, with the sign checked separately;
            // substitutes above must match byte for byte.
            const Decoded d = decode(c.to, out, big, got);
            if (d.kind != Kind::finite || !(got == r) || d.negative != src.negative)
                why += " result " + hex_of(out, n) + ", expected the value " + r.text();
        }
        // Counts every failure but prints the first ten; the sampling loop stops once the count
        // passes ten.
        if (!why.empty() && ++failures <= 10)
            ADD_FAILURE() << c.name << " of " << hex_of(src_le) << " under options " << options << ": " << why;
    }
};

TEST(ForeignRounding, EveryConversionMatchesExactArithmetic) {
    const long samples = env_number("KESTLE_FOREIGN_SAMPLES", 3000);
    const uint64_t seed = uint64_t(env_number("KESTLE_FOREIGN_SEED", 20240611));
    const cvt_options modes[] = {0, 1, 2, 4, 8, 16};
    for (const Conv &c : conversions) {
        // Shifts bind tighter than ^, so source and target formats each alter the seed and
        // conversions draw different samples.
        Sampler sampler(c, seed ^ uint64_t(c.from) << 8 ^ uint64_t(c.to));
        Checker check{c};
        std::mt19937_64 flags(seed);
        for (long i = 0; i < samples && check.failures <= 10; ++i) {
            const std::vector<uint8_t> src = sampler.next();
            for (cvt_options m : modes) check.run(src, m | (flags() & 0x60));
        }
        EXPECT_EQ(check.failures, 0) << c.name;
    }
}

}  // namespace
