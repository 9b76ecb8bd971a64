// The sign of an all-zero result, and the NaN and Infinity fields.  The
// field is already blank when these run.

#include "convert/cvt_real_field.h"

namespace kestle::real_field {
namespace {

// Right-justified, or at the start of a minimal-width field.
char *text_place(const Call &c, int64_t n) {
    return (c.flags & cvt_real::minimal_width) ? c.out : c.out + c.w - n;
}

int32_t special_stars(const Call &c) {
    *c.out_len = static_cast<int32_t>(c.w);
    return stars(c, c.w, c.etype ? cvt_record_overflow : cvt_field_narrow);
}

}  // namespace

// The class code to show: 1 a '+' under SP, -3 a '-', -1 no sign.  A true
// zero keeps its '-' by extended bit 2, a negative value printed as zeros by
// extended bit 64.
int32_t sign_to_print_for_zero(bool is_zero, int32_t class_code, bool ext64, bool ext2, bool sp) {
    if (class_code >= 0) return sp ? 1 : -1;
    return (is_zero ? ext2 : ext64) ? -3 : -1;
}

// A NaN never shows a sign.
int32_t nan_field(const Call &c, int64_t avail, const Digits &text) {
    const int64_t n = text.count;
    if (avail < n) return special_stars(c);
    memcpy(text_place(c, n), text.p, static_cast<size_t>(n));
    if (c.etype) *c.out_len = static_cast<int32_t>(n);
    return cvt_ok;
}

// "Infinity" when it fits (never in the E-type mode), else its first three
// letters; a sign for a negative value and under SP.
int32_t infinity_field(const Call &c, int64_t avail, const Digits &text) {
    const bool negative = text.cls < 0;
    const int64_t sign = negative || c.sp();
    int64_t n = text.count;
    if (c.etype || avail < n + sign) n = 3;
    if (avail < n + sign) return special_stars(c);
    char *p = text_place(c, n + sign);
    if (sign) *p++ = negative ? '-' : '+';
    memcpy(p, text.p, static_cast<size_t>(n));
    *c.out_len = static_cast<int32_t>(n + sign);
    return cvt_ok;
}

// The layout's status is the value's (10 or 12) even over asterisks, except
// where the E-type mode counts them as a record overflow.
int32_t special_field(const Call &c, int64_t avail, const Digits &text) {
    const int32_t r = text.status == cvt_nan ? nan_field(c, avail, text) : infinity_field(c, avail, text);
    return r == cvt_record_overflow ? r : text.status;
}

}  // namespace kestle::real_field
