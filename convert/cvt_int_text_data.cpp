// Raw data to and from B, O and Z text: any item's bytes, little-endian,
// read or written as one long bit string in radix 2, 8 or 16.  Items can be
// long character strings, so nothing here assumes the bytes fit a word.

#include <algorithm>
#include <bit>

#include "convert/cvt_int_text.h"

namespace kestle::cvt_int {
namespace {

// The b bits starting at bit pos of the first nbytes bytes (bits beyond them
// read as zero).
unsigned bits_at(const uint8_t *bytes, int64_t nbytes, int64_t pos, unsigned b) {
    const int64_t i = pos >> 3;
    const unsigned shift = static_cast<unsigned>(pos & 7);
    unsigned v = bytes[i] >> shift;
    if (shift + b > 8 && i + 1 < nbytes) v |= static_cast<unsigned>(bytes[i + 1]) << (8 - shift);
    return v & ((1u << b) - 1);
}

int32_t data_to_text(const void *data, int32_t w, int32_t nbytes, int32_t radix, int32_t m,
                     char *field) {
    if (w == 0) return cvt_ok;
    if (w < 0 || m < 0 || nbytes < 1) return cvt_bad_width;
    if (radix < 2 || radix > 16) return cvt_bad_radix;
    const unsigned b = bits_per_digit(radix);
    if (b == 0) return cvt_field_narrow;   // a radix of the right range with no raw form: nothing written

    const auto *bytes = static_cast<const uint8_t *>(data);
    int64_t significant = nbytes;
    while (significant > 0 && bytes[significant - 1] == 0) --significant;
    const int64_t nbits =
        significant == 0 ? 0 : (significant - 1) * 8 + std::bit_width(bytes[significant - 1]);
    // Only digits up to the highest non-zero one are shown; a zero digit that
    // does not fit is no overflow.
    const int64_t ndigits = (nbits + b - 1) / b;
    if (ndigits > w) return field_too_narrow(field, w);

    char *p = field + w;
    for (int64_t k = 0; k < ndigits; ++k) *--p = digit_chars[bits_at(bytes, significant, k * b, b)];
    // Zeros up to m digits, but never beyond the field's left end.
    const int64_t zeros = std::min<int64_t>(std::max<int64_t>(m - ndigits, 0), p - field);
    p -= zeros;
    fill(p, zeros, '0');
    fill(field, p - field, ' ');
    return cvt_ok;
}

// True when the field holds only blanks (and tabs under option 1).  Looks at
// nothing past the field's end.  A tab without option 1 is a bad character.
int32_t blank_field(const char *text, int32_t len, uint32_t options, bool &blank) {
    blank = false;
    for (int32_t i = 0; i < len; ++i) {
        if (text[i] == ' ' || (text[i] == '\t' && (options & skip_tabs))) continue;
        return text[i] == '\t' ? cvt_bad_char : cvt_ok;
    }
    blank = true;
    return cvt_ok;
}

// Collects digits from the right end of the field, least significant first,
// and hands out each completed byte.
class byte_sink {
public:
    byte_sink(uint8_t *dest, int32_t nbytes) : dest_(dest), nbytes_(nbytes) {}

    int32_t add_digit(unsigned value, unsigned b) {
        acc_ |= value << nbits_;
        nbits_ += b;
        if (nbits_ < 8) return cvt_ok;
        const int32_t status = emit(static_cast<uint8_t>(acc_));
        acc_ >>= 8;
        nbits_ -= 8;
        return status;
    }
    int32_t finish() { return nbits_ > 0 ? emit(static_cast<uint8_t>(acc_)) : cvt_ok; }

private:
    // A byte beyond the destination may only be a zero one.
    int32_t emit(uint8_t byte) {
        if (next_ < nbytes_) dest_[next_] = byte;
        else if (byte != 0) return cvt_overflow;
        ++next_;
        return cvt_ok;
    }

    uint8_t *dest_;
    int64_t nbytes_;
    int64_t next_ = 0;
    unsigned acc_ = 0;
    unsigned nbits_ = 0;
};

int32_t text_to_data(const char *text, int32_t len, int32_t nbytes, int32_t radix, uint32_t options,
                     void *result) {
    // A negative size has no destination to clear.
    if (nbytes < 0) return cvt_bad_width;
    auto *dest = static_cast<uint8_t *>(result);
    if (nbytes > 0) memset(dest, 0, static_cast<size_t>(nbytes));
    if (len == 0) return cvt_ok;
    if (len < 0) return cvt_bad_width;
    if (options > data_options_max) return cvt_bad_flags;
    const unsigned b = bits_per_digit(radix);
    if (b == 0) return cvt_bad_radix;

    bool blank;
    if (const int32_t status = blank_field(text, len, options, blank); status != cvt_ok || blank)
        return status;

    byte_sink sink(dest, nbytes);
    for (int32_t i = len - 1; i >= 0; --i) {
        const classified c = classify(static_cast<unsigned char>(text[i]), options, 1u << b);
        if (c.kind == char_kind::skip) continue;
        if (c.kind == char_kind::bad) return cvt_bad_char;
        if (const int32_t status = sink.add_digit(c.value, b); status != cvt_ok) return status;
    }
    return sink.finish();
}

}  // namespace
}  // namespace kestle::cvt_int

using namespace kestle::cvt_int;

int32_t cvt_data_to_text(const void *data, int32_t w, int32_t nbytes, int32_t radix, int32_t m,
                         char *field) {
    return data_to_text(data, w, nbytes, radix, m, field);
}

int32_t cvt_data64_to_text(const void *data, int32_t w, int32_t nbytes, int32_t radix, int32_t m,
                           char *field) {
    return data_to_text(data, w, nbytes, radix, m, field);
}

int32_t cvt_text_to_data(const char *text, int32_t len, int32_t nbytes, int32_t radix,
                         uint32_t options, void *result) {
    return text_to_data(text, len, nbytes, radix, options, result);
}

int32_t cvt_text_to_data64(const char *text, int32_t len, int32_t nbytes, int32_t radix,
                           uint32_t options, void *result) {
    return text_to_data(text, len, nbytes, radix, options, result);
}
