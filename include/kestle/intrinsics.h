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

// ---- Integer specifics by address -------------------------------------------
// b INTEGER(1), h INTEGER(2), i INTEGER(4), k INTEGER(8); every argument by
// address and of the entry's kind.  INTEGER(1) and (2) results come back in
// a 32-bit word whose low 8 or 16 bits the caller keeps.
//   ABS, DIM, IAND, IEOR, IOR, NOT, SIGN  two's-complement arithmetic that
//                        wraps (ABS of the most negative value is itself)
//   MOD(A, P)            the remainder with the sign of A; MOD(most negative,
//                        -1) is 0; P = 0 ends the program with message 71
//   BTEST, IBSET         errno 22 for a null address, 33 for POS < 0, 34 for
//                        POS > 64, and result 0; a position from n to 64 names
//                        no bit: BTEST gives 0, IBSET gives I
//   IBCLR                errno 22 and 0 for a null address; a position
//                        outside 0 to n-1 clears nothing; b_ibclr also sets
//                        errno 33 for a negative POS and gives I when only the
//                        POS address is null
//   f_ibits1, f_ibits2, k_ibits (IBITS)  errno 22 and 0 for a null address,
//                        33 and 0 for POS < 0 or LEN < 1; else the LEN bits
//                        from POS, zero-filled above, bits at or above n
//                        reading as 0
//   b_ibits (IBITS)      errno 22 and 0 for a null address; a negative POS
//                        or LEN gives 0 without a report; else the field as
//                        f_ibits1 gives it
//   ISHFT, ISHFTC        as the bit intrinsics above: a logical shift, 0 once
//                        |SHIFT| >= n; a rotation by SHIFT modulo SIZE, I
//                        itself for SIZE outside 1 to n
// errno is left alone by every call that does not report.
KESTLE_EXPORT int32_t b_abs(const int8_t *i);
KESTLE_EXPORT int32_t h_abs(const int16_t *i);
KESTLE_EXPORT int32_t i_abs(const int32_t *i);
KESTLE_EXPORT int64_t k_abs(const int64_t *i);
KESTLE_EXPORT int32_t b_dim(const int8_t *x, const int8_t *y);
KESTLE_EXPORT int32_t h_dim(const int16_t *x, const int16_t *y);
KESTLE_EXPORT int32_t i_dim(const int32_t *x, const int32_t *y);
KESTLE_EXPORT int64_t k_dim(const int64_t *x, const int64_t *y);
KESTLE_EXPORT int32_t b_iand(const int8_t *i, const int8_t *j);
KESTLE_EXPORT int32_t h_iand(const int16_t *i, const int16_t *j);
KESTLE_EXPORT int32_t i_iand(const int32_t *i, const int32_t *j);
KESTLE_EXPORT int64_t k_iand(const int64_t *i, const int64_t *j);
KESTLE_EXPORT int32_t b_ieor(const int8_t *i, const int8_t *j);
KESTLE_EXPORT int32_t h_ieor(const int16_t *i, const int16_t *j);
KESTLE_EXPORT int32_t i_ieor(const int32_t *i, const int32_t *j);
KESTLE_EXPORT int64_t k_ieor(const int64_t *i, const int64_t *j);
KESTLE_EXPORT int32_t b_ior(const int8_t *i, const int8_t *j);
KESTLE_EXPORT int32_t h_ior(const int16_t *i, const int16_t *j);
KESTLE_EXPORT int32_t i_ior(const int32_t *i, const int32_t *j);
KESTLE_EXPORT int64_t k_ior(const int64_t *i, const int64_t *j);
KESTLE_EXPORT int32_t b_not(const int8_t *i);
KESTLE_EXPORT int32_t h_not(const int16_t *i);
KESTLE_EXPORT int32_t i_not(const int32_t *i);
KESTLE_EXPORT int64_t k_not(const int64_t *i);
KESTLE_EXPORT int32_t b_mod(const int8_t *a, const int8_t *p);
KESTLE_EXPORT int32_t h_mod(const int16_t *a, const int16_t *p);
KESTLE_EXPORT int32_t i_mod(const int32_t *a, const int32_t *p);
KESTLE_EXPORT int64_t k_mod(const int64_t *a, const int64_t *p);
KESTLE_EXPORT int32_t b_sign(const int8_t *a, const int8_t *b);
KESTLE_EXPORT int32_t h_sign(const int16_t *a, const int16_t *b);
KESTLE_EXPORT int32_t i_sign(const int32_t *a, const int32_t *b);
KESTLE_EXPORT int64_t k_sign(const int64_t *a, const int64_t *b);
KESTLE_EXPORT int32_t b_btest(const int8_t *i, const int8_t *pos);
KESTLE_EXPORT int32_t h_btest(const int16_t *i, const int16_t *pos);
KESTLE_EXPORT int32_t i_btest(const int32_t *i, const int32_t *pos);
KESTLE_EXPORT int64_t k_btest(const int64_t *i, const int64_t *pos);
KESTLE_EXPORT int32_t b_ibset(const int8_t *i, const int8_t *pos);
KESTLE_EXPORT int32_t h_ibset(const int16_t *i, const int16_t *pos);
KESTLE_EXPORT int32_t i_ibset(const int32_t *i, const int32_t *pos);
KESTLE_EXPORT int64_t k_ibset(const int64_t *i, const int64_t *pos);
KESTLE_EXPORT int32_t b_ibclr(const int8_t *i, const int8_t *pos);
KESTLE_EXPORT int32_t h_ibclr(const int16_t *i, const int16_t *pos);
KESTLE_EXPORT int32_t i_ibclr(const int32_t *i, const int32_t *pos);
KESTLE_EXPORT int64_t k_ibclr(const int64_t *i, const int64_t *pos);
KESTLE_EXPORT int32_t b_ishftc(const int8_t *i, const int8_t *shift, const int8_t *size);
KESTLE_EXPORT int32_t h_ishftc(const int16_t *i, const int16_t *shift, const int16_t *size);
KESTLE_EXPORT int32_t i_ishftc(const int32_t *i, const int32_t *shift, const int32_t *size);
KESTLE_EXPORT int64_t k_ishftc(const int64_t *i, const int64_t *shift, const int64_t *size);
KESTLE_EXPORT int32_t b_ishft(const int8_t *i, const int8_t *shift);
KESTLE_EXPORT int32_t h_ishft(const int16_t *i, const int16_t *shift);
KESTLE_EXPORT int32_t i_ishft(const int32_t *i, const int32_t *shift);
KESTLE_EXPORT int64_t k_ishft(const int64_t *i, const int64_t *shift);
KESTLE_EXPORT int32_t b_ibits(const int8_t *i, const int8_t *pos, const int8_t *len);
KESTLE_EXPORT int32_t f_ibits1(const int8_t *i, const int8_t *pos, const int8_t *len);
KESTLE_EXPORT int32_t f_ibits2(const int16_t *i, const int16_t *pos, const int16_t *len);
KESTLE_EXPORT int64_t k_ibits(const int64_t *i, const int64_t *pos, const int64_t *len);

KESTLE_END_C
