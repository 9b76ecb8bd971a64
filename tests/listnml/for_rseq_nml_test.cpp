// Namelist READ on external units: finding the group among others, names
// in either case, the f77rtl column rules and markers, strings, repeat
// counts and null values, scalars and array walks, subscripts and
// substrings, complex and logical values, DECIMAL='COMMA', bytes above
// 0x7F, and the end of the input before the group's end.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kestle/types/items.h"
#include "tests/kit/exact_oracle.h"
#include "tests/listnml/nml_read.h"

namespace {

using nml_read::exact_case;
using nml_read::Input;
using nml_read::iostat;
using nml_read::read;
using nml_read::standard;
namespace cf = kestle::cf;

// Feeds literal records to a namelist READ and compares the returned status and the variables with
// what each case expects. A test sets up its input, lists its variables by name and address in a
// kit::Group closed by end(), and hands flags and group to a read call, which stores straight into
// those variables. They start from known values, so one that must stay untouched shows it. Where a
// failure is expected, a handler flag makes it come back as a number: -1 at the end of the file,
// positive for an error. Bit helpers compare reals exactly with a decimal oracle.
uint64_t bits_of(double d) {
    uint64_t b;
    // Copying the bytes gives the representation without reading a double through an integer
    // pointer, which the aliasing rules forbid.
    memcpy(&b, &d, 8);
    return b;
}
uint32_t bits_of(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
}
// The expected bits come from the kit's decimal conversion, rounded to nearest even, and not from
// a compiler's literal. The result sits in the low word, which is narrowed here to the 32 bits of
// a single.
uint32_t nearest32(const char *text) {
    return static_cast<uint32_t>(kit::binary_of_decimal(kit::Binary::b32, text, kit::Round::nearest_even).low);
}
uint64_t nearest64(const char *text) {
    return kit::binary_of_decimal(kit::Binary::b64, text, kit::Round::nearest_even).low;
}

// The group name and the item name are both subject to the case rule: the descriptor says A while
// a record may say a. With exact_case the group &grp is not GRP, so the search runs to the end of
// the file and gives -1.
TEST(NamelistRead, TheGroupIsFoundAmongOthersByItsNameInEitherCase) {
    struct Case {
        const char *what;
        const char *text;
        const char *group;
        uint64_t flags;
        int32_t status;
        int32_t a;
    } const cases[] = {
        {"another group first", "&OTHER X=1 /\n&GRP A=2 /\n", "GRP", standard, 0, 2},
        {"names in lower case", "&grp a=3 /\n", "GRP", standard, 0, 3},
        {"mixed case in the descriptor", "&GRP A=4 /\n", "gRp", standard, 0, 4},
        {"a group split over records", "&OTHER\n X=1\n /\n\n&GRP\n A = 5\n/\n", "GRP", standard, 0, 5},
        {"exact names: the group is not there", "&grp a=3 /\n", "GRP", standard | exact_case | iostat, -1, 0},
        {"exact names match as written", "&GRP A=6 /\n", "GRP", standard | exact_case, 0, 6},
    };
    for (const Case &c : cases) {
        Input in(c.text);
        // Starting at 0 lets the -1 case prove that nothing was assigned.
        int32_t a = 0;
        kit::Group g(c.group);
        g.ref("A", tc_int4, &a).end();
        EXPECT_EQ(read(c.flags, g), c.status) << c.what;
        EXPECT_EQ(a, c.a) << c.what;
    }
}

// Flags of 0 select the f77rtl rules, and the same texts under standard show the contrast. In the
// record "BB=6" the first B stands in column 1 and is dropped, which leaves B=6. Under standard
// the whole name BB is read, is not in the group and gives 19, while A keeps the 5 stored before
// it.
TEST(NamelistRead, TheF77rtlRulesReadNoColumn1AfterTheFirstRecord) {
    struct Case {
        const char *what;
        const char *text;
        uint64_t flags;
        int32_t status;
        int32_t a, b;
    } const cases[] = {
        {"& in column 1 is passed over, in column 2 found", "&G A=1 /\n &G A=2 /\n", 0, 0, 2, 0},
        {"standard semantics find both", "&G A=1 /\n &G A=2 /\n", standard, 0, 1, 0},
        {"a marker in column 3 skips its record", "  &G A=1 /\n &G A=2 /\n", 0, 0, 2, 0},
        {"$ markers and $END", " $G A=3 $END\n", 0, 0, 3, 0},
        {"$ and $end in the dialect's lower case", " $g\n a=4\n $end\n", 0, 0, 4, 0},
        {"column 1 of a later record is not read", " &G\n A=5\nBB=6 /\n", 0, 0, 5, 6},
        {"standard semantics read column 1", " &G\n A=5\nBB=6 /\n", standard | iostat, 19, 5, 0},
    };
    for (const Case &c : cases) {
        // The input gets the same flags as the read, so that both follow one set of column rules.
        Input in(c.text, c.flags);
        int32_t a = 0, b = 0;
        kit::Group g("G");
        g.ref("A", tc_int4, &a).ref("B", tc_int4, &b).end();
        EXPECT_EQ(read(c.flags, g), c.status) << c.what;
        EXPECT_EQ(a, c.a) << c.what;
        EXPECT_EQ(b, c.b) << c.what;
    }
}

// S has 9 characters and starts as abcdefghi, so each case shows which positions were written. A
// short value is padded with blanks only within its target: S(:2) = 'x' gives "x " and leaves
// position 3 on. A long value is cut: S(8:) = 'xyz' has room for positions 8 and 9 and takes "xy".
// In the failing cases S keeps its old contents.
TEST(NamelistRead, CharacterValues) {
    struct Case {
        const char *what;
        const char *text;
        int32_t status;
        std::string s;
    } const cases[] = {
        {"a doubled apostrophe", "&G S = 'it''s' /\n", 0, "it's     "},
        {"quotation marks", "&G S = \"say \"\"hi\"\"\" /\n", 0, "say \"hi\" "},
        {"a string across records adds nothing", "&G S = 'abc\ndef' /\n", 0, "abcdef   "},
        {"longer than the object: the leftmost characters", "&G S = 'abcdefghijkl' /\n", 0, "abcdefghi"},
        {"undelimited", "&G S = hello /\n", 0, "hello    "},
        {"undelimited, then the next name", "&G S = hello N = 2 /\n", 0, "hello    "},
        {"a substring", "&G S(2:4) = 'xyz' /\n", 0, "axyzefghi"},
        {"a substring to the end", "&G S(8:) = 'xyz' /\n", 0, "abcdefgxy"},
        {"a substring from the start", "&G S(:2) = 'x' /\n", 0, "x cdefghi"},
        {"a substring ending its record", "&G S(2:4)\n = 'xyz' /\n", 0, "axyzefghi"},
        {"a substring from 0", "&G S(0:3) = 'x' /\n", 17, "abcdefghi"},
        {"a substring past the end", "&G S(2:10) = 'x' /\n", 19, "abcdefghi"},
        {"a number for a character object is text", "&G S = 12 /\n", 0, "12       "},
        {"a repeat count for a scalar", "&G S = 2*'x' /\n", 18, "abcdefghi"},
        {"a string open at the end of the file", "&G S = 'abc\n", -1, "abcdefghi"},
        {"a string for a number", "&G N = 'x' /\n", 64, "abcdefghi"},
    };
    for (const Case &c : cases) {
        Input in(c.text);
        // The array has no terminating zero, so it is filled by memcpy and compared with an
        // explicit length of 9.
        char s[9];
        memcpy(s, "abcdefghi", 9);
        int32_t n = 0;
        kit::Group g("G");
        g.chars("S", s, 9).ref("N", tc_int4, &n).end();
        EXPECT_EQ(read(standard | iostat, g), c.status) << c.what;
        EXPECT_EQ(std::string(s, 9), c.s) << c.what;
    }
}

TEST(NamelistRead, ABytesAbove0x7FIsData) {
    // The literal is split after \xff because b is a hexadecimal digit and would otherwise be
    // taken into the escape.
    Input in(std::string("&G S = 'a\xff" "b' /\n"));
    // Filling with x makes the padding visible: three bytes are read, and the fourth position must
    // become a blank.
    char s[4] = {'x', 'x', 'x', 'x'};
    kit::Group g("G");
    g.chars("S", s, 4).end();
    ASSERT_EQ(read(standard, g), 0);
    EXPECT_EQ(std::string(s, 4), std::string("a\xff" "b "));
}

// A null value leaves its element as it was, here 0, but still uses up a position. So "3* 4" is
// three nulls and then 4 in the fourth element, and "2*, 4" puts 4 in the third. A record end
// beside one comma adds no null ("1\n, 2" gives 1, 2), but two commas around it do ("1,\n, 3").
// With "6*7" the five elements are filled before the sixth value gives 18. The slash inside the
// comment does not end the group.
TEST(NamelistRead, RepeatsAndNullsOnAnArray) {
    struct Case {
        const char *values;
        int32_t status;
        std::vector<int32_t> a;
    } const cases[] = {
        {"3*7", 0, {7, 7, 7, 0, 0}},
        {"5*7", 0, {7, 7, 7, 7, 7}},
        {"6*7", 18, {7, 7, 7, 7, 7}},
        {"1, , 3", 0, {1, 0, 3, 0, 0}},
        {", 2", 0, {0, 2, 0, 0, 0}},
        {"1,,,4", 0, {1, 0, 0, 4, 0}},
        {"3* 4", 0, {0, 0, 0, 4, 0}},
        {"2*, 4", 0, {0, 0, 4, 0, 0}},
        {"1,\n, 3", 0, {1, 0, 3, 0, 0}},
        {"1\n, 2", 0, {1, 2, 0, 0, 0}},
        {"1 2 3 4 5", 0, {1, 2, 3, 4, 5}},
        {"1 2 3 4 5 6", 18, {1, 2, 3, 4, 5}},
        {"1, 2 ! a comment / 3\n 3", 0, {1, 2, 3, 0, 0}},
        {"2.9, -2.9, 1e3", 0, {2, -2, 1000, 0, 0}},
        {"T, F", 0, {-1, 0, 0, 0, 0}},
        {"-3*7", 17, {0, 0, 0, 0, 0}},
        {"0*5", 17, {0, 0, 0, 0, 0}},
        {"0* 5", 17, {0, 0, 0, 0, 0}},
        {"2*3*4", 17, {0, 0, 0, 0, 0}},
        {"1 x", 19, {1, 0, 0, 0, 0}},   // a name not in the group
        {"1.5.", 17, {0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        Input in(std::string("&G A = ") + c.values + " /\n");
        int32_t a[5] = {0, 0, 0, 0, 0};
        kit::Group g("G");
        // The triple gives lower bound 1, five elements and a distance of 4 bytes between them.
        g.array("A", tc_int4, a, {{1, 5, 4}}).end();
        EXPECT_EQ(read(standard | cf::err_handled, g), c.status) << c.values;
        EXPECT_EQ(std::vector<int32_t>(a, a + 5), c.a) << c.values;
    }
}

// A single subscript is a starting point: A(9) = 1, 2, 3 stores 1 and 2 in the last two elements
// and then fails with 18. A section limits the walk and sets its order: A(10:1:-3) visits 10, 7,
// 4, 1. An upper bound past the array is accepted until a value would go there, so A(1:20) takes
// ten values and rejects the eleventh. The subscript 4294967297 is 2**32 + 1; cut to 32 bits it
// would be 1 and hit the first element, so 19 shows that it is compared in full.
TEST(NamelistRead, ScalarsTakeOneValueAndArrayWalks) {
    struct Case {
        const char *text;
        int32_t status;
        int32_t x;
        std::vector<int32_t> a;
    } const cases[] = {
        {"X = 5", 0, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"X = 1*5", 18, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"X = 5, 6", 18, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"X = 5,, A = 1", 18, 5, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"X = 5, A = 1", 0, 5, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(4) = 1, 2, 3", 0, 0, {0, 0, 0, 1, 2, 3, 0, 0, 0, 0}},
        {"A(9) = 1, 2, 3", 18, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
        {"A(4:5) = 1, 2", 0, 0, {0, 0, 0, 1, 2, 0, 0, 0, 0, 0}},
        {"A(4:5) = 1, 2, 3", 18, 0, {0, 0, 0, 1, 2, 0, 0, 0, 0, 0}},
        {"A(2:10:4) = 3*9", 0, 0, {0, 9, 0, 0, 0, 9, 0, 0, 0, 9}},
        {"A(10:1:-3) = 1, 2, 3, 4", 0, 0, {4, 0, 0, 3, 0, 0, 2, 0, 0, 1}},
        {"A(1:20) = 10*1", 0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"A(1:20) = 11*1", 18, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"A(0) = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(11) = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(3,1) = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(4294967297) = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(99999999999999999999) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(5:2) = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(1:10:0) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(1:10:) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(,) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(1 2) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(--1) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A(1:2:3:4) = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"A( 3 ) = 1", 0, 0, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"A(3)\n = 1", 0, 0, {0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"A(2:3)\n = 1, 2", 0, 0, {0, 1, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"X(1:2) = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"X%Y = 1", 17, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Q = 1", 19, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"X = 1 = 2", 17, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    std::string subscripts32 = "A(";
    // The first subscript has no comma before it. The list stays open here, and the closing
    // parenthesis is added with the value.
    for (int i = 0; i < 32; ++i) subscripts32 += i == 0 ? "1" : ",1";
    for (const Case &c : cases) {
        Input in(std::string("&G ") + c.text + " /\n");
        int32_t x = 0, a[10] = {};
        kit::Group g("G");
        g.ref("X", tc_int4, &x).array("A", tc_int4, a, {{1, 10, 4}}).end();
        EXPECT_EQ(read(standard | cf::err_handled, g), c.status) << c.text;
        EXPECT_EQ(x, c.x) << c.text;
        EXPECT_EQ(std::vector<int32_t>(a, a + 10), c.a) << c.text;
    }
    Input in("&G " + subscripts32 + ") = 1 /\n");
    int32_t a[10] = {};
    kit::Group g("G");
    g.array("A", tc_int4, a, {{1, 10, 4}}).end();
    // A list this long is reported as a syntax error, 17, unlike A(3,1), where a wrong number of
    // subscripts gives 19.
    EXPECT_EQ(read(standard | cf::err_handled, g), 17) << "32 subscripts";
}

TEST(NamelistRead, AWalkThroughTwoDimensionsInColumnMajorOrder) {
    // B(2,3): B(2,1) = 1, 2, 3 fills B(2,1), B(1,2), B(2,2); B(1:2,3) = 7, 8 the last column.
    Input in("&G B(2,1) = 1, 2, 3\n B(1:2,3) = 7, 8 /\n");
    int32_t b[6] = {};
    kit::Group g("G");
    // The second dimension steps by 8 bytes, one column of two elements, so B(i,j) is b[(i-1) +
    // 2*(j-1)]. B(2,1) is b[1], and the walk goes on into b[2] and b[3]; column 3 is b[4] and
    // b[5]. Nothing writes b[0].
    g.array("B", tc_int4, b, {{1, 2, 4}, {1, 3, 8}}).end();
    ASSERT_EQ(read(standard, g), 0);
    EXPECT_EQ(std::vector<int32_t>(b, b + 6), (std::vector<int32_t>{0, 1, 2, 3, 7, 8}));
}

// A plain real given for a complex element becomes its real part with a zero imaginary part, and
// the repeat count runs over complex elements, not over their halves: 2*1.5 fills c with 1.5, 0,
// 1.5, 0. The pair for W is split over two records after its comma.
TEST(NamelistRead, ComplexLogicalAndRealValues) {
    Input in("&G C = 2*1.5, Z = (1.0, 2.0), W = (3.25,\n -4.5), L1 = .true., L2 = T, L3 = .False.,\n"
             " X = .5, D = 0.1, R = -3.4028235e38, L4 = T /\n");
    // The 9s in c make a written zero imaginary part differ from one that was left alone.
    float c[4] = {9, 9, 9, 9}, z[2] = {}, x = 0, r = 0;
    double w[2] = {}, d = 0;
    // L3 starts nonzero because .False. has to be seen storing 0. The others start at 0 and are
    // tested only for being nonzero, which leaves the bit pattern of true open.
    int32_t l1 = 0, l2 = 0, l3 = 7, l4 = 0;
    kit::Group g("G");
    g.array("C", tc_complex4, c, {{1, 2, 8}})
        .ref("Z", tc_complex4, z)
        .ref("W", tc_complex8, w)
        .ref("L1", tc_log4b, &l1)
        .ref("L2", tc_log4b, &l2)
        .ref("L3", tc_log4b, &l3)
        .ref("X", tc_real4, &x)
        .ref("D", tc_real8, &d)
        .ref("R", tc_real4, &r)
        .ref("L4", tc_log4b, &l4)
        .end();
    ASSERT_EQ(read(standard, g), 0);
    EXPECT_EQ(std::vector<float>(c, c + 4), (std::vector<float>{1.5f, 0.0f, 1.5f, 0.0f}));
    EXPECT_EQ(z[0], 1.0f);
    EXPECT_EQ(z[1], 2.0f);
    EXPECT_EQ(w[0], 3.25);
    EXPECT_EQ(w[1], -4.5);
    EXPECT_NE(l1, 0);
    EXPECT_NE(l2, 0);
    EXPECT_EQ(l3, 0);
    EXPECT_NE(l4, 0);
    EXPECT_EQ(bits_of(x), nearest32(".5"));
    EXPECT_EQ(bits_of(d), nearest64("0.1"));
    // This decimal lies slightly beyond the largest finite single in magnitude but rounds to it,
    // so the read must not report an overflow or store infinity.
    EXPECT_EQ(bits_of(r), nearest32("-3.4028235e38"));
}

// The cases are a missing comma, a null between the parts, no closing parenthesis, a part that is
// not a number, and a doubled opening parenthesis. Each is a syntax error, 17, and not an unknown
// name, even where a letter appears.
TEST(NamelistRead, MalformedComplexValues) {
    const char *const values[] = {"(1.0 2.0)", "(1.0,,2.0)", "(1.0, 2.0", "(1.0, x)", "((1.0, 2.0)"};
    for (const char *v : values) {
        Input in(std::string("&G Z = ") + v + " /\n");
        float z[2] = {};
        kit::Group g("G");
        g.ref("Z", tc_complex4, z).end();
        EXPECT_EQ(read(standard | cf::err_handled, g), 17) << v;
    }
}

// With the comma as the decimal symbol, the semicolon separates values, also between the two parts
// of a complex value. Thus 1,5 is the one value 1.5, where the default mode would see two values
// for a scalar and fail.
TEST(NamelistRead, TheDecimalComma) {
    Input in("&G X = 1,5; Y = 2; C = (0,25; -1,5) /\n");
    double x = 0, y = 0;
    float c[2] = {};
    kit::Group g("G");
    g.ref("X", tc_real8, &x).ref("Y", tc_real8, &y).ref("C", tc_complex4, c).end();
    kit::TransferKeys keys;
    // The mode is given with the READ statement through its keys, not with the group.
    keys.decimal("COMMA");
    ASSERT_EQ(read(standard, g, keys), 0);
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(y, 2.0);
    EXPECT_EQ(c[0], 0.25f);
    EXPECT_EQ(c[1], -1.5f);
}

TEST(NamelistRead, WithoutItsEndTheGroupAssignsWhatItReadThenEndsTheFile) {
    Input in("&G A = 1\n B = 2\n");
    int32_t a = 0, b = 0;
    kit::Group g("G");
    g.ref("A", tc_int4, &a).ref("B", tc_int4, &b).end();
    // The missing slash is noticed only when the records run out. By then both values are stored,
    // and end_handled lets the condition come back as -1.
    EXPECT_EQ(read(standard | cf::end_handled, g), -1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(NamelistRead, TheNextReadStartsWithTheNextRecord) {
    // The rest of the end marker's record is not read; two groups in turn.
    Input in("&G A = 1 / &G A = 9 /\n&G A = 2 /\n");
    int32_t a = 0;
    kit::Group g("G");
    g.ref("A", tc_int4, &a).end();
    ASSERT_EQ(read(standard, g), 0);
    EXPECT_EQ(a, 1);
    // The 9 in the first record would show up here if the READ resumed just after the slash.
    ASSERT_EQ(read(standard, g), 0);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(read(standard | cf::end_handled, g), -1);
}

TEST(NamelistRead, LongValuesAndNames) {
    // A character value longer than the token buffer is read whole; a name
    // that long is no name of the group.
    const std::string text(5000, 'q');
    {
        // Object and value have the same length, so neither padding nor truncation can hide a lost
        // piece.
        Input in("&G S = '" + text + "' /\n");
        std::vector<char> s(5000, ' ');
        kit::Group g("G");
        g.chars("S", s.data(), 5000).end();
        ASSERT_EQ(read(standard, g), 0);
        EXPECT_EQ(std::string(s.data(), 5000), text);
    }
    {
        // A logical value followed by a long run of blanks is still a value.
        Input in("&G L = T" + std::string(3000, ' ') + "\n N = 1 /\n");
        int32_t l = 0, n = 0;
        kit::Group g("G");
        g.ref("L", tc_log4b, &l).ref("N", tc_int4, &n).end();
        ASSERT_EQ(read(standard, g), 0);
        EXPECT_NE(l, 0);
        EXPECT_EQ(n, 1);
    }
    {
        // The overlong name gives 17, whereas a short name that is not in the group gives 19.
        Input in("&G " + text + " = 1 /\n");
        int32_t a = 0;
        kit::Group g("G");
        g.ref("A", tc_int4, &a).end();
        EXPECT_EQ(read(standard | cf::err_handled, g), 17);
    }
}

}  // namespace

namespace {

// Supplies two components whose names stand in the group only inside their parent's component
// list.
struct Pair {
    int32_t a;
    int32_t b;
};

TEST(NamelistReadDescriptor, ADerivedObjectsComponentListIsPassedOverInTheLookup) {
    Input in("&G N = 3 /\n");
    Pair t{1, 2};
    int32_t n = 0;
    kit::Group g("G");
    // The entries between derived() and end_type() belong to T. The search for N has to step over
    // them to reach the entry that follows, and T must keep its 1 and 2.
    g.derived("T", &t, sizeof t).ref("A", tc_int4, &t.a).ref("B", tc_int4, &t.b).end_type().ref("N", tc_int4, &n).end();
    ASSERT_EQ(read(standard, g), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(t.a, 1);
    EXPECT_EQ(t.b, 2);
}

TEST(NamelistReadDescriptor, ADecodeBufferIsOneRecordOfItsWholeLength) {
    char buffer[24];
    // The text is exactly 24 characters, 17 up to the slash and 7 blanks, and no terminating zero
    // is copied. The length passed with the buffer is what ends the record.
    memcpy(buffer, "&G N = 4, M = 5 /       ", 24);
    int32_t n = 0, m = 0;
    kit::Group g = kit::Group::encode(buffer, sizeof buffer, "G");
    g.ref("N", tc_int4, &n).ref("M", tc_int4, &m).end();
    ASSERT_EQ(nml_read::read_internal(standard, g), 0);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(m, 5);
}

TEST(NamelistReadDescriptor, AStreamUnitStartsAtItsPosition) {
    kit::TempDir dir;
    const std::string path = dir.file("s.nml");
    kit::write_file(path, "&G N = 1 /\n&G N = 2 /\n");
    // The unit is opened directly because this test needs stream access.
    lis_test::open_unit(nml_read::unit, path, {.stream = true, .options = standard});
    int32_t n = 0;
    kit::Group g("G");
    g.ref("N", tc_int4, &n).end();
    kit::TransferKeys keys;
    // Positions count from 1. The first record is 10 characters and a newline, so 12 is the
    // ampersand of the second group.
    keys.pos(12);
    ASSERT_EQ(read(standard, g, keys), 0);
    EXPECT_EQ(n, 2);
}

}  // namespace
