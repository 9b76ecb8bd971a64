// for__cvt_value: each type-code group under each edit-descriptor group, what
// a failed or out-of-range field leaves in the item, and the message numbers.
// The real rows check that the decimal-to-binary front-end of the item's
// precision gets the descriptor's width, digits, scale, options and decimal
// character; its correctness is its own sweep's business.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/cvtas_parse.h"
#include "kestle/types/messages.h"
#include "tests/convert/for_fmt_val_kit.h"
#include "tests/kit/cvt_field.h"

namespace {

using fv::bits;
using fv::Item;
using fv::Modes;
using fv::UnitModes;
namespace isbf = kestle::isb;
namespace msg = kestle::msg;

// The bytes beyond an item of n bytes hold this, and must keep it.
constexpr uint64_t beyond = 0xA5A5A5A5A5A5A5A5;

// The n >= 8 test comes first because shifting a 64-bit value by 64 is undefined in C++. For n = 2
// the shift gives 0x10000 and the mask 0xFFFF; 8-byte and wider items get all ones, which covers
// the whole word that low() returns.
uint64_t item_mask(int64_t n) { return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1; }

// The tests call edit(), and unit() where the unit's modes matter, before read(). The fixture
// keeps one ISB and one LUB for the whole test, so state set for one field stays in force until
// the next edit() or unit().
class CvtValue : public fv::Statement {
protected:
    // Reads the field (a heap block of exactly its length, so a read past it
    // shows under the sanitizers) with isb_w = its length.
    int32_t read(const std::string &text, const Item &it) {
        // The field is a local that lives until the conversion has returned, so the pointer passed
        // below stays valid for the whole call.
        const kit::InField f(text);
        // This replaces whatever width edit() stored, which is why the tests can pass 0 there. A
        // test that needs a width other than the text's length has to call for__cvt_value itself,
        // as BadWidths does.
        isb->isb_w = f.len();
        return for__cvt_value(isb, f.data(), it.info());
    }
};

// One field read into one item of at most 8 bytes. The opcode is a plain int8_t, not an
// enumeration, so rows can also give numbers such as 16, 121 or -1 that the conversion must
// refuse.
struct Case {
    const char *row;
    int8_t tc;
    uint64_t before;    // the item's value before the read
    int8_t opcode;
    const char *text;
    int d;
    Modes m;
    // Compared only under the item's mask, so ~0ull can stand for true in an 8-byte item, while -7
    // in a 4-byte item is written as 0xFFFFFFF9, its two's complement form.
    uint64_t after;
    int32_t message;
};

// The three failures are kept apart: bad_input is for text that does not convert or does not fit,
// mismatch for a descriptor that does not take the item's type, and invalid for an opcode refused
// as such. In the rows, the last two leave the item's value alone.
constexpr int32_t bad_input = msg::input_conversion, mismatch = msg::format_mismatch,
                  invalid = msg::invalid_argument;

// A row starts from a known value because the message alone does not tell the outcomes apart. '
// 200' and 'x   ' into INTEGER(1) both give bad_input, but the first leaves 0, as 200 is above
// 127, and the second leaves the 0x11 that was there.
TEST_F(CvtValue, FieldsByDescriptor) {
    using namespace isbf;
    // Some limits worked out: '-1' for an unsigned 2-byte item counts as a bad field and keeps
    // 0x11, while 65536 is out of range and stores 0. Octal 777 is 0x1FF, nine bits, so a 1-byte
    // item refuses it and keeps its value; '1DEADBEEF' for a 4-byte item reports an error too, yet
    // leaves the low 32 bits. F5.2 places the point in '12345' two digits from the right, giving
    // 123.45.
    const Case cases[] = {
        // I into 1-byte and 2-byte items: a bad field keeps the value, an
        // out-of-range one stores 0
        {"I4 ' 200' into INTEGER(1)", tc_int1, 0x11, op_iw, " 200", 1, {}, 0, bad_input},
        {"I4 'x   ' into INTEGER(1)", tc_int1, 0x11, op_iw, "x   ", 1, {}, 0x11, bad_input},
        {"I4 '-128' into INTEGER(1)", tc_int1, 0x11, op_iw, "-128", 1, {}, 0x80, 0},
        {"I4 ' 127' into INTEGER(1)", tc_int1, 0x11, op_iw, " 127", 1, {}, 0x7F, 0},
        {"I4 '-129' into INTEGER(1)", tc_int1, 0x11, op_iw, "-129", 1, {}, 0, bad_input},
        {"I6 '-32768' into INTEGER(2)", tc_int2, 0x11, op_iw, "-32768", 1, {}, 0x8000, 0},
        {"I6 '-32769' into INTEGER(2)", tc_int2, 0x11, op_iw, "-32769", 1, {}, 0, bad_input},
        {"I6 '1+' into INTEGER(2)", tc_int2, 0x11, op_iw, "    1+", 1, {}, 0x11, bad_input},
        {"I4 ' 255' into unsigned 1-byte", tc_uint1, 0x11, op_iw, " 255", 1, {}, 0xFF, 0},
        {"I4 ' 256' into unsigned 1-byte", tc_uint1, 0x11, op_iw, " 256", 1, {}, 0, bad_input},
        {"I5 '65535' into unsigned 2-byte", tc_uint2, 0x11, op_iw, "65535", 1, {}, 0xFFFF, 0},
        {"I5 '65536' into unsigned 2-byte", tc_uint2, 0x11, op_iw, "65536", 1, {}, 0, bad_input},
        {"I2 '-1' into unsigned 2-byte", tc_uint2, 0x11, op_iw, "-1", 1, {}, 0x11, bad_input},
        // 4-byte and 8-byte items take what the converter leaves: 0 after a failure
        {"I3 '1 2'", tc_int4, 5, op_iw, "1 2", 1, {}, 12, 0},
        {"BN I3 '1 2'", tc_int4, 5, op_iw, "1 2", 1, {mode_bn}, 12, 0},
        {"BZ I3 '1 2'", tc_int4, 5, op_iw, "1 2", 1, {mode_bz}, 102, 0},
        {"BZ I3 '12 '", tc_int4, 5, op_iwm, "12 ", 1, {mode_bz}, 120, 0},
        {"I4 of blanks", tc_int4, 5, op_iw, "    ", 1, {}, 0, 0},
        {"I4 'abc '", tc_int4, 5, op_iw, "abc ", 1, {}, 0, bad_input},
        {"I11 '-2147483648'", tc_int4, 5, op_iw, "-2147483648", 1, {}, 0x80000000, 0},
        {"I11 ' 2147483648'", tc_int4, 5, op_iw, " 2147483648", 1, {}, 0, bad_input},
        {"I20 of the INTEGER(8) minimum", tc_int8, 5, op_iw, "-9223372036854775808", 1, {}, 0x8000000000000000, 0},
        {"I20 ' 9223372036854775808'", tc_int8, 5, op_iw, " 9223372036854775808", 1, {}, 0, bad_input},
        {"I10 of unsigned 4-byte all ones", tc_uint4, 5, op_iw, "4294967295", 1, {}, 0xFFFFFFFF, 0},
        {"I20 of unsigned 8-byte all ones", tc_uint8, 5, op_iw, "18446744073709551615", 1, {}, ~0ull, 0},
        {"bare I", tc_int4, 5, op_i, "   -7", 1, {}, 0xFFFFFFF9, 0},
        {"I2 '-1' into LOGICAL(4)", tc_log4, 5, op_iw, "-1", 1, {}, 0xFFFFFFFF, 0},
        {"I3 ' 12' into LOGICAL(1)", tc_log1, 5, op_iw, " 12", 1, {}, 12, 0},
        // a logical constant that list-directed input found for an integer item
        {"constant 'T' into INTEGER(4)", tc_int4, 5, op_iw, "T", 1, {0, 0, item_logical_given}, 0xFFFFFFFF, 0},
        {"constant 'F' into INTEGER(1)", tc_int1, 5, op_iw, "F", 1, {0, 0, item_logical_given}, 0, 0},
        {"constant '.t' into INTEGER(8)", tc_int8, 5, op_iw, ".t", 1, {0, 0, item_logical_given}, ~0ull, 0},
        {"constant 'T' into LOGICAL(2)", tc_log2, 5, op_iw, "T", 1, {0, 0, item_logical_given}, 0xFFFF, 0},
        {"constant 'T' into an unsigned item is a number", tc_uint4, 5, op_iw, "T", 1,
         {0, 0, item_logical_given}, 0, bad_input},
        // L
        {"L1 'T' into INTEGER(4)", tc_int4, 5, op_lw, "T", 1, {}, 0xFFFFFFFF, 0},
        {"L2 '.F' into LOGICAL(1)", tc_log1, 0xFF, op_lw, ".F", 1, {}, 0, 0},
        {"L1 'x' into LOGICAL(2)", tc_log2, 5, op_lw, "x", 1, {}, 5, bad_input},
        {"L1 'x' into INTEGER(4)", tc_int4, 5, op_lw, "x", 1, {}, 0, bad_input},
        {"L1 'T' into INTEGER(8)", tc_int8, 5, op_lw, "T", 1, {}, ~0ull, 0},
        {"L3 '  t' into LOGICAL(8)", tc_log8, 5, op_l, "  t", 1, {}, ~0ull, 0},
        {"L1 'T' into unsigned 1-byte", tc_uint1, 5, op_lw, "T", 1, {}, 0xFF, 0},
        {"L5 'FALSE'", tc_log4b, 5, op_lw, "FALSE", 1, {}, 0, 0},
        // G: as I for integers, as L for logicals
        {"G5.3 '   42' into INTEGER(4)", tc_int4, 5, op_gwd, "   42", 3, {}, 42, 0},
        {"G4.3 ' 300' into INTEGER(1)", tc_int1, 5, op_gwd, " 300", 3, {}, 0, bad_input},
        {"BZ G3 '1 2'", tc_int2, 5, op_g, "1 2", 0, {mode_bz}, 102, 0},
        {"G5 'T' into LOGICAL(4)", tc_log4, 5, op_gwde, "    T", 3, {}, 0xFFFFFFFF, 0},
        {"G1 'x' into LOGICAL(1)", tc_log1, 5, op_gwd, "x", 3, {}, 5, bad_input},
        // B, O, Z into the item's bytes by its raw-data size
        {"Z4 'FFFF' into INTEGER(2)", tc_int2, 5, op_zw, "FFFF", 1, {}, 0xFFFF, 0},
        {"Z5 '1FFFF' into INTEGER(2)", tc_int2, 0x1234, op_zw, "1FFFF", 1, {}, 0x1234, bad_input},
        {"Z2 'FF' into INTEGER(1)", tc_int1, 5, op_zw, "FF", 1, {}, 0xFF, 0},
        {"O3 '377' into INTEGER(1)", tc_int1, 5, op_ow, "377", 1, {}, 0xFF, 0},
        {"O3 '777' into INTEGER(1)", tc_int1, 0x12, op_ow, "777", 1, {}, 0x12, bad_input},
        {"B8 '11111111' into unsigned 1-byte", tc_uint1, 5, op_bw, "11111111", 1, {}, 0xFF, 0},
        {"B2 '12' into LOGICAL(2)", tc_log2, 5, op_b, "12", 1, {}, 5, bad_input},
        {"Z8 'DEADBEEF' into INTEGER(4)", tc_int4, 5, op_zwm, "DEADBEEF", 1, {}, 0xDEADBEEF, 0},
        {"Z9 '1DEADBEEF' into INTEGER(4)", tc_int4, 5, op_zw, "1DEADBEEF", 1, {}, 0xDEADBEEF, bad_input},
        {"Z16 into REAL(8)", tc_real8, 5, op_zw, "3FF0000000000000", 1, {}, bits(1.0), 0},
        {"O22 into LOGICAL(8)", tc_log8, 5, op_ow, "1000000000000000000000", 1, {}, 0x8000000000000000, 0},
        {"Z8 into the LOGICAL(4) 13: a word", tc_log4, 5, op_zw, "0000ABCD", 1, {}, 0xABCD, 0},
        {"Z4 into a VAX F item: a word", tc_vax_f, 5, op_zw, "4080", 1, {}, 0x4080, 0},
        {"Z8 into a VAX D item: its first 4 bytes", tc_vax_d, 0x1122334400000000, op_zw, "55667788", 1, {},
         0x1122334455667788, 0},
        {"Z3 'F F'", tc_int2, 5, op_zw, "F F", 1, {}, 0xFF, 0},
        {"BZ Z3 'F F'", tc_int2, 5, op_zw, "F F", 1, {mode_bz}, 0xF0F, 0},
        // reals
        {"F5.2 '12345'", tc_real8, 5, op_fwd, "12345", 2, {}, bits(123.45), 0},
        {"bare F '1.5'", tc_real4, 5, op_f, "1.5", 0, {}, bits(1.5f), 0},
        {"BZ F3.0 '1 2'", tc_real8, 5, op_fwd, "1 2", 0, {mode_bz}, bits(102.0), 0},
        {"BN F3.0 '1 2'", tc_real8, 5, op_fwd, "1 2", 0, {mode_bn}, bits(12.0), 0},
        {"BN E3.0E2 '1 2'", tc_real8, 5, op_ewde, "1 2", 0, {mode_bn}, bits(12.0), 0},
        {"G5.3 '12345' into a real", tc_real8, 5, op_gwd, "12345", 3, {}, bits(12.345), 0},
        {"E8.0 '1.5E+01'", tc_real8, 5, op_ewd, " 1.5E+01", 0, {}, bits(15.0), 0},
        {"D8.0 '1.5D+01'", tc_real8, 5, op_dwd, " 1.5D+01", 0, {}, bits(15.0), 0},
        {"ES8.0", tc_real8, 5, op_eswd, " 1.5E+01", 0, {}, bits(15.0), 0},
        {"EN8.0", tc_real8, 5, op_en, " 1.5E+01", 0, {}, bits(15.0), 0},
        {"EX '0X1.8P+1'", tc_real8, 5, op_ex, "0X1.8P+1", 0, {}, bits(3.0), 0},
        {"F5.1 'abc'", tc_real8, 5, op_fwd, "  abc", 1, {}, 0, bad_input},
        {"constant 'F' into REAL(4)", tc_real4, bits(7.0f), op_fwd, "F", 1, {0, 0, item_logical_given},
         bits(0.0f), 0},
        {"constant 'f' into REAL(8)", tc_real8, bits(7.0), op_gwd, "f", 1, {0, 0, item_logical_given},
         bits(0.0), 0},
        {"constant 't' into REAL(8)", tc_real8, 5, op_ewd, "t", 1, {0, 0, item_logical_given}, bits(-1.0), 0},
        {"constant 'x' into REAL(4)", tc_real4, 5, op_fwd, "x", 1, {0, 0, item_logical_given}, bits(-1.0f), 0},
        // items the descriptor cannot take, and opcodes that are no data
        // edit descriptor on input: the item keeps its value
        {"I into a real", tc_real8, 5, op_iw, "12", 1, {}, 5, mismatch},
        {"L into a real", tc_real4, 5, op_lw, "T", 1, {}, 5, mismatch},
        {"F into an integer", tc_int4, 5, op_fwd, "1.5", 1, {}, 5, mismatch},
        {"EX into a logical", tc_log4, 5, op_ex, "1.5", 1, {}, 5, mismatch},
        {"E into a VAX D item", tc_vax_d, 5, op_ewd, "1.5", 1, {}, 5, mismatch},
        {"F into a VAX F item", tc_vax_f, 5, op_fwd, "1.5", 1, {}, 5, mismatch},
        {"G into a VAX G item", tc_vax_g, 5, op_gwd, "1.5", 1, {}, 5, mismatch},
        {"Q", tc_int4, 5, op_q, "12", 1, {}, 5, invalid},
        {"opcode 16", tc_int4, 5, 16, "12", 1, {}, 5, invalid},
        {"opcode 0", tc_int4, 5, 0, "12", 1, {}, 5, invalid},
        {"opcode 52", tc_int4, 5, 52, "12", 1, {}, 5, invalid},
        {"opcode 121", tc_int4, 5, 121, "12", 1, {}, 5, invalid},
        {"opcode -1", tc_int4, 5, -1, "12", 1, {}, 5, invalid},
    };
    // A new item is built for every row and edit() rewrites the opcode, width, digits and modes,
    // so a row's result does not depend on the rows before it.
    for (const Case &c : cases) {
        // This item exists only to learn the element size of the type code: the mask is needed
        // before the starting bytes of the real item can be laid out.
        const Item probe(c.tc, uint64_t{0});
        const uint64_t mask = item_mask(probe.info()->elem_size);
        // The item's own bytes take the starting value and the rest of the word takes the pattern.
        // For 0x11 in a 1-byte item the word is 0xA5A5A5A5A5A5A511. An 8-byte item fills the word
        // and has no pattern bytes in it.
        Item it(c.tc, (beyond & ~mask) | (c.before & mask));
        // The width is 0 here because read() sets it from the text. The cast matches isb_d, which
        // edit() takes as 16 bits.
        edit(c.opcode, 0, static_cast<uint16_t>(c.d), 0, c.m);
        // EXPECT lets the loop carry on after a failed row, and the row's name in the output tells
        // which one it was. The read has to come before the two value checks, since it is what
        // fills the item.
        EXPECT_EQ(read(c.text, it), c.message) << c.row;
        // Both sides are masked, so the expected value may carry more bits than the item has; only
        // the item's own bytes count here.
        EXPECT_EQ(it.low() & mask, c.after & mask) << c.row;
        EXPECT_EQ(it.low() & ~mask, beyond & ~mask) << c.row << ": wrote beyond the item";
    }
}

// REAL(16) values do not fit the 64-bit before and after of the table, so they are checked here.
// One item is used for three reads in turn, and a different value is expected from each, so a read
// that stored nothing would show.
TEST_F(CvtValue, QuadItems) {
    Item q(tc_real16, static_cast<__float128>(7));
    edit(op_fwd, 0, 2);
    EXPECT_EQ(read("12345", q), 0);
    // The expected value is divided in __float128. A double literal 123.45 would already be
    // rounded to 53 bits and would not equal the quad result.
    EXPECT_TRUE(q.as<__float128>() == static_cast<__float128>(12345) / 100) << "F5.2 '12345' into REAL(16)";
    edit(op_zw, 0, 1);
    EXPECT_EQ(read("3FFF0000000000000000000000000001", q), 0);
    // The last 16 hexadecimal digits go to the low eight bytes, as the platform is little-endian,
    // and the first 16 to the high eight. The 1 at the far right therefore appears in low(), and
    // 3FFF000000000000 in the upper half.
    EXPECT_EQ(q.low(), 1u);
    EXPECT_EQ(q.as<unsigned __int128>() >> 64, 0x3FFF000000000000u) << "Z32 into REAL(16): all 16 bytes";
    // With item_logical_given the text is taken as a logical constant, not a number, and true is
    // stored in a real item as -1.
    edit(op_gwd, 0, 1, 0, {0, 0, isbf::item_logical_given});
    EXPECT_EQ(read("T", q), 0);
    EXPECT_TRUE(q.as<__float128>() == -1) << "constant 'T' into REAL(16)";
}

// The item's length comes from the string in before, so after must have the same length, with any
// blanks that fill the item written out.
struct CharCase {
    const char *row;
    const char *text;
    const char *before;    // the item, whose length it gives
    int8_t opcode;
    Modes m;
    const char *after;
    int32_t message;
};

// A field longer than the item gives its right end: 'abcde' into three characters leaves 'cde'. A
// shorter field is put at the left and filled with blanks. Under item_logical_given a long field
// gives its left end instead, 'abc'.
TEST_F(CvtValue, CharacterItems) {
    // The flag that makes a numeric item accept T or F is also the one that selects the left end
    // of the field for a character item.
    const Modes letter_first{0, 0, isbf::item_logical_given};
    // For the B, O and Z forms the rightmost digits go to the first byte: '4241' stores 0x41 and
    // then 0x42, which reads as 'AB'. The rows that mismatch expect the starting text back
    // unchanged.
    const CharCase cases[] = {
        {"A5 into 3 characters", "abcde", "xyz", op_aw, {}, "cde", 0},
        {"A5 into 8 characters", "abcde", "xxxxxxxx", op_aw, {}, "abcde   ", 0},
        {"A5 into 5 characters", "abcde", "xxxxx", op_aw, {}, "abcde", 0},
        {"A5 of a constant into 3 characters: its left end", "abcde", "xyz", op_aw, letter_first, "abc", 0},
        {"bare A", "abc", "xyz", op_a, {}, "abc", 0},
        {"A0 into 3 characters", "", "xyz", op_aw, {}, "   ", 0},
        {"the literal opcode copies", "abcde", "xyz", op_literal, {}, "cde", 0},
        {"G5.2 into 3 characters", "abcde", "xyz", op_gwd, {}, "cde", 0},
        {"Z4 into 2 characters", "4241", "xy", op_zw, {}, "AB", 0},
        {"B8 into 1 character", "01000001", "x", op_bw, {}, "A", 0},
        {"I into characters", "12", "xyz", op_iw, {}, "xyz", mismatch},
        {"L into characters", "T", "xyz", op_lw, {}, "xyz", mismatch},
        {"F into characters", "1.5", "xyz", op_fwd, {}, "xyz", mismatch},
        {"EN into characters", "1.5", "xyz", op_enwd, {}, "xyz", mismatch},
    };
    for (const CharCase &c : cases) {
        Item it{std::string_view(c.before)};
        edit(c.opcode, 0, 1, 0, c.m);
        EXPECT_EQ(read(c.text, it), c.message) << c.row;
        EXPECT_EQ(it.text(), c.after) << c.row;
    }
}

// The expected word has 'a' (0x61) in the lowest byte, then 'b', 'c' and the blank 0x20 that fills
// the fourth. The comparison takes eight bytes, so the four after the integer must still be 0.
TEST_F(CvtValue, AnyItemUnderA) {
    Item it(tc_int4, uint64_t{0});
    edit(op_aw, 0);
    EXPECT_EQ(read("abc", it), 0);
    EXPECT_EQ(it.low(), 0x20636261u) << "A3 into a 4-byte integer: blank-filled";
}

// (2G10.3) over an integer and then a real: G input leaves d as it is for
// the next item under the same descriptor.
TEST_F(CvtValue, RepeatedGKeepsDForTheNextItem) {
    // Both items share the single edit() below. Calling it again between the reads would restore
    // isb_d and hide the change this test looks for.
    Item n(tc_int4, uint64_t{0});
    Item x(tc_real8, 0.0);
    edit(op_gwd, 0, 3);
    EXPECT_EQ(read("        42", n), 0);
    EXPECT_EQ(n.low(), 42u);
    EXPECT_EQ(isb->isb_d, 3);
    // The second read depends on d still being 3: '12345' then gives 12.345. Had the integer read
    // left d at 1, the same text would give 1234.5.
    EXPECT_EQ(read("     12345", x), 0);
    EXPECT_EQ(x.as<double>(), 12.345);
}

// The ISB of a text-to-number intrinsic has no unit.
TEST(CvtValueWithoutUnit, ReadsWithTheDescriptorsModes) {
    // The empty braces zero the whole ISB, so it points to no unit and has no edit modes set; only
    // the fields assigned below differ from zero.
    ISB isb{};
    isb.isb_opcode = op_fwd;
    isb.isb_d = 1;
    Item x(tc_real8, 0.0);
    // Both texts are three characters long, so the width set once below serves all three calls.
    // Each contains its own decimal character, and so d = 1 does not move the point.
    const kit::InField point("1.5"), comma("1,5");
    isb.isb_w = 3;
    EXPECT_EQ(for__cvt_value(&isb, point.data(), x.info()), 0);
    EXPECT_EQ(x.as<double>(), 1.5);
    // The comma is refused while no decimal mode is set. The next call reads the same text after
    // only edit_dc has changed, which ties the different result to that bit.
    EXPECT_EQ(for__cvt_value(&isb, comma.data(), x.info()), msg::input_conversion);
    isb.isb_edit_flags = isbf::edit_dc;
    EXPECT_EQ(for__cvt_value(&isb, comma.data(), x.info()), 0);
    EXPECT_EQ(x.as<double>(), 1.5);
}

// The real descriptors through the front-end of the item's precision: the
// item must hold exactly what the front-end stores for the arguments the
// descriptor and the modes call for (the options below always gain
// round-enable, 0x80000000).  A row with a mark also proves it can see the
// bits it is about.
struct RealRow {
    const char *row;
    int8_t tc;
    int8_t opcode;
    const char *text;
    // Goes to isb_d for the item read and straight to the front-end for the expected value; the
    // scale in m is used on both sides in the same way.
    int d;
    Modes m;
    UnitModes u;
    // The option bits that the descriptor and modes should produce, written without
    // CVTAS_IN_EXTENDED, which the loop adds to every row.
    uint32_t options;
    uint32_t ext;
    // Bits that are flipped in a second reference call. They may be bits the row sets or bits it
    // must leave clear: for DP over DECIMAL='COMMA', ext is 0 and the mark 4 turns the comma
    // option on. Two zeros mean no second call.
    uint32_t mark_options, mark_ext;
};

// Sized for the widest real, 16 bytes. The comparison covers the status and the full array, so two
// results also differ when only one of the calls reports an error.
struct Stored {
    int32_t result;
    unsigned char bytes[16];
    bool operator==(const Stored &) const = default;
};

// Calls the converter directly with the arguments a row expects, which gives the reference that
// for__cvt_value is measured against. Here k is the scale factor and d the digit count.
Stored front_end(int8_t tc, const std::string &text, int k, int d, uint32_t options, uint32_t ext) {
    const kit::InField f(text);
    const extended_options x{4, ext};
    // Zeroing matters because operator== looks at all 16 bytes, while a 4-byte or 8-byte real
    // fills only the first ones.
    Stored s{};
    switch (tc) {
    case 26: case 28: case 29: {
        float r;
        s.result = cvt_text_to_ieee_s_ex(f.data(), f.len(), k, d, options, &r, x);
        memcpy(s.bytes, &r, sizeof r);
        break;
    }
    case 50: case 52: {
        cvtas_quad_bits r;
        s.result = cvt_text_to_ieee_x_ex(f.data(), f.len(), k, d, options, &r, x);
        memcpy(s.bytes, &r, sizeof r);
        break;
    }
    // Type codes not listed above are read in double precision. A row for another single or quad
    // code needs its case added above, or its reference would have the wrong size.
    default: {
        double r;
        s.result = cvt_text_to_ieee_t_ex(f.data(), f.len(), k, d, options, &r, x);
        memcpy(s.bytes, &r, sizeof r);
        break;
    }
    }
    return s;
}

// A row passes when the item gets the same bytes and success or failure as the direct call. Marked
// rows then repeat the direct call with the bits flipped and demand another result, so that a text
// that reads the same either way cannot pass as proof.
TEST_F(CvtValue, RealDescriptorsReachTheirFrontEnd) {
    using namespace isbf;
    constexpr uint32_t bz = CVTAS_IN_BLANK_ZERO, bn = CVTAS_IN_SKIP_BLANK;
    // This is -(2^53 + 1), between -9007199254740992 and -9007199254740994. Nearest-even picks the
    // first and rounding away picks the second. The sign matters: rounding up would also pick the
    // first, so the RC row is not confused with it.
    const char *tie = "-9007199254740993";   // halfway between two binary64 neighbours
    // The texts are chosen so that the option shows. '1 2' is 102 with blanks as zeros and 12 with
    // blanks skipped. The double nearest to 0.3 lies below it, so RU differs from nearest; the one
    // nearest to 0.1 lies above it, so RD does, and for -0.1 RZ does.
    const RealRow rows[] = {
        {"F5.2", tc_real8, op_fwd, "12345", 2, {}, {}, 0, 0, 0, 0},
        {"bare F", tc_real8, op_f, "12345", 2, {}, {}, 0, 0, 0, 0},
        {"BZ", tc_real8, op_fwd, "1 2", 0, {mode_bz}, {}, bz, 0, 0, 0},
        {"BN", tc_real8, op_fwd, "1 2", 0, {mode_bn}, {}, bn, 0, bn, 0},
        {"BN and BZ", tc_real8, op_fwd, "1 2", 0, {mode_bn | mode_bz}, {}, bz | bn, 0, bn, 0},
        {"Ew.dEe reads blanks as zeros", tc_real8, op_ewde, "1 2", 0, {}, {}, bz, 0, 0, 0},
        {"Gw.dEe", tc_real8, op_gwde, "1 2", 0, {}, {}, bz, 0, 0, 0},
        {"ENw.dEe", tc_real8, op_enwde, "1 2", 0, {}, {}, bz, 0, 0, 0},
        {"ESw.dEe", tc_real8, op_eswde, "1 2", 0, {}, {}, bz, 0, 0, 0},
        {"Ew.dEe under BN", tc_real8, op_ewde, "1 2", 0, {mode_bn}, {}, bz | bn, 0, bn, 0},
        {"Ew.d", tc_real8, op_ewd, "1 2", 0, {}, {}, 0, 0, 0, 0},
        {"ENw.d, ESw.d, EX", tc_real8, op_eswd, "1 2", 0, {}, {}, 0, 0, 0, 0},
        {"RU", tc_real8, op_fwd, "0.3", 1, {0, 0, 0, round_up}, {}, CVTAS_IN_ROUND_UP, 0, CVTAS_IN_ROUND_UP, 0},
        {"RD", tc_real8, op_fwd, "0.1", 1, {0, 0, 0, round_down}, {}, CVTAS_IN_ROUND_DOWN, 0, CVTAS_IN_ROUND_DOWN,
         0},
        {"RZ", tc_real8, op_fwd, "-0.1", 1, {0, 0, 0, round_zero}, {}, CVTAS_IN_ROUND_ZERO, 0,
         CVTAS_IN_ROUND_ZERO, 0},
        {"RC", tc_real8, op_fwd, tie, 0, {0, 0, 0, round_compatible}, {}, CVTAS_IN_ROUND_AWAY, 0,
         CVTAS_IN_ROUND_AWAY, 0},
        {"RN", tc_real8, op_fwd, tie, 0, {0, 0, 0, round_nearest}, {}, 0, 0, 0, 0},
        {"RP", tc_real8, op_fwd, tie, 0, {0, 0, 0, round_processor}, {}, 0, 0, 0, 0},
        {"no ROUND= given", tc_real8, op_fwd, tie, 0, {}, {}, 0, 0, 0, 0},
        {"2P", tc_real8, op_fwd, "12345", 2, {0, 0, 0, 0, 2}, {}, 0, 0, 0, 0},
        {"-1P", tc_real8, op_fwd, "12345", 2, {0, 0, 0, 0, -1}, {}, 0, 0, 0, 0},
        {"DECIMAL='COMMA'", tc_real8, op_fwd, "1,5", 1, {}, {.comma = true}, 0, 4, 0, 4},
        {"DC", tc_real8, op_fwd, "1,5", 1, {0, edit_dc}, {}, 0, 4, 0, 4},
        {"DP over DECIMAL='COMMA'", tc_real8, op_fwd, "1.5", 1, {0, edit_dp}, {.comma = true}, 0, 0, 0, 4},
        {"the minus-zero mode is output's", tc_real8, op_fwd, "-0.0", 1, {}, {.minus_zero = true}, 0, 0, 0, 0},
        {"the width modes are output's", tc_real8, op_fwd, "1.5", 1, {0, edit_default_width | edit_g | edit_cf40},
         {}, 0, 0, 0, 0},
        {"SP is output's", tc_real8, op_fwd, "1.5", 1, {mode_sp}, {}, 0, 0, 0, 0},
        {"REAL(4)", tc_real4, op_ewd, "0.1", 0, {}, {}, 0, 0, 0, 0},
        {"COMPLEX(4) part", tc_complex4, op_fwd, "0.1", 0, {}, {}, 0, 0, 0, 0},
        {"COMPLEX(8) part", tc_complex8, op_fwd, "0.1", 0, {}, {}, 0, 0, 0, 0},
        {"REAL(16)", tc_real16, op_fwd, "0.1", 0, {}, {}, 0, 0, 0, 0},
        {"COMPLEX(16) part", tc_complex16, op_gwd, "0.1", 0, {}, {}, 0, 0, 0, 0},
        {"a bad field", tc_real8, op_fwd, "1.2.3", 0, {}, {}, 0, 0, 0, 0},
        {"an overflow", tc_real8, op_ewd, "1E999", 0, {}, {}, 0, 0, 0, 0},
    };
    for (const RealRow &r : rows) {
        Item it(r.tc, uint64_t{0});
        edit(r.opcode, 0, static_cast<uint16_t>(r.d), 0, r.m);
        // Needed on every row, even for default modes, because the LUB is shared and a comma set
        // by an earlier row would otherwise remain.
        unit(r.u);
        const uint32_t options = r.options | CVTAS_IN_EXTENDED;
        const Stored want = front_end(r.tc, r.text, r.m.scale, r.d, options, r.ext);
        // Any nonzero status of the front-end is expected as the one message bad_input, so a
        // malformed field and an overflow look the same to the caller.
        EXPECT_EQ(read(r.text, it), want.result == 0 ? 0 : bad_input) << r.row;
        // The size must not go above 16, the length of Stored::bytes, since both buffers are read
        // for n bytes.
        const size_t n = r.tc == tc_real16 || r.tc == tc_complex16 ? 16 : it.info()->elem_size;
        // Bytes are compared, not values, because -0.0 == 0.0 is true in floating point and the
        // row for '-0.0' would then accept a lost sign.
        EXPECT_EQ(memcmp(it.info()->addr, want.bytes, n), 0) << r.row;
        if (r.mark_options != 0 || r.mark_ext != 0) {
            EXPECT_FALSE(front_end(r.tc, r.text, r.m.scale, r.d, options ^ r.mark_options, r.ext ^ r.mark_ext) ==
                         want)
                << r.row << ": the row cannot see its bits";
        }
    }
}

// The same bounds on input: a short item of a code without a raw-data size
// takes only its own bytes, and a value that needs more is out of range.
TEST_F(CvtValue, RawDataStaysInsideTheItem) {
    // The item is the two low bytes of a patterned word. After '4241' the word must end in 4241
    // with the six A5 bytes above it unchanged.
    Item it(Item::Direct{}, tc_char_57, 2, 0xA5A5A5A5A5A5A5A5);
    edit(op_zw, 0, 1);
    EXPECT_EQ(read("4241", it), 0);
    EXPECT_EQ(it.low(), 0xA5A5A5A5A5A54241u);
    // '434241' needs three bytes and the item has two. Here the item becomes 0, unlike the
    // INTEGER(2) row with '1FFFF' in the table, which keeps its value.
    EXPECT_EQ(read("434241", it), bad_input);
    EXPECT_EQ(it.low(), 0xA5A5A5A5A5A50000u) << "out of range: 0, and nothing past the item";
    EXPECT_EQ(read("xy", it), bad_input);
    EXPECT_EQ(it.low(), 0xA5A5A5A5A5A50000u) << "a bad field keeps the value";
    // The stated length is 2^32 bytes but the storage behind it is 32, so the size must be refused
    // before anything is filled. The low 32 bits of that length are 0, which a narrowed size would
    // show.
    Item huge(Item::Direct{}, tc_char, int64_t{1} << 32);
    EXPECT_EQ(read("41", huge), bad_input);
}

// These calls go to for__cvt_value directly, as read() would replace the width under test with the
// length of the text.
TEST_F(CvtValue, BadWidths) {
    Item chars{std::string_view("xyz")};
    Item n(tc_int4, uint64_t{5});
    Item x(tc_real8, 2.0);
    const char text[] = "T";
    for (int8_t op : {op_aw, op_iw, op_lw, op_zw, op_fwd}) {
        edit(op, -1, 1);
        // Each opcode gets an item of a type it takes. Otherwise the mismatch message could be
        // returned and the negative width would not be what was tested.
        const Item &it = op == op_aw ? chars : op == op_fwd ? x : n;
        EXPECT_EQ(for__cvt_value(isb, text, it.info()), bad_input) << "opcode " << int{op} << " with w = -1";
    }
    EXPECT_EQ(chars.text(), "xyz");
    // A logical constant for a real item decides by its first character;
    // an empty field has none and reads nothing.
    edit(op_fwd, 0, 1, 0, {0, 0, isbf::item_logical_given});
    // With w = 0 no character is read, so the null pointer is acceptable here. There is then no F
    // or f at the start, and the item becomes true, -1.0, as it does for the constant 'x' in the
    // table.
    EXPECT_EQ(for__cvt_value(isb, nullptr, x.info()), 0);
    EXPECT_EQ(x.as<double>(), -1.0);
}

}  // namespace
