// The tables of unformatted transfer: the floating format of every item type
// code, and the routine of every (direction, format, convert kind).

#include <array>
#include <cstring>

#include "tests/convert/foreign_formats.h"

namespace {

TEST(ForeignTables, FloatingFormatOfEachTypeCode) {
    struct Case {
        int type_code;
        int32_t cvtfloat;
    };
    const Case cases[] = {
        {25, 0}, {31, 0}, {42, 1}, {45, 1}, {43, 2}, {46, 2}, {47, 3}, {51, 3},
        {26, 4}, {28, 4}, {29, 4}, {40, 5}, {44, 5}, {48, 5}, {50, 6}, {52, 6},
    };
    // One slot for each code from 25 to 52. Filling with -1 first means that codes without a
    // floating format are checked too, not just the listed ones.
    std::array<int32_t, 28> want;
    want.fill(-1);
    for (const Case &c : cases) want[c.type_code - 25] = c.cvtfloat;
    for (int tc = 25; tc <= 52; ++tc) {
        // The raw table and the lookup function are compared with the same expectation, so they
        // cannot drift apart.
        EXPECT_EQ(forfloat_to_cvtfloat[tc - 25], want[tc - 25]) << "type code " << tc;
        EXPECT_EQ(cvtfloat_of_type_code(tc), want[tc - 25]) << "type code " << tc;
    }
    // Codes 27, 30 and 41 lie inside the table but have no floating format; the others fall
    // outside 25 to 52, where the function must answer -1 instead of indexing.
    for (int tc : {27, 30, 41, 0, 9, 24, 53, 56, -1, 1000}) EXPECT_EQ(cvtfloat_of_type_code(tc), -1) << tc;
}

TEST(ForeignTables, RoutineOfEachFormatAndKind) {
    // The order matters: these values index the routine tables and are the numbers the type code
    // test expects, so S is 4 and T is 5.
    enum { F, D, G, H, S, T, X };
    // The format is that of the item in memory and the kind that of the file. Reading therefore
    // converts from the file's format, and writing is the inverse routine.
    struct Entry {
        int format, kind;
        cvt_routine read, write;
    };
    const Entry entries[] = {
        {F, 0, cvt_ieee_single_to_vax_f, cvt_vax_f_to_ieee_single},
        {D, 0, cvt_ieee_double_to_vax_d, cvt_vax_d_to_ieee_double},
        {G, 0, cvt_ieee_double_to_vax_g, cvt_vax_g_to_ieee_double},
        {S, 1, cvt_vax_f_to_ieee_single, cvt_ieee_single_to_vax_f},
        {S, 2, cvt_vax_f_to_ieee_single, cvt_ieee_single_to_vax_f},
        {S, 5, cvt_vax_f_to_ieee_single, cvt_ieee_single_to_vax_f},
        {S, 6, cvt_vax_f_to_ieee_single, cvt_ieee_single_to_vax_f},
        {S, 3, cvt_ibm_short_to_ieee_single, cvt_ieee_single_to_ibm_short},
        {T, 1, cvt_vax_g_to_ieee_double, cvt_ieee_double_to_vax_g},
        {T, 6, cvt_vax_g_to_ieee_double, cvt_ieee_double_to_vax_g},
        {T, 2, cvt_vax_d_to_ieee_double, cvt_ieee_double_to_vax_d},
        {T, 5, cvt_vax_d_to_ieee_double, cvt_ieee_double_to_vax_d},
        {T, 3, cvt_ibm_long_to_ieee_double, cvt_ieee_double_to_ibm_long},
        {T, 4, cvt_cray_to_ieee_double, cvt_ieee_double_to_cray},
    };
    // Walks the whole table, so a combination absent from the list, such as any with H or X, must
    // hold a null pointer.
    for (int format = 0; format < cvtfloat_count; ++format) {
        for (int kind = 0; kind < convert_kind_count; ++kind) {
            cvt_routine read = nullptr, write = nullptr;
            for (const Entry &e : entries)
                if (e.format == format && e.kind == kind) read = e.read, write = e.write;
            // The two tables are indexed in opposite orders: format first for reading, kind first
            // for writing.
            EXPECT_EQ(cvt_read_routine[format][kind], read) << "read [" << format << "][" << kind << "]";
            EXPECT_EQ(cvt_write_routine[kind][format], write) << "write [" << kind << "][" << format << "]";
        }
    }
}

// As unformatted transfer uses them: an IEEE double on a Cray unit goes out
// as Cray bytes and comes back; an IEEE single on it has no routine.
TEST(ForeignTables, CrayUnitItems) {
    const double one = 1.0;
    uint8_t file[8], back[8];
    const cvt_routine out = cvt_write_routine[convert_cray][cvtfloat_of_type_code(48)];
    // Stops here on a null entry, because the next step calls through the pointer.
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out(&one, 0, file), 0);
    // The exponent 0x4001 less the bias 0x4000 is 1 and the fraction 0x80... is one half, so the
    // value is 0.5 * 2 = 1.
    EXPECT_EQ(foreign_test::hex_of(file, 8), "40 01 80 00 00 00 00 00");
    const cvt_routine in = cvt_read_routine[cvtfloat_of_type_code(48)][convert_cray];
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(in(file, 0, back), 0);
    EXPECT_EQ(std::memcmp(back, &one, 8), 0);
    // Code 26 maps to format 4, the IEEE single, which has no Cray entry in either direction.
    EXPECT_EQ(cvt_write_routine[convert_cray][cvtfloat_of_type_code(26)], nullptr);
    EXPECT_EQ(cvt_read_routine[cvtfloat_of_type_code(26)][convert_cray], nullptr);
}

}  // namespace
