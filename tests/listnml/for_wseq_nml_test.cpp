// Namelist WRITE on external units, driven as compiled code drives it: the
// records of a group in both modes, repeat factors, the name column,
// character values under each DELIM, complex values, the decimal comma,
// records that end at the line width, derived-type objects and their
// prefixes, and the names-only query.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "kestle/records.h"
#include "kestle/types/items.h"
#include "tests/kit/temp_dir.h"
#include "tests/listnml/nml_unit.h"

namespace {

namespace cf = kestle::cf;
using nml_test::exact_case;
using nml_test::names_only;
using nml_test::standard;

constexpr int32_t unit = 10;
// With this flag the separators become blanks: the values 1 and 2 are written without a comma, and
// a blank also follows the last value of an object that has a successor.
constexpr uint64_t dialect_27 = cf::compat_dialect;

using nml_test::blanks;

// One statement on a fresh file: its status and what the file holds.
struct Outcome {
    int32_t status;
    std::string file;
};

// Opens the unit, runs one statement, writes out what the unit still buffers and only then reads
// the file. Within one directory each call is given a name of its own, so no case sees the records
// of another. Without keys the statement is called in its form without a specifier list.
Outcome run(const kit::TempDir &dir, const std::string &name, uint64_t flags, const kit::Group &g,
            const lis_test::Open &open, kit::TransferKeys *keys = nullptr) {
    const std::string path = dir.file(name);
    LUB *u = lis_test::open_unit(unit, path, open);
    kit::IoBlock blk;
    const int32_t status = keys != nullptr ? nml_test::write(blk, unit, flags, g, *keys)
                                           : nml_test::write(blk, unit, flags, g);
    // The last record may still be in the unit's buffer when the statement returns; without this
    // call the file could be read too early.
    for__write_output(u, nullptr, 0);
    return {status, kit::read_file(path)};
}

// The variables of the cases.
const int32_t n3[3] = {1, 1, 2};
const float half = 0.5f;
const int32_t sevens[5] = {7, 7, 7, 7, 7};
// Starting from its second element, runs + 1 also serves as the pair 1, 2, which has no equal
// neighbours.
const int32_t runs[5] = {1, 1, 2, 2, 2};
// These two compare equal as numbers but differ in their sign bit, so they must stay separate
// values.
const float zeros[2] = {-0.0f, 0.0f};
// The reverse of zeros: a NaN never compares equal to itself, yet the same bits are written as one
// value with 2*. Together the two arrays show that runs are found by bit pattern.
const uint32_t nans[2] = {0x7fc00001u, 0x7fc00001u};
const int32_t one = 1, two = 2;
// C++ has no array of size zero, so one element is declared and the bounds {1, 0, 4} make the
// array empty.
const int32_t empty_array[1] = {0};
// The length 5 is passed with it, so the blank before the terminating null belongs to the value.
const char its[] = "it's ";
const char strings[] = "abcabcdef";
// Two equal complex values, 8 bytes apart. A case that passes it as a scalar uses only the first
// two floats.
const float pair[4] = {1.0f, -2.5f, 1.0f, -2.5f};
const int32_t flags3[3] = {-1, -1, 0};

// Adds no end(), which the test does after the case's objects.
void example(kit::Group &g) { g.array("N", tc_int4, n3, {{1, 3, 4}}).ref("X", tc_real4, &half); }

// The flags serve twice, for the statement and as the options of the unit it writes to. Null delim
// and decimal mean that no specifier list is passed.
struct Case {
    const char *what;
    uint64_t flags;
    std::function<void(kit::Group &)> objects;
    std::string file;
    const char *delim = nullptr;
    const char *decimal = nullptr;
    const char *group = "G";
};

// Has to stay above cases: both are initialized at run time in the order of their definitions, and
// the table copies this text. A name of one character is padded to 8 columns before the '='. X is
// the last object, so its value ends in the field's own blanks and has no comma.
const std::string example_records = " N       = 2*1,           2,\n X       =  0.5000000    \n";

// Each expected text is the complete file, so trailing blanks and a missing last comma count too.
// Equal neighbours are joined under one factor: 1, 1, 2, 2, 2 gives " 2*1, 3*2", where the counted
// form takes only the columns it needs, while a single integer keeps its field of 12. The opening
// and closing lines depend on the mode: &G with / under standard, $G with $END under 0.
const Case cases[] = {
    {"the example group", standard, example, " &G\n" + example_records + " /\n"},
    {"the f77rtl mode: $ and $END", 0, example, " $G\n" + example_records + " $END\n"},
    {"the f77rtl mode, names as written", exact_case, [](kit::Group &g) { g.ref("n", tc_int4, &one); },
     " $g\n n       =           1\n $end\n", nullptr, nullptr, "g"},
    {"standard-semantics mode, names as written", standard | exact_case,
     [](kit::Group &g) { g.ref("xY", tc_int4, &one); }, " &g\n xY      =           1\n /\n", nullptr, nullptr, "g"},
    {"five equal values: one with its repeat factor", standard,
     [](kit::Group &g) { g.array("A", tc_int4, sevens, {{1, 5, 4}}); }, " &G\n A       = 5*7\n /\n"},
    {"two runs, one separator between them", standard,
     [](kit::Group &g) { g.array("A", tc_int4, runs, {{1, 5, 4}}); }, " &G\n A       = 2*1, 3*2\n /\n"},
    {"-0.0 and 0.0 are not merged; equal NaN bit patterns are", standard,
     [](kit::Group &g) { g.array("A", tc_real4, zeros, {{1, 2, 4}}).array("B", tc_real4, nans, {{1, 2, 4}}); },
     " &G\n A       =   0.000000    ,   0.000000    ,\n B       = 2*NaN\n /\n"},
    {"a run of logicals", standard, [](kit::Group &g) { g.array("L", tc_log4b, flags3, {{1, 3, 4}}); },
     " &G\n L       = 2*T, F\n /\n"},
    {"names of 8 and of 1 character", standard,
     [](kit::Group &g) { g.ref("ABCDEFGH", tc_int4, &one).ref("I", tc_int4, &two); },
     " &G\n ABCDEFGH" + blanks(8) + "=           1,\n I" + blanks(7) + "=           2\n /\n"},
    {"a group of a zero-size array only", standard,
     [](kit::Group &g) { g.array("Z", tc_int4, empty_array, {{1, 0, 4}}); }, " &G\n /\n"},
    {"a zero-size array between two objects leaves no line and no separator", standard,
     [](kit::Group &g) {
         // A and B are separated by one comma although Z stands between them: the empty object
         // must add neither a line nor a second separator.
         g.ref("A", tc_int4, &one).array("Z", tc_int4, empty_array, {{1, 0, 4}}).ref("B", tc_int4, &two);
     },
     " &G\n A       =           1,\n B       =           2\n /\n"},
    {"the f77rtl mode names a zero-size array", 0, [](kit::Group &g) { g.array("Z", tc_int4, empty_array, {{1, 0, 4}}); },
     " $G\n Z       =\n $END\n"},
    {"DELIM='APOSTROPHE' doubles the apostrophe", standard, [](kit::Group &g) { g.chars("S", its, 5); },
     " &G\n S       = 'it''s '\n /\n", "APOSTROPHE"},
    {"DELIM='QUOTE'", standard, [](kit::Group &g) { g.chars("S", its, 5); }, " &G\n S       = \"it's \"\n /\n",
     "QUOTE"},
    {"the f77rtl mode delimits by apostrophes whatever DELIM says", 0, [](kit::Group &g) { g.chars("S", its, 5); },
     " $G\n S       = 'it''s '\n $END\n", "QUOTE"},
    {"the unit's own DELIM is none", standard, [](kit::Group &g) { g.chars("S", its, 5); },
     " &G\n S       = it's \n /\n"},
    {"undelimited strings: no repeat factor, no separators", standard,
     [](kit::Group &g) { g.array_len("S", tc_char, strings, 3, {{1, 3, 3}}); }, " &G\n S       = abcabcdef\n /\n",
     "NONE"},
    {"delimited strings take repeat factors", standard,
     [](kit::Group &g) { g.array_len("S", tc_char, strings, 3, {{1, 3, 3}}); },
     " &G\n S       = 2*'abc', 'def'\n /\n", "APOSTROPHE"},
    {"a complex value", standard, [](kit::Group &g) { g.ref("C", tc_complex4, pair); },
     " &G\n C       = (1.000000,-2.500000)\n /\n"},
    {"equal complex values", standard, [](kit::Group &g) { g.array("C", tc_complex4, pair, {{1, 2, 8}}); },
     " &G\n C       = 2*(1.000000,-2.500000)\n /\n"},
    {"DECIMAL='COMMA': the comma in values, semicolons between them", standard,
     [](kit::Group &g) { g.array("N", tc_int4, runs + 1, {{1, 2, 4}}).ref("X", tc_real4, &half).ref("C", tc_complex4, pair); },
     " &G\n N       =           1;           2;\n X       =  0,5000000    ;\n C       = (1,000000;-2,500000)\n /\n",
     nullptr, "COMMA"},
    {"control_flags bit 27: blanks between values and objects", standard | dialect_27,
     [](kit::Group &g) { g.array("N", tc_int4, runs + 1, {{1, 2, 4}}).ref("X", tc_real4, &half); },
     " &G\n N       =           1            2 \n X       =  0.5000000    \n /\n"},
    {"the query writes names only", standard | names_only, example, " &G\n N,\n X\n /\n"},
};

TEST(NamelistWrite, RecordsOfAGroup) {
    kit::TempDir dir;
    int k = 0;
    for (const Case &c : cases) {
        kit::Group g(c.group);
        c.objects(g);
        g.end();
        kit::TransferKeys keys;
        if (c.delim != nullptr) keys.delim(c.delim);
        if (c.decimal != nullptr) keys.decimal(c.decimal);
        // A case that sets either specifier passes the list; the others run the statement without
        // one.
        const bool with_keys = c.delim != nullptr || c.decimal != nullptr;
        // The unit carries the statement's compile-time options, as a default open stamps them.
        const Outcome o = run(dir, std::to_string(k++), c.flags, g, {.options = c.flags}, with_keys ? &keys : nullptr);
        EXPECT_EQ(o.status, 0) << c.what;
        EXPECT_EQ(o.file, c.file) << c.what;
    }
}

TEST(NamelistWrite, RecordsEndAtTheLineWidth) {
    kit::TempDir dir;
    int32_t thousands[12];
    // All values differ, so no repeat factor shortens the records, and their digits grow from one
    // to five.
    for (int32_t i = 0; i < 12; ++i) thousands[i] = 1000 * i;
    {
        kit::Group g("G");
        g.array("LONGNAME", tc_int4, thousands, {{1, 12, 4}}).end();
        // 80 columns: the record ends before a field that would pass them.
        EXPECT_EQ(run(dir, "w", standard, g, {.options = standard}).file,
                  " &G\n LONGNAME        =           0,        1000,        2000,        3000,\n"
                  "         4000,        5000,        6000,        7000,        8000,        9000,\n"
                  "        10000,       11000\n /\n");
    }
    {
        // Compact numeric fields (control_flags bit 39): a blank and the digits.
        const uint64_t compact = kit::flags({standard, cf::unit_option_39});
        kit::Group g("G");
        g.array("A", tc_int4, thousands, {{1, 12, 4}}).end();
        // The field now follows the digits, so eleven values fit the first record instead of four.
        // The record that goes on starts with two blanks, its own and that of the field.
        EXPECT_EQ(run(dir, "c", compact, g, {.options = compact}).file,
                  " &G\n A       = 0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000,\n"
                  "  11000\n /\n");
    }
    {
        // A delimited value goes on in column 1 of the next record (so that
        // reading it back adds no blank) and keeps a doubled delimiter whole.
        std::string text(40, 'x');
        // Placed beyond the first break. The text up to the opening apostrophe takes 12 columns,
        // which leaves 18 of the 30 for characters 0 to 17. The second record then holds five
        // more, this apostrophe as two, the last 16 and the closing delimiter.
        text[23] = '\'';
        kit::Group g("G");
        g.chars("S", text.data(), 40).end();
        kit::TransferKeys keys;
        keys.delim("APOSTROPHE");
        EXPECT_EQ(run(dir, "s", standard, g, {.recl = 30, .options = standard}, &keys).file,
                  " &G\n S       = 'xxxxxxxxxxxxxxxxxx\nxxxxx''xxxxxxxxxxxxxxxx'\n /\n");
    }
    {
        // An undelimited value goes on after the leading blank.
        const std::string text(40, 'y');
        kit::Group g("G");
        g.chars("S", text.data(), 40).end();
        // Here the name part takes 11 columns, so 19 characters fit the first record and the other
        // 21 follow the blank of the second.
        EXPECT_EQ(run(dir, "u", standard, g, {.recl = 30, .options = standard}).file,
                  " &G\n S       = yyyyyyyyyyyyyyyyyyy\n yyyyyyyyyyyyyyyyyyyyy\n /\n");
    }
    {
        // A name wider than the line goes past it when the record can grow.
        const std::string name(90, 'N');
        // The record reaches 92 columns with its blank and '=', and the value starts a new one. No
        // RECL is given here; with one that is too small for the name, the statement ends with 66.
        kit::Group g("G");
        g.ref(name, tc_int4, &one).end();
        EXPECT_EQ(run(dir, "n", standard, g, {.options = standard}).file,
                  " &G\n " + name + "=\n" + blanks(12) + "1\n /\n");
    }
}

// struct T { INTEGER A; REAL B } in the layout compiled code gives it.
struct T {
    int32_t a;
    float b;
};

TEST(NamelistWrite, DerivedTypeObjectsComponentByComponent) {
    kit::TempDir dir;
    const T t[2] = {{1, 0.5f}, {2, -1.5f}};
    const T s = {7, 0.5f};
    {
        kit::Group g("G");
        // Components are described once, with their addresses in t[0]; sizeof(T) is added for the
        // second element. The subscripts in T(1)% and T(2)% come from the bounds. S is no array
        // and gets none.
        g.derived_array("T", t, sizeof(T), {{1, 2, sizeof(T)}})
            .ref("A", tc_int4, &t[0].a)
            .ref("B", tc_real4, &t[0].b)
            .end_type()
            .derived("S", &s, sizeof s)
            .ref("A", tc_int4, &s.a)
            .ref("B", tc_real4, &s.b)
            .end_type()
            .end();
        // Only the component's own name is padded to 8 columns; the prefix before it is written as
        // it is.
        EXPECT_EQ(run(dir, "d", standard, g, {.options = standard}).file,
                  " &G\n"
                  " T(1)%A       =           1,\n"
                  " T(1)%B       =  0.5000000    ,\n"
                  " T(2)%A       =           2,\n"
                  " T(2)%B       =  -1.500000    ,\n"
                  " S%A       =           7,\n"
                  " S%B       =  0.5000000    \n"
                  " /\n");
        // The same group is used for a second statement. The query also goes through every element
        // and component, but leaves out the values.
        EXPECT_EQ(run(dir, "q", standard | names_only, g, {.options = standard}).file,
                  " &G\n T(1)%A,\n T(1)%B,\n T(2)%A,\n T(2)%B,\n S%A,\n S%B\n /\n");
    }
    {
        // Nested types, a rank-2 array of them and array components; a
        // zero-length component writes nothing and leaves no separator.
        struct In {
            int32_t x[2];
            // Declared with one byte and passed with length 0. The byte also makes the compiler
            // pad In from 9 to 12 bytes, so sizes have to be taken with sizeof and not added up.
            char none[1];
        };
        struct Out {
            In in;
            int32_t k;
        } o[2][1] = {{{{{1, 1}, {'?'}}, 3}}, {{{{4, 5}, {'?'}}, 6}}};
        const Out *first = &o[0][0];
        kit::Group g("G");
        // Two rows of one element in C++ are the Fortran shape (1,2), because there the first
        // subscript varies fastest. The first dimension has a single element, so the second has
        // the same stride. The names are given in lower case and appear in upper case, as
        // exact_case is not set.
        g.derived_array("o", first, sizeof(Out), {{1, 1, sizeof(Out)}, {1, 2, sizeof(Out)}})
            .derived("in", &first->in, sizeof(In))
            .array("x", tc_int4, first->in.x, {{1, 2, 4}})
            .chars("none", first->in.none, 0)
            .end_type()
            .ref("k", tc_int4, &first->k)
            .end_type()
            .end();
        EXPECT_EQ(run(dir, "n", standard, g, {.options = standard}).file,
                  " &G\n"
                  " O(1,1)%IN%X       = 2*1,\n"
                  " O(1,1)%K       =           3,\n"
                  " O(1,2)%IN%X       =           4,           5,\n"
                  " O(1,2)%K       =           6\n"
                  " /\n");
    }
}

TEST(NamelistWrite, SubscriptsOfElementsBeyond32Bits) {
    kit::TempDir dir;
    const T t[2] = {{1, 0.5f}, {2, 0.5f}};
    // 2 to the power 33 is 8589934592; its low 32 bits are all zero, so a subscript cut to 32 bits
    // would be written as 0.
    const int64_t low = int64_t{1} << 33;
    kit::Group g("G");
    // Moving by one in the first dimension leads to t[1]. The second has only the subscript -3,
    // which checks the sign as well, and its stride spans both elements.
    g.derived_array("T", t, sizeof(T), {{low, low + 1, sizeof(T)}, {-3, -3, 2 * sizeof(T)}})
        .ref("A", tc_int4, &t[0].a)
        .end_type()
        .end();
    EXPECT_EQ(run(dir, "b", standard, g, {.options = standard}).file,
              " &G\n T(8589934592,-3)%A       =           1,\n T(8589934593,-3)%A       =           2\n /\n");
}

TEST(NamelistWrite, TheF77rtlModeWritesADerivedObjectAsItsStorage) {
    kit::TempDir dir;
    // Four bytes without a terminating null; the length given to chars() decides where the value
    // ends.
    const char storage[4] = {'a', 'b', 'c', 'd'};
    kit::Group g("G");
    g.chars("S", storage, 4).end();
    // With flags 0 the value gets apostrophes although no DELIM is given.
    EXPECT_EQ(run(dir, "f", 0, g, {.options = 0}).file, " $G\n S       = 'abcd'\n $END\n");
}

}  // namespace
