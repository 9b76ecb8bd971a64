// Formatted sequential READ: the fields a statement reads into its items,
// one statement per case on a unit of its own.  Items are written as a
// list of tokens (i INTEGER(4), cN CHARACTER(N), r REAL(4), d REAL(8), z
// COMPLEX(4), e an INTEGER(4) array without elements, t a derived-type
// value of two INTEGER(4) components, m a derived-type value whose
// components need DT) and shown the same way after the READ.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "tests/format/for_rseq_fmt_kit.h"

namespace {

using rfmt::Mode;
namespace cf = kestle::cf;

constexpr int8_t tc_dt_value = 64, tc_dt_end = 65, tc_dt_needs_dt = 66;

// The variables of one statement and their item string.
class Variables {
public:
    explicit Variables(const std::string &spec) {
        std::istringstream in(spec);
        std::string t;
        while (in >> t) add(t);
        items_.end();
    }
    kit::Items &items() { return items_; }

    std::string shown() const {
        std::string s;
        for (const Var &v : vars_) {
            if (!s.empty()) s += ' ';
            s += show(v);
        }
        return s;
    }

private:
    struct Var {
        char kind;
        std::string bytes;   // the variable's storage
    };

    char *storage(char kind, size_t n) {
        vars_.push_back({kind, std::string(n, '?')});
        return vars_.back().bytes.data();
    }

    void add(const std::string &t) {
        switch (t[0]) {
        case 'i': items_.ref(tc_int4, storage('i', 4)); break;
        case 'c': {
            const size_t n = std::stoul(t.substr(1));
            items_.chars(storage('c', n), static_cast<int64_t>(n));
            break;
        }
        case 'r': items_.ref(tc_real4, storage('r', 4)); break;
        case 'd': items_.ref(tc_real8, storage('d', 8)); break;
        case 'z': items_.ref(tc_complex4, storage('z', 8)); break;
        case 'e': items_.array(tc_int4, storage('e', 0), {{1, 0, 4}}); break;
        case 't': {
            char *p = storage('t', 8);
            items_.udio(nullptr, p, tc_dt_value).ref(tc_int4, p).ref(tc_int4, p + 4).raw(tc_dt_end, 0, {});
            break;
        }
        case 'm': {
            char *p = storage('m', 8);
            items_.udio(nullptr, p, tc_dt_needs_dt).ref(tc_int4, p).raw(tc_dt_end, 0, {});
            break;
        }
        default: ADD_FAILURE() << "no such token " << t;
        }
    }

    template <class T>
    static T load(const std::string &b, size_t at = 0) {
        T v;
        memcpy(&v, b.data() + at, sizeof v);
        return v;
    }

    static std::string show(const Var &v) {
        char s[64];
        switch (v.kind) {
        case 'i': return std::to_string(load<int32_t>(v.bytes));
        case 'c': return "[" + v.bytes + "]";
        case 'r': snprintf(s, sizeof s, "%.9g", load<float>(v.bytes)); return s;
        case 'd': snprintf(s, sizeof s, "%.17g", load<double>(v.bytes)); return s;
        case 'z': snprintf(s, sizeof s, "(%g,%g)", load<float>(v.bytes), load<float>(v.bytes, 4)); return s;
        case 't': case 'm': return "(" + std::to_string(load<int32_t>(v.bytes)) + "," + std::to_string(load<int32_t>(v.bytes, 4)) + ")";
        default: return "{}";
        }
    }

    kit::Items items_;
    std::deque<Var> vars_;   // deque: the storage stays put
};

struct Case {
    const char *format;
    std::string text;
    const char *items;
    std::string values;   // as shown after the READ, when it succeeded
    int32_t status = 0;
    Mode mode = {};
    bool decimal_comma = false;
};

const Mode older{false, false, true};
const Mode no_pad{true, false, true};
const Mode blank_zero{true, true, false};

const std::vector<Case> cases = {
    // Separators end a numeric field; A takes them as characters.
    {"(I5,I5)", "12,34", "i i", "12 34"},
    {"(A5)", "ab,cd", "c5", "[ab,cd]"},
    {"(A3,I4)", "a,b 12", "c3 i", "[a,b] 12"},
    {"(I5,I5)", "12;34", "i i", "12 34", 0, {}, true},
    {"(DP,I5,I5)", "12;34", "i i", "12 34", 0, {}, true},
    {"(F6.2)", "1,5", "r", "1.5", 0, {}, true},
    // Short records: padded, refused or cut.
    {"(I10)", "123", "i", "123"},
    {"(I10)", "123", "i", "", 67, no_pad},
    {"(I10)", "123", "i", "123", 0, older},
    {"(I5)", "1", "i", "10000", 0, blank_zero},
    {"(I5,A4)", "7", "i c4", "7 [    ]"},
    // Records: a slash, reversion, a record too few.
    {"(I3,/,I3)", "1\n2\n", "i i", "1 2"},
    {"(I3)", "1\n2\n", "i i", "1 2"},
    {"(I3)", "1\n", "i i", "", -1},
    {"(I3,:,'x')", "1", "i", "1"},
    // No data edit descriptor for the items left.
    {"('x')", "abc", "i", "", 105},
    {"(I5,*(X))", "1\n2\n", "i i", "", 105},
    // Q counts what is left and takes none of it.
    {"(Q,A)", "hello", "i c5", "5 [hello]"},
    {"(A2,Q,A3)", "hello", "c2 i c3", "[he] 3 [llo]"},
    {"(Q)", "hello", "r", "", 61},
    // Positions, repeats and modes from the format.
    {"(T4,A2,TL4,A1,4X,I2)", "abcdef12", "c2 c1 i", "[de] [b] 12"},
    {"(*(I2))", " 1 2 3", "i i i", "1 2 3"},
    {"(2(I1,1X),I1)", "1 2 3", "i i i", "1 2 3"},
    {"(BZ,I3,BN,I3)", " 1  2 ", "i i", "10 2"},
    {"(F5.2,E8.1)", "  125  12E1", "r r", "1.25 12"},   // d places implied without a point
    {"(T10,A2)", "abc", "c2", "[  ]"},
    // Descriptors without a width.
    {"(I,A)", "          42xyz", "i c3", "42 [xyz]"},
    {"(G,G)", "          -7ab", "i c2", "-7 [ab]"},
    {"(E)", "              1.25E+001", "d", "12.5"},
    {"(I)", "1.5", "r", "", 61},
    // Items: without elements, complex, derived types.
    {"(I3,I3)", "  1  2", "i e i", "1 {} 2"},
    {"(2F4.1)", "1.5 2.5", "z", "(1.5,2.5)"},
    {"(3I5)", "    1    2    3", "t i", "(1,2) 3"},
    {"(I5)", "1", "m", "", 125},
    {"(DT)", "1", "i", "", 61},
    {"(DT)", "1", "t", "", 48},   // a value whose item names no child procedure
    // Conversion errors and mismatches.
    {"(I5)", "ab", "i", "", 64},
    {"(I5)", "1.5", "r", "", 61},
};

TEST(FormattedRead, FieldsIntoItems) {
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " on \"" + c.text + "\"");
        rfmt::Input in(c.text, c.mode);
        if (c.decimal_comma) in.lub->lub_decimal = 2;
        Variables v(c.items);
        const uint64_t flags = rfmt::iostat | (c.mode.standard ? rfmt::standard : 0);
        EXPECT_EQ(rfmt::read(rfmt::unit, flags, v.items(), kit::CharFormat(c.format)), c.status);
        if (c.status == 0) {
            EXPECT_EQ(v.shown(), c.values);
        }
    }
}

TEST(FormattedRead, ALiteralTakesTheRecordsCharacters) {
    struct Literal {
        std::string text, literal;
    };
    for (const Literal &c : {Literal{"ab", "ab"}, Literal{"a", "a "}, Literal{"abc", "ab"}}) {
        rfmt::Input in(c.text);
        kit::Format f;
        f.start().literal("XX").end();
        kit::Items none;
        none.end();
        kit::IoBlock blk;
        ASSERT_EQ(rfmt::read(blk, rfmt::unit, rfmt::iostat | rfmt::standard, none, f.data()), 0);
        EXPECT_EQ(std::string(f.at(1) + 4, 2), c.literal) << c.text;
    }
}

TEST(FormattedRead, ItemsOverSeveralCalls) {
    rfmt::Input in("  1  2  3\n  4\n");
    int32_t v[4] = {};
    kit::Items first, second;
    first.ref(tc_int4, &v[0]).more();
    second.ref(tc_int4, &v[1]).ref(tc_int4, &v[2]).ref(tc_int4, &v[3]).end();
    kit::IoBlock blk;
    const kit::CharFormat f("(3I3)");
    ASSERT_EQ(rfmt::read(blk, rfmt::unit, rfmt::iostat | rfmt::standard | cf::char_format, first, f.get()), 0);
    ASSERT_EQ(for_read_seq_fmt_xmit(blk, second.items(), second.args()), 0);
    EXPECT_EQ(std::vector<int32_t>(v, v + 4), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(blk.blk.io_lub, nullptr) << "the statement ended";
}

TEST(FormattedRead, AVeryLongLineIntoOneItem) {
    std::string line(300000, 'x');
    for (size_t i = 0; i < line.size(); i += 7) line[i] = static_cast<char>('a' + i % 26);
    rfmt::Input in(line + "\nlast\n");
    std::string got(300000, '?'), next(4, '?');
    kit::Items a, b;
    a.chars(got.data(), 300000).end();
    b.chars(next.data(), 4).end();
    ASSERT_EQ(rfmt::read(rfmt::unit, rfmt::iostat | rfmt::standard, a, kit::CharFormat("(A)")), 0);
    EXPECT_TRUE(got == line);
    ASSERT_EQ(rfmt::read(rfmt::unit, rfmt::iostat | rfmt::standard, b, kit::CharFormat("(A)")), 0);
    EXPECT_EQ(next, "last");
}

}  // namespace
