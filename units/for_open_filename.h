// The pieces of file name resolution shared by the name of a connection and
// the name of a scratch file.  Every name is built in a buffer of
// kestle::file_name::buffer_size bytes and kept NUL-terminated; a piece that
// would make it longer than kestle::file_name::max_length is message 785.
#pragma once

#include <cstdint>
#include <string_view>

#include "kestle/types/lub.h"
#include "kestle/types/name_request.h"

namespace kestle::file_names {

// A name under construction in a buffer of buffer_size bytes.
struct name_text {
    char *text;
    int32_t len = 0;

    std::string_view view() const { return {text, static_cast<size_t>(len)}; }
    // Replaces the text: 0, or 785 when s is longer than the limit.
    int32_t assign(std::string_view s);
    // Appends: 0, or 785 when the result would pass the limit.
    int32_t append(std::string_view s);
};

// Leading blanks skipped; trailing blanks and NULs removed.
std::string_view trim(std::string_view s);

// A text given as {address, length}: the length counts as a signed 32-bit
// number, and one below 0 as 0.
std::string_view given_text(const char *p, int64_t len);

// A name beginning with "~/" gets HOME in place of the "~", or loses the
// "~" when HOME is not set.  0 or 785.
int32_t expand_home(name_text &name);

// The directory of a relative name: the default-file text when given
// (trimmed, "~/" expanded; an empty one stays empty), else the current
// directory, else "./".  0 or 785.
int32_t directory_part(const name_request &request, name_text &dir);

// dir "/" name into out, the slash only when dir does not end in one and an
// empty dir adding nothing.  0 or 785.
int32_t join(std::string_view dir, std::string_view name, name_text &out);

// Creates a scratch file from the template "fortXXXXXX" in the first of
// FORT_TMPDIR, TMPDIR and the directory of a relative name that opens as a
// directory (else in the current directory), with mode 0600; its name goes
// to name and its descriptor to the unit (-1 when mkstemp fails, errno
// kept).  0 or 785.
int32_t make_scratch_file(LUB &lub, const name_request &request, name_text &name);

}  // namespace kestle::file_names
