#!/usr/bin/env python3
"""Writes convert/cvtas_pow10_tables.h: the power-of-ten tables of the decimal
engines, built with exact integer arithmetic.

One rule builds every entry: 10^k rounded to nearest (a tie to even), kept as a
binary64 value or as a normalised unsigned mantissa m (top bit set) with a
binary exponent b, standing for m * 2^(b - 64) (64-bit mantissas) or
m * 2^(b - 128) (128-bit mantissas).

Usage: python3 convert/gen/pow10_tables.py > convert/cvtas_pow10_tables.h
"""

import sys
from fractions import Fraction

# ---------------------------------------------------------------- the rule


def pow10(k):
    return Fraction(10) ** k


def floor_log2(v):
    """floor(log2(v)) of a positive Fraction, exactly."""
    n, d = v.numerator, v.denominator
    e = n.bit_length() - d.bit_length()
    # 2^e <= v < 2^(e+1) must hold; adjust by one where the guess is off.
    if (n << max(-e, 0)) < (d << max(e, 0)):
        e -= 1
    return e


TIES = []


def round_nearest(v):
    """v rounded to the nearest integer, a tie to the even one (10^23 in
    binary64 is the one tie of these tables: 5^23 is one bit too long)."""
    q, r = divmod(v.numerator, v.denominator)
    twice = 2 * r
    if twice == v.denominator:
        TIES.append(v)
        return q + (q & 1)
    return q + (1 if twice > v.denominator else 0)


def mantissa(k, bits):
    """(m, b) with 10^k = m * 2^(b - bits) rounded, 2^(bits-1) <= m < 2^bits."""
    v = pow10(k)
    b = floor_log2(v) + 1
    m = round_nearest(v * Fraction(2) ** (bits - b))
    if m == 1 << bits:
        m, b = 1 << (bits - 1), b + 1
    assert (1 << (bits - 1)) <= m < (1 << bits)
    return m, b


def is_exact(k, bits):
    m, b = mantissa(k, bits)
    return Fraction(m) * Fraction(2) ** (b - bits) == pow10(k)


def binary64(k):
    """10^k rounded to nearest binary64, as an exact C hexadecimal literal."""
    m, b = mantissa(k, 53)
    assert -1021 <= b <= 1024, "outside the normal binary64 range"
    frac = m - (1 << 52)
    return "0x1.%013xp%+d" % (frac, b - 1)


# ---------------------------------------------------------------- the maps


def tiny_map(mags):
    """Bucket j covers magnitudes 8j..8j+7; its word names the largest entry
    T inside the bucket, else the smallest one above it, so that a look-up
    takes bucket j, or j+1 when T_j < K."""
    words = []
    for j in range((max(mags) >> 3) + 1):
        inside = [i for i, t in enumerate(mags) if 8 * j <= t <= 8 * j + 7]
        i = inside[-1] if inside else next(i for i, t in enumerate(mags) if t > 8 * j + 7)
        words.append((mags[i] << 5) | i)
    return words + [0]


def huge_map(mags):
    """Bucket j names the largest entry T <= 8j (the first entry while none is
    that small); a look-up takes bucket j+1 unless its T exceeds k."""
    words = []
    for j in range((max(mags) >> 3) + 2):
        below = [i for i, t in enumerate(mags) if t <= 8 * j]
        i = below[-1] if below else 0
        words.append((mags[i] << 5) | i)
    return words + [0]


def tiny_lookup(words, K):
    w = words[K >> 3]
    if (w >> 5) < K:
        w = words[(K >> 3) + 1]
    return w >> 5, w & 31


def huge_lookup(words, k):
    w = words[(k >> 3) + 1]
    if (w >> 5) > k:
        w = words[k >> 3]
    return w >> 5, w & 31


def reach(words, lookup, first, ok):
    """The largest magnitude up to which every look-up from `first` on leaves
    a remainder that `ok` accepts."""
    K = first
    while True:
        try:
            T, _ = lookup(words, K + 1)
        except IndexError:
            return K
        if T == 0 or not ok(K + 1, T):
            return K
        K += 1


# ---------------------------------------------------------------- the tables

TINY_T = [22, 45, 66, 85, 107, 127, 150, 173, 187, 206, 220, 243, 266, 289, 305, 306, 307]
HUGE_T = [22, 43, 65, 86, 109, 132, 155, 177, 180, 203, 220, 240, 263, 286, 307]
TINY_64 = [25, 53, 81, 104, 132, 157, 184, 210, 233, 261, 289, 314, 342, 367, 395]
HUGE_64 = [27, 55, 77, 105, 133, 161, 188, 214, 242, 269, 297, 320, 345]
TINY_128 = [53, 108, 164, 219, 274, 327, 379, 425, 479, 534]
HUGE_128 = [55, 110, 165, 219, 275, 315, 369, 425, 478, 534]
BIG_128 = [512, 1024, 2048, 4096]
MAIN = 47          # the main binary64 and 64-bit tables cover -47..47
EXACT_128 = 55     # 10^0..10^55 are exact in 128 bits (5^55 < 2^128)


def emit_list(name, ctype, fmt, values, per_line):
    out = ["inline constexpr %s %s[%d] = {" % (ctype, name, len(values))]
    for i in range(0, len(values), per_line):
        out.append("    " + ", ".join(fmt(v) for v in values[i:i + per_line]) + ",")
    out.append("};")
    return out


def emit_u64_list(name, values):
    return emit_list(name, "uint64_t", lambda v: "0x%016XULL" % v, values, 3)


def emit_i16_list(name, values):
    return emit_list(name, "int16_t", str, values, 12)


def emit_u16_list(name, values, per_line=10):
    return emit_list(name, "uint16_t", lambda v: "0x%04X" % v, values, per_line)


def emit_double_list(name, values):
    return emit_list(name, "double", str, values, 3)


def emit_m128_list(name, ks):
    out = ["inline constexpr cvtas_mant128 %s[%d] = {" % (name, len(ks))]
    for k in ks:
        m, _ = mantissa(k, 128)
        out.append("    {0x%016XULL, 0x%016XULL},  // 10^%d" % (m >> 64, m & ((1 << 64) - 1), k))
    out.append("};")
    return out


def table_64(name, ks):
    ms = [mantissa(k, 64) for k in ks]
    return emit_u64_list(name, [m for m, _ in ms]) + emit_i16_list(name + "_bexp", [b for _, b in ms])


def table_128(name, ks):
    return emit_m128_list(name, ks) + emit_i16_list(name + "_bexp", [mantissa(k, 128)[1] for k in ks])


def main():
    # The spot checks every reader of these tables relies on.
    assert mantissa(0, 64) == (0x8000000000000000, 1)
    assert mantissa(1, 64) == (0xA000000000000000, 4)
    assert mantissa(-1, 64) == (0xCCCCCCCCCCCCCCCD, -3)
    assert mantissa(-1, 128) == (0xCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCD, -3)
    assert mantissa(4096, 128)[1] == 13607
    assert all(is_exact(k, 64) for k in range(28)) and not is_exact(28, 64)
    assert all(is_exact(k, 128) for k in range(EXACT_128 + 1)) and not is_exact(EXACT_128 + 1, 128)

    tiny_t, huge_t = tiny_map(TINY_T), huge_map(HUGE_T)
    tiny_64, huge_64 = tiny_map(TINY_64), huge_map(HUGE_64)
    tiny_128, huge_128 = tiny_map(TINY_128), huge_map(HUGE_128)
    assert [w >> 5 for w in tiny_t[:7]] == [22, 22, 22, 45, 45, 45, 66]
    assert [w >> 5 for w in huge_t[:7]] == [22] * 6 + [43]

    # How far one map entry and one main entry reach.
    main_ok = lambda K, T: 0 <= abs(T - K) <= MAIN
    t_tiny = reach(tiny_t, tiny_lookup, MAIN, main_ok)
    t_huge = reach(huge_t, huge_lookup, MAIN, main_ok)
    r64_tiny = reach(tiny_64, tiny_lookup, MAIN, main_ok)
    r64_huge = reach(huge_64, huge_lookup, MAIN, main_ok)
    exact_ok = lambda K, T: 0 <= abs(T - K) <= EXACT_128
    r128_tiny = reach(tiny_128, tiny_lookup, 27, exact_ok)
    r128_huge = reach(huge_128, huge_lookup, EXACT_128, exact_ok)
    assert t_tiny >= 307 and t_huge >= 307
    assert r64_tiny >= 342 and r64_huge >= 345
    assert r128_tiny >= 534 and r128_huge >= 534

    L = []
    w = L.append
    w("// Generated by convert/gen/pow10_tables.py with exact integer arithmetic: do not edit; rerun it.")
    w("//")
    w("// Powers of ten of the decimal engines (both directions).  Every entry is 10^k")
    w("// rounded to nearest: a binary64 value, or a normalised mantissa m (top bit")
    w("// set) with the binary exponent b of the matching _bexp table, standing for")
    w("// m * 2^(b - 64) or m * 2^(b - 128).  The _map tables hold one u16 per bucket")
    w("// of 8 decades, (T << 5) | i: entry i of the table, for 10^T or 10^-T.")
    w("#pragma once")
    w("")
    w("#include <cstdint>")
    w("")
    w("namespace kestle {")
    w("")
    w("struct cvtas_mant128 {")
    w("    uint64_t hi, lo;")
    w("};")
    w("")
    w("// Exact 10^0 .. 10^19.")
    L.extend(emit_u64_list("cvtas_pten_word", [10 ** k for k in range(20)]))
    w("")
    w("// binary64 10^k for k = -47..47 at index k + 47; the 96th slot holds 0.")
    L.extend(emit_double_list("cvtas_pten_t", [binary64(k) for k in range(-MAIN, MAIN + 1)] + ["0.0"]))
    L.extend(emit_double_list("cvtas_tiny_pten_t", [binary64(-t) for t in TINY_T]))
    L.extend(emit_u16_list("cvtas_tiny_pten_t_map", tiny_t))
    L.extend(emit_double_list("cvtas_huge_pten_t", [binary64(t) for t in HUGE_T]))
    L.extend(emit_u16_list("cvtas_huge_pten_t_map", huge_t))
    t_wide = min(t_tiny, t_huge)
    w("// binary64 10^k for k = -%d..%d at index k + %d: one load where the maps take" % (t_wide, t_wide, t_wide))
    w("// two entries and a product.")
    L.extend(emit_double_list("cvtas_pten_t_wide", [binary64(k) for k in range(-t_wide, t_wide + 1)]))
    w("")
    w("// 64-bit mantissas: 10^k for k = -47..47 at index k + 47 (exact for 0..27).")
    L.extend(table_64("cvtas_pten_64", range(-MAIN, MAIN + 1)))
    L.extend(table_64("cvtas_tiny_pten_64", [-t for t in TINY_64]))
    L.extend(emit_u16_list("cvtas_tiny_pten_64_map", tiny_64))
    L.extend(table_64("cvtas_huge_pten_64", HUGE_64))
    L.extend(emit_u16_list("cvtas_huge_pten_64_map", huge_64))
    w("// 64-bit mantissas of every k of the map range, k = -%d..%d at index k + %d:" % (r64_tiny, r64_huge, r64_tiny))
    w("// one rounding each where a map entry times a main entry makes two or three.")
    L.extend(table_64("cvtas_pten_64_wide", range(-r64_tiny, r64_huge + 1)))
    w("")
    w("// 128-bit mantissas: 10^k for k = -27..-1 at index k + 27; the map tables;")
    w("// and 10^-+512, 1024, 2048, 4096 at indexes 0..3.")
    L.extend(table_128("cvtas_pten_128", range(-27, 0)))
    L.extend(table_128("cvtas_tiny_pten_128", [-t for t in TINY_128]))
    L.extend(emit_u16_list("cvtas_tiny_pten_128_map", tiny_128))
    L.extend(table_128("cvtas_huge_pten_128", HUGE_128))
    L.extend(emit_u16_list("cvtas_huge_pten_128_map", huge_128))
    L.extend(table_128("cvtas_tiny_tiny_pten_128", [-t for t in BIG_128]))
    L.extend(table_128("cvtas_huge_huge_pten_128", BIG_128))
    w("")
    w("// Magnitudes up to which one map entry and one main entry give every power")
    w("// (the remainder within the main table; for 128 bits, within the exact 0..55).")
    w("inline constexpr int cvtas_pten_t_reach_tiny = %d;" % t_tiny)
    w("inline constexpr int cvtas_pten_t_reach_huge = %d;" % t_huge)
    w("inline constexpr int cvtas_pten_64_reach_tiny = %d;" % r64_tiny)
    w("inline constexpr int cvtas_pten_64_reach_huge = %d;" % r64_huge)
    w("inline constexpr int cvtas_pten_128_reach_tiny = %d;" % r128_tiny)
    w("inline constexpr int cvtas_pten_128_reach_huge = %d;" % r128_huge)
    w("")
    w("// Round-up masks by round code (bits 22-24 of the flag or option word),")
    w("// indexed by 8*negative + 4*sticky + 2*(last kept digit or bit odd) + round bit.")
    L.extend(emit_u16_list("cvtas_round_up_mask", [0xA8A8, 0, 0xFA00, 0xFA00, 0xFA, 0xFA, 0xAAAA, 0xAAAA], 8))
    w("")
    w("}  // namespace kestle")
    sys.stdout.write("\n".join(L) + "\n")


if __name__ == "__main__":
    main()
