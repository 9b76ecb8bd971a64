// How namelist READ ends badly, and its statement forms: the message with
// the record and column of the input, IOSTAT=, values kept from before an
// error, the connection checks, PAD= in the f77rtl mode, the queries "?"
// and "=?", internal files, and two threads reading at once.  Every error
// path gives back the token buffer and the context stack: the sanitizer
// build runs these cases without a leak.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kestle/types/items.h"
#include "tests/kit/child.h"
#include "tests/kit/units.h"
#include "tests/listnml/nml_read.h"

namespace {

using nml_read::Input;
using nml_read::iostat;
using nml_read::read;
using nml_read::standard;
namespace cf = kestle::cf;

// Q stands in the third record with its equals sign in column 4, the place that the two tests
// using this text expect in the message.
const char unknown_name_text[] = " &G\n N = 1\n Q = 2\n /\n";

TEST(NamelistReadErrors, AnUnknownNameIsReportedWithItsRecordAndColumn) {
    kit::TempDir dir;
    const std::string path = dir.file("in.nml");
    kit::write_file(path, unknown_name_text);
    // Without IOSTAT= the error ends the process with its number as the exit status, so the read
    // has to run in a child.
    const auto r = kit::run_child([&] {
        lis_test::open_unit(10, path, {.options = standard});
        int32_t n = 0;
        kit::Group g("G");
        g.ref("N", tc_int4, &n).end();
        read(standard, g);
    });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 19);
    EXPECT_NE(r.err.find("viruvi: severe (19): invalid reference to variable in NAMELIST input, unit 10, file " + path +
                         ", line 3, position 4\n"),
              std::string::npos)
        << r.err;
}

TEST(NamelistReadErrors, WithIostatTheNumberReturnsAndEarlierValuesStay) {
    Input in(unknown_name_text);
    int32_t n = 0;
    char msg[120];
    kit::Group g("G");
    g.ref("N", tc_int4, &n).end();
    kit::TransferKeys keys;
    // IOMSG= takes the text that would otherwise go to the error output. The expected string below
    // has neither the program prefix nor a newline.
    keys.iomsg(msg, sizeof msg);
    EXPECT_EQ(read(standard | cf::err_handled, g, keys), 19);
    EXPECT_EQ(n, 1);
    const std::string text = "invalid reference to variable in NAMELIST input, unit 10, file " + in.path +
                             ", line 3, position 4";
    // A Fortran character variable has no terminator: the rest of msg must be filled with blanks
    // up to its full length.
    EXPECT_EQ(std::string(msg, sizeof msg), text + std::string(sizeof msg - text.size(), ' '));
    // The unit is free for the next statement.
    EXPECT_EQ(read(standard | iostat, g), -1);
}

TEST(NamelistReadErrors, TheMessageOfASyntaxErrorNamesItsPlace) {
    // An internal file: its records are the elements, counted from 1.
    char file[3][12];
    // The 36 bytes are three records of 12 without a terminating NUL. In the second, "N = 2 3",
    // the surplus 3 is in column 7, and the message gives position 8, just behind it.
    memcpy(file, "&G N = 1    N = 2 3     /           ", 36);
    int32_t n = 0;
    kit::Group g = kit::Group::internal(&file[0][0], 12, 3, "G");
    g.ref("N", tc_int4, &n).end();
    const auto r = kit::run_child([&] { nml_read::read_internal(standard, g); });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 18);
    EXPECT_NE(r.err.find("too many values for NAMELIST variable, unit -5, file Internal Formatted NML Read, line 2, "
                         "position 8\n"),
              std::string::npos)
        << r.err;
}

TEST(NamelistReadErrors, ConnectionChecks) {
    kit::TempDir dir;
    // Both connections are of a kind that a namelist READ cannot use, so the statement must fail
    // before it looks at any input. The two cases expect the same status and the same message.
    struct Case {
        const char *what;
        kit::Connection connection;
        int32_t status;
    } const cases[] = {
        {"direct access: 259 with IOSTAT 31", {.name = dir.file("d"), .direct = true}, 31},
        {"unformatted: 257 with IOSTAT 31", {.name = dir.file("u"), .formatted = false}, 31},
    };
    for (const Case &c : cases) {
        kit::connect_unit(10, c.connection);
        int32_t n = 0;
        char msg[80];
        kit::Group g("G");
        g.ref("N", tc_int4, &n).end();
        kit::TransferKeys keys;
        keys.iomsg(msg, sizeof msg);
        // The entry is called directly here so that the test can look at its block afterwards:
        // io_lub must be null again although the statement failed.
        kit::IoBlock blk;
        // has_key_list goes together with the two key arguments at the end of the call.
        EXPECT_EQ(for_read_seq_nml(blk, 10, standard | cf::err_handled | kit::flags({cf::has_key_list}), g.items(),
                                   g.args(), keys.desc(), keys.args()),
                  c.status)
            << c.what;
        EXPECT_EQ(blk.blk.io_lub, nullptr) << c.what;
        // Just the first 23 characters are compared, the length of this text.
        EXPECT_EQ(std::string(msg, 23), "mixed file access modes") << c.what;
    }
}

TEST(NamelistReadErrors, PadInTheF77rtlModeIsNotedAndTheReadGoesOn) {
    kit::TempDir dir;
    const std::string path = dir.file("in.nml");
    kit::write_file(path, " &G N = 4 /\n");
    const auto r = kit::run_child([&] {
        // The unit is opened without the standard option and the read passes flags of 0, which
        // selects the f77rtl mode.
        lis_test::open_unit(10, path);
        int32_t n = 0;
        kit::Group g("G");
        g.ref("N", tc_int4, &n).end();
        kit::TransferKeys keys;
        keys.pad("YES");
        // Exit status 3 marks a wrong result. A status of 0 thus proves that the read came back,
        // returned 0 and stored 4 in spite of the message.
        if (read(0, g, keys) != 0 || n != 4) _exit(3);
    });
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("PAD= specifier not allowed with 'f77rtl'"), std::string::npos) << r.err;
}

TEST(NamelistReadErrors, TheQueriesWriteTheGroupAndTheReadGoesOn) {
    // out is the complete standard output expected from the child. The values printed for "=?" are
    // those from before the READ, N = 1 and X = 0.5, because the query comes ahead of the group; N
    // must still end up as 5.
    struct Case {
        const char *what;
        const char *text;
        const char *out;
    } const cases[] = {
        {"? before the group: the names", "?\n &G N = 5 /\n", " &G\n N,\n X\n /\n"},
        {"=? before the group: names and values", "=?\n &G N = 5 /\n",
         " &G\n N       =           1,\n X       =  0.5000000    \n /\n"},
        {"? inside the group, after a value", " &G N = 5 ? X = 2 /\n", " &G\n N,\n X\n /\n"},
    };
    for (const Case &c : cases) {
        kit::TempDir dir;
        const std::string path = dir.file("in.nml");
        kit::write_file(path, c.text);
        const auto r = kit::run_child([&] {
            lis_test::open_unit(10, path, {.options = standard});
            int32_t n = 1;
            float x = 0.5f;
            kit::Group g("G");
            g.ref("N", tc_int4, &n).ref("X", tc_real4, &x).end();
            // Without this check a query that ended the read early could pass on its output alone.
            if (read(standard, g) != 0 || n != 5) _exit(3);
        });
        ASSERT_TRUE(r.exited) << c.what << describe(r);
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

TEST(NamelistReadInternal, AGroupSpreadOverTheRecordsOfACharacterArray) {
    char file[3][40];
    memset(file, ' ', sizeof file);
    const char *records[3] = {" &G N = 3*2,", " S = 'a quoted", " value' X = 1.5 /"};
    // The records are copied without their terminating NUL, so each keeps its blanks up to column
    // 40.
    for (int i = 0; i < 3; ++i) memcpy(file[i], records[i], strlen(records[i]));
    // "3*2" covers three of the four elements; the last must keep its zero.
    int32_t n[4] = {};
    // The quoted value runs from the second record into the third. "a quoted" and the 26 blanks
    // after it are already longer than 16 characters, so " value" is cut off, yet it must be
    // scanned to the closing quote for X to be found.
    char s[16];
    double x = 0;
    kit::Group g = kit::Group::internal(&file[0][0], 40, 3, "G");
    g.array("N", tc_int4, n, {{1, 4, 4}}).chars("S", s, 16).ref("X", tc_real8, &x).end();
    kit::IoBlock blk;
    ASSERT_EQ(for_read_int_nml(blk, standard, g.items(), g.args()), 0);
    EXPECT_EQ(std::vector<int32_t>(n, n + 4), (std::vector<int32_t>{2, 2, 2, 0}));
    // The string takes the blanks of the first record's rest.
    EXPECT_EQ(std::string(s, 16), "a quoted        ");
    EXPECT_EQ(x, 1.5);
    EXPECT_EQ(blk.blk.io_lub, nullptr);
}

TEST(NamelistReadInternal, ScalarsNulBytesAndTheEndOfTheVariable) {
    // The file with the NUL is built with an explicit length of 10, which keeps the bytes behind
    // the NUL. In the end-of-file cases n shows how far the read got: 9 was stored before the
    // missing end marker, while group H is skipped and leaves 0.
    struct Case {
        const char *what;
        std::string file;
        uint64_t flags;
        int32_t status;
        int32_t n;
    } const cases[] = {
        {"a scalar file", "&G N = 7 /", standard, 0, 7},
        {"a NUL byte reads as a blank", std::string("&G N =\0" "8 /", 10), standard, 0, 8},
        {"no end marker: end of file", "&G N = 9  ", standard | iostat, -1, 9},
        {"no group: end of file", "&H N = 9 /", standard | iostat, -1, 0},
    };
    for (const Case &c : cases) {
        std::string file = c.file;
        int32_t n = 0;
        // The element count of 0 describes a scalar file, where the array tests pass 3; the single
        // record is then as long as the string.
        kit::Group g = kit::Group::internal(file.data(), static_cast<int64_t>(file.size()), 0, "G");
        g.ref("N", tc_int4, &n).end();
        EXPECT_EQ(nml_read::read_internal(c.flags, g), c.status) << c.what;
        EXPECT_EQ(n, c.n) << c.what;
    }
}

// Each thread reads its own group from its own unit again and again; the
// lexer's state is the statement's own.
TEST(NamelistReadThreads, TwoThreadsReadTheirOwnValues) {
    kit::TempDir dir;
    const int32_t units[2] = {21, 22};
    for (int t = 0; t < 2; ++t) {
        std::string text;
        // Thread 0 expects 0 to 999 and thread 1 expects 100000 to 100999. The ranges do not
        // overlap, so a value from the other unit, or a group skipped or read twice, shows up.
        for (int i = 0; i < 1000; ++i)
            text += " &G NAME_OF_SOME_LENGTH = " + std::to_string(t * 100000 + i) + ", S = 'thread" +
                    std::to_string(t) + "' /\n";
        kit::write_file(dir.file("t" + std::to_string(t)), text);
        // Both units are connected before the threads start, so the threads themselves do nothing
        // but read.
        ASSERT_NE(lis_test::open_unit(units[t], dir.file("t" + std::to_string(t)), {.options = standard}), nullptr);
    }
    // Each thread counts in its own element, and the counts are read after both joins, so no lock
    // is needed.
    int bad[2] = {0, 0};
    auto body = [&](int t) {
        for (int i = 0; i < 1000; ++i) {
            // A new -1 each turn keeps the value of an earlier read from passing for this one.
            int32_t v = -1;
            char s[8];
            kit::Group g("G");
            g.ref("NAME_OF_SOME_LENGTH", tc_int4, &v).chars("S", s, 8).end();
            kit::IoBlock blk;
            const int32_t r = for_read_seq_nml(blk, units[t], standard, g.items(), g.args());
            // "thread0" has seven characters and s has eight, hence the one blank of padding in
            // the comparison.
            if (r != 0 || v != t * 100000 + i || std::string(s, 8) != "thread" + std::to_string(t) + " ") ++bad[t];
        }
    };
    std::thread a(body, 0), b(body, 1);
    a.join();
    b.join();
    EXPECT_EQ(bad[0], 0);
    EXPECT_EQ(bad[1], 0);
}

}  // namespace
