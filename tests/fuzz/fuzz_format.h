// The formats a target runs through a statement: those whose numbers
// cannot make one statement loop for seconds or pad a field of gigabytes.
// Widths, digits and positions (a number after a letter or a point) have
// at most six digits; the repeat counts (the other numbers) multiply to at
// most 10^5, as if each were nested in the one before.  The compiler itself
// sees every text.
#pragma once

#include <cstdint>
#include <string_view>

namespace fuzz {

// The characters the format compiler passes over, inside a number too.
inline bool format_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline bool cheap_format(std::string_view text) {
    constexpr int64_t most_work = 100000;
    int64_t work = 1, number = 0;
    int run = 0;
    bool count = true;   // the number now being read is a repeat count
    char before = '(';
    auto end_number = [&] {
        if (run > 0 && count && number > 1) work *= number;
        run = 0;
        number = 0;
        return work <= most_work;
    };
    for (const char c : text) {
        if (format_blank(c) && run > 0) continue;
        if (c >= '0' && c <= '9') {
            if (run++ == 0) {
                const bool letter = (before >= 'A' && before <= 'Z') || (before >= 'a' && before <= 'z');
                count = !letter && before != '.';
            }
            if (run > 6) return false;
            number = number * 10 + (c - '0');
        } else if (!end_number()) {
            return false;
        }
        before = c;
    }
    return end_number();
}

// The largest number in a format: a field padded under PAD='YES' takes a
// copy of its whole width, which the program chose and the file did not.
inline int64_t widest_number(std::string_view text) {
    int64_t widest = 0, number = 0;
    for (const char c : text) {
        if (format_blank(c) && number > 0) continue;
        number = c >= '0' && c <= '9' && number < (int64_t{1} << 40) ? number * 10 + (c - '0') : 0;
        if (number > widest) widest = number;
    }
    return widest;
}

}  // namespace fuzz
