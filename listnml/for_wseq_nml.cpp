// The statement entries of namelist WRITE: WRITE (u, NML=G) and WRITE
// (string, NML=G).  One call writes the whole group: the group marker and
// name, each object as NAME = values, and the end marker.
//
// Standard-semantics mode (control_flags bit 18) writes &G ... /, names
// derived-type components through the prefix buffer of the unit and
// delimits character values by the unit's DELIM; the f77rtl mode writes
// $G ... $END and delimits by apostrophes.  On an external unit the group
// name, each object and the end marker have records of their own:
//
//    &G
//    N       = 2*1,           2,
//    X       =  0.5000000
//    /
//
// An internal file is written in a work copy, which goes back over the
// variable at the end (also when the statement fails, so that the file
// holds what fitted).

#include <cstdarg>
#include <cstring>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/for_wseq_nml.h"
#include "listnml/ldir_write.h"
#include "records/io_frame.h"
#include "records/record_layer.h"

namespace {

using namespace kestle;
using namespace kestle::nml;

constexpr char encode_file_name[] = "NML ENCODE";
constexpr char internal_file_name[] = "Internal NML Write";

int32_t fail(nml_out &o, int32_t n, int32_t iostat) {
    release_buffers(o);
    return for__stmt_error(o.u, 1, n, iostat);
}
int32_t fail(nml_out &o, int32_t n) { return fail(o, n, n); }

// 47 a unit connected for reading only; 259 direct access and 257 a unit
// not formatted, both with the IOSTAT value 31 (a child statement works in
// its parent's connection).
int32_t check_connection(const nml_out &o, int32_t *iostat) {
    const LUB &u = *o.u;
    int32_t n = 0;
    if (u.lub_action_read) n = msg::write_readonly;
    else if (!o.child && u.lub_access_direct) n = msg::sequential_on_direct;
    else if (!o.child && !u.lub_formatted) n = msg::formatted_on_unformatted;
    *iostat = n == msg::write_readonly ? n : msg::mixed_access_iostat;
    return n;
}

// The internal file, the first item of the descriptor: a work copy of the
// variable becomes the unit's buffer, its elements the records (one record
// for a scalar; an ENCODE buffer of type code 5 is one record of its whole
// length).
int32_t take_internal_file(nml_out &o, cursor &c) {
    LUB &u = *o.u;
    dsc_itm_info file{};
    dsc_dims dims;
    if (const int32_t r = for__desc_ret_item(&c.items, &c.args, &file, &dims)) return r;
    if (file.type == tc_end_stmt || file.type == tc_end_call || file.type == tc_no_data ||
        file.type == tc_dt_open || file.type == tc_dt_close)
        return msg::invalid_argument;
    const bool encode = file.type == tc_int1;
    const int64_t total = file.byte_len > 0 ? file.byte_len : 0;
    const int64_t recl = encode ? total : (file.elem_size > 0 ? file.elem_size : 0);
    const bool elements = !encode && (dims.pass_class == pc_run_elem_len || dims.pass_class == pc_bounds_elem_len);
    int64_t records = recl > 0 ? (elements ? total / recl : 1) : 0;
    if (recl > total) records = 0;
    u.lub_a_file_name = encode ? encode_file_name : internal_file_name;
    o.var = static_cast<char *>(file.addr);
    o.var_len = total;
    if (total > 0) {
        void *work = nullptr;
        if (for__get_vm(total, 0, &work) != 0) return msg::insufficient_vm;
        o.work = static_cast<char *>(work);
        memcpy(o.work, o.var, static_cast<size_t>(total));
    }
    u.lub_a_buf = u.lub_a_rec_start = u.lub_a_data_start = u.lub_a_line_start = u.lub_a_cur = o.work;
    u.lub_a_buf_limit = o.work + (records > 0 ? recl : 0);
    u.lub_recl = u.lub_line_width = u.lub_rec_stride = recl;
    u.lub_buf_size = u.lub_internal_size = total;
    u.lub_maxrec = records;
    u.lub_a_internal_start = o.var;
    u.lub_a_nml_work_var = o.var;
    return 0;
}

// The statement up to its first record: the unit, its checks, the
// converter's state and the record the group name goes into.
int32_t begin(nml_out &o, for_stmt &s, const for_stmt_entry *e, cursor &c) {
    LUB &u = *s.lub;
    o.child = u.lub_child_depth > 0;
    o.internal = u.lub_unit == unit::internal || u.lub_unit == unit::child_internal;
    if (s.unit == unit::internal) {
        // An internal file takes the statement's compile-time options every time.
        stamp_unit_options(u, s.flags, false);
        if (const int32_t r = take_internal_file(o, c)) return fail(o, r);
    } else if (const int32_t r = for__stmt_default_open(&s, e)) {
        return r;
    }
    if (!o.internal) {
        int32_t iostat = 0;
        if (const int32_t n = check_connection(o, &iostat)) return fail(o, n, iostat);
    }
    if (const int32_t r = ldir::take_state_block(u)) return fail(o, r);
    o.s = u.lub_a_ldir_isb;
    ldir::clear_state(*o.s, u);
    ldir::prepare_edit(o.edit, u, cf::has(s.flags, ldir::option_44));
    o.fields = ldir::fields_of(u);
    o.fortran = !o.internal && u.lub_carriage == records::cc_fortran;
    if (!o.child) {
        if (!o.internal && u.lub_access_stream) {
            if (const int32_t r = ldir::position_stream(u)) return fail(o, r);
        }
        if (const int32_t r = for__reset_buf(o, false)) return fail(o, r);
        return 0;
    }
    // A child statement goes on in its parent's record; on an external unit
    // the group begins a line of its own.
    set_line_end(o);
    mark_carry(o);
    if (!o.internal) {
        if (const int32_t r = room_for(o, 1)) return fail(o, r);
        put_char(o, '\n');
    }
    return 0;
}

// The group marker and name, on a record of their own on an external unit,
// followed by a blank on an internal file.
int32_t write_group_name(nml_out &o, cursor &c) {
    dsc_itm_info g;
    dsc_dims dims;
    if (const int32_t r = for__desc_ret_item(&c.items, &c.args, &g, &dims)) return r;
    if (g.type != tc_char) return msg::invalid_argument;
    const name_text name{static_cast<const char *>(g.addr), g.byte_len > 0 ? g.byte_len : 0};
    if (const int32_t r = room_for(o, name.len + 1)) return r == msg::too_many_records ? msg::output_overflows_record : r;
    put_char(o, o.std_mode ? '&' : '$');
    put_name(o, name);
    if (!o.internal) return for__reset_buf(o, true);
    if (const int32_t r = room_for(o, 1)) return r;
    put_char(o, ' ');
    mark_carry(o);
    return o.child ? for__reset_buf(o, true) : 0;
}

int32_t write_objects(nml_out &o, cursor &c) {
    for (;;) {
        dsc_itm_info name;
        dsc_dims dims;
        if (const int32_t r = for__desc_ret_item(&c.items, &c.args, &name, &dims)) return r;
        if (name.type == tc_end_stmt) return 0;
        if (name.type != tc_char) return msg::invalid_argument;
        const name_text text{static_cast<const char *>(name.addr), name.byte_len > 0 ? name.byte_len : 0};
        const int32_t r = for__proc_nlist_element(o, c, text, 0, false);
        if (r != 0 || o.ended) return r;
    }
}

// The end marker: a record of its own on an external unit (then written),
// after a blank on an internal file.
int32_t write_end(nml_out &o) {
    LUB &u = *o.u;
    const char *const marker = o.std_mode ? "/" : cf::has(o.flags, exact_case) ? "$end" : "$END";
    const int64_t len = o.std_mode ? 1 : 4;
    const bool blank = o.internal && u.lub_a_cur > u.lub_a_rec_start;
    if (!o.internal && !line_empty(o)) {
        if (const int32_t r = for__reset_buf(o, true)) return r;
    }
    if (const int32_t r = room_for(o, len + (blank ? 1 : 0))) return r;
    if (blank && u.lub_a_cur > u.lub_a_rec_start) put_char(o, ' ');
    put(o, marker, len);
    if (o.internal) return 0;
    if (const int32_t r = for__put_sf(&u)) return r;
    ++u.lub_recnum;
    u.lub_rec_partial = 0;
    return 0;
}

}  // namespace

int32_t for_write_seq_nml(io_block *blk, int32_t unit, uint64_t flags, const int8_t *group, const uint64_t *args,
                          ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    kestle::frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &kestle::frame::write_seq_nml;
    if (const int32_t r = for__stmt_acquire(&s, e)) return r;
    for__stmt_stamp(&s, e);
    if (const int32_t r = for__stmt_specifiers(&s, e)) return r;

    nml_out o{};
    o.u = s.lub;
    o.flags = flags;
    o.std_mode = cf::has(flags, cf::standard_semantics);
    o.exact = cf::has(flags, exact_case);
    o.names = cf::has(flags, names_only);
    cursor c{group, args};
    if (const int32_t r = begin(o, s, e, c)) return r;
    if (const int32_t r = write_group_name(o, c)) return fail(o, r);
    if (o.std_mode) {
        if (const int32_t r = take_prefix_buffer(o)) return fail(o, r);
    }
    const int32_t r = write_objects(o, c);
    if (o.ended) {
        release_buffers(o);
        return o.status;
    }
    if (r != 0) return fail(o, r);
    for__free_prefix_buffer(o);
    if (const int32_t w = write_end(o)) return fail(o, w);
    release_buffers(o);
    LUB &u = *o.u;
    if (const auto deferred = static_cast<int32_t>(o.s->ldir_error)) return for__stmt_error(&u, 1, deferred, deferred);
    return for__stmt_end(&u);
}

int32_t for_write_int_nml(io_block *blk, uint64_t flags, const int8_t *group, const uint64_t *args, ...) {
    if (!kestle::frame::has_key_list(flags)) return for_write_seq_nml(blk, kestle::unit::internal, flags, group, args);
    va_list ap;
    va_start(ap, args);
    const auto *key_desc = va_arg(ap, const uint8_t *);
    const auto *key_args = va_arg(ap, const uint64_t *);
    va_end(ap);
    return for_write_seq_nml(blk, kestle::unit::internal, flags, group, args, key_desc, key_args);
}
