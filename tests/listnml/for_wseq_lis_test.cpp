// List-directed WRITE on external units, driven as compiled code drives
// it: the default fields of each kind of value, records and their leading
// blank, wrapping at the line width, arrays and item lists over several
// calls, the compact fields and the statement's specifiers.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kestle/listnml.h"
#include "kestle/types/items.h"
#include "tests/kit/exact_oracle.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/lis_unit.h"

namespace {

namespace cf = kestle::cf;
using lis_test::standard;

// The tests share this unit number and connect it anew to another file for each case, so a case
// depends on the options of its own open_unit call and not on what ran before. A statement starts
// with lis_test::write and, when its item list ends in more(), goes on through
// for_write_seq_lis_xmit until a list that ends in end(). The results are then read back as the
// exact bytes of the file or as fields of the unit block.
constexpr int32_t unit = 10;

std::string blanks(size_t n) { return std::string(n, ' '); }

// One statement on a fresh file: its status and what the file holds.
struct Outcome {
    int32_t status;
    std::string file;
};

// The builder only adds values; end() is appended here, so a builder must not close the list
// itself. The flags go to the statement alone: a caller that wants the unit to carry them too must
// repeat them in open.options.
Outcome run(const kit::TempDir &dir, const std::string &name, uint64_t flags,
            const std::function<void(kit::Items &)> &build, const lis_test::Open &open = {}) {
    const std::string path = dir.file(name);
    LUB *u = lis_test::open_unit(unit, path, open);
    kit::Items items;
    build(items);
    items.end();
    kit::IoBlock blk;
    const int32_t status = lis_test::write(blk, unit, flags, items);
    // Called with no data, this writes out what the unit still buffers, so that the file read on
    // the next line is complete. The status was taken before it and is the statement's own.
    for__write_output(u, nullptr, 0);
    return {status, kit::read_file(path)};
}

struct FieldCase {
    const char *what;
    uint64_t flags;
    std::function<void(kit::Items &)> items;
    std::string record;   // without its line feed
};

// These values stand at namespace scope because the captureless lambdas of the table below can
// name them there but could not name locals of a test.
const float one_f = 1.0f;
const double third = 1.0 / 3.0;
// The lowest values make the widest fields: -32768 takes 6 of its 7 columns, and INT64_MIN takes
// 20 of 22, which leaves two blanks.
const int16_t minus_short = -32768;
const int64_t big = INT64_MIN;

// Each record is spelled out column by column. REAL(4) 1.0 in G15.7E2 has one digit before the
// point and six after it: the 8 characters stand right-justified in 11 columns, and the 4 columns
// of the exponent stay blank, 15 in all. In the dialect's G16.6E2 the same value has five digits
// after the point, in 12 columns plus 4 blanks.
const FieldCase field_cases[] = {
    {"no items: one blank", standard, [](kit::Items &) {}, " "},
    {"INTEGER(4) 1: I12.1", standard, [](kit::Items &i) { i.value<int32_t>(tc_int4, 1); }, blanks(11) + "1"},
    {"two integers, no separator of their own", standard,
     [](kit::Items &i) { i.value<int32_t>(tc_int4, 1).value<int32_t>(tc_int4, 2); }, blanks(11) + "1" + blanks(11) + "2"},
    {"zero prints as 0", standard, [](kit::Items &i) { i.value<int32_t>(tc_int4, 0); }, blanks(11) + "0"},
    {"INTEGER(1) in 5 columns", standard, [](kit::Items &i) { i.value<int8_t>(tc_int1, -128); }, " -128"},
    {"INTEGER(2) in 7 columns", standard, [](kit::Items &i) { i.ref(tc_int2, &minus_short); }, " -32768"},
    {"INTEGER(8) in 22 columns", standard, [](kit::Items &i) { i.ref(tc_int8, &big); },
     "  -9223372036854775808"},
    {"unsigned 1-byte", standard, [](kit::Items &i) { i.value<uint8_t>(tc_uint1, 255); }, "  255"},
    {".TRUE.: a blank and T", standard, [](kit::Items &i) { i.value<int32_t>(tc_log4b, -1); }, " T"},
    {".FALSE. of LOGICAL(1)", standard, [](kit::Items &i) { i.value<int8_t>(tc_log1, 0); }, " F"},
    {"REAL(4) 1.0: G15.7E2", standard, [](kit::Items &i) { i.ref(tc_real4, &one_f); }, "   1.000000    "},
    {"the compatibility dialect: INTEGER(2) in 12 columns", standard | cf::length_byte_blocked,
     [](kit::Items &i) { i.ref(tc_int2, &minus_short); }, blanks(6) + "-32768"},
    {"the dialect: REAL(4) in G16.6E2", standard | cf::length_byte_blocked,
     [](kit::Items &i) { i.ref(tc_real4, &one_f); }, blanks(5) + "1.00000" + blanks(4)},
};

TEST(ListWrite, DefaultFieldsOfEachKind) {
    kit::TempDir dir;
    // The counter gives each case a file name of its own, so no case sees the records of the one
    // before.
    int n = 0;
    for (const FieldCase &c : field_cases) {
        // The options reach the unit as OPEN stamps them.
        const Outcome o = run(dir, std::to_string(n++), c.flags, c.items, {.options = c.flags});
        EXPECT_EQ(o.status, 0) << c.what;
        EXPECT_EQ(o.file, c.record + "\n") << c.what;
    }
}

// The standard G rule of a Gw.dEe field with scale factor 1, from the exact
// digits of the value: F editing in w - (e + 2) columns with d - N digits
// after the point when the value rounded to d digits is 0.1 <= r < 10^d
// (10^(N-1) <= r < 10^N), the exponent's columns left blank; otherwise
// 1PEw.dEe, with d + 1 significant digits.
std::string g_field(const kit::ExactDecimal &x, int w, int d, int e) {
    const std::string sign = x.negative ? "-" : "";
    // The form is chosen from the rounded value, not from x itself, since rounding can carry over
    // a power of ten: with d = 2, 0.0996 becomes 0.10 and takes F editing although x is below 0.1.
    const kit::Rounded r = kit::round_significant(x, d, kit::Round::nearest_even);
    std::string text;
    int width = w;
    if (r.exponent >= 0 && r.exponent <= d) {
        const auto n = static_cast<size_t>(r.exponent);
        // r.exponent is N, the count of digits before the point. 1/3 with w = 24, d = 15, e = 3
        // has N = 0: "0." and 15 digits make 17 characters in 19 columns, then 5 blanks.
        // 123456789.125 has N = 9 and gives 123456789.125000.
        text = sign + (n == 0 ? "0" : r.digits.substr(0, n)) + "." + r.digits.substr(n);
        width = w - (e + 2);
    } else {
        // The E form shows one digit more, so it is rounded afresh from the exact digits;
        // extending r would lose a digit, and rounding twice could give another result.
        const kit::Rounded m = kit::round_significant(x, d + 1, kit::Round::nearest_even);
        // The digits count as a fraction below one, while the E form puts one digit before the
        // point, hence the 1 taken off: -2.5e20 has exponent 21 and prints as
        // -2.500000000000000E+020.
        const long exp = m.exponent - 1;
        std::string digits = std::to_string(exp < 0 ? -exp : exp);
        // Pads the exponent with zeros to e digits. It must not have more than e digits, because
        // the unsigned difference would wrap around.
        digits.insert(0, static_cast<size_t>(e) - digits.size(), '0');
        text = sign + m.digits.substr(0, 1) + "." + m.digits.substr(1) + "E" + (exp < 0 ? "-" : "+") + digits;
    }
    // The text must fit in width, or the first difference wraps around. The trailing blanks are
    // the exponent's columns after F editing and none after the E form, where width is still w.
    return blanks(static_cast<size_t>(width) - text.size()) + text + blanks(static_cast<size_t>(w - width));
}

TEST(ListWrite, RealFieldsOfEachPrecisionAgainstTheExactDigits) {
    kit::TempDir dir;
    const double doubles[] = {1.0 / 3.0, -2.5e20, 6.02214076e23, 1e-5, 123456789.125};
    int n = 0;
    for (const double x : doubles) {
        const Outcome o = run(dir, std::to_string(n++), standard, [&](kit::Items &i) { i.ref(tc_real8, &x); },
                              {.options = standard});
        EXPECT_EQ(o.file, g_field(kit::exact_decimal(x), 24, 15, 3) + "\n") << x;
    }
    // REAL(16): 1/3 and -1e300 in binary128.
    const __float128 quads[] = {1.0Q / 3, -1e300Q * 1e300Q};
    for (const __float128 &q : quads) {
        // The oracle takes the binary128 value as its two 64-bit halves in memory order. The
        // second quad is the product -1e600, outside the range of a double, so it can only come
        // out right if the full 16 bytes are used; its exponent prints as E+0600.
        uint64_t half[2];
        memcpy(half, &q, sizeof half);
        const Outcome o = run(dir, std::to_string(n++), standard, [&](kit::Items &i) { i.ref(tc_real16, &q); },
                              {.options = standard});
        EXPECT_EQ(o.file, g_field(kit::exact_decimal_quad(half[0], half[1]), 43, 33, 4) + "\n");
        // 43 columns and the line feed, checked apart from the contents so that a wrong width
        // shows by itself.
        EXPECT_EQ(o.file.size(), 44u);
    }
}

TEST(ListWrite, ArraysAreWrittenElementByElement) {
    kit::TempDir dir;
    const int32_t ints[4] = {1, 2, 3, 4};
    const float pairs[4] = {1.0f, -2.5f, 3.0f, 4.0f};
    const char text[] = "abcdef";
    // A run is given by its length in bytes: 12 bytes of INTEGER(4) are three elements. A
    // dimension is lower bound, upper bound and stride in bytes, so {1, 2, 8} over 4-byte integers
    // picks ints[0] and ints[2]. The address passed is that of the first element whatever the
    // lower bound: {2, 2, 8} on pairs + 2 writes the pair stored right there.
    struct Case {
        const char *what;
        std::function<void(kit::Items &)> items;
        std::string record;
    } const cases[] = {
        {"a contiguous run", [&](kit::Items &i) { i.run(tc_int4, ints, 12); },
         blanks(11) + "1" + blanks(11) + "2" + blanks(11) + "3"},
        {"explicit bounds with a stride of two elements", [&](kit::Items &i) { i.array(tc_int4, ints, {{1, 2, 8}}); },
         blanks(11) + "1" + blanks(11) + "3"},
        {"two dimensions in column-major order",
         [&](kit::Items &i) { i.array(tc_int4, ints, {{1, 2, 4}, {1, 2, 8}}); },
         blanks(11) + "1" + blanks(11) + "2" + blanks(11) + "3" + blanks(11) + "4"},
        {"complex elements: a pair each", [&](kit::Items &i) { i.run(tc_complex4, pairs, 16); },
         " (1.000000,-2.500000) (3.000000,4.000000)"},
        {"complex elements with bounds", [&](kit::Items &i) { i.array(tc_complex4, pairs + 2, {{2, 2, 8}}); },
         " (3.000000,4.000000)"},
        {"character elements of their own length", [&](kit::Items &i) { i.run_len(tc_char, text, 6, 3); },
         " abcdef"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const Outcome o = run(dir, std::to_string(n++), standard, c.items, {.options = standard});
        EXPECT_EQ(o.status, 0) << c.what;
        EXPECT_EQ(o.file, c.record + "\n") << c.what;
    }
}

// WRITE (*,*) A(1:0), X: an item without elements is skipped, and only it.
TEST(ListWrite, AnEmptyArrayIsSkippedAndTheItemsAfterItAreWritten) {
    kit::TempDir dir;
    // The elements 7 and 8 differ from x, so an element written by mistake would show in the
    // record.
    const float a[2] = {7.0f, 8.0f};
    const float x = 1.0f;
    // An upper bound below the lower one, as in {1, 0, 4} or {3, 1, 4}, means no elements. The
    // expected record holds x in its usual 15 columns, with nothing left behind by the skipped
    // items.
    struct Case {
        const char *what;
        uint64_t flags;
        std::function<void(kit::Items &)> items;
    } const cases[] = {
        {"a contiguous run of no bytes", standard, [&](kit::Items &i) { i.run(tc_real4, a, 0).ref(tc_real4, &x); }},
        {"bounds with no extent", standard,
         [&](kit::Items &i) { i.array(tc_real4, a, {{1, 0, 4}}).ref(tc_real4, &x); }},
        {"the f77rtl mode", 0, [&](kit::Items &i) { i.run(tc_real4, a, 0).ref(tc_real4, &x); }},
        {"two empty arrays", standard,
         [&](kit::Items &i) { i.run(tc_real4, a, 0).array(tc_real4, a, {{3, 1, 4}}).ref(tc_real4, &x); }},
    };
    int n = 0;
    for (const Case &c : cases) {
        const Outcome o = run(dir, std::to_string(n++), c.flags, c.items, {.options = c.flags});
        EXPECT_EQ(o.file, "   1.000000    \n") << c.what;
    }
}

// In standard-semantics mode an empty contiguous array marks the unit while
// the statement runs; the statement's end clears the mark.
TEST(ListWrite, AnEmptyArrayMarksTheUnitUntilTheStatementEnds) {
    kit::TempDir dir;
    const float a[1] = {};
    for (const uint64_t mode : {standard, uint64_t{0}}) {
        LUB *u = lis_test::open_unit(unit, dir.file(std::to_string(mode)), {.options = mode});
        kit::IoBlock blk;
        kit::Items first, last;
        // more() leaves the statement open after this list, which is the only time the mark can be
        // observed; the list with end() below then finishes it.
        first.run(tc_real4, a, 0).more();
        last.end();
        ASSERT_EQ(lis_test::write(blk, unit, mode, first), 0);
        EXPECT_EQ(u->lub_empty_item, mode == standard ? 1 : 0);
        ASSERT_EQ(for_write_seq_lis_xmit(blk, last.items(), last.args()), 0);
        EXPECT_EQ(u->lub_empty_item, 0);
    }
}

TEST(ListWrite, FurtherItemListsContinueTheRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("f");
    LUB *u = lis_test::open_unit(unit, path, {.options = standard});
    kit::IoBlock blk;
    kit::Items first, second, third;
    first.value<int32_t>(tc_int4, 1).more();
    // A list without items in the middle of a statement must neither end the record nor add a
    // blank to it.
    second.more();
    third.value<int32_t>(tc_int4, 2).end();
    ASSERT_EQ(lis_test::write(blk, unit, standard, first), 0);
    EXPECT_EQ(blk.blk.io_lub, u) << "the statement holds its unit between the calls";
    // The unit is not buffered, yet the file is still empty: the record goes out only when the
    // statement ends.
    EXPECT_EQ(kit::read_file(path), "");
    ASSERT_EQ(for_write_seq_lis_xmit(blk, second.items(), second.args()), 0);
    ASSERT_EQ(for_write_seq_lis_xmit(blk, third.items(), third.args()), 0);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
    EXPECT_EQ(kit::read_file(path), blanks(11) + "1" + blanks(11) + "2\n");
    EXPECT_EQ(u->lub_recnum, 2) << "one record written";
}

TEST(ListWrite, CompactNumericFieldsKeepOneLeadingBlank) {
    kit::TempDir dir;
    const uint64_t compact = kit::flags({standard, cf::unit_option_39});
    const float x = 1.5f, zero = 0.0f;
    // With this option the fields lose their padding: 1 takes two columns instead of twelve, and
    // the reals lose the blanks on both sides but keep their digits, zero included.
    const Outcome o = run(
        dir, "c", compact,
        [&](kit::Items &i) {
            i.value<int32_t>(tc_int4, 1).value<int32_t>(tc_int4, -23).ref(tc_real4, &x).ref(tc_real4, &zero);
            i.value<int32_t>(tc_log4b, -1);
        },
        {.options = compact});
    EXPECT_EQ(o.file, " 1 -23 1.500000 0.000000 T\n");
}

// Option 44 gives every real the standard G rule: the f77rtl mode's zero in
// E form and the dialect's choice of form by magnitude give way to it.
TEST(ListWrite, OptionFortyFourTakesTheStandardRuleForEveryReal) {
    kit::TempDir dir;
    const uint64_t option44 = cf::bit(44);
    const uint64_t dialect = cf::length_byte_blocked;
    const float zero = 0.0f, half = 0.5f;
    struct Case {
        const char *what;
        uint64_t mode;
        const float *value;
    } const cases[] = {
        {"zero in the f77rtl mode", 0, &zero},
        {"one half in the f77rtl dialect", dialect, &half},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Writes the case's value under the given flags and returns the file. The counter is
        // captured by reference, so the three runs of a case go to three different files.
        const auto file = [&](uint64_t flags) {
            return run(dir, std::to_string(n++), kit::flags({flags}),
                       [&](kit::Items &i) { i.ref(tc_real4, c.value); }, {.options = kit::flags({flags})}).file;
        };
        const std::string standard_rule = file(c.mode | standard);
        // Makes sure that the mode alone differs from the standard rule; without this the next
        // check would pass even if option 44 had no effect.
        EXPECT_NE(file(c.mode), standard_rule) << c.what;
        EXPECT_EQ(file(c.mode | option44), standard_rule) << c.what;
    }
}

TEST(ListWrite, StatementModesAreItsOwn) {
    kit::TempDir dir;
    const std::string path = dir.file("m");
    lis_test::open_unit(unit, path, {.options = standard});
    // The float nearest to 1/3 is 0.33333334327 to eleven digits. Rounded up to seven digits it
    // gives 0.3333334 and to nearest 0.3333333, so the last digit tells the two modes apart.
    const float third_f = 1.0f / 3.0f;
    kit::IoBlock blk;
    kit::Items items;
    items.value<int32_t>(tc_int4, 1).ref(tc_real4, &third_f).end();
    kit::TransferKeys keys;
    keys.sign("PLUS").round("UP");
    ASSERT_EQ(lis_test::write(blk, unit, standard, items, keys), 0);
    // The same statement without specifiers: the unit's own modes are back.
    ASSERT_EQ(lis_test::write(blk, unit, standard, items), 0);
    EXPECT_EQ(kit::read_file(path), blanks(10) + "+1 +0.3333334    \n" + blanks(11) + "1  0.3333333    \n");
}

TEST(ListWrite, RecordsOfOtherCarriageControlAndBuffering) {
    kit::TempDir dir;
    // The letters change at 80 while the line breaks at 79, so the second record must begin with
    // the last 'a'; a break one column off would show.
    const std::string t = std::string(80, 'a') + std::string(53, 'b');
    {
        // FORTRAN carriage control: the leading blank is the control character
        // of single spacing, and the line holds 79 characters after it.
        const std::string path = dir.file("fortran");
        lis_test::open_unit(unit, path, {.carriage = 1, .options = standard});
        kit::IoBlock blk;
        kit::Items items;
        items.chars(t.data(), 133).value<int32_t>(tc_int4, 1).end();
        ASSERT_EQ(lis_test::write(blk, unit, standard, items), 0);
        // The leading blank is consumed as control and does not reach the file. The last record
        // ends in a carriage return alone; the only line feed stands between the two records.
        EXPECT_EQ(kit::read_file(path), t.substr(0, 79) + "\r\n" + t.substr(79) + blanks(11) + "1\r");
    }
    {
        // A buffered unit keeps finished records until its buffer is written.
        const std::string path = dir.file("buffered");
        LUB *u = lis_test::open_unit(unit, path, {.buffered = true, .options = standard});
        kit::IoBlock blk;
        for (int32_t k = 1; k <= 3; ++k) {
            kit::Items items;
            items.value<int32_t>(tc_int4, k).end();
            ASSERT_EQ(lis_test::write(blk, unit, standard, items), 0);
        }
        EXPECT_EQ(kit::read_file(path), "");
        for__write_output(u, nullptr, 0);
        EXPECT_EQ(kit::read_file(path), blanks(11) + "1\n" + blanks(11) + "2\n" + blanks(11) + "3\n");
    }
}

TEST(ListWrite, PosOnAStreamUnitStartsTheStatementThere) {
    kit::TempDir dir;
    const std::string path = dir.file("s");
    kit::write_file(path, "abcdefghij");
    lis_test::open_unit(unit, path, {.stream = true, .options = standard});
    const char x[] = "x";
    kit::IoBlock blk;
    kit::Items items;
    items.chars(x, 1).end();
    kit::TransferKeys keys;
    // Positions count bytes from 1, so "ab" stays and the blank, the x and the line feed become
    // bytes 3 to 5. The old bytes from 6 on are gone.
    keys.pos(3);
    ASSERT_EQ(lis_test::write(blk, unit, standard, items, keys), 0);
    // Formatted stream output ends the file after what it wrote.
    EXPECT_EQ(kit::read_file(path), "ab x\n");
}

}  // namespace
