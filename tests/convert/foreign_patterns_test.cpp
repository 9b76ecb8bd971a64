// Byte patterns through every foreign conversion, both ways, under each of
// the three entry names: values, special values, range handling and the
// option word.

#include "tests/convert/foreign_formats.h"

namespace {

using namespace foreign_test;

// Holds one table row: a source image, an option word, and the bytes and status the conversion
// must give back. Each test lists its rows as literals and passes them to check, which turns the
// hex strings into bytes, finds the conversion by its routine, and makes the same call through
// three entry points. Rows share no state, so they can be added or reordered freely. OptionWord is
// the exception to this path for refused words: it calls the entry points directly, because there
// the output must stay as it was and no result bytes can be listed.
struct Case {
    const char *label;
    // Names the lower-case routine, but serves only as the key that conv looks up; check then
    // calls all the entry points through the Conv it gets back.
    cvt_routine fn;
    // Bytes in storage order, first byte first. VAX rows therefore show the low byte of each
    // 16-bit word first, and IBM and Cray rows start with the sign and exponent byte.
    const char *in;
    // At most one rounding bit (1 nearest, 2 toward zero, 4 up, 8 down, 16 VAX rounding), plus 32
    // for big-endian on the IEEE side and 64 to report underflow. Zero leaves the rounding to the
    // target's default, which in the tie rows into IEEE, IBM and Cray means ties to even.
    cvt_options options;
    const char *out;   // the bytes written
    // Expected return value: 0 for success, 4 for a refused option word, 8 for overflow, 9 for
    // underflow when bit 64 asks for it, 13 for a NaN or invalid source, and 15 or 16 for positive
    // or negative infinity that the target cannot hold. The output bytes are still checked when
    // this is not 0.
    int status;
};

// Runs one call of every entry name of the conversion; the output buffer has
// guard bytes after the target's size that must stay untouched.
void check(const Case &c) {
    const Conv &cv = conv(c.fn);
    const std::vector<uint8_t> in = hex(c.in), want = hex(c.out);
    // The routines take bare pointers and no lengths, so a row with a missing byte would make them
    // read past the vector. Both checks stop this row before any call; the assertion returns from
    // check only, and the caller's loop goes on with the next row.
    ASSERT_EQ(in.size(), size_t(desc(cv.from).bytes)) << c.label;
    ASSERT_EQ(want.size(), size_t(desc(cv.to).bytes)) << c.label;
    for (int entry = 0; entry < 3; ++entry) {
        // The widest target, VAX H, fills 16 bytes, so at least 8 guard bytes remain behind any
        // result. The buffer is refilled for each entry, so that a routine that writes nothing
        // cannot pass on the bytes left by the one before.
        uint8_t out[24];
        std::memset(out, 0xA5, sizeof out);
        // The underscore and upper-case entries take the option word by address, the lower-case
        // one by value, hence a named copy.
        const cvt_options opt = c.options;
        const int status = entry == 0 ? cv.lower(in.data(), opt, out)
                         : entry == 1 ? cv.underscore(in.data(), &opt, out)
                                      : cv.upper(in.data(), &opt, out);
        const char *name = entry == 0 ? "lower case" : entry == 1 ? "trailing underscore" : "upper case";
        EXPECT_EQ(status, c.status) << c.label << " (" << cv.name << ", " << name << ")";
        EXPECT_EQ(hex_of(out, want.size()), hex_of(want)) << c.label << " (" << cv.name << ", " << name << ")";
        // Starts at the target's own size, so a 4-byte result is guarded from byte 4 and an 8-byte
        // one from byte 8.
        for (size_t i = want.size(); i < sizeof out; ++i)
            ASSERT_EQ(out[i], 0xA5) << c.label << ": wrote past the result, byte " << i;
    }
}

// Has to be a macro: the rows join it to a literal such as "01 40 " at compile time, which a
// pointer constant could not do. The space at the end of that literal keeps the bytes apart.
#define F16 "00 00 00 00 00 00 00 00 00 00 00 00 00 00"   // 14 zero bytes after word 0 of VAX H

// The first word of 1.0 is 0x4080, stored as 80 40: its exponent field is 0x81 = 129, and 129 -
// 129 gives 2^0. The smallest field, 1, stands for 2^-128, which IEEE single can hold only as a
// denormal. A set sign with a zero exponent field is the reserved operand, whatever the fraction,
// and reads as a NaN with status 13; a clear sign with a zero field reads as zero even when
// fraction bits are set.
TEST(ForeignPatterns, VaxF) {
    // At 2^-128 the single has only 22 bits left, in units of 2^-149. Source 80 00 02 00 has
    // fraction 2, worth 2^-150 or half a unit, above 2^21 units: ties to even keeps 0x200000 and
    // VAX rounding gives 0x200001. Fraction 6 is one and a half units, so even rounding goes up to
    // 0x200002. Going back, overflow gives the reserved operand when the mode rounds away from
    // zero and the largest magnitude when it rounds toward it, so "up" differs between 2^127 and
    // -2^127.
    const Case cases[] = {
        {"1.0", cvt_vax_f_to_ieee_single, "80 40 00 00", 0, "00 00 80 3F", 0},
        {"1.0 to big-endian", cvt_vax_f_to_ieee_single, "80 40 00 00", 32, "3F 80 00 00", 0},
        {"-2.5", cvt_vax_f_to_ieee_single, "20 C1 00 00", 0, "00 00 20 C0", 0},
        {"smallest 2^-128", cvt_vax_f_to_ieee_single, "80 00 00 00", 0, "00 00 20 00", 0},
        {"2^-127", cvt_vax_f_to_ieee_single, "00 01 00 00", 0, "00 00 40 00", 0},
        {"E=-128 tie at 22 bits, even", cvt_vax_f_to_ieee_single, "80 00 02 00", 0, "00 00 20 00", 0},
        {"E=-128 tie, VAX rounding", cvt_vax_f_to_ieee_single, "80 00 02 00", 16, "01 00 20 00", 0},
        {"E=-128 tie, odd rounds up", cvt_vax_f_to_ieee_single, "80 00 06 00", 0, "02 00 20 00", 0},
        {"largest", cvt_vax_f_to_ieee_single, "FF 7F FF FF", 0, "FF FF FF 7E", 0},
        {"reserved operand", cvt_vax_f_to_ieee_single, "00 80 00 00", 0, "FF FF BF 7F", 13},
        {"reserved operand to big-endian", cvt_vax_f_to_ieee_single, "00 80 00 00", 32, "7F BF FF FF", 13},
        {"reserved operand with fraction", cvt_vax_f_to_ieee_single, "7F 80 34 12", 0, "FF FF BF 7F", 13},
        {"dirty zero", cvt_vax_f_to_ieee_single, "7F 00 34 12", 0, "00 00 00 00", 0},

        {"1.0", cvt_ieee_single_to_vax_f, "00 00 80 3F", 0, "80 40 00 00", 0},
        {"1.0 from big-endian", cvt_ieee_single_to_vax_f, "3F 80 00 00", 32, "80 40 00 00", 0},
        {"-2.5", cvt_ieee_single_to_vax_f, "00 00 20 C0", 0, "20 C1 00 00", 0},
        {"+Infinity", cvt_ieee_single_to_vax_f, "00 00 80 7F", 0, "00 80 00 00", 15},
        {"-Infinity", cvt_ieee_single_to_vax_f, "00 00 80 FF", 0, "00 80 00 00", 16},
        {"NaN", cvt_ieee_single_to_vax_f, "00 00 C0 7F", 0, "00 80 00 00", 13},
        {"-0.0", cvt_ieee_single_to_vax_f, "00 00 00 80", 0, "00 00 00 00", 0},
        {"2^127", cvt_ieee_single_to_vax_f, "00 00 00 7F", 0, "00 80 00 00", 8},
        {"2^127 nearest", cvt_ieee_single_to_vax_f, "00 00 00 7F", 1, "00 80 00 00", 8},
        {"2^127 toward zero", cvt_ieee_single_to_vax_f, "00 00 00 7F", 2, "FF 7F FF FF", 8},
        {"2^127 up", cvt_ieee_single_to_vax_f, "00 00 00 7F", 4, "00 80 00 00", 8},
        {"2^127 down", cvt_ieee_single_to_vax_f, "00 00 00 7F", 8, "FF 7F FF FF", 8},
        {"-2^127 toward zero", cvt_ieee_single_to_vax_f, "00 00 00 FF", 2, "FF FF FF FF", 8},
        {"-2^127 up", cvt_ieee_single_to_vax_f, "00 00 00 FF", 4, "FF FF FF FF", 8},
        {"-2^127 down", cvt_ieee_single_to_vax_f, "00 00 00 FF", 8, "00 80 00 00", 8},
        {"largest VAX F", cvt_ieee_single_to_vax_f, "FF FF FF 7E", 0, "FF 7F FF FF", 0},
        {"2^-128", cvt_ieee_single_to_vax_f, "00 00 20 00", 0, "80 00 00 00", 0},
        {"2^-128 + 2^-149", cvt_ieee_single_to_vax_f, "01 00 20 00", 0, "80 00 04 00", 0},
        {"2^-130", cvt_ieee_single_to_vax_f, "00 00 08 00", 0, "00 00 00 00", 0},
        {"2^-130 reported", cvt_ieee_single_to_vax_f, "00 00 08 00", 64, "00 00 00 00", 9},
        {"-2^-129 reported", cvt_ieee_single_to_vax_f, "00 00 10 80", 64, "00 00 00 00", 9},
    };
    // Both infinities and NaN become the same reserved operand in VAX, so only the statuses 15, 16
    // and 13 tell them apart. Negative zero loses its sign, because the sign bit alone would be
    // the reserved operand.
    for (const Case &c : cases) check(c);
}

// VAX D shares the exponent range of VAX F but carries 56 significant bits against 53 in a double,
// so reading it can round while its whole range fits. The last word 0x0004 is 2^-53 next to 1.0,
// exactly half a unit of the double: even rounding drops it and VAX rounding adds one unit. With
// 0x000C the excess is one and a half units, giving 2 to even and 1 toward zero.
TEST(ForeignPatterns, VaxD) {
    // The largest VAX D has 56 one bits, so nearest rounding carries it to 2^127, which a double
    // holds without overflow. The other way nothing needs rounding, and the largest double below
    // 2^127 ends in F8 FF, a last word of 0xFFF8 whose three low bits lie beyond the double's 53.
    const Case cases[] = {
        {"1.0", cvt_vax_d_to_ieee_double, "80 40 00 00 00 00 00 00", 0, "00 00 00 00 00 00 F0 3F", 0},
        {"-2.5", cvt_vax_d_to_ieee_double, "20 C1 00 00 00 00 00 00", 0, "00 00 00 00 00 00 04 C0", 0},
        {"tie at 53 bits, even", cvt_vax_d_to_ieee_double, "80 40 00 00 00 00 04 00", 0, "00 00 00 00 00 00 F0 3F", 0},
        {"tie, VAX rounding", cvt_vax_d_to_ieee_double, "80 40 00 00 00 00 04 00", 16, "01 00 00 00 00 00 F0 3F", 0},
        {"tie, odd rounds up", cvt_vax_d_to_ieee_double, "80 40 00 00 00 00 0C 00", 0, "02 00 00 00 00 00 F0 3F", 0},
        {"tie, toward zero", cvt_vax_d_to_ieee_double, "80 40 00 00 00 00 0C 00", 2, "01 00 00 00 00 00 F0 3F", 0},
        {"smallest", cvt_vax_d_to_ieee_double, "80 00 00 00 00 00 00 00", 0, "00 00 00 00 00 00 F0 37", 0},
        {"largest rounds to 2^127", cvt_vax_d_to_ieee_double, "FF 7F FF FF FF FF FF FF", 0, "00 00 00 00 00 00 E0 47", 0},
        {"largest truncated", cvt_vax_d_to_ieee_double, "FF 7F FF FF FF FF FF FF", 2, "FF FF FF FF FF FF DF 47", 0},
        {"reserved operand", cvt_vax_d_to_ieee_double, "00 80 00 00 00 00 00 00", 0, "FF FF FF FF FF FF F7 7F", 13},
        {"reserved operand to big-endian", cvt_vax_d_to_ieee_double, "00 80 00 00 00 00 00 00", 32, "7F F7 FF FF FF FF FF FF", 13},

        {"1.0", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 F0 3F", 0, "80 40 00 00 00 00 00 00", 0},
        {"-2.5", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 04 C0", 0, "20 C1 00 00 00 00 00 00", 0},
        {"2^127", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 E0 47", 0, "00 80 00 00 00 00 00 00", 8},
        {"2^127 toward zero", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 E0 47", 2, "FF 7F FF FF FF FF FF FF", 8},
        {"largest that fits", cvt_ieee_double_to_vax_d, "FF FF FF FF FF FF DF 47", 0, "FF 7F FF FF FF FF F8 FF", 0},
        {"2^-128", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 F0 37", 0, "80 00 00 00 00 00 00 00", 0},
        {"2^-129", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 E0 37", 0, "00 00 00 00 00 00 00 00", 0},
        {"2^-129 reported", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 E0 37", 64, "00 00 00 00 00 00 00 00", 9},
        {"+Infinity", cvt_ieee_double_to_vax_d, "00 00 00 00 00 00 F0 7F", 0, "00 80 00 00 00 00 00 00", 15},
    };
    for (const Case &c : cases) check(c);
}

// VAX G has the same 53 bits as a double, but its exponents run two lower: the field for 1.0 is
// 1025, not 1023. Its smallest values, 2^-1024 and 2^-1023, are thus denormal doubles, and
// rounding occurs only there. Fraction 1 at 2^-1024 is worth 2^-1076, a quarter of the last
// denormal unit, so nearest drops it and up adds a whole unit.
TEST(ForeignPatterns, VaxG) {
    // The top of the double range, from 2^1023, overflows into VAX G. At the bottom 2^-1024 is the
    // first double that fits; 2^-1074 gives zero, with status 9 only when bit 64 is set.
    const Case cases[] = {
        {"1.0", cvt_vax_g_to_ieee_double, "10 40 00 00 00 00 00 00", 0, "00 00 00 00 00 00 F0 3F", 0},
        {"-2.5", cvt_vax_g_to_ieee_double, "24 C0 00 00 00 00 00 00", 0, "00 00 00 00 00 00 04 C0", 0},
        {"smallest 2^-1024", cvt_vax_g_to_ieee_double, "10 00 00 00 00 00 00 00", 0, "00 00 00 00 00 00 04 00", 0},
        {"2^-1023", cvt_vax_g_to_ieee_double, "20 00 00 00 00 00 00 00", 0, "00 00 00 00 00 00 08 00", 0},
        {"E=-1024 at 51 bits, nearest", cvt_vax_g_to_ieee_double, "10 00 00 00 00 00 01 00", 0, "00 00 00 00 00 00 04 00", 0},
        {"E=-1024 at 51 bits, up", cvt_vax_g_to_ieee_double, "10 00 00 00 00 00 01 00", 4, "01 00 00 00 00 00 04 00", 0},
        {"largest", cvt_vax_g_to_ieee_double, "FF 7F FF FF FF FF FF FF", 0, "FF FF FF FF FF FF DF 7F", 0},
        {"reserved operand", cvt_vax_g_to_ieee_double, "00 80 00 00 00 00 00 00", 0, "FF FF FF FF FF FF F7 7F", 13},

        {"1.0", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 F0 3F", 0, "10 40 00 00 00 00 00 00", 0},
        {"-2.5", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 04 C0", 0, "24 C0 00 00 00 00 00 00", 0},
        {"2^1023", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 E0 7F", 0, "00 80 00 00 00 00 00 00", 8},
        {"2^1023 toward zero", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 E0 7F", 2, "FF 7F FF FF FF FF FF FF", 8},
        {"largest VAX G", cvt_ieee_double_to_vax_g, "FF FF FF FF FF FF DF 7F", 0, "FF 7F FF FF FF FF FF FF", 0},
        {"2^-1024", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 04 00", 0, "10 00 00 00 00 00 00 00", 0},
        {"2^-1074", cvt_ieee_double_to_vax_g, "01 00 00 00 00 00 00 00", 0, "00 00 00 00 00 00 00 00", 0},
        {"2^-1074 reported", cvt_ieee_double_to_vax_g, "01 00 00 00 00 00 00 00", 64, "00 00 00 00 00 00 00 00", 9},
        {"-Infinity", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 F0 FF", 0, "00 80 00 00 00 00 00 00", 16},
        {"NaN", cvt_ieee_double_to_vax_g, "00 00 00 00 00 00 F8 7F", 0, "00 80 00 00 00 00 00 00", 13},
    };
    for (const Case &c : cases) check(c);
}

// VAX H has a 15-bit exponent field, with 16385 for 1.0, and 112 fraction bits, so a double always
// fits exactly and only the other direction can round, overflow or underflow. In the tie row the
// fifth word, 0x0800, is 2^-53, half a unit of the double at 1.0; the next row also sets the very
// last bit, 2^-112, and must round up, which shows that no low bits may be dropped before the
// rounding decision.
TEST(ForeignPatterns, VaxH) {
    // Field 0x3BCF = 15311 is 2^-1074, the lowest denormal bit, and 0x3BCE is half of it: ties to
    // even gives zero, VAX rounding gives the bit itself. Overflow to IEEE gives infinity, or the
    // largest finite double when the mode rounds toward zero for that sign. A result rounded up to
    // the lowest bit is no underflow, and a negative value rounded to zero keeps its sign.
    const Case cases[] = {
        {"1.0", cvt_vax_h_to_ieee_double, "01 40 " F16, 0, "00 00 00 00 00 00 F0 3F", 0},
        {"-2.5", cvt_vax_h_to_ieee_double, "02 C0 00 40 00 00 00 00 00 00 00 00 00 00 00 00", 0,
         "00 00 00 00 00 00 04 C0", 0},
        {"tie at 53 bits", cvt_vax_h_to_ieee_double, "01 40 00 00 00 00 00 00 00 08 00 00 00 00 00 00", 0,
         "00 00 00 00 00 00 F0 3F", 0},
        {"just above the tie", cvt_vax_h_to_ieee_double, "01 40 00 00 00 00 00 00 00 08 00 00 00 00 01 00", 0,
         "01 00 00 00 00 00 F0 3F", 0},
        {"smallest", cvt_vax_h_to_ieee_double, "01 00 " F16, 0, "00 00 00 00 00 00 00 00", 0},
        {"smallest reported", cvt_vax_h_to_ieee_double, "01 00 " F16, 64, "00 00 00 00 00 00 00 00", 9},
        {"largest", cvt_vax_h_to_ieee_double, "FF 7F FF FF FF FF FF FF FF FF FF FF FF FF FF FF", 0,
         "00 00 00 00 00 00 F0 7F", 8},
        {"largest toward zero", cvt_vax_h_to_ieee_double, "FF 7F FF FF FF FF FF FF FF FF FF FF FF FF FF FF", 2,
         "FF FF FF FF FF FF EF 7F", 8},
        {"2^1024", cvt_vax_h_to_ieee_double, "01 44 " F16, 0, "00 00 00 00 00 00 F0 7F", 8},
        {"2^1024 toward zero", cvt_vax_h_to_ieee_double, "01 44 " F16, 2, "FF FF FF FF FF FF EF 7F", 8},
        {"2^1024 down", cvt_vax_h_to_ieee_double, "01 44 " F16, 8, "FF FF FF FF FF FF EF 7F", 8},
        {"2^1024 up", cvt_vax_h_to_ieee_double, "01 44 " F16, 4, "00 00 00 00 00 00 F0 7F", 8},
        {"-2^1024 down", cvt_vax_h_to_ieee_double, "01 C4 " F16, 8, "00 00 00 00 00 00 F0 FF", 8},
        {"-2^1024 up", cvt_vax_h_to_ieee_double, "01 C4 " F16, 4, "FF FF FF FF FF FF EF FF", 8},
        {"2^-1074", cvt_vax_h_to_ieee_double, "CF 3B " F16, 0, "01 00 00 00 00 00 00 00", 0},
        {"2^-1075 ties to even zero", cvt_vax_h_to_ieee_double, "CE 3B " F16, 0, "00 00 00 00 00 00 00 00", 0},
        {"2^-1075 VAX rounding", cvt_vax_h_to_ieee_double, "CE 3B " F16, 16, "01 00 00 00 00 00 00 00", 0},
        {"2^-1080", cvt_vax_h_to_ieee_double, "C9 3B " F16, 0, "00 00 00 00 00 00 00 00", 0},
        {"2^-1080 reported", cvt_vax_h_to_ieee_double, "C9 3B " F16, 64, "00 00 00 00 00 00 00 00", 9},
        // Rounding up from below the lowest denormal bit gives that bit.
        {"2^-1080 up", cvt_vax_h_to_ieee_double, "C9 3B " F16, 4, "01 00 00 00 00 00 00 00", 0},
        {"-2^-1080 down", cvt_vax_h_to_ieee_double, "C9 BB " F16, 8, "01 00 00 00 00 00 00 80", 0},
        {"-2^-1080 up", cvt_vax_h_to_ieee_double, "C9 BB " F16, 4, "00 00 00 00 00 00 00 80", 0},
        {"reserved operand", cvt_vax_h_to_ieee_double, "00 80 " F16, 0, "FF FF FF FF FF FF F7 7F", 13},

        {"1.0", cvt_ieee_double_to_vax_h, "00 00 00 00 00 00 F0 3F", 0, "01 40 " F16, 0},
        {"-2.5", cvt_ieee_double_to_vax_h, "00 00 00 00 00 00 04 C0", 0,
         "02 C0 00 40 00 00 00 00 00 00 00 00 00 00 00 00", 0},
        {"largest double", cvt_ieee_double_to_vax_h, "FF FF FF FF FF FF EF 7F", 0,
         "00 44 FF FF FF FF FF FF 00 F0 00 00 00 00 00 00", 0},
        {"2^-1074", cvt_ieee_double_to_vax_h, "01 00 00 00 00 00 00 00", 0, "CF 3B " F16, 0},
        {"+Infinity", cvt_ieee_double_to_vax_h, "00 00 00 00 00 00 F0 7F", 0, "00 80 " F16, 15},
        {"-0.0", cvt_ieee_double_to_vax_h, "00 00 00 00 00 00 00 80", 0, "00 00 " F16, 0},
    };
    for (const Case &c : cases) check(c);
}

// The first byte holds the sign and a power of 16 offset by 64, the rest a fraction below 1. In 41
// 10 00 00 that is 16^1 * 1/16 = 1.0. A nonzero fraction whose first hex digit is 0 is
// unnormalised and is refused with status 13. The format reaches 2^252 and 2^-260, so reading it
// can overflow or underflow a single, while each finite single is in range when written, even
// 2^-149 as 1B 80 00 00.
TEST(ForeignPatterns, IbmShort) {
    // A leading hex digit of 1 wastes three bits, which leaves 21 for values from 1 to just below
    // 2, with a last unit of 2^-20. The single 1 + 2^-21 is therefore a tie: it stays at 41 10 00
    // 00 to even and becomes 41 10 00 01 under VAX rounding. Adding 2^-23 puts it above the tie.
    // Infinity becomes the largest magnitude with status 0, unlike in VAX and Cray, while NaN
    // gives FF 00 00 00 and status 13.
    const Case cases[] = {
        {"1.0", cvt_ibm_short_to_ieee_single, "41 10 00 00", 0, "00 00 80 3F", 0},
        {"-2.5", cvt_ibm_short_to_ieee_single, "C1 28 00 00", 0, "00 00 20 C0", 0},
        {"unnormalised", cvt_ibm_short_to_ieee_single, "41 0F 00 00", 0, "FF FF BF 7F", 13},
        {"-0", cvt_ibm_short_to_ieee_single, "80 00 00 00", 0, "00 00 00 80", 0},
        {"largest", cvt_ibm_short_to_ieee_single, "7F FF FF FF", 0, "00 00 80 7F", 8},
        {"largest toward zero", cvt_ibm_short_to_ieee_single, "7F FF FF FF", 2, "FF FF 7F 7F", 8},
        {"-largest", cvt_ibm_short_to_ieee_single, "FF FF FF FF", 0, "00 00 80 FF", 8},
        {"-largest up", cvt_ibm_short_to_ieee_single, "FF FF FF FF", 4, "FF FF 7F FF", 8},
        {"smallest 2^-260", cvt_ibm_short_to_ieee_single, "00 10 00 00", 0, "00 00 00 00", 0},
        {"smallest reported", cvt_ibm_short_to_ieee_single, "00 10 00 00", 64, "00 00 00 00", 9},
        {"2^-126", cvt_ibm_short_to_ieee_single, "21 40 00 00", 0, "00 00 80 00", 0},
        {"2^-149", cvt_ibm_short_to_ieee_single, "1B 80 00 00", 0, "01 00 00 00", 0},
        {"1.5 * 2^-149 ties up to even", cvt_ibm_short_to_ieee_single, "1B C0 00 00", 0, "02 00 00 00", 0},
        {"2^-150 ties to zero", cvt_ibm_short_to_ieee_single, "1B 40 00 00", 0, "00 00 00 00", 0},
        {"2^-150 reported", cvt_ibm_short_to_ieee_single, "1B 40 00 00", 64, "00 00 00 00", 9},
        {"2^-150 VAX rounding", cvt_ibm_short_to_ieee_single, "1B 40 00 00", 16, "01 00 00 00", 0},

        {"1.0", cvt_ieee_single_to_ibm_short, "00 00 80 3F", 0, "41 10 00 00", 0},
        {"1.0 from big-endian", cvt_ieee_single_to_ibm_short, "3F 80 00 00", 32, "41 10 00 00", 0},
        {"-2.5", cvt_ieee_single_to_ibm_short, "00 00 20 C0", 0, "C1 28 00 00", 0},
        {"1 + 2^-23", cvt_ieee_single_to_ibm_short, "01 00 80 3F", 0, "41 10 00 00", 0},
        {"1 + 2^-23 up", cvt_ieee_single_to_ibm_short, "01 00 80 3F", 4, "41 10 00 01", 0},
        {"1 + 2^-21 tie", cvt_ieee_single_to_ibm_short, "04 00 80 3F", 0, "41 10 00 00", 0},
        {"1 + 2^-21 tie, VAX rounding", cvt_ieee_single_to_ibm_short, "04 00 80 3F", 16, "41 10 00 01", 0},
        {"1 + 2^-21 + 2^-23", cvt_ieee_single_to_ibm_short, "05 00 80 3F", 0, "41 10 00 01", 0},
        {"+Infinity", cvt_ieee_single_to_ibm_short, "00 00 80 7F", 0, "7F FF FF FF", 0},
        {"-Infinity", cvt_ieee_single_to_ibm_short, "00 00 80 FF", 0, "FF FF FF FF", 0},
        {"NaN", cvt_ieee_single_to_ibm_short, "00 00 C0 7F", 0, "FF 00 00 00", 13},
        {"-0.0", cvt_ieee_single_to_ibm_short, "00 00 00 80", 0, "80 00 00 00", 0},
        {"largest single", cvt_ieee_single_to_ibm_short, "FF FF 7F 7F", 0, "60 FF FF FF", 0},
        {"2^-149", cvt_ieee_single_to_ibm_short, "01 00 00 00", 0, "1B 80 00 00", 0},
    };
    for (const Case &c : cases) check(c);
}

TEST(ForeignPatterns, IbmLong) {
    // Both serve as source in one half of the table and as expected result in the other: overflow
    // into IBM yields the largest magnitude whichever way the mode rounds, as the 2^252 rows show
    // for each rounding bit.
    const char *ibm_huge = "7F FF FF FF FF FF FF FF", *ibm_neg_huge = "FF FF FF FF FF FF FF FF";
    // Fractions have 56 bits, so the largest value carries to 2^252 in a double unless truncated.
    // In 0.5 + 2^-56 the excess is an eighth of the double's unit of 2^-53, lost to nearest but
    // not to up. The lower limits differ by direction: 2^-260, with a first byte of 00, is read
    // exactly, but on writing 2^-256 is the lowest row stored and 2^-257 gives zero, with its sign
    // kept.
    const Case cases[] = {
        {"1.0", cvt_ibm_long_to_ieee_double, "41 10 00 00 00 00 00 00", 0, "00 00 00 00 00 00 F0 3F", 0},
        {"largest rounds to 2^252", cvt_ibm_long_to_ieee_double, ibm_huge, 0, "00 00 00 00 00 00 B0 4F", 0},
        {"largest truncated", cvt_ibm_long_to_ieee_double, ibm_huge, 2, "FF FF FF FF FF FF AF 4F", 0},
        {"smallest 2^-260", cvt_ibm_long_to_ieee_double, "00 10 00 00 00 00 00 00", 0, "00 00 00 00 00 00 B0 2F", 0},
        {"0.5 + 2^-56", cvt_ibm_long_to_ieee_double, "40 80 00 00 00 00 00 01", 0, "00 00 00 00 00 00 E0 3F", 0},
        {"0.5 + 2^-56 up", cvt_ibm_long_to_ieee_double, "40 80 00 00 00 00 00 01", 4, "01 00 00 00 00 00 E0 3F", 0},
        {"unnormalised", cvt_ibm_long_to_ieee_double, "41 0F 00 00 00 00 00 00", 0, "FF FF FF FF FF FF F7 7F", 13},
        {"-0", cvt_ibm_long_to_ieee_double, "80 00 00 00 00 00 00 00", 0, "00 00 00 00 00 00 00 80", 0},

        {"1.0", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 F0 3F", 0, "41 10 00 00 00 00 00 00", 0},
        {"2^252", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 4F", 0, ibm_huge, 8},
        {"2^252 nearest", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 4F", 1, ibm_huge, 8},
        {"2^252 toward zero", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 4F", 2, ibm_huge, 8},
        {"2^252 up", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 4F", 4, ibm_huge, 8},
        {"2^252 down", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 4F", 8, ibm_huge, 8},
        {"2^252 VAX rounding", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 4F", 16, ibm_huge, 8},
        {"-2^252 up", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 CF", 4, ibm_neg_huge, 8},
        {"-2^252 down", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 B0 CF", 8, ibm_neg_huge, 8},
        {"largest double", cvt_ieee_double_to_ibm_long, "FF FF FF FF FF FF EF 7F", 0, ibm_huge, 8},
        {"largest below 2^252", cvt_ieee_double_to_ibm_long, "FF FF FF FF FF FF AF 4F", 0, "7F FF FF FF FF FF FF F8", 0},
        {"2^-256", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 F0 2F", 0, "01 10 00 00 00 00 00 00", 0},
        {"2^-257", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 E0 2F", 0, "00 00 00 00 00 00 00 00", 0},
        {"2^-257 reported", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 E0 2F", 64, "00 00 00 00 00 00 00 00", 9},
        {"-2^-257 keeps its sign", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 E0 AF", 0, "80 00 00 00 00 00 00 00", 0},
        {"+Infinity", cvt_ieee_double_to_ibm_long, "00 00 00 00 00 00 F0 7F", 0, ibm_huge, 0},
        {"NaN", cvt_ieee_double_to_ibm_long, "01 00 00 00 00 00 F0 7F", 0, "FF 00 00 00 00 00 00 00", 13},
    };
    for (const Case &c : cases) check(c);
}

// The first two bytes hold the sign and a 15-bit exponent, the other six a 48-bit fraction whose
// top bit is stored, not implied. In 40 01 80 the exponent is 1 above 0x4000 and the fraction is
// one half, giving 1.0. Exponents from 0x2000 to 0x5FFF are accepted; beyond them, or with the top
// fraction bit clear in a nonzero number, the source is invalid. Zero is exempt from both checks
// and keeps its sign.
TEST(ForeignPatterns, Cray) {
    const char *one = "40 01 80 00 00 00 00 00";
    // With 48 bits a double has to be rounded: 1 + 2^-48 is half the last Cray unit of 2^-47, so
    // it ties. The largest double rounds up to 2^1024, which is in range for Cray and returns 0,
    // though the same image overflows when read back. Infinity and NaN from a double share the
    // bytes 60 00 and so on, and differ only by status, 15 against 13; negative infinity sets the
    // sign.
    const Case cases[] = {
        {"1.0", cvt_cray_to_ieee_double, one, 0, "00 00 00 00 00 00 F0 3F", 0},
        {"-2.5", cvt_cray_to_ieee_double, "C0 02 A0 00 00 00 00 00", 0, "00 00 00 00 00 00 04 C0", 0},
        {"exponent 0x6000", cvt_cray_to_ieee_double, "60 00 00 00 00 00 00 00", 0, "FF FF FF FF FF FF F7 7F", 13},
        {"unnormalised", cvt_cray_to_ieee_double, "40 01 40 00 00 00 00 00", 0, "FF FF FF FF FF FF F7 7F", 13},
        {"exponent below 0x2000", cvt_cray_to_ieee_double, "1F FF 80 00 00 00 00 00", 0, "FF FF FF FF FF FF F7 7F", 13},
        {"-0", cvt_cray_to_ieee_double, "80 00 00 00 00 00 00 00", 0, "00 00 00 00 00 00 00 80", 0},
        {"2^1024", cvt_cray_to_ieee_double, "44 01 80 00 00 00 00 00", 0, "00 00 00 00 00 00 F0 7F", 8},
        {"2^1024 toward zero", cvt_cray_to_ieee_double, "44 01 80 00 00 00 00 00", 2, "FF FF FF FF FF FF EF 7F", 8},
        {"largest", cvt_cray_to_ieee_double, "5F FF FF FF FF FF FF FF", 0, "00 00 00 00 00 00 F0 7F", 8},
        {"2^-1080", cvt_cray_to_ieee_double, "3B C9 80 00 00 00 00 00", 0, "00 00 00 00 00 00 00 00", 0},
        {"2^-1080 reported", cvt_cray_to_ieee_double, "3B C9 80 00 00 00 00 00", 64, "00 00 00 00 00 00 00 00", 9},
        {"smallest", cvt_cray_to_ieee_double, "20 00 80 00 00 00 00 00", 0, "00 00 00 00 00 00 00 00", 0},
        {"1.0 to single", cvt_cray_to_ieee_single, one, 0, "00 00 80 3F", 0},
        {"1 + 2^-24 ties to even", cvt_cray_to_ieee_single, "40 01 80 00 00 80 00 00", 0, "00 00 80 3F", 0},
        {"1 + 2^-24 VAX rounding", cvt_cray_to_ieee_single, "40 01 80 00 00 80 00 00", 16, "01 00 80 3F", 0},
        {"2^128 to single", cvt_cray_to_ieee_single, "40 81 80 00 00 00 00 00", 0, "00 00 80 7F", 8},
        {"2^128 to single toward zero", cvt_cray_to_ieee_single, "40 81 80 00 00 00 00 00", 2, "FF FF 7F 7F", 8},
        {"invalid to single", cvt_cray_to_ieee_single, "60 00 00 00 00 00 00 00", 0, "FF FF BF 7F", 13},

        {"1.0", cvt_ieee_double_to_cray, "00 00 00 00 00 00 F0 3F", 0, one, 0},
        {"+Infinity", cvt_ieee_double_to_cray, "00 00 00 00 00 00 F0 7F", 0, "60 00 00 00 00 00 00 00", 15},
        {"-Infinity", cvt_ieee_double_to_cray, "00 00 00 00 00 00 F0 FF", 0, "E0 00 00 00 00 00 00 00", 16},
        {"NaN", cvt_ieee_double_to_cray, "00 00 00 00 00 00 F8 7F", 0, "60 00 00 00 00 00 00 00", 13},
        {"1 + 2^-48 ties to even", cvt_ieee_double_to_cray, "10 00 00 00 00 00 F0 3F", 0, one, 0},
        {"1 + 2^-48 VAX rounding", cvt_ieee_double_to_cray, "10 00 00 00 00 00 F0 3F", 16, "40 01 80 00 00 00 00 01", 0},
        {"2^-1074", cvt_ieee_double_to_cray, "01 00 00 00 00 00 00 00", 0, "3B CF 80 00 00 00 00 00", 0},
        {"largest double rounds up", cvt_ieee_double_to_cray, "FF FF FF FF FF FF EF 7F", 0, "44 01 80 00 00 00 00 00", 0},
        {"largest double truncated", cvt_ieee_double_to_cray, "FF FF FF FF FF FF EF 7F", 2, "44 00 FF FF FF FF FF FF", 0},
        {"1.0 from single", cvt_ieee_single_to_cray, "00 00 80 3F", 0, one, 0},
        {"-2.5 from single", cvt_ieee_single_to_cray, "00 00 20 C0", 0, "C0 02 A0 00 00 00 00 00", 0},
        {"+Infinity from single", cvt_ieee_single_to_cray, "00 00 80 7F", 0, "60 00 00 00 00 00 00 00", 15},
        {"-Infinity from single", cvt_ieee_single_to_cray, "00 00 80 FF", 0, "E0 00 00 00 00 00 00 00", 16},
        {"NaN from single", cvt_ieee_single_to_cray, "00 00 C0 7F", 0, "60 00 00 00 00 00 00 00", 13},
        {"2^-149 from single", cvt_ieee_single_to_cray, "01 00 00 00", 0, "3F 6C 80 00 00 00 00 00", 0},
        {"-0.0 from single", cvt_ieee_single_to_cray, "00 00 00 80", 0, "80 00 00 00 00 00 00 00", 0},
    };
    for (const Case &c : cases) check(c);
}

// A bad option word returns 4 before anything is written, on every
// conversion and every entry name; the two flag bits alone are accepted.
TEST(ForeignPatterns, OptionWord) {
    // Words with two or more rounding bits (3, 5, 6, 12, 17, 24), the same fault hidden behind a
    // flag (0x23, 0x7F), and bits above 0x40. Two catch truncation: 0x101 cut to a byte would be a
    // valid 1, and 1ull << 40 cut to 32 bits would be a valid 0.
    const cvt_options bad[] = {3, 0x80, 0x101, 5, 6, 12, 17, 24, 0x23, 0x7F, 1ull << 40, ~0ull};
    for (const Conv &cv : conversions) {
        // All-zero bytes are a plain zero for the source formats, so status 4 can come only from
        // the option word. Sixteen bytes cover the widest source, VAX H.
        const uint8_t in[16] = {};
        for (cvt_options opt : bad) {
            uint8_t out[16];
            std::memset(out, 0xA5, sizeof out);
            EXPECT_EQ(cv.lower(in, opt, out), 4) << cv.name << " options " << opt;
            EXPECT_EQ(cv.underscore(in, &opt, out), 4) << cv.name << " options " << opt;
            EXPECT_EQ(cv.upper(in, &opt, out), 4) << cv.name << " options " << opt;
            // Looks at the buffer once after all three calls, so a stray write is reported for the
            // conversion and option word, not for the entry that made it.
            for (uint8_t b : out) ASSERT_EQ(b, 0xA5) << cv.name << " wrote under options " << opt;
        }
    }
    // Flags combine with each other and with one rounding bit. Under 0x60 only the IEEE side is
    // big-endian: the VAX bytes of 1.0 stay 80 40 00 00. Under 0x50 the source 2^-1075 rounds up
    // to 2^-1074, so the result is not zero and the status is 0 although underflow reporting is
    // on.
    const Case cases[] = {
        {"0x60 means the default rounding", cvt_vax_f_to_ieee_single, "80 40 00 00", 0x60, "3F 80 00 00", 0},
        {"0x60 into VAX", cvt_ieee_single_to_vax_f, "3F 80 00 00", 0x60, "80 40 00 00", 0},
        {"0x50: VAX rounding, underflow reported", cvt_vax_h_to_ieee_double, "CE 3B " F16, 0x50, "01 00 00 00 00 00 00 00", 0},
        {"0x30: big-endian, VAX rounding", cvt_vax_d_to_ieee_double, "80 40 00 00 00 00 04 00", 0x30, "3F F0 00 00 00 00 00 01", 0},
        {"0x60 underflow reported", cvt_ieee_double_to_ibm_long, "2F E0 00 00 00 00 00 00", 0x60, "00 00 00 00 00 00 00 00", 9},
    };
    for (const Case &c : cases) check(c);
}

}  // namespace
