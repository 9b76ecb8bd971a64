// Values written by formatted WRITE, one statement per value, against the
// exact oracle: a buffered unit's file holds every record.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/format/for_wseq_fmt_kit.h"
#include "tests/kit/int_oracle.h"
#include "tests/kit/exact_oracle.h"

namespace {

using wfmt::File;

// ES24.16E3 as the oracle rounds it: 17 significant digits, nearest even.
std::string es24_16e3(double x) {
    const kit::ExactDecimal exact = kit::exact_decimal(x);
    const kit::Rounded r = kit::round_significant(exact, 17, kit::Round::nearest_even);
    // The rounded digits are scaled as 0.ddd, while ES editing puts one digit before the point, so
    // the exponent drops by one: 1.5 comes with exponent 1 and prints E+000.
    const long e = r.exponent - 1;
    char exp[24];
    snprintf(exp, sizeof exp, "%c%03ld", e < 0 ? '-' : '+', e < 0 ? -e : e);
    return std::string(exact.negative ? "-" : " ") + r.digits[0] + "." + r.digits.substr(1, 16) + "E" + exp;
}

std::string i12(int32_t v) {
    // Widening before the unsigned negation makes INT32_MIN come out as 2147483648 without signed
    // overflow.
    const uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
    std::string digits = kit::digits_u64(magnitude, 10);
    if (digits.empty()) digits = "0";
    if (v < 0) digits = "-" + digits;
    // The longest text, -2147483648, has 11 characters, so the subtraction cannot wrap.
    return std::string(12 - digits.size(), ' ') + digits;
}

std::vector<double> finite_doubles(size_t n) {
    std::mt19937_64 rng(20240601);
    std::vector<double> v;
    while (v.size() < n) {
        const uint64_t b = rng();
        // An exponent field of all ones is an infinity or NaN, and one of all zeros is a zero or
        // subnormal; both are drawn again. The fixed seed repeats the same values on every run.
        if (((b >> 52) & 0x7FF) == 0x7FF || ((b >> 52) & 0x7FF) == 0) continue;
        double d;
        memcpy(&d, &b, 8);
        v.push_back(d);
    }
    return v;
}

TEST(FormattedWriteValues, ES24_16E3OneStatementPerValue) {
    File f(true);
    kit::Format format;
    // One compiled format serves all 400 statements, so a statement that altered it would spoil
    // the ones after it.
    format.start().item(op_eswde, 1, 24, 16, 3).end();
    std::string expected;
    for (const double x : finite_doubles(400)) {
        kit::Items items;
        items.ref(tc_real8, &x).end();
        ASSERT_EQ(wfmt::write(wfmt::unit, wfmt::iostat, items, format), 0);
        expected += es24_16e3(x) + "\n";
    }
    EXPECT_LT(f.text().size(), expected.size()) << "a buffered unit holds records back";
    // The last records are still in the buffer, so it has to be written out before the whole file
    // can be compared.
    ASSERT_GE(for__write_output(f.lub, nullptr, 0), 0);
    EXPECT_EQ(f.text(), expected);
}

TEST(FormattedWriteValues, I12OneStatementPerValue) {
    File f;
    kit::Format format;
    format.start().item(op_iw, 1, 12).end();
    std::mt19937 rng(7);
    // Zero, both signs and both ends of the range come first, so they are tested whatever the
    // generator yields.
    std::vector<int32_t> values = {0, 1, -1, INT32_MAX, INT32_MIN};
    while (values.size() < 400) values.push_back(static_cast<int32_t>(rng()));
    std::string expected;
    for (const int32_t v : values) {
        kit::Items items;
        items.value(tc_int4, v).end();
        ASSERT_EQ(wfmt::write(wfmt::unit, wfmt::iostat, items, format), 0);
        expected += i12(v) + "\n";
    }
    // This unit is not buffered, so the file is complete without a flush.
    EXPECT_EQ(f.text(), expected);
}

}  // namespace
