// LEN, LEN_TRIM, TRIM, ADJUSTL and ADJUSTR, and the trimmed C string of a
// blank-padded text.  The result of TRIM and the ADJUST forms may be the
// argument itself.

#include "intrinsics/for_f90str.h"
#include "kestle/intrinsics.h"

using namespace kestle::str;

int64_t for_length(const char *, int32_t len) { return static_cast<int64_t>(length(len)); }

int64_t for_len_trim(const char *s, int32_t len) { return static_cast<int64_t>(trimmed_length(bytes(s), length(len))); }

int64_t for_trim(char *result, int64_t, const char *s, int32_t len) {
    const size_t n = trimmed_length(bytes(s), length(len));
    move_bytes(result, s, n);
    return static_cast<int64_t>(n);
}

void for_adjustl(char *result, int64_t, const char *s, int32_t len) {
    const size_t n = length(len);
    const size_t lead = first_nonblank(bytes(s), n);
    move_bytes(result, s + lead, n - lead);
    fill_bytes(result + (n - lead), blank, lead);
}

void for_adjustr(char *result, int64_t, const char *s, int32_t len) {
    const size_t n = length(len);
    const size_t kept = trimmed_length(bytes(s), n);
    move_bytes(result + (n - kept), s, kept);
    fill_bytes(result, blank, n - kept);
}

void for__trim(const char *s, int32_t len, char *result) {
    const size_t n = length(len);
    const size_t first = first_nonblank(bytes(s), n);
    const size_t end = first == n ? n : trimmed_length(bytes(s), n);
    move_bytes(result, s + first, end - first);
    result[end - first] = '\0';
}
