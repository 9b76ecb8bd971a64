// Intrinsic procedures and portability routines: the entries compiled code
// and the rest of the run time call.
#pragma once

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

KESTLE_END_C
