// The DEFINE FILE statement: an unconnected unit is prepared for direct
// unformatted access with its record count, its record length (given in
// 2-byte units) and its associated variable.  The unit stays unconnected;
// its first statement (FIND among them) opens it with these values.

#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "records/io_frame.h"

namespace {

using namespace kestle;
namespace msg = kestle::msg;

// DEFINE FILE takes no specifier list: the frame only acquires the unit.
constexpr for_stmt_entry define_file{sk_define_file, 0, 0, 0, stmt_opt_keep_cvt_flag, 0, {}, "for_define_file", 0};

int32_t refusal(const LUB &u, int32_t maxrec, int32_t recl) {
    if (u.lub_connected) return msg::unit_already_open;
    if (u.lub_defined) return msg::duplicate_file;
    if (maxrec < 1) return msg::record_number_range;
    if (recl < 1) return msg::inconsistent_recl;
    return 0;
}

}  // namespace

int32_t for_define_file(io_block *blk, int32_t unit, uint64_t flags, int32_t maxrec, int32_t recl, void *assoc_var,
                        int32_t assoc_type) {
    for_stmt s{blk, unit, flags, nullptr, nullptr, 0, nullptr};
    if (const int32_t r = for__stmt_acquire(&s, &define_file)) return r;
    LUB &u = *s.lub;
    u.lub_endfile_record = cf::has(flags, cf::endfile_record);
    u.lub_err_handled = cf::has(flags, cf::err_handled);
    u.lub_end_handled = cf::has(flags, cf::end_handled);
    if (const int32_t r = refusal(u, maxrec, recl)) return for__stmt_error(&u, 1, r, r);
    u.lub_access_direct = 1;
    u.lub_unformatted = 1;
    u.lub_recl_spec = 2 * static_cast<int64_t>(recl);
    u.lub_maxrec = maxrec;
    u.lub_a_assoc_var = assoc_var;
    u.lub_assoc_var_type = static_cast<int8_t>(assoc_type);
    u.lub_defined = 1;
    return for__stmt_end(&u);
}
