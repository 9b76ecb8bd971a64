// Derived-type items under DT in formatted direct statements: the child
// procedure gets the unit's own number and its statements write into, or
// read from, record r; a child statement with REC= is refused (271).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "tests/format/for_dir_fmt_kit.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/udio.h"

namespace {

using namespace dfmt;
using kit::udio::Child;
using std::string;

constexpr int32_t u = 10;
constexpr int8_t tc_dt_value = 64, tc_dt_end = 65;

struct T {
    char c[2];
};

// The value with its child procedure, its component and the closing item,
// as compiled code passes them (the input loop passes the closing item
// over as two bytes without words).
kit::Items &dt_value(kit::Items &items, T &t, bool input) {
    items.udio(kit::udio::formatted(), &t, tc_dt_value).chars(t.c, 2);
    return input ? items.raw(tc_dt_end, 0, {}) : items.raw(tc_dt_end, pc_len_ref, {0, 0});
}

// The child's statement on its unit: the component under (A2).
int32_t child_statement(const Child &c, bool writing) {
    T *t = static_cast<T *>(c.call.value);
    kit::Items it;
    it.chars(t->c, 2).end();
    kit::IoBlock blk;
    const kit::CharFormat f("(A2)");
    return writing ? for_write_seq_fmt(blk, c.unit(), iostat | cf::char_format, it.items(), it.args(), f.get())
                   : for_read_seq_fmt(blk, c.unit(), iostat_end | cf::char_format, it.items(), it.args(), f.get());
}

TEST(FormattedDirectDt, TheChildWritesAndReadsRecordR) {
    kit::TempDir dir;
    int32_t next = 0;
    Open o = formatted(dir.file("d.txt"), 10);
    o.assoc = &next;
    ASSERT_EQ(open_unit(u, o), 0);
    kit::udio::on_call([](const Child &c) { *c.iostat = child_statement(c, true); });
    T t{{'x', 'y'}};
    kit::Items out;
    dt_value(out.value(tc_int4, 1), t, false).value(tc_int4, 2).end();
    ASSERT_EQ(write_rec(u, 2, out, "(I3,DT,I3)"), 0);
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    EXPECT_EQ(kit::udio::calls()[0].unit, u);
    EXPECT_EQ(next, 3);
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), string(10, '\0') + "  1xy  2  ");

    ASSERT_EQ(open_unit(u, o), 0);
    kit::udio::on_call([](const Child &c) { *c.iostat = child_statement(c, false); });
    T back{};
    int32_t i = 0, j = 0;
    kit::Items in;
    dt_value(in.ref(tc_int4, &i), back, true).ref(tc_int4, &j).end();
    ASSERT_EQ(read_rec(u, 2, in, "(I3,DT,I3)"), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(string(back.c, 2), "xy");
    EXPECT_EQ(j, 2);
    EXPECT_EQ(next, 3);
}

// A child may not name a record: its direct statements give 271, which
// its parent then reports.
TEST(FormattedDirectDt, ChildStatementsWithRecGive271) {
    kit::TempDir dir;
    Open o = formatted(dir.file("d.txt"), 4);
    kit::write_file(o.file, "abcd");
    ASSERT_EQ(open_unit(u, o), 0);
    for (const bool writing : {true, false}) {
        static int32_t child_status;
        child_status = 0;
        kit::udio::on_call([writing](const Child &c) {
            char buf[2] = {'p', 'q'};
            kit::Items it;
            it.chars(buf, 2).end();
            child_status = writing ? write_rec(c.unit(), 1, it, "(A)") : read_rec(c.unit(), 1, it, "(A)");
            *c.iostat = child_status;
        });
        T t{{'x', 'y'}};
        kit::Items items;
        dt_value(items, t, !writing).end();
        const int32_t parent = writing ? write_rec(u, 1, items, "(DT)") : read_rec(u, 1, items, "(DT)");
        EXPECT_EQ(child_status, 271) << writing;
        EXPECT_EQ(parent, 271) << writing;
    }
    ASSERT_EQ(close_unit(u), 0);
    EXPECT_EQ(kit::read_file(o.file), "abcd");
}

}  // namespace
