// for__static_threadstor_private: the process-wide block that holds the
// internal-unit list, the last-error record and the RANDOM_NUMBER state.
// Plain data without a lock.
#pragma once

#include <cstddef>
#include <cstdint>

struct LUB;

// The condition last reported by an I/O statement, for ERRSNS, GERROR and
// PERROR.  The status return writes status and condition as 0.
struct for_last_error {
    int32_t error;              // the IOSTAT value of the condition
    int32_t sys_errno;          // errno of the unit's last failed system call
    int32_t status;
    int32_t unit;
    int32_t condition;
    char spec_name[76];         // the conflicting OPEN specifier of messages 103 and 104
};

static_assert(offsetof(for_last_error, unit) == 12);
static_assert(offsetof(for_last_error, spec_name) == 20);
static_assert(sizeof(for_last_error) == 96);

struct for_threadstor {
    LUB *internal_units;        // top of the internal-unit list, newest first
    for_last_error last_error;
    // The RANDOM_NUMBER generator's two streams {s1, s2}, moved as one
    // 8-byte value (s1 in the low half).  The initial state is static data.
    alignas(8) int32_t random_state[2] = {2147483562, 2147483398};
};

static_assert(offsetof(for_threadstor, internal_units) == 0, "the first word is the internal-unit list");
static_assert(offsetof(for_threadstor, last_error) == 8);
static_assert(offsetof(for_threadstor, random_state) == 104);

namespace kestle {
inline constexpr size_t spec_name_max = 64;   // characters kept of a specifier name
}
