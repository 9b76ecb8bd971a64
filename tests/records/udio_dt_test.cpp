// User-defined derived-type I/O under the DT edit descriptor: the child's
// iotype and v_list, its text in the parent's record, its IOMSG through the
// library's buffer, and the parent's state after it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/lub.h"
#include "tests/format/for_wseq_fmt_kit.h"
#include "tests/kit/child.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/transfer_keys.h"
#include "tests/kit/udio.h"
#include "tests/kit/units.h"
#include "tests/records/udio_unhandled.h"

namespace {

namespace cf = kestle::cf;
using kit::udio::Child;

constexpr int32_t unit = 10;
constexpr uint64_t iostat = cf::err_handled | cf::end_handled;
constexpr int8_t tc_dt_value = 64, tc_dt_end = 65;

struct T {
    char c[2];
    int32_t n;
};

// A derived-type value under DT as compiled code passes it: the value with
// its child procedure, its components, the closing item.  The output loop
// decodes the closing item as a {length, address} item; the input loop
// passes it over as two bytes without words.
kit::Items &dt_value(kit::Items &items, T &t, bool input = false) {
    items.udio(kit::udio::formatted(), &t, tc_dt_value).chars(t.c, 2).ref(tc_int4, &t.n);
    return input ? items.raw(tc_dt_end, 0, {}) : items.raw(tc_dt_end, pc_len_ref, {0, 0});
}

// The child's formatted statement on its unit, one character item.
int32_t child_write(const Child &c, const char *text, uint64_t flags = iostat) {
    kit::Items it;
    it.chars(text, static_cast<int64_t>(strlen(text))).end();
    kit::IoBlock blk;
    const kit::CharFormat f("(A)");
    return for_write_seq_fmt(blk, c.unit(), flags | cf::char_format, it.items(), it.args(), f.get());
}

int32_t write(uint64_t flags, kit::Items &items, const char *format) {
    return wfmt::write(unit, flags, items, kit::CharFormat(format));
}
int32_t write_keys(uint64_t flags, kit::Items &items, const char *format, kit::TransferKeys &keys) {
    kit::IoBlock blk;
    const kit::CharFormat f(format);
    return for_write_seq_fmt(blk, unit, kit::flags({flags, cf::char_format, cf::has_key_list}), items.items(),
                             items.args(), f.get(), keys.desc(), keys.args());
}

TEST(UdioDt, TheChildGetsTheIotypeAndVListAndWritesIntoTheRecord) {
    wfmt::File f;
    kit::udio::on_call([](const Child &c) { *c.iostat = child_write(c, "xy"); });
    T t{};
    kit::Items items;
    dt_value(items.value(tc_int4, 1), t).value(tc_int4, 2).end();
    ASSERT_EQ(write(iostat, items, "(I3,DT'point'(10, -2,3),I3)"), 0);
    EXPECT_EQ(f.text(), "  1xy  2\n");
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    const kit::udio::Call &c = kit::udio::calls()[0];
    EXPECT_EQ(c.unit, unit);
    EXPECT_EQ(c.value, &t);
    EXPECT_EQ(c.iotype, "DTpoint");
    EXPECT_EQ(c.iotype_len, 7);
    EXPECT_TRUE(c.iotype_terminated);
    EXPECT_EQ(c.v_word(1), 8) << "element length";
    EXPECT_EQ(c.v_word(2), 0) << "corank";
    EXPECT_EQ(c.v_word(3), 0) << "flags";
    EXPECT_EQ(c.v_word(4), 1) << "rank";
    EXPECT_EQ(c.v_word(5), 0) << "reserved";
    EXPECT_EQ(c.v_word(6), 3) << "extent";
    EXPECT_EQ(c.v_word(7), 8) << "stride";
    EXPECT_EQ(c.v_word(8), 1) << "lower bound";
    EXPECT_EQ(c.v_values, (std::vector<int64_t>{10, -2, 3}));
    EXPECT_EQ(c.iomsg_len, 200);
    EXPECT_EQ(c.iomsg_first, '\0');
}

// Each value under DT had its data edit descriptor: the format reverts to
// a new record for the second one instead of ending with 105.
TEST(UdioDt, TheFormatRevertsForTheNextValue) {
    wfmt::File f;
    kit::udio::on_call([](const Child &c) { *c.iostat = child_write(c, "xy"); });
    T t{}, u{};
    kit::Items items;
    dt_value(dt_value(items, t), u).end();
    ASSERT_EQ(write(iostat, items, "(DT)"), 0);
    EXPECT_EQ(f.text(), "xy\nxy\n");
    ASSERT_EQ(kit::udio::calls().size(), 2u);
    EXPECT_EQ(kit::udio::calls()[1].value, &u);
}

TEST(UdioDt, VListsAndIotypes) {
    // The DT items in the run-time layout: the type text and the v-list text.
    struct Case {
        const char *type;
        const char *vlist;
        const char *iotype;
        std::vector<int64_t> values;
    } const cases[] = {
        {"", "", "DT", {}},
        {"a b", "", "DTa b", {}},
        {"", "7", "DT", {7}},
        {"x", "+1 2, -2147483648,0", "DTx", {12, -2147483648LL, 0}},
        {"", "4294967297", "DT", {1}},   // 32 bits of the value, sign-extended
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.vlist);
        wfmt::File f;
        kit::udio::on_call([](const Child &) {});
        T t{};
        kit::Items items;
        dt_value(items, t).end();
        kit::Format fmt;
        fmt.start().dt(1, k.type, k.vlist).end();
        ASSERT_EQ(wfmt::write(unit, iostat, items, fmt), 0);
        ASSERT_EQ(kit::udio::calls().size(), 1u);
        const kit::udio::Call &c = kit::udio::calls()[0];
        EXPECT_EQ(c.iotype, k.iotype);
        EXPECT_EQ(c.v_values, k.values);
        EXPECT_EQ(c.v_word(6), static_cast<int64_t>(k.values.size()));
        if (k.values.empty()) {
            // An external parent's empty v_list: base all bits set, nothing else.
            EXPECT_EQ(c.v_base(), ~uint64_t{0});
            for (int w = 1; w <= 8; ++w) EXPECT_EQ(c.v_word(w), w == 4 ? 1 : 0) << "word " << w;
        }
    }
}

TEST(UdioDt, AnInternalFilesChildSeesUnitMinus6) {
    char file[12];
    memset(file, '.', sizeof file);
    kit::udio::on_call([](const Child &c) { *c.iostat = child_write(c, "ab"); });
    T t{};
    kit::Items items;
    items.chars(file, sizeof file).value(tc_int4, 4);
    dt_value(items, t).value(tc_int4, 5).end();
    kit::IoBlock blk;
    const kit::CharFormat f("(I2,DT,I2)");
    ASSERT_EQ(for_write_int_fmt(blk, iostat | cf::char_format, items.items(), items.args(), f.get()), 0);
    EXPECT_EQ(std::string(file, sizeof file), " 4ab 5      ");
    ASSERT_EQ(kit::udio::calls().size(), 1u);
    EXPECT_EQ(kit::udio::calls()[0].unit, -6);
    EXPECT_EQ(kit::udio::calls()[0].v_base(), 0u) << "an internal parent's empty v_list has base 0";
}

// The internal file's unit goes with its failed statement; the message's
// variable of the library goes after it.
TEST(UdioDt, AFailingChildOfAnInternalFile) {
    char file[8];
    kit::udio::on_call([](const Child &c) { c.fail(5, "bad"); });
    T t{};
    for (const bool with_iomsg : {false, true}) {
        SCOPED_TRACE(with_iomsg);
        kit::Items items;
        items.chars(file, sizeof file);
        dt_value(items, t).end();
        kit::IoBlock blk;
        const kit::CharFormat f("(DT)");
        std::string msg(10, '-');
        kit::TransferKeys keys;
        keys.iomsg(msg.data(), 10);
        const int32_t status =
            with_iomsg ? for_write_int_fmt(blk, kit::flags({iostat, cf::char_format, cf::has_key_list}), items.items(),
                                           items.args(), f.get(), keys.desc(), keys.args())
                       : for_write_int_fmt(blk, iostat | cf::char_format, items.items(), items.args(), f.get());
        EXPECT_EQ(status, 5);
        EXPECT_EQ(blk.blk.io_lub, nullptr);
        EXPECT_EQ(msg, with_iomsg ? "bad       " : "----------");
    }
}

TEST(UdioDt, AReadingChildContinuesTheParentsRecord) {
    wfmt::File f;
    kit::write_file(f.path, "  1xy  2\n  9\n");
    kit::udio::on_call([](const Child &c) {
        T *v = static_cast<T *>(c.call.value);
        kit::Items it;
        it.chars(v->c, 2).end();
        kit::IoBlock blk;
        const kit::CharFormat fmt("(A2)");
        *c.iostat = for_read_seq_fmt(blk, c.unit(), iostat | cf::char_format, it.items(), it.args(), fmt.get());
    });
    T t{};
    int32_t i = 0, j = 0, k = 0;
    kit::Items items;
    dt_value(items.ref(tc_int4, &i), t, true).ref(tc_int4, &j).end();
    kit::IoBlock blk;
    const kit::CharFormat fmt("(I3,DT,I3)");
    ASSERT_EQ(for_read_seq_fmt(blk, unit, iostat | cf::char_format, items.items(), items.args(), fmt.get()), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(std::string(t.c, 2), "xy");
    EXPECT_EQ(j, 2);
    // The parent's READ ended its record: the next READ takes the next one.
    kit::Items next;
    next.ref(tc_int4, &k).end();
    kit::IoBlock blk2;
    const kit::CharFormat i3("(I3)");
    ASSERT_EQ(for_read_seq_fmt(blk2, unit, iostat | cf::char_format, next.items(), next.args(), i3.get()), 0);
    EXPECT_EQ(k, 9);
}

// A child's IOMSG in the library's 200-byte buffer, blank-padded to its
// end without a NUL, as a Fortran child leaves it.
TEST(UdioDt, TheChildsMessageReachesTheParentsIomsgBlankPadded) {
    wfmt::File f;
    kit::udio::on_call([](const Child &c) { c.fail(5, "bad"); });
    std::string msg(300, 'z');
    kit::TransferKeys keys;
    keys.iomsg(msg.data(), 300);
    T t{};
    kit::Items items;
    dt_value(items, t).end();
    EXPECT_EQ(write_keys(iostat, items, "(DT)", keys), 5);
    EXPECT_EQ(msg, "bad" + std::string(297, ' '));
    // A message that fills the whole buffer is taken whole and no further.
    kit::udio::on_call([](const Child &c) { c.fail(6, std::string(200, 'm')); });
    kit::TransferKeys keys2;
    keys2.iomsg(msg.data(), 300);
    kit::Items again;
    dt_value(again, t).end();
    EXPECT_EQ(write_keys(iostat, again, "(DT)", keys2), 6);
    EXPECT_EQ(msg, std::string(200, 'm') + std::string(100, ' '));
    // The next statement's own error fills its IOMSG= again.
    kit::TransferKeys keys3;
    keys3.iomsg(msg.data(), 300);
    const float x = 1.5f;
    kit::Items mismatch;
    mismatch.ref(tc_real4, &x).end();
    EXPECT_EQ(write_keys(iostat, mismatch, "(I5)", keys3), 61);
    EXPECT_EQ(msg.substr(0, 29), "format/variable-type mismatch");
}

// Without IOMSG= the library keeps the child's message in a variable of its
// own for the status return, and gives it back after each statement.
TEST(UdioDt, AThousandFailingChildrenLeaveNothingBehind) {
    wfmt::File f;
    kit::udio::on_call([](const Child &c) { c.fail(5, "bad"); });
    T t{};
    for (int k = 0; k < 1000; ++k) {
        kit::Items items;
        dt_value(items, t).end();
        ASSERT_EQ(write(iostat, items, "(DT)"), 5) << k;
    }
    EXPECT_EQ(f.lub->lub_a_iomsg, nullptr);
    EXPECT_EQ(f.lub->lub_a_udio_saved, nullptr);
}

TEST(UdioDt, AnUnhandledChildErrorPrintsItsMessage) {
    wfmt::File f;
    udio_test::expect_unhandled_child_error([&] {
        T t{};
        kit::Items items;
        dt_value(items, t).end();
        write(0, items, "(DT)");
    });
}

// The child's statement has no IOSTAT= and no IOMSG=: its stamping must not
// leave the parent without its own.
TEST(UdioDt, TheParentsStateSurvivesTheChild) {
    wfmt::File f;
    kit::udio::on_call([](const Child &c) { *c.iostat = child_write(c, "ab", 0); });
    std::string msg(80, ' ');
    kit::TransferKeys keys;
    keys.iomsg(msg.data(), 80);
    T t{};
    const float x = 1.5f;
    kit::Items items;
    dt_value(items, t).ref(tc_real4, &x).end();
    EXPECT_EQ(write_keys(cf::err_handled, items, "(DT,I5)", keys), 61);
    const std::string text = "format/variable-type mismatch, unit 10, file " + f.path;
    EXPECT_EQ(msg.substr(0, text.size()), text);
    EXPECT_EQ(f.lub->lub_a_udio_saved, nullptr);
    EXPECT_EQ(f.lub->lub_child_depth, 0);
    // The next statement on the unit runs.
    kit::Items next;
    next.value(tc_int4, 7).end();
    EXPECT_EQ(write(iostat, next, "(I2)"), 0);
    // The failed statement's unfinished record was not written.
    EXPECT_EQ(f.text(), " 7\n");
}

}  // namespace
