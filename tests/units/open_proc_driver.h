// Drives the file opening procedure as OPEN drives it: the specifier list
// parsed into the open_arg_block, the unit acquired for OPEN and stamped
// with the statement's options (errors handled, as with IOSTAT=), the
// procedure, then the status return that discards a half-built unit, or
// the release of a connected one.  Stands in for OPEN until OPEN exists.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"
#include "tests/kit/temp_dir.h"

extern "C" char **environ;

namespace open_driver {

// The variables OPEN reads are cleared, so that the caller's environment
// never reaches a test (each test case runs in a process of its own).
inline void clean_environment() {
    std::vector<std::string> names;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("FOR", 0) == 0 || entry.rfind("F_UFMTENDIAN", 0) == 0)
            names.push_back(entry.substr(0, entry.find('=')));
    }
    for (const std::string &n : names) unsetenv(n.c_str());
}

// One specifier: a character value, or an integer value passed inline.
struct Spec {
    uint8_t kw;
    std::string text;
    int64_t value = 0;
    bool is_text = true;
};
inline Spec chars(uint8_t kw, std::string text) { return {kw, std::move(text), 0, true}; }
inline Spec integer(uint8_t kw, int64_t v) { return {kw, {}, v, false}; }
// The keywords that are present or absent, without a value of their own.
inline Spec flag(uint8_t kw) { return integer(kw, 1); }

struct Opened {
    int32_t result = -1;         // the opening procedure's result
    int32_t iostat = -1;         // what the status return made of it
    int64_t saved_errno = 0;     // the unit's saved errno right after the procedure
    LUB *lub = nullptr;          // the unit; after a failure it is the discarded block
    open_arg_block block{};      // as the procedure left it
};

inline void add(kit::Keys &k, const Spec &s) {
    if (s.is_text) k.chars(s.kw, s.text);
    else k.value(s.kw, tc_int8, s.value);
}

// edit, when given, changes the parsed block before the procedure sees it
// (the descriptor slot, which no specifier sets).
inline Opened open_unit(int32_t unit, const std::vector<Spec> &specs, uint64_t flags = 0,
                        const std::function<void(open_arg_block &)> &edit = {}) {
    kit::Keys keys;
    for (const Spec &s : specs) add(keys, s);
    keys.end();
    Opened o;
    const int32_t parsed = for__open_args(keys.desc(), keys.args(), &o.block);
    if (parsed != 0) {
        o.result = o.iostat = parsed;
        return o;
    }
    if (edit) edit(o.block);
    kit::IoBlock blk;
    if (const int32_t r = for__acquire_lun(unit, &o.lub, blk, sk_open); r != 0) {
        o.result = o.iostat = r;
        return o;
    }
    kestle::stamp_unit_options(*o.lub, flags);
    o.lub->lub_err_handled = 1;
    o.result = for__open_proc(&o.block, o.lub);
    o.saved_errno = o.lub->lub_errno;
    if (o.result != 0) {
        o.iostat = for__io_return(2, o.result, o.result, o.lub);
        return o;
    }
    o.lub->lub_err_handled = 0;
    for__release_lun(unit);
    o.iostat = 0;
    return o;
}

// CLOSE with the default disposition; the unit's block is retired.
inline int32_t close_unit(int32_t unit) {
    LUB *u = nullptr;
    if (const int32_t r = for__acquire_lun(unit, &u, nullptr, sk_close); r != 0) return r;
    return for__close_default(u, 1);
}

// A test of its own process: no variable of the caller's environment, and
// a fresh directory for its files.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override { clean_environment(); }
    std::string file(const std::string &name) const { return dir_.file(name); }
    kit::TempDir dir_;
};

// The unit's descriptor offset.
inline int64_t offset(const LUB *u) { return lseek(u->lub_fd, 0, SEEK_CUR); }

}  // namespace open_driver
