// The unit-list grammar of F_UFMTENDIAN and FOR_FMT_TERMINATOR, and the
// one-time parse of such a variable.

#include <cstdint>
#include <string_view>

#include "units/for_open_options.h"

namespace kestle::open_options {

namespace {

// The whole text must equal a word exactly, case included. On false, code keeps what the caller
// put in it.
bool find_word(const list_grammar &g, std::string_view text, int32_t &code) {
    for (const list_word &w : g.words) {
        if (w.text == text) {
            code = w.code;
            return true;
        }
    }
    return false;
}

// An unsigned decimal number at v[i]: at least one digit, within a signed
// 32-bit unit number.
bool take_number(std::string_view v, size_t &i, int32_t &out) {
    const size_t start = i;
    int64_t n = 0;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
        n = n * 10 + (v[i] - '0');
        // Testing after each digit keeps n small enough that the next step cannot overflow 64
        // bits, however long the digit string: 2147483647 passes, 2147483648 fails.
        if (n > INT32_MAX) return false;
        ++i;
    }
    out = static_cast<int32_t>(n);
    return i > start;
}

// One to max_ranges ranges separated by commas, and nothing after them.
bool take_ranges(std::string_view v, int32_t *first, int32_t *last, int32_t &count) {
    size_t i = 0;
    count = 0;
    for (;;) {
        // Tested before anything is stored, so first and last are not written past max_ranges. A
        // trailing comma fails too, since take_number then finds no digit.
        if (count == max_ranges) return false;
        int32_t lo = 0, hi = 0;
        if (!take_number(v, i, lo)) return false;
        // A single number is a range of one: "10-20,25" gives first 10, 25 and last 20, 25.
        hi = lo;
        if (i < v.size() && v[i] == '-') {
            ++i;
            if (!take_number(v, i, hi) || hi < lo) return false;
        }
        first[count] = lo;
        last[count] = hi;
        ++count;
        if (i == v.size()) return true;
        if (v[i] != ',') return false;
        ++i;
    }
}

}  // namespace

bool parse_unit_list(std::string_view v, const list_grammar &g, const unit_list &out) {
    // A failed parse leaves these zeros, so each unit gets code 0. Ranges already written don't
    // count while count is 0.
    out.mode = out.exception = out.count = 0;
    int32_t code = 0;
    if (find_word(g, v, code)) {
        out.mode = code;
        return true;
    }
    int32_t mode = 0;
    if (const size_t semi = v.find(';'); semi != std::string_view::npos) {
        if (!find_word(g, v.substr(0, semi), mode)) return false;
        v.remove_prefix(semi + 1);
    }
    // With words A = 1 and B = 2, "A;B:10-20" gives mode 1 and exception 2 for units 10 to 20.
    // Without "B:" the ranges take list_default.
    int32_t listed = g.list_default;
    if (const size_t colon = v.find(':'); colon != std::string_view::npos) {
        if (!find_word(g, v.substr(0, colon), listed)) return false;
        v.remove_prefix(colon + 1);
    }
    int32_t count = 0;
    if (!take_ranges(v, out.first, out.last, count)) return false;
    out.mode = mode;
    // Ranges that name the general mode change nothing; 0 lets unit_list_code skip the search.
    out.exception = listed == mode ? 0 : listed;
    out.count = count;
    return true;
}

int32_t unit_list_code(const unit_list &s, int32_t unit) {
    if (s.exception != 0) {
        for (int32_t i = 0; i < s.count; ++i)
            if (unit >= s.first[i] && unit <= s.last[i]) return s.exception;
    }
    return s.mode;
}

int32_t unit_code_of(const parsed_variable &v, int32_t unit, bool again, bool *syntax_error) {
    *syntax_error = false;
    pthread_mutex_lock(&v.mutex);
    // scanned is set even when the parse fails, so a syntax error is reported only by the call
    // that parsed; later calls without again read the zeroed state. The lookup stays under the
    // mutex because another call with again may rewrite that state.
    if (again || v.scanned == 0) {
        v.state.mode = v.state.exception = v.state.count = 0;
        v.scanned = 1;
        if (const char *value = usable_env(v.name); value != nullptr)
            *syntax_error = !parse_unit_list(value, v.grammar, v.state);
    }
    const int32_t code = unit_list_code(v.state, unit);
    pthread_mutex_unlock(&v.mutex);
    return code;
}

}  // namespace kestle::open_options
