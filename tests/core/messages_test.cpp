// The message table and the text services, with and without a catalog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

// Strictly ascending order also rules out duplicates. The numbers have gaps, so an index is not a
// message number: the last of 559 entries, at index 558, is number 785.
TEST(MessageTable, HasEveryNumberOnceInAscendingOrder) {
    ASSERT_EQ(for_msgtab_zorva_count, 559);
    for (int i = 1; i < for_msgtab_zorva_count; ++i)
        EXPECT_LT(for_msgtab_zorva[i - 1].number, for_msgtab_zorva[i].number) << i;
    EXPECT_EQ(for_msgtab_zorva[0].number, 0u);
    EXPECT_EQ(for_msgtab_zorva[558].number, 785u);
}

TEST(MessageTable, SeveritiesOfSampleNumbers) {
    struct Case { uint32_t number, severity; } const cases[] = {
        {0, 0}, {400, 0}, {404, 0}, {6, 1}, {300, 1}, {455, 1}, {779, 1}, {3, 2}, {785, 2},
        {63, 3}, {78, 3}, {784, 3}, {1, 4}, {24, 4}, {41, 4}, {174, 4}, {500, 4},
    };
    for (const Case &c : cases) {
        const for_msg_entry *e = nullptr;
        // The entry is searched by number because of the gaps in the numbering.
        for (int i = 0; i < for_msgtab_zorva_count; ++i)
            if (for_msgtab_zorva[i].number == c.number) e = &for_msgtab_zorva[i];
        // Must stop the test on failure, as the next line dereferences the entry.
        ASSERT_NE(e, nullptr) << c.number;
        EXPECT_EQ(e->severity, c.severity) << c.number;
    }
}

TEST(GetMsg, TextsWithAndWithoutInserts) {
    EXPECT_STREQ(for__get_msg(41, 0), "insufficient virtual memory");
    EXPECT_STREQ(for__get_msg(1, 0), "not a FORTRAN specific error");
    EXPECT_STREQ(for__get_msg(7, 0), "");      // a gap in the numbers
    EXPECT_STREQ(for__get_msg(786, 0), "");
    // The second argument counts the inserts that follow. With two the conversions are filled in,
    // and with 0 on the next line the text comes back with %d and %s untouched.
    EXPECT_STREQ(for__get_msg(29, 2, 10, "x"), "file not found, unit 10, file x");
    EXPECT_STREQ(for__get_msg(29, 0), "file not found, unit %d, file %s");
    EXPECT_STREQ(for__get_msg(6, 0), "@(#)Zorva Fortran RTL Message Catalog\tV20.0-001 Jan 10 2019");
}

TEST(GetMsg, LongResultIsCutTo263Characters) {
    const std::string name(400, 'n');
    const std::string r = for__get_msg(29, 2, 10, name.c_str());
    // The full text would be 30 + 400 = 430 characters. The fixed part stays whole and the name
    // loses its tail.
    EXPECT_EQ(r.size(), 263u);
    EXPECT_EQ(r.substr(0, 30), "file not found, unit 10, file ");
}

TEST(ErrMsg, BlankPadsCutsAndFormats) {
    char buf[40];
    memset(buf, '#', sizeof buf);
    for_errmsg(41, buf, 30);
    // The text has 27 characters, so 30 gives three blanks. The 31st character is the '#' placed
    // beforehand and shows where writing stopped.
    EXPECT_EQ(std::string(buf, 31), "insufficient virtual memory   #");
    memset(buf, '#', sizeof buf);
    for_errmsg(41, buf, 10);
    EXPECT_EQ(std::string(buf, 11), "insufficie#");
    memset(buf, '#', sizeof buf);
    for_errmsg(7, buf, 12);
    EXPECT_EQ(std::string(buf, 13), std::string(12, ' ') + "#");
    memset(buf, '#', sizeof buf);
    // The inserts follow the length directly here, without the count that for__get_msg takes. The
    // result of 33 characters is padded to 36.
    for_errmsg(29, buf, 36, 10, "abc");
    EXPECT_EQ(std::string(buf, 36), "file not found, unit 10, file abc   ");
}

TEST(StrL, ReturnWhatTheyCopied) {
    char d[8];
    // Unlike the BSD routine, which would return the source length 10, this returns the 7
    // characters actually copied.
    EXPECT_EQ(for__strlcpy(d, "abcdefghij", sizeof d), 7u);
    EXPECT_STREQ(d, "abcdefg");
    memset(d, '#', sizeof d);
    // A size of 1 leaves room for the terminator alone, so d[1] keeps its '#'.
    EXPECT_EQ(for__strlcpy(d, "abc", 1), 0u);
    EXPECT_EQ(d[0], '\0');
    EXPECT_EQ(d[1], '#');
    EXPECT_EQ(for__strlcpy(d, "abc", 0), 0u);

    char c[8] = "abc";
    // Three characters are present and four more fit before the terminator, so 'h' is dropped and
    // the result counts just the appended characters.
    EXPECT_EQ(for__strlcat(c, "defgh", sizeof c), 4u);
    EXPECT_STREQ(c, "abcdefg");
    EXPECT_EQ(for__strlcat(c, "x", sizeof c), 0u);   // already size-1 characters
    EXPECT_STREQ(c, "abcdefg");
}

// A catalog built with gencat for the test locale xx_YY only: found under
// LANG=xx_YY.UTF-8 through the retry without the codeset.
class Catalog : public ::testing::Test {
protected:
    // The locale directory must exist before gencat writes into it. A failed ASSERT here keeps the
    // test body from running without a catalog.
    void SetUp() override {
        const std::string dir = tmp.file("xx_YY");
        ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
        kit::write_file(tmp.file("msgs.txt"),
                        "$set 1\n"
                        "41 XYZ\n"
                        "29 Datei %d fehlt: %s\n"       // same conversions: used
                        "24 Lesefehler %s bei %d\n"     // conversions swapped: not used
                        "454 SCHWER (%i): \n"
                        "455 vvv\n"
                        "1 place holder\n");
        // gencat takes the output catalog first and the message source second.
        const std::string cmd = "gencat " + dir + "/kestle_msg.cat " + tmp.file("msgs.txt");
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // In NLSPATH %L stands for the locale and %N for the catalog name, so LANG=xx_YY leads to the
    // xx_YY directory made in SetUp. The settings go to the child's environment, and the stack
    // trace is turned off so that standard error can be compared whole.
    kit::ChildOptions options(const char *lang) {
        kit::ChildOptions o;
        o.env = {{"NLSPATH", tmp.path() + "/%L/%N"}, {"LANG", std::string(lang)}, {"FOR_DISABLE_STACK_TRACE", "1"}};
        return o;
    }
    kit::TempDir tmp;
};

TEST_F(Catalog, UsedThroughLangRetryAndLangUnchanged) {
    const kit::ChildResult r = kit::run_child(
        [] {
            if (strcmp(for__get_msg(41, 0), "XYZ") != 0) _exit(1);
            // Finding the catalog needed a second try with a shorter locale name. The program's
            // own LANG must read as before afterwards.
            if (strcmp(getenv("LANG"), "xx_YY.UTF-8") != 0) _exit(2);
            if (strcmp(for__get_msg(29, 2, 10, "x"), "Datei 10 fehlt: x") != 0) _exit(3);
            // The catalog text wants a string first and a number second. Formatting it with (10,
            // "x") would use the integer as a string pointer, so the built-in text is used.
            if (strcmp(for__get_msg(24, 2, 10, "x"), "end-of-file during read, unit 10, file x") != 0) _exit(4);
            // The catalog's "place holder" entry gives an empty text, not the built-in one.
            if (strcmp(for__get_msg(1, 0), "") != 0) _exit(5);
            if (strcmp(for__get_msg(2, 0), "not implemented") != 0) _exit(6);   // not in the catalog
            // Ends the child with the message number as its exit status, so it comes last.
            for__issue_diagnostic(41, 0);
        },
        options("xx_YY.UTF-8"));
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 41) << describe(r);
    // The header comes from catalog entry 454, with the number put in for %i, and replaces the
    // usual one with the program name.
    EXPECT_EQ(r.err, "SCHWER (41): XYZ\n");
}

TEST_F(Catalog, ClosedCatalogGivesBuiltInTextsAndHeaders) {
    const kit::ChildResult r = kit::run_child(
        [] {
            // This first lookup gets the catalog in use, so the close that follows has something
            // to close.
            if (strcmp(for__get_msg(41, 0), "XYZ") != 0) _exit(1);
            for__message_catalog_close();
            if (strcmp(for__get_msg(41, 0), "insufficient virtual memory") != 0) _exit(2);
            for__issue_diagnostic(41, 0);
        },
        options("xx_YY"));
    EXPECT_EQ(r.status, 41) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (41): insufficient virtual memory\n");
}

TEST_F(Catalog, NoCatalogForTheLocale) {
    const kit::ChildResult r = kit::run_child(
        [] {
            // Neither the full locale name nor its shortened form has a catalog here, and LANG
            // must be unchanged after that failure too.
            if (strcmp(for__get_msg(41, 0), "insufficient virtual memory") != 0) _exit(1);
            if (strcmp(getenv("LANG"), "zz_ZZ.UTF-8") != 0) _exit(2);
        },
        options("zz_ZZ.UTF-8"));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
}

}  // namespace

namespace {

TEST(GetMsg, TextsWrittenInPieces) {
    // Adjacent string literals are joined by the compiler, so the expected text is the whole word
    // without a break.
    EXPECT_STREQ(for__get_msg(43, 2, 3, "f"), "file name specifi" "cation error, unit 3, file f");
    EXPECT_STREQ(for__get_msg(49, 2, 3, "f"), "invalid key specifi" "cation, unit 3, file f");
}

}  // namespace
