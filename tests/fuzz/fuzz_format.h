// The formats a target runs through a statement: those whose numbers
// cannot make one statement loop for seconds or pad a field of gigabytes.
// Widths, digits and positions (a number after a letter or a point) have
// at most six digits; a repeat count (any other number) at most four, and
// at most three counts more than two (nested counts multiply).  The
// compiler itself sees every text.
#pragma once

#include <string_view>

namespace fuzz {

inline bool cheap_format(std::string_view text) {
    int run = 0, long_counts = 0;
    bool count = true;   // the number now being read is a repeat count
    char before = '(';
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (run++ == 0) count = !((before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z') || before == '.');
            if (run > (count ? 4 : 6)) return false;
            if (count && run == 3 && ++long_counts > 3) return false;
        } else {
            run = 0;
        }
        before = c;
    }
    return true;
}

}  // namespace fuzz
