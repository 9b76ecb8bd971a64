// What the command-line, environment and command-execution routines share.
#pragma once

#include <cstdint>

namespace kestle::cmdline {

// STATUS values of GET_COMMAND_ARGUMENT, GET_COMMAND and
// GET_ENVIRONMENT_VARIABLE.
inline constexpr int32_t status_ok = 0;
inline constexpr int32_t status_truncated = -1;
inline constexpr int32_t status_missing = 1;       // no such argument or variable
inline constexpr int32_t status_no_work_array = 2;
inline constexpr int32_t status_no_value_copy = 3;

// Argument n of the command line, or null when there is none (out of range,
// no vector, or a null entry).
const char *argument(int64_t n);

}  // namespace kestle::cmdline
