// Formatted sequential records: terminators, LIST and NONE carriage
// control, FORTRAN carriage control and the line state a file keeps across
// its units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kestle/records.h"
#include "kestle/types/file_entry.h"
#include "kestle/types/lub.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

using namespace std::string_literals;

// A row sets up one unit and writes two records to it; the file must equal record followed by
// next. The second record shows whether a dollar met in the first carries over.
struct TerminatorCase {
    const char *what;
    uint8_t rectype;
    uint8_t carriage;
    bool dollar;          // a dollar edit descriptor was met in the first record
    std::string record;   // the record "abc" as the file holds it
    std::string next;     // and the ordinary record "d" after it
};

// The units have RECL 5, so on fixed records "abc" gets two blanks, and with LIST the LF comes
// after those five bytes and makes six in the file. A variable record has its byte count, a
// four-byte little-endian word, on both sides of the data: 3 for "abc", 1 for "d".
const TerminatorCase terminator_cases[] = {
    {"LIST on stream LF: exactly one LF", 6, 2, false, "abc\n", "d\n"},
    {"LIST on fixed: LF after the RECL bytes", 1, 2, false, "abc  \n", "d    \n"},
    {"LIST without a record type", 0, 2, false, "abc\n", "d\n"},
    {"NONE on stream LF", 6, 3, false, "abc\n", "d\n"},
    {"NONE on stream CR", 7, 3, false, "abc\r", "d\r"},
    {"NONE on stream CRLF", 8, 3, false, "abc\r\n", "d\r\n"},
    {"NONE on stream", 5, 3, false, "abc", "d"},
    {"NONE on fixed: blank-padded", 1, 3, false, "abc  ", "d    "},
    {"NONE on variable", 2, 3, false, "\x03\0\0\0abc\x03\0\0\0"s, "\x01\0\0\0d\x01\0\0\0"s},
    {"LIST: a dollar ends only its own record", 6, 2, true, "abc", "d\n"},
    {"NONE: a dollar ends only its own record", 6, 3, true, "abc", "d\n"},
};

TEST(FormattedRecords, TerminatorsByRecordTypeAndCarriageControl) {
    kit::TempDir dir;
    int unit = 10;
    for (const TerminatorCase &c : terminator_cases) {
        const std::string path = dir.file(std::to_string(unit));
        LUB *u = kit::connect_unit(unit++, {.name = path, .recl = 5, .buffer = 64, .rectype = c.rectype,
                                            .carriage = c.carriage});
        kit::build_record(u, "abc");
        // Set for the first record and not touched again here, so the dollar rows get their "d\n"
        // only if the flag is gone by the second put.
        u->lub_cc_pending = c.dollar;
        ASSERT_EQ(for__put_sf(u), 0) << c.what;
        kit::build_record(u, "d");
        ASSERT_EQ(for__put_sf(u), 0) << c.what;
        EXPECT_EQ(kit::read_file(path), c.record + c.next) << c.what;
    }
}

TEST(FormattedRecords, AVariableRecordEndsAtItsHighestWrittenPosition) {
    kit::TempDir dir;
    const std::string path = dir.file("t.txt");
    LUB *u = kit::connect_unit(10, {.name = path, .rectype = 2, .carriage = 3});
    kit::build_record(u, "abcdef");
    // The high mark stays at six characters while the cursor goes back to two. The length words
    // must say 6; a count taken from the cursor would cut the record to "ab".
    u->lub_a_rec_end = u->lub_a_cur;
    u->lub_a_cur -= 4;   // a T edit descriptor moved left
    ASSERT_EQ(for__put_sf(u), 0);
    EXPECT_EQ(kit::read_file(path), "\x06\0\0\0abcdef\x06\0\0\0"s);
}

struct FortranCase {
    const char *what;
    bool dialect;
    std::vector<std::string> records;   // each begins with its carriage-control character
    std::string file;
};

// In the first row A and B end in CR and leave their LF owed. The plus pays nothing, so B
// overprints A; the zero writes the owed LF and one more; the 1 writes a form feed instead of the
// LF. With nothing owed, as at the start of the third row, the dialect's zero gives just CR LF. A
// dollar or NUL record ends without CR, so a plus after it continues the text: Go and X make GoX.
const FortranCase fortran_cases[] = {
    {"space, overprint, double space, new page", false, {" A", "+B", "0C", "1D"},
     "A\rB\r\n\nC\r\fD\r"},
    {"the same in the compatibility dialect", true, {" A", "+B", "0C", "1D"},
     "A\rB\r\n\r\nC\r\n\f\r \rD\r"},
    {"first lines: nothing owed yet", true, {"0A", "1B"}, "\r\nA\r\n\f\r \rB\r"},
    {"records of no characters count as a blank", false, {"", ""}, "\r\n\r"},
    {"a dollar prompt stays open", false, {"$Name? ", " X"}, "Name? \nX\r"},
    {"a NUL prompt stays open too", false, {"\0Go"s, "+X"}, "GoX\r"},
    {"a prompt after a line", false, {" A", "$B", " C"}, "A\r\nB\nC\r"},
};

TEST(FortranCarriageControl, TheFirstCharacterChoosesTheControlBytes) {
    kit::TempDir dir;
    int unit = 10;
    for (const FortranCase &c : fortran_cases) {
        const std::string path = dir.file(std::to_string(unit));
        LUB *u = kit::connect_unit(unit++, {.name = path, .rectype = 6, .carriage = 1});
        u->lub_nuf_rules = c.dialect;
        for (const std::string &r : c.records) {
            kit::build_record(u, r);
            ASSERT_EQ(for__put_sf(u), 0) << c.what;
        }
        EXPECT_EQ(kit::read_file(path), c.file) << c.what;
        EXPECT_EQ(u->lub_a_file_entry->holder, u) << c.what;
    }
}

TEST(FortranCarriageControl, AFileOwesItsLineFeedToEveryUnitOnIt) {
    // A FORTRAN unit leaves a prompt open; the next record of a LIST unit on
    // the same file ends that line first, and the one after it does not.
    kit::TempDir dir;
    const std::string path = dir.file("tty.txt");
    LUB *fortran = kit::connect_unit(10, {.name = path, .rectype = 6, .carriage = 1});
    // The duplicate descriptor shares its file offset with the first, so the bytes of the two
    // units follow one another instead of overwriting.
    LUB *list = kit::connect_unit(11, {.name = path, .fd = dup(fortran->lub_fd), .rectype = 6});
    ASSERT_EQ(fortran->lub_a_file_entry, list->lub_a_file_entry);
    kit::build_record(fortran, "$Go");
    ASSERT_EQ(for__put_sf(fortran), 0);
    kit::build_record(list, "x");
    ASSERT_EQ(for__put_sf(list), 0);
    kit::build_record(list, "y");
    ASSERT_EQ(for__put_sf(list), 0);
    EXPECT_EQ(kit::read_file(path), "Go\nx\ny\n");
    const for_file_entry *e = list->lub_a_file_entry;
    EXPECT_EQ(e->line_flags[0] | e->line_flags[1], 0);
}

TEST(FortranCarriageControl, ATerminalInStandardModeContinuesANonAdvancingLine) {
    struct Step {
        bool pending;   // a non-advancing WRITE holds the line
        const char *record;
    };
    // A pending record ends without CR, and the next one continues its line without an LF: A, then
    // B with its CR, gives "AB\r". With the dialect the control blank of a continuing record shows
    // up as text, hence "A B C\r".
    struct Case {
        bool dialect;
        std::vector<Step> steps;
        std::string file;
    } const cases[] = {
        {false, {{true, " A"}, {false, " B"}, {false, " C"}}, "AB\r\nC\r"},
        {true, {{true, " A"}, {true, " B"}, {false, " C"}, {false, " D"}}, "A B C\r\nD\r"},
    };
    kit::TempDir dir;
    int unit = 10;
    for (const Case &c : cases) {
        const std::string path = dir.file(std::to_string(unit));
        LUB *u = kit::connect_unit(unit++, {.name = path, .rectype = 6, .carriage = 1, .layout = 1});
        u->lub_std_semantics = 1;
        u->lub_nuf_rules = c.dialect;
        for_file_entry *e = u->lub_a_file_entry;
        for (const Step &s : c.steps) {
            // No non-advancing statement runs here; the test sets the pending mark and the holder
            // by hand before it builds the record.
            e->pending = s.pending;
            e->holder = s.pending ? u : nullptr;
            kit::build_record(u, s.record);
            ASSERT_EQ(for__put_sf(u), 0);
        }
        EXPECT_EQ(kit::read_file(path), c.file) << c.dialect;
    }
}

TEST(FormattedRecords, ARecordOfAnotherLayoutIsAnInternalError) {
    kit::TempDir dir;
    const std::string path = dir.file("s.txt");
    // The check ends the process, so the put runs in a child; the parent then looks at the status,
    // the error text and the file.
    const auto r = kit::run_child([&] {
        LUB *u = kit::connect_unit(10, {.name = path, .rectype = 3});
        kit::build_record(u, "abc");
        for__put_sf(u);
    }, kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 8) << describe(r);
    EXPECT_NE(r.err.find("internal consistency check failure, file for_put, line"), std::string::npos) << r.err;
    EXPECT_EQ(kit::read_file(path), "");
}

}  // namespace
