// Calls of the three digit-engine members through one signature, and the
// engine's documented answer for a request, computed from the exact decimal
// expansion of the value by the exact oracle.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/cvtas.h"
#include "tests/kit/exact_oracle.h"

namespace cvtas_test {

struct Output {
    std::string text;      // from the start offset to the NUL
    int start = -9, end = -9, exponent = -9, class_code = -9, status = -9;
    bool returned_start = false;   // the result address is buf + start
};

inline Output call_engine(kit::Binary f, uint64_t low, uint64_t high, int nd, int frac, uint32_t flags,
                          char *buf) {
    Output o;
    int32_t s = -9, e = -9, x = -9, c = -9, st = -9;
    char *r = nullptr;
    switch (f) {
    case kit::Binary::b32: {
        float v;
        const uint32_t b = static_cast<uint32_t>(low);
        std::memcpy(&v, &b, 4);
        r = cvtas_s_to_a(nd, frac, flags, buf, &s, &e, &x, &c, &st, v);
        break;
    }
    case kit::Binary::b64: {
        double v;
        std::memcpy(&v, &low, 8);
        r = cvtas_t_to_a(nd, frac, flags, buf, &s, &e, &x, &c, &st, v);
        break;
    }
    case kit::Binary::b128:
        r = cvtas_x_to_a(low, high, nd, frac, flags, buf, &s, &e, &x, &c, &st);
        break;
    }
    o.start = s;
    o.end = e;
    o.exponent = x;
    o.class_code = c;
    o.status = st;
    o.returned_start = r == buf + s;
    if (s >= 0 && e >= s) o.text.assign(buf + s, static_cast<size_t>(e - s));
    return o;
}

struct Expected {
    std::string text;
    int start;
    long exponent;
    int status;
};

inline unsigned round_code(uint32_t flags) { return (flags & 0x80400000u) ? (flags >> 22) & 7 : 0; }

// True for a fixed-mode request whose value lies below the last place shown
// (no digit of its own): round codes 3, 5 and 7 have no documented answer there.
inline bool below_last_place(const kit::ExactDecimal &x, int nd, int frac) {
    long P = -frac;
    if (x.exponent - nd > P) P = x.exponent - nd;
    if (x.exponent - 39 > P) P = x.exponent - 39;
    return x.exponent - P <= 0;
}

// The documented result of a nonzero finite value in exponent or fixed mode.
inline Expected expected_digits(const kit::ExactDecimal &x, int nd, int frac, uint32_t flags) {
    const kit::Round mode = kit::round_of_code(round_code(flags));
    Expected e{};
    const long L = nd;
    if (flags & 0x2) {
        const long X = x.exponent;
        long P = -static_cast<long>(frac);
        if (X - L > P) P = X - L;
        if (X - 39 > P) P = X - 39;
        const long m = X - P;
        long n = X + (frac > 0 ? frac : 0);
        if (n > L) n = L;
        if (m >= 1) {
            const kit::Rounded r = kit::round_significant(x, static_cast<int>(m), mode);
            if (r.carried) {
                const long count = n + 1 < L ? n + 1 : L;
                e = {"1" + std::string(static_cast<size_t>(count - 1), '0'), 0, r.exponent, 0};
            } else {
                e = {r.digits + std::string(static_cast<size_t>(n - m), '0'), 1, r.exponent, 0};
            }
        } else {
            const kit::Rounded r = kit::round_at_place(x, -static_cast<long>(frac), mode);
            if (r.zero) {
                long count = frac + 1L;
                if (count < 1) count = 1;
                if (count > L) count = L;
                e = {std::string(static_cast<size_t>(count), '0'), 0, 1, 11};
            } else {
                long count = 1;
                if (frac < 0 && X >= 1) count = 1L - frac < L ? 1L - frac : L;
                e = {"1" + std::string(static_cast<size_t>(count - 1), '0'), 0, 1L - frac, 0};
            }
        }
    } else {
        const int m = nd < 39 ? nd : 39;
        const kit::Rounded r = kit::round_significant(x, m, mode);
        if (r.carried) e = {"1" + std::string(static_cast<size_t>(nd - 1), '0'), 0, r.exponent, 0};
        else e = {r.digits + std::string(static_cast<size_t>(nd - m), '0'), 1, r.exponent, 0};
    }
    if (flags & 0x80) {
        while (e.text.size() > 1 && e.text.back() == '0') e.text.pop_back();
    }
    return e;
}

}  // namespace cvtas_test
