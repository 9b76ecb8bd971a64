// The device names of the compatibility dialect: recognised only on a unit
// of the dialect, exactly as written, with the extension cut off in place.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "kestle/units.h"

namespace {

struct Case {
    const char *name;
    int32_t code;
    const char *left;   // the name afterwards
    int console;        // the console bit afterwards (set before each call)
};

TEST(SpecialDevice, NamesOfTheDialect) {
    const Case cases[] = {
        {"CON", 1, "CON", 1},           {"CON.TXT", 1, "CON", 1},     {"NUL", -3, "NUL", 0},
        {"LPT1", -2, "LPT1", 0},        {"PRN.TXT", -2, "PRN", 0},    {"AUX.", -4, "AUX", 0},
        {"ERR", 2, "ERR", 0},           {"USER", -6, "USER", 0},      {"LINE", -4, "LINE", 0},
        {"COM1.X", -4, "COM1", 0},      {"COM3", -2, "COM3", 0},      {"LPT4", -2, "LPT4", 0},
        // Not device names: an extension on E, L and U names, another case,
        // a base of another length, an unknown name.
        {"LPT1.DAT", -1, "LPT1.DAT", 1}, {"USER.X", -1, "USER.X", 1}, {"ERR.LOG", -1, "ERR.LOG", 1},
        {"con", -1, "con", 1},           {"COM12", -1, "COM12", 1},   {"CO", -1, "CO", 1},
        {"COM5", -1, "COM5", 1},         {"A.B.CON", -1, "A.B.CON", 1}, {"", -1, "", 1},
    };
    LUB *u = nullptr;
    ASSERT_EQ(for__create_lub(10, &u), 0);
    kestle::stamp_unit_options(*u, kestle::cf::compat_dialect);
    for (const Case &c : cases) {
        char name[16];
        strcpy(name, c.name);
        u->lub_console = 1;
        EXPECT_EQ(for__is_special_device(u, name), c.code) << c.name;
        EXPECT_STREQ(name, c.left) << c.name;
        EXPECT_EQ(u->lub_console, c.console) << c.name;
    }
    // Outside the dialect no name is a device.
    kestle::stamp_unit_options(*u, 0);
    for (const char *n : {"CON", "CON.TXT", "NUL", "LPT1"}) {
        char name[16];
        strcpy(name, n);
        EXPECT_EQ(for__is_special_device(u, name), -1) << n;
        EXPECT_STREQ(name, n);
    }
    for__free_vm(u);
}

}  // namespace
