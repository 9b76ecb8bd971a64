// Formatted WRITE to internal files and ENCODE: the records of a scalar, an
// array and a counted buffer, blanks only in records begun, no growing,
// the record past the last, write-to-self, and the messages that name the
// internal file.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kestle/format.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/messages.h"
#include "tests/kit/child.h"
#include "tests/kit/format.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"

namespace {

namespace cf = kestle::cf;
namespace msg = kestle::msg;
// With this flag an error comes back as the entry's return value. Passing 0 instead prints the
// message, and a severe error then ends the process, which is why those cases run in a child.
constexpr uint64_t iostat = cf::err_handled;

kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// Makes a whole statement in one call, so the list must start with the destination and finish with
// end(). The block must have let go of its unit whether the call succeeded or failed, since both
// outcomes come through here.
int32_t iwrite(kit::Items &items, const char *format, uint64_t flags = iostat) {
    kit::IoBlock blk;
    const kit::CharFormat f(format);
    const int32_t r = for_write_int_fmt(blk, flags | cf::char_format, items.items(), items.args(), f.get());
    EXPECT_EQ(blk.blk.io_lub, nullptr) << format << ": the internal unit is gone";
    return r;
}

// The buffers here have no terminating null, so the length has to be given.
std::string text(const char *p, size_t n) { return std::string(p, n); }

// Format reversion and a slash both move on to the next array element as a new record. With (I2),
// three elements and four values, 1 to 3 fill the elements and the fourth value finds no record,
// yet the first three stay written.
TEST(InternalWrite, ScalarAndArrayRecords) {
    struct Case {
        const char *format;
        int values;           // 1, 2, ... as INTEGER(4)
        int elements;         // 0: a scalar of 6 characters; else CHARACTER(2) elements
        int32_t status;
        std::string after;    // the variable afterwards; it starts as "######"
    } const cases[] = {
        {"(I3)", 1, 0, 0, "  1   "},
        {"(I2)", 3, 3, 0, " 1 2 3"},
        {"(I2)", 1, 3, 0, " 1####"},                           // later records untouched
        {"(I2)", 4, 3, msg::too_many_records, " 1 2 3"},       // the third reversion has no record
        {"(I2/I2)", 2, 3, 0, " 1 2##"},
        {"(I2/I2)", 2, 0, msg::too_many_records, " 1    "},     // a scalar has one record
        {"(I1,$,I1)", 2, 0, 0, "12    "},                        // $ does nothing
        {"(I2,TR9,I1)", 2, 0, msg::output_overflows_record, " 1    "},
        {"(T5,I2)", 1, 0, 0, "     1"},
        {"(I7)", 1, 0, msg::output_overflows_record, "      "},
        {"('abcdefg')", 0, 0, msg::output_overflows_record, "      "},
        {"(I0)", 1, 0, 0, "1     "},
        {"(I1,'|')", 3, 3, 0, "1|2|3|"},
        {"(I1,'|')", 1, 3, 0, "1|####"},
    };
    for (const Case &c : cases) {
        char var[6];
        // The fill tells a blanked record from one never begun: one value under (I2) gives " 1"
        // and leaves "####".
        memset(var, '#', sizeof var);
        int32_t v[4] = {1, 2, 3, 4};
        kit::Items items;
        if (c.elements == 0) items.chars(var, 6);
        else items.run_len(tc_char, var, 2 * c.elements, 2);
        // v holds four numbers, so a case may not ask for more values than that.
        for (int k = 0; k < c.values; ++k) items.value(tc_int4, v[k]);
        items.end();
        EXPECT_EQ(iwrite(items, c.format), c.status) << c.format << " " << c.values;
        EXPECT_EQ(text(var, 6), c.after) << c.format << " " << c.values;
    }
}

TEST(InternalWrite, ArraysWithoutElements) {
    char a[6];
    memset(a, '#', sizeof a);
    int32_t one = 1, z[1] = {0};
    {
        kit::Items items;
        // Zero bytes of 2-character elements make an array with no record at all. A value is still
        // listed, yet the statement ends with 0 rather than too_many_records.
        items.run_len(tc_char, a, 0, 2).value(tc_int4, one).end();
        EXPECT_EQ(iwrite(items, "(I2)"), 0);
        EXPECT_EQ(text(a, 6), "######") << "no record: not even blanks";
    }
    {
        // The reversion after the first value begins a(2); the look-ahead
        // finds nothing more to write.
        kit::Items items;
        items.run_len(tc_char, a, 6, 2).value(tc_int4, one).run(tc_int4, z, 0).end();
        EXPECT_EQ(iwrite(items, "(I2)", iostat | cf::standard_semantics), 0);
        // a(1) holds the value, a(2) is blank because its record was begun, and a(3) was not
        // reached.
        EXPECT_EQ(text(a, 6), " 1  ##");
    }
}

TEST(InternalWrite, EncodeWritesOnlyItsCount) {
    char buf[20];
    memset(buf, '#', sizeof buf);
    int32_t v = 42;
    kit::Items items;
    // The count of 8 is the record length, not the 20 bytes of storage: I4 gives "  42", four
    // blanks fill the record and the remaining 12 bytes keep their fill.
    items.chars(buf, 8, tc_int1).value(tc_int4, v).end();
    EXPECT_EQ(iwrite(items, "(I4)"), 0);
    EXPECT_EQ(text(buf, 20), "  42    ############");

    // A buffer passed as an array is one record of its count.
    memset(buf, '#', sizeof buf);
    kit::Items array;
    // As a character array, 8 bytes in elements of 4 would be two records and y would land at
    // buf[4]. Here they are one record, so the slash runs past the last one and leaves x with
    // seven blanks.
    array.run_len(tc_int1, buf, 8, 4).chars("x", 1).chars("y", 1).end();
    EXPECT_EQ(iwrite(array, "(A/A)"), msg::too_many_records);
    EXPECT_EQ(text(buf, 20), "x       ############");
}

TEST(InternalWrite, AnArrayWithGapsIsRefused) {
    char a[12];
    memset(a, '#', sizeof a);
    int32_t v = 1;
    kit::Items gaps;
    // Elements of 2 bytes lie 4 bytes apart, which leaves a hole of 2 bytes between neighbours.
    gaps.array_len(tc_char, a, 2, {{1, 3, 4}}).value(tc_int4, v).end();
    EXPECT_EQ(iwrite(gaps, "(I2)"), msg::invalid_argument);
    kit::Items backwards;
    // A stride of -2 from a + 10 reaches bytes 10, 8 and 6. There are no holes, but descending
    // order is refused as well.
    backwards.array_len(tc_char, a + 10, 2, {{1, 3, -2}}).value(tc_int4, v).end();
    EXPECT_EQ(iwrite(backwards, "(I2)"), msg::invalid_argument);
    EXPECT_EQ(text(a, 12), "############");
    // A contiguous section whose bounds do not start at 1 is an array like any other.
    kit::Items section;
    // The first dimension spans 2 elements of 2 bytes, and those 4 bytes equal the second stride,
    // so the section has no gap. Two values fill the first two elements and the other two stay
    // untouched.
    section.array_len(tc_char, a, 2, {{4, 5, 2}, {2, 3, 4}}).value(tc_int4, v).value(tc_int4, v).end();
    EXPECT_EQ(iwrite(section, "(I2)"), 0);
    EXPECT_EQ(text(a, 12), " 1 1########");
}

TEST(InternalWrite, WriteToSelfIsAWarning) {
    char s[5];
    memset(s, '#', sizeof s);
    kit::Items items;
    items.chars(s, 5).chars(s, 3).end();
    // The result shows that the destination is blanked before the overlapping source is read:
    // blanks are copied, not # characters.
    EXPECT_EQ(iwrite(items, "(A)"), msg::write_to_self);
    EXPECT_EQ(text(s, 5), "     ");
    // A minimal-width field is not looked at.
    const kit::ChildResult r = kit::run_child(
        [] {
            char t[5];
            memset(t, '#', sizeof t);
            kit::Items it;
            it.chars(t, 5).chars(t, 3).end();
            // t is passed as a pointer and printf reads its characters only after iwrite has
            // returned, so the text shown is the one after the write. The precision of 5 is needed
            // because t has no terminating null.
            printf("%d [%.5s]\n", iwrite(it, "(A)", 0), t);
        },
        quiet());
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err, "viruvi: warning (768): Internal file write-to-self; undefined results\n");
    EXPECT_EQ(r.out, "768 [     ]\n");
}

TEST(InternalWrite, UnhandledErrorsNameTheFile) {
    struct Case {
        bool encode;
        const char *message;
    } const cases[] = {
        {false, "viruvi: severe (66): output statement overflows record, unit -5, file Internal Formatted Write\n"},
        {true, "viruvi: severe (66): output statement overflows record, unit -5, file ENCODE\n"},
    };
    for (const Case &c : cases) {
        const kit::ChildResult r = kit::run_child(
            [&c] {
                char s[5] = {};
                kit::Items items;
                // With a count of 0 even the single character of A1 overflows; the scalar of 5
                // needs a sixth character to do so.
                if (c.encode) items.chars(s, 0, tc_int1);
                else items.chars(s, 5);
                items.chars("abcdef", 6).end();
                iwrite(items, c.encode ? "(A1)" : "(A6)", 0);
            },
            quiet());
        EXPECT_TRUE(r.exited && r.status == 66) << describe(r);
        EXPECT_EQ(r.err, c.message);
    }
}

TEST(InternalWrite, ItemsOverSeveralCalls) {
    char a[6];
    memset(a, '#', sizeof a);
    int32_t v[3] = {1, 2, 3};
    kit::IoBlock blk;
    kit::Items first, second;
    // Only the first call names the destination. more() leaves the statement open, and the block
    // carries the unit to the second call, where reversion goes on with a(2).
    first.run_len(tc_char, a, 6, 2).value(tc_int4, v[0]).more();
    second.value(tc_int4, v[1]).value(tc_int4, v[2]).end();
    const kit::CharFormat f("(I2)");
    EXPECT_EQ(for_write_int_fmt(blk, iostat | cf::char_format, first.items(), first.args(), f.get()), 0);
    EXPECT_NE(blk.blk.io_lub, nullptr);
    EXPECT_EQ(for_write_int_fmt_xmit(blk, second.items(), second.args()), 0);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
    EXPECT_EQ(text(a, 6), " 1 2 3");
}

}  // namespace
