// NARGS, IARGC, GETARG, GET_COMMAND_ARGUMENT and GET_COMMAND: the command
// line as start-up kept it.

#include <cstring>

#include "intrinsics/for_getenv.h"
#include "intrinsics/text_result.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

namespace kestle::cmdline {

// The range check comes before the vector is read. With for__l_argc 3, n from 0 to 2 is accepted.
// The 64-bit parameter takes the 16-bit and 32-bit numbers of the callers unchanged, so a negative
// one stays negative and is refused. The result is the vector's own entry, not a copy, so callers
// must not free it.
const char *argument(int64_t n) {
    if (n < 0 || n >= for__l_argc || for__a_argv == nullptr) return nullptr;
    return for__a_argv[n];
}

}  // namespace kestle::cmdline

namespace {

using namespace kestle::cmdline;
using kestle::store_blanks;
using kestle::store_padded;
namespace msg = kestle::msg;

// One body serves both integer kinds. status carries either the argument's length or -1, so an
// empty argument (0) still differs from a missing one.
template <class Int>
void getarg(Int n, char *buffer, Int *status, int32_t length) {
    const char *arg = argument(n);
    if (arg == nullptr) {
        if (status != nullptr) *status = -1;
        store_blanks(buffer, length);
        return;
    }
    const size_t full = strlen(arg);
    store_padded(buffer, length, arg, full);
    // The whole length, also when the buffer held less.
    if (status != nullptr) *status = static_cast<Int>(full);
}

// number must not be null, while length and status may be. A null value asks for the length alone
// and can't count as truncated.
int32_t getcmd_arg(const int32_t *number, char *value, int32_t *length, int32_t *status, int64_t value_len) {
    const char *arg = argument(*number);
    if (arg == nullptr) {
        if (length != nullptr) *length = 0;
        if (status != nullptr) *status = status_missing;
        store_blanks(value, value_len);
        return msg::empty_arg;
    }
    const size_t full = strlen(arg);
    int32_t result = msg::success;
    int32_t outcome = status_ok;
    if (value != nullptr) {
        store_padded(value, value_len, arg, full);
        // An exact fit is no truncation. Ten characters into a value of four give length 10,
        // status_truncated and destination_too_small.
        if (static_cast<int64_t>(full) > value_len) {
            outcome = status_truncated;
            result = msg::destination_too_small;
        }
    }
    if (length != nullptr) *length = static_cast<int32_t>(full);
    if (status != nullptr) *status = outcome;
    return result;
}

// The common ending of get_command when an argument can't be had. It knows nothing of the work
// array, which the caller must free first.
int32_t command_missing(char *command, int32_t *length, int32_t *status, int64_t command_len) {
    store_blanks(command, command_len);
    if (length != nullptr) *length = 0;
    if (status != nullptr) *status = status_missing;
    return msg::empty_arg;
}

// The command's length: the arguments with one blank between each two;
// -1 when an entry is missing.
int64_t command_length() {
    // Starts with the separators: "a", "bc" and "d" give 2 + 4 = 6. get_command has already ruled
    // out a count below 1, so a negative result can only mean a missing entry.
    int64_t total = for__l_argc - 1;
    for (int32_t i = 0; i < for__l_argc; ++i) {
        const char *arg = argument(i);
        if (arg == nullptr) return -1;
        total += static_cast<int64_t>(strlen(arg));
    }
    return total;
}

int32_t get_command(char *command, int32_t *length, int32_t *status, int64_t command_len) {
    const int32_t count = for__l_argc;
    if (count < 1 || for__a_argv == nullptr) return command_missing(command, length, status, command_len);

    // Without a buffer no work array is needed, and the entries are looked at only if the length
    // is wanted.
    if (command == nullptr) {
        if (length != nullptr) {
            const int64_t total = command_length();
            if (total < 0) return command_missing(command, length, status, command_len);
            *length = static_cast<int32_t>(total);
        }
        if (status != nullptr) *status = status_ok;
        return msg::success;
    }

    void *block = nullptr;
    if (for__get_vm(static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(int32_t)), 0, &block) != 0 ||
        block == nullptr) {
        store_blanks(command, command_len);
        if (length != nullptr) *length = 0;
        if (status != nullptr) *status = status_no_work_array;
        return msg::insufficient_vm;
    }
    auto *lengths = static_cast<int32_t *>(block);
    int64_t total = count - 1;
    // Every entry is measured before any text is copied, so a missing one never leaves part of a
    // command behind.
    for (int32_t i = 0; i < count; ++i) {
        const char *arg = argument(i);
        if (arg == nullptr) {
            for__free_vm(block);
            return command_missing(command, length, status, command_len);
        }
        lengths[i] = static_cast<int32_t>(strlen(arg));
        total += lengths[i];
    }

    // Copy while it fits; the rest of the room is blank, which also gives the
    // blanks between the arguments.
    const int64_t room = command_len > 0 ? command_len : 0;
    // Must come before the copying, which steps over the separators without writing them.
    store_blanks(command, room);
    int64_t at = 0;
    // With "ab" and "cde" in a room of 5, "ab" goes to 0, at becomes 3, and only "cd" still fits.
    // The total of 6 then reports truncation.
    for (int32_t i = 0; i < count && at < room; ++i) {
        const int64_t n = lengths[i] < room - at ? lengths[i] : room - at;
        memcpy(command + at, for__a_argv[i], static_cast<size_t>(n));
        at += n + 1;
    }
    for__free_vm(block);

    // Compares total, not at, because at also counts a separator after the last argument.
    const bool truncated = total > room;
    if (length != nullptr) *length = static_cast<int32_t>(total);
    if (status != nullptr) *status = truncated ? status_truncated : status_ok;
    return truncated ? msg::destination_too_small : msg::success;
}

}  // namespace

// Counts entry 0 too, whereas the for_iargc group leaves it out and so gives the highest number
// argument() accepts.
int32_t for_nargs(void) { return for__l_argc; }
int32_t nargs_(void) { return for__l_argc; }
int32_t for_iargc(void) { return for__l_argc - 1; }
int32_t iargc_(void) { return for__l_argc - 1; }
int32_t iarg_(void) { return for__l_argc - 1; }
int32_t numarg_(void) { return for__l_argc - 1; }

void for_getarg(const int32_t *n, char *buffer, int32_t *status, int32_t length) {
    getarg(*n, buffer, status, length);
}
void for_getarg_i2(const int16_t *n, char *buffer, int16_t *status, int32_t length) {
    getarg(*n, buffer, status, length);
}
// The template argument is spelled out because Int can't be deduced from a bare nullptr.
void getarg_(const int32_t *n, char *buffer, int32_t length) { getarg<int32_t>(*n, buffer, nullptr, length); }

// Drops the message number, so a caller learns of a failure only through status, if it passed one.
void for_getcmd_arg(const int32_t *number, char *value, int32_t *length, int32_t *status, int64_t value_len) {
    getcmd_arg(number, value, length, status, value_len);
}
int32_t for_getcmd_arg_err(const int32_t *number, char *value, int32_t *length, int32_t *status,
                           int64_t value_len) {
    return getcmd_arg(number, value, length, status, value_len);
}

void for_get_command(char *command, int32_t *length, int32_t *status, int64_t command_len) {
    get_command(command, length, status, command_len);
}
// Returns the message number without issuing it; length and status are set just as in
// for_get_command.
int32_t for_get_command_err(char *command, int32_t *length, int32_t *status, int64_t command_len) {
    return get_command(command, length, status, command_len);
}
