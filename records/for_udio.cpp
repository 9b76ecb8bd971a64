// The unit's critical fields saved around a child procedure call of
// user-defined I/O, on the unit's saved-state stack, and the fresh statement
// state block the child works in.
//
// A child's statements stamp the unit as every statement does (handled
// conditions, IOMSG=, modes, the hold, the statement kind); the parent's
// values come back from the saved state when the child returns.

#include <cstring>

#include "kestle/core.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/isb.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/messages.h"
#include "records/udio.h"

// The layout is the dispatch's own: nothing outside this file reads it.
struct udio_saved_state {
    udio_saved_state *prev;
    int32_t kind;

    char *iomsg;
    int64_t iomsg_len;
    void *direct_target;
    char *ldir_out[2];
    void *size_var;
    int64_t size_count;
    int8_t size_var_type;

    uint8_t rectype, organization, carriage;
    uint8_t delim, delim_saved, sign, sign_saved, decimal, decimal_saved;
    // The ROUND mode and its copy, and the statement's given-mode bits: a
    // child statement that gives a mode has it undone at its own release,
    // which must not undo the parent's.
    uint8_t round, round_saved, restore_modes;

    bool connected, scratch, blank_null, blank_null_saved, recl_default;
    bool err_handled, end_handled, eor_handled, end_condition;
    bool pad_yes, pad_yes_saved, pad_active, action_write;
    bool rec_pending, rec_delivered, child_error, parent_size;
    // The rest of the per-statement stamping, and the hold: a child's
    // statement takes and releases the unit under its parent's statement.
    bool quiet_cvt_error, child_check, stamp46, list_input, nml_position;
    bool stmt_active;
    uint8_t stmt_kind;
    io_block *io_blk;

    bool has_entry;
    uint8_t read_flag;              // the open-file entry's non-advancing READ flag

    bool has_fmt_isb;
    int64_t repeat;
    const char *fmt_start, *cur_item;   // kind 1
    bool owned_format;
    char *ldir_work;                    // kind 2
};

namespace kestle {

int32_t backup_critical_fields(LUB *lub, int32_t kind) {
    LUB &u = *lub;
    void *mem = nullptr;
    if (for__get_vm(sizeof(udio_saved_state), 0, &mem) != 0) return msg::insufficient_vm;
    auto *s = static_cast<udio_saved_state *>(mem);
    memset(s, 0, sizeof *s);
    s->kind = kind;
    s->iomsg = u.lub_a_iomsg;
    s->iomsg_len = u.lub_iomsg_len;
    s->direct_target = u.lub_a_direct_target;
    s->ldir_out[0] = u.lub_a_ldir_out[0];
    s->ldir_out[1] = u.lub_a_ldir_out[1];
    s->size_var = u.lub_a_size_var;
    s->size_var_type = u.lub_size_var_type;
    s->size_count = u.lub_size_count;
    s->rectype = u.lub_rectype;
    s->organization = u.lub_organization;
    s->carriage = u.lub_carriage;
    s->delim = u.lub_delim;
    s->delim_saved = u.lub_delim_saved;
    s->sign = u.lub_sign;
    s->sign_saved = u.lub_sign_saved;
    s->decimal = u.lub_decimal;
    s->decimal_saved = u.lub_decimal_saved;
    s->round = u.lub_round;
    s->round_saved = u.lub_round_saved;
    s->restore_modes = u.lub_restore_modes;
    s->connected = u.lub_connected;
    s->scratch = u.lub_scratch;
    s->blank_null = u.lub_blank_null;
    s->blank_null_saved = u.lub_blank_null_saved;
    s->recl_default = u.lub_recl_default;
    s->err_handled = u.lub_err_handled;
    s->end_handled = u.lub_end_handled;
    s->eor_handled = u.lub_eor_handled;
    s->end_condition = u.lub_end_condition;
    s->pad_yes = u.lub_pad_yes;
    s->pad_yes_saved = u.lub_pad_yes_saved;
    s->pad_active = u.lub_pad_active;
    s->action_write = u.lub_action_write;
    s->rec_pending = u.lub_rec_pending;
    s->rec_delivered = u.lub_rec_delivered;
    s->child_error = u.lub_child_error;
    s->parent_size = u.lub_parent_size;
    s->quiet_cvt_error = u.lub_quiet_cvt_error;
    s->child_check = u.lub_child_check;
    s->stamp46 = u.lub_stamp46;
    s->list_input = u.lub_list_input;
    s->nml_position = u.lub_nml_position;
    s->stmt_active = u.lub_stmt_active != 0;
    s->stmt_kind = u.lub_stmt_kind;
    s->io_blk = u.lub_a_io_block;
    if (for_file_entry *e = u.lub_a_file_entry) {
        s->has_entry = true;
        s->read_flag = e->read_flag;
    }
    if (const ISB *b = u.lub_a_fmt_isb) {
        s->has_fmt_isb = true;
        s->repeat = b->isb_repeat;
        if (kind == udio::kind_dt) {
            s->fmt_start = b->isb_a_fmt_start;
            s->cur_item = b->isb_a_cur_item;
            s->owned_format = (b->isb_item_flags & isb::item_owned_format) != 0;
        }
    }
    if (kind == udio::kind_list && u.lub_a_ldir_isb != nullptr) s->ldir_work = u.lub_a_ldir_isb->ldir_a_work;
    // The child counts its own SIZE=.
    u.lub_size_count = 0;
    s->prev = u.lub_a_udio_saved;
    u.lub_a_udio_saved = s;
    return 0;
}

void restore_critical_fields(LUB *lub, int32_t kind) {
    LUB &u = *lub;
    udio_saved_state *s = u.lub_a_udio_saved;
    if (s == nullptr) return;
    u.lub_a_iomsg = s->iomsg;
    u.lub_iomsg_len = s->iomsg_len;
    u.lub_a_direct_target = s->direct_target;
    u.lub_a_ldir_out[0] = s->ldir_out[0];
    u.lub_a_ldir_out[1] = s->ldir_out[1];
    u.lub_a_size_var = s->size_var;
    u.lub_size_var_type = s->size_var_type;
    u.lub_size_count = s->size_count;
    u.lub_rectype = s->rectype;
    u.lub_organization = s->organization;
    u.lub_carriage = s->carriage;
    u.lub_delim = s->delim;
    u.lub_delim_saved = s->delim_saved;
    u.lub_sign = s->sign;
    u.lub_sign_saved = s->sign_saved;
    u.lub_decimal = s->decimal;
    u.lub_decimal_saved = s->decimal_saved;
    u.lub_round = s->round;
    u.lub_round_saved = s->round_saved;
    u.lub_restore_modes = s->restore_modes & 0x3F;
    // Bit by bit: the neighbouring bits of each byte keep their values.
    u.lub_connected = s->connected;
    u.lub_scratch = s->scratch;
    u.lub_blank_null = s->blank_null;
    u.lub_blank_null_saved = s->blank_null_saved;
    u.lub_recl_default = s->recl_default;
    u.lub_err_handled = s->err_handled;
    u.lub_end_handled = s->end_handled;
    u.lub_eor_handled = s->eor_handled;
    u.lub_end_condition = s->end_condition;
    u.lub_pad_yes = s->pad_yes;
    u.lub_pad_yes_saved = s->pad_yes_saved;
    u.lub_pad_active = s->pad_active;
    u.lub_action_write = s->action_write;
    u.lub_rec_pending = s->rec_pending;
    u.lub_rec_delivered = s->rec_delivered;
    u.lub_child_error = s->child_error;
    u.lub_parent_size = s->parent_size;
    u.lub_quiet_cvt_error = s->quiet_cvt_error;
    u.lub_child_check = s->child_check;
    u.lub_stamp46 = s->stamp46;
    u.lub_list_input = s->list_input;
    u.lub_nml_position = s->nml_position;
    u.lub_stmt_active = s->stmt_active ? 1 : 0;
    u.lub_stmt_kind = s->stmt_kind;
    u.lub_a_io_block = s->io_blk;
    if (s->has_entry && u.lub_a_file_entry != nullptr) u.lub_a_file_entry->read_flag = s->read_flag;
    if (ISB *b = u.lub_a_fmt_isb; b != nullptr && s->has_fmt_isb) {
        b->isb_repeat = s->repeat;
        if (kind == udio::kind_dt) {
            b->isb_a_fmt_start = s->fmt_start;
            b->isb_a_cur_item = s->cur_item;
            if (s->owned_format) b->isb_item_flags |= isb::item_owned_format;
            else b->isb_item_flags &= static_cast<uint8_t>(~isb::item_owned_format);
        }
    }
    if (kind == udio::kind_list && u.lub_a_ldir_isb != nullptr) u.lub_a_ldir_isb->ldir_a_work = s->ldir_work;
    u.lub_a_udio_saved = s->prev;
    for__free_vm(s);
}

}  // namespace kestle

namespace kestle::udio {

int32_t install_fresh_isb(LUB &u, isb_swap &s) {
    if (for__get_vm(isb::block_size, 0, &s.fresh) != 0) return msg::insufficient_vm;
    memset(s.fresh, 0, isb::block_size);
    s.own_fmt = u.lub_a_fmt_isb;
    s.own_ldir = u.lub_a_ldir_isb;
    // Both views of one block, as every formatted unit has them: a child
    // statement of either kind finds its state, and none of it is the parent's.
    u.lub_a_fmt_isb = static_cast<ISB *>(s.fresh);
    u.lub_a_ldir_isb = static_cast<ldir_isb *>(s.fresh);
    return 0;
}

void remove_fresh_isb(LUB &u, isb_swap &s) {
    u.lub_a_fmt_isb = s.own_fmt;
    u.lub_a_ldir_isb = s.own_ldir;
    if (s.fresh == nullptr) return;
    // The list-directed READ frees its work buffer on every way out; the
    // block's second word may just as well be a formatted child's format
    // start, so only a format the block owns is freed here.
    for__free_vm(const_cast<char *>(isb::owned_format(*static_cast<const ISB *>(s.fresh))));
    for__free_vm(s.fresh);
    s.fresh = nullptr;
}

int64_t message_length(const char *buffer, int64_t n) {
    const void *nul = memchr(buffer, '\0', static_cast<size_t>(n));
    int64_t len = nul != nullptr ? static_cast<const char *>(nul) - buffer : n;
    while (len > 0 && buffer[len - 1] == ' ') --len;
    return len;
}

}  // namespace kestle::udio
