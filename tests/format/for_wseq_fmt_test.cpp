// Formatted sequential WRITE: the records and fields a statement writes,
// one statement per case on a unit of its own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/format/for_wseq_fmt_kit.h"

namespace {

using wfmt::File;
namespace cf = kestle::cf;
using Build = std::function<void(kit::Items &)>;

constexpr uint64_t iostat = wfmt::iostat;

// One table row. A row that leaves out the last two members expects success under plain IOSTAT
// handling; a row that sets flags must spell out the status before it, because the members are
// filled in order. The builder has to end its own item list. Rows with a non-zero status also give
// an empty file, so a failing statement must leave no partial record behind.
struct Case {
    const char *format;
    Build items;
    std::string file;
    int32_t status = 0;
    uint64_t flags = iostat;
};

const int32_t three[3] = {1, 2, 3};
// C++ has no zero-length arrays, so one element stands behind the empty array. The bounds passed
// with it make it empty, and its 0 must never reach the output.
const int32_t none[1] = {0};
const float complex_value[2] = {1.5f, -2.5f};
const float complex_pair[2][2] = {{1.0f, 2.0f}, {3.0f, 4.0f}};

// The vector is captured by value because the builder runs long after the table row that created
// it. An empty vector still ends the list, which gives a statement without items.
Build ints(std::vector<int32_t> v) {
    return [v](kit::Items &it) {
        for (int32_t x : v) it.value(tc_int4, x);
        it.end();
    };
}
// 1, an array without elements, 2.
void with_empty_array(kit::Items &it) {
    // The empty array must use up no edit descriptor and start no record: (3I5) puts 1 and 2 side
    // by side, and (I5) gives two lines, not three.
    it.value(tc_int4, 1).array(tc_int4, none, {{1, 0, 4}}).value(tc_int4, 2).end();
}

// When items remain at the end of a format, it is scanned again on a new record, so (I5) with
// three integers gives three lines. When items run out, output stops at the next data descriptor
// or colon, but literals before that are still written. A complex item takes two real descriptors,
// so two of them under (3F4.1) leave the fourth number for a second record. The run of 8 bytes
// covers two 4-byte integers, so the third is not written. T9000 followed by 9000X leaves 8999 +
// 9000 = 17999 blanks before the x.
const std::vector<Case> record_cases = {
    {"(I5)", ints({1, 2, 3}), "    1\n    2\n    3\n"},
    {"(3I5)", ints({1, 2}), "    1    2\n"},
    {"(I5)", ints({}), "\n"},
    {"(I5,2X,I5)", ints({1, 2}), "    1      2\n"},
    {"(I2/I2)", ints({1, 2}), " 1\n 2\n"},
    {"(I2,:,' x')", ints({1}), " 1\n"},
    {"(I2,' x')", ints({1}), " 1 x\n"},
    {"('x=',I2)", ints({5}), "x= 5\n"},
    {"(3I5)", with_empty_array, "    1    2\n"},
    {"(I5)", with_empty_array, "    1\n    2\n"},
    {"(3I5)", [](kit::Items &it) { it.array(tc_int4, three, {{1, 3, 4}}).end(); }, "    1    2    3\n"},
    {"(I5)", [](kit::Items &it) { it.run(tc_int4, three, 8).end(); }, "    1\n    2\n"},
    {"(2F5.1)", [](kit::Items &it) { it.ref(tc_complex4, complex_value).end(); }, "  1.5 -2.5\n"},
    {"(4F4.1)", [](kit::Items &it) { it.array(tc_complex4, complex_pair, {{1, 2, 8}}).end(); },
     " 1.0 2.0 3.0 4.0\n"},
    {"(3F4.1)", [](kit::Items &it) { it.array(tc_complex4, complex_pair, {{1, 2, 8}}).end(); },
     " 1.0 2.0 3.0\n 4.0\n"},
    // A record that outgrows the record length grows with it.
    {"(150('x'))", ints({}), std::string(150, 'x') + "\n"},
    {"(9000('x'))", ints({}), std::string(9000, 'x') + "\n"},   // past the buffer
    {"(T9000,I1)", ints({7}), std::string(8999, ' ') + "7\n"},
    {"(T9000,'x')", ints({}), std::string(8999, ' ') + "x\n"},
    {"(T9000,2X,'x')", ints({}), std::string(9001, ' ') + "x\n"},
    {"(T9000,9000X,'x')", ints({}), std::string(17999, ' ') + "x\n"},
    // Formats that run out of data edit descriptors.
    {"(I5,*(X))", ints({1}), "    1\n"},
    {"(I5,*(X))", ints({1, 2}), "", 105},
    {"(2X)", ints({1}), "", 105},
    {"(I5)", [](kit::Items &it) { it.value(tc_real4, 1.0f).end(); }, "", 61},
    // A derived-type value without DT goes component by component.
    {"(2I3)", [](kit::Items &it) { it.raw(64, pc_len_ref, {8, 0}).value(tc_int4, 1).value(tc_int4, 2).raw(65, pc_len_ref, {0, 0}).end(); },
     "  1  2\n"},
    {"(I3)", [](kit::Items &it) { it.raw(66, pc_len_ref, {8, 0}).value(tc_int4, 1).raw(65, pc_len_ref, {0, 0}).end(); },
     "", 125},
    {"(DT)", ints({1}), "", 61},
};

// Each case on a unit of its own.
void run(const std::vector<Case> &cases) {
    // The connection lives for one pass of the loop, so every case starts with an empty file
    // although all use the same unit number. EXPECT rather than ASSERT lets the remaining cases
    // run after a mismatch, and the format text tells which one failed.
    for (const Case &c : cases) {
        File f;
        kit::Items items;
        c.items(items);
        EXPECT_EQ(wfmt::write(wfmt::unit, c.flags, items, kit::CharFormat(c.format)), c.status) << c.format;
        EXPECT_EQ(f.text(), c.file) << c.format;
    }
}

TEST(FormattedWrite, Records) { run(record_cases); }

const char ab[] = "ab", cd[] = "cd", abc[] = "abc";

// Tabbing moves the position without erasing. T10 puts "ab" in columns 10 and 11, TL3 goes back
// from 12 to 9, and "cd" then overwrites the a, leaving "cdb" after eight blanks. TL5 from column
// 3 stops at column 1. In the last rows the bits of 1.0f are 0x3F800000, which is 1065353216, and
// 0x3FC00000 is 1.5f.
const std::vector<Case> field_cases = {
    {"(T10,A,TL3,A)", [](kit::Items &it) { it.chars(ab, 2).chars(cd, 2).end(); }, "        cdb\n"},
    {"(A,TL5,A)", [](kit::Items &it) { it.chars(ab, 2).chars(cd, 2).end(); }, "cd\n"},
    // Minimal widths.
    {"(I0)", ints({-12}), "-12\n"},
    {"(I0,I0)", ints({0, 7}), "07\n"},
    {"(I0.0)", ints({0}), " \n"},
    {"(Z0)", ints({255}), "FF\n"},
    {"(F0.2)", [](kit::Items &it) { it.value(tc_real8, 3.14159).end(); }, "3.14\n"},
    {"(F0.2)", [](kit::Items &it) { it.value(tc_real8, 0.5).end(); }, ".50\n"},       // no optional leading zero
    {"(F0.3)", [](kit::Items &it) { it.value(tc_real8, -0.001).end(); }, "-.001\n"},
    {"(F0.70)", [](kit::Items &it) { it.value(tc_real8, 0.5).end(); }, ".5" + std::string(69, '0') + "\n"},
    {"(F0.1)", [](kit::Items &it) { it.value(tc_real8, std::numeric_limits<double>::infinity()).end(); }, "Inf\n"},
    {"(F0.1)", [](kit::Items &it) { it.value(tc_real4, -std::numeric_limits<float>::infinity()).end(); },
     "-Inf\n"},
    // Default shapes of descriptors without a width.
    {"(I)", ints({7}), std::string(11, ' ') + "7\n"},
    {"(G)", ints({7}), std::string(11, ' ') + "7\n"},
    {"(I)", [](kit::Items &it) { it.value(tc_int1, int8_t{-5}).end(); }, "     -5\n"},
    {"(L)", [](kit::Items &it) { it.value(tc_log4, int32_t{-1}).end(); }, " T\n"},
    {"(Z)", ints({255}), std::string(10, ' ') + "FF\n"},
    {"(B)", [](kit::Items &it) { it.value(tc_int1, int8_t{5}).end(); }, std::string(14, ' ') + "101\n"},
    {"(A)", [](kit::Items &it) { it.chars(abc, 3).end(); }, "abc\n"},
    {"(E)", [](kit::Items &it) { it.value(tc_real4, 1.5f).end(); }, "  0.1500000E+01\n"},
    {"(F)", [](kit::Items &it) { it.value(tc_real8, 1.5).end(); }, "       1.5000000000000000\n"},
    {"(E)", ints({1}), "", 61},
    {"(Q,I2)", ints({5, 1}), " 1\n"},   // Q takes an item and writes nothing
    // The coerce-types option writes a real under I as the integer of the same bits.
    {"(I12)", [](kit::Items &it) { it.value(tc_real4, 1.0f).end(); }, "  1065353216\n", 0, iostat | cf::coerce_types},
    {"(F5.1)", [](kit::Items &it) { it.value(tc_int4, 0x3FC00000).end(); }, "  1.5\n", 0, iostat | cf::coerce_types},
};

TEST(FormattedWrite, Fields) { run(field_cases); }

struct RecordTypeCase {
    const char *what;
    uint8_t rectype;
    uint8_t carriage;
    int64_t recl;
    std::vector<const char *> texts;   // one statement "(A)" each
    std::string file;
    int32_t status = 0;
};

// A length word takes 4 bytes at each end: "abc" makes 4 + 3 + 4 = 11 bytes and fits, while "abcd"
// makes 12 and exceeds a RECL of 11. The expected string needs its explicit length because it
// contains zero bytes. In the FORTRAN row the blank and the 0 are consumed as control characters;
// the 0 asks for two line feeds, and the first record has none before it.
const RecordTypeCase record_type_cases[] = {
    {"variable: after the leading length word", 2, 3, 16, {"abc"}, std::string("\x03\0\0\0abc\x03\0\0\0", 11)},
    {"variable: RECL counts the length words", 2, 3, 11, {"abcd"}, "", 66},
    {"fixed, NONE: padded to RECL", 1, 3, 6, {"abc", "defghi"}, "abc   defghi"},
    {"fixed, LIST: a column less for the line end", 1, 2, 6, {"abcdef"}, "", 66},
    {"stream", 5, 3, 10, {"abc", "d"}, "abcd"},
    {"stream CRLF", 8, 3, 10, {"abc"}, "abc\r\n"},
    {"segmented", 3, 3, 16, {"abc"}, "", 44},
    // FORTRAN: the first character is the carriage control.
    {"FORTRAN", 6, 1, 139, {" abc", "0def"}, "abc\r\n\ndef\r"},
};

TEST(FormattedWrite, RecordTypesAndCarriageControl) {
    for (const RecordTypeCase &c : record_type_cases) {
        kit::TempDir dir;
        const std::string path = dir.file("r");
        kit::Connection conn = wfmt::default_connection(path);
        conn.rectype = c.rectype;
        conn.carriage = c.carriage;
        conn.recl = c.recl;
        conn.recl_default = false;
        kit::connect_unit(wfmt::unit, conn);
        int32_t status = 0;
        for (const char *t : c.texts) {
            kit::Items items;
            items.chars(t, static_cast<int64_t>(strlen(t))).end();
            status = wfmt::write(wfmt::unit, iostat, items, kit::CharFormat("(A)"));
            // Stopping here keeps the first failure in status; a later statement that succeeded
            // would hide it.
            if (status != 0) break;
        }
        EXPECT_EQ(status, c.status) << c.what;
        // Nothing closes the unit first, so each record must already be in the file when its
        // statement returns.
        EXPECT_EQ(kit::read_file(path), c.file) << c.what;
    }
}

// The blank literal at the front of each format is the carriage control character and does not
// appear in the file. Only the first statement varies, so the two expected files differ by a
// single carriage return.
TEST(FormattedWrite, ADollarKeepsAFortranLineOpen) {
    for (const bool dollar : {false, true}) {
        kit::TempDir dir;
        const std::string path = dir.file("r");
        kit::Connection conn = wfmt::default_connection(path);
        conn.carriage = 1;
        conn.recl = 139;
        kit::connect_unit(wfmt::unit, conn);
        kit::Items first, second;
        first.chars("abc", 3).end();
        second.chars("def", 3).end();
        // ASSERT, because comparing the file means nothing once a statement has failed.
        ASSERT_EQ(wfmt::write(wfmt::unit, iostat, first, kit::CharFormat(dollar ? "(' ',A,$)" : "(' ',A)")), 0);
        ASSERT_EQ(wfmt::write(wfmt::unit, iostat, second, kit::CharFormat("(' ',A)")), 0);
        // A prompt ends without its carriage return; the next line starts
        // with the line feed it owes either way.
        EXPECT_EQ(kit::read_file(path), dollar ? "abc\ndef\r" : "abc\r\ndef\r");
    }
}

}  // namespace
