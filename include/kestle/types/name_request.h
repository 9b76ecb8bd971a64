// The name request: what the opening procedure hands the file name
// resolution.  Five 64-bit words; the lengths count as signed 32-bit numbers
// and a null address means that the text was not given.
#pragma once

#include <cstddef>
#include <cstdint>

struct name_request {
    int64_t status;              // key_status value code; 3 is SCRATCH
    const char *file;            // FILE= text
    int64_t file_len;
    const char *default_file;    // default-file text: the directory of a relative name
    int64_t default_file_len;
};

static_assert(offsetof(name_request, status) == 0);
static_assert(offsetof(name_request, file) == 8);
static_assert(offsetof(name_request, file_len) == 16);
static_assert(offsetof(name_request, default_file) == 24);
static_assert(offsetof(name_request, default_file_len) == 32);
static_assert(sizeof(name_request) == 40);

namespace kestle::file_name {
inline constexpr int max_length = 4096;            // longest name, without its NUL
inline constexpr int buffer_size = max_length + 1;  // the caller's name buffer
inline constexpr int max_directory = 4095;         // longest default-file text
}  // namespace kestle::file_name
