// Buffering of a new connection, the carriage control decided after the
// open, the list line width, the block and buffer sizes, the formatted ISB,
// the growing buffer and the record buffer itself.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/cvt_int.h"
#include "kestle/types/isb.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_open_attrs.h"
#include "units/unit_table.h"

namespace kestle::open_attrs {

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;

// Settles how a unit buffers its records and gives it the memory to do so. set_buffering reads the
// layout code and sets the buffering bits; set_carriage_after_open needs the open descriptor and
// adds terminator and control bytes to the record length; set_buffers comes last, because sizes
// and line width build on both results. The three meet in the unit's fields, above all lub_recl,
// lub_rec_overhead and lub_write_buffered. A nonzero return is a message number and ends the
// remaining steps of that function.
constexpr int64_t buffered_no = 1, buffered_yes = 2;
constexpr int32_t env_erroneous = -2;

constexpr int64_t default_buffer_unit = 8192;
constexpr int64_t dialect_blocksize = 1024;
constexpr int64_t dialect_blocksize_max = 2147483136;
constexpr int64_t block_round = 512;

constexpr int64_t virtual_recl_limit = 20480;
constexpr size_t virtual_recl_text_max = 100;   // with its NUL
constexpr int64_t virtual_recl_bytes = 68451041280LL;
constexpr char virtual_recl_message[] =
    "FOR_CONTROL_VIRTUAL_RECL must be defined as a number; zero turns off virtualization.";

void make_buffered(LUB &u, bool on) { u.lub_write_buffered = u.lub_buffered = on ? 1 : 0; }

bool is_stdout_unit(int64_t unit) { return unit == -2 || unit == -1 || unit == 6; }

int32_t read_threshold(LUB &u) {
    const char *text = getenv("FORT_BUFFERING_THRESHOLD");
    if (text == nullptr) return 0;
    // The cap keeps the length within the int32_t that the conversion takes.
    const size_t len = strnlen(text, INT32_MAX);
    int32_t v = 0;
    // A value such as 0 or -5 is an error, not a way to turn the threshold off.
    if (cvt_text_to_integer(text, static_cast<int32_t>(len), kestle::cvt_int::blanks_ignored, &v) != 0 || v < 1)
        return msg::threshold_syntax;
    u.lub_buffering_threshold = v;
    u.lub_threshold_given = 1;
    return 0;
}

// a * b, or -1 when it would not fit.
int64_t times(int64_t a, int64_t b) {
    int64_t p = 0;
    return __builtin_mul_overflow(a, b, &p) ? -1 : p;
}

// Rounds up to a multiple of 512: 1000 + 511 = 1511, which holds two whole blocks, giving 1024.
// Values too close to INT64_MAX return -1 instead of overflowing.
int64_t round_up_block(int64_t v) { return v > INT64_MAX - block_round ? -1 : (v + block_round - 1) / block_round * block_round; }

int32_t set_buffercount(open_arg_block &b, int64_t &count) {
    count = b.slot[oa::buffercount];
    if (count < 1) {
        if (for__l_buffercount == env_erroneous) return msg::buffercount_syntax;
        count = for__l_buffercount > 0 ? for__l_buffercount : 1;
    }
    b.slot[oa::buffercount] = count;
    return 0;
}

// The block size (written back into the block and kept by the unit) and the
// unit the buffer is counted in.
int32_t set_blocksize(LUB &u, open_arg_block &b, int64_t preferred_block, int64_t &buffer_unit) {
    const int64_t given = b.slot[oa::blocksize];
    int64_t size = 0;
    if (u.lub_nuf_rules) {
        // The cap is itself a multiple of 512, so rounding a capped value cannot push it past the
        // maximum or return -1; 3000 becomes 3072.
        size = given >= 1 ? round_up_block(given < dialect_blocksize_max ? given : dialect_blocksize_max)
                          : dialect_blocksize;
        buffer_unit = given >= 1 ? size : default_buffer_unit;
    } else if (given >= 1) {
        size = round_up_block(given);
        if (size < 0) return msg::insufficient_vm;
        buffer_unit = size;
    } else if (for__l_blocksize == env_erroneous) {
        return msg::blocksize_syntax;
    } else if (for__l_blocksize > 0) {
        size = buffer_unit = for__l_blocksize;
    } else {
        // The file's preferred size can raise the recorded block size, but the buffer is still
        // counted in units of 8192 bytes.
        size = preferred_block > default_blocksize ? preferred_block : default_blocksize;
        buffer_unit = default_buffer_unit;
    }
    b.slot[oa::blocksize] = size;
    u.lub_blocksize = size;
    return 0;
}

// The bytes of the record buffer; -1 when they cannot be counted.
int64_t buffer_size(LUB &u, int64_t count, int64_t buffer_unit) {
    const int64_t recl = u.lub_recl;
    int64_t size = 0;
    if (!u.lub_access_direct) {
        const int64_t units = times(count, buffer_unit);
        if (units < 0) return -1;
        // One record plus 4 bytes has to fit: with a single unit of 8192, a record length of 9000
        // gives 9004.
        size = units > recl + 4 ? units : recl + 4;
    } else {
        // Overrides what set_buffering chose, so it must come before the test of
        // lub_write_buffered below.
        if (u.lub_nuf_rules) make_buffered(u, false);
        if (u.lub_write_buffered) {
            // Whole records per unit: 8192 / 100 * 100 = 8100, so a count of two makes 16200
            // bytes. A record longer than the unit takes the place of the unit, and the recl > 0
            // test keeps zero out of the division.
            const int64_t per_unit = recl > 0 && buffer_unit >= recl ? buffer_unit / recl * recl : recl;
            size = times(count, per_unit);
        } else {
            size = recl;
        }
    }
    // With the 9004 bytes of a 9000-byte record, the size is below 9000 + 8, so a segmented record
    // gets 9012. The size >= 0 test keeps the -1 of a failed product from being turned into a
    // valid size.
    if (size >= 0 && u.lub_unformatted && u.lub_rectype == rt_segmented && size < recl + 8) size += 8;
    return size;
}

int32_t set_fmt_isb(LUB &u) {
    // A block left from an earlier statement on the unconnected unit goes first.
    kestle::units::free_fmt_isb(u);
    void *block = nullptr;
    if (for__get_vm(kestle::isb::block_size, 0, &block) != 0) return msg::insufficient_vm;
    memset(block, 0, kestle::isb::block_size);
    auto *isb = static_cast<ISB *>(block);
    isb->isb_a_lub = &u;
    // One block serves as the formatted and the list-directed ISB.
    u.lub_a_fmt_isb = isb;
    u.lub_a_ldir_isb = static_cast<ldir_isb *>(block);
    return 0;
}

// The growing-buffer limit of FOR_CONTROL_VIRTUAL_RECL: 0 turns it off.
int64_t virtual_recl_limit_of_env() {
    const char *text = getenv("FOR_CONTROL_VIRTUAL_RECL");
    if (text == nullptr) return virtual_recl_limit;
    long long v = 0;
    // Text of 100 characters or more, or without a leading number, prints the message and keeps
    // the default; unlike a bad threshold it does not fail the OPEN.
    if (strnlen(text, virtual_recl_text_max) < virtual_recl_text_max && sscanf(text, "%lld", &v) == 1) return v;
    puts(virtual_recl_message);
    return virtual_recl_limit;
}

void set_growing_buffer(LUB &u) {
    int64_t limit = virtual_recl_limit_of_env();
    if (limit == 0 || u.lub_unit == kestle::unit::internal || u.lub_unit == kestle::unit::child_internal) return;
    if (limit < u.lub_line_width) limit = u.lub_line_width;
    if (u.lub_recl <= limit || u.lub_rectype == rt_fixed || u.lub_rectype == rt_segmented) return;
    u.lub_virtual_recl = 1;
    if (u.lub_recl_bytes == 0) u.lub_recl_bytes = virtual_recl_bytes;
    // Example: record length 2048, overhead 0, line width 80 and a limit of 500 give a record
    // length of 500, and a buffer of 8192 shrinks to 500 as well.
    u.lub_recl = u.lub_rec_overhead + limit;
    if (u.lub_buf_size > limit) u.lub_buf_size = u.lub_recl;
}

int32_t set_record_buffer(LUB &u) {
    if (u.lub_buf_size > INT64_MAX - guard_bytes) return msg::insufficient_vm;
    void *block = nullptr;
    if (for__get_vm(u.lub_buf_size + guard_bytes, 0, &block) != 0) return msg::insufficient_vm;
    char *buf = static_cast<char *>(block);
    write_guard(buf, u.lub_buf_size);
    u.lub_a_buf = u.lub_a_cur = u.lub_a_data_end = buf;
    // The limit lies one record length in, not at the end of the buffer, which may hold several
    // records.
    u.lub_a_buf_limit = buf + u.lub_recl;
    return 0;
}

}  // namespace

int32_t check_buffered_value(const open_arg_block &b) {
    const int64_t v = b.slot[oa::buffered];
    return v == 0 || v == buffered_no || v == buffered_yes ? 0 : msg::invalid_argument;
}

int32_t set_buffering(LUB &u, const open_arg_block &b) {
    const bool terminal = u.lub_layout == layout_terminal;
    switch (b.slot[oa::buffered]) {
    case buffered_no:
        make_buffered(u, false);
        break;
    case 0:
        make_buffered(u, !terminal && (u.lub_opt33 || for_check_env_name("FORT_BUFFERED")));
        break;
    case buffered_yes:
        make_buffered(u, !terminal);
        break;
    default:
        return msg::invalid_argument;
    }
    // An unbuffered unit skips the variable, so a malformed threshold cannot fail its OPEN.
    if (u.lub_buffered) {
        if (const int32_t r = read_threshold(u)) return r;
    }
    // Standard output may keep finished records, without the file position
    // following the buffer.
    if (terminal && is_stdout_unit(u.lub_unit) && (u.lub_opt41 || for_check_env_name("FORT_BUFFER_STDOUT")))
        u.lub_write_buffered = 1;
    return 0;
}

void set_carriage_after_open(LUB &u) {
    if (u.lub_carriage == cc_undecided) {
        const bool tty_formatted = u.lub_formatted && isatty(u.lub_fd);
        if (u.lub_rectype == rt_fixed)
            u.lub_carriage = u.lub_nuf_rules && u.lub_access_direct && u.lub_formatted ? cc_list : cc_none;
        else if (is_stdout_unit(u.lub_unit) && u.lub_cc_option != 0)
            u.lub_carriage = u.lub_cc_option;
        else if (u.lub_nuf_rules)
            u.lub_carriage = u.lub_layout == layout_terminal || tty_formatted ? cc_fortran : cc_list;
        else
            u.lub_carriage = tty_formatted && u.lub_endfile_record ? cc_fortran : cc_list;
    }
    int64_t grow = 0;
    // frame_recl counts terminators for cc_none, so the other controls get theirs here. FORTRAN
    // adds 1 + 5 = 6: a default length of 133 becomes 139.
    if (u.lub_carriage != cc_none && u.lub_rectype != rt_fixed) {
        grow += 1;   // the terminator
        // The room formatted output keeps before a FORTRAN record's data.
        if (u.lub_carriage == cc_fortran) grow += 5;
    }
    if (u.lub_endfile_record && u.lub_access_direct && u.lub_organization == org_relative) grow += 1;
    // The CR LF that ends the dialect's direct formatted records.
    if (u.lub_nuf_rules && u.lub_access_direct && u.lub_formatted) grow += 2;
    // Both grow by the same amount, so the room left for data stays the same.
    u.lub_recl += grow;
    u.lub_rec_overhead = static_cast<uint8_t>(u.lub_rec_overhead + grow);
}

int32_t set_buffers(LUB &u, open_arg_block &b, int64_t preferred_block) {
    if (for_check_env_name("FORT_FMT_NO_WRAP_MARGIN")) u.lub_no_wrap = 1;
    if (!u.lub_recl_default) u.lub_line_width = u.lub_recl;
    else if (u.lub_carriage == cc_fortran) u.lub_line_width = u.lub_rectype == rt_fixed ? 81 : 85;
    else u.lub_line_width = 80;
    if (u.lub_recl_default && u.lub_nuf_rules) u.lub_line_width -= 1;

    int64_t count = 0, buffer_unit = 0;
    if (const int32_t r = set_buffercount(b, count)) return r;
    if (const int32_t r = set_blocksize(u, b, preferred_block, buffer_unit)) return r;
    u.lub_buf_size = buffer_size(u, count, buffer_unit);
    if (u.lub_buf_size < 0) return msg::insufficient_vm;

    if (u.lub_formatted) {
        if (const int32_t r = set_fmt_isb(u)) return r;
        if (u.lub_layout != layout_terminal && b.slot[oa::recordtype] == 0) {
            if (const int32_t r = for__set_terminator_option(&u)) return r;
        }
    }
    // Has to run between the size computation and the allocation: it may shorten lub_recl and
    // lub_buf_size, which set_record_buffer uses.
    set_growing_buffer(u);
    return set_record_buffer(u);
}

}  // namespace kestle::open_attrs
