// ERRSNS, GERROR and PERROR over the last-error record that a real
// statement leaves: a handled end-of-file on unit 5, a failed OPEN.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "tests/format/for_rseq_fmt_kit.h"
#include "tests/kit/child.h"
#include "tests/units/open_proc_driver.h"

namespace {

namespace cf = kestle::cf;

// The elements start at -7, a value no test here expects back, so an argument the call fails to
// write shows up in the comparison. take() is a destructive read: for_errsns hands out the five
// numbers and clears the record, so a second take() sees zeros.
struct Numbers {
    int32_t v[5] = {-7, -7, -7, -7, -7};
    void take() { for_errsns(&v[0], &v[1], &v[2], &v[3], &v[4]); }
};

// READ (5, '(A)', END=...) on an empty file: a handled end-of-file.
struct EndOfFileOnUnit5 {
    // Held as a member, so the input on unit 5 lasts as long as the object and not just for the
    // constructor's READ.
    rfmt::Input in{"", rfmt::Mode{}, 5};
    EndOfFileOnUnit5() {
        rfmt::Chars<4> c;
        kit::Items items;
        items.chars(c.v, 4).end();
        const kit::CharFormat fmt("(A)");
        // -1 is the end-of-file status. With the end handled, the statement returns here instead
        // of ending the process, and the record it leaves can be queried.
        EXPECT_EQ(rfmt::read(5, cf::end_handled, items, fmt), -1);
    }
};

TEST(Errsns, AfterAHandledEndOfFileThenCleared) {
    EndOfFileOnUnit5 eof;
    Numbers n;
    n.take();
    // 24 is the message number of end-of-file and the fourth number is the unit.
    EXPECT_EQ((std::vector<int32_t>(n.v, n.v + 5)), (std::vector<int32_t>{24, 0, 0, 5, 0}));
    n.take();
    EXPECT_EQ((std::vector<int32_t>(n.v, n.v + 5)), (std::vector<int32_t>{0, 0, 0, 0, 0}));
}

TEST(Errsns, LowSixteenBitsAbsentArgumentsAndTheShortForm) {
    // The load returns 9 here, which is the last value passed in.
    EXPECT_EQ(for_errsns_load(-1, 70000, 3, 12, 9), 9);
    Numbers n;
    n.take();
    // Only the first number is cut to sixteen bits: -1 comes back as 65535, while 70000 keeps its
    // full value.
    EXPECT_EQ((std::vector<int32_t>(n.v, n.v + 5)), (std::vector<int32_t>{65535, 70000, 3, 12, 9}));

    for_errsns_load(24, 2, 3, 4, 5);
    for_errsns(nullptr, nullptr, nullptr, nullptr, nullptr);
    n.take();
    EXPECT_EQ(n.v[0], 0) << "absent arguments clear the record all the same";

    for_errsns_load(-1, 70000, 3, -5, 9);
    int16_t w[5] = {};
    for_errsns_w(&w[0], &w[1], &w[2], &w[3], &w[4]);
    EXPECT_EQ(static_cast<uint16_t>(w[0]), 65535);
    // In the short form each value must fit an int16_t, so 70000 arrives as its low half, 4464,
    // and the small negative -5 is unchanged.
    EXPECT_EQ(w[1], static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(w[3], -5);
}

// The buffer is filled with '?' so that any character the routine leaves unwritten is visible. The
// result has exactly the given length, with no terminator.
std::string gerror(int32_t length = 80) {
    std::string v(static_cast<size_t>(length), '?');
    for_gerror_(v.data(), length);
    return v;
}

TEST(Gerror, TheSystemTextOfAFailedOpen) {
    open_driver::clean_environment();
    kit::TempDir dir;
    using open_driver::chars;
    const auto o = open_driver::open_unit(10, {chars(kw_file, dir.file("missing")), chars(kw_status, "OLD")});
    ASSERT_NE(o.iostat, 0);
    // The text has 25 characters, so five blanks fill the variable of 30.
    EXPECT_EQ(gerror(30), "No such file or directory     ");
}

TEST(Gerror, MessageTextsFillsAndCuts) {
    EXPECT_EQ(gerror(6), "      ") << "nothing recorded: blanks";
    char nul[6];
    memset(nul, '?', sizeof nul);
    // With nothing recorded this variant fills with NUL characters where for_gerror_ fills with
    // blanks.
    for_gerror_i(nul, 6);
    EXPECT_EQ(std::string(nul, 6), std::string(6, '\0'));

    for_errsns_load(24, 0, 0, 77, 0);
    EXPECT_EQ(gerror(40), "end-of-file during read, unit 77, file  ") << "a unit never connected: no file name";
    EXPECT_EQ(gerror(11), "end-of-file") << "cut to the variable";

    // A system error number in second place takes precedence over the message of the first number.
    // 99999 below has no system text, so message 0 is used.
    for_errsns_load(0, EINVAL, 0, 0, 0);
    EXPECT_EQ(gerror(16), "Invalid argument");
    for_errsns_load(0, 99999, 0, 0, 0);
    EXPECT_EQ(gerror(32), "operation completed successfully") << "no system text: the message of the number";

    // A text whose conversions are not (unit, file): delivered as it stands.
    for_errsns_load(8, 0, 0, 3, 0);
    EXPECT_EQ(gerror(52), "internal consistency check failure, file %s, line %d");
}

TEST(Perror, OneLineOnStandardError) {
    auto r = kit::run_child([] {
        EndOfFileOnUnit5 eof;
        for_perror_("abc", 3);
    });
    EXPECT_EQ(r.status, 0) << describe(r);
    // rfind from position 0 is a starts-with test. The directory in the file name is not fixed, so
    // the next line checks just its end.
    EXPECT_EQ(r.err.rfind(" abc: end-of-file during read, unit 5, file ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("in.txt\n"), std::string::npos) << r.err;

    r = kit::run_child([] { for_perror_("abc", 3); });
    EXPECT_EQ(r.err, " abc: \n") << "nothing recorded";
    r = kit::run_child([] {
        for_errsns_load(0, ENOENT, 0, 0, 0);
        for_perror_("", 0);
    });
    EXPECT_EQ(r.err, " No such file or directory\n") << "no prefix, no colon";
}

TEST(Perror, AFormattedWriteOnAConnectedUnit0) {
    kit::TempDir dir;
    const std::string path = dir.file("err.txt");
    const auto r = kit::run_child([&] {
        // With unit 0 connected to a file, the line must go there and standard error must stay
        // empty.
        kit::connect_unit(0, {.name = path, .recl = 134, .buffer = 8192, .rectype = 6, .carriage = 2,
                              .recl_default = true});
        for_errsns_load(0, ENOENT, 0, 0, 0);
        for_perror_("abc", 3);
        int32_t n[5];
        // Querying clears the record, so this has to come after the PERROR call whose effect on it
        // is being checked.
        for_errsns(&n[0], &n[1], &n[2], &n[3], &n[4]);
        if (n[1] != ENOENT) _exit(3);   // the WRITE succeeded: the record stays
    });
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit::read_file(path), " abc: No such file or directory\n");
}

}  // namespace
