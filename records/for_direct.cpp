// The direct-access record image, the held records of a buffered unit and
// the kept copy of the last one, and the associated variable.

#include <cerrno>
#include <cstring>

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/direct.h"
#include "records/record_layer.h"

namespace kestle::direct {

using namespace kestle::records;

namespace {

// lub_pending_dpos holds the kept copy of a held record while a statement
// rebuilds it: [0] the unit's record number before the move (0: no copy),
// [1] the copy's offset from the buffer start; the rebuilt record lies RECL
// bytes before the copy.  Offsets survive a moved buffer.
int64_t &kept_recnum(LUB &u) { return u.lub_pending_dpos[0]; }
int64_t &kept_at(LUB &u) { return u.lub_pending_dpos[1]; }

}  // namespace

int32_t begin_statement(for_stmt &s, va_list ap, const for_stmt_entry &e) {
    frame::take_key_list(s, ap);
    return for__stmt_begin(&s, &e);
}

void begin_record(LUB &u) {
    if (u.lub_a_rec_start == nullptr) u.lub_a_rec_start = u.lub_a_buf;
    char *const s = u.lub_a_rec_start;
    u.lub_a_cur = s;
    if (marker_records(u)) *u.lub_a_cur++ = record_marker;
    u.lub_a_buf_limit = s + u.lub_recl;
}

int32_t write_held(LUB &u) {
    drop_last_held(u);
    if (!u.lub_output_pending) return 0;
    if (for__write_output(&u, nullptr, 0) == -1) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    return 0;
}

int32_t settle_held(LUB &u, int64_t rec) {
    if (!u.lub_output_pending) return 0;
    if (rec == u.lub_recnum - 1 && move_onto_last_held(u)) return 0;
    if (rec == u.lub_recnum) return 0;
    return write_held(u);
}

bool move_onto_last_held(LUB &u) {
    const int64_t recl = u.lub_recl;
    char *const s = record_start(u);
    if (s - u.lub_a_buf < recl || s + recl > buffer_end(u)) return false;
    memcpy(s, s - recl, static_cast<size_t>(recl));
    kept_recnum(u) = u.lub_recnum;
    kept_at(u) = s - u.lub_a_buf;
    u.lub_a_rec_start = s - recl;
    return true;
}

void restore_last_held(LUB &u) {
    if (kept_recnum(u) == 0) return;
    const int64_t recl = u.lub_recl;
    char *const copy = u.lub_a_buf + kept_at(u);
    memcpy(copy - recl, copy, static_cast<size_t>(recl));
    u.lub_a_rec_start = u.lub_a_cur = copy;
    u.lub_a_buf_limit = copy + recl;
    u.lub_recnum = kept_recnum(u);
    drop_last_held(u);
}

int32_t store_associated_variable(LUB &u) {
    void *const v = u.lub_a_assoc_var;
    if (v == nullptr) return 0;
    const int64_t n = u.lub_recnum;
    switch (u.lub_assoc_var_type) {
    case tc_int1: case tc_uint1: case tc_log1: {
        const auto b = static_cast<int8_t>(n);
        memcpy(v, &b, 1);
        return 0;
    }
    case tc_int2: case tc_uint2: case tc_log2: {
        const auto h = static_cast<int16_t>(n);
        memcpy(v, &h, 2);
        return 0;
    }
    case tc_int4: case tc_uint4: case tc_log4: case tc_log4b: {
        const auto w = static_cast<int32_t>(n);
        memcpy(v, &w, 4);
        return 0;
    }
    case tc_int8: case tc_uint8: case tc_log8:
        memcpy(v, &n, 8);
        return 0;
    default:
        return msg::invalid_argument;
    }
}

}  // namespace kestle::direct
