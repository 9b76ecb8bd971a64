// Steps shared by the diagnostic entries, the status return and PERROR.
#pragma once

#include <cstddef>
#include <cstdint>

struct LUB;

namespace kestle {

// At the first call of the process: reopen standard error in append mode on
// the file named by FORT0, when it is set.
void redirect_stderr();

// Appends the text to FOR_DIAGNOSTIC_LOG_FILE (when set) and writes it on
// standard error (unless FOR_DISABLE_DIAGNOSTIC_DISPLAY).
void write_diagnostic(const char *text);

// Issues a message as for__issue_diagnostic does, except that a severe one
// does not end the program: the caller ends it once its work is done.
void report_diagnostic(int32_t number, int32_t count, ...);
// The exit status that a severe message ends the program with.
int severe_exit_status(int number);

// True when one of the dump variables asks for abort() at the end.
bool dump_core_requested();

// Ends the process for a severe message or TRACEBACKQQ: exit handler, the
// exception-information block freed, then abort() or exit with the status.
[[noreturn]] void end_program(int status, bool debugger);

// Ends the open output line of the first standard unit (6, -2, 0, -1) that
// has one and whose descriptor passes the test: one line feed, written
// through the unit.  held is the unit the caller already holds, or null;
// the others are acquired with the statement kind.
void end_open_standard_line(LUB *held, bool (*writes_there)(int fd), int32_t kind);

// for__issue_diagnostic with a text added after the message's own (the
// position of a namelist READ); suffix may be null.
void issue_diagnostic_with_suffix(const char *suffix, int32_t number, int32_t count, ...);

inline constexpr size_t message_buffer_size = 16384;

}  // namespace kestle
