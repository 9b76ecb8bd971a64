// Units for the portability routines' tests, connected as compiled code
// connects them: by OPEN with its specifier list, closed by CLOSE.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

#include "kestle/intrinsics.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/types/threadstor.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"

namespace portlib_test {

struct Open {
    std::string file;
    const char *access = "SEQUENTIAL";
    const char *form = "FORMATTED";
    int64_t recl = 0;                  // 0: not given
    const char *status = "UNKNOWN";
    const char *recordtype = nullptr;  // not given
};

inline int32_t open_unit(int32_t unit, const Open &o) {
    kit::Keys k;
    k.chars(kw_file, o.file).chars(kw_access, o.access).chars(kw_form, o.form).chars(kw_status, o.status);
    if (o.recl > 0) k.value(kw_recl, tc_int4, o.recl);
    if (o.recordtype != nullptr) k.chars(kw_recordtype, o.recordtype);
    k.end();
    kit::IoBlock blk;
    return for_open(blk, unit, kestle::cf::err_handled, k.desc(), k.args());
}

inline int32_t close_unit(int32_t unit) {
    kit::Keys k;
    k.end();
    kit::IoBlock blk;
    return for_close(blk, unit, kestle::cf::err_handled, k.desc(), k.args());
}

// The unit's block as it stands between statements.
inline LUB *unit_block(int32_t unit) {
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, sk_inquire) != 0) return nullptr;
    for__release_lun(unit);
    return u;
}

// The bytes READCHAR gives until the end of the file (or at most n).
inline std::string read_codes(int32_t unit, int n = 64) {
    std::string codes;
    for (int i = 0; i < n; ++i) {
        const int32_t c = __nuportlib_d_readchar(unit);
        codes += std::to_string(c) + " ";
        if (c < 0) break;
    }
    return codes;
}

inline const for_last_error &last_error() { return for__static_threadstor_private.last_error; }

}  // namespace portlib_test
