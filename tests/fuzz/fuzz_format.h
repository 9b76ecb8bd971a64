// The formats a target runs through a statement: those whose repeat counts
// and widths cannot make one statement loop for seconds.  The compiler
// itself sees every text.
#pragma once

#include <string_view>

namespace fuzz {

// At most four digits in a row, and at most three numbers of more than two
// digits (nested repeat counts multiply).
inline bool cheap_format(std::string_view text) {
    int run = 0, long_numbers = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (++run > 4) return false;
            if (run == 3 && ++long_numbers > 3) return false;
        } else {
            run = 0;
        }
    }
    return true;
}

}  // namespace fuzz
