// The version query and the small forwarding entries.

#include <clocale>
#include <cstring>

#include "kestle/core.h"

// "@(#)" marks the text for what(1)-style tools; the 52 characters after it
// are the version text proper.
const char for__rtl_version_string[] = "@(#)Zorva Fortran RTL Core Library\tV20.0-002\tFeb 28 2021";

namespace {
constexpr size_t marker_len = 4;
constexpr size_t version_len = sizeof(for__rtl_version_string) - 1 - marker_len;
static_assert(version_len == 52);
}  // namespace

int for_kestle_version(char *buffer, int64_t length) {
    if (length <= 0) return 0;   // a negative length is no room at all
    const size_t room = static_cast<size_t>(length);
    const size_t n = room < version_len ? room : version_len;
    memcpy(buffer, for__rtl_version_string + marker_len, n);
    if (room > n) memset(buffer + n, ' ', room - n);
    return 3;
}

char *for__setlocale(int category, const char *locale) { return setlocale(category, locale); }

int for__decl_exit_hand(void) { return 0; }
