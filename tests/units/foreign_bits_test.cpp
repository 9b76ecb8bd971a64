// The byte order and foreign format of unformatted connections: the
// F_UFMTENDIAN grammar, the conversion names, and the order in which the
// compile-time option, CONVERT=, F_UFMTENDIAN, FORT_CONVERT.ext or _ext and
// FORT_CONVERTn replace one another.

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/open_args.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"

namespace {

// Looked for as a substring of the child's standard error, so whatever is printed before or after
// this text on the line does not matter.
constexpr char warning_96[] = "F_UFMTENDIAN environment variable was ignored:erroneous syntax";

// The search resumes one character after each hit, not after the whole match. The tests compare
// the result with exactly 1, so both a missing and a repeated warning fail.
size_t count_of(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// CheckEndian of each unit under the value, in one child.
std::string orders(const std::optional<std::string> &value, const std::vector<int32_t> &units, std::string *err) {
    // The parsed value is kept for the life of a process, so each value needs a child of its own
    // that starts with the variable already in its environment.
    const auto r = kit::run_child([&] {
        for (const int32_t u : units) printf("%d ", CheckEndian(u));
    }, kit::with_env({{"F_UFMTENDIAN", value}}));
    // A child that crashed or exited early is reported here, before its partial output is compared
    // by the caller.
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    // A null err means the caller does not compare the child's standard error.
    if (err != nullptr) *err = r.err;
    return r.out;
}

// An answer of 1 is big-endian, -1 little-endian and 0 means the variable says nothing of the
// unit. With "little;big:10,20-25", units 10, 20, 22 and 25 are in the list and give 1, while 9,
// 11 and 26 take the leading default and give -1. A list with no mode word means big, and without
// a default the units outside it give 0. A bare mode covers negative units too, which the range
// 0-2147483647 does not.
TEST(Endian, UnitListsAndDefaults) {
    struct Case {
        std::optional<std::string> value;
        std::vector<int32_t> units;
        const char *orders;
    } const cases[] = {
        {"little;big:10,20-25", {10, 22, 11, 20, 25, 26, 9}, "1 1 -1 1 1 -1 -1 "},
        {"10-19", {15, 10, 19, 20, 9}, "1 1 1 0 0 "},
        {"big;little:5", {5, 6, 0}, "-1 1 1 "},
        {"big;big:5", {5, 6}, "1 1 "},
        {"little;10", {10, 11}, "1 -1 "},
        {"big", {1, -129}, "1 1 "},
        {"little", {7}, "-1 "},
        {"little:3,3-3", {3, 4}, "-1 0 "},
        {"big:0-2147483647", {0, 2147483647, -1}, "1 1 0 "},
        {std::nullopt, {1}, "0 "},
        {"", {1}, "0 "},
    };
    // Standard error must stay empty for each row: overlapping ranges such as 3,3-3, an empty
    // value and an unset variable are all accepted without a warning.
    for (const Case &c : cases) {
        std::string err;
        EXPECT_EQ(orders(c.value, c.units, &err), c.orders) << (c.value ? *c.value : "(unset)");
        EXPECT_EQ(err, "") << (c.value ? *c.value : "(unset)");
    }
}

// Names the even units from 0 to 2(n-1), so ranges(3) is "little:0,2,4". No two are neighbours, so
// they cannot be joined into fewer ranges and n entries stay n ranges.
std::string ranges(int n) {
    std::string s = "little:";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + std::to_string(2 * i);
    return s;
}

TEST(Endian, RangeCountAndLengthLimits) {
    // The last of the 64 entries is 2*63 = 126, which gives -1. Unit 127 is in no range and there
    // is no default, so it gives 0. One entry more makes the value malformed, as the next test
    // shows.
    EXPECT_EQ(orders(ranges(64), {126, 127}, nullptr), "-1 0 ") << "64 ranges";
    // Over 260 characters: treated as not set, without a warning.
    std::string long_value = "little:" + std::string(253, '0') + "5";   // 261 characters
    std::string err;
    EXPECT_EQ(orders(long_value, {5}, &err), "0 ");
    EXPECT_EQ(err, "");
    // The prefix has 7 characters, so 7 + 252 + 1 = 260, the longest value still read. The leading
    // zeros do not change the number: unit 5 is found and gives -1.
    long_value = "little:" + std::string(252, '0') + "5";   // 260
    EXPECT_EQ(orders(long_value, {5}, &err), "-1 ");
}

// One bad part discards the whole value: "10," names unit 10, yet that unit gives 0. Mode words
// must be in lower case, blanks are refused, a default must come first, and 2147483648 is one more
// than the highest unit accepted above.
TEST(Endian, MalformedValuesWarnOnceAndAreIgnored) {
    const std::string cases[] = {
        "BIG", "big;", "big:10-", "big:20-10", "big:1 2", " ", ranges(65), "big;little", "big:", "10,",
        "1-2-3", "big:5;little", "little;big;5", "big:-5", "9999999999", "2147483648", "5,,6", "big::5",
        "big:5:6", "Little;5",
    };
    for (const std::string &value : cases) {
        // The value is consulted by both CheckEndian calls and again by for__set_foreign_bits, yet
        // one warning is expected. A failed parse must therefore be remembered just as a good one
        // is.
        const auto r = kit::run_child([] {
            printf("%d %d ", CheckEndian(5), CheckEndian(10));
            LUB *u = nullptr;
            for__acquire_lun(10, &u, nullptr, sk_open);
            open_arg_block block{};
            u->lub_big_endian = 1;   // the compile-time default stays
            const int32_t res = for__set_foreign_bits(u, &block);
            printf("%d %d", res, u->lub_big_endian);
        }, kit::with_env({{"F_UFMTENDIAN", value}}));
        // The first two zeros are the CheckEndian answers. The third is the result of
        // for__set_foreign_bits, since an ignored value is no error, and the 1 is the byte order
        // set beforehand.
        EXPECT_EQ(r.out, "0 0 0 1") << '"' << value << '"';
        EXPECT_EQ(count_of(r.err, warning_96), 1u) << '"' << value << "\"\n" << r.err;
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    }
}

// Changing the environment alone has no effect: the second answer is still 1 after "little" is
// set, and turns to -1 only once SetEndian has run. The malformed "BIG" then gives 0, so a failed
// parse also drops the order held before it.
TEST(Endian, ParsedOncePerProcessUnlessAskedAgain) {
    const auto r = kit::run_child([] {
        printf("%d ", CheckEndian(1));
        setenv("F_UFMTENDIAN", "little", 1);
        printf("%d ", CheckEndian(1));
        SetEndian();
        printf("%d ", CheckEndian(1));
        setenv("F_UFMTENDIAN", "BIG", 1);
        SetEndian();   // a second parse may warn again
        printf("%d", CheckEndian(1));
    }, kit::with_env({{"F_UFMTENDIAN", "big"}}));
    EXPECT_EQ(r.out, "1 1 -1 0") << describe(r);
    EXPECT_EQ(count_of(r.err, warning_96), 1u);
}

// What for__set_foreign_bits or for__set_conversion_option returned, then the three conversion
// fields of the unit. Kind 0 is plain byte order, where active and big are both 1 for big-endian
// and both 0 for little-endian.
struct Bits {
    int32_t result;
    int active, big, kind;
    bool operator==(const Bits &) const = default;
};

// Lets a failed EXPECT_EQ print the fields by name instead of as raw bytes.
std::ostream &operator<<(std::ostream &o, const Bits &b) {
    return o << "{" << b.result << ", active " << b.active << ", big " << b.big << ", kind " << b.kind << "}";
}

// for__set_foreign_bits on a unit stamped with the compile-time flags and
// carrying the file name, as the opening procedure calls it.
Bits foreign_bits(int32_t unit, const char *file, uint64_t flags, int64_t convert, const kit::EnvList &env) {
    const auto r = kit::run_child([&] {
        LUB *u = nullptr;
        // Unit numbers below -6, such as -129 in the table, are acquired as NEWUNIT opens. A
        // failure leaves with status 3, which the parent's status check reports.
        if (for__acquire_lun(unit, &u, nullptr, unit < -6 ? sk_open_newunit : sk_open) != 0) _exit(3);
        // The compile-time options are the lowest layer, so they must be on the unit before
        // for__set_foreign_bits lets the other sources replace them.
        kestle::stamp_convert_options(*u, flags);
        u->lub_a_file_name = file;
        u->lub_file_name_len = static_cast<int16_t>(strlen(file));
        open_arg_block block{};
        // A zero here stands for an OPEN without CONVERT=.
        block.slot[kestle::oa::convert] = convert;
        const int32_t res = for__set_foreign_bits(u, &block);
        printf("%d %d %d %d", res, u->lub_convert_active, u->lub_big_endian, u->lub_convert);
    }, kit::with_env(env));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    // If the child printed nothing, the fields stay -1, which no expected row contains, so the
    // comparison fails too.
    Bits b{-1, -1, -1, -1};
    sscanf(r.out.c_str(), "%d %d %d %d", &b.result, &b.active, &b.big, &b.kind);
    return b;
}

// CONVERT= value codes of key_convert.
constexpr int64_t cv_big = 1, cv_little = 2, cv_vaxd = 3, cv_native = 9;

// Each source replaces the whole of what earlier ones set. In the row for unit 12, CONVERT= gives
// little, F_UFMTENDIAN little again, the extension variable VAXD and the unit variable CRAY, which
// stands: active 1, big 1, kind 4. Empty or over-long variables are passed over, but an unknown
// name ends the search with 46, even if the unit variable after it holds a good name.
TEST(ForeignBits, LaterSourcesWin) {
    const uint64_t compiled_big = kestle::cf::big_endian;
    // Code 3 given at compile time leaves big at 0, while the name IBM sets it to 1, so the two
    // expected rows differ though both have kind 3.
    const uint64_t compiled_ibm = uint64_t{3} << kestle::cf::convert_code_shift;
    struct Case {
        const char *what;
        int32_t unit;
        const char *file;
        uint64_t flags;
        int64_t convert;
        kit::EnvList env;
        Bits bits;
    } const cases[] = {
        {"nothing", 10, "/d/x.dat", 0, 0, {}, {0, 0, 0, 0}},
        {"compile-time big-endian", 10, "/d/x.dat", compiled_big, 0, {}, {0, 1, 1, 0}},
        {"compile-time IBM", 10, "/d/x.dat", compiled_ibm, 0, {}, {0, 1, 0, 3}},
        {"CONVERT= over compile-time", 10, "/d/x.dat", compiled_big, cv_little, {}, {0, 0, 0, 0}},
        {"CONVERT=NATIVE over compile-time", 10, "/d/x.dat", compiled_big, cv_native, {}, {0, 0, 0, 0}},
        {"CONVERT=VAXD", 10, "/d/x.dat", 0, cv_vaxd, {}, {0, 1, 0, 2}},
        {"F_UFMTENDIAN over CONVERT=VAXD", 10, "/d/x.dat", 0, cv_vaxd, {{"F_UFMTENDIAN", "big"}}, {0, 1, 1, 0}},
        {"F_UFMTENDIAN little over CONVERT=BIG_ENDIAN", 10, "/d/x.dat", 0, cv_big, {{"F_UFMTENDIAN", "little"}},
         {0, 0, 0, 0}},
        {"F_UFMTENDIAN not naming the unit", 11, "/d/x.dat", 0, cv_vaxd, {{"F_UFMTENDIAN", "10"}}, {0, 1, 0, 2}},
        {"extension over F_UFMTENDIAN", 10, "/d/x.dat", 0, 0,
         {{"F_UFMTENDIAN", "little"}, {"FORT_CONVERT.dat", "IBM"}}, {0, 1, 1, 3}},
        {"period form over underscore form", 10, "/d/x.dat", 0, 0,
         {{"FORT_CONVERT.dat", "big_endian"}, {"FORT_CONVERT_dat", "ibm"}}, {0, 1, 1, 0}},
        {"underscore form alone", 10, "/d/x.dat", 0, 0, {{"FORT_CONVERT_dat", "ibm"}}, {0, 1, 1, 3}},
        {"empty period form: underscore form", 10, "/d/x.dat", 0, 0,
         {{"FORT_CONVERT.dat", ""}, {"FORT_CONVERT_dat", "cray"}}, {0, 1, 1, 4}},
        {"over-long period form: underscore form", 10, "/d/x.dat", 0, 0,
         {{"FORT_CONVERT.dat", std::string(261, 'x')}, {"FORT_CONVERT_dat", "vaxg"}}, {0, 1, 0, 1}},
        {"final period ignored", 10, "/d/x.dat.", 0, 0, {{"FORT_CONVERT.dat", "FDX"}}, {0, 1, 0, 5}},
        {"last extension only", 10, "/d/x.tar.gz", 0, 0,
         {{"FORT_CONVERT.tar", "IBM"}, {"FORT_CONVERT.gz", "fgx"}}, {0, 1, 0, 6}},
        {"period in a directory only", 10, "run.d/data", 0, cv_vaxd, {{"FORT_CONVERT_d", "ibm"}}, {0, 1, 0, 2}},
        {"unit variable over everything", 12, "/d/x.dat", 0, cv_little,
         {{"F_UFMTENDIAN", "big;little:12"}, {"FORT_CONVERT.dat", "vaxd"}, {"FORT_CONVERT12", "cray"}},
         {0, 1, 1, 4}},
        {"unit variable of a NEWUNIT number", -129, "/d/x", 0, 0, {{"FORT_CONVERT-129", "Big_Endian"}},
         {0, 1, 1, 0}},
        {"empty unit variable", 12, "/d/x", 0, cv_vaxd, {{"FORT_CONVERT12", ""}}, {0, 1, 0, 2}},
        {"over-long unit variable", 12, "/d/x", 0, cv_vaxd, {{"FORT_CONVERT12", std::string(261, 'x')}},
         {0, 1, 0, 2}},
        {"unknown name in the unit variable", 12, "/d/x", 0, cv_big, {{"FORT_CONVERT12", "BIG ENDIAN"}},
         {46, 1, 0, 0}},
        {"unknown name in the extension variable", 12, "/d/x.dat", 0, cv_big,
         {{"FORT_CONVERT.dat", "ieee"}, {"FORT_CONVERT12", "cray"}}, {46, 1, 0, 0}},
    };
    for (const Case &c : cases) EXPECT_EQ(foreign_bits(c.unit, c.file, c.flags, c.convert, c.env), c.bits) << c.what;
}

// The unit starts as compiled big-endian, so codes 2 and 9, which must end in all zeros, are seen
// to replace something. Codes are not kinds: code 3 gives kind 2, code 4 gives kind 1 and code 5
// gives kind 3.
TEST(ForeignBits, ConvertCodes) {
    const Bits by_code[] = {{0, 1, 1, 0}, {0, 0, 0, 0}, {0, 1, 0, 2}, {0, 1, 0, 1}, {0, 1, 1, 3},
                            {0, 1, 1, 4}, {0, 1, 0, 5}, {0, 1, 0, 6}, {0, 0, 0, 0}};
    for (int64_t code = 1; code <= 9; ++code)
        EXPECT_EQ(foreign_bits(10, "/d/x", kestle::cf::big_endian, code, {}), by_code[code - 1]) << code;
}

// Letter case is ignored, but the whole name must match: a blank before or after IBM, or extra
// text after LITTLE_ENDIAN, gives 46. A refused name does not leave the old setting alone; from 1,
// 1, 3 it goes to 1, 0, 0.
TEST(ForeignBits, ConversionNames) {
    LUB u{};
    struct Case {
        const char *name;
        Bits bits;
    } const cases[] = {
        {"NATIVE", {0, 0, 0, 0}},      {"big_endian", {0, 1, 1, 0}}, {"VaxD", {0, 1, 0, 2}},
        {"vaxg", {0, 1, 0, 1}},        {"fdx", {0, 1, 0, 5}},        {"FGX", {0, 1, 0, 6}},
        {"little_endian", {0, 0, 0, 0}}, {"ibm", {0, 1, 1, 3}},      {"Cray", {0, 1, 1, 4}},
        {"", {46, 1, 0, 0}},           {"IBM ", {46, 1, 0, 0}},       {" IBM", {46, 1, 0, 0}},
        {"LITTLE_ENDIAN_AND_MORE_TEXT", {46, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        u.lub_convert_active = 1;   // something to replace
        u.lub_big_endian = 1;
        u.lub_convert = 3;
        const int32_t r = for__set_conversion_option(&u, c.name);
        EXPECT_EQ((Bits{r, u.lub_convert_active, u.lub_big_endian, u.lub_convert}), c.bits) << c.name;
    }
    // A null name is refused like an unknown one.
    EXPECT_EQ(for__set_conversion_option(&u, nullptr), 46);
}

// The tested codes end at 9, so 10 is the first one past them. It ends the process with status 8
// instead of returning an error, which is why the call needs a child.
TEST(ForeignBits, ConvertCodeOutsideTheTableIsAnInternalFailure) {
    const auto r = kit::run_child([] {
        LUB *u = nullptr;
        for__acquire_lun(10, &u, nullptr, sk_open);
        open_arg_block block{};
        block.slot[kestle::oa::convert] = 10;
        for__set_foreign_bits(u, &block);
    });
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_NE(r.err.find("internal consistency check failure"), std::string::npos) << r.err;
}

}  // namespace
