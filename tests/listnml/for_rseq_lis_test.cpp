// List-directed READ on external units: separators across records, null
// values, repeat counts, the slash, numbers into integers, logical and
// character values, complex pairs, DECIMAL='COMMA', the errors, and the
// round trip of REAL(8) values written by list-directed WRITE.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kit/child.h"
#include "kestle/format.h"
#include "tests/kit/exact_oracle.h"
#include "tests/kit/format.h"
#include "tests/listnml/lis_read.h"

namespace {

using lis_read::Input;
using lis_read::iostat;
using lis_read::read;
using lis_read::standard;

// One row of the table below. The flags come last with a default, so only the rows that need a
// special mode name them.
struct IntCase {
    const char *text;
    int count;                    // INTEGER(4) elements, all 99 before the READ
    std::vector<int32_t> expect;  // the elements after it
    int32_t status;
    uint64_t flags = 0;
};

// A record end counts as a blank, so "1\n,2" has a single separator, while "1,\n,2" has two commas
// with nothing between them and leaves the second element null. A repeat count followed by a
// blank, a record end or a comma stands for that many nulls: "2* 5" skips two elements and puts 5
// in the third. A slash leaves the remaining elements as they were.
TEST(ListReadIntegers, SeparatorsNullsRepeatsAndTheSlash) {
    // The statuses separate three outcomes: 59 for text that does not form a value, 64 for a
    // well-formed value the item cannot take, such as 'a' into an integer, and -1 for the end of
    // the file. T under the strict flag gives 64 here, whereas the internal READ reports 59 for
    // the same text.
    const IntCase cases[] = {
        {"1,,3\n", 3, {1, 99, 3}, 0},
        {",5\n", 2, {99, 5}, 0},
        {"1 , 2\n", 2, {1, 2}, 0},
        {"1\n,2\n", 2, {1, 2}, 0},
        {"1,\n,2\n", 3, {1, 99, 2}, 0},
        {"1\n\n   \n2\n", 2, {1, 2}, 0},
        {"1\t2\r\n", 2, {1, 2}, 0},
        {"3*7 8\n", 4, {7, 7, 7, 8}, 0},
        {"2* 5\n", 3, {99, 99, 5}, 0},
        {"2*\n5\n", 3, {99, 99, 5}, 0},
        {"2*,5\n", 3, {99, 99, 5}, 0},
        {"1 2 /\n", 3, {1, 2, 99}, 0},
        {"1 2/ 3\n", 3, {1, 2, 99}, 0},
        {"2*4/\n", 3, {4, 4, 99}, 0},
        {"2.9 -2.9 1e3 +12\n", 4, {2, -2, 1000, 12}, 0},
        {"100 1.05e1 0 007 1e0\n", 5, {100, 10, 0, 7, 1}, 0},
        {"1.0e1.5\n", 1, {99}, 59},
        {"T F .t.\n", 3, {-1, 0, -1}, 0},
        {"0*5\n", 2, {99, 99}, 59},
        {"0* 5\n", 2, {99, 99}, 59},
        {"*5\n", 1, {99}, 59},
        {"2*3*4\n", 1, {99}, 59},
        {"12x\n", 1, {99}, 59},
        {"1.5.\n", 1, {99}, 59},
        {")\n", 1, {99}, 59},
        {"1 'a'\n", 2, {1, 99}, 64},
        {"T\n", 1, {99}, 64, lis_read::strict},
        {"1\n", 2, {1, 99}, -1},
        {"", 1, {99}, -1},
    };
    for (const IntCase &c : cases) {
        Input in(c.text);
        // The sentinel makes nulls visible, and in the error rows it shows that the failing value
        // stored nothing: "2*3*4" does not even deliver its first 3.
        std::vector<int32_t> v(static_cast<size_t>(c.count), 99);
        kit::Items items;
        items.run(tc_int4, v.data(), 4 * c.count).end();
        EXPECT_EQ(read(standard | iostat | c.flags, items), c.status) << c.text;
        EXPECT_EQ(v, c.expect) << c.text;
    }
}

TEST(ListReadIntegers, NarrowAndWideKindsTakeTheTwoStepConversion) {
    // The first two values sit on the limits of their kinds, -128 and 65535. 2.5e9 is beyond 32
    // bits and -9.2e18 is just inside 64. Only the last value is out of range, so the four before
    // it must already be stored when the statement fails.
    Input in("-128 65535 2.5e9 -9.2e18 300\n");
    int8_t a = 0;
    uint16_t b = 0;
    int64_t c = 0, d = 0;
    // Starts at 5 so that the 0 checked below is known to have been stored by the failing
    // conversion.
    int8_t e = 5;
    kit::Items items;
    items.ref(tc_int1, &a).ref(tc_uint2, &b).ref(tc_int8, &c).ref(tc_int8, &d).ref(tc_int1, &e).end();
    EXPECT_EQ(read(standard | iostat, items), 64) << "300 does not fit INTEGER(1)";
    EXPECT_EQ(a, -128);
    EXPECT_EQ(b, 65535);
    EXPECT_EQ(c, 2500000000);
    EXPECT_EQ(d, -9200000000000000000);
    EXPECT_EQ(e, 0) << "the converter's own rule for a plain integer out of range";
}

// The first statement takes only the 1. The 2 left in its record is dropped when the statement
// ends, so the next one reads 3.
TEST(ListReadStatements, EachStatementStartsAtTheNextRecord) {
    Input in("1 2\n3\n");
    int32_t i = 0, j = 0;
    kit::Items a;
    a.ref(tc_int4, &i).end();
    ASSERT_EQ(read(standard, a), 0);
    kit::Items b;
    b.ref(tc_int4, &j).end();
    ASSERT_EQ(read(standard, b), 0);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 3);
}

TEST(ListReadStatements, ARepeatCountAndAPairSpanItemLists) {
    Input in("3*4 (1,\n2)\n");
    int32_t v[3] = {0, 0, 0};
    double z[2] = {0, 0};
    // The block carries the statement from one call to the next, including the unfinished repeat
    // count, so both calls must be given the same one.
    kit::IoBlock blk;
    kit::Items first;
    // Ending the list with more() instead of end() keeps the statement open. This call uses one of
    // the three 4s; the other two go to v[1] and v[2] in the next call, followed by the pair that
    // crosses the record end.
    first.ref(tc_int4, &v[0]).more();
    ASSERT_EQ(for_read_seq_lis(blk, lis_read::unit, standard, first.items(), first.args()), 0);
    kit::Items rest;
    rest.ref(tc_int4, &v[1]).ref(tc_int4, &v[2]).ref(tc_complex8, z).end();
    ASSERT_EQ(for_read_seq_lis_xmit(blk, rest.items(), rest.args()), 0);
    EXPECT_EQ(v[0], 4);
    EXPECT_EQ(v[2], 4);
    EXPECT_EQ(z[0], 1.0);
    EXPECT_EQ(z[1], 2.0);
}

TEST(ListReadStatements, AnEmptyArrayIsSkippedAndTheItemsAfterItAreRead) {
    Input in("5 6\n");
    int32_t none[1] = {0};
    int32_t i = 0, j = 0;
    kit::Items items;
    // A run of 0 bytes has no elements and must not use up a value, otherwise j would find nothing
    // left to read after the 6.
    items.ref(tc_int4, &i).run(tc_int4, none, 0).ref(tc_int4, &j).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(i, 5);
    EXPECT_EQ(j, 6);
}

TEST(ListReadStatements, AnUnhandledEndOfFileEndsTheProgram) {
    // With no iostat flag the end of the file terminates the process, hence the child; its exit
    // status is the error number, 24.
    const kit::ChildResult r = kit::run_child([] {
        Input in("");
        int32_t i = 0;
        kit::Items items;
        items.ref(tc_int4, &i).end();
        read(standard, items);
    });
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("end-of-file during read, unit 10"), std::string::npos) << r.err;
}

TEST(ListReadStatements, ASyntaxErrorNamesItsMessage) {
    // The same zero repeat count gives status 59 under the iostat flag in the table above;
    // unhandled, it becomes the exit status and is reported with its message text and unit.
    const kit::ChildResult r = kit::run_child([] {
        Input in("0*5\n");
        int32_t i = 0;
        kit::Items items;
        items.ref(tc_int4, &i).end();
        read(standard, items);
    });
    EXPECT_TRUE(r.exited && r.status == 59) << describe(r);
    EXPECT_NE(r.err.find("list-directed I/O syntax error, unit 10"), std::string::npos) << r.err;
}

TEST(ListReadLogicals, LettersAndWords) {
    Input in(".TRUE. t .false. F 1 'x'\n");
    int32_t l[6] = {7, 7, 7, 7, 7, 7};
    kit::Items items;
    // 16 bytes make four 4-byte logicals, which take the four words; the number and the string go
    // to the two separate items after them.
    items.run(tc_log4b, l, 16).ref(tc_log4b, &l[4]).ref(tc_log4b, &l[5]).end();
    EXPECT_EQ(read(standard | iostat, items), 64) << "a string that is no integer";
    // True is checked by its low bit alone, so the test does not fix which odd value is stored,
    // while false must be exactly 0.
    EXPECT_NE(l[0] & 1, 0);
    EXPECT_NE(l[1] & 1, 0);
    EXPECT_EQ(l[2], 0);
    EXPECT_EQ(l[3], 0);
    EXPECT_EQ(l[4], 1) << "a number into a logical: through REAL(8)";
}

TEST(ListReadLogicals, ANumberIsRefusedUnderBit37) {
    Input in("1\n");
    int32_t l = 7;
    kit::Items items;
    items.ref(tc_log4b, &l).end();
    EXPECT_EQ(read(standard | iostat | lis_read::strict, items), 64);
    // The refused number leaves the logical at its initial 7.
    EXPECT_EQ(l, 7);
}

template <size_t N>
std::string str(const char (&c)[N]) {
    // The length comes from the array type, so the whole buffer is taken, padding included, and no
    // terminating NUL is needed.
    return std::string(c, N);
}

TEST(ListReadCharacters, DelimitedUndelimitedAndRepeated) {
    // The same quoted text is read twice to show both adjustments: its four characters It's are
    // padded to six and then cut to three. The record end inside "x\ny" adds no character, so xy
    // receives x, y and one blank. The slash in d/e ends the statement, and neither the e nor the
    // last record is used.
    Input in("'It''s' 'It''s' abc \"x\ny\" 2*'q' d/e\nlast\n");
    char six[6], three[3], a[4], xy[3], q1[2], q2[2], d[2];
    kit::Items items;
    items.chars(six, 6).chars(three, 3).chars(a, 4).chars(xy, 3).chars(q1, 2).chars(q2, 2).chars(d, 2).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(str(six), "It's  ");
    EXPECT_EQ(str(three), "It'");
    EXPECT_EQ(str(a), "abc ");
    EXPECT_EQ(str(xy), "xy ") << "a quoted string goes on over records";
    EXPECT_EQ(str(q1), "q ");
    EXPECT_EQ(str(q2), "q ");
    EXPECT_EQ(str(d), "d ") << "the slash ends an unquoted string and the input";
}

TEST(ListReadCharacters, AnUnquotedStringEndsWithItsRecord) {
    // Unlike a quoted string, plain text does not continue in the next record: "ab" and "cd" are
    // two values, not "abcd".
    Input in("ab\ncd\n");
    char x[4], y[4];
    kit::Items items;
    items.chars(x, 4).chars(y, 4).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(str(x), "ab  ");
    EXPECT_EQ(str(y), "cd  ");
}

// The 2049 and 2050 rows mark the limit for quoted text: 2049 characters are accepted and cut to
// the three of the item, one more is an error. The limit applies to the text read, not to the
// item's length.
TEST(ListReadCharacters, Errors) {
    struct Case {
        const char *what;
        std::string text;
        uint64_t flags;
        int64_t len;
        int32_t status;
    };
    const Case cases[] = {
        {"unquoted text in the f77rtl mode", "abc\n", 0, 3, 59},
        {"a quoted string of 2049 characters", "'" + std::string(2049, 'a') + "'\n", standard, 3, 0},
        {"a quoted string of 2050 characters", "'" + std::string(2050, 'a') + "'\n", standard, 3, 59},
        {"an unquoted string of 2050 characters", std::string(2050, 'a') + "\n", standard, 3, 59},
        {"a quoted string the file ends in", "'abc\n", standard, 3, 59},
    };
    for (const Case &c : cases) {
        // The flags go to the unit as well as to the READ, so that both run in the same mode.
        Input in(c.text, c.flags);
        char v[3] = {'?', '?', '?'};
        kit::Items items;
        items.chars(v, c.len).end();
        EXPECT_EQ(read(c.flags | iostat, items), c.status) << c.what;
        // The contents are compared only after success; what a failed READ leaves in the item is
        // not tested here.
        if (c.status == 0) {
            EXPECT_EQ(str(v), "aaa") << c.what;
        }
    }
}

// A plain number into a complex item sets the imaginary part to 0, while a null changes neither
// part; the initial 9s tell the two apart. In "4.0 ,, (" the first comma ends the 4.0 and the
// second makes z3 null.
TEST(ListReadComplex, PairsPlainValuesAndNulls) {
    Input in("(1.5, -2.0) (1.5,-2.0) 7 4.0 ,, ( 3 ,\n 4 ) 2*(5,6)\n");
    double z1[2] = {9, 9}, x = 9, y = 9, z2[2] = {9, 9}, z3[2] = {9, 9}, z4[2] = {9, 9};
    // Two complex values of two 4-byte reals each, 16 bytes in all, filled by the one repeated
    // pair 2*(5,6).
    float z5[4] = {9, 9, 9, 9};
    kit::Items items;
    items.ref(tc_complex8, z1).ref(tc_real8, &x).ref(tc_real8, &y).ref(tc_complex8, z2).ref(tc_complex8, z3)
        .ref(tc_complex8, z4).run(tc_complex4, z5, 16).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(z1[0], 1.5);
    EXPECT_EQ(z1[1], -2.0);
    EXPECT_EQ(x, 1.5) << "a pair into a real gives its real part";
    EXPECT_EQ(y, 7.0) << "and consumes the pair";
    EXPECT_EQ(z2[0], 4.0);
    EXPECT_EQ(z2[1], 0.0);
    EXPECT_EQ(z3[0], 9.0) << "a null leaves both parts";
    EXPECT_EQ(z3[1], 9.0);
    EXPECT_EQ(z4[0], 3.0) << "a pair over a record end";
    EXPECT_EQ(z4[1], 4.0);
    EXPECT_EQ(z5[0], 5.0f);
    EXPECT_EQ(z5[1], 6.0f);
    EXPECT_EQ(z5[2], 5.0f);
    EXPECT_EQ(z5[3], 6.0f);
}

TEST(ListReadComplex, MalformedPairs) {
    // In turn: a second opening parenthesis, a missing comma, a second number where the closing
    // parenthesis belongs, an empty imaginary part, and letters. A record end inside a pair is not
    // itself the error, as the preceding test reads one after the comma.
    for (const char *text : {"((1,2)\n", "(1 2)\n", "(1,2\n3)\n", "(1,)\n", "(a,b)\n"}) {
        Input in(text);
        double z[2] = {9, 9};
        kit::Items items;
        items.ref(tc_complex8, z).end();
        EXPECT_EQ(read(standard | iostat, items), 59) << text;
    }
}

TEST(ListReadReals, DecimalComma) {
    // In this mode the comma belongs to the number and the semicolon separates: "1,5" is 1.5, and
    // the two semicolons in a row leave the third element at 9.
    Input in("1,5;2,5;;3\n");
    in.lub->lub_decimal = 2;   // DECIMAL='COMMA' of the connection
    double v[4] = {9, 9, 9, 9};
    kit::Items items;
    items.run(tc_real8, v, 32).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[1], 2.5);
    EXPECT_EQ(v[2], 9.0);
    EXPECT_EQ(v[3], 3.0);
}

TEST(ListReadReals, DecimalCommaAsASpecifier) {
    Input in("1,5;2,5\n");
    // Kept to show that the specifier applies to this one statement and does not change the
    // connection's own mode.
    const uint8_t before = in.lub->lub_decimal;
    double v[2] = {9, 9};
    kit::Items items;
    items.run(tc_real8, v, 16).end();
    kit::TransferKeys keys;
    keys.decimal("COMMA");
    kit::IoBlock blk;
    // The key descriptor and its arguments go together with the has_key_list flag, which tells the
    // call that they are present.
    ASSERT_EQ(for_read_seq_lis(blk, lis_read::unit, standard | kit::flags({kestle::cf::has_key_list}), items.items(),
                               items.args(), keys.desc(), keys.args()),
              0);
    EXPECT_EQ(v[0], 1.5);
    EXPECT_EQ(v[1], 2.5);
    EXPECT_EQ(in.lub->lub_decimal, before) << "the statement's mode is undone at its end";
}

TEST(ListReadStatements, AStreamUnitStartsAtItsPosTarget) {
    kit::TempDir dir;
    const std::string path = dir.file("stream.txt");
    // Positions count bytes from 1 and the newline takes one: the 2 is at 3, the first record's
    // end at 4 and the 4 at 7.
    kit::write_file(path, "1 2\n3 4\n");
    ASSERT_NE(lis_test::open_unit(lis_read::unit, path, {.stream = true, .options = standard}), nullptr);
    auto read_at = [](int64_t pos, int32_t *v) {
        kit::Items items;
        items.ref(tc_int4, v).end();
        kit::TransferKeys keys;
        keys.pos(pos);
        kit::IoBlock blk;
        return for_read_seq_lis(blk, lis_read::unit, standard | kit::flags({kestle::cf::has_key_list}), items.items(),
                                items.args(), keys.desc(), keys.args());
    };
    int32_t a = 0, b = 0, c = 0;
    // The positions are visited backwards, so each READ has to move to its target; continuing from
    // where the last one stopped could not give these values.
    ASSERT_EQ(read_at(7, &a), 0);
    ASSERT_EQ(read_at(3, &b), 0);
    ASSERT_EQ(read_at(1, &c), 0);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 1);
}

TEST(ListReadStatements, ItemsWithoutAListDirectedValue) {
    Input in("1 2\n3\n");
    int32_t object = 0;
    {
        // A derived type with user-defined I/O whose item names no child procedure: 48.
        kit::IoBlock blk;
        // This call does not go through the read helper because the test also looks at the block
        // afterwards: after the failure it must no longer refer to a unit.
        kit::Items items;
        items.udio(nullptr, &object).end();
        EXPECT_EQ(for_read_seq_lis(blk, lis_read::unit, standard | iostat, items.items(), items.args()), 48);
        EXPECT_EQ(blk.blk.io_lub, nullptr);
    }
    // A component-list marker is no type list-directed input reads: 64.
    kit::Items items;
    items.dt_open(4, 4).ref(tc_int4, &object).end();
    EXPECT_EQ(read(standard | iostat, items), 64);
}

TEST(ListReadStatements, ARecordANonAdvancingReadLeftOpenIsReadOn) {
    Input in("x 5\n6\n");
    char c = '?';
    kit::Items fitems;
    // The "NO" is the ADVANCE= value, announced by advance_given and placed ahead of the data
    // item. The READ then takes the x and leaves the rest of the record for the next statement.
    fitems.chars("NO", 2).chars(&c, 1).end();
    const kit::CharFormat fmt("(A1)");
    kit::IoBlock fblk;
    ASSERT_EQ(for_read_seq_fmt(fblk, lis_read::unit, standard | kestle::cf::char_format | kestle::cf::advance_given,
                               fitems.items(), fitems.args(), fmt.get()),
              0);
    int32_t i = 0;
    kit::Items items;
    items.ref(tc_int4, &i).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(c, 'x');
    // A list-directed READ normally starts a new record, which would give 6; the 5 shows that it
    // went on in the open one.
    EXPECT_EQ(i, 5);
}

TEST(ListReadStatements, ConnectionChecks) {
    struct Case {
        const char *what;
        kit::Connection c;
        int32_t status;
    };
    // The empty names are filled in for each row below, since every connection gets a file in a
    // directory of its own.
    const Case cases[] = {
        {"an unformatted unit", {.name = "", .formatted = false, .rectype = 6}, 31},
        {"a direct-access unit", {.name = "", .recl = 8, .rectype = 1, .direct = true}, 31},
    };
    for (const Case &c : cases) {
        kit::TempDir dir;
        kit::Connection k = c.c;
        k.name = dir.file("f");
        // The file holds a valid integer, so the status can only come from the kind of connection.
        kit::write_file(k.name, "1\n");
        ASSERT_NE(kit::connect_unit(lis_read::unit, k), nullptr);
        int32_t i = 0;
        kit::Items items;
        items.ref(tc_int4, &i).end();
        EXPECT_EQ(read(standard | iostat, items), c.status) << c.what;
    }
}

// Comparing bit patterns demands the identical double: it tells -0 from +0 and shows a difference
// in the last bit, which a comparison within a tolerance would hide.
uint64_t bits(double x) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b;
}

std::string trimmed(const std::string &s) {
    const size_t a = s.find_first_not_of(" \n");
    const size_t b = s.find_last_not_of(" \n");
    // A string of only blanks and newlines gives an empty result, and the test for it also keeps
    // npos from being used as a start position.
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Each real kind takes the value nearest to the text, as the exact oracle
// rounds it; T and F give -1 and 0.
TEST(ListReadReals, EveryKindTakesTheNearestValue) {
    // The texts reach the edges of the kinds: -3.4028235e38 and 1.4e-45 are near the largest and
    // smallest REAL(4) magnitudes, 7e-310 is subnormal in REAL(8) and rounds to zero in REAL(4),
    // and the 30-digit integer has more digits than a REAL(8) can hold.
    const char *texts[] = {"0.1", "-3.4028235e38", "1.4e-45", "2.5", "123456789012345678901234567890", "7e-310"};
    for (const char *text : texts) {
        // The text appears three times so that each kind converts it directly; narrowing one wide
        // result for the others could round twice.
        Input in(std::string(text) + " " + text + " " + text + "\n");
        float f = 0;
        double d = 0;
        __float128 q = 0;
        kit::Items items;
        items.ref(tc_real4, &f).ref(tc_real8, &d).ref(tc_real16, &q).end();
        ASSERT_EQ(read(standard, items), 0) << text;
        uint32_t fb;
        memcpy(&fb, &f, 4);
        // On this little-endian layout the first 8 bytes of the 16 are the low half, so qb[0] is
        // compared with low and qb[1] with high.
        uint64_t qb[2];
        memcpy(qb, &q, 16);
        const auto n = kit::Round::nearest_even;
        EXPECT_EQ(fb, kit::binary_of_decimal(kit::Binary::b32, text, n).low) << text;
        EXPECT_EQ(bits(d), kit::binary_of_decimal(kit::Binary::b64, text, n).low) << text;
        const kit::BinaryBits w = kit::binary_of_decimal(kit::Binary::b128, text, n);
        EXPECT_EQ(qb[0], w.low) << text;
        EXPECT_EQ(qb[1], w.high) << text;
    }
    Input in("T F\n");
    double t = 9, f = 9;
    kit::Items items;
    items.ref(tc_real8, &t).ref(tc_real8, &f).end();
    ASSERT_EQ(read(standard, items), 0);
    EXPECT_EQ(t, -1.0);
    EXPECT_EQ(f, 0.0);
}

// The text list-directed WRITE gives one REAL(8).
std::string written(double x) {
    kit::TempDir dir;
    const std::string path = dir.file("out.txt");
    kit::write_file(path, "");
    // Unit 11 keeps the output apart from unit 10, which the READs use.
    lis_test::open_unit(11, path, {.options = standard});
    kit::Items items;
    items.value<double>(tc_real8, x).end();
    kit::IoBlock blk;
    EXPECT_EQ(for_write_seq_lis(blk, 11, standard, items.items(), items.args()), 0);
    // The unit is not closed first, so this relies on the record having reached the file by the
    // time the WRITE returns.
    return trimmed(kit::read_file(path));
}

// The field of ES24.16E3: 17 significant digits and a three-digit exponent.
std::string es_24_16_e3(double x) {
    // C prints at least two exponent digits and the field needs three, so the exponent is taken
    // off and formatted again. For 0.1, "1.0000000000000001E-01" becomes
    // "1.0000000000000001E-001", 23 characters, and gets one leading blank. The value must be
    // finite, because infinity and NaN print without an exponent.
    char digits[40];
    snprintf(digits, sizeof digits, "%.16E", x);
    std::string t(digits);
    const size_t e = t.find('E');
    const int exponent = std::stoi(t.substr(e + 1));
    char tail[16];
    snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    t = t.substr(0, e) + tail;
    // A negative value with one digit before the point, 16 after it and a three-digit exponent
    // fills exactly 24 characters, so the count of blanks cannot go below zero.
    return std::string(24 - t.size(), ' ') + t;
}

double read_back(const std::string &text) {
    Input in(text + "\n");
    double y = 0;
    kit::Items items;
    items.ref(tc_real8, &y).end();
    // The brackets make leading blanks visible in a failure message.
    EXPECT_EQ(read(standard | iostat, items), 0) << "[" << text << "]";
    return y;
}

// The value read back is compared with the double nearest to the written text, not with x, since
// the list-directed text may carry too few digits to identify x. Writing it again must still give
// the same text. Only the 17-digit form is required to return x itself, down to the subnormal
// 4.9e-324.
TEST(ListReadReals, RoundTripsOfRealEight) {
    for (double x : {0.1, 1.0 / 3.0, -2.5e-300, 6.02214076e23, 1.2345678901234567e308, 4.9e-324, 123456.75}) {
        const std::string text = written(x);
        const double y = read_back(text);
        const kit::BinaryBits want = kit::binary_of_decimal(kit::Binary::b64, text.c_str(), kit::Round::nearest_even);
        EXPECT_EQ(bits(y), want.low) << text << ": the double nearest to the text";
        EXPECT_EQ(written(y), text) << "written again";
        // 17 significant digits, as ES24.16E3 gives them, read back bit-exact.
        EXPECT_EQ(bits(read_back(es_24_16_e3(x))), bits(x)) << es_24_16_e3(x);
    }
}

}  // namespace
