// The device names of the compatibility dialect.  The codes mean something
// only to the callers outside the library that ask for them; file name
// resolution gives these names no meaning of its own.

#include <cstring>

#include "kestle/units.h"

const for_special_device for_special_device_table[15] = {
    {"CON", 1, 1},   {"USER", -6, 0}, {"PRN", -2, 0},  {"COM1", -4, 0}, {"COM2", -2, 0},
    {"COM3", -2, 0}, {"COM4", -2, 0}, {"LPT1", -2, 0}, {"LPT2", -2, 0}, {"LPT3", -2, 0},
    {"LPT4", -2, 0}, {"NUL", -3, 0},  {"AUX", -4, 0},  {"ERR", 2, 0},   {"LINE", -4, 0},
};

namespace {

constexpr int32_t not_a_device = -1;

const for_special_device *device_named(const char *base, size_t len) {
    for (const for_special_device &d : for_special_device_table)
        if (strnlen(d.name, sizeof d.name) == len && memcmp(d.name, base, len) == 0) return &d;
    return nullptr;
}

}  // namespace

int32_t for__is_special_device(LUB *lub, char *name) {
    if (lub == nullptr || name == nullptr || !lub->lub_nuf_rules) return not_a_device;
    char *dot = strrchr(name, '.');
    const size_t base_len = dot != nullptr ? static_cast<size_t>(dot - name) : strlen(name);
    const bool extension = dot != nullptr && dot[1] != '\0';
    if (base_len != 3 && base_len != 4) return not_a_device;
    const for_special_device *d = device_named(name, base_len);
    if (d == nullptr) return not_a_device;
    // ERR, LINE, LPT1 to LPT4 and USER name a device only without an extension.
    if (extension && (name[0] == 'E' || name[0] == 'L' || name[0] == 'U')) return not_a_device;
    if (dot != nullptr) *dot = '\0';
    lub->lub_console = d->flags & 1;
    return d->code;
}
