// REAL(8) values read by formatted READ statements, one statement per
// value: decimal texts against the exact oracle's correctly rounded value,
// and values a WRITE wrote under ES24.16E3 read back under E24.16 bit for
// bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/format/for_rseq_fmt_kit.h"
#include "tests/kit/exact_oracle.h"

namespace {

using rfmt::Input;

uint64_t bits_of(double x) {
    uint64_t b;
    memcpy(&b, &x, 8);
    return b;
}
double of_bits(uint64_t b) {
    double x;
    memcpy(&x, &b, 8);
    return x;
}

std::string right_justified(const std::string &s, size_t w) { return std::string(w - s.size(), ' ') + s; }

// Reads every line of the file into a REAL(8), one READ (u,'(E24.16)') each.
std::vector<double> read_all(size_t lines, std::vector<int32_t> &status) {
    std::vector<double> out(lines, 0.0);
    status.assign(lines, -99);
    for (size_t k = 0; k < lines; ++k) {
        kit::Items items;
        items.ref(tc_real8, &out[k]).end();
        status[k] = rfmt::read(rfmt::unit, rfmt::iostat | rfmt::standard, items, kit::CharFormat("(E24.16)"));
    }
    return out;
}

// 17 random significant digits with a point after the first, and an
// exponent from the subnormals to the largest finite values.
std::string random_text(std::mt19937_64 &rng) {
    std::string s = (rng() & 1) ? "-" : "";
    s += static_cast<char>('1' + rng() % 9);
    s += '.';
    for (int i = 0; i < 16; ++i) s += static_cast<char>('0' + rng() % 10);
    const int e = static_cast<int>(rng() % 630) - 322;
    char exp[8];
    snprintf(exp, sizeof exp, "E%+04d", e);
    return s + exp;
}

TEST(FormattedReadReals, DecimalTextsAreCorrectlyRounded) {
    std::mt19937_64 rng(20240611);
    std::vector<std::string> texts = {"0.1",          "-2.5E-1",          "4.9406564584124654E-324", "2.4703282292062328E-324",
                                      "2.2250738585072011E-308", "1.7976931348623157E+308", "9.0071992547409935E+15"};
    while (texts.size() < 400) texts.push_back(random_text(rng));
    std::string file;
    for (const std::string &t : texts) file += right_justified(t, 24) + "\n";
    Input in(file);
    std::vector<int32_t> status;
    const std::vector<double> got = read_all(texts.size(), status);
    for (size_t k = 0; k < texts.size(); ++k) {
        const kit::BinaryBits want = kit::binary_of_decimal(kit::Binary::b64, texts[k].c_str(), kit::Round::nearest_even);
        EXPECT_EQ(status[k], 0) << texts[k];
        EXPECT_EQ(bits_of(got[k]), want.low) << texts[k];
    }
}

// The file of the values written by WRITE (11,'(ES24.16E3)') x, one
// statement each, on a unit that keeps the sign of a negative zero (the
// compile-time option of control_flags bit 32, copied at connection).
std::string written_under_es24_16e3(const std::vector<double> &values) {
    kit::TempDir dir;
    const std::string path = dir.file("out.txt");
    LUB *u = rfmt::formatted_unit(kit::connect_unit(11, rfmt::default_connection(path)));
    u->lub_minus_zero = 1;
    for (double x : values) {
        kit::Items items;
        items.value(tc_real8, x).end();
        EXPECT_EQ(for_write_seq_fmt(kit::IoBlock(), 11, rfmt::iostat | kestle::cf::char_format, items.items(),
                                    items.args(), kit::CharFormat("(ES24.16E3)").get()),
                  0);
    }
    return kit::read_file(path);
}

TEST(FormattedReadReals, ValuesWrittenUnderES24_16E3ReadBackBitForBit) {
    std::mt19937_64 rng(7);
    std::vector<double> values = {0.0,
                                  -0.0,
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::min(),
                                  std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
    while (values.size() < 300) {
        const uint64_t b = rng();
        if (((b >> 52) & 0x7FF) == 0x7FF) continue;   // NaNs and infinities are listed
        values.push_back(of_bits(b));
    }
    for (int k = 0; k < 50; ++k) values.push_back(of_bits(rng() & 0x800FFFFFFFFFFFFFull));   // subnormals
    const size_t nan_at = values.size();
    values.push_back(std::numeric_limits<double>::quiet_NaN());
    const std::string file = written_under_es24_16e3(values);
    ASSERT_EQ(file.size(), 25 * values.size());
    Input in(file);
    std::vector<int32_t> status;
    const std::vector<double> got = read_all(values.size(), status);
    for (size_t k = 0; k < nan_at; ++k) {
        const std::string line = file.substr(25 * k, 24);
        EXPECT_EQ(status[k], 0) << line;
        EXPECT_EQ(bits_of(got[k]), bits_of(values[k])) << line;
    }
    EXPECT_EQ(status[nan_at], 0);
    EXPECT_TRUE(std::isnan(got[nan_at])) << file.substr(25 * nan_at, 24);
}

}  // namespace
