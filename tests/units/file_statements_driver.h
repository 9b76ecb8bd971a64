// ENDFILE, EOF, DELETE, FIND, FLUSH and DEFINE FILE made as compiled code
// makes them, beside the positioning statements' driver.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>

#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"
#include "tests/units/positioning_driver.h"

namespace fs_driver {

namespace cf = kestle::cf;
using pos::iostat;

inline int32_t endfile(int32_t unit, uint64_t flags = iostat) { return pos::call(for_endfile, unit, flags); }
inline int32_t eof(int32_t unit, uint64_t flags = iostat) { return pos::call(for_eof, unit, flags); }
inline int32_t flush(int32_t unit, uint64_t flags = iostat) { return pos::call(for_flush, unit, flags); }

inline int32_t delete_rec(int32_t unit, int64_t rec, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_delete(blk, unit, flags, rec);
}
inline int32_t find(int32_t unit, int64_t rec, uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_find(blk, unit, flags, rec);
}
inline int32_t define_file(int32_t unit, int32_t maxrec, int32_t recl, void *var, int32_t type,
                           uint64_t flags = iostat) {
    kit::IoBlock blk;
    return for_define_file(blk, unit, flags, maxrec, recl, var, type);
}

// OPEN of a direct-access file with RECL= and ASSOCIATEVARIABLE= (an
// INTEGER(4) variable; null: none), and the other specifiers.
inline int32_t open_direct(int32_t unit, const std::string &name, int64_t recl, int32_t *var,
                           const std::vector<pos::Spec> &specs, uint64_t flags = cf::err_handled) {
    kit::Keys k;
    k.chars(kw_file, name).chars(kw_access, "DIRECT").value(kw_recl, tc_int8, recl);
    if (var != nullptr) k.ref(kw_assoc_var, tc_int4, var);
    for (const pos::Spec &s : specs) open_driver::add(k, s);
    k.end();
    kit::IoBlock blk;
    return for_open(blk, unit, flags, k.desc(), k.args());
}

// A fresh directory per test, in which child processes run.
class Fixture : public open_driver::Fixture {
protected:
    kit::ChildOptions in_directory(kit::EnvList env = {}) const {
        kit::ChildOptions o = kit::with_env(std::move(env));
        o.cwd = dir_.path();
        return o;
    }
};

// The unit's descriptor offset.
inline int64_t offset(int32_t unit) { return lseek(pos::lub_of(unit)->lub_fd, 0, SEEK_CUR); }

}  // namespace fs_driver
