// Intrinsic procedures and portability routines: the entries compiled code
// and the rest of the run time call.
#pragma once

#include <cstdint>

#include "kestle/export.h"

KESTLE_BEGIN_C

// Seconds since the Unix epoch, with microseconds, minus *base; 0.0 for a
// difference below 1e-7 or a clock that cannot be read.  Floating-point
// traps are off around the arithmetic and restored afterwards.
KESTLE_EXPORT double for_since_epoch_t(const double *base);

// ---- Bit intrinsics ---------------------------------------------------------
// One entry per operation and kind: i1 INTEGER(1), i INTEGER(2), j INTEGER(4),
// k INTEGER(8) (b for MVBITS of INTEGER(1)).  IBITS to MVBITS take every
// argument by address, all of the entry's kind, at any byte address; the
// counting entries take their argument by value.  INTEGER(1) and (2) results
// come back in a 32-bit word whose low 8 or 16 bits the caller keeps; BTEST
// gives -1 for true and 0 for false.  Nothing is reported:
//   IBITS(I, POS, LEN)   the field, zero-filled above it; I itself when the
//                        field does not lie within the n bits; 0 for LEN 0
//   IBSET, IBCLR, BTEST  0 for a position outside 0 to n-1
//   ISHFT(I, SHIFT)      a logical shift either way; 0 once |SHIFT| >= n
//   ISHFTC(I, SHIFT, SIZE)  the low SIZE bits rotated by SHIFT modulo SIZE
//                        (left when positive), the bits above kept; I itself
//                        for SIZE outside 1 to n
//   MVBITS               TO unchanged unless both fields lie within the n
//                        bits and LEN >= 1; FROM and TO may be one variable

// Entry k is 2^k - 1 (entry 64 all ones).
KESTLE_EXPORT extern const uint64_t for_bit_mask[65];
// Entry i is the count of set bits of i.
KESTLE_EXPORT extern const uint32_t For__Popcnt_Table[256];

KESTLE_EXPORT int32_t for_iibits(const int16_t *i, const int16_t *pos, const int16_t *len);
KESTLE_EXPORT int32_t for_jibits(const int32_t *i, const int32_t *pos, const int32_t *len);
KESTLE_EXPORT int64_t for_kibits(const int64_t *i, const int64_t *pos, const int64_t *len);
KESTLE_EXPORT int32_t for_iibset(const int16_t *i, const int16_t *pos);
KESTLE_EXPORT int32_t for_jibset(const int32_t *i, const int32_t *pos);
KESTLE_EXPORT int64_t for_kibset(const int64_t *i, const int64_t *pos);
KESTLE_EXPORT int32_t for_iibclr(const int16_t *i, const int16_t *pos);
KESTLE_EXPORT int32_t for_jibclr(const int32_t *i, const int32_t *pos);
KESTLE_EXPORT int64_t for_kibclr(const int64_t *i, const int64_t *pos);
KESTLE_EXPORT int32_t for_bitest(const int16_t *i, const int16_t *pos);
KESTLE_EXPORT int32_t for_bjtest(const int32_t *i, const int32_t *pos);
KESTLE_EXPORT int64_t for_bktest(const int64_t *i, const int64_t *pos);
KESTLE_EXPORT int32_t for_iishft(const int16_t *i, const int16_t *shift);
KESTLE_EXPORT int32_t for_jishft(const int32_t *i, const int32_t *shift);
KESTLE_EXPORT int64_t for_kishft(const int64_t *i, const int64_t *shift);
KESTLE_EXPORT int32_t for_i1shftc(const int8_t *i, const int8_t *shift, const int8_t *size);
KESTLE_EXPORT int32_t for_iishftc(const int16_t *i, const int16_t *shift, const int16_t *size);
KESTLE_EXPORT int32_t for_jishftc(const int32_t *i, const int32_t *shift, const int32_t *size);
KESTLE_EXPORT int64_t for_kishftc(const int64_t *i, const int64_t *shift, const int64_t *size);
KESTLE_EXPORT void for_bmvbits(const int8_t *from, const int8_t *frompos, const int8_t *len, int8_t *to,
                               const int8_t *topos);
KESTLE_EXPORT void for_imvbits(const int16_t *from, const int16_t *frompos, const int16_t *len, int16_t *to,
                               const int16_t *topos);
KESTLE_EXPORT void for_jmvbits(const int32_t *from, const int32_t *frompos, const int32_t *len, int32_t *to,
                               const int32_t *topos);
KESTLE_EXPORT void for_kmvbits(const int64_t *from, const int64_t *frompos, const int64_t *len, int64_t *to,
                               const int64_t *topos);
// TRAILZ and LEADZ give n for 0; ILEN counts the bits besides the sign (0
// for 0 and -1); POPPAR is 1 for an odd count of set bits.
KESTLE_EXPORT int32_t for_i1trailz(int8_t i);
KESTLE_EXPORT int32_t for_iitrailz(int16_t i);
KESTLE_EXPORT int32_t for_jitrailz(int32_t i);
KESTLE_EXPORT int64_t for_kitrailz(int64_t i);
KESTLE_EXPORT int32_t for_i1leadz(int8_t i);
KESTLE_EXPORT int32_t for_iileadz(int16_t i);
KESTLE_EXPORT int32_t for_jileadz(int32_t i);
KESTLE_EXPORT int64_t for_kileadz(int64_t i);
KESTLE_EXPORT int32_t for_i1ilen(int8_t i);
KESTLE_EXPORT int32_t for_iiilen(int16_t i);
KESTLE_EXPORT int32_t for_jiilen(int32_t i);
KESTLE_EXPORT int64_t for_kiilen(int64_t i);
KESTLE_EXPORT int32_t for_i1popcnt(int8_t i);
KESTLE_EXPORT int32_t for_iipopcnt(int16_t i);
KESTLE_EXPORT int32_t for_jipopcnt(int32_t i);
KESTLE_EXPORT int64_t for_kipopcnt(int64_t i);
KESTLE_EXPORT int32_t for_i1poppar(int8_t i);
KESTLE_EXPORT int32_t for_iipoppar(int16_t i);
KESTLE_EXPORT int32_t for_jipoppar(int32_t i);
KESTLE_EXPORT int64_t for_kipoppar(int64_t i);

KESTLE_END_C
