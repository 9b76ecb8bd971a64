// The seven preconnected units: static LUBs that exist from start-up, stand
// in their direct slots and in the lock layer's index, and are never freed.
// No file is opened here; each unit is connected by default at its first
// statement.

#include <cstdio>
#include <cstdlib>

#include "units/unit_lock.h"
#include "units/unit_table.h"

namespace {

LUB lub_read, lub_accept, lub_type, lub_print, lub_stderr, lub_read_5, lub_print_6;

struct preconnected {
    LUB *lub;
    int32_t unit;
    bool named_by_fort;   // "FORT%d" may name its file
};

const preconnected units[] = {
    {&lub_read, kestle::unit::read, false},     {&lub_accept, kestle::unit::accept, false},
    {&lub_type, kestle::unit::type, false},     {&lub_print, kestle::unit::print, false},
    {&lub_stderr, kestle::unit::std_error, true}, {&lub_read_5, kestle::unit::std_input, true},
    {&lub_print_6, kestle::unit::std_output, true},
};

}  // namespace

void for__preconnected_units_create(void) {
    for (const preconnected &p : units) {
        LUB &u = *p.lub;
        u.lub_unit = p.unit;
        u.lub_aio_key = p.unit;
        u.lub_preconnected = 1;
        if (p.named_by_fort) {
            char name[32];
            snprintf(name, sizeof name, "FORT%d", p.unit);
            if (getenv(name) != nullptr) u.lub_preconnected = 2;   // an empty value counts as set
        }
        kestle::units::slot_for(p.unit).head = &u;
        kestle::aio_index_preconnected(&u);
    }
}
