// Where the bytes of an unformatted sequential record come from: the
// buffer, then the record's next segment, subrecord or stream block; the
// file itself for long records; and the rest of a record passed over by
// its framing at the end of the statement.

#include "kestle/records.h"
#include "kestle/types/messages.h"
#include "records/rseq.h"

namespace kestle::rseq {

int32_t enter_first_segment(LUB &u) {
    if (!first_segment(segment_control(u.lub_a_cur))) return segmented_format;
    u.lub_a_cur += 2;
    return 0;
}

namespace {

using namespace kestle::records;

// The record goes on after the bytes in the buffer: its next segment or
// subrecord, or the stream's next block, read by the input layer; a stream
// piece at least the buffer's size long is read straight into its place.
// 0 or a message number (67 when the record holds no more).
int32_t continue_record(LUB &u, char *&dest, int64_t &want) {
    bool straight = false;
    if (u.lub_rectype == rt_segmented) {
        if (last_segment(segment_control(u.lub_a_line_start))) return msg::too_much_data;
    } else if (u.lub_layout == layout_subrecords && u.lub_subrec_continued) {
        // the next subrecord
    } else if (u.lub_rectype == rt_stream) {
        if (want >= u.lub_buf_size) {
            u.lub_a_direct_target = dest;
            u.lub_direct_len = want;
            straight = true;
        }
    } else {
        return msg::too_much_data;
    }
    const int32_t r = for__get_s(&u, nullptr, nullptr);
    u.lub_a_direct_target = nullptr;
    if (r != 0) {
        // A stream READ that fails stops where the file stopped it.
        if (u.lub_rectype == rt_stream) u.lub_file_pos = file_offset(u, u.lub_a_cur);
        return r;
    }
    u.lub_a_line_start = u.lub_a_cur;
    if (straight) {
        dest += u.lub_last_read;
        want -= u.lub_last_read;
    }
    if (u.lub_rectype == rt_segmented) u.lub_a_cur += 2;
    return 0;
}

}  // namespace

int32_t take_across(LUB &u, char *dest, int64_t n) {
    int64_t have = in_buffer(u);
    int64_t want = n;
    while (have < want) {
        copy_out(u, dest, have, 0);
        dest += have;
        want -= have;
        if (const int32_t r = continue_record(u, dest, want)) return r;
        // A later subrecord too long for the buffer is read piecewise.
        if (u.lub_long_record) return take_long(u, dest, want);
        have = in_buffer(u);
    }
    copy_out(u, dest, want, 0);
    u.lub_rec_left -= want;
    return 0;
}

int32_t take_long(LUB &u, char *dest, int64_t n) {
    if (n <= 0 || !u.lub_long_record) return 0;
    if (u.lub_rec_left < 0 && u.lub_subrec_continued) u.lub_rec_left = -u.lub_rec_left;
    int64_t have = in_buffer(u);
    if (u.lub_threshold_given && have == 0) {
        u.lub_buffer_bypassed = 1;
        if (n >= u.lub_buffering_threshold) return for__get_su_fields(&u, dest, n);
        if (const int32_t r = for__get_more_fields(&u)) return r;
        have = in_buffer(u);
    }
    const int64_t left = u.lub_rec_left < 0 ? -u.lub_rec_left : u.lub_rec_left;
    if (have > left) have = left;
    const int64_t k = have < n ? have : n;
    copy_out(u, dest, k, 0);
    u.lub_rec_left = left - k;
    u.lub_readahead = u.lub_readahead > k ? u.lub_readahead - k : 0;
    if (u.lub_rec_left > 0 && u.lub_subrec_continued) u.lub_rec_left = -u.lub_rec_left;
    if (k == n) return 0;
    const int32_t r = for__get_su_fields(&u, dest + k, n - k);
    if (u.lub_threshold_given) u.lub_buffer_bypassed = 1;
    return r;
}

int32_t skip_record_rest(LUB &u, bool skip_done) {
    if (u.lub_rectype == rt_segmented) {
        uint16_t control = segment_control(u.lub_a_line_start);
        while (!last_segment(control)) {
            if (const int32_t r = for__get_s(&u, nullptr, nullptr)) return r;
            u.lub_a_line_start = u.lub_a_cur;
            control = segment_control(u.lub_a_cur);
        }
        return 0;
    }
    if (u.lub_layout == layout_blocked) {
        if (u.lub_rec_delivered || skip_done) return 0;
        int64_t remaining = 0;
        char *dest = nullptr;
        int32_t skip = 0, disposition = 0, message = 0, iostat = 0;
        return for__read_ufseq(&u, &remaining, &dest, &skip, 0, 0, tc_end_stmt, &disposition, &message, &iostat);
    }
    if (u.lub_long_record) {
        u.lub_long_record = 0;
        return for__get_su_fields(&u, nullptr, 0);
    }
    // A record of the buffered subrecords reads its further subrecords to
    // reach the next record.
    while (u.lub_layout == layout_subrecords && u.lub_subrec_continued &&
           (u.lub_rectype == rt_variable || u.lub_rectype == rt_subrecords)) {
        if (const int32_t r = for__get_s(&u, nullptr, nullptr)) return r == msg::eof_during_read ? msg::read_error : r;
        if (u.lub_long_record) {
            u.lub_long_record = 0;
            return for__get_su_fields(&u, nullptr, 0);
        }
    }
    return 0;
}

}  // namespace kestle::rseq
