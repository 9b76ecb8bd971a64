// Intrinsic procedures and portability routines: the entries compiled code
// and the rest of the run time call.
#pragma once

#include <immintrin.h>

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

KESTLE_END_C
