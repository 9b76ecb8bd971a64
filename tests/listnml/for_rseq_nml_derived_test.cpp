// Namelist READ of derived-type objects: component paths with "%" and ".",
// subscripts of each level, substrings of character leaves, whole-object
// values in component order, repeat counts that go on to the next
// component, the errors of bad paths, the f77rtl form of one character
// item, and a type nested deeper than the context stack's first size.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestle/types/items.h"
#include "tests/kit/exact_oracle.h"
#include "tests/listnml/nml_read.h"

namespace {

using nml_read::Input;
using nml_read::iostat;
using nml_read::read;
using nml_read::standard;

struct T {
    int32_t i, j, k;
};
struct S {
    T t;
    char c[4];
};
struct W {
    int32_t v[2];
};

// TYPE(T) :: T, TA(3); TYPE(S) :: S; TYPE(W) :: W(3), each element holding
// values of its own so that every place changed shows.
struct Objects {
    // The initial values differ from one another, and with() counts on them for the parts a case
    // does not mention.
    T t{7, 8, 9};
    T ta[3] = {{11, 12, 13}, {21, 22, 23}, {31, 32, 33}};
    S s{{41, 42, 43}, {'a', 'b', 'c', 'd'}};
    W w[3] = {{{51, 52}}, {{61, 62}}, {{71, 72}}};

    // Describes one T under the given name and closes it again. Returning the group lets the
    // caller go on with the next component of an enclosing type, as S does.
    static kit::Group &type_t(kit::Group &g, const char *name, T *p) {
        return g.derived(name, p, sizeof(T))
            .ref("I", tc_int4, &p->i)
            .ref("J", tc_int4, &p->j)
            .ref("K", tc_int4, &p->k)
            .end_type();
    }
    // The order of the calls is the component order in which a whole-object value list is stored,
    // so it has to follow the C++ structs.
    void group(kit::Group &g) {
        type_t(g, "T", &t);
        g.derived_array("TA", ta, sizeof(T), {{1, 3, sizeof(T)}})
            .ref("I", tc_int4, &ta[0].i)
            .ref("J", tc_int4, &ta[0].j)
            .ref("K", tc_int4, &ta[0].k)
            .end_type();
        // S stays open here: type_t adds and closes the inner T, C follows, and the last end_type
        // closes S itself.
        g.derived("S", &s, sizeof(S));
        type_t(g, "T", &s.t).chars("C", s.c, 4).end_type();
        // Two strides combine: 8 bytes between the elements of W and 4 between those of V.
        // W(3)%V(2) therefore lies 2*8 + 1*4 = 20 bytes after w[0].v[0], at the place that held
        // 72.
        g.derived_array("W", w, sizeof(W), {{1, 3, sizeof(W)}}).array("V", tc_int4, w[0].v, {{1, 2, 4}}).end_type();
        g.end();
    }
    // Gives one line of the form "T 7 8 9 | TA 11 ... | S 41 42 43 abcd | W 51 ...". with() finds
    // its parts by the " | " separators and the names, so the two must change together.
    std::string dump() const {
        std::string o = "T";
        const auto put = [&](const T &x) {
            o += " " + std::to_string(x.i) + " " + std::to_string(x.j) + " " + std::to_string(x.k);
        };
        put(t);
        o += " | TA";
        for (const T &x : ta) put(x);
        o += " | S";
        put(s.t);
        o += " " + std::string(s.c, 4) + " | W";
        for (const W &x : w) o += " " + std::to_string(x.v[0]) + " " + std::to_string(x.v[1]);
        return o;
    }
};

const std::string untouched = Objects().dump();

// The dump with one part replaced: "T 1 2 9" stands for the T part.
std::string with(std::initializer_list<std::string> parts) {
    // Starts from the untouched dump, so a case spells out just the object it expects to change
    // and still checks that the others stayed as they were.
    std::string o = untouched;
    for (const std::string &p : parts) {
        // The key keeps its trailing blank: "T 1 2 9" gives "T ", which does not match the start
        // of "TA ".
        const std::string key = p.substr(0, p.find(' ') + 1);
        // T opens the dump with no bar before it, so its key is found at position 0. The other
        // keys are looked up behind "| ", and the 2 steps over that bar and blank.
        const size_t at = o.find(key == "T " ? "T " : "| " + key) + (key == "T " ? 0 : 2);
        // W is the last part, so no bar follows it and end is npos; the length passed to replace
        // then reaches to the end of the string.
        const size_t end = o.find(" |", at);
        o.replace(at, end - at, p);
    }
    return o;
}

TEST(NamelistReadDerived, PathsSelectorsAndWholeObjects) {
    // A status is paired with the full state after the read, because values stored before an error
    // stay. "T = 4*1" fills I, J and K with 1 and then reports 18 for the fourth value.
    // "TA(3:1:-2)%K = 1, 2" visits element 3 before element 1, so 33 becomes 1 and 13 becomes 2.
    struct Case {
        const char *input;
        int32_t status;
        std::string after;
    } const cases[] = {
        {"T = 1, 2", 0, with({"T 1 2 9"})},
        {"T = , 2", 0, with({"T 7 2 9"})},
        {"T = 1, , 3", 0, with({"T 1 8 3"})},
        {"T = 1\n 2,\n 3", 0, with({"T 1 2 3"})},
        {"T%J = 5", 0, with({"T 7 5 9"})},
        {"T.J = 5", 0, with({"T 7 5 9"})},
        {"t % j = 5", 0, with({"T 7 5 9"})},
        {"T = 3*0", 0, with({"T 0 0 0"})},
        {"T = 2*0, 4", 0, with({"T 0 0 4"})},
        {"T = 1 2 3 T%J = 5", 0, with({"T 1 5 3"})},
        {"T = 1, 2, 3, 4", 18, with({"T 1 2 3"})},
        {"T = 4*1", 18, with({"T 1 1 1"})},
        {"T = 1, 2, 3,,", 18, with({"T 1 2 3"})},
        {"T%J = 5, 6", 18, with({"T 7 5 9"})},
        {"T%J = 2*5", 18, with({"T 7 5 9"})},
        {"T%Q = 1", 19, untouched},
        {"T%J%K = 1", 17, untouched},
        {"T%J(1:1) = 1", 19, untouched},   // a substring of an integer
        {"T%J(1) = 1", 17, untouched},     // a substring without its colon
        {"T(1)%J = 1", 19, untouched},
        {"T = 1, 'x'", 64, with({"T 1 8 9"})},
        {"T%", -1, untouched},
        {"T%J", -1, untouched},
        {"T = 1, 2", -1, with({"T 1 2 9"})},   // no end marker
        {"S%T.I = 1", 17, untouched},
        {"S.T%I = 1", 17, untouched},
        {"S%T%I = 4", 0, with({"S 4 42 43 abcd"})},
        {"S.T.K = 4", 0, with({"S 41 42 4 abcd"})},
        {"S%C(2:3) = 'xy'", 0, with({"S 41 42 43 axyd"})},
        {"S%C = 'xy'", 0, with({"S 41 42 43 xy  "})},
        {"S%C(3:) = xyz", 0, with({"S 41 42 43 abxy"})},
        {"S%C(2:5) = 'x'", 19, untouched},
        {"S%T(1:2) = 1", 19, untouched},   // subscripts of a scalar
        {"S = 1, 2, 3, 'wxyz'", 0, with({"S 1 2 3 wxyz"})},
        {"S%T = 1, 2, 3, 4", 18, with({"S 1 2 3 abcd"})},
        {"TA(2)%I = 7", 0, with({"TA 11 12 13 7 22 23 31 32 33"})},
        {"TA(2)%J = 7", 0, with({"TA 11 12 13 21 7 23 31 32 33"})},
        {"TA%I = 1, 2, 3", 0, with({"TA 1 12 13 2 22 23 3 32 33"})},
        {"TA%I = 1, 2, 3, 4", 18, with({"TA 1 12 13 2 22 23 3 32 33"})},
        {"TA(2:3)%J = 2*5", 0, with({"TA 11 12 13 21 5 23 31 5 33"})},
        {"TA(3:1:-2)%K = 1, 2", 0, with({"TA 11 12 2 21 22 23 31 32 1"})},
        {"TA = 1, 2, 3, 4, 5, 6", 0, with({"TA 1 2 3 4 5 6 31 32 33"})},
        {"TA(2) = 1, 2, 3, 4", 0, with({"TA 11 12 13 1 2 3 4 32 33"})},
        // Without a selector a colon keeps the older walk, to the array's end.
        {"TA(2:2) = 1, 2, 3, 4", 0, with({"TA 11 12 13 1 2 3 4 32 33"})},
        {"TA = 9*1, 2", 18, with({"TA 1 1 1 1 1 1 1 1 1"})},
        {"TA(4)%I = 1", 19, untouched},
        {"TA(4294967298)%I = 1", 19, untouched},   // 2 in 32 bits
        {"TA(-4294967294:2)%I = 1", 19, untouched},
        {"TA(0)%I = 1", 19, untouched},
        {"TA(2:4)%I = 1", 19, untouched},
        {"TA(3:1)%I = 1", 19, untouched},
        {"TA(1,1)%I = 1", 19, untouched},
        {"W(2)%V = 1, 2", 0, with({"W 51 52 1 2 71 72"})},
        {"W(3)%V(2) = 1", 0, with({"W 51 52 61 62 71 1"})},
        {"W(3)%V(2) = 1, 2", 18, with({"W 51 52 61 62 71 1"})},
        {"W%V(1) = 1, 2, 3", 0, with({"W 1 52 2 62 3 72"})},
        {"W(1:2)%V(1:2) = 1", 19, untouched},
        {"W%V = 1", 19, untouched},
        {"W = 1, 2, 3", 0, with({"W 1 2 3 62 71 72"})},
        {"W(1)%V(1:2) = 3*1", 18, with({"W 1 1 61 62 71 72"})},
    };
    for (const Case &c : cases) {
        // The cases that expect -1 get no closing slash, so the read runs into the end of the
        // file.
        Input in(std::string("&G ") + c.input + (c.status == -1 ? "\n" : " /\n"));
        // Every case needs fresh objects, since even a failing read may have changed some
        // components.
        Objects o;
        kit::Group g("G");
        o.group(g);
        EXPECT_EQ(read(standard | iostat, g), c.status) << c.input;
        // Comparing the whole dump also catches a value stored in the wrong component under a
        // correct status.
        EXPECT_EQ(o.dump(), c.after) << c.input;
    }
}

TEST(NamelistReadDerived, AZeroSizeArrayComponentTakesNoValue) {
    // The bounds 1:0 given to N below describe an array without elements. The C++ member still has
    // one element, whose 6 shows whether anything was stored there.
    struct Z {
        int32_t i;
        int32_t none[1];
    } z{5, {6}};
    // Without a subscript the path is valid but has no room, so its value is one too many (18).
    // With a subscript, 1 lies outside the bounds 1:0 and the reference itself is bad (19).
    const char *const inputs[] = {"Z%N = 1", "Z%N(1) = 1"};
    const int32_t statuses[] = {18, 19};
    for (int n = 0; n < 2; ++n) {
        Input in(std::string("&G ") + inputs[n] + " /\n");
        kit::Group g("G");
        g.derived("Z", &z, sizeof z).ref("I", tc_int4, &z.i).array("N", tc_int4, z.none, {{1, 0, 4}}).end_type().end();
        EXPECT_EQ(read(standard | iostat, g), statuses[n]) << inputs[n];
        EXPECT_EQ(z.none[0], 6) << inputs[n];
    }
    // In the whole object's order it has no place: a second value is too many.
    Input in("&G Z = 1, 2 /\n");
    kit::Group g("G");
    g.derived("Z", &z, sizeof z).ref("I", tc_int4, &z.i).array("N", tc_int4, z.none, {{1, 0, 4}}).end_type().end();
    EXPECT_EQ(read(standard | iostat, g), 18);
    EXPECT_EQ(z.i, 1);
    EXPECT_EQ(z.none[0], 6);
}

TEST(NamelistReadDerived, TheF77rtlFormIsOneCharacterItem) {
    struct Case {
        const char *text;
        int32_t status;
        std::string t;
    } const cases[] = {
        {" &G T = 'abcd' /\n", 0, "abcd        "},
        {" &G T%I = 1 /\n", 17, std::string(12, 'x')},
        {" &G T.I = 1 /\n", 17, std::string(12, 'x')},
    };
    for (const Case &c : cases) {
        // The second argument opens the unit without the standard option, and the read below
        // leaves that flag out too, which selects the f77rtl form.
        Input in(c.text, 0);
        char t[12];
        // Filling with 'x' tells a store from no store: 'abcd' must come back padded with eight
        // blanks, while the rejected paths must leave twelve x's.
        memset(t, 'x', sizeof t);
        kit::Group g("G");
        g.chars("T", t, sizeof t).end();
        EXPECT_EQ(read(iostat, g), c.status) << c.text;
        EXPECT_EQ(std::string(t, sizeof t), c.t) << c.text;
    }
}

// A type nested 120 levels: D holds N, which holds N, ... the innermost
// holds I; all at one address.
TEST(NamelistReadDerived, APathDeeperThanTheStacksFirstSize) {
    constexpr int depth = 120;
    int32_t x = 0;
    const auto group = [&](kit::Group &g) {
        g.derived("D", &x, 4);
        for (int k = 1; k < depth; ++k) g.derived("N", &x, 4);
        g.ref("I", tc_int4, &x);
        for (int k = 0; k < depth; ++k) g.end_type();
        g.end();
    };
    std::string path = "D";
    for (int k = 1; k < depth; ++k) path += "%N";
    // Three ways to reach the same integer: the full path to I, the whole outermost object, and
    // the innermost N as a whole. The last two leave the walk to descend through the remaining
    // levels by itself.
    for (const auto &[input, value] : {std::pair{path + "%I = 5", 5}, std::pair{std::string("D = 6"), 6},
                                       std::pair{path + " = 7", 7}}) {
        // x carries over between the turns, so the values 5, 6 and 7 differ to show that each read
        // stored its own.
        Input in("&G " + input + " /\n");
        kit::Group g("G");
        group(g);
        EXPECT_EQ(read(standard, g), 0) << input.substr(0, 12);
        EXPECT_EQ(x, value);
    }
    // An error deep in the path gives back the grown stack.
    Input in("&G " + path + "%Q = 1 /\n");
    kit::Group g("G");
    group(g);
    // Q is not a component of the innermost type, so the path fails after all the levels before it
    // have been entered.
    EXPECT_EQ(read(standard | iostat, g), 19);
}

}  // namespace

namespace {

// Gives the bit pattern of the correctly rounded value, worked out by the test kit's own decimal
// conversion and not by the reader under test. For b32 the caller keeps the low 32 bits.
uint64_t nearest(kit::Binary b, const char *text) {
    return kit::binary_of_decimal(b, text, kit::Round::nearest_even).low;
}

// A repeat count going on to components of other types gives each the
// value read for its own type.
TEST(NamelistReadDerived, ARepeatedValueIsReadForEachComponentsType) {
    struct M {
        int32_t i;
        double x;
        float y;
    };
    // The same text is converted anew for each target: "3*2.5" stores 2 in the integer and 2.5 in
    // both reals. "3*" is three nulls and changes nothing, and "1, 2*'a'" keeps the 1 stored
    // before the character value fails.
    struct Case {
        const char *values;
        int32_t status;
        int32_t i;
        const char *x, *y;   // decimal texts, read by the oracle; null: unchanged
    } const cases[] = {
        {"3*2.5", 0, 2, "2.5", "2.5"},
        {"2*7, 1.5", 0, 7, "7", "1.5"},
        {"1, 2*0.1", 0, 1, "0.1", "0.1"},
        {"3*", 0, 9, nullptr, nullptr},
        {"2*'a'", 64, 9, nullptr, nullptr},
        {"1, 2*'a'", 64, 1, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        Input in(std::string("&G M = ") + c.values + " /\n");
        // The -1 in both reals matches the "-1" that stands in below for a null expectation, so
        // unchanged components go through the same comparison.
        M m{9, -1.0, -1.0f};
        kit::Group g("G");
        g.derived("M", &m, sizeof m)
            .ref("I", tc_int4, &m.i)
            .ref("X", tc_real8, &m.x)
            .ref("Y", tc_real4, &m.y)
            .end_type()
            .end();
        EXPECT_EQ(read(standard | iostat, g), c.status) << c.values;
        EXPECT_EQ(m.i, c.i) << c.values;
        uint64_t xb;
        uint32_t yb;
        // Bits are compared, not values, so even an error in the last place fails. 0.1 has
        // different nearest values in the two formats, which would show a double that was first
        // rounded to single precision.
        memcpy(&xb, &m.x, 8);
        memcpy(&yb, &m.y, 4);
        EXPECT_EQ(xb, nearest(kit::Binary::b64, c.x != nullptr ? c.x : "-1")) << c.values;
        EXPECT_EQ(yb, static_cast<uint32_t>(nearest(kit::Binary::b32, c.y != nullptr ? c.y : "-1"))) << c.values;
    }
}

}  // namespace
