// Namelist WRITE on internal files: the objects follow each other in the
// file's elements; a value that does not fit the rest of an element moves
// to the next one with what was written since the last separator, a long
// prefix moves on in pieces that end with '%', and a file too short for the
// group keeps what fitted.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "kestle/types/items.h"
#include "tests/listnml/nml_unit.h"

namespace {

namespace cf = kestle::cf;
using nml_test::standard;

// Joined to the flags of the statements that are meant to fail, so that their status comes back as
// a value to compare.
constexpr uint64_t iostat = cf::err_handled;

using nml_test::blanks;
using nml_test::padded;
// The elements of an internal file lie side by side without line ends, so the texts are filled to
// len and joined directly: two texts with len 24 give 48 characters, the second starting at offset
// 24.
std::string records(std::initializer_list<std::string> texts, size_t len) {
    std::string all;
    for (const std::string &t : texts) all += padded(t, len);
    return all;
}

// The equal neighbours 1, 1 come out as " 2*1" and the 2 as a full field of 12 columns.
const int32_t n3[3] = {1, 1, 2};
// No two neighbours are equal, so no repeat factor shortens the text and each value takes its 12
// columns.
const int32_t i3[3] = {1, 2, 3};
const float half = 0.5f;
// Taken as three strings of 3 characters (abc, abc, def) or as one of 9, depending on the length
// the case passes.
const char strings[] = "abcabcdef";
const float pair[2] = {1.0f, -2.5f};

// Leaves the item list open: the caller has to add end() before the statement runs. The triple {1,
// 3, 4} is lower bound, upper bound and distance between elements in bytes.
void example(kit::Group &g) { g.array("N", tc_int4, n3, {{1, 3, 4}}).ref("X", tc_real4, &half); }

// The objects function adds items without end(), which the test appends. If delim and decimal are
// both null, the statement runs without a key list.
struct Case {
    const char *what;
    uint64_t flags;
    int64_t len;          // the element length
    int64_t elements;     // 0: a scalar
    std::function<void(kit::Group &)> objects;
    int32_t status;
    std::string file;     // all elements; the file starts as all 'x'
    const char *delim = nullptr;
    const char *decimal = nullptr;
    const char *group = "G";
};

// The expected texts follow from column counts. With elements of 30, "&G I=           1," takes 18
// columns; the next value and its comma need 13 more, 31 in all, so they open the second element.
// With a single element of 20, "&G N= 2*1," takes 10 and the next value 12, which leaves no place
// and gives 27. A string of 9 characters with its two quotes is 11 wide and fits no element of 10,
// hence 66 with "&G S=" kept.
const Case cases[] = {
    {"the example group: one element; those not reached keep their contents", standard, 80, 3, example, 0,
     padded("&G N= 2*1,           2,X=  0.5000000     /", 80) + std::string(160, 'x')},
    {"the f77rtl mode", 0, 80, 0, example, 0, padded("$G N= 2*1,           2,X=  0.5000000     $END", 80)},
    {"a value that does not fit moves on with its separator's text; none is split", standard, 30, 4,
     [](kit::Group &g) { g.array("I", tc_int4, i3, {{1, 3, 4}}).ref("X", tc_real4, &half); }, 0,
     records({"&G I=           1,", "           2,           3,", "X=  0.5000000     /"}, 30) + std::string(30, 'x')},
    {"a name moves on with its first value", standard, 24, 2,
     [](kit::Group &g) { g.ref("A", tc_int4, &i3[0]).ref("NM", tc_int4, &i3[1]); }, 0,
     records({"&G A=           1,", "NM=           2 /"}, 24)},
    {"DECIMAL='COMMA'", standard, 40, 2,
     [](kit::Group &g) { g.array("I", tc_int4, i3, {{1, 2, 4}}).ref("C", tc_complex4, pair); }, 0,
     records({"&G I=           1;           2;", "C= (1,000000;-2,500000) /"}, 40), nullptr, "COMMA"},
    {"a complex pair in one element", standard, 40, 2,
     [](kit::Group &g) { g.array("I", tc_int4, i3, {{1, 2, 4}}).ref("C", tc_complex4, pair); }, 0,
     records({"&G I=           1,           2,", "C= (1.000000,-2.500000) /"}, 40)},
    {"undelimited strings", standard, 40, 0, [](kit::Group &g) { g.array_len("S", tc_char, strings, 3, {{1, 3, 3}}); },
     0, padded("&G S= abcabcdef /", 40)},
    {"delimited strings", standard, 40, 0, [](kit::Group &g) { g.array_len("S", tc_char, strings, 3, {{1, 3, 3}}); },
     0, padded("&G S= 2*'abc', 'def' /", 40), "APOSTROPHE"},
    {"a file too short for the group: what fits, then 27", standard | iostat, 20, 0, example, 27,
     padded("&G N= 2*1,", 20)},
    {"a value longer than an element: 66, nothing past the file", standard | iostat, 10, 3,
     [](kit::Group &g) { g.array_len("S", tc_char, strings, 9, {{1, 1, 9}}); }, 66, records({"&G S="}, 10) +
     std::string(20, 'x'), "QUOTE"},
    {"a group name longer than an element: 66", standard | iostat, 4, 3, example, 66, blanks(4) + std::string(8, 'x'),
     nullptr, nullptr, "GROUP"},
};

TEST(NamelistWriteInternal, RecordsOfAGroup) {
    for (const Case &c : cases) {
        // A scalar has 0 elements but still holds one record, so it counts as one here.
        const auto total = static_cast<size_t>(c.len * (c.elements > 0 ? c.elements : 1));
        // The file lies inside a larger buffer: nothing is written past it.
        std::string buffer(total + 16, 'x');
        // The string must not be resized or reassigned from here on, because the statement writes
        // through this pointer.
        char *const file = buffer.data();
        kit::Group g = kit::Group::internal(file, c.len, c.elements, c.group);
        c.objects(g);
        g.end();
        kit::TransferKeys keys;
        if (c.delim != nullptr) keys.delim(c.delim);
        if (c.decimal != nullptr) keys.decimal(c.decimal);
        kit::IoBlock blk;
        // Cases without specifiers go through the call that takes no keys, so the table covers
        // both forms of the statement.
        const int32_t status = c.delim != nullptr || c.decimal != nullptr
                                   ? nml_test::write_internal(blk, c.flags, g, keys)
                                   : nml_test::write_internal(blk, c.flags, g);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(buffer.substr(0, total), c.file) << c.what;
        EXPECT_EQ(buffer.substr(total), std::string(16, 'x')) << c.what;
        // The unit has to be let go after failures as well as after successes.
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.what;
    }
}

// A derived-type array with long names: the group fills five elements of
// 80 characters, and a prefix that does not fit the rest of an element goes
// on in the next one after one of its '%'.
struct In {
    int32_t v[2];
};
// The array's stride is sizeof(P), which steps over both the nested v and k.
struct P {
    In in;
    int32_t k;
};
// The second and third v hold equal pairs and so give 2*4 and 2*7, while the first stays two
// fields. For k, -1 is written as T and 0 as F.
const P ps[3] = {{{{1, 2}}, -1}, {{{4, 4}}, 0}, {{{7, 7}}, -1}};

// Needs five elements to hold the whole group; with fewer, the statement ends with 27. The list is
// closed here, so callers must not add end().
kit::Group long_names(char *file, int64_t elements) {
    kit::Group g = kit::Group::internal(file, 80, elements, "GROUP");
    // Component addresses are those of ps[0] only; the values of ps[1] and ps[2] are reached by
    // adding the stride. The inner type must be closed before K, or K would be named as its
    // component.
    g.derived_array("AVERYLONGOUTERNAMEOFANOBJECT", ps, sizeof(P), {{1, 3, sizeof(P)}})
        .derived("ANINNERCOMPONENTNAMETHATISLONG", &ps[0].in, sizeof(In))
        .array("VALUE", tc_int4, ps[0].in.v, {{1, 2, 4}})
        .end_type()
        .ref("K", tc_log4b, &ps[0].k)
        .end_type()
        .end();
    return g;
}

// In the fourth record "AVERYLONGOUTERNAMEOFANOBJECT(2)%K= F," takes 37 columns and the next outer
// prefix 32, which makes 69; the inner prefix of 31 no longer fits, so the break falls after the
// '%'. The fifth record is filled to its last column: 78 for the objects and 2 for " /".
const std::string five_records[] = {
    "&GROUP AVERYLONGOUTERNAMEOFANOBJECT(1)%ANINNERCOMPONENTNAMETHATISLONG%VALUE=",
    "           1,           2,AVERYLONGOUTERNAMEOFANOBJECT(1)%K= T,",
    "AVERYLONGOUTERNAMEOFANOBJECT(2)%ANINNERCOMPONENTNAMETHATISLONG%VALUE= 2*4,",
    "AVERYLONGOUTERNAMEOFANOBJECT(2)%K= F,AVERYLONGOUTERNAMEOFANOBJECT(3)%",
    "ANINNERCOMPONENTNAMETHATISLONG%VALUE= 2*7,AVERYLONGOUTERNAMEOFANOBJECT(3)%K= T /",
};

TEST(NamelistWriteInternal, ALongPrefixGoesOnAfterAPercentSign) {
    char file[5][80];
    memset(file, 'x', sizeof file);
    kit::IoBlock blk;
    EXPECT_EQ(nml_test::write_internal(blk, standard, long_names(file[0], 5)), 0);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(std::string(file[k], 80), padded(five_records[k], 80)) << k;
}

// One element fewer than the group needs: the first four records must be the same as in the
// complete file, since nothing is taken back when the fifth finds no place.
TEST(NamelistWriteInternal, AFileTooShortKeepsWhatFittedAndTellsWhy) {
    char file[4][80];
    memset(file, 'x', sizeof file);
    char msg[80];
    kit::TransferKeys keys;
    keys.iomsg(msg, sizeof msg);
    kit::IoBlock blk;
    EXPECT_EQ(nml_test::write_internal(blk, iostat | standard, long_names(file[0], 4), keys), 27);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(std::string(file[k], 80), padded(five_records[k], 80)) << k;
    // There is no file name to report for an internal file, so the message carries a fixed text in
    // its place, and the rest of the variable is blank.
    EXPECT_EQ(std::string(msg, sizeof msg),
              padded("too many records in I/O statement, unit -5, file Internal NML Write", sizeof msg));
}

// The 24 characters have no second record to move to. "&G N= 2*1,           2," takes 23 of them,
// so X fails with 27 and the last column is filled with a blank.
TEST(NamelistWriteInternal, AnEncodeBufferIsOneRecord) {
    char buffer[24];
    memset(buffer, 'x', sizeof buffer);
    char msg[60];
    kit::Group g = kit::Group::encode(buffer, sizeof buffer, "G");
    example(g);
    g.end();
    kit::TransferKeys keys;
    keys.iomsg(msg, sizeof msg);
    kit::IoBlock blk;
    EXPECT_EQ(nml_test::write_internal(blk, iostat | standard, g, keys), 27);
    EXPECT_EQ(std::string(buffer, sizeof buffer), padded("&G N= 2*1,           2,", sizeof buffer));
    // The text differs from that of an ordinary internal file in its last words, which tell the
    // two kinds of statement apart.
    EXPECT_EQ(std::string(msg, sizeof msg), padded("too many records in I/O statement, unit -5, file NML ENCODE", sizeof msg));
}

}  // namespace
