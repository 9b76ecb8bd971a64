// A formatted statement in progress for the interpreter tests: a unit
// connected by hand on a file of the test's directory and held by a
// statement of the given kind, with a zeroed formatted ISB, its record
// prepared at column 1.
#pragma once

#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/isb.h"
#include "kestle/types/stmt_kind.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/units.h"

namespace fmt_test {

constexpr int32_t unit = 10;

struct Statement {
    kit::IoBlock blk;
    LUB *lub = nullptr;
    ISB *isb = nullptr;

    Statement(const std::string &file, int32_t kind = sk_write_seq_fmt, int64_t recl = 80) {
        lub = kit::connect_unit(unit, {file, -1, true, recl});
        LUB *held = nullptr;
        EXPECT_EQ(for__acquire_lun(unit, &held, blk, kind), 0);
        isb = lub->lub_a_fmt_isb;   // the formatted unit's own
        memset(static_cast<void *>(isb), 0, sizeof(ISB));
        isb->isb_a_lub = lub;
        lub->lub_a_line_start = lub->lub_a_cur = lub->lub_a_buf;
        lub->lub_a_buf_limit = lub->lub_a_buf + recl;
    }

    // A new statement on the unit with this format: the ISB cleared, as
    // every formatted statement clears it at its start.
    // A statement that ended on its own (through a delivered error) has
    // released the unit; otherwise the test ends it.
    ~Statement() {
        if (blk.blk.io_lub != nullptr) for__release_lun(unit);
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void use(kit::Format &f) {
        memset(static_cast<void *>(isb), 0, sizeof(ISB));
        isb->isb_a_lub = lub;
        isb->isb_a_cur_item = f.data();
    }
    int32_t next() { return for__interp_fmt(lub); }

    // The descriptor the ISB holds: its base opcode and non-zero operands,
    // a literal as its text in quotes.
    std::string descriptor() const {
        const ISB &b = *isb;
        if (b.isb_opcode == op_literal) return "'" + std::string(b.isb_a_literal, static_cast<size_t>(b.isb_w)) + "'";
        std::string s = std::to_string(b.isb_opcode);
        if (b.isb_repeat != 0) s += " r" + std::to_string(b.isb_repeat);
        if (b.isb_w != 0) s += " w" + std::to_string(b.isb_w);
        if (b.isb_d != 0) s += " d" + std::to_string(b.isb_d);
        if (b.isb_e != 0) s += " e" + std::to_string(b.isb_e);
        return s;
    }
    // One call: the descriptor, or the message number.
    std::string step() {
        const int32_t r = next();
        return r == 0 ? descriptor() : "error " + std::to_string(r);
    }
    // Calls in a row; a data edit descriptor's field is written as the item
    // loops write it, moving the current pointer by w.
    std::vector<std::string> steps(int n) {
        std::vector<std::string> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(step());
            if (kestle::comp_fmt::is_data_edit(isb->isb_opcode)) lub->lub_a_cur += isb->isb_w;
        }
        return out;
    }
    int64_t column() const { return lub->lub_a_cur - lub->lub_a_line_start + 1; }
};

}  // namespace fmt_test
