// Character specifier values and their value codes: the look-up that OPEN,
// CLOSE and every data-transfer statement use.

#include <gtest/gtest.h>

#include <string>

#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/child.h"

namespace {

// The tests pass a keyword and a text to look, which returns the call's result together with the
// code it stored, so one call answers for both. They cover how a text is compared, which error
// number the kind argument selects, the codes in the value tables and a keyword without a table.
// They share no state, and the look-up that ends the program runs in a child process.
struct Looked {
    int32_t result;
    int64_t code;
};

// The code starts at -99, a value that no table row expects, so a look-up that stores nothing can
// be told from one that stores a code. The length is the string's size, so trailing blanks and an
// empty text reach the look-up as they are. The default kind is open, which makes 45 the failure
// number.
Looked look(int32_t keyword, const std::string &text, int32_t kind = kestle::key_kind::open) {
    Looked l{0, -99};
    l.result = for__open_key(text.data(), static_cast<int32_t>(text.size()), keyword, &l.code, kind);
    return l;
}

TEST(OpenKey, CaseAndTrailingBlanks) {
    // Letter case and trailing blanks are ignored: "OLD  " gives code 1 just as "old" does. A
    // leading or inner blank counts, so " OLD" and "O LD" fail. The whole word must match: "OL" is
    // too short and "OLDX" too long.
    struct Case {
        std::string text;
        int32_t result;
        int64_t code;
    } const cases[] = {
        {"old", 0, 1},   {"OLD  ", 0, 1}, {"Old", 0, 1},  {" OLD", 45, -99},
        {"   ", 45, -99}, {"", 45, -99},  {"OL", 45, -99}, {"OLDX", 45, -99},
        {"O LD", 45, -99}, {"scratch  ", 0, 3},
    };
    for (const Case &c : cases) {
        const Looked l = look(kw_status, c.text);
        EXPECT_EQ(l.result, c.result) << '"' << c.text << '"';
        // For the failing rows this checks that the caller's variable keeps its -99.
        EXPECT_EQ(l.code, c.code) << '"' << c.text << '"';
    }
}

TEST(OpenKey, TheKindPicksTheMessage) {
    // The three texts fail for different reasons, a leading blank, nothing but blanks and no
    // characters, yet the number must depend on the kind alone.
    for (const std::string text : {" OLD", "   ", ""}) {
        EXPECT_EQ(look(kw_status, text, kestle::key_kind::open).result, 45) << '"' << text << '"';
        EXPECT_EQ(look(kw_status, text, kestle::key_kind::close).result, 115) << '"' << text << '"';
        EXPECT_EQ(look(kw_status, text, kestle::key_kind::other).result, 116) << '"' << text << '"';
        // A kind of 7 gets the same 116 as key_kind::other.
        EXPECT_EQ(look(kw_status, text, 7).result, 116) << '"' << text << '"';
    }
}

TEST(OpenKey, NegativeLengthMatchesNothing) {
    int64_t code = -99;
    // This calls the look-up directly, because look takes the length from a string and can't
    // produce a negative one. "OLD" with length 3 would match, so the failure comes from the
    // length.
    EXPECT_EQ(for__open_key("OLD", -3, kw_status, &code, kestle::key_kind::open), 45);
    EXPECT_EQ(code, -99);
}

// Every table, every entry: the codes are what compiled code and the other
// statements compare.
TEST(OpenKey, ValueTables) {
    // Codes belong to their keyword, not to the word: APPEND is 3 for kw_access but 1 for
    // kw_position. Two words may share a code, as SAVE and KEEP do, and the numbering may have
    // gaps: kw_form goes from 2 to 4. The entries in small or mixed letters check that case is
    // ignored in these tables too.
    struct Case {
        int32_t keyword;
        const char *text;
        int64_t code;
    } const cases[] = {
        {kw_access, "SEQUENTIAL", 1}, {kw_access, "DIRECT", 2}, {kw_access, "APPEND", 3},
        {kw_access, "KEYED", 4}, {kw_access, "STREAM", 5},
        {kw_blank, "ZERO", 1}, {kw_blank, "NULL", 2},
        {kw_carriage, "FORTRAN", 1}, {kw_carriage, "LIST", 2}, {kw_carriage, "NONE", 3},
        {kw_dispose, "SAVE", 1}, {kw_dispose, "KEEP", 1}, {kw_dispose, "DELETE", 2}, {kw_dispose, "PRINT", 3},
        {kw_dispose, "SUBMIT", 4}, {kw_dispose, "print/delete", 5}, {kw_dispose, "SUBMIT/DELETE", 6},
        {kw_form, "FORMATTED", 1}, {kw_form, "UNFORMATTED", 2}, {kw_form, "BINARY", 4},
        {kw_organization, "SEQUENTIAL", 1}, {kw_organization, "RELATIVE", 2}, {kw_organization, "INDEXED", 3},
        {kw_recordtype, "FIXED", 1}, {kw_recordtype, "VARIABLE", 2}, {kw_recordtype, "SEGMENTED", 3},
        {kw_recordtype, "STREAM", 5}, {kw_recordtype, "STREAM_LF", 6}, {kw_recordtype, "stream_cr", 7},
        {kw_recordtype, "STREAM_CRLF", 8},
        {kw_status, "OLD", 1}, {kw_status, "NEW", 2}, {kw_status, "SCRATCH", 3}, {kw_status, "UNKNOWN", 4},
        {kw_status, "REPLACE", 5},
        {kw_convert, "BIG_ENDIAN", 1}, {kw_convert, "LITTLE_ENDIAN", 2}, {kw_convert, "VAXD", 3},
        {kw_convert, "VAXG", 4}, {kw_convert, "IBM", 5}, {kw_convert, "CRAY", 6}, {kw_convert, "FDX", 7},
        {kw_convert, "FGX", 8}, {kw_convert, "native", 9},
        {kw_action, "READ", 1}, {kw_action, "READWRITE", 2}, {kw_action, "WRITE", 3},
        {kw_mode, "READ", 1}, {kw_mode, "READWRITE", 2}, {kw_mode, "WRITE", 3},
        {kw_delim, "APOSTROPHE", 1}, {kw_delim, "NONE", 2}, {kw_delim, "QUOTE", 3},
        {kw_pad, "NO", 1}, {kw_pad, "YES", 2},
        {kw_buffered, "NO", 1}, {kw_buffered, "YES", 2},
        {kw_asynchronous, "NO", 1}, {kw_asynchronous, "yes", 2},
        {kw_position, "APPEND", 1}, {kw_position, "ASIS", 2}, {kw_position, "REWIND", 3},
        {kw_share, "COMPAT", 1}, {kw_share, "DENYNONE", 2}, {kw_share, "DENYRD", 3}, {kw_share, "DENYRW", 4},
        {kw_share, "DENYWR", 5},
        {kw_round, "UP", 1}, {kw_round, "DOWN", 2}, {kw_round, "ZERO", 3}, {kw_round, "NEAREST", 4},
        {kw_round, "COMPATIBLE", 5}, {kw_round, "Processor_Defined", 6},
        {kw_decimal, "COMMA", 2}, {kw_decimal, "POINT", 1},
        {kw_sign, "PLUS", 2}, {kw_sign, "SUPPRESS", 3}, {kw_sign, "PROCESSOR_DEFINED", 1},
        {kw_encoding, "DEFAULT", 1}, {kw_encoding, "utf-8", 2},
    };
    for (const Case &c : cases) {
        // A word absent from its table would show here as result 45 with code -99.
        const Looked l = look(c.keyword, c.text);
        EXPECT_EQ(l.result, 0) << c.keyword << " " << c.text;
        EXPECT_EQ(l.code, c.code) << c.keyword << " " << c.text;
    }
    // Only a to z change case: a text that differs in another character stays different.
    EXPECT_EQ(look(kw_encoding, "UTF_8").result, 45);
    // This is the reverse exchange: the table has an underscore here, and a hyphen doesn't stand
    // in for it.
    EXPECT_EQ(look(kw_recordtype, "STREAM-LF").result, 45);
}

TEST(OpenKey, KeywordWithoutATableEndsTheProgram) {
    // The call ends its process, so it runs in a child and the test judges the exit status and the
    // error text. The text is matched up to the word "line", which leaves the number after it free
    // to change.
    const auto r = kit::run_child([] { look(kw_recl, "10"); });
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_NE(r.err.find("internal consistency check failure, file for_open, line"), std::string::npos)
        << describe(r);
}

}  // namespace
