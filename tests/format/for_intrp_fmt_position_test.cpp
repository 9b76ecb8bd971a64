// Positioning by the format interpreter: X, T, TL and TR on output and on
// input, the virtual pad count of padded input, and the output record that
// cannot be extended (66).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/format/for_intrp_fmt_statement.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

using fmt_test::Statement;

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// An item and where the statement stands after it: a data edit descriptor
// writes (or reads) its w columns, a positioning item moves.
struct Move {
    uint8_t op;
    int64_t n;           // n of X in r, of T, TL, TR in w; w of a data edit descriptor
    int64_t column;      // current column afterwards (1 = the column origin)
    int64_t pad = 0;     // virtual pad count afterwards
};

void append(kit::Format &f, const Move &m) {
    if (m.op == op_x) f.item(op_x, static_cast<uint64_t>(m.n));
    else if (m.op == op_aw) f.item(op_aw, 1, m.n);
    else f.item(m.op, 0, m.n);
}

// Positioning items run inside the call that returns the next descriptor,
// so each case is a short format checked at its end.
struct Case {
    const char *name;
    std::vector<Move> moves;   // the last move's column and pad count are checked
};

void run(int32_t kind, bool padded, int64_t recl, const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        kit::TempDir dir;
        Statement s(dir.file("f"), kind, recl);
        kit::Format f;
        f.start();
        for (const Move &m : c.moves) append(f, m);
        f.item(op_colon).end();
        s.use(f);
        s.lub->lub_pad_active = padded;
        for (;;) {
            ASSERT_EQ(s.next(), 0) << c.name;
            if (s.isb->isb_opcode == op_colon) break;
            s.lub->lub_a_cur += s.isb->isb_w;   // a field of w columns
        }
        EXPECT_EQ(s.column(), c.moves.back().column) << c.name;
        EXPECT_EQ(s.lub->lub_pad_count, c.moves.back().pad) << c.name;
    }
}

TEST(FormatPositioning, Output) {
    run(sk_write_seq_fmt, false, 80,
        {
            {"I5,2X,I5: the second field at column 8", {{op_aw, 5, 6}, {op_x, 2, 8}}},
            {"T10,A4,TL3: column 7 + 4", {{op_t, 10, 10}, {op_aw, 4, 14}, {op_tl, 3, 11}}},
            {"TL never before column 1", {{op_aw, 4, 5}, {op_tl, 100, 1}}},
            {"T0 is column 1", {{op_aw, 4, 5}, {op_t, 0, 1}}},
            {"TR", {{op_t, 5, 5}, {op_tr, 3, 8}}},
            {"T past the record is left to the loop", {{op_t, 200, 200}}},
        });
}

TEST(FormatPositioning, InputMovesPastTheRecord) {
    run(sk_read, false, 10,
        {
            {"TR past the limit", {{op_tr, 15, 16}}},
            {"X past the limit", {{op_aw, 8, 9}, {op_x, 5, 14}}},
        });
}

TEST(FormatPositioning, PaddedInputCountsVirtualBlanks) {
    // A record of 10 characters: column 11 is the limit.
    run(sk_read, true, 10,
        {
            {"TR past the limit", {{op_tr, 15, 11, 5}}},
            {"X grows the count", {{op_tr, 15, 11, 5}, {op_x, 3, 11, 8}}},
            {"TL within the count", {{op_tr, 15, 11, 5}, {op_tl, 3, 11, 2}}},
            {"TL back into the record", {{op_tr, 15, 11, 5}, {op_tl, 7, 9, 0}}},
            {"TL back before column 1", {{op_tr, 12, 11, 2}, {op_tl, 30, 1, 0}}},
            {"TL without a count", {{op_aw, 6, 7}, {op_tl, 2, 5}}},
            {"T past the limit", {{op_t, 20, 11, 9}}},
            {"T with a count, past the limit", {{op_t, 20, 11, 9}, {op_t, 14, 11, 3}}},
            {"T with a count, back inside", {{op_t, 20, 11, 9}, {op_t, 4, 4, 0}}},
            {"T to the limit", {{op_t, 11, 11, 0}}},
        });
}

// A fixed-length record cannot grow: TR past its end is 66, delivered with
// unit disposition 1.  TR exactly to its end needs no room.
TEST(FormatPositioning, FixedLengthRecordOverflow) {
    kit::TempDir dir;
    {
        Statement s(dir.file("f"), sk_write_seq_fmt, 10);
        s.lub->lub_rectype = 1;
        kit::Format f;
        f.start().item(op_tr, 0, 10).item(op_colon).end();
        s.use(f);
        EXPECT_EQ(s.step(), "17");
        EXPECT_EQ(s.column(), 11);
    }
    {
        Statement s(dir.file("f"), sk_write_seq_fmt, 10);
        s.lub->lub_rectype = 1;
        s.lub->lub_err_handled = 1;
        kit::Format f;
        f.start().item(op_tr, 0, 20).item(op_colon).end();
        s.use(f);
        EXPECT_EQ(s.next(), 66);
        EXPECT_EQ(s.lub->lub_stmt_active, 0) << "released";
        EXPECT_EQ(s.blk.blk.io_lub, nullptr);
        EXPECT_EQ(s.lub->lub_connected, 1) << "and still connected";
    }
    const auto r = kit::run_child([&dir] {
        Statement s(dir.file("f"), sk_write, 10);
        s.lub->lub_rectype = 1;
        kit::Format f;
        f.start().item(op_x, 11).end();
        s.use(f);
        s.next();
    }, quiet());
    EXPECT_TRUE(r.exited && r.status == 66) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (66): output statement overflows record, unit 10, file " + dir.file("f") + "\n");
}

}  // namespace
