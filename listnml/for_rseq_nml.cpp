// The statement entries of namelist READ: READ (u, NML=G) and READ
// (string, NML=G).  One call reads the input up to the group's end marker,
// assigning each `name = values` reference it meets to the named object:
//
//    &G  N = 3*1, X = 0.5  /       (standard-semantics mode)
//    $G  N = 3*1, X = 0.5  $END    (the f77rtl mode: column 1 of later records is not read)
//
// The driver runs the state machine nml_state_table over the lexer's
// tokens; a group of another name is passed over, so several groups may
// share a file.  A "?" or "=?" among the input writes the group (its names,
// or names and values) on the terminal, and the READ goes on.
//
// Every error after the unit is taken frees the statement's buffers and
// goes through the status return, which adds the record and column of the
// read position to the message; values assigned before it stay assigned.

#include <cstdarg>
#include <cstring>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/io_block.h"
#include "kestle/types/messages.h"
#include "listnml/ldir_write.h"
#include "listnml/rseq_lis.h"
#include "listnml/rseq_nml.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;
using namespace kestle::nml;

constexpr char decode_file_name[] = "NML DECODE";
constexpr char internal_file_name[] = "Internal Formatted NML Read";

// control_flags of the query WRITE: names only (bit 6), and bit 17.
constexpr uint64_t query_names_only = cf::bit(6);
constexpr uint64_t query_write = cf::bit(17);

void free_buffers(nml_read &r) {
    if (r.buf != nullptr) for__free_vm(r.buf);
    r.buf = nullptr;
    // A child statement leaves its parent's context stack alone.
    if (r.u != nullptr && r.owns_stack) for__free_nml_buffer(r.u);
    r.owns_stack = false;
}

// The record start an external unit's own layers left: the READ marks
// each record's start for the position in its messages, and gives the
// field back when the statement ends.
void give_back_record_start(nml_read &r) {
    if (!r.internal) r.u->lub_a_rec_start = r.saved_rec_start;
}

int32_t fail(nml_read &r, int32_t n, int32_t iostat) {
    if (r.ended) {
        // A child procedure's error was delivered with the unit released: only our own buffer is left.
        if (r.buf != nullptr) for__free_vm(r.buf);
        r.buf = nullptr;
        if (!r.internal) give_back_record_start(r);
        return n;
    }
    free_buffers(r);
    LUB *const u = r.u;
    const bool external = !r.internal;
    const int32_t status = for__stmt_error(u, 1, n, iostat);
    // An internal unit is gone once released; an external one stays.
    if (external) give_back_record_start(r);
    return status;
}
int32_t fail(nml_read &r, int32_t n) { return fail(r, n, n); }

// The internal file, the first item of the descriptor: its elements are
// the records (an ENCODE buffer of type code 5 is one record of its whole
// length).
int32_t take_internal_file(nml_read &r, nml_cursor &c) {
    LUB &u = *r.u;
    dsc_itm_info file{};
    dsc_dims dims;
    if (const int32_t e = for__desc_ret_item(&c.items, &c.args, &file, &dims)) return e;
    if (file.type == tc_end_stmt || file.type == tc_end_call || file.type == tc_no_data ||
        file.type == tc_dt_open || file.type == tc_dt_close)
        return msg::invalid_argument;
    const bool decode = file.type == tc_int1;
    const int64_t total = file.byte_len > 0 ? file.byte_len : 0;
    const int64_t recl = decode ? total : (file.elem_size > 0 ? file.elem_size : 0);
    const bool elements = dims.pass_class == pc_run_elem_len || dims.pass_class == pc_bounds_elem_len;
    u.lub_a_file_name = decode ? decode_file_name : internal_file_name;
    char *const at = static_cast<char *>(file.addr);
    u.lub_a_buf = u.lub_a_rec_start = u.lub_a_data_start = u.lub_a_cur = at;
    u.lub_a_internal_start = at;
    u.lub_recl = u.lub_rec_stride = recl <= total ? recl : total;
    u.lub_internal_size = u.lub_buf_size = elements && recl > 0 ? total / recl * recl : u.lub_recl;
    u.lub_a_buf_limit = at + u.lub_recl;
    u.lub_maxrec = recl > 0 ? u.lub_internal_size / recl : 0;
    // Counted as a unit counts its records: 1 before the first, one more per record.
    u.lub_recnum = 2;
    return 0;
}

// 259 direct access, 257 a unit not formatted, both with IOSTAT 31.
int32_t check_connection(const LUB &u) {
    if (u.lub_access_direct) return msg::sequential_on_direct;
    if (!u.lub_formatted) return msg::formatted_on_unformatted;
    return 0;
}

// The record the group is looked for in: the next one, unless a
// non-advancing READ left the current one open.
int32_t first_record(nml_read &r) {
    LUB &u = *r.u;
    if (r.child) return 0;
    if (for_file_entry *e = u.lub_a_file_entry; e != nullptr && e->read_flag) {
        e->read_flag = 0;
        if (u.lub_a_rec_start == nullptr) u.lub_a_rec_start = u.lub_a_cur;
        return 0;
    }
    if (const int32_t s = for__get_s(&u, nullptr, nullptr)) return s;
    ++u.lub_recnum;
    u.lub_rec_partial = 0;
    u.lub_a_rec_start = u.lub_a_cur;
    return 0;
}

// The statement's own buffers: the token text and, in standard-semantics
// mode, the context stack of derived-type levels.
int32_t take_buffers(nml_read &r) {
    LUB &u = *r.u;
    void *block = nullptr;
    if (for__get_vm(text_size, 0, &block) != 0) return msg::insufficient_vm;
    r.buf = static_cast<char *>(block);
    r.buf_size = text_size;
    if (!r.child) u.lub_nml_stack_top = -1;
    if (r.std_mode && !r.child) {
        void *stack = nullptr;
        if (for__get_vm(stack_entries * static_cast<int64_t>(sizeof(void *)), 0, &stack) != 0)
            return msg::insufficient_vm;
        u.lub_a_nml_stack = stack;
        u.lub_nml_stack_cap = stack_entries;
        r.owns_stack = true;
    }
    return 0;
}

// "?" and "=?": the group written on the terminal by namelist WRITE, with
// this READ's options but never its specifier list.
int32_t query(nml_read &r, bool names) {
    uint64_t flags = r.flags & ~(cf::upper_valid | cf::has_key_list | query_names_only);
    flags |= query_write | (names ? query_names_only : 0);
    io_block blk{};
    return for_write_seq_nml(&blk, unit::type, flags, r.group_at.items, r.group_at.args);
}

// The end marker was read: the rest of the current record is passed over,
// so the next statement begins with the next record.
int32_t finish(nml_read &r) {
    LUB &u = *r.u;
    free_buffers(r);
    u.lub_nml_position = 0;
    if (!r.internal && !r.child && u.lub_a_buf != nullptr) {
        const char *next = u.lub_a_next_rec != nullptr ? u.lub_a_next_rec : u.lub_a_buf_limit;
        if (next != nullptr) u.lub_file_pos = u.lub_buf_file_pos + (next - u.lub_a_buf);
    }
    give_back_record_start(r);
    return for__stmt_end(&u);
}

// The action of the state just entered: 0 to go on, or a message.  *again
// is set when a derived-type reference read on to a state of its own.
int32_t act(nml_read &r, bool *again) {
    switch (r.state) {
    case st_query:
    case st_query_values: {
        const int32_t e = query(r, r.state == st_query);
        r.state = r.prev_state == st_value ? static_cast<uint8_t>(st_name_expected) : r.prev_state;
        return e;
    }
    case st_name_expected:
        // The name after a group marker: another group is passed over.
        if (r.prev_state == st_group_marker &&
            !same_name(r.buf, r.tok.length, r.group_name, r.group_len, cf::has(r.flags, cf::bit(5))))
            r.state = st_find_group;
        return 0;
    case st_object: return lookup_object(r, again);
    // A record end keeps the state it found: the reference was checked
    // when it was read, and the record end's token holds no bounds.
    case st_substring: return r.tok.cls == tk_eor ? 0 : check_substring(r);
    case st_subscripts: return r.tok.cls == tk_eor ? 0 : check_subscripts(r);
    case st_value: return assign_value(r);
    case st_error:
    case st_selector: return msg::nml_syntax;
    default: return 0;
    }
}

// The driver: token by token from state 1 to state 11.
int32_t run(nml_read &r) {
    for (;;) {
        const nml_token &t = r.tok;
        if (const int32_t e = for__get_next_state(r, 0)) return fail(r, e);
        for (bool again = true; again;) {
            if (r.state == st_end) {
                if (t.cls == tk_end) return fail(r, msg::eof_during_read);
                return finish(r);
            }
            again = false;
            if (const int32_t a = act(r, &again)) return fail(r, a);
        }
        // A record end after a separator keeps the separator's place, so
        // that a separator on the next record makes a null value.
        if (!(t.cls == tk_eor && r.prev_class == tk_separator)) r.prev_class = t.cls;
    }
}

}  // namespace

int32_t kestle::nml::for__get_next_state(nml_read &r, int32_t component_mode) {
    nml_token &t = r.tok;
    t.cls = tk_invalid;
    t.text = r.buf;
    t.length = t.repeat = 0;
    t.subscript_count = 0;
    t.substring_lower = t.substring_upper = 0;
    t.null_flag = 0;
    t.component_mode = component_mode;
    r.value_kind = value_none;
    r.prev_state = r.state;
    if (const int32_t e = for__nml_lex(r, r.state)) {
        r.state = st_error;
        // A lexer failure is a syntax error of the input, unless memory ran out.
        return e == msg::insufficient_vm ? e : msg::nml_syntax;
    }
    r.state = nml_state_table[r.state][t.cls];
    return 0;
}

int32_t for_read_seq_nml(io_block *blk, int32_t unit, uint64_t flags, const int8_t *group, const uint64_t *args,
                         ...) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    va_list ap;
    va_start(ap, args);
    kestle::frame::take_key_list(s, ap);
    va_end(ap);
    const for_stmt_entry *e = &kestle::frame::read_seq_nml;
    if (const int32_t r = for__stmt_acquire(&s, e)) return r;
    for__stmt_stamp(&s, e);
    if (const int32_t r = for__stmt_specifiers(&s, e)) return r;

    nml_read r{};
    r.u = s.lub;
    r.level = &r.obj;
    r.flags = flags;
    r.std_mode = cf::has(flags, cf::standard_semantics);
    LUB &u = *s.lub;
    r.child = u.lub_child_depth > 0;
    r.internal = u.lub_unit == kestle::unit::internal || u.lub_unit == kestle::unit::child_internal;
    r.saved_rec_start = u.lub_a_rec_start;
    nml_cursor c{group, args};
    if (unit == kestle::unit::internal) {
        // An internal file takes the statement's compile-time options every time.
        stamp_unit_options(u, flags, false);
        if (const int32_t n = take_internal_file(r, c)) return fail(r, n);
    } else {
        if (const int32_t n = for__stmt_default_open(&s, e)) return n;
        if (!r.child) {
            if (const int32_t n = check_connection(u)) return fail(r, n, msg::mixed_access_iostat);
        }
        if (u.lub_access_stream && !r.child) {
            if (const int32_t n = ldir::in::position_for_read(u)) return fail(r, n);
        }
    }
    // The two-step conversion of a number into an integer reads the unit's list-directed state.
    if (const int32_t n = ldir::take_state_block(u)) return fail(r, n);
    ldir::clear_state(*u.lub_a_ldir_isb, u);

    r.group_at = c;
    dsc_itm_info name;
    dsc_dims dims;
    if (const int32_t n = for__desc_ret_item(&c.items, &c.args, &name, &dims)) return fail(r, n);
    if (name.type != tc_char) return fail(r, msg::invalid_argument);
    r.group_name = static_cast<const char *>(name.addr);
    r.group_len = name.byte_len > 0 ? name.byte_len : 0;
    r.objects = c;
    if (!r.internal) {
        if (const int32_t n = first_record(r)) return fail(r, n);
    }
    if (const int32_t n = take_buffers(r)) return fail(r, n);
    r.lex.f77_upper_bounds = 1;
    u.lub_nml_position = 1;
    r.state = st_find_group;
    r.prev_state = st_find_group;
    r.prev_class = tk_none;
    return run(r);
}

int32_t for_read_int_nml(io_block *blk, uint64_t flags, const int8_t *group, const uint64_t *args, ...) {
    if (!kestle::frame::has_key_list(flags)) return for_read_seq_nml(blk, kestle::unit::internal, flags, group, args);
    va_list ap;
    va_start(ap, args);
    const auto *key_desc = va_arg(ap, const uint8_t *);
    const auto *key_args = va_arg(ap, const uint64_t *);
    va_end(ap);
    return for_read_seq_nml(blk, kestle::unit::internal, flags, group, args, key_desc, key_args);
}
