// The environment variables that OPEN consults for a connection's options:
// the value test they share, and the grammar of the two unit-list variables
// (F_UFMTENDIAN and FOR_FMT_TERMINATOR):
//
//   value   := word | [word ";"] list
//   list    := [word ":"] range {"," range}      at most 64 ranges
//   range   := number ["-" number]               the second not below the first
//
// Everything is case-sensitive and blanks are not allowed.  A word alone or
// before ";" is the default of all units; the word before ":" is that of the
// listed units, which without one get the variable's own list default.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace kestle::open_options {

// Values longer than this count as not set.
inline constexpr size_t max_value_length = 260;

// The value of a variable, or null when it is unset, empty or over-long.
inline const char *usable_env(const char *name) {
    const char *v = getenv(name);
    if (v == nullptr || v[0] == '\0' || strnlen(v, max_value_length + 1) > max_value_length) return nullptr;
    return v;
}

struct list_word {
    std::string_view text;
    int32_t code;
};

struct list_grammar {
    std::span<const list_word> words;
    int32_t list_default;       // the code of a list that names no word of its own
};

inline constexpr int max_ranges = 64;

// A parsed variable, as views of its owner's process-wide state.
struct unit_list {
    int32_t &mode;              // the code of every unit; 0 none
    int32_t &exception;         // the code of the listed units; 0 when it equals mode
    int32_t &count;             // ranges in use
    int32_t *first;             // max_ranges entries each: the inclusive ranges
    int32_t *last;
};

// Parses a value into the state: false on a syntax error, which leaves
// mode, exception and count 0.
bool parse_unit_list(std::string_view value, const list_grammar &grammar, const unit_list &out);

// The code of a unit: the listed code when the unit lies in a range, else mode.
int32_t unit_list_code(const unit_list &state, int32_t unit);

// A process-wide variable parsed once, at its first use, under its mutex.
struct parsed_variable {
    const char *name;
    const list_grammar &grammar;
    unit_list state;
    int32_t &scanned;           // 1 once parsed, whatever the outcome
    pthread_mutex_t &mutex;
};

// Parses the variable unless it was parsed already (always when again is
// set) and gives the unit's code; *syntax_error tells that this call found
// the value malformed, so that the caller reports it outside the mutex.
int32_t unit_code_of(const parsed_variable &v, int32_t unit, bool again, bool *syntax_error);

}  // namespace kestle::open_options
