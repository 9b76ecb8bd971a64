// Direct-access units for the direct READ, WRITE and REWRITE tests,
// connected by OPEN with its specifier list and closed by CLOSE, and the
// statements as compiled code calls them.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"
#include "tests/kit/transfer_keys.h"

namespace direct_test {

namespace cf = kestle::cf;

// Without this flag a failing statement ends the program; with it the status comes back to the
// test.
inline constexpr uint64_t iostat = cf::err_handled;
inline constexpr uint64_t iostat_end = cf::err_handled | cf::end_handled;

// Left as it is, this opens an unformatted direct unit with records of two 4-byte units, 8 bytes.
// A null member, or a maxrec of 0, keeps its specifier out of the list altogether, so the
// runtime's own default applies.
struct Open {
    std::string file;
    const char *access = "DIRECT";
    const char *form = "UNFORMATTED";
    int64_t recl = 2;                    // 4-byte units, bytes under FORM='BINARY'
    const char *status = "UNKNOWN";
    const char *convert = nullptr;
    const char *organization = nullptr;
    const char *action = nullptr;
    const char *carriage = nullptr;      // CARRIAGECONTROL
    const char *pad = nullptr;
    const char *buffered = nullptr;
    const void *assoc = nullptr;         // ASSOCIATEVARIABLE
    int8_t assoc_type = tc_int4;
    int64_t maxrec = 0;                  // 0: not given
    uint64_t flags = iostat;             // control_flags of the OPEN
};

inline int32_t open_unit(int32_t unit, const Open &o) {
    kit::Keys k;
    k.chars(kw_file, o.file).chars(kw_access, o.access).chars(kw_form, o.form).chars(kw_status, o.status);
    // The comparison is with std::string, so it compares text and not pointers, and it is
    // case-sensitive. RECL= is left out for these three only; DIRECT, or a keyed access, sends it.
    if (o.access != std::string("SEQUENTIAL") && o.access != std::string("APPEND") &&
        o.access != std::string("STREAM"))
        k.value(kw_recl, tc_int4, o.recl);
    if (o.convert != nullptr) k.chars(kw_convert, o.convert);
    if (o.organization != nullptr) k.chars(kw_organization, o.organization);
    if (o.action != nullptr) k.chars(kw_action, o.action);
    if (o.carriage != nullptr) k.chars(kw_carriage, o.carriage);
    if (o.pad != nullptr) k.chars(kw_pad, o.pad);
    if (o.buffered != nullptr) k.chars(kw_buffered, o.buffered);
    // The variable goes by reference, so assoc_type has to match what assoc points at.
    if (o.assoc != nullptr) k.ref(kw_assoc_var, o.assoc_type, o.assoc);
    if (o.maxrec > 0) k.value(kw_maxrec, tc_int4, o.maxrec);
    // The list must be closed before desc() and args() are handed to the runtime.
    k.end();
    kit::IoBlock blk;
    return for_open(blk, unit, o.flags, k.desc(), k.args());
}

inline int32_t close_unit(int32_t unit) {
    kit::Keys k;
    k.end();
    kit::IoBlock blk;
    return for_close(blk, unit, iostat, k.desc(), k.args());
}

// The IoBlock lives for this call only, so the item list has to finish with end(). A list left
// open with more() could not be continued afterwards.
inline int32_t write_rec(int32_t unit, int64_t rec, kit::Items &items, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_write_dir(blk, unit, flags, items.items(), items.args(), rec);
}

// A read also handles the end condition by default.
inline int32_t read_rec(int32_t unit, int64_t rec, kit::Items &items, uint64_t flags = iostat_end) {
    kit::IoBlock blk;
    return for_read_dir(blk, unit, flags, items.items(), items.args(), rec);
}

// REWRITE takes no record number, because it replaces the record that the preceding READ left
// current.
inline int32_t rewrite(int32_t unit, kit::Items &items, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_rewrite(blk, unit, flags, items.items(), items.args());
}

// The statements with a specifier list after their fixed arguments.
inline uint64_t with_keys(uint64_t flags) { return flags | cf::upper_valid | cf::has_key_list; }

// The flags are fixed here. with_keys() must announce the list, since the two extra arguments are
// variable ones.
inline int32_t write_rec(int32_t unit, int64_t rec, kit::Items &items, kit::TransferKeys &keys) {
    kit::IoBlock blk;
    return for_write_dir(blk, unit, with_keys(iostat), items.items(), items.args(), rec, keys.desc(), keys.args());
}

inline int32_t read_rec(int32_t unit, int64_t rec, kit::Items &items, kit::TransferKeys &keys) {
    kit::IoBlock blk;
    return for_read_dir(blk, unit, with_keys(iostat_end), items.items(), items.args(), rec, keys.desc(),
                        keys.args());
}

// An empty item list.
inline kit::Items nothing() {
    // Even an empty list needs its end marker, which is what stops the item loop.
    kit::Items it;
    it.end();
    return it;
}

inline int64_t file_size(const std::string &path) {
    // A failing stat gives -1, which keeps a missing file apart from an empty one of size 0.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The unit's record number between statements.
inline int64_t record_number(int32_t unit) {
    // The number is copied while the unit is held; after the release another statement could
    // change it. A failed acquisition gives -1.
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, sk_inquire) != 0 || u == nullptr) return -1;
    const int64_t n = u->lub_recnum;
    for__release_lun(unit);
    return n;
}

}  // namespace direct_test
