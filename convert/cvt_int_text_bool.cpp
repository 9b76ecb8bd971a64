// Logical values to and from text: the letter form of L editing, the word
// form, and the digit form in which '0' stands for true.

#include <type_traits>

#include "convert/cvt_int_text.h"

namespace kestle::cvt_int {
namespace {

constexpr char fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// One character at the right end of the field.
int32_t put_char(char c, int32_t w, char *field) {
    fill(field, w - 1, ' ');
    field[w - 1] = c;
    return cvt_ok;
}

// A field narrower than its word has no room for any part of it; '*' says so
// as the other output routines do.
int32_t put_word(const char *word, int32_t n, int32_t w, char *field) {
    if (w < n) return field_too_narrow(field, w);
    fill(field, w - n, ' ');
    memcpy(field + (w - n), word, static_cast<size_t>(n));
    return cvt_ok;
}

template <class S>
int32_t boolean_to_text(S value, int32_t w, int32_t flags, char *field, uint32_t ext_bits) {
    if (w == 0) return cvt_ok;
    if (w < 0) return cvt_bad_width;
    if (flags < 0) return cvt_bad_flags;
    const bool odd = (value & 1) != 0;
    if (flags & letter_form) {
        const bool truth = odd || ((ext_bits & xo::nonzero_true) && value != 0);
        return put_char(truth ? 'T' : 'F', w, field);
    }
    if (flags & word_form) return value != 0 ? put_word("TRUE", 4, w, field) : put_word("FALSE", 5, w, field);
    if (flags != 0) return cvt_ok;
    return put_char(odd ? '0' : '1', w, field);
}

template <class S>
int32_t text_to_boolean(const char *text, int32_t len, int32_t flags, S *result) {
    static_assert(std::is_signed_v<S>);
    *result = 0;
    if (len == 0) return cvt_ok;
    if (len < 0) return cvt_bad_width;
    if (flags < 0) return cvt_bad_flags;

    int32_t i = 0;
    while (i < len && text[i] == ' ') ++i;
    if (flags == 0) {
        if (i == len) return cvt_not_a_number;
        if (text[i] == '0') *result = 1;
        else if (text[i] != '1') return cvt_not_a_number;
        return cvt_ok;
    }
    if (!(flags & (letter_form | word_form))) return cvt_ok;
    if (i == len) return cvt_ok;   // a blank field is false

    char c = fold(text[i]);
    if (c == '.' && i + 1 < len) c = fold(text[i + 1]);
    if (c == 'T') *result = -1;
    else if (c != 'F') return cvt_not_a_number;
    return cvt_ok;
}

}  // namespace
}  // namespace kestle::cvt_int

using namespace kestle::cvt_int;

int32_t cvt_boolean_to_text(int32_t value, int32_t w, int32_t flags, char *field) {
    return boolean_to_text(value, w, flags, field, 0);
}

int32_t cvt_boolean_to_text_ex(int32_t value, int32_t w, int32_t flags, char *field,
                               extended_options ext) {
    return boolean_to_text(value, w, flags, field, ext.bits);
}

int32_t cvt_boolean64_to_text(int64_t value, int32_t w, int32_t flags, char *field) {
    return boolean_to_text(value, w, flags, field, 0);
}

int32_t cvt_text_to_boolean(const char *text, int32_t len, int32_t flags, int32_t *result) {
    return text_to_boolean(text, len, flags, result);
}

int32_t cvt_text_to_boolean64(const char *text, int32_t len, int32_t flags, int64_t *result) {
    return text_to_boolean(text, len, flags, result);
}
