// Intrinsic procedures and portability routines: the entries compiled code
// and the rest of the run time call.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "kestle/export.h"

KESTLE_BEGIN_C

// ---- Date, time and clocks -------------------------------------------------
// All read the clocks at the call and keep no state.  Character results are
// (address, length) and are truncated or blank-padded.  The routines with
// floating-point arithmetic run it with every trap off and give the
// caller's floating-point state back before they return.  The REAL(16)
// forms store their result through the address given first.

// DATE: dd-Mmm-yy of the local date (05-Mar-24): exactly 9 bytes, or into a
// result of the given length.
KESTLE_EXPORT int32_t for_date_numeric(char *date);
KESTLE_EXPORT int32_t for_date(char *result, int32_t length);
// IDATE: month, day and the year modulo 100, in INTEGER(2), (4) and (8).
KESTLE_EXPORT int32_t for_idate(int16_t *month, int16_t *day, int16_t *year);
KESTLE_EXPORT int32_t for_jdate(int32_t *month, int32_t *day, int32_t *year);
KESTLE_EXPORT int32_t for_kdate(int64_t *month, int64_t *day, int64_t *year);
// TIME: hh:mm:ss of the local time: exactly 8 bytes, or into a result.
KESTLE_EXPORT int32_t for_time_numeric(char *time);
KESTLE_EXPORT int32_t for_time(char *result, int32_t length);
// DATE_AND_TIME; absent arguments are null.  DATE needs 8 characters, TIME
// 10 and ZONE 5: a shorter one is the severe message 175, 176 or 177.
// VALUES is eight integers of the kind given (2, 4 or 8; any other kind
// stores nothing): year, month, day, zone offset in minutes, hour, minute,
// second, milliseconds.
KESTLE_EXPORT void for_date_and_time(char *date, int32_t date_len, char *time, int32_t time_len, char *zone,
                                     int32_t zone_len, void *values, int32_t values_kind);
// SYSTEM_CLOCK of INTEGER kind 2, 4 or 8 (other kinds: 0).
KESTLE_EXPORT int64_t for_system_clock_count(int32_t kind);
KESTLE_EXPORT int64_t for_system_clock_rate(int32_t kind);
KESTLE_EXPORT int64_t for_system_clock_max(int32_t kind);
// SECNDS: seconds since local midnight minus *x, across one midnight.
KESTLE_EXPORT float for_secnds(const float *x);
KESTLE_EXPORT double for_secnds_t(const double *x);
KESTLE_EXPORT void for_secnds_x(__float128 *result, const __float128 *x);
// Seconds since the Unix epoch, with microseconds, minus *x; 0.0 for a
// difference below 1e-7 or a clock that cannot be read.  Start-up calls
// for_since_epoch_t with 0.0 for the process start time.
KESTLE_EXPORT float for_since_epoch(const float *x);
KESTLE_EXPORT double for_since_epoch_t(const double *x);
KESTLE_EXPORT void for_since_epoch_x(__float128 *result, const __float128 *x);
// Processor time (user plus system) of the process in seconds; 0 when it
// cannot be read.
KESTLE_EXPORT void for_cpusec(float *result);
KESTLE_EXPORT void for_cpusec_t(double *result);
KESTLE_EXPORT void for_cpusec_x(__float128 *result);
// User time of the process and its children's user and system time, in
// milliseconds; -1 when it cannot be read.
KESTLE_EXPORT int32_t mclock_(void);

// ---- Command line, environment and command execution -----------------------
// The command line is the argc and argv that start-up kept (argument 0 is
// the command name).  STATUS values: 0 success, -1 the result was too short
// and holds a truncated text, 1 no such argument or variable, 2 GET_COMMAND's
// work array or 3 the value copy could not be allocated.  Absent optional
// arguments are null.  The _err forms also return the message number of the
// outcome (0, 41, 765, 766 or 767) and issue nothing.

// NARGS: the argument count with the command name; IARGC and its aliases:
// without it.
KESTLE_EXPORT int32_t for_nargs(void);
KESTLE_EXPORT int32_t nargs_(void);
KESTLE_EXPORT int32_t for_iargc(void);
KESTLE_EXPORT int32_t iargc_(void);
KESTLE_EXPORT int32_t iarg_(void);
KESTLE_EXPORT int32_t numarg_(void);
// GETARG: argument n, blank-padded; STATUS its full length, or -1 (and all
// blanks) when there is no argument n.
KESTLE_EXPORT void for_getarg(const int32_t *n, char *buffer, int32_t *status, int32_t length);
KESTLE_EXPORT void for_getarg_i2(const int16_t *n, char *buffer, int16_t *status, int32_t length);
KESTLE_EXPORT void getarg_(const int32_t *n, char *buffer, int32_t length);
// GET_COMMAND_ARGUMENT (_err: 0, 765 or 766).
KESTLE_EXPORT void for_getcmd_arg(const int32_t *number, char *value, int32_t *length, int32_t *status,
                                  int64_t value_len);
KESTLE_EXPORT int32_t for_getcmd_arg_err(const int32_t *number, char *value, int32_t *length, int32_t *status,
                                         int64_t value_len);
// GET_COMMAND: the arguments with single blanks between them (_err: 0, 41,
// 765 or 766).
KESTLE_EXPORT void for_get_command(char *command, int32_t *length, int32_t *status, int64_t command_len);
KESTLE_EXPORT int32_t for_get_command_err(char *command, int32_t *length, int32_t *status, int64_t command_len);
// GET_ENVIRONMENT_VARIABLE; TRIM_NAME is a LOGICAL tested by the low bit of
// its first byte (_err: 0, 41, 765 or 767).  Only a name that cannot be
// copied is an issued message (41).
KESTLE_EXPORT void for_getenv(const char *name, char *value, int32_t *length, int32_t *status,
                              const int32_t *trim_name, int64_t name_len, int64_t value_len);
KESTLE_EXPORT int32_t for_getenv_err(const char *name, char *value, int32_t *length, int32_t *status,
                                     const int32_t *trim_name, int64_t name_len, int64_t value_len);
// EXECUTE_COMMAND_LINE: runs the text (1 to 32760 bytes, trailing blanks
// included) with /bin/sh -c.  asynchronous nonzero (WAIT=.FALSE.) returns as
// soon as the command is started in the background and leaves EXITSTAT
// alone; otherwise EXITSTAT is the command's exit status, or 128 plus the
// number of the signal that ended it.  CMDSTAT 0, or 124 when the shell
// could not run the command (exit status 127) and 41 when the text could not
// be copied; then CMDMSG receives the message text, and without CMDSTAT the
// message is issued (both are severe).
KESTLE_EXPORT void for_execute_command_line(const char *command, int64_t command_len, int32_t asynchronous,
                                            int64_t *exitstat, int64_t *cmdstat, char *cmdmsg,
                                            int64_t cmdmsg_len);

// ---- RANDOM_NUMBER, RANDOM_SEED and RANDOM_INIT -------------------------------
// One process-wide generator of two 31-bit streams; its state {s1, s2} is
// 8 bytes of for__static_threadstor_private, without a lock.  Values lie
// strictly between 0 and 1; the REAL(4) ones are rounded to nearest in
// every rounding mode.

KESTLE_EXPORT double for_random_number(void);
KESTLE_EXPORT float for_random_number_single(void);
KESTLE_EXPORT void for_random_number_quad(__float128 *result);
// RANDOM_SEED: the seed is 64 bits, two 32-bit words s1, s2.  PUT reduces
// any words into range (null: a seed from the clock); PUT reads and GET
// writes exactly these 8 bytes whatever the caller's array, and GET's
// address is not tested.
KESTLE_EXPORT int32_t for_random_seed_bit_size(void);
KESTLE_EXPORT void for_random_seed_put(const int32_t *seed);
KESTLE_EXPORT void for_random_seed_get(int32_t *seed);
// RANDOM_INIT(REPEATABLE, IMAGE_DISTINCT), LOGICALs tested as 32-bit words.
KESTLE_EXPORT void for_random_init(const int32_t *repeatable, const int32_t *image_distinct);

// Vector forms: the values of as many scalar calls, lane 0 first, and the
// state they would leave.  A lane of a mask (elements as wide as the
// result's) is active when its top bit is set; an inactive lane returns
// +0.0 and the state advances by the active lanes only.  The 256-bit forms
// need a processor with AVX.
KESTLE_EXPORT __m128d for_simd_random_number(void);
KESTLE_EXPORT __m128d for_simd_random_number_mask(__m128i mask);
KESTLE_EXPORT __m128 for_simd_random_number_single(void);
KESTLE_EXPORT __m128 for_simd_random_number_single_mask(__m128i mask);
KESTLE_EXPORT __attribute__((target("avx"))) __m256d for_simd_random_number_avx(void);
KESTLE_EXPORT __attribute__((target("avx"))) __m256d for_simd_random_number_avx_mask(__m256i mask);
KESTLE_EXPORT __attribute__((target("avx"))) __m256 for_simd_random_number_single_avx(void);
KESTLE_EXPORT __attribute__((target("avx"))) __m256 for_simd_random_number_single_avx_mask(__m256i mask);

// ---- Compatibility random generators -----------------------------------------
// RAN and RANDU keep their state in the caller's variables.  RANF and the
// portability routines share one process-wide state (48271 modulo
// 2^31 - 1, initially 1, without a lock); a state that is a multiple of the
// modulus steps as 0 does.

// RAN: seed * 69069 + 1 modulo 2^32; the value is its top 24 bits / 2^24.
KESTLE_EXPORT float for_ran_(int32_t *seed);
// IRAN2 (JRAN2 the same) and RANDU on the seed halves I1 (high) and I2.
KESTLE_EXPORT float for_iran2_(int16_t *i1, int16_t *i2);
KESTLE_EXPORT float for_jran2_(int16_t *i1, int16_t *i2);
KESTLE_EXPORT void for_randu_(int16_t *i1, int16_t *i2, float *result);
// RANF: the next state itself as REAL(4); the vector forms give the next
// four or eight under an optional mask, as RANDOM_NUMBER's vector forms.
KESTLE_EXPORT float for_ranf_s1(void);
KESTLE_EXPORT __m128 for_ranf_v4(void);
KESTLE_EXPORT __m128 for_ranf_v4_mask(__m128i mask);
KESTLE_EXPORT __attribute__((target("avx"))) __m256 for_ranf_v8(void);
KESTLE_EXPORT __attribute__((target("avx"))) __m256 for_ranf_v8_mask(__m256i mask);
// The portability generator: the next state; as REAL(4) times 2^-31 (at
// most 1 - 2^-23); as REAL(8) divided by 2147483647.  The seed routines
// set, read and restore the state unchanged; seed_ with -1 seeds from the
// clock.
KESTLE_EXPORT int32_t __FFirand(void);
KESTLE_EXPORT float __FFfrand(void);
KESTLE_EXPORT double __FFdrand(void);
KESTLE_EXPORT int32_t __FFgetseed(void);
KESTLE_EXPORT void __FFsetseed(int32_t seed);
KESTLE_EXPORT void __FFresetseed(void);
KESTLE_EXPORT void random_(float *result);
KESTLE_EXPORT void seed_(const int32_t *seed);

// ---- Bit intrinsics ---------------------------------------------------------
// One entry per operation and kind: i1 INTEGER(1), i INTEGER(2), j INTEGER(4),
// k INTEGER(8) (b for MVBITS of INTEGER(1)).  IBITS to MVBITS take every
// argument by address, all of the entry's kind, at any byte address; the
// counting entries take their argument by value.  INTEGER(1) and (2) results
// come back in a 32-bit word whose low 8 or 16 bits the caller keeps; BTEST
// gives -1 for true and 0 for false.  Nothing is reported:
//   IBITS(I, POS, LEN)   the field, zero-filled above it; I itself when the
//                        field does not lie within the n bits; 0 for LEN 0
//                        and POS from 0 to n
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

// ---- Character intrinsics and operations ------------------------------------
// Operands are (address, length) pairs of bytes, blank-padded, never
// NUL-terminated; a negative length is an empty operand.  The INDEX, SCAN,
// VERIFY, LEN_TRIM, TRIM, ADJUST and LLT to LGE families take 32-bit lengths
// (for_index and for_string_index take the string's length in a 64-bit word
// and use its low 32 bits); comparison, assignment and concatenation take
// 64-bit ones.  No routine reads a byte outside its operands.

// INDEX: 1-based position of the first occurrence, 1 for an empty
// substring, 0 when there is none; the _back form the last occurrence, the
// string length + 1 for an empty substring.  for_string_index gives the
// 0-based offset, 0 for an empty substring, -1 when there is none.
KESTLE_EXPORT int32_t for_index(const char *s, int64_t slen, const char *sub, int32_t sublen);
KESTLE_EXPORT int32_t for_index_ssll(const char *s, const char *sub, int32_t slen, int32_t sublen);
KESTLE_EXPORT int32_t for_string_index(const char *s, int64_t slen, const char *sub, int32_t sublen);
KESTLE_EXPORT int64_t for_index_back(const char *s, int32_t slen, const char *sub, int32_t sublen);
KESTLE_EXPORT int64_t for_f90_index(const char *s, int32_t slen, const char *sub, int32_t sublen, int32_t back);

// SCAN and VERIFY: the 1-based position of the first (BACK: the last)
// character in the set, or not in it; 0 when there is none.  SCAN with an
// empty set is 0; VERIFY with an empty set is 1 (BACK: the length).  The
// 0-based forms give -1 for none, for an empty string and (search) for an
// empty set.
KESTLE_EXPORT int64_t for_f90_scan(const char *s, int32_t len, const char *set, int32_t setlen, int32_t back);
KESTLE_EXPORT int64_t for_scan_back(const char *s, int32_t len, const char *set, int32_t setlen);
KESTLE_EXPORT int64_t for_f90_verify(const char *s, int32_t len, const char *set, int32_t setlen, int32_t back);
KESTLE_EXPORT int64_t for_verify_back(const char *s, int32_t len, const char *set, int32_t setlen);
KESTLE_EXPORT int32_t for_string_search(const char *s, int32_t len, const char *set, int32_t setlen);
KESTLE_EXPORT int32_t for_string_verify(const char *s, int32_t len, const char *set, int32_t setlen);

KESTLE_EXPORT int64_t for_length(const char *s, int32_t len);
KESTLE_EXPORT int64_t for_len_trim(const char *s, int32_t len);
// Copies the LEN_TRIM bytes to the result, leaves the rest of it as it was,
// and returns their count.  The result length is not used.
KESTLE_EXPORT int64_t for_trim(char *result, int64_t result_len, const char *s, int32_t len);
// The result has the string's length and may be the string itself.
KESTLE_EXPORT void for_adjustl(char *result, int64_t result_len, const char *s, int32_t len);
KESTLE_EXPORT void for_adjustr(char *result, int64_t result_len, const char *s, int32_t len);

// LLT to LGE: -1 true, 0 false; bytes compare signed, so 128 to 255 order
// below 0 to 127.  for__strncmp gives the difference of the first unequal
// pair (a's byte less b's, a blank standing for the shorter operand), or 0.
KESTLE_EXPORT int32_t for_llt(const char *a, int32_t alen, const char *b, int32_t blen);
KESTLE_EXPORT int32_t for_lle(const char *a, int32_t alen, const char *b, int32_t blen);
KESTLE_EXPORT int32_t for_lgt(const char *a, int32_t alen, const char *b, int32_t blen);
KESTLE_EXPORT int32_t for_lge(const char *a, int32_t alen, const char *b, int32_t blen);
KESTLE_EXPORT int32_t for__strncmp(const char *a, const char *b, int32_t alen, int32_t blen);

// The relational operators: 1 true, 0 false, bytes unsigned.  for_cpstr
// takes the operation code 0 GT, 1 LT, 2 EQ, 3 NE, 4 GE, 5 LE; any other code
// issues message 8 (severe).
KESTLE_EXPORT int32_t for_cpstr_gt(const char *a, int64_t alen, const char *b, int64_t blen);
KESTLE_EXPORT int32_t for_cpstr_lt(const char *a, int64_t alen, const char *b, int64_t blen);
KESTLE_EXPORT int32_t for_cpstr_eq(const char *a, int64_t alen, const char *b, int64_t blen);
KESTLE_EXPORT int32_t for_cpstr_ne(const char *a, int64_t alen, const char *b, int64_t blen);
KESTLE_EXPORT int32_t for_cpstr_ge(const char *a, int64_t alen, const char *b, int64_t blen);
KESTLE_EXPORT int32_t for_cpstr_le(const char *a, int64_t alen, const char *b, int64_t blen);
KESTLE_EXPORT int32_t for_cpstr(const char *a, int64_t alen, const char *b, int64_t blen, int64_t code);

// Assignment: the source truncated or padded with blanks (NUL bytes when
// nul_pad is nonzero); the operands may overlap.
KESTLE_EXPORT void for_cpystr(char *dst, int64_t dlen, const char *src, int64_t slen, int32_t nul_pad);

// One operand of a concatenation, as compiled code lays out the list.
struct for_concat_piece {
    const char *addr;
    int64_t len;
};
static_assert(sizeof(for_concat_piece) == 16 && offsetof(for_concat_piece, len) == 8);
// The pieces in order, truncated to the destination or padded with blanks;
// pieces may overlap the destination.  A temporary above 256 bytes comes
// from the heap: message 41 (severe) when it cannot be had.
KESTLE_EXPORT void for_concat(const for_concat_piece *pieces, int64_t count, char *dst, int64_t dlen);

// CHAR stores the low byte of *code and returns *code; ICHAR gives 0 to 255.
KESTLE_EXPORT int32_t for_char(char *result, int64_t result_len, const int32_t *code);
KESTLE_EXPORT int32_t for_ichar(const char *c);
// 1 for "ASCII" and "DEFAULT" in any case, blank-padded; -1 otherwise.
KESTLE_EXPORT int32_t for__selected_char_kind(const char *name, int32_t len);
// The text between the first and the last non-blank byte and a NUL: the
// result needs room for len + 1 bytes.
KESTLE_EXPORT void for__trim(const char *s, int32_t len, char *result);

// ---- ISO_C_BINDING ---------------------------------------------------------
// C_PTR and C_FUNPTR values are one address word, passed by the word's
// address.  Logical results: -1 true, 0 false.
struct dope_vector;

// C_ASSOCIATED(C1 [, C2]): false for a null C1; true when C2 is absent (a
// null address); else whether the two are equal.
KESTLE_EXPORT int32_t iso_c_binding_mp_c_associated_ptr_(void *const *c1, void *const *c2);
KESTLE_EXPORT int32_t iso_c_binding_mp_c_associated_funptr_(void *const *c1, void *const *c2);
// C_F_POINTER to a scalar pointer and C_F_PROCPOINTER: the address copied.
KESTLE_EXPORT void c_f_pointer_set_scalar(void *const *cptr, void **fptr);
KESTLE_EXPORT void iso_c_binding_mp_c_f_pointer_scalar_(void *const *cptr, void **fptr);
KESTLE_EXPORT void _iso_c_binding_mp_c_f_procpointer_(void *const *cptr, void **fptr);
KESTLE_EXPORT void iso_c_binding_mp_c_f_procpointer_private_(void *const *cptr, void **fptr);
// C_F_POINTER to an array pointer whose descriptor carries the element
// length and the rank (the low 32 bits of its rank word).  The SHAPE
// descriptor is of a rank-1 INTEGER(1), (2), (4) or (8) array; only its base
// and first byte stride are read.  Each dimension gets the extent
// max(0, SHAPE(k)), lower bound 1 and the stride of a contiguous array; a
// negative SHAPE value is an empty dimension, since a negative extent would
// mark a vector subscript.  The flags become exactly 0x7 (defined, foreign
// storage, contiguous) and are returned; element length, corank, rank and
// word 5 are left as they are.
KESTLE_EXPORT uint64_t c_f_pointer_set_desc1(void *const *cptr, dope_vector *fptr, const dope_vector *shape);
KESTLE_EXPORT uint64_t c_f_pointer_set_desc2(void *const *cptr, dope_vector *fptr, const dope_vector *shape);
KESTLE_EXPORT uint64_t c_f_pointer_set_desc4(void *const *cptr, dope_vector *fptr, const dope_vector *shape);
KESTLE_EXPORT uint64_t c_f_pointer_set_desc8(void *const *cptr, dope_vector *fptr, const dope_vector *shape);
// C_LOC and C_FUNLOC: the address compiled code passes is stored in the
// result word, whose address is returned.
KESTLE_EXPORT void **iso_c_binding_mp_c_loc_private_(void **result, void *address);
KESTLE_EXPORT void **_iso_c_binding_mp_c_loc_(void **result, void *address);
KESTLE_EXPORT void **iso_c_binding_mp_c_funloc_private_(void **result, void *address);
KESTLE_EXPORT void **_iso_c_binding_mp_c_funloc_(void **result, void *address);
// The bytes of a described array: element length times the extents of its
// rank dimensions; the element length for a scalar.
KESTLE_EXPORT int64_t c_array_len_private(const dope_vector *dv);

KESTLE_END_C

// ---- Rounding, conversion and numeric-model specifics ----------------------
// By value: the _v and _val forms (REAL(16) as one __float128 in a vector
// register); by address: the _a forms and the names without for_ that do
// not end in _val.  REAL(16) results of _a forms go through the result
// address passed first.

#include <stdint.h>

KESTLE_BEGIN_C

// CEILING and FLOOR to INTEGER(4), (8) (k) and (2) (h).  A result that does
// not fit gives the kind's most negative value without a flag; a NaN gives
// it too (0 for INTEGER(2)) with invalid.
KESTLE_EXPORT int32_t for_ceil4_v(float x);
KESTLE_EXPORT int32_t for_floor4_v(float x);
KESTLE_EXPORT int64_t for_ceilk4_v(float x);
KESTLE_EXPORT int64_t for_floork4_v(float x);
KESTLE_EXPORT int16_t for_ceilh4_v(float x);
KESTLE_EXPORT int16_t for_floorh4_v(float x);
KESTLE_EXPORT int32_t for_ceil8_v(double x);
KESTLE_EXPORT int32_t for_floor8_v(double x);
KESTLE_EXPORT int64_t for_ceilk8_v(double x);
KESTLE_EXPORT int64_t for_floork8_v(double x);
KESTLE_EXPORT int16_t for_ceilh8_v(double x);
KESTLE_EXPORT int16_t for_floorh8_v(double x);

// EXPONENT (2147483647 for an infinity or a NaN, 0 for zero) and FRACTION
// (a NaN for an infinity or a NaN).
KESTLE_EXPORT int32_t for_exponent4_v(float x);
KESTLE_EXPORT int32_t for_exponent8_v(double x);
KESTLE_EXPORT int32_t for_exponent16_v(__float128 x);
KESTLE_EXPORT int32_t for_exponent16_a(const __float128 *x);
KESTLE_EXPORT float for_fraction4_v(float x);
KESTLE_EXPORT double for_fraction8_v(double x);
KESTLE_EXPORT __float128 for_fraction16_v(__float128 x);
KESTLE_EXPORT void for_fraction16_a(__float128 *result, const __float128 *x);

// AINT: the for_ forms by bit mask (+0.0 for |x| < 1), the others with the
// sign of x.  for_r_dint_a truncates a REAL(8) and rounds it to REAL(4).
KESTLE_EXPORT float for_r_int_a(const float *x);
KESTLE_EXPORT float for_r_int_v(float x);
KESTLE_EXPORT double for_d_int_a(const double *x);
KESTLE_EXPORT double for_d_int_v(double x);
KESTLE_EXPORT float for_r_dint_a(const double *x);
KESTLE_EXPORT float r_int(const float *x);
KESTLE_EXPORT float r_int_val(float x);
KESTLE_EXPORT double d_int(const double *x);
KESTLE_EXPORT double d_int_val(double x);

// ANINT, halves away from zero, exact in every rounding mode.  The for_
// forms give +0.0 for -0.0 (and -0.0 for -0.5 < x < 0); the others keep
// the sign of x.
KESTLE_EXPORT float for_r_nint_a(const float *x);
KESTLE_EXPORT float for_r_nint_v(float x);
KESTLE_EXPORT float for_r_dnint_a(const double *x);
KESTLE_EXPORT double for_d_nint_a(const double *x);
KESTLE_EXPORT double for_d_nint_v(double x);
KESTLE_EXPORT float r_nint(const float *x);
KESTLE_EXPORT float f_lanint_val(float x);
KESTLE_EXPORT double d_nint(const double *x);
KESTLE_EXPORT double f_ldnint_val(double x);

// NINT: the low 8, 16 or 32 bits of the C library's lround, unsaturated.
KESTLE_EXPORT int8_t b_nint(const float *x);
KESTLE_EXPORT int16_t h_nint(const float *x);
KESTLE_EXPORT int32_t i_nint(const float *x);
KESTLE_EXPORT int64_t k_nint(const float *x);
KESTLE_EXPORT int8_t b_dnnt(const double *x);
KESTLE_EXPORT int16_t h_dnnt(const double *x);
KESTLE_EXPORT int32_t i_dnnt(const double *x);
KESTLE_EXPORT int64_t k_dnnt(const double *x);

// RRSPACING, SPACING, SET_EXPONENT (a NaN for an infinity or a NaN), NEAREST
// (toward the infinity of s's sign bit) and SCALE.
KESTLE_EXPORT float for_rrspacing4_v(float x);
KESTLE_EXPORT double for_rrspacing8_v(double x);
KESTLE_EXPORT __float128 for_rrspacing16_v(__float128 x);
KESTLE_EXPORT void for_rrspacing16_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT float for_spacing4_v(float x);
KESTLE_EXPORT double for_spacing8_v(double x);
KESTLE_EXPORT __float128 for_spacing16_v(__float128 x);
KESTLE_EXPORT void for_spacing16_a(__float128 *result, const __float128 *x);
KESTLE_EXPORT float for_setexp4_v(float x, int32_t i);
KESTLE_EXPORT double for_setexp8_v(double x, int32_t i);
KESTLE_EXPORT __float128 for_setexp16_v(__float128 x, int32_t i);
KESTLE_EXPORT void for_setexp16_a(__float128 *result, const __float128 *x, const int32_t *i);
KESTLE_EXPORT float for_nearest4_v(float x, float s);
KESTLE_EXPORT double for_nearest8_v(double x, double s);
KESTLE_EXPORT __float128 for_nearest16_v(__float128 x, __float128 s);
KESTLE_EXPORT void for_nearest16_a(__float128 *result, const __float128 *x, const __float128 *s);
KESTLE_EXPORT float for_scale4_v(float x, int32_t i);
KESTLE_EXPORT double for_scale8_v(double x, int32_t i);
KESTLE_EXPORT __float128 for_scale16_v(__float128 x, int32_t i);
KESTLE_EXPORT void for_scale16_a(__float128 *result, const __float128 *x, const int32_t *i);

// REAL(16) AINT and ANINT (a REAL(16) result), INT and NINT (INTEGER(4),
// (2) as its low 16 bits, (8)); outside the 32-bit or 64-bit range the most
// negative value, with invalid.
KESTLE_EXPORT void f_lqnint(__float128 *result, const __float128 *x);
KESTLE_EXPORT void a_nintq(__float128 *result, const __float128 *x);
KESTLE_EXPORT void f_lqint(__float128 *result, const __float128 *x);
KESTLE_EXPORT void a_intq(__float128 *result, const __float128 *x);
KESTLE_EXPORT void f_qnint(int32_t *result, const __float128 *x);
KESTLE_EXPORT int32_t i_iqnint(const __float128 *x);
KESTLE_EXPORT int16_t h_iqnint(const __float128 *x);
KESTLE_EXPORT int64_t k_iqnint(const __float128 *x);
KESTLE_EXPORT int32_t for_i_qint_a(const __float128 *x);
KESTLE_EXPORT int16_t for_h_qint_a(const __float128 *x);
KESTLE_EXPORT int64_t for_k_qint_a(const __float128 *x);

KESTLE_END_C

// ---- INUM to QNUM ----------------------------------------------------------
// The text (not NUL-terminated) read as a formatted READ reads it under Iw
// (INUM, JNUM, KNUM) or Gw.0Ee (RNUM, DNUM, QNUM), w being its length
// without trailing blanks (spaces only): blanks inside an integer are
// ignored.  Empty or blank text, or a length below 1, gives 0 (+0.0).  A
// text the conversion refuses, a value outside the kind, or a field longer
// than 2147483647 bytes after trimming issues the severe message 545
// "invalid INTEGER" or 547 "invalid REAL".  for_inum gives the INTEGER(2)
// value sign-extended.

KESTLE_BEGIN_C

KESTLE_EXPORT int32_t for_inum(const char *text, int64_t len);
KESTLE_EXPORT int32_t for_jnum(const char *text, int64_t len);
KESTLE_EXPORT int64_t for_knum(const char *text, int64_t len);
KESTLE_EXPORT float for_rnum(const char *text, int64_t len);
KESTLE_EXPORT double for_dnum(const char *text, int64_t len);
KESTLE_EXPORT __float128 for_qnum(const char *text, int64_t len);

KESTLE_END_C
