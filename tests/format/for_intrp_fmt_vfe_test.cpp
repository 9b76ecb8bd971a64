// Variable format expressions: operands read through the statement's VFE
// table, their checks (68), and their deferral while the statement waits for
// compiled code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/format/for_intrp_fmt_statement.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

using fmt_test::Statement;
namespace cf = kestle::comp_fmt;

// Feeds format items whose repeat, width and other operands come from variables or procedures, and
// checks the values the interpreter ends up with. VfeStatement hangs a table of addresses on the
// io_block; a test fills its slots, builds the items with kit::Format, passes them to use() and
// then steps to a data edit descriptor. The procedures and the tests talk through seen_table and
// procedure_value, so procedure_value must be set before the step that calls them. Failures that
// end the process run in a child, without a stack trace so that its error output can be compared
// whole.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

void *const *seen_table = nullptr;
int64_t procedure_value = 0;
int64_t value8(void *const *table) {
    seen_table = table;
    return procedure_value;
}
int32_t value4(void *const *table) {
    seen_table = table;
    return static_cast<int32_t>(procedure_value);
}
// The table holds plain addresses, so the function's return type is lost here. The type code in
// the entry must match it: 11 goes with value8, vfe_type_int4 with value4.
void *address_of(int64_t (*f)(void *const *)) { return reinterpret_cast<void *>(f); }
void *address_of(int32_t (*f)(void *const *)) { return reinterpret_cast<void *>(f); }

// A statement whose io_block carries a VFE table of eight slots.
struct VfeStatement : Statement {
    void *table[8] = {};
    explicit VfeStatement(const std::string &file, int32_t kind = sk_write_seq_fmt) : Statement(file, kind) {
        // The block points into this object, so a copied VfeStatement would still read the table
        // of the one it was copied from.
        blk.blk.io_vfe_table = table;
    }
};

TEST(VariableFormatExpressions, ValuesReplaceTheOperands) {
    kit::TempDir dir;
    VfeStatement s(dir.file("out"));
    int32_t width = 7, k = -5, skip = 3;
    int64_t repeat = 4, exponent = 3;
    s.table[0] = &width;
    s.table[1] = &repeat;
    s.table[2] = nullptr;   // kind 10: the slot stays 0, the procedure is in the next one
    s.table[3] = address_of(value8);
    s.table[4] = &k;
    s.table[5] = &skip;
    s.table[6] = &exponent;
    procedure_value = 2;
    kit::Format f;
    // An entry gives operand, slot, kind and type; operand 1 is the repeat, 2 is w (also k), 3 is
    // d and 4 is e. The numbers after the entries are the item's own repeat, w, d and e, which
    // hold wherever no entry replaces them. Here w 99 gives way to 7 and d stays 1.
    f.start().vfe(op_iwm, {{2, 0}}, 1, 99, 1);                                    // I<width>
    f.vfe(op_fwd, {{1, 1, 3, 11}, {2, 0}, {3, 2, 10, 11}}, 1, 99, 99);            // <repeat>F<width>.<proc>
    f.vfe(op_ewde, {{4, 6, 3, 11}}, 1, 10, 2, 99);                                // E10.2E<exponent>
    f.vfe(op_scale, {{2, 4}}).vfe(op_x, {{1, 5}}).item(op_a, 1).end();             // <k>P,<skip>X,A
    s.use(f);
    EXPECT_EQ(s.step(), "37 r1 w7 d1");
    EXPECT_EQ(s.step(), "33 r4 w7 d2");
    EXPECT_EQ(seen_table, s.table) << "the procedure is called with the table's address";
    EXPECT_EQ(s.isb->isb_w_copy, 7);
    EXPECT_EQ(s.step(), "32 r1 w10 d2 e3");
    // This one step passes the P and X items on its way to A: k sets the scale to -5, and skipping
    // 3 places from column 1 gives column 4.
    EXPECT_EQ(s.step(), "19 r1");
    EXPECT_EQ(s.isb->isb_scale, -5);
    EXPECT_EQ(s.column(), 4);
    // The four bytes are 99, low byte first. Evaluated operands must not be written back into the
    // format, or a later pass over the item would miss a changed variable.
    EXPECT_EQ(f.bytes().substr(f.offset(1) + 8, 4), std::string("\x63\0\0\0", 4)) << "the item keeps its own w";
}

TEST(VariableFormatExpressions, ValuesOutOfRangeGive68) {
    struct Case {
        const char *name;
        uint8_t op;
        int operand;
        int64_t value;
        int32_t result;
    } const cases[] = {
        {"repeat 0", op_iwm, 1, 0, 68},      {"repeat 0 of X", op_x, 1, 0, 0},
        {"TL 0", op_tl, 2, 0, 0},            {"negative w", op_iwm, 2, -1, 68},
        {"width 0", op_iwm, 2, 0, 0},        {"k = 128", op_scale, 2, 128, 68},
        {"k = -129", op_scale, 2, -129, 68}, {"k = 127", op_scale, 2, 127, 0},
        {"k = -128", op_scale, 2, -128, 0},  {"negative d", op_fwd, 3, -1, 68},
        {"d = 32767", op_fwd, 3, 32767, 0},  {"d = 32768", op_fwd, 3, 32768, 68},
        {"e = 255", op_ewde, 4, 255, 0},     {"e = 256", op_ewde, 4, 256, 68},
    };
    for (const Case &c : cases) {
        for (bool no_check : {false, true}) {
            kit::TempDir dir;
            VfeStatement s(dir.file("out"));
            int32_t value = static_cast<int32_t>(c.value);   // a 4-byte variable, sign-extended
            s.table[0] = &value;
            kit::Format f;
            // The item's own numbers are all in range, so only the replaced operand can fail. The
            // A gives next() a data edit descriptor to stop at when the case is a control item
            // such as X, TL or P.
            f.start().vfe(c.op, {{c.operand, 0}}, 1, 5, 2, 2).item(op_a, 1).end();
            s.use(f);
            if (no_check) s.isb->isb_item_flags |= kestle::isb::item_vfe_no_check;
            EXPECT_EQ(s.next(), no_check ? 0 : c.result) << c.name << (no_check ? " without checks" : "");
        }
    }
}

TEST(VariableFormatExpressions, DeferralWaitsForCompiledCode) {
    namespace b = kestle::isb;
    kit::TempDir dir;
    VfeStatement s(dir.file("out"));
    int32_t n = 0;
    s.table[0] = &n;
    kit::Format f;   // (I<n>,<n>X,A,I<n>)
    // The start item is number 0, so at(1) is the first I, at(2) the X, at(3) the A and at(4) the
    // last I.
    f.start().vfe(op_iwm, {{2, 0}}, 1, 0, 1).vfe(op_x, {{1, 0}}).item(op_a, 1).vfe(op_iwm, {{2, 0}}, 1, 0, 1).end();
    s.use(f);

    // The item's list ends here: the first expression waits, unconsumed.
    s.isb->isb_item_flags |= b::item_vfe_defer;
    ASSERT_EQ(s.next(), 0);
    EXPECT_EQ(s.isb->isb_a_cur_item, f.at(1));
    EXPECT_EQ(s.isb->isb_item_flags & (b::item_vfe_met | b::item_vfe_defer), b::item_vfe_met | b::item_vfe_defer);
    ASSERT_EQ(s.next(), 0);
    EXPECT_EQ(s.isb->isb_a_cur_item, f.at(1)) << "a data edit descriptor waits again";

    // Compiled code has read n meanwhile; the next call's items go on.
    n = 6;
    s.isb->isb_item_flags &= static_cast<uint8_t>(~b::item_vfe_defer);
    EXPECT_EQ(s.step(), "37 r1 w6 d1");
    EXPECT_EQ(s.isb->isb_a_cur_item, f.at(2));
    // No value is converted here, so the test itself moves past the six characters of I6. With
    // <n>X adding 6 more, A starts at column 1 + 6 + 6 = 13.
    s.lub->lub_a_cur += 6;

    // Deferring again: the control item is evaluated, the data edit
    // descriptor after it is not needed; A has no expression.
    s.isb->isb_item_flags |= b::item_vfe_defer;
    EXPECT_EQ(s.step(), "19 r1");
    EXPECT_EQ(s.column(), 13);
    EXPECT_NE(s.isb->isb_item_flags & b::item_vfe_defer, 0) << "an expression was met in this call";
    EXPECT_EQ(s.step(), "37 r1 d1") << "the next data edit descriptor waits with the item's own w";
    EXPECT_EQ(s.isb->isb_a_cur_item, f.at(4));
    s.isb->isb_item_flags &= static_cast<uint8_t>(~b::item_vfe_defer);
    EXPECT_EQ(s.step(), "37 r1 w6 d1");

    // A call that meets no expression clears the defer bit.
    kit::Format g;
    g.start().item(op_a, 1).end();
    s.use(g);
    s.isb->isb_item_flags |= b::item_vfe_defer;
    EXPECT_EQ(s.step(), "19 r1");
    EXPECT_EQ(s.isb->isb_item_flags & b::item_vfe_defer, 0);
}

TEST(VariableFormatExpressions, FourByteProcedureResultsAreSignExtended) {
    kit::TempDir dir;
    VfeStatement s(dir.file("out"));
    s.table[3] = address_of(value4);
    procedure_value = -3;
    kit::Format f;
    // Slot 2 stays null and the procedure is in slot 3. Without sign extension -3 would arrive as
    // 4294967293, which is outside -128 to 127 and would give 68.
    f.start().vfe(op_scale, {{2, 2, cf::vfe_kind_procedure, cf::vfe_type_int4}}).item(op_a, 1).end();
    s.use(f);
    EXPECT_EQ(s.step(), "19 r1");
    EXPECT_EQ(s.isb->isb_scale, -3);
}

TEST(VariableFormatExpressions, ProtocolFailuresAreInternalConsistencyFailures) {
    struct Case {
        const char *name;
        cf::vfe_entry entry;
        bool busy_slot;
        int line;
    } const cases[] = {
        {"kind 4", {0, 4, cf::vfe_type_int4}, false, 1215},
        {"type code 10", {0, cf::vfe_kind_variable, 10}, false, 1215},
        {"procedure slot not 0", {0, cf::vfe_kind_procedure, cf::vfe_type_int8}, true, 1228},
    };
    kit::TempDir dir;
    for (const Case &c : cases) {
        const auto r = kit::run_child([&] {
            VfeStatement s(dir.file("out"));
            int32_t v = 1;
            // Only the last case fills slot 0, breaking the rule that the slot ahead of a
            // procedure's address is 0. In the other two it is null, so the unknown code has to be
            // refused before the slot is followed.
            s.table[0] = c.busy_slot ? static_cast<void *>(&v) : nullptr;
            s.table[1] = address_of(value8);
            kit::Format f;
            f.start().vfe(op_iwm, {{2, c.entry.slot, c.entry.kind, c.entry.type}}, 1, 5, 1).end();
            s.use(f);
            s.next();
        }, quiet());
        EXPECT_TRUE(r.exited && r.status == 8) << c.name << describe(r);
        EXPECT_EQ(r.err, "viruvi: severe (8): internal consistency check failure, file for_intrp_fmt, line " +
                             std::to_string(c.line) + "\n")
            << c.name;
    }
}

}  // namespace
