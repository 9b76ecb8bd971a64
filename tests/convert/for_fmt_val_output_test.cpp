// for__format_value: each type-code group under each edit-descriptor group,
// the fields the issue and the edge-case list name, and the message numbers
// of the conversion statuses.  The real converters' digits are checked by
// their own oracle sweeps; here the real rows check that the converter of the
// item's precision gets the descriptor's width, digits, flags and extended
// options.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "kestle/cvt_real.h"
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

// Tested by pointer, so it is distinct from "", which expects a field of no characters. Rows use
// the null for calls that must not write even one character.
constexpr const char *untouched = nullptr;

// Both helpers take the field's size from isb_w, so edit() has to be called before them. The field
// lies between guard characters, which are checked whether or not the call succeeds.
class FormatValue : public fv::Statement {
protected:
    // The item written into a guarded field of isb_w characters; an
    // untouched text means nothing at all may be written.
    void expect(const Item &it, const char *text, int32_t message, const std::string &row) {
        // The cast keeps the low 32 bits, so the field for a width of 2^32 + 3 has 3 characters,
        // the same count the conversion is expected to write.
        kit::OutField f(static_cast<int>(isb->isb_w));
        EXPECT_EQ(for__format_value(it.info(), isb, f.data()), message) << row;
        EXPECT_TRUE(f.guards_intact()) << row << ": wrote outside the field";
        // Compares the pointer itself, so a row's text must be the constant or a real string. The
        // two branches differ: one demands that the fill is still in place, the other that the
        // field equals the text in full.
        if (text == untouched) {
            EXPECT_TRUE(f.untouched()) << row << ": wrote a field";
        } else {
            EXPECT_EQ(f.text(), text) << row;
        }
    }
    // Only the message; a refused item leaves the field as it was.
    void expect_message(const Item &it, int32_t message, const std::string &row) {
        kit::OutField f(static_cast<int>(isb->isb_w));
        EXPECT_EQ(for__format_value(it.info(), isb, f.data()), message) << row;
        EXPECT_TRUE(f.guards_intact()) << row << ": wrote outside the field";
        if (message != 0) {
            EXPECT_TRUE(f.untouched()) << row << ": wrote a field";
        }
    }
};

// One item of at most 8 value bytes and the field it should give. The width and digits are plain
// ints to keep the rows readable, and are narrowed where they go into edit().
struct Case {
    const char *row;
    int8_t tc;
    uint64_t value;     // the item's low 8 bytes
    int8_t opcode;
    int w, d, e;
    Modes m;
    const char *text;
    int32_t message;
};

// Many values carry bits above the item's own size to show that those are not read: INTEGER(1)
// with 0x7F05 prints 5, not 32517. A field that is too narrow is filled with asterisks and reports
// output_conversion, while a refused item writes nothing.
TEST_F(FormatValue, FieldsByDescriptor) {
    // Worked values: 2.25 is exact in binary, so F5.1 meets a true tie, which gives 2.2 to even
    // and 2.3 under RU or RC; for -2.25, RU gives -2.2 and RC -2.3. REAL(8) 1.0 is
    // 0x3FF0000000000000, 21 octal digits, so O22 has one blank. Unlike on input, Q is accepted
    // here and simply writes nothing.
    const Case cases[] = {
        // I: signed values sign-extended, unsigned ones through the unsigned converter
        {"I5 of INTEGER(1) -5", tc_int1, 0xFB, op_iw, 5, 1, 0, {}, "   -5", 0},
        {"I5 of an unsigned 2-byte all-ones item", tc_uint2, 0xFFFF, op_iw, 5, 1, 0, {}, "65535", 0},
        {"I5 of INTEGER(2) all ones", tc_int2, 0xFFFF, op_iw, 5, 1, 0, {}, "   -1", 0},
        {"I10 of unsigned 4-byte all ones", tc_uint4, 0xFFFFFFFF, op_iw, 10, 1, 0, {}, "4294967295", 0},
        {"I20 of the INTEGER(8) minimum", tc_int8, 0x8000000000000000, op_iw, 20, 1, 0, {},
         "-9223372036854775808", 0},
        {"I20 of unsigned 8-byte all ones", tc_uint8, ~0ull, op_iw, 20, 1, 0, {}, "18446744073709551615", 0},
        {"I3 of INTEGER(1): its one byte", tc_int1, 0x7F05, op_iw, 3, 1, 0, {}, "  5", 0},
        {"I6.4 of 7: m is isb_d", tc_int4, 7, op_iwm, 6, 4, 0, {}, "  0007", 0},
        {"I5.0 of 0 is blank", tc_int4, 0, op_iwm, 5, 0, 0, {}, "     ", 0},
        {"unsigned I6.4", tc_uint2, 7, op_iwm, 6, 4, 0, {}, "  0007", 0},
        {"SP I5 of 7", tc_int4, 7, op_iw, 5, 1, 0, {isbf::mode_sp}, "   +7", 0},
        {"SP I5 of an unsigned 7: no sign", tc_uint4, 7, op_iw, 5, 1, 0, {isbf::mode_sp}, "    7", 0},
        {"SP I5 of INTEGER(8) 7", tc_int8, 7, op_iw, 5, 1, 0, {isbf::mode_sp}, "   +7", 0},
        {"bare I", tc_int4, 42, op_i, 12, 1, 0, {}, "          42", 0},
        {"I4 of the LOGICAL(4) 5", tc_log4, 5, op_iw, 4, 1, 0, {}, "   5", 0},
        {"I4 of LOGICAL(1) true", tc_log1, 0xFF, op_iw, 4, 1, 0, {}, "  -1", 0},
        {"I2 of 123: too narrow", tc_int4, 123, op_iw, 2, 1, 0, {}, "**", msg::output_conversion},
        // G of integers: I with m = 1, whatever d and e say
        {"G10.3 of 42", tc_int4, 42, op_gwd, 10, 3, 0, {}, "        42", 0},
        {"G5.2E3 of 0 shows a digit", tc_int2, 0, op_gwde, 5, 2, 3, {}, "    0", 0},
        {"G6.3 of unsigned 1-byte 255", tc_uint1, 0xFF, op_gwd, 6, 3, 0, {}, "   255", 0},
        {"SP bare G of INTEGER(8) 3", tc_int8, 3, op_g, 5, 0, 0, {isbf::mode_sp}, "   +3", 0},
        {"G2 of 123: too narrow", tc_int4, 123, op_gwd, 2, 1, 0, {}, "**", msg::output_conversion},
        // L: the lowest bit decides
        {"L1 of INTEGER(4) 2", tc_int4, 2, op_lw, 1, 1, 0, {}, "F", 0},
        {"L1 of INTEGER(4) 3", tc_int4, 3, op_lw, 1, 1, 0, {}, "T", 0},
        {"L3 of LOGICAL(1) true", tc_log1, 0xFF, op_lw, 3, 1, 0, {}, "  T", 0},
        {"bare L of LOGICAL(2) false", tc_log2, 0, op_l, 2, 1, 0, {}, " F", 0},
        {"L1 of INTEGER(8) 2", tc_int8, 2, op_lw, 1, 1, 0, {}, "F", 0},
        {"L1 of LOGICAL(8) odd", tc_log8, 0x100000001, op_lw, 1, 1, 0, {}, "T", 0},
        {"L1 of unsigned 1-byte 1", tc_uint1, 1, op_lw, 1, 1, 0, {}, "T", 0},
        {"G5 of a logical", tc_log4b, 1, op_g, 5, 0, 0, {}, "    T", 0},
        {"G5.2 of a logical", tc_log4, 0, op_gwd, 5, 2, 0, {}, "    F", 0},
        // B, O, Z: the item's bytes, by its raw-data size
        {"Z4 of INTEGER(2) -1", tc_int2, 0xFFFF, op_zw, 4, 1, 0, {}, "FFFF", 0},
        {"Z3 of INTEGER(1): one byte", tc_int1, 0xABFF, op_zw, 3, 1, 0, {}, " FF", 0},
        {"Z8.6 of 0x1F", tc_int4, 0x1F, op_zwm, 8, 6, 0, {}, "  00001F", 0},
        {"Z3 of 0x1FFF: too narrow", tc_int2, 0x1FFF, op_zw, 3, 1, 0, {}, "***", msg::output_conversion},
        {"bare Z of LOGICAL(8)", tc_log8, 0x8000000000000000, op_z, 16, 1, 0, {}, "8000000000000000", 0},
        {"Z8 of the LOGICAL(4) 13 as a word", tc_log4, 0xABCD, op_zw, 8, 1, 0, {}, "    ABCD", 0},
        {"Z2.4 of the LOGICAL(4) 13: a word has m digits", tc_log4, 1, op_zwm, 2, 4, 0, {}, "**",
         msg::output_conversion},
        {"Z2.4 of LOGICAL(4) 16: its bytes' zeros stop at the left", tc_log4b, 1, op_zwm, 2, 4, 0, {}, "01", 0},
        {"O22 of REAL(8) 1.0", tc_real8, bits(1.0), op_ow, 22, 1, 0, {}, " 377600000000000000000", 0},
        {"O4.3 of INTEGER(1) 8", tc_int1, 8, op_owm, 4, 3, 0, {}, " 010", 0},
        {"O3 of a COMPLEX(4) part: 4 bytes", tc_complex4, 0xFF00000008, op_o, 3, 1, 0, {}, " 10", 0},
        {"B16 of a VAX F item: its first 4 bytes", tc_vax_f, 0xFF00004080, op_bw, 16, 1, 0, {},
         " 100000010000000", 0},
        {"Z16 of a VAX D item: its first 4 bytes", tc_vax_d, 0x1122334455667788, op_zw, 16, 1, 0, {},
         "        55667788", 0},
        {"B9.9 of INTEGER(2) 5", tc_int2, 5, op_bwm, 9, 9, 0, {}, "000000101", 0},
        {"bare B of 0", tc_int1, 0, op_b, 1, 1, 0, {}, "0", 0},
        // Reals: literal fields of the common forms
        {"F6.2 of REAL(4) 1.5", tc_real4, bits(1.5f), op_fwd, 6, 2, 0, {}, "  1.50", 0},
        {"E10.3 of REAL(8) 1.5", tc_real8, bits(1.5), op_ewd, 10, 3, 0, {}, " 0.150E+01", 0},
        {"D10.3 of 1.5", tc_real8, bits(1.5), op_dwd, 10, 3, 0, {}, " 0.150D+01", 0},
        {"E12.3E3 of 1.5", tc_real8, bits(1.5), op_ewde, 12, 3, 3, {}, "  0.150E+001", 0},
        {"ES10.3 of 1.5", tc_real8, bits(1.5), op_eswd, 10, 3, 0, {}, " 1.500E+00", 0},
        {"EN10.3 of 1500", tc_real8, bits(1500.0), op_enwd, 10, 3, 0, {}, " 1.500E+03", 0},
        {"1P E10.3 of 1.5", tc_real8, bits(1.5), op_ewd, 10, 3, 0, {0, 0, 0, 0, 1}, " 1.500E+00", 0},
        {"F5.1 of 2.25: ties to even", tc_real8, bits(2.25), op_fwd, 5, 1, 0, {}, "  2.2", 0},
        {"RU F5.1 of 2.25", tc_real8, bits(2.25), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_up}, "  2.3", 0},
        {"RC F5.1 of 2.25", tc_real8, bits(2.25), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_compatible},
         "  2.3", 0},
        {"RC F5.1 of -2.25", tc_real8, bits(-2.25), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_compatible},
         " -2.3", 0},
        {"RU F5.1 of -2.25", tc_real8, bits(-2.25), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_up}, " -2.2", 0},
        {"RN F5.1 of 2.25", tc_real8, bits(2.25), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_nearest}, "  2.2", 0},
        {"RP F5.1 of 2.25", tc_real8, bits(2.25), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_processor},
         "  2.2", 0},
        {"RZ F5.1 of -2.29", tc_real8, bits(-2.29), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_zero}, " -2.2", 0},
        {"RD F5.1 of 2.29", tc_real8, bits(2.29), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_down}, "  2.2", 0},
        {"RD F5.1 of -2.21", tc_real8, bits(-2.21), op_fwd, 5, 1, 0, {0, 0, 0, isbf::round_down}, " -2.3", 0},
        {"SP F5.1 of 2", tc_real4, bits(2.0f), op_fwd, 5, 1, 0, {isbf::mode_sp}, " +2.0", 0},
        {"F3.1 of 123: too narrow", tc_real8, bits(123.0), op_fwd, 3, 1, 0, {}, "***", msg::output_conversion},
        {"F5.1 of a NaN", tc_real8, 0x7FF8000000000000, op_fwd, 5, 1, 0, {}, "  NaN", 0},
        {"E9.2 of -Infinity", tc_real8, 0xFFF0000000000000, op_ewd, 9, 2, 0, {}, "-Infinity", 0},
        // Q writes nothing; only data edit descriptors are taken
        {"Q", tc_int4, 5, op_q, 5, 0, 0, {}, untouched, 0},
        {"opcode 16", tc_int4, 5, 16, 5, 0, 0, {}, untouched, msg::invalid_argument},
        {"opcode 14", tc_int4, 5, 14, 5, 0, 0, {}, untouched, msg::invalid_argument},
        {"opcode 52", tc_int4, 5, 52, 5, 0, 0, {}, untouched, msg::invalid_argument},
        {"opcode 119", tc_int4, 5, 119, 5, 0, 0, {}, untouched, msg::invalid_argument},
        {"opcode 121", tc_int4, 5, 121, 5, 0, 0, {}, untouched, msg::invalid_argument},
        {"opcode 0", tc_int4, 5, 0, 5, 0, 0, {}, untouched, msg::invalid_argument},
        {"opcode -1", tc_int4, 5, -1, 5, 0, 0, {}, untouched, msg::invalid_argument},
        // items the descriptor cannot take
        {"E on a VAX D item", tc_vax_d, bits(1.0), op_ewd, 10, 3, 0, {}, untouched, msg::format_mismatch},
        {"F on a VAX F item", tc_vax_f, 0x4080, op_fwd, 10, 3, 0, {}, untouched, msg::format_mismatch},
        {"D on a VAX F complex part", tc_complex_vax_f, 0x4080, op_dwd, 10, 3, 0, {}, untouched,
         msg::format_mismatch},
        {"G on a VAX G item", tc_vax_g, 0, op_gwd, 10, 3, 0, {}, untouched, msg::format_mismatch},
        {"EN on a VAX G complex part", tc_complex_vax_g, 0, op_enwd, 10, 3, 0, {}, untouched,
         msg::format_mismatch},
        {"E on an integer", tc_int4, 1, op_ewd, 10, 3, 0, {}, untouched, msg::format_mismatch},
        {"F on a logical", tc_log4, 1, op_fwd, 10, 3, 0, {}, untouched, msg::format_mismatch},
        {"I on a real", tc_real4, bits(1.0f), op_iw, 10, 1, 0, {}, untouched, msg::format_mismatch},
        {"L on a real", tc_real8, bits(1.0), op_lw, 10, 1, 0, {}, untouched, msg::format_mismatch},
        {"I on a VAX item", tc_vax_f, 0, op_iw, 10, 1, 0, {}, untouched, msg::format_mismatch},
    };
    for (const Case &c : cases) {
        Item it(c.tc, c.value);
        // This has to come before expect(), which sizes the guarded field from the width stored
        // here. The other modes are reset by the same call.
        edit(c.opcode, c.w, static_cast<uint16_t>(c.d), static_cast<uint16_t>(c.e), c.m);
        expect(it, c.text, c.message, c.row);
    }
}

// Covers the 16-byte real, whose value does not fit the 64-bit field of the table.
TEST_F(FormatValue, QuadRealsAndTheirBytes) {
    // 2.25 has an exact double and quad form, so converting the literal loses nothing and the
    // digit after the first decimal is a true tie, rounded to 2.2.
    const __float128 q = 2.25;
    Item it(tc_real16, q);
    edit(op_fwd, 5, 1);
    expect(it, "  2.2", 0, "F5.1 of REAL(16) 2.25");
    // The low word is given first and the high word second. Z prints the highest byte first, so
    // the high word 3FFF000000000000 comes out on the left and the 1 ends the field.
    Item bytes(tc_real16, uint64_t{1}, uint64_t{0x3FFF000000000000});
    edit(op_zw, 32, 1);
    expect(bytes, "3FFF0000000000000000000000000001", 0, "Z32 of REAL(16): all 16 bytes");
}

// Here value also sets the item's length, which may be zero. The text is null when the call must
// leave the field alone.
struct CharCase {
    const char *row;
    const char *value;
    int8_t opcode;
    int w, d;
    const char *text;
    int32_t message;
};

// On output a narrow A field keeps the left end, so A2 of 'abc' is 'ab', whereas on input a long
// field gives its right end. A wide field is filled with blanks on the left.
TEST_F(FormatValue, CharacterItems) {
    // Z6 of 'AB~' prints the last byte first: the bytes 41, 42, 7E become 7E4241. An empty item is
    // fine for A, which gives blanks, but under Z it has no bytes to convert and is refused with
    // the field left alone.
    const CharCase cases[] = {
        {"A5 of 3 characters", "abc", op_aw, 5, 1, "  abc", 0},
        {"A2 of 3 characters", "abc", op_aw, 2, 1, "ab", 0},
        {"A3 of 3 characters", "abc", op_aw, 3, 1, "abc", 0},
        {"bare A", "abc", op_a, 3, 1, "abc", 0},
        {"A0 writes nothing", "abc", op_aw, 0, 1, "", 0},
        {"A5 of an empty item", "", op_aw, 5, 1, "     ", 0},
        {"the literal opcode copies the item", "abc", op_literal, 4, 1, " abc", 0},
        {"G5.2 of 3 characters", "abc", op_gwd, 5, 1, "  abc", 0},
        {"G2 of 3 characters", "abc", op_gwde, 2, 1, "ab", 0},
        {"Z6 of 3 characters: their bytes", "AB~", op_zw, 6, 1, "7E4241", 0},
        {"B8 of 'A'", "A", op_bw, 8, 1, " 1000001", 0},
        {"B8.8 of 'A'", "A", op_bwm, 8, 8, "01000001", 0},
        {"Z1 of an empty item", "", op_zw, 1, 1, untouched, msg::output_conversion},
        {"I5 of characters", "abc", op_iw, 5, 1, untouched, msg::format_mismatch},
        {"L5 of characters", "abc", op_lw, 5, 1, untouched, msg::format_mismatch},
        {"F5.1 of characters", "abc", op_fwd, 5, 1, untouched, msg::format_mismatch},
        {"ES5.1 of characters", "abc", op_eswd, 5, 1, untouched, msg::format_mismatch},
    };
    for (const CharCase &c : cases) {
        // The explicit string_view selects the character constructor of Item, which copies the
        // text into the item's own storage.
        Item it{std::string_view(c.value)};
        edit(c.opcode, c.w, static_cast<uint16_t>(c.d));
        expect(it, c.text, c.message, c.row);
    }
}

// A treats the integer as its four bytes in memory order. 0x64636261 has 0x61 in the lowest byte,
// so it reads 'abcd', and the usual rules for wide and narrow fields follow.
TEST_F(FormatValue, AnyItemUnderA) {
    // The braces with uint64_t are needed: a plain integer literal would convert equally well to
    // the integer, double, float and quad constructors, and the call would be ambiguous.
    Item it(tc_int4, uint64_t{0x64636261});
    edit(op_aw, 6);
    expect(it, "  abcd", 0, "A6 of a 4-byte integer");
    edit(op_aw, 2);
    expect(it, "ab", 0, "A2 of a 4-byte integer");
}

// Three items go through one edit(), as under a repeated G descriptor. An integer is written with
// at least one digit whatever d says, and that must not be done by changing the descriptor itself,
// or a real that follows would lose its d and e.
TEST_F(FormatValue, GOfAnIntegerLeavesDAndEAsTheyWere) {
    Item it(tc_int4, uint64_t{42});
    edit(op_gwde, 10, 3, 2);
    expect(it, "        42", 0, "G10.3E2 of 42");
    // Checked right after the integer and once more after the logical and the character item, so a
    // failure shows which of the two stretches changed the descriptor.
    EXPECT_EQ(isb->isb_d, 3);
    EXPECT_EQ(isb->isb_e, 2);
    Item yes(tc_log4, uint64_t{1});
    expect(yes, "         T", 0, "G10.3E2 of .TRUE.");
    Item text{std::string_view("abc")};
    expect(text, "       abc", 0, "G10.3E2 of 'abc'");
    EXPECT_EQ(isb->isb_d, 3);
    EXPECT_EQ(isb->isb_e, 2);
}

// The unit's nonzero-true mode reaches the 4-byte converter only: the 8-byte
// one takes no extended options, so its lowest bit decides.
TEST_F(FormatValue, NonzeroTrueFollowsTheUnit) {
    // The same item is written twice, once with the unit's mode off and once with it on, so a row
    // holds both expected fields.
    struct TruthCase {
        int8_t tc;
        uint64_t value;
        int8_t opcode;
        const char *plain, *nonzero_true;
    };
    const TruthCase cases[] = {
        {tc_int4, 2, op_lw, "F", "T"},
        {tc_int8, 2, op_lw, "F", "F"},
        {tc_log8, 2, op_lw, "F", "F"},
        {tc_log1, 2, op_l, "F", "T"},
        {tc_uint2, 0x100, op_lw, "F", "T"},
        {tc_log4, 2, op_g, "F", "T"},
        {tc_int4, 0, op_lw, "F", "F"},
        {tc_int4, 2, op_iw, "2", "2"},
    };
    for (const TruthCase &c : cases) {
        // These rows have no name, so one is put together from the type code and value to identify
        // a failure.
        const std::string row = "type " + std::to_string(c.tc) + " value " + std::to_string(c.value);
        Item it(c.tc, c.value);
        edit(c.opcode, 1, 1);
        // The LUB keeps its modes between rows, so the nonzero-true mode left on by the previous
        // row has to be cleared before the plain field is checked.
        unit({});
        expect(it, c.plain, 0, row);
        unit({.nonzero_true = true});
        expect(it, c.nonzero_true, 0, row + " under nonzero-true");
    }
}

// Without a unit (as the text-to-number intrinsics call) the unit's modes
// are all off.
TEST(FormatValueWithoutUnit, ModesOff) {
    // Zeroed in full, so there is no unit to take modes from. The value 2 is nonzero with its
    // lowest bit clear, which makes F the sign that nonzero-true is off.
    ISB isb{};
    isb.isb_opcode = op_lw;
    isb.isb_w = 1;
    Item it(tc_int4, uint64_t{2});
    // Exactly as long as isb_w says, one character. The field gets no terminating null, so it is
    // compared as a character and not as a string.
    char field[1];
    EXPECT_EQ(for__format_value(it.info(), &isb, field), 0);
    EXPECT_EQ(field[0], 'F');
}

// Every type-code group under every group of edit opcodes: taken (0) or a
// format/variable-type mismatch (61).  The codes no I/O list carries are
// filled by hand, as the text-to-number intrinsics fill theirs.
struct GroupRow {
    int8_t tc;
    bool direct;        // filled by hand, with the element size below
    // Used only when direct is true; for listed codes the element size comes from decoding the
    // item, and the 0 in the table is a placeholder.
    int64_t elem;
    // The expected message for one group of opcodes per column. The loop picks the column through
    // a pointer to member, so these names are what the group table refers to.
    int32_t i, l, raw, e, f, g;
};

// Short names keep the table readable as a grid; a cell is the message number itself and can be
// passed straight to expect_message.
constexpr int32_t ok = 0, bad = msg::format_mismatch;

constexpr GroupRow group_rows[] = {
    {5, false, 0, ok, ok, ok, bad, bad, ok},   {6, false, 0, ok, ok, ok, bad, bad, ok},
    {7, false, 0, ok, ok, ok, bad, bad, ok},   {8, false, 0, ok, ok, ok, bad, bad, ok},
    {9, false, 0, ok, ok, ok, bad, bad, ok},   {10, false, 0, ok, ok, ok, bad, bad, ok},
    {11, false, 0, ok, ok, ok, bad, bad, ok},  {12, false, 0, ok, ok, ok, bad, bad, ok},
    {13, false, 0, ok, ok, ok, bad, bad, ok},  {14, false, 0, ok, ok, ok, bad, bad, ok},
    {15, false, 0, ok, ok, ok, bad, bad, ok},  {16, false, 0, ok, ok, ok, bad, bad, ok},
    {17, false, 0, ok, ok, ok, bad, bad, ok},
    {26, false, 0, bad, bad, ok, ok, ok, ok},  {27, true, 4, bad, bad, ok, ok, ok, ok},
    {28, false, 0, bad, bad, ok, ok, ok, ok},  {29, false, 0, bad, bad, ok, ok, ok, ok},
    {30, true, 4, bad, bad, ok, ok, ok, ok},
    {40, false, 0, bad, bad, ok, ok, ok, ok},  {41, true, 8, bad, bad, ok, ok, ok, ok},
    {44, false, 0, bad, bad, ok, ok, ok, ok},  {48, false, 0, bad, bad, ok, ok, ok, ok},
    {49, true, 8, bad, bad, ok, ok, ok, ok},
    {50, false, 0, bad, bad, ok, ok, ok, ok},  {52, false, 0, bad, bad, ok, ok, ok, ok},
    {25, false, 0, bad, bad, ok, bad, bad, bad}, {31, false, 0, bad, bad, ok, bad, bad, bad},
    {42, false, 0, bad, bad, ok, bad, bad, bad}, {43, false, 0, bad, bad, ok, bad, bad, bad},
    {45, false, 0, bad, bad, ok, bad, bad, bad}, {46, false, 0, bad, bad, ok, bad, bad, bad},
    {47, true, 16, bad, bad, ok, bad, bad, bad}, {51, true, 16, bad, bad, ok, bad, bad, bad},
    {57, true, 6, bad, bad, ok, bad, bad, ok},
};

TEST_F(FormatValue, TypeGroupsByOpcodeGroup) {
    // The pointer to member ties a set of opcodes to its column in GroupRow, so one loop can check
    // every pairing of type and group.
    struct OpGroup {
        const char *name;
        std::initializer_list<int8_t> ops;
        int32_t GroupRow::*expected;
    };
    const OpGroup groups[] = {
        {"I", {op_i, op_iw, op_iwm}, &GroupRow::i},
        {"L", {op_l, op_lw}, &GroupRow::l},
        {"B/O/Z", {op_o, op_ow, op_owm, op_z, op_zw, op_zwm, op_b, op_bw, op_bwm}, &GroupRow::raw},
        {"E family", {op_d, op_e, op_dwd, op_ewd, op_ewde, op_en, op_enwd, op_enwde, op_es, op_eswd,
                      op_eswde, op_ex}, &GroupRow::e},
        {"F", {op_f, op_fwd}, &GroupRow::f},
        {"G", {op_g, op_gwd, op_gwde}, &GroupRow::g},
    };
    for (const GroupRow &r : group_rows) {
        // Decoding an item list needs a code that a list can carry, so rows marked direct build
        // this item as tc_int4 and leave it unused. Both items are built each time and the line
        // after next picks one.
        Item listed(r.direct ? int8_t{tc_int4} : r.tc, uint64_t{0});
        Item by_hand(Item::Direct{}, r.tc, r.elem);
        const Item &it = r.direct ? by_hand : listed;
        for (const OpGroup &g : groups) {
            for (int8_t op : g.ops) {
                const std::string row = "type " + std::to_string(r.tc) + " under " + g.name + " opcode " +
                                        std::to_string(op);
                // The item is zero and the field 40 wide, so an accepted type has room for its
                // digits. A nonzero message then comes from the type and not from a narrow field.
                edit(op, 40, 1);
                // Reads the column of this row that belongs to the group; a cell of 61 also makes
                // the helper check that nothing was written.
                expect_message(it, r.*g.expected, row);
            }
        }
        // These four have no column because the answer does not depend on the type: each code in
        // the table is accepted with message 0.
        for (int8_t op : {op_a, op_aw, op_literal, op_q}) {
            edit(op, 40, 1);
            expect_message(it, 0, "type " + std::to_string(r.tc) + " under A opcode " + std::to_string(op));
        }
    }
}

// The real descriptors through the converter of the item's precision: each
// row's field must be the converter's own field for the arguments the
// descriptor, the edit modes and the unit's modes call for (the flags below
// always gain round-enable, 0x80000000).  A row with a mark also proves that
// it can see the bits it is about: without them the converter writes a
// different field.
struct RealRow {
    const char *row;
    int8_t tc;
    // Held as a double for all precisions and converted when the item is built, so a REAL(16) row
    // with 0.1 holds the double's value widened, not 0.1 to quad precision.
    double value;
    int8_t opcode;
    int w, d, e;
    Modes m;
    UnitModes u;
    // The converter flags the row expects, without round_enable, which the loop adds. They are
    // sums of separate bits: 0x1000002 is the 0x2 of F together with the 0x1000000 of RU.
    uint32_t flags;
    bool w2_is_w;       // w2: the descriptor's w, else 0
    // May differ from e, which goes to isb_e: the F row with e = 3 expects 0, since the exponent
    // width has no part in an F field.
    int e_passed;
    uint32_t ext;
    // Bits flipped in the second reference call. Leave both at zero where the flip would print the
    // same field, for example a short exponent that looks alike with and without 0x40.
    uint32_t mark_flags, mark_ext;
};

// Added outside the rows' own flags and not part of a mark, so it stays set when a mark is
// flipped.
constexpr uint32_t round_enable = 0x80000000;

// Picks the converter by the type code and hands over the same arguments in each branch, so the
// reference call differs from the one under test only in who chose the arguments.
int32_t convert_real(const Item &it, int w, int k, int d, int w2, int e, uint32_t flags, uint32_t ext,
                     char *field) {
    const dsc_itm_info &i = *it.info();
    const extended_options x{4, ext};
    switch (i.type) {
    case 26: case 28: case 29:
        return cvt_ieee_s_to_text_ex(static_cast<const float *>(i.addr), w, k, d, w2, e, flags, field, x, nullptr);
    case 50: case 52:
        return cvt_ieee_x_to_text_ex(i.addr, w, k, d, w2, e, flags, field, x, nullptr);
    // Codes not listed above are taken as double precision, so a row for another single or quad
    // code needs its own case, or eight bytes would be read in the wrong format.
    default:
        return cvt_ieee_t_to_text_ex(static_cast<const double *>(i.addr), w, k, d, w2, e, flags, field, x,
                                     nullptr);
    }
}

// Gives the field that the converter itself writes for the arguments. The status is optional
// because the flipped call only needs the text.
std::string real_field(const Item &it, int w, int k, int d, int w2, int e, uint32_t flags, uint32_t ext,
                       int32_t *status = nullptr) {
    // The fill of '#' makes any character the converter does not write visible in the result. The
    // string has w characters, so w must not be negative.
    std::string f(static_cast<size_t>(w), '#');
    const int32_t s = convert_real(it, w, k, d, w2, e, flags, ext, f.data());
    if (status != nullptr) *status = s;
    return f;
}

// Expected fields are not spelled out but taken from the converter, so a change in its digits does
// not break this test. What it does pin down is the argument list: width, scale, digits, second
// width, exponent width, flags and options.
TEST_F(FormatValue, RealDescriptorsReachTheirConverter) {
    using namespace isbf;
    // Values are chosen so that a marked bit shows: 1e100 needs three exponent digits, which makes
    // 0x40 visible with E2. D adds 0x4 to the 0x1 of E, SP adds 0x10, and RC sets the bits of RU
    // and RD together, 0x1800000. The zero rules for G depend on item_converter_option: without it
    // edit_std_g_zero is ignored and the unit's standard semantics count, and with it the reverse
    // holds.
    const RealRow rows[] = {
        {"E12.4", tc_real8, 1234.5678, op_ewd, 12, 4, 0, {}, {}, 0x1, false, 0, 0, 0x1, 0},
        {"bare E", tc_real8, 1234.5678, op_e, 15, 7, 2, {}, {}, 0x1, false, 2, 0, 0x1, 0},
        {"D12.4", tc_real8, 1234.5678, op_dwd, 12, 4, 0, {}, {}, 0x5, false, 0, 0, 0x4, 0},
        {"E14.4E3", tc_real8, 1234.5678, op_ewde, 14, 4, 3, {}, {}, 0x41, false, 3, 0, 0, 0},
        {"E14.4E2 of 1e100", tc_real8, 1e100, op_ewde, 14, 4, 2, {}, {}, 0x41, false, 2, 0, 0x40, 0},
        {"F12.4", tc_real8, 1234.5678, op_fwd, 12, 4, 0, {}, {}, 0x2, true, 0, 0, 0x2, 0},
        {"F12.4 ignores isb_e", tc_real8, 1234.5678, op_f, 12, 4, 3, {}, {}, 0x2, true, 0, 0, 0, 0},
        {"F without leading blanks", tc_real8, 1234.5678, op_fwd, 12, 4, 0, {mode_no_leading_blanks}, {},
         0x102, true, 0, 0, 0x100, 0},
        {"EN14.4", tc_real8, 12345.678, op_enwd, 14, 4, 0, {}, {}, 0x200, false, 0, 0, 0x200, 0},
        {"bare EN", tc_real8, 12345.678, op_en, 14, 4, 0, {}, {}, 0x200, false, 0, 0, 0x200, 0},
        {"EN15.4E2 of 1e102", tc_real8, 1e102, op_enwde, 15, 4, 2, {}, {}, 0x240, false, 2, 0, 0x40, 0},
        {"ES14.4", tc_real8, 12345.678, op_eswd, 14, 4, 0, {}, {}, 0x400, false, 0, 0, 0x400, 0},
        {"bare ES", tc_real8, 12345.678, op_es, 14, 4, 0, {}, {}, 0x400, false, 0, 0, 0x400, 0},
        {"ES15.4E2 of 1e100", tc_real8, 1e100, op_eswde, 15, 4, 2, {}, {}, 0x440, false, 2, 0, 0x40, 0},
        {"EX20.4", tc_real8, 12345.678, op_ex, 20, 4, 0, {}, {}, 0x1C40, false, 0, 0, 0x800, 0},
        {"EX20.4E3", tc_real8, 12345.678, op_ex, 20, 4, 3, {}, {}, 0x1C40, false, 3, 0, 0x800, 0},
        {"G12.4", tc_real8, 1234.5678, op_gwd, 12, 4, 0, {}, {}, 0, true, 0, 0, 0, 0},
        {"G14.4E3", tc_real8, 1e10, op_gwde, 14, 4, 3, {}, {}, 0x40, true, 3, 0, 0, 0},
        {"G14.4E2 of 1e100", tc_real8, 1e100, op_gwde, 14, 4, 2, {}, {}, 0x40, true, 2, 0, 0x40, 0},
        {"bare G in its default shape", tc_real8, 1e100, op_gwde, 14, 4, 2, {0, edit_g}, {}, 0, true, 2, 16,
         0x40, 0},
        {"bare G of 0 in its default shape", tc_real8, 0.0, op_g, 14, 4, 0, {0, edit_g}, {}, 0, true, 0, 16,
         0, 0},
        {"namelist G of 0, zero in F form", tc_real8, 0.0, op_gwd, 12, 4, 0, {0, 0, item_converter_option},
         {.g_zero_f = true}, 0x4000, true, 0, 0, 0x4000, 0},
        {"namelist G of 0, standard zero rule", tc_real8, 0.0, op_gwd, 12, 4, 0,
         {0, edit_std_g_zero, item_converter_option}, {}, 0x100000, true, 0, 0, 0x100000, 0},
        {"namelist G ignores standard semantics", tc_real8, 0.0, op_gwd, 12, 4, 0,
         {0, 0, item_converter_option}, {.std_semantics = true}, 0, true, 0, 0, 0, 0},
        {"G of 0 under standard semantics", tc_real8, 0.0, op_gwd, 12, 4, 0, {}, {.std_semantics = true},
         0x100000, true, 0, 0, 0x100000, 0},
        {"zero in F form only in namelist", tc_real8, 0.0, op_gwd, 12, 4, 0, {}, {.g_zero_f = true}, 0, true, 0,
         0, 0, 0},
        {"standard zero rule only in namelist", tc_real8, 0.0, op_gwd, 12, 4, 0, {0, edit_std_g_zero}, {}, 0,
         true, 0, 0, 0, 0},
        {"G without leading blanks", tc_real8, 1234.5678, op_gwd, 12, 4, 0, {mode_no_leading_blanks}, {},
         0x100, true, 0, 0, 0x100, 0},
        {"G under the dialect's list layout", tc_real8, 5e6, op_g, 15, 6, 0, {}, {.nuf_format = true}, 0, true,
         0, 1, 0, 1},
        {"E does not take the list layout", tc_real8, 1e8, op_ewd, 15, 6, 0, {}, {.nuf_format = true}, 0x1,
         false, 0, 0, 0, 0},
        {"RU", tc_real8, 2.25, op_fwd, 5, 1, 0, {0, 0, 0, round_up}, {}, 0x1000002, true, 0, 0, 0x1000000, 0},
        {"RD", tc_real8, -2.21, op_fwd, 5, 1, 0, {0, 0, 0, round_down}, {}, 0x800002, true, 0, 0, 0x800000, 0},
        {"RZ", tc_real8, -2.29, op_fwd, 5, 1, 0, {0, 0, 0, round_zero}, {}, 0x400002, true, 0, 0, 0x400000, 0},
        {"RC", tc_real8, -2.25, op_fwd, 5, 1, 0, {0, 0, 0, round_compatible}, {}, 0x1800002, true, 0, 0,
         0x1800000, 0},
        {"RN", tc_real8, 2.25, op_fwd, 5, 1, 0, {0, 0, 0, round_nearest}, {}, 0x2, true, 0, 0, 0, 0},
        {"RP", tc_real8, 2.25, op_fwd, 5, 1, 0, {0, 0, 0, round_processor}, {}, 0x2, true, 0, 0, 0, 0},
        {"RU on E", tc_real8, 1.0001, op_ewd, 10, 3, 0, {0, 0, 0, round_up}, {}, 0x1000001, false, 0, 0,
         0x1000000, 0},
        {"SP", tc_real8, 1.5, op_ewd, 10, 3, 0, {mode_sp}, {}, 0x11, false, 0, 0, 0x10, 0},
        {"SS", tc_real8, 1.5, op_ewd, 10, 3, 0, {mode_ss}, {}, 0x1, false, 0, 0, 0, 0},
        {"2P E", tc_real8, 1.5, op_ewd, 10, 3, 0, {0, 0, 0, 0, 2}, {}, 0x1, false, 0, 0, 0, 0},
        {"-1P F", tc_real8, 1.5, op_fwd, 10, 3, 0, {0, 0, 0, 0, -1}, {}, 0x2, true, 0, 0, 0, 0},
        {"the unit keeps a negative zero's sign", tc_real8, -0.0, op_fwd, 5, 1, 0, {}, {.minus_zero = true}, 0x2,
         true, 0, 2, 0, 2},
        {"DECIMAL='COMMA'", tc_real8, 1.5, op_fwd, 5, 1, 0, {}, {.comma = true}, 0x2, true, 0, 4, 0, 4},
        {"DC", tc_real8, 1.5, op_fwd, 5, 1, 0, {0, edit_dc}, {}, 0x2, true, 0, 4, 0, 4},
        {"DP over DECIMAL='COMMA'", tc_real8, 1.5, op_fwd, 5, 1, 0, {0, edit_dp}, {.comma = true}, 0x2, true, 0,
         0, 0, 0},
        {"DP over DC", tc_real8, 1.5, op_fwd, 5, 1, 0, {0, edit_dc | edit_dp}, {}, 0x2, true, 0, 0, 0, 0},
        {"a default width", tc_real8, 0.5, op_fwd, 5, 2, 0, {0, edit_default_width}, {}, 0x2, true, 0, 8, 0, 8},
        {"the G bit on E", tc_real8, 1.5, op_ewd, 10, 3, 0, {0, edit_g}, {}, 0x1, false, 0, 16, 0, 0},
        {"the statement's minus-on-zero option", tc_real8, -0.01, op_fwd, 5, 1, 0, {0, edit_cf40}, {}, 0x2, true,
         0, 64, 0, 64},
        {"REAL(4)", tc_real4, 0.1, op_ewd, 20, 12, 0, {}, {}, 0x1, false, 0, 0, 0, 0},
        {"COMPLEX(4) part", tc_complex4, 0.1, op_eswd, 20, 12, 0, {}, {}, 0x400, false, 0, 0, 0, 0},
        {"COMPLEX(8) part", tc_complex8, 0.1, op_ewd, 25, 17, 0, {}, {}, 0x1, false, 0, 0, 0, 0},
        {"REAL(16)", tc_real16, 0.1, op_ewd, 40, 33, 0, {}, {}, 0x1, false, 0, 0, 0, 0},
        {"COMPLEX(16) part", tc_complex16, 0.1, op_fwd, 40, 33, 0, {}, {}, 0x2, true, 0, 0, 0, 0},
        {"G of REAL(4)", tc_real4, 0.1, op_gwd, 20, 12, 0, {}, {}, 0, true, 0, 0, 0, 0},
    };
    for (const RealRow &r : rows) {
        const bool single = r.tc == tc_real4 || r.tc == tc_complex4;
        const bool quad = r.tc == tc_real16 || r.tc == tc_complex16;
        // Three items are built and one is used. A value meant for another precision is replaced
        // by 0, because 1e100 does not fit a float and should not be converted to one.
        Item s(r.tc, static_cast<float>(single ? r.value : 0));
        Item t(r.tc, r.value);
        // Widening a double to quad is exact, and the reference below reads the same item, so both
        // sides see identical bits.
        Item x(r.tc, static_cast<__float128>(quad ? r.value : 0));
        const Item &it = single ? s : quad ? x : t;
        edit(r.opcode, r.w, static_cast<uint16_t>(r.d), static_cast<uint16_t>(r.e), r.m);
        // The LUB is shared by the rows, so even a row with default unit modes has to write them
        // to clear those of the row before.
        unit(r.u);
        // In the table F and G pass the width a second time, and the E, D, EN, ES and EX forms
        // pass 0.
        const int w2 = r.w2_is_w ? r.w : 0;
        const uint32_t flags = r.flags | round_enable;
        int32_t status = 0;
        // The reference is made first and keeps its status, from which the expected message is
        // worked out on the next line.
        const std::string want = real_field(it, r.w, r.m.scale, r.d, w2, r.e_passed, flags, r.ext, &status);
        // Status 2 is the only one expected to become an error message here; a row whose converter
        // returned something else expects 0.
        expect(it, want.c_str(), status == 2 ? msg::output_conversion : 0, r.row);
        if (r.mark_flags != 0 || r.mark_ext != 0) {
            // XOR flips a mark in either direction: a set bit is cleared, and one that the row
            // expects to be clear is set. If the field stays the same, the value chosen for the
            // row proves nothing about that bit, and the row fails.
            EXPECT_NE(real_field(it, r.w, r.m.scale, r.d, w2, r.e_passed, flags ^ r.mark_flags, r.ext ^ r.mark_ext),
                      want)
                << r.row << ": the row cannot see its bits";
        }
    }
}

// Asterisks do not always mean an error. A NaN or infinity that does not fit returns 0, while an
// integer that does not fit returns output_conversion. In a field of default width the infinity or
// NaN gives output_overflows_record instead.
TEST_F(FormatValue, StatusesToMessages) {
    struct StatusCase {
        const char *row;
        int8_t tc;
        uint64_t value;
        int8_t opcode;
        // Kept at 64 bits, unlike the int in the other tables, so that a row can set bits above
        // the 32nd.
        int64_t w;
        Modes m;
        const char *text;
        int32_t message;
    };
    // Bit patterns of a binary64 infinity and a quiet NaN: an exponent of all ones, with a zero
    // fraction for the first and the top fraction bit set for the second.
    const uint64_t inf = 0x7FF0000000000000, nan = 0x7FF8000000000000;
    // A width of -1 is refused with nothing written for each kind of descriptor tried, while 0 is
    // accepted and gives an empty field. For 2^32 + 3 only the low 32 bits count, so the field has
    // 3 characters and shows '  5'.
    const StatusCase cases[] = {
        {"a NaN too wide for its field: written, no error", tc_real8, nan, op_fwd, 2, {}, "**", 0},
        {"an infinity too wide for its field", tc_real8, inf, op_ewd, 2, {}, "**", 0},
        {"an infinity too wide for a default-width E field", tc_real8, inf, op_ewd, 2,
         {0, isbf::edit_default_width}, nullptr, msg::output_overflows_record},
        {"a NaN too wide for a default-width ES field", tc_real8, nan, op_eswd, 2,
         {0, isbf::edit_default_width}, nullptr, msg::output_overflows_record},
        {"a negative width: I", tc_int4, 5, op_iw, -1, {}, untouched, msg::output_conversion},
        {"a negative width: L", tc_int4, 5, op_lw, -1, {}, untouched, msg::output_conversion},
        {"a negative width: Z", tc_int4, 5, op_zw, -1, {}, untouched, msg::output_conversion},
        {"a negative width: E", tc_real8, inf, op_ewd, -1, {}, untouched, msg::output_conversion},
        {"a negative width: A", tc_int4, 5, op_aw, -1, {}, untouched, msg::output_conversion},
        {"a zero width writes nothing", tc_int4, 5, op_iw, 0, {}, "", 0},
        {"the low 32 bits of the width", tc_int4, 5, op_iw, (int64_t{1} << 32) | 3, {}, "  5", 0},
    };
    for (const StatusCase &c : cases) {
        Item it(c.tc, c.value);
        edit(c.opcode, c.w, 1, 0, c.m);
        if (c.message == msg::output_overflows_record) {   // the field's contents are the converter's
            // Built here and not through expect(), which would take the row's null text as a
            // demand that the field be untouched. Only the message and the guards are checked.
            kit::OutField f(static_cast<int>(c.w));
            EXPECT_EQ(for__format_value(it.info(), isb, f.data()), c.message) << c.row;
            EXPECT_TRUE(f.guards_intact()) << c.row;
            continue;
        }
        expect(it, c.text, c.message, c.row);
    }
}

// Items shorter than the word that B, O and Z read of an item without a
// raw-data size of its own give only their own bytes; a raw-data size that
// no converter can take is refused before any byte is read.
TEST_F(FormatValue, RawDataStaysInsideTheItem) {
    // The item is the two bytes 41 and 42, followed in storage by FF bytes. Reading a full word
    // would print FFFF4241, so the four blanks prove that the read stopped at the item's end.
    Item short_chars(Item::Direct{}, tc_char_57, 2, 0xFFFF4241);
    // One descriptor serves the three items that follow; expect() does not change it, so the width
    // stays 8.
    edit(op_zw, 8, 1);
    expect(short_chars, "    4241", 0, "Z8 of a 2-character item of code 57");
    // The opposite case, an item longer than a word: four of its six bytes are printed, and the FF
    // bytes at its end must not appear.
    Item word_chars(Item::Direct{}, tc_char_57, 6, 0xFFFF44434241);
    expect(word_chars, "44434241", 0, "Z8 of a 6-character item of code 57: its first 4 bytes");
    // The length is claimed, not real: only 32 bytes of storage lie behind it. The refusal must
    // therefore come from the size alone, and 2^32 is the value whose low 32 bits are 0, so a
    // narrowed size would pass for an empty item.
    Item huge(Item::Direct{}, tc_char, int64_t{1} << 32);
    expect(huge, untouched, msg::output_conversion, "Z8 of a character item of 2^32 bytes");
}

}  // namespace
