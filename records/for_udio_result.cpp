// The child procedure's IOSTAT and IOMSG turned into the parent
// statement's result.
//
// A child written in Fortran blank-pads its IOMSG buffer and ends it with no
// NUL: every read of the library's 200-byte buffer stops at its end, and the
// message is the text before a NUL less its trailing blanks.

#include <cstring>

#include "kestle/core.h"
#include "kestle/types/messages.h"
#include "records/io_frame.h"
#include "records/udio.h"

namespace kestle::udio {

namespace {

// Message numbers of the checked child results.
constexpr int32_t iomsg_without_iostat = 255;
constexpr int32_t negative_iostat = 272;
constexpr int32_t iostat_without_iomsg = 273;

int32_t fail(LUB &u, int32_t number) { return for__stmt_error(&u, 1, number, number); }

// The child's message into the unit's IOMSG variable, blank-padded to its length.
void copy_message(LUB &u, const char *text, int64_t n) {
    const int64_t room = u.lub_iomsg_len;
    const int64_t k = n < room ? n : room;
    memcpy(u.lub_a_iomsg, text, static_cast<size_t>(k));
    memset(u.lub_a_iomsg + k, ' ', static_cast<size_t>(room - k));
}

}  // namespace

int32_t child_result(LUB &u, const child_outcome &c) {
    const int32_t s = c.iostat;
    const bool m = c.iomsg_set;
    const bool check = c.checked && u.lub_child_check;
    if (s == 0) {
        if (m && check) return fail(u, iomsg_without_iostat);
        u.lub_child_iomsg = 0;
        return 0;
    }
    if (check && s < -2) return fail(u, negative_iostat);
    if (check && !m) return fail(u, iostat_without_iomsg);

    char *allocated = nullptr;
    if (m && c.buffer != nullptr) {
        const int64_t n = message_length(c.buffer, iomsg_size);
        if (u.lub_a_iomsg == nullptr || u.lub_iomsg_len <= 0) {
            // A variable of the library carries the text to the status
            // return; it ends in a NUL after its last character.
            void *mem = nullptr;
            if (for__get_vm(n + 1, 0, &mem) != 0) return fail(u, msg::insufficient_vm);
            allocated = static_cast<char *>(mem);
            allocated[n] = '\0';
            u.lub_a_iomsg = allocated;
            u.lub_iomsg_len = n;
        }
        copy_message(u, c.buffer, n);
        u.lub_child_error = 1;
        u.lub_child_iomsg = 1;
    }
    // Releasing an internal file's own unit frees it.
    const bool unit_goes = u.lub_unit == unit::internal && u.lub_child_depth == 0;
    // An asynchronous worker's error is delivered later, by WAIT.
    const bool delivered_now = u.lub_a_aio_ctl == nullptr;
    const int32_t r = for__stmt_error(&u, 1, msg::udio_error, s);
    if (!unit_goes && delivered_now) {
        // The child's text belonged to this statement's IOMSG=: a later
        // statement's own error fills its variable again.
        u.lub_child_iomsg = 0;
        if (allocated != nullptr && u.lub_a_iomsg == allocated) {
            u.lub_a_iomsg = nullptr;
            u.lub_iomsg_len = 0;
        }
    }
    for__free_vm(allocated);
    return r;
}

}  // namespace kestle::udio
