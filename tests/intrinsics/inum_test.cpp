// INUM to QNUM: integer texts with blanks and the kinds' limits, reals
// against the exact oracle, empty texts, a tab that stays in the field, and
// refused texts (and a field too long for the converter) ending a child
// with message 545 or 547.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "kestle/fmt_val.h"
#include "kestle/intrinsics.h"
#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "tests/kit/child.h"
#include "tests/kit/exact_oracle.h"

namespace {

int64_t len(const std::string &s) { return static_cast<int64_t>(s.size()); }

const kit::ChildOptions quiet = kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}});

TEST(Inum, IntegerTexts) {
    struct Case {
        const char *text;
        int kind;      // 2, 4 or 8
        int64_t want;
    };
    const Case cases[] = {
        {"  123   ", 4, 123},
        {"1 2", 4, 12},                               // blanks inside are ignored
        {"-2147483648", 4, INT32_MIN},
        {"2147483647", 4, INT32_MAX},
        {"+7", 4, 7},
        {"-32768", 2, -32768},                        // sign-extended in the result word
        {" -1", 2, -1},
        {"32767", 2, 32767},
        {"-9223372036854775808", 8, INT64_MIN},
        {"9 223 372 036 854 775 807", 8, INT64_MAX},
        {"12", 8, 12},
    };
    for (const Case &c : cases) {
        const std::string t = c.text;
        int64_t got = 0;
        switch (c.kind) {
        case 2: got = for_inum(t.data(), len(t)); break;
        case 4: got = for_jnum(t.data(), len(t)); break;
        default: got = for_knum(t.data(), len(t)); break;
        }
        EXPECT_EQ(got, c.want) << "kind " << c.kind << " '" << t << "'";
    }
}

template <class T>
kit::BinaryBits bits_of(T x) {
    kit::BinaryBits b;
    memcpy(&b.low, &x, sizeof x < 8 ? sizeof x : 8);
    if constexpr (sizeof x == 16) memcpy(&b.high, reinterpret_cast<const char *>(&x) + 8, 8);
    return b;
}

void expect_nearest(kit::Binary format, kit::BinaryBits got, const std::string &text, const char *what) {
    const kit::BinaryBits want = kit::binary_of_decimal(format, text.c_str(), kit::Round::nearest_even);
    EXPECT_EQ(got.low, want.low) << what << " '" << text << "'";
    EXPECT_EQ(got.high, want.high) << what << " '" << text << "'";
}

// The reals are the nearest value of each kind; the oracle reads the same
// text without its trailing blanks.
TEST(Inum, RealTextsAreTheNearestValues) {
    const char *texts[] = {"2", "1.5E3", "0.1", "-0.1", "1.25e-2", "6.02214076E+23", ".5", "3.14159265358979323846264338327950288"};
    for (const char *t : texts) {
        const std::string s = std::string(t) + "   ";
        expect_nearest(kit::Binary::b32, bits_of(for_rnum(s.data(), len(s))), t, "for_rnum");
        expect_nearest(kit::Binary::b64, bits_of(for_dnum(s.data(), len(s))), t, "for_dnum");
        expect_nearest(kit::Binary::b128, bits_of(for_qnum(s.data(), len(s))), t, "for_qnum");
    }
    EXPECT_EQ(for_rnum("2", 1), 2.0f);
    EXPECT_EQ(for_rnum("1.5E3", 5), 1500.0f);
}

// Empty, blank and negative-length texts give zero (+0.0) with no message.
TEST(Inum, EmptyTextsAreZeroWithoutAMessage) {
    const auto r = kit::run_child([] {
        const char *blanks = "     ";
        for (int64_t n : {int64_t{0}, int64_t{5}, int64_t{-1}}) {
            if (for_inum(blanks, n) != 0 || for_jnum(blanks, n) != 0 || for_knum(blanks, n) != 0) _exit(1);
            const float r = for_rnum(blanks, n);
            const double d = for_dnum(blanks, n);
            const __float128 q = for_qnum(blanks, n);
            if (r != 0 || std::signbit(r) || d != 0 || std::signbit(d) || q != 0 || bits_of(q).high != 0) _exit(2);
        }
    }, quiet);
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err, "");
}

// Only spaces are trimmed: the tab stays in the field and the result is what
// the conversion makes of those three bytes.
TEST(Inum, TrailingTabStaysInTheField) {
    const char text[] = "12\t";
    ISB isb;
    memset(&isb, 0, sizeof isb);
    isb.isb_w = 3;
    isb.isb_opcode = 36;   // Iw
    int64_t v = 0;
    const dsc_itm_info item{&v, 8, tc_int8, 8, nullptr};
    const int32_t r = for__cvt_value(&isb, text, &item);
    ASSERT_FALSE(r == 0 && v == 12) << "the case does not tell a kept tab from a trimmed one";
    if (r == 0) {
        EXPECT_EQ(for_knum(text, 3), v);
    } else {
        const auto c = kit::run_child([&] { for_knum(text, 3); }, quiet);
        EXPECT_TRUE(c.exited && c.status == (545 & 0xFF)) << describe(c);
        EXPECT_EQ(c.err, "viruvi: severe (545): invalid INTEGER\n");
    }
}

struct Refused {
    const char *what;
    void (*call)(const std::string &);
    const char *text;
    int number;
    const char *message;
};

void call_inum(const std::string &t) { for_inum(t.data(), len(t)); }
void call_jnum(const std::string &t) { for_jnum(t.data(), len(t)); }
void call_knum(const std::string &t) { for_knum(t.data(), len(t)); }
void call_rnum(const std::string &t) { for_rnum(t.data(), len(t)); }
void call_dnum(const std::string &t) { for_dnum(t.data(), len(t)); }
void call_qnum(const std::string &t) { for_qnum(t.data(), len(t)); }

TEST(Inum, RefusedTextsEndTheProgram) {
    const Refused cases[] = {
        {"INUM beyond INTEGER(2)", call_inum, "40000", 545, "invalid INTEGER"},
        {"INUM below INTEGER(2)", call_inum, "-32769", 545, "invalid INTEGER"},
        {"JNUM beyond INTEGER(4)", call_jnum, "2147483648", 545, "invalid INTEGER"},
        {"JNUM letter", call_jnum, "12a", 545, "invalid INTEGER"},
        {"KNUM beyond INTEGER(8)", call_knum, "9223372036854775808", 545, "invalid INTEGER"},
        {"RNUM letters", call_rnum, "abc", 547, "invalid REAL"},
        {"DNUM two points", call_dnum, "1.2.3", 547, "invalid REAL"},
        {"QNUM letter", call_qnum, "0.1x  ", 547, "invalid REAL"},
    };
    for (const Refused &c : cases) {
        const std::string text = c.text;
        const auto r = kit::run_child([&] { c.call(text); }, quiet);
        EXPECT_TRUE(r.exited && r.status == (c.number & 0xFF)) << c.what << ": " << describe(r);
        EXPECT_EQ(r.err, "viruvi: severe (" + std::to_string(c.number) + "): " + c.message + "\n") << c.what;
    }
}

// A field longer than the converter's 32-bit width is refused rather than
// read as the field its low 32 bits describe ("99" here).  Only the first
// and the last page of the text are touched.
TEST(Inum, FieldBeyondThirtyTwoBitsIsRefused) {
    const size_t n = (size_t{1} << 32) + 2;
    void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    char *text = static_cast<char *>(p);
    memcpy(text, "99", 2);
    text[n - 1] = '7';
    const auto r = kit::run_child([&] { for_jnum(text, static_cast<int64_t>(n)); }, quiet);
    EXPECT_TRUE(r.exited && r.status == (545 & 0xFF)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (545): invalid INTEGER\n");
    munmap(p, n);
}

}  // namespace
