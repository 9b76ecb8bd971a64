// OPEN of a unit that is already connected: the same file keeps its
// connection, another file replaces it, and the specifiers that cannot
// change must agree with the connection.  Driven through OPEN, CLOSE and
// list-directed WRITE on files in a temporary directory.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/kit/keys.h"
#include "tests/units/open_close_driver.h"
#include "tests/units/open_proc_driver.h"

namespace {

using open_driver::Fixture;
namespace cf = kestle::cf;
using namespace oc_driver;

// One specifier of an OPEN: a character value, or an integer passed inline.
struct Spec {
    uint8_t kw;
    std::string text;
    // Used only while `text` is empty; `add` looks at `text` alone to choose between the two
    // forms.
    int64_t value = 0;
};
Spec chars(uint8_t kw, std::string text) { return {kw, std::move(text), 0}; }
Spec integer(uint8_t kw, int64_t v) { return {kw, {}, v}; }

void add(kit::Keys &k, const Spec &s) {
    // An empty text stands for "integer specifier", so a character specifier with an empty value
    // cannot be expressed here: it would go out as an INTEGER(4) 0.
    if (!s.text.empty()) k.chars(s.kw, s.text);
    else k.value(s.kw, tc_int4, s.value);
}

// OPEN (unit, specs..., IOSTAT=, IOMSG=msg): the IOSTAT value.
int32_t open_with(int32_t unit, const std::vector<Spec> &specs, std::string *msg = nullptr,
                  uint64_t flags = cf::err_handled) {
    kit::Keys k;
    for (const Spec &s : specs) add(k, s);
    // Blank-filled like a Fortran character variable, so an OPEN that stores no message leaves
    // blanks, which are trimmed to an empty string below.
    char text[400];
    std::memset(text, ' ', sizeof text);
    // IOMSG= goes after the specifiers under test, and `end()` closes the list before its
    // descriptor and arguments are passed on.
    k.chars_at(kw_iomsg, text, sizeof text).end();
    kit::IoBlock blk;
    const int32_t r = for_open(blk, unit, flags, k.desc(), k.args());
    if (msg != nullptr) {
        *msg = std::string(text, sizeof text);
        // With nothing but blanks, `find_last_not_of` gives npos, and npos + 1 wraps to 0, so the
        // whole string is erased.
        msg->erase(msg->find_last_not_of(' ') + 1);
    }
    return r;
}

std::string name_of(int32_t unit) {
    const LUB *u = peek(unit);
    // The name is taken by its stored length, not up to a terminator. A unit without a block gives
    // an empty string.
    return u != nullptr ? std::string(u->lub_a_file_name, static_cast<size_t>(u->lub_file_name_len)) : "";
}

using Reopen = Fixture;

TEST_F(Reopen, SameFileWritesHeldOutputAndKeepsItsPlace) {
    const std::string a = file("a");
    ASSERT_EQ(open_with(10, {chars(kw_file, a), chars(kw_buffered, "YES")}), 0);
    ASSERT_EQ(write_text(10, "one"), 0);
    // Without this check the test could pass because WRITE had already reached the file; the text
    // seen after the second OPEN must have been written by that OPEN.
    ASSERT_EQ(slurp(a), "") << "the record should still be held in the buffer";
    ASSERT_EQ(open_with(10, {chars(kw_file, a), chars(kw_blank, "ZERO")}), 0);
    EXPECT_EQ(slurp(a), " one\n");
    EXPECT_EQ(peek(10)->lub_blank_null, 0);
    // List-directed output starts a record with a blank: 1 + 3 letters + newline = 5 bytes. The
    // reopened unit stands behind them, so "two" is added and does not overwrite "one".
    EXPECT_EQ(open_driver::offset(peek(10)), 5);
    ASSERT_EQ(write_text(10, "two"), 0);
    ASSERT_EQ(close_with(10), 0);
    EXPECT_EQ(slurp(a), " one\n two\n");
}

// Held output that cannot be written is an error of the OPEN, not lost.
TEST_F(Reopen, HeldOutputThatCannotBeWrittenIsAWriteError) {
    // /dev/full opens normally but fails writes for lack of space. BUFFERED='YES' is needed so
    // that the WRITE only fills the buffer and returns 0, which leaves the failure for the next
    // OPEN to report.
    ASSERT_EQ(open_with(10, {chars(kw_file, "/dev/full"), chars(kw_status, "OLD"), chars(kw_buffered, "YES")}), 0);
    ASSERT_EQ(write_text(10, "lost"), 0);
    std::string msg;
    EXPECT_EQ(open_with(10, {chars(kw_file, "/dev/full")}, &msg), 38);
    EXPECT_EQ(msg, "error during write, unit 10, file /dev/full");
    // The failed OPEN does not drop the connection.
    EXPECT_EQ(peek(10)->lub_connected, 1);
}

// Two replacements in a row on one unit: scratch file to a, then a to b. The first old file must
// vanish, the second must stay with its record written out.
TEST_F(Reopen, AnotherFileClosesTheOldOneAndDeletesItWhenScratch) {
    ASSERT_EQ(open_with(10, {chars(kw_status, "SCRATCH")}), 0);
    // The OPEN had no FILE=, so the name is known only from the unit's block, and it must be
    // copied before the next OPEN replaces it.
    const std::string scratch = name_of(10);
    ASSERT_TRUE(exists(scratch)) << scratch;
    const std::string a = file("a"), b = file("b");
    ASSERT_EQ(open_with(10, {chars(kw_file, a)}), 0);
    EXPECT_FALSE(exists(scratch));
    EXPECT_EQ(name_of(10), a);
    ASSERT_EQ(write_text(10, "in a"), 0);
    ASSERT_EQ(open_with(10, {chars(kw_file, b)}), 0);
    EXPECT_EQ(name_of(10), b);
    EXPECT_EQ(slurp(a), " in a\n") << "a plain file is kept";
    EXPECT_TRUE(exists(b));
    // The scratch mark belongs to the first connection and must not pass to the files that follow
    // it on the unit.
    EXPECT_EQ(peek(10)->lub_scratch, 0);
}

// Both OPENs pass the same text "x", but the directory changes in between. The comparison
// therefore has to work on the full name: d1/x is closed with its record and d2/x is connected.
TEST_F(Reopen, ARelativeNameAfterAChangeOfDirectoryReconnects) {
    const std::string d1 = file("d1"), d2 = file("d2");
    ASSERT_EQ(mkdir(d1.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(d2.c_str(), 0700), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(d1.c_str()), 0);
    ASSERT_EQ(open_with(10, {chars(kw_file, "x")}), 0);
    ASSERT_EQ(write_text(10, "first"), 0);
    ASSERT_EQ(chdir(d2.c_str()), 0);
    ASSERT_EQ(open_with(10, {chars(kw_file, "x")}), 0);
    EXPECT_EQ(name_of(10), d2 + "/x");
    ASSERT_EQ(write_text(10, "second"), 0);
    ASSERT_EQ(close_with(10), 0);
    // The working directory belongs to the whole process, so it is put back before later tests
    // run.
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(slurp(d1 + "/x"), " first\n");
    EXPECT_EQ(slurp(d2 + "/x"), " second\n");
}

TEST_F(Reopen, WithoutFileTheVariableOfTheUnitDecides) {
    const std::string a = file("a"), b = file("b");
    ASSERT_EQ(open_with(10, {chars(kw_file, a)}), 0);
    ASSERT_EQ(write_text(10, "kept"), 0);
    // No variable: the connected file is meant and nothing is closed.
    ASSERT_EQ(open_with(10, {}), 0);
    EXPECT_EQ(name_of(10), a);
    // " kept\n" is 6 bytes: the OPEN without specifiers left the position behind the record.
    EXPECT_EQ(open_driver::offset(peek(10)), 6);
    // The OPENs before and after this line are identical, so the variable alone causes the switch
    // to b.
    setenv("FORT10", b.c_str(), 1);
    ASSERT_EQ(open_with(10, {}), 0);
    EXPECT_EQ(name_of(10), b);
    EXPECT_TRUE(exists(b));
    EXPECT_EQ(slurp(a), " kept\n");
}

// A specifier that the connection contradicts: refused with its name, and
// the unit stays connected as it was.
struct Refusal {
    // An empty list means a connection made with defaults, so the row tests the second specifier
    // against those.
    std::vector<Spec> first;   // besides FILE=
    Spec again;
    int32_t iostat;            // 0: accepted
    const char *name;          // the specifier named by 103 or 104
};

// Each row opens a file, opens it again with one more specifier, and checks status, message,
// connection and the file itself. Code 104 goes with specifiers that carry a value, 103 with the
// bare READONLY, SHARED and NOSHARED. Accepted rows sit beside refused ones, so a check that is
// too strict fails as well as one that is too loose.
TEST_F(Reopen, FixedSpecifiersMustAgreeWithTheConnection) {
    const Spec unformatted = chars(kw_form, "UNFORMATTED");
    const Refusal cases[] = {
        {{}, chars(kw_status, "OLD"), 0, nullptr},
        {{}, chars(kw_status, "UNKNOWN"), 0, nullptr},
        {{}, chars(kw_status, "NEW"), 104, "STATUS="},
        {{}, chars(kw_status, "REPLACE"), 104, "STATUS="},
        {{}, chars(kw_status, "SCRATCH"), 104, "STATUS="},
        {{}, chars(kw_access, "SEQUENTIAL"), 0, nullptr},
        {{}, chars(kw_access, "DIRECT"), 104, "ACCESS="},
        {{chars(kw_access, "STREAM")}, chars(kw_access, "SEQUENTIAL"), 104, "ACCESS="},
        {{}, chars(kw_action, "READWRITE"), 0, nullptr},
        {{}, chars(kw_action, "READ"), 104, "ACTION="},
        {{chars(kw_action, "READ")}, chars(kw_mode, "READ"), 0, nullptr},
        {{chars(kw_action, "READ")}, integer(kw_readonly, 1), 0, nullptr},
        {{}, integer(kw_readonly, 1), 103, "READONLY"},
        {{}, integer(kw_shared, 1), 103, "SHARED"},
        {{}, integer(kw_noshared, 1), 0, nullptr},
        {{integer(kw_shared, 1)}, integer(kw_noshared, 1), 103, "NOSHARED"},
        {{integer(kw_shared, 1)}, chars(kw_share, "DENYNONE"), 0, nullptr},
        {{}, chars(kw_share, "DENYRW"), 104, "SHARE="},
        {{}, chars(kw_form, "FORMATTED"), 0, nullptr},
        {{}, unformatted, 104, "FORM="},
        {{unformatted}, chars(kw_form, "BINARY"), 104, "FORM="},
        {{integer(kw_recl, 80)}, integer(kw_recl, 80), 0, nullptr},
        {{integer(kw_recl, 80)}, integer(kw_recl, 100), 104, "RECL="},
        {{}, chars(kw_dispose, "KEEP"), 0, nullptr},
        {{}, chars(kw_dispose, "DELETE"), 104, "DISPOSE="},
        {{chars(kw_dispose, "DELETE")}, chars(kw_dispose, "DELETE"), 0, nullptr},
        {{}, chars(kw_organization, "SEQUENTIAL"), 0, nullptr},
        {{}, chars(kw_organization, "RELATIVE"), 104, "ORGANIZATION="},
        {{}, integer(kw_maxrec, 5), 104, "MAXREC="},
        {{}, chars(kw_asynchronous, "NO"), 0, nullptr},
        {{}, chars(kw_asynchronous, "YES"), 104, "ASYNCHRONOUS="},
        {{}, chars(kw_buffered, "NO"), 0, nullptr},
        {{}, chars(kw_buffered, "YES"), 104, "BUFFERED="},
        {{chars(kw_buffered, "YES")}, chars(kw_buffered, "YES"), 0, nullptr},
        {{}, chars(kw_recordtype, "STREAM_LF"), 0, nullptr},
        {{}, chars(kw_recordtype, "FIXED"), 104, "RECORDTYPE="},
        {{unformatted}, chars(kw_recordtype, "VARIABLE"), 0, nullptr},
    };
    int n = 0;
    for (const Refusal &c : cases) {
        // A fresh file for each row, since a DISPOSE='DELETE' row removes its own at CLOSE.
        const std::string path = file("f" + std::to_string(n++));
        { std::ofstream(path) << "x\n"; }
        std::vector<Spec> first = c.first;
        first.push_back(chars(kw_file, path));
        first.push_back(chars(kw_status, "OLD"));
        bool deleted = false;
        // The presence of DISPOSE= is enough because the table gives it in `first` only as DELETE.
        // A row that starts with KEEP would need its text compared here.
        for (const Spec &s : c.first) deleted = deleted || s.kw == kw_dispose;
        ASSERT_EQ(open_with(10, first), 0) << c.again.text << c.again.value;
        std::string msg;
        EXPECT_EQ(open_with(10, {chars(kw_file, path), c.again}, &msg), c.iostat) << path;
        if (c.name != nullptr) {
            // For example, code 104 gives "incorrect RECL= specifier value for connected file,
            // unit 10, file ..." and code 103 gives "incorrect SHARED specifier for connected
            // file, ...".
            const std::string expected = std::string("incorrect ") + c.name +
                                         (c.iostat == 104 ? " specifier value" : " specifier") +
                                         " for connected file, unit 10, file " + path;
            EXPECT_EQ(msg, expected);
        }
        ASSERT_NE(peek(10), nullptr);
        EXPECT_EQ(peek(10)->lub_connected, 1) << path;
        ASSERT_EQ(close_with(10), 0);
        // What CLOSE does follows the first OPEN: a refused DISPOSE='DELETE' on the second one
        // must leave the file in place.
        EXPECT_EQ(exists(path), !deleted) << path;
        if (!deleted) {
            EXPECT_EQ(slurp(path), "x\n") << path;
        }
    }
}

TEST_F(Reopen, VariableRecordsAreTheSubrecordTypeAlone) {
    const std::string path = file("u");
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_form, "UNFORMATTED")}), 0);
    ASSERT_EQ(peek(10)->lub_rectype, 4);
    // `peek` gives the live block, so this changes the connection itself. The table above shows
    // VARIABLE accepted for type 4; with 2 in the same field it must be refused.
    peek(10)->lub_rectype = 2;   // no OPEN stores this code
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_recordtype, "VARIABLE")}), 104);
}

// POSITION= on a connected file is a question about the present offset, not a request to move. The
// 4-byte file is tried at offsets 0, 2 and 4: REWIND agrees only at 0 and APPEND only at 4, while
// ASIS is tried at 0.
TEST_F(Reopen, PositionIsAcceptedOnlyWhereTheFileStands) {
    const std::string path = file("p");
    { std::ofstream(path) << "abc\n"; }
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_status, "OLD")}), 0);
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_position, "REWIND")}), 0);
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_position, "ASIS")}), 0);
    std::string msg;
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_position, "APPEND")}, &msg), 104);
    EXPECT_NE(msg.find("incorrect POSITION= specifier value"), std::string::npos) << msg;
    EXPECT_EQ(open_driver::offset(peek(10)), 0) << "the descriptor goes back";
    // ACCESS='APPEND' is held to the same end-of-file test as POSITION='APPEND'.
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_access, "APPEND")}), 104);
    EXPECT_EQ(open_driver::offset(peek(10)), 0);
    // Moves the descriptor directly, to a place that is neither start nor end. The refused OPEN
    // must leave it at 2.
    ASSERT_EQ(lseek(peek(10)->lub_fd, 2, SEEK_SET), 2);
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_position, "REWIND")}), 104);
    EXPECT_EQ(open_driver::offset(peek(10)), 2);
    ASSERT_EQ(lseek(peek(10)->lub_fd, 0, SEEK_END), 4);
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_position, "APPEND")}), 0);
    EXPECT_EQ(open_with(10, {chars(kw_file, path), chars(kw_access, "APPEND")}), 0);
    EXPECT_EQ(open_driver::offset(peek(10)), 4);
    ASSERT_EQ(close_with(10), 0);

    const std::string d = file("d");
    ASSERT_EQ(open_with(11, {chars(kw_file, d), chars(kw_access, "DIRECT"), integer(kw_recl, 8)}), 0);
    // On a direct-access connection REWIND gets a different error, 46, although the file has just
    // been opened; ASIS is still accepted.
    EXPECT_EQ(open_with(11, {chars(kw_file, d), chars(kw_position, "REWIND")}), 46);
    EXPECT_EQ(open_with(11, {chars(kw_file, d), chars(kw_position, "ASIS")}), 0);
}

// Unlike the fixed specifiers, this one may change on a connected unit, and the record type
// follows it: NONE takes 6 to 5, FORTRAN takes it back to 6.
TEST_F(Reopen, CarriageControlPicksTheStreamRecordType) {
    const std::string path = file("c");
    ASSERT_EQ(open_with(10, {chars(kw_file, path)}), 0);
    ASSERT_EQ(peek(10)->lub_rectype, 6);
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_carriage, "NONE")}), 0);
    EXPECT_EQ(peek(10)->lub_carriage, 3);
    EXPECT_EQ(peek(10)->lub_rectype, 5);
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_carriage, "FORTRAN")}), 0);
    EXPECT_EQ(peek(10)->lub_carriage, 1);
    EXPECT_EQ(peek(10)->lub_rectype, 6);
    // An unformatted file keeps its record type.
    const std::string u = file("u");
    ASSERT_EQ(open_with(11, {chars(kw_file, u), chars(kw_form, "UNFORMATTED")}), 0);
    ASSERT_EQ(open_with(11, {chars(kw_file, u), chars(kw_carriage, "NONE")}), 0);
    EXPECT_EQ(peek(11)->lub_rectype, 4);
}

TEST_F(Reopen, ModesNotGivenAgainResetWhileBlankAndPadStay) {
    const std::string path = file("m");
    ASSERT_EQ(open_with(10,
                        {chars(kw_file, path), chars(kw_delim, "QUOTE"), chars(kw_round, "UP"),
                         chars(kw_decimal, "COMMA"), chars(kw_sign, "PLUS"), chars(kw_encoding, "UTF-8"),
                         chars(kw_blank, "ZERO"), chars(kw_pad, "NO")},
                        nullptr, cf::err_handled | cf::standard_semantics),
              0);
    // Held across the second OPEN: reopening the same file keeps the unit's block, so the later
    // checks read the same one.
    LUB *u = peek(10);
    ASSERT_EQ(u->lub_delim, '"');
    ASSERT_EQ(u->lub_blank_null, 0);
    ASSERT_EQ(write_text(10, "q"), 0);
    ASSERT_EQ(open_with(10, {chars(kw_file, path)}), 0);
    EXPECT_EQ(u->lub_delim, 0);
    EXPECT_EQ(u->lub_round, 0);
    EXPECT_EQ(u->lub_decimal, 0);
    EXPECT_EQ(u->lub_sign, 0);
    EXPECT_EQ(u->lub_encoding, 0);
    // Zero means "kept" here, since BLANK='ZERO' and PAD='NO' store 0. For the five modes above,
    // zero is the reset state.
    EXPECT_EQ(u->lub_blank_null, 0);
    EXPECT_EQ(u->lub_pad_yes, 0);
    ASSERT_EQ(write_text(10, "q"), 0);
    ASSERT_EQ(close_with(10), 0);
    // The first record was written under DELIM='QUOTE', the second after the reset, so only the
    // first has quotes.
    EXPECT_EQ(slurp(path), " \"q\"\n q\n");
}

TEST_F(Reopen, PadYesNeedsStandardSemanticsAndBadModeValuesAreRefused) {
    const std::string path = file("m");
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_pad, "NO")}), 0);
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_pad, "YES")}), 0);
    // Without the standard-semantics flag, PAD='YES' is accepted with status 0 but changes
    // nothing. The same OPEN with the flag stores 1.
    EXPECT_EQ(peek(10)->lub_pad_yes, 0);
    ASSERT_EQ(open_with(10, {chars(kw_file, path), chars(kw_pad, "YES")}, nullptr,
                        cf::err_handled | cf::standard_semantics),
              0);
    EXPECT_EQ(peek(10)->lub_pad_yes, 1);

    // A value code outside its table, passed as an integer.
    const struct {
        uint8_t kw;
        // The IOSTAT expected without and with the compatibility dialect: 48 for the four
        // specifiers in the first case, a code of its own for each in the second.
        int32_t plain, dialect;
    } bad[] = {{kw_blank, 48, 573}, {kw_carriage, 48, 754}, {kw_delim, 48, 751}, {kw_pad, 48, 753}};
    for (const auto &b : bad) {
        // The keyword is printed as an int because a uint8_t would be streamed as a character.
        EXPECT_EQ(open_with(10, {chars(kw_file, path), integer(b.kw, 9)}), b.plain) << int(b.kw);
        EXPECT_EQ(open_with(10, {chars(kw_file, path), integer(b.kw, 9)}, nullptr,
                            cf::err_handled | cf::compat_dialect),
                  b.dialect)
            << int(b.kw);
        EXPECT_EQ(peek(10)->lub_connected, 1);
    }
}

}  // namespace
