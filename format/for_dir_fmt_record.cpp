// The records of the formatted direct-access statements: the fixed-length
// record image built in the buffer and handed to the record layer on
// output, the record of a record number read and entered on input, and the
// associated variable at the end of both.

#include <cstring>

#include "format/fmt_direct.h"
#include "format/fmt_output.h"
#include "kestle/records.h"
#include "records/direct.h"

namespace kestle::fmt_dir {
namespace {

constexpr uint8_t cc_fortran = 1;
constexpr uint8_t organization_indexed = 3;
// The CR LF that ends a formatted direct record in the dialect.
constexpr int64_t dialect_terminator = 2;

bool dialect_records(const LUB &u) { return u.lub_nuf_rules && u.lub_formatted && u.lub_access_direct; }

void limit_data(LUB &u, char *record) {
    u.lub_a_buf_limit = record + u.lub_recl - (dialect_records(u) ? dialect_terminator : 0);
}

// A $ asks a FORTRAN record's carriage-control character, its first data
// byte, to leave the line open.
void dollar_fixup(LUB &u, char *record) {
    if (u.lub_cc_pending && !u.lub_nuf_rules && u.lub_carriage == cc_fortran) {
        char &c = record[direct::marker_records(u) ? 1 : 0];
        if (c == ' ') c = '$';
        else if (c == '+') c = '\0';
    }
    u.lub_cc_pending = 0;
}

}  // namespace

void begin_output_record(LUB &u) {
    if (u.lub_a_rec_start == nullptr) u.lub_a_rec_start = u.lub_a_buf;
    char *const record = u.lub_a_rec_start;
    memset(record, ' ', static_cast<size_t>(u.lub_recl));
    direct::begin_record(u);
    limit_data(u, record);
    u.lub_a_line_start = u.lub_a_rec_end = u.lub_a_cur;
}

int32_t end_output_record(LUB &u, bool another) {
    dollar_fixup(u, fmt_out::record_start(u));
    // Positions passed over to the right add nothing to the record.
    u.lub_a_cur = u.lub_a_rec_end;
    const int32_t r = for__put_d(&u);
    // The held record this statement rebuilt has been replaced, or written.
    direct::drop_last_held(u);
    if (r != 0) return fmt_out::fail(u, r);
    u.lub_no_record = 0;
    ++u.lub_recnum;
    if (another) {
        begin_output_record(u);
        u.lub_zero_len_item = 0;
    }
    return 0;
}

int32_t end_output_records(LUB &u) {
    const bool empty_record_in_hand = u.lub_final_suppressed != 0;
    u.lub_final_suppressed = 0;
    if (u.lub_child_depth > 0) return 0;
    if (!empty_record_in_hand)
        if (const int32_t r = end_output_record(u, false)) return r;
    if (const int32_t r = direct::store_associated_variable(u)) return fmt_out::fail(u, r);
    return 0;
}

int32_t read_record(LUB &u) {
    // An INDEXED unit reads on in its file; its record limit is the reader's.
    if (u.lub_organization == organization_indexed) {
        if (const int32_t r = for__get_s(&u, nullptr, nullptr)) return r;
        ++u.lub_recnum;
        u.lub_no_record = 0;
        u.lub_a_line_start = u.lub_a_rec_end = u.lub_a_cur;
        return 0;
    }
    if (const int32_t r = for__get_d(&u)) return r;
    ++u.lub_recnum;
    u.lub_no_record = 0;
    // The record layer marks the start of the record it served.
    char *const record = u.lub_a_next_rec != nullptr ? u.lub_a_next_rec : u.lub_a_buf;
    u.lub_a_cur = record + (direct::marker_records(u) ? 1 : 0);
    u.lub_a_line_start = u.lub_a_rec_end = u.lub_a_cur;
    limit_data(u, record);
    return 0;
}

}  // namespace kestle::fmt_dir
