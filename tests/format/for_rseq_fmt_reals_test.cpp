// REAL(8) values read by formatted READ statements, one statement per
// value: decimal texts against the exact oracle's correctly rounded value,
// and values written under ES24.16E3 read back under E24.16 bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "kestle/fmt_val.h"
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

// The ES24.16E3 text of a value, as the value formatter writes it on a
// unit that keeps the sign of a negative zero (compile-time option 32).
std::string es24_16e3(double x) {
    static LUB unit_modes = [] {
        LUB u{};
        u.lub_minus_zero = 1;
        return u;
    }();
    ISB b{};
    b.isb_a_lub = &unit_modes;
    b.isb_opcode = op_eswde;
    b.isb_w = b.isb_w_copy = 24;
    b.isb_d = 16;
    b.isb_e = 3;
    dsc_itm_info item{&x, 8, tc_real8, 8, nullptr};
    char field[24];
    EXPECT_EQ(for__format_value(&item, &b, field), 0);
    return std::string(field, 24);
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
    std::string file;
    for (double x : values) file += es24_16e3(x) + "\n";
    Input in(file);
    std::vector<int32_t> status;
    const std::vector<double> got = read_all(values.size(), status);
    for (size_t k = 0; k < nan_at; ++k) {
        EXPECT_EQ(status[k], 0) << es24_16e3(values[k]);
        EXPECT_EQ(bits_of(got[k]), bits_of(values[k])) << es24_16e3(values[k]);
    }
    EXPECT_EQ(status[nan_at], 0);
    EXPECT_TRUE(std::isnan(got[nan_at])) << es24_16e3(values[nan_at]);
}

}  // namespace
