// The statements of the OPEN and CLOSE tests as compiled code calls them
// (CLOSE, a list-directed WRITE of one text), with a look at a unit's block
// between statements and the file checks they share.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"

namespace oc_driver {

inline bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }

inline std::string slurp(const std::string &p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// CLOSE (unit, STATUS=status, IOSTAT=): 0 or the IOSTAT value.
inline int32_t close_with(int32_t unit, const char *status = nullptr, uint64_t flags = kestle::cf::err_handled) {
    kit::Keys k;
    if (status != nullptr) k.chars(kw_dispose, status);
    k.end();
    kit::IoBlock blk;
    return for_close(blk, unit, flags, k.desc(), k.args());
}

// WRITE (unit, *, IOSTAT=) text
inline int32_t write_text(int32_t unit, std::string_view text) {
    kit::Items it;
    it.chars(text.data(), static_cast<int64_t>(text.size())).end();
    kit::IoBlock blk;
    return for_write_seq_lis(blk, unit, kestle::cf::err_handled, it.items(), it.args());
}

// The unit's block, looked at between statements (null when the unit
// cannot be acquired).
inline LUB *peek(int32_t unit) {
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, sk_inquire) != 0) return nullptr;
    for__release_lun(unit);
    return u;
}

}  // namespace oc_driver
