// The open_arg_block: one connection's specifier values, one signed 64-bit
// slot per specifier.  OPEN and the default open fill it; the opening
// procedure, the reopen decision and the check of a connected unit read it.
// A slot of 0 means that the specifier was not given (value codes start at 1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestle::oa {

inline constexpr int access = 0;
inline constexpr int assoc_var = 1;            // address of the ASSOCIATEVARIABLE
inline constexpr int assoc_var_type = 2;       //   and its type code
inline constexpr int blank = 3;
inline constexpr int blocksize = 4;
inline constexpr int buffercount = 5;
inline constexpr int carriage = 6;
inline constexpr int convert = 7;
inline constexpr int default_file = 8;         // default-file text {address, length}
inline constexpr int default_file_len = 9;
inline constexpr int dispose = 10;
inline constexpr int file = 11;                // FILE= {address, length}
inline constexpr int file_len = 12;
inline constexpr int form = 13;
inline constexpr int unused_14 = 14;           // set by no caller, read by nobody
inline constexpr int maxrec = 15;
inline constexpr int organization = 16;
inline constexpr int readonly = 17;
inline constexpr int recl = 18;
inline constexpr int recordtype = 19;
inline constexpr int noshared = 20;
inline constexpr int shared = 21;
inline constexpr int status = 22;
inline constexpr int kept_54 = 23, kept_55 = 24, kept_56 = 25;
inline constexpr int user_open = 26;           // address of the user open routine
inline constexpr int action = 27;
inline constexpr int delim = 28;
inline constexpr int pad = 29;
inline constexpr int position = 30;
inline constexpr int recl_in_bytes = 31;       // 1: RECL counts bytes
inline constexpr int implicit_open = 32;       // 1 only in the default open of a data transfer
inline constexpr int flagged_66_given = 33;
inline constexpr int flagged_66 = 34;
inline constexpr int mode = 35;
inline constexpr int share = 36;
inline constexpr int kept_text_69 = 37;        // {address, length}
inline constexpr int kept_text_69_len = 38;
inline constexpr int buffered = 39;
inline constexpr int asynchronous = 40;
inline constexpr int descriptor = 41;          // {flag, descriptor} as two 32-bit halves
inline constexpr int iomsg = 42;               // IOMSG= variable {address, length}
inline constexpr int iomsg_len = 43;
inline constexpr int round = 44;
inline constexpr int decimal = 45;
inline constexpr int sign = 46;
inline constexpr int encoding = 47;
inline constexpr int newunit = 48;             // NEWUNIT= variable's address
inline constexpr int newunit_type = 49;        //   and its type code

inline constexpr int slots = 50;

}  // namespace kestle::oa

struct open_arg_block {
    int64_t slot[kestle::oa::slots];
};

static_assert(sizeof(open_arg_block) == 400);
static_assert(offsetof(open_arg_block, slot) == 0);
