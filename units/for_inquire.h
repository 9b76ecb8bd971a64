// INQUIRE's private pieces, shared by the statement and the specifier fill.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestle/types/inquire_args.h"
#include "kestle/types/lub.h"

namespace kestle::inquire {

// What the statement found before it fills the specifiers.
struct inquiry {
    const inquire_arg_block *args;
    LUB *lub;             // the unit held, or null: no unit
    uint64_t flags;       // the statement's control_flags
    int32_t exist;        // the existence value
    const char *name;     // the resolved name, NUL-terminated; "" by unit
};

// The logical true values: 1 under the nonzero-true convention, else -1.
int32_t true_of(const LUB &u);
int32_t true_of(uint64_t flags);

// A character result cut or blank-padded to the variable; an integer or
// logical result cut to the width of the variable's type code.  A type code
// outside 5 to 17 is message 8 and nothing is stored.
void store_text(const inquire_pair &p, std::string_view text);
void store_number(const inquire_pair &p, int64_t value, int line);

// Fills every asked specifier after the ten of for__common_inquire, in
// their fixed order.  0, or 48 (a unit field outside its table), 102 (ID=
// out of range) or 38 (the held output could not be written) with the
// variables before the failing one filled and those after untouched.
int32_t fill_remaining(const inquiry &q);

}  // namespace kestle::inquire
