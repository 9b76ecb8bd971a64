// The yes/no test of an environment variable.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"

namespace {

constexpr size_t max_examined = 260;   // longer values read as false

bool all_digits(const char *s) {
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The value of an all-digit text stored into a 32-bit unsigned number as the
// C library's "%u" conversion stores it: read as an unsigned long that
// saturates on overflow, then cut to 32 bits.  Only zero versus non-zero matters.
bool digits_nonzero(const char *s) {
    uint64_t v = 0;
    for (; *s; ++s) {
        const uint64_t d = static_cast<uint64_t>(*s - '0');
        if (v > (UINT64_MAX - d) / 10) { v = UINT64_MAX; break; }
        v = v * 10 + d;
    }
    return static_cast<uint32_t>(v) != 0;
}

}  // namespace

int for_check_env_name(const char *name) {
    if (name == nullptr) return 0;
    const char *value = getenv(name);
    if (value == nullptr) return 0;
    if (strnlen(value, max_examined + 1) > max_examined) return 0;
    switch (value[0]) {
    case 'T': case 't': case 'Y': case 'y': return 1;
    case '\0': return 0;
    default: break;
    }
    return all_digits(value) && digits_nonzero(value) ? 1 : 0;
}
