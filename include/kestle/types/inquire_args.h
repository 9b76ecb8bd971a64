// The inquire argument block: INQUIRE's specifier list decoded into 47
// pairs of 64-bit words, in a fixed order.  A pair whose second word is 0
// is a specifier the statement does not ask (the texts of pairs 1, 2 and
// 37 count as given when their address is set, even with length 0).
#pragma once

#include <cstddef>
#include <cstdint>

struct inquire_pair {
    int64_t first;    // text or variable address; the ID= value for pair 40
    int64_t second;   // text or variable length, or the variable's type code
};

struct inquire_arg_block {
    inquire_pair pair[47];
};

static_assert(sizeof(inquire_pair) == 16);
static_assert(sizeof(inquire_arg_block) == 47 * 16);

// Pair indices from 0, one per specifier, in the block's order.
namespace kestle::iq {
enum pair_index : int {
    default_file, file, exist, named, nextrec, number, opened, recl, pos,
    access, blank, carriage, convert, direct, form, formatted, keyed, name,
    organization, recordtype, sequential, stream, unformatted, action, delim,
    pad, position, read, readwrite, write, blocksize, zero_66, binary, mode,
    share, buffered, directory, directory_name, asynchronous, id, pending,
    iomsg, round, decimal, sign, encoding, size,
    count
};
static_assert(count == 47);

// Flags in the second word of the ID= pair.
inline constexpr int64_t id_given = 1;
inline constexpr int64_t recl_code_87 = 2;
}  // namespace kestle::iq

// INQUIRE's own keyword codes where they differ from OPEN's (43 is NAME=
// here, a second FILE= code in OPEN).
namespace kestle::iq_kw {
inline constexpr uint8_t exist = 27, named = 29, nextrec = 31, number = 33, opened = 35, direct = 37,
                         formatted = 39, keyed = 41, name = 43, sequential = 45, unformatted = 47,
                         read = 62, readwrite = 63, write = 64, binary = 70, directory = 73,
                         directory_name = 74, id = 77, pending = 76, stream = 80, recl_87 = 87, size = 85;
}  // namespace kestle::iq_kw
