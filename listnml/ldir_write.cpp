// The pieces list-directed WRITE on external units and on internal files
// share: value kinds, the converter's edit state, the value walk over an
// item, complex parts and compact fields.

#include "listnml/ldir_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/core.h"
#include "kestle/fmt_val.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/messages.h"

namespace kestle::ldir {
namespace {

// Prepares a unit for list-directed output and turns one item into text a value at a time. The
// unit is first given a state block, a stream position or an internal record buffer. start_walk
// then counts the values of an item and next_value hands them out singly. The format functions
// convert each one through an ISB that prepare_edit must have filled, since load_edit replaces
// only the field-specific settings. A deferred conversion error stays in the ldir_isb while output
// goes on.
constexpr uint8_t sign_plus = 2;   // SIGN='PLUS'

}  // namespace

int32_t take_state_block(LUB &u) {
    if (u.lub_a_ldir_isb != nullptr) return 0;
    // A child statement works inside its parent's state.
    if (u.lub_a_fmt_isb != nullptr && u.lub_child_depth > 0) return msg::invalid_argument;
    void *block = nullptr;
    if (for__get_vm(isb::block_size, 0, &block) != 0) return msg::insufficient_vm;
    // The old block is released only once the new one is in hand, so running out of memory leaves
    // the unit's formatted state as it was.
    if (ISB *old = u.lub_a_fmt_isb) {
        for__format_free(old);
        for__free_vm(old);
    }
    // Both pointers name the same memory, so it must be freed through one of them only.
    u.lub_a_fmt_isb = static_cast<ISB *>(block);
    u.lub_a_ldir_isb = static_cast<ldir_isb *>(block);
    return 0;
}

int32_t position_stream(LUB &u) {
    if (u.lub_pos_target == u.lub_file_pos) return 0;
    // Buffered output belongs at the old position, so it is written before the seek. If either
    // step fails, the recorded positions stay unchanged.
    if (for__write_output(&u, nullptr, 0) == -1 ||
        lseek(static_cast<int>(u.lub_fd), static_cast<off_t>(u.lub_pos_target), SEEK_SET) < 0) {
        u.lub_errno = errno;
        return msg::write_error;
    }
    u.lub_file_pos = u.lub_buf_file_pos = u.lub_pos_target;
    return 0;
}

void clear_state(ldir_isb &s, LUB &u) {
    // Field by field: a block clear of this size is slower than the stores.
    s.ldir_a_lub = &u;
    s.ldir_a_work = nullptr;
    s.ldir_a_saved_text[0] = s.ldir_a_saved_text[1] = nullptr;
    s.ldir_repeat = s.ldir_error = 0;
    s.ldir_saved_len[0] = s.ldir_saved_len[1] = 0;
    s.ldir_field_len = 0;
    s.ldir_a_field = nullptr;
    s.ldir_value_flags = s.ldir_scan_flags = s.ldir_position_flags = s.ldir_token_flags = s.ldir_out_flags = 0;
}

void prepare_edit(ISB &edit, LUB &u, bool option44) {
    // Only what the converter reads: the rest of the block is never looked at.
    edit.isb_a_lub = &u;
    edit.isb_w = 0;
    edit.isb_d = edit.isb_e = 0;
    edit.isb_opcode = op_none;
    edit.isb_edit_flags = 0;
    edit.isb_scale = 1;
    edit.isb_round = u.lub_round;
    // The converter option makes G take the unit's compact zero rule; the
    // standard rule then has to be asked for.
    edit.isb_item_flags = isb::item_converter_option;
    if (u.lub_std_semantics || option44) edit.isb_edit_flags = isb::edit_std_g_zero;
    edit.isb_modes = u.lub_sign == sign_plus ? isb::mode_sp : 0;
}

void load_edit(ISB &edit, const wfs_entry &f, value_kind k, bool no_leading_blanks) {
    edit.isb_w = f.w;
    edit.isb_d = k == value_kind::integer ? 1 : f.d;
    edit.isb_e = f.e;
    edit.isb_opcode = static_cast<int8_t>(f.opcode);
    // The bit is set or cleared for every value, because one ISB serves successive values of
    // different kinds.
    if (no_leading_blanks) edit.isb_modes |= isb::mode_no_leading_blanks;
    else edit.isb_modes &= static_cast<uint8_t>(~isb::mode_no_leading_blanks);
}

int32_t defer_conversion_error(int32_t r, LUB &u, ldir_isb &s) {
    if (r != msg::output_conversion) return r;
    if (!u.lub_quiet_cvt_error) s.ldir_error = r;
    return 0;
}

int32_t ensure_one_leading_blank_before_data(char *field, int32_t len) {
    int32_t b = 0;
    while (b < len && field[b] == ' ') ++b;
    // An all-blank or empty field is returned unchanged, as is one that already has a single
    // leading blank.
    if (b == len || b == 1) return len;
    if (b > 1) {
        // With three blanks before 42 in a field of 5, the two digits move to offset 1, offsets 3
        // and 4 are blanked, and the new length is 3.
        memmove(field + 1, field + b, static_cast<size_t>(len - b));
        memset(field + len - b + 1, ' ', static_cast<size_t>(b - 1));
        return len - b + 1;
    }
    // Text starting at offset 0 shifts right by one. If a blank is present the last byte is given
    // up, so blanks must trail the text: "42 " stays 3 long, while "42" grows to 3.
    const bool has_blank = memchr(field, ' ', static_cast<size_t>(len)) != nullptr;
    memmove(field + 1, field, static_cast<size_t>(has_blank ? len - 1 : len));
    field[0] = ' ';
    return has_blank ? len : len + 1;
}

int64_t text_length(const char *text, int64_t w) {
    const void *blank = memchr(text, ' ', static_cast<size_t>(w));
    return blank != nullptr ? static_cast<const char *>(blank) - text : w;
}

// The caller fills w.item and w.dims first; everything else in the walk is derived from them here.
void start_walk(value_walk &w, LUB &u) {
    const dsc_itm_info &it = w.item;
    const int pc = w.dims.pass_class;
    const bool std_mode = u.lub_std_semantics != 0;
    w.complex = tc_is_complex(it.type);
    w.size = it.elem_size > 0 ? it.elem_size : 0;
    w.bounds = pc == pc_bounds || pc == pc_bounds_elem_len;
    w.done = 0;
    const bool run = pc == pc_run || pc == pc_run_elem_len;
    int64_t count;
    if (w.bounds || run) {
        // Elements of no length: as many values as bytes in standard-semantics
        // mode, none in the f77rtl mode.
        count = w.size > 0 ? it.byte_len / w.size : (std_mode ? it.byte_len : 0);
        if (count <= 0) count = 0;
        if (run && count == 0 && std_mode) u.lub_empty_item = 1;
    } else {
        count = 1;
    }
    // Complex values are counted in parts, and clearing the low bit drops an unpaired one: 28
    // bytes in 4-byte parts give 7, kept as 6. A scalar always has 2.
    if (w.complex) count = w.bounds || run ? count & ~int64_t{1} : 2;
    w.count = count;
    if (w.bounds && count > 0) kestle::dsc_start_walk(w.dims, w.index);
}

// Call only while w.count is above zero; nothing here checks for the end.
dsc_itm_info next_value(value_walk &w, LUB &u) {
    char *p;
    if (w.bounds) {
        // An odd done count means the real part was just delivered, so the imaginary part is taken
        // beside it without advancing the array index.
        if (w.complex && (w.done & 1) != 0) {
            p = w.element + w.size;
        } else {
            p = static_cast<char *>(for__next_array_element(&w.dims, w.index));
            w.element = p;
        }
    } else {
        // Without bounds the values are contiguous: with size 8, the third value (done is 2) lies
        // 16 bytes in.
        p = static_cast<char *>(w.item.addr) + w.done * w.size;
    }
    ++w.done;
    --w.count;
    u.lub_empty_item = 0;
    u.lub_elem_transferred = 1;
    // The copy keeps the item's type but is narrowed to a single value, so the converter never
    // sees the whole array.
    dsc_itm_info v = w.item;
    v.addr = p;
    v.byte_len = w.size;
    v.elem_size = w.size;
    return v;
}

int32_t format_part(const dsc_itm_info &part, ISB &edit, const wfs_entry &f, LUB &u, ldir_isb &s,
                    char (&text)[part_buffer], int64_t *len) {
    // The blank fill lets text_length find the end of the text even where the converter writes
    // less than the field width.
    memset(text, ' ', sizeof text);
    load_edit(edit, f, value_kind::complex, true);
    const int32_t r = defer_conversion_error(for__format_value(&part, &edit, text), u, s);
    *len = text_length(text, f.w);
    return r;
}

int32_t format_compact(const dsc_itm_info &v, ISB &edit, const wfs_entry &f, value_kind k, LUB &u, ldir_isb &s,
                       char (&field)[compact_buffer], int64_t *len) {
    const bool real = k == value_kind::real;
    field[0] = ' ';
    load_edit(edit, f, k, real);
    // A real is converted one byte in, behind the blank already stored at field[0]. Text of 8
    // characters therefore gives a length of 9.
    char *const text = real ? field + 1 : field;
    const int32_t r = defer_conversion_error(for__format_value(&v, &edit, text), u, s);
    *len = real ? 1 + text_length(text, f.w) : ensure_one_leading_blank_before_data(field, f.w);
    return r;
}

int32_t take_internal_file(LUB &u, const dsc_itm_info &file, const dsc_dims &dims) {
    if (file.type == tc_end_stmt || file.type == tc_end_call || file.type == tc_no_data)
        return msg::invalid_argument;
    char *const at = static_cast<char *>(file.addr);
    // Negative lengths count as zero, so neither the record limit nor the record count can go
    // below its start.
    const int64_t elem = file.elem_size > 0 ? file.elem_size : 0;
    const int64_t total = file.byte_len > 0 ? file.byte_len : 0;
    const bool array = dims.pass_class >= pc_run && dims.pass_class <= pc_bounds_elem_len;
    u.lub_a_buf = u.lub_a_rec_start = u.lub_a_data_start = u.lub_a_line_start = u.lub_a_cur = at;
    u.lub_a_internal_start = at;
    u.lub_recl = u.lub_rec_stride = elem;
    u.lub_buf_size = u.lub_internal_size = total;
    // The limit covers the first record only, not the whole variable.
    u.lub_a_buf_limit = at + elem;
    // An 80-byte array of 20-byte elements gives 4 records; the test on elem avoids dividing by
    // zero.
    u.lub_maxrec = array ? (elem > 0 ? total / elem : 0) : 1;
    return 0;
}

}  // namespace kestle::ldir
