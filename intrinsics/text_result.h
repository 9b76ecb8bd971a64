// Character results of the intrinsics: compiled code passes (address,
// length) and expects the text truncated or blank-padded to the length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kestle {

// Stores text into the result, truncated to its length or padded with
// blanks after it; a length of 0 or less stores nothing.
inline void store_padded(char *result, int64_t length, const char *text, size_t text_length) {
    if (result == nullptr || length <= 0) return;
    const auto room = static_cast<size_t>(length);
    const size_t n = text_length < room ? text_length : room;
    if (n != 0) memcpy(result, text, n);
    if (n < room) memset(result + n, ' ', room - n);
}

inline void store_blanks(char *result, int64_t length) { store_padded(result, length, nullptr, 0); }

}  // namespace kestle
