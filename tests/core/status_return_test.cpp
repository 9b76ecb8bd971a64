// The status return of I/O statements: handled conditions, IOMSG=, the
// last-error record, the diagnostics of unhandled ones and the unit's
// disposition.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/types/io_block.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

// Calls for__io_return as the end of an I/O statement would and checks what it returns and what it
// leaves in the unit, the IOMSG= variable and the last-error record. A test builds a Statement,
// which connects and acquires a unit and marks the handled conditions, adjusts unit fields where
// the case needs it, then passes a disposition, a message number and a status. Cases that print a
// diagnostic or end the program run in a child process, whose exit status and output are compared.
// The others run in the test process, where the unit can be read after the call.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// Asks for the exited flag as well, so a child that ended in another way does not pass on a
// matching number.
bool exited_with(const kit::ChildResult &r, int status) { return r.exited && r.status == status; }

// As a default argument this is evaluated anew for each Statement built without a descriptor, so
// two units do not share one.
int dev_null() { return open("/dev/null", O_RDWR); }

// A statement that holds a unit connected under a name (to /dev/null unless
// a descriptor is given), with its handled conditions and IOMSG= variable as
// the statement entry stamps them.
struct Statement {
    // Handed to for__acquire_lun; its io_lub is null once the statement has let go of the unit.
    kit::IoBlock blk;
    LUB *lub = nullptr;
    // The unit keeps a pointer into this array, so the Statement must stay in place until the call
    // is over, and iomsg_len may be at most 80.
    char iomsg[80];

    // Connects first, because the acquire is to find the named unit, and marks the handled
    // conditions last, so that nothing the acquire does can undo them.
    Statement(int32_t unit, const std::string &name, int32_t kind, bool err, bool end, int64_t iomsg_len = 0,
              int fd = dev_null()) {
        // The filler is neither a blank nor a NUL, so missing padding, a stray terminator and a
        // write past the given length all show.
        memset(iomsg, '#', sizeof iomsg);
        lub = kit::connect_unit(unit, {name, fd});
        LUB *u = nullptr;
        EXPECT_EQ(for__acquire_lun(unit, &u, blk, kind), 0);
        lub->lub_err_handled = err;
        lub->lub_end_handled = end;
        // Length 0 stands for a statement without IOMSG=: the unit then gets a null pointer and
        // not an empty variable.
        lub->lub_a_iomsg = iomsg_len > 0 ? iomsg : nullptr;
        lub->lub_iomsg_len = iomsg_len;
    }
    // Takes the length from the caller because the run-time puts no terminator after the text.
    std::string iomsg_text(size_t n) const { return std::string(iomsg, n); }
};

// The text must not be longer than len: the unsigned difference would wrap and the string
// constructor would throw. For the 72-character end-of-file text, whose fixed part takes 38, that
// leaves 34 for the path.
std::string padded(const std::string &text, size_t len) { return text + std::string(len - text.size(), ' '); }

TEST(StatusReturn, HandledEndOfFile) {
    kit::TempDir dir;
    const std::string name = dir.file("in.txt");
    Statement s(5, name, sk_read, false, true, 72);
    EXPECT_EQ(for__io_return(1, 24, 24, s.lub), -1);
    EXPECT_EQ(s.iomsg_text(72), padded("end-of-file during read, unit 5, file " + name, 72));
    EXPECT_EQ(s.iomsg[72], '#') << "nothing beyond the variable";
    EXPECT_EQ(s.lub->lub_past_eof, 1);
    EXPECT_EQ(s.lub->lub_stmt_active, 0) << "disposition 1 released the unit";
    EXPECT_EQ(s.blk.blk.io_lub, nullptr);
    // The record keeps the message number 24, although the statement itself returned -1.
    const for_last_error &e = for__static_threadstor_private.last_error;
    EXPECT_EQ(e.error, 24);
    EXPECT_EQ(e.unit, 5);
    EXPECT_EQ(e.sys_errno, 0);
}

// ERR= does not cover an end of file: without END= the program ends, with the message number as
// its exit status.
TEST(StatusReturn, EndOfFileWithOnlyErrIsFatal) {
    const auto r = kit::run_child([] {
        Statement s(5, "in.txt", sk_read, true, false);
        for__io_return(1, 24, 24, s.lub);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 24)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (24): end-of-file during read, unit 5, file in.txt\n");
}

TEST(StatusReturn, TooManyRecordsIsAnEndOfFileOnlyForReads) {
    {
        Statement s(5, "in.txt", sk_read, false, true);
        EXPECT_EQ(for__io_return(1, 27, 27, s.lub), -1);
    }
    {
        // Both conditions are handled here so that the result tells which was used: 27 means ERR=,
        // while -1 would mean END=.
        Statement s(6, "out.txt", sk_write, true, true);
        EXPECT_EQ(for__io_return(1, 27, 27, s.lub), 27);
    }
    const auto r = kit::run_child([] {
        Statement s(6, "out.txt", sk_write, false, true);
        for__io_return(1, 27, 27, s.lub);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 27)) << describe(r);
}

TEST(StatusReturn, EndOfRecordAndTheEndfileOption) {
    // One row holds the message number, the two endfile flags and the expected result and
    // lub_past_eof. For 24 the unit counts as past the end unless lub_endfile_record is set and
    // lub_endfile_written is clear, as in the second row. The end-of-record rows return -2 and
    // leave lub_past_eof at 0, except 268 with lub_endfile_written alone, which gives 1.
    struct Case {
        int32_t msg;
        bool endfile_record, endfile_written;
        int32_t result;
        int past_eof;
    } const cases[] = {
        {24, false, false, -1, 1}, {24, true, false, -1, 0}, {24, true, true, -1, 1},
        {268, false, false, -2, 0}, {268, false, true, -2, 1}, {758, true, true, -2, 0}, {-2, false, false, -2, 0},
    };
    for (const Case &c : cases) {
        // Unit 5 is connected anew for each row: the first leaves lub_past_eof at 1 and the second
        // expects 0.
        Statement s(5, "in.txt", sk_read, false, true);
        // Set by hand, since the constructor takes the ERR= and END= conditions but not this one.
        s.lub->lub_eor_handled = 1;
        s.lub->lub_endfile_record = c.endfile_record;
        s.lub->lub_endfile_written = c.endfile_written;
        EXPECT_EQ(for__io_return(1, c.msg, c.msg, s.lub), c.result) << c.msg;
        EXPECT_EQ(s.lub->lub_past_eof, c.past_eof) << c.msg << " " << c.endfile_record << c.endfile_written;
    }
}

// Message 63 has severity "error", not "severe", so even unhandled it lets the statement return;
// the printf after it and exit status 0 show that the child went on.
TEST(StatusReturn, UnhandledOutputConversionErrorReturnsAfterItsMessage) {
    const auto r = kit::run_child([] {
        Statement s(6, "out.txt", sk_write_seq_fmt, false, false, 40);
        const int32_t result = for__io_return(1, 63, 63, s.lub);
        printf("%d [%s]\n", result, s.iomsg_text(40).c_str());
    }, quiet());
    EXPECT_TRUE(exited_with(r, 0)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: error (63): output conversion error, unit 6, file out.txt\n");
    EXPECT_EQ(r.out, "63 [output conversion error, unit 6, file ou]\n") << "IOMSG= gets the text too";
}

TEST(StatusReturn, QuietOutputConversionError) {
    const auto r = kit::run_child([] {
        Statement s(6, "out.txt", sk_write_seq_fmt, false, false, 20);
        // The flag silences standard error but not the result or IOMSG=, which still gets the
        // first 20 characters.
        s.lub->lub_quiet_cvt_error = 1;
        const int32_t result = for__io_return(1, 63, 63, s.lub);
        printf("%d [%s]\n", result, s.iomsg_text(20).c_str());
    }, quiet());
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "63 [output conversion er]\n") << "cut to the variable, no terminator";
}

TEST(StatusReturn, UnitWithoutFileNameIsUnknownInQuotes) {
    const auto r = kit::run_child([] {
        LUB *u = nullptr;
        // Acquired without connecting it first, so the unit has no file name. The insert is then
        // Unknown in quotes, whereas a real name stands bare in the message.
        for__acquire_lun(12, &u, nullptr, sk_write);
        for__io_return(1, 38, 38, u);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 38)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (38): error during write, unit 12, file \"Unknown\"\n");
}

TEST(StatusReturn, SystemErrorLinePrecedesTheMessage) {
    const auto r = kit::run_child([] {
        Statement s(10, "missing.dat", sk_open, false, false);
        // The system error is taken from the unit, so the test stores it there and not in the
        // global errno.
        s.lub->lub_errno = ENOENT;
        for__io_return(1, 29, 29, s.lub);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 29)) << describe(r);
    EXPECT_EQ(r.err, std::string("viruvi: ") + strerror(ENOENT) +
                         "\nviruvi: severe (29): file not found, unit 10, file missing.dat\n");

    // The same error with ERR=: the system error moves to the last-error record and is cleared in
    // the unit, so a later error on that unit does not report it again.
    Statement s(10, "missing.dat", sk_open, true, false);
    s.lub->lub_errno = ENOENT;
    EXPECT_EQ(for__io_return(1, 29, 29, s.lub), 29);
    EXPECT_EQ(for__static_threadstor_private.last_error.sys_errno, ENOENT);
    EXPECT_EQ(s.lub->lub_errno, 0);
}

TEST(StatusReturn, LongFileNamesCutTheMessage) {
    // With the slash the name has 4,096 characters, far more than the message insert or the IOMSG=
    // variable can take.
    const std::string name = "/" + std::string(4095, 'n');
    const auto r = kit::run_child([&] {
        Statement s(10, name, sk_write, false, false, 80);
        for__io_return(1, 63, 63, s.lub);
        printf("[%s]\n", s.iomsg_text(80).c_str());
        // Handled from here on, as the first call had to go unhandled to print its message. That
        // call used disposition 1 and released the unit, so the second statement has to acquire it
        // again.
        s.lub->lub_err_handled = 1;
        LUB *u = nullptr;
        for__acquire_lun(10, &u, nullptr, sk_write);
        for__io_return(1, 38, 38, u);
        printf("[%s]\n", s.iomsg_text(80).c_str());
    }, quiet());
    EXPECT_TRUE(exited_with(r, 0)) << describe(r);
    // The file name insert holds 1,073 characters of the name.
    EXPECT_EQ(r.err, "viruvi: error (63): output conversion error, unit 10, file " + name.substr(0, 1073) + "\n");
    // IOMSG= is cut at 80 characters: the 39 before the name leave room for 41 of it here, and the
    // 34 of the write error leave room for 46.
    const std::string conversion = "output conversion error, unit 10, file " + name;
    const std::string write_error = "error during write, unit 10, file " + name;
    EXPECT_EQ(r.out, "[" + conversion.substr(0, 80) + "]\n[" + write_error.substr(0, 80) + "]\n");
}

TEST(StatusReturn, IomsgLongerThanTheTextEndsInBlanks) {
    Statement s(7, "f", sk_write, true, false, 60);
    EXPECT_EQ(for__io_return(1, 38, 38, s.lub), 38);
    // The text has 34 characters, so 26 blanks follow.
    EXPECT_EQ(s.iomsg_text(60), padded("error during write, unit 7, file f", 60));
}

TEST(StatusReturn, SpecifierNameOfAConflictingOpen) {
    Statement s(10, "f", sk_open, true, false, 70);
    // The name has 72 characters and is cut twice at different places: IOMSG= has room for 60 of
    // them after "incorrect ", and the last-error record keeps 64.
    s.lub->lub_a_spec_name = "ACCESS_AND_A_VERY_LONG_NAME_THAT_GOES_ON_BEYOND_SIXTY_FOUR_CHARACTERS_XX";
    EXPECT_EQ(for__io_return(0, 103, 103, s.lub), 103);
    EXPECT_EQ(s.iomsg_text(70), (std::string("incorrect ") + s.lub->lub_a_spec_name).substr(0, 70));
    const for_last_error &e = for__static_threadstor_private.last_error;
    // The left side reads up to a terminator, so equality also shows that one follows the 64th
    // character.
    EXPECT_EQ(std::string(e.spec_name), std::string(s.lub->lub_a_spec_name, 64));

    s.lub->lub_a_spec_name = "FORM";
    EXPECT_EQ(for__io_return(0, 104, 104, s.lub), 104);
    // e is a reference to the record, so it shows the second call's name without being fetched
    // again.
    EXPECT_STREQ(e.spec_name, "FORM") << "nothing of the longer name remains";
    EXPECT_EQ(s.iomsg_text(70), padded("incorrect FORM specifier value for connected file, unit 10, file f", 70));

    // Without a name the message still formats safely, and the area stays.
    s.lub->lub_a_spec_name = nullptr;
    EXPECT_EQ(for__io_return(1, 103, 103, s.lub), 103);
    EXPECT_EQ(s.iomsg_text(70), padded("incorrect  specifier for connected file, unit 10, file f", 70));
    EXPECT_STREQ(e.spec_name, "FORM");
}

TEST(StatusReturn, ChildProcedureErrors) {
    // IOSTAT 5 from a child procedure with a three-letter IOMSG, no ERR=.
    auto r = kit::run_child([] {
        // The diagnostic quotes all 8 characters of the variable, trailing blanks included. The
        // second number passed below, 5, is the child's status; the program still exits with 127.
        Statement s(10, "f", sk_write, false, false, 8);
        memcpy(s.iomsg, "abc     ", 8);
        for__io_return(1, 127, 5, s.lub);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 127)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (127): User Defined I/O procedure returned error 5, message: 'abc     '\n");

    // -1 from the child without END= reports end-of-file's number and text.
    r = kit::run_child([] {
        Statement s(10, "f", sk_read, false, false);
        for__io_return(1, 127, -1, s.lub);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 127)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (127): User Defined I/O procedure returned error 24, message: "
                     "'end-of-file during read, unit %d, file %s'\n");

    // With ERR= the statement returns the child's status and keeps its text.
    Statement s(10, "f", sk_write, true, false, 8);
    memcpy(s.iomsg, "abc     ", 8);
    EXPECT_EQ(for__io_return(1, 127, 5, s.lub), 5);
    EXPECT_EQ(s.iomsg_text(8), "abc     ");
    // The second call is an ordinary error, which would put "error du" into the variable;
    // lub_child_iomsg marks the text as a child's and keeps it.
    s.lub->lub_err_handled = 1;
    s.lub->lub_child_iomsg = 1;
    EXPECT_EQ(for__io_return(1, 38, 38, s.lub), 38);
    EXPECT_EQ(s.iomsg_text(8), "abc     ") << "IOMSG= holds a child's text";
}

TEST(StatusReturn, HandledIostat127ComposesTheChildsText) {
    const auto r = kit::run_child([] {
        Statement s(10, "f", sk_write, true, false, 70);
        // Nine characters and 61 blanks fill the variable as a Fortran assignment would. The
        // composed message drops the blanks: 57 characters before the text, 9 of text and the
        // closing quote make 67, so 3 blanks remain of 70.
        memcpy(s.iomsg, "bad value", 9);
        memset(s.iomsg + 9, ' ', 61);
        int32_t result = for__io_return(1, 127, 127, s.lub);
        printf("%d [%s]\n", result, s.iomsg_text(70).c_str());
        // A variable with room for only part of the child's text.
        Statement t(11, "g", sk_write, true, false, 60);
        // In 60 characters the 57 before the text and the closing quote leave 2 for the child's
        // text, hence 'a ' in the result. The notice about the cut comes on standard output.
        memcpy(t.iomsg, "a much longer text", 18);
        memset(t.iomsg + 18, ' ', 42);
        result = for__io_return(1, 127, 127, t.lub);
        printf("%d [%s]\n", result, t.iomsg_text(60).c_str());
    }, quiet());
    EXPECT_TRUE(exited_with(r, 0)) << describe(r);
    EXPECT_EQ(r.out,
              "127 [" + padded("User Defined I/O procedure returned error 127, message: 'bad value'", 70) + "]\n" +
                  "User Defined I/O procedure's IOMSG was truncated to fit IOMSG variable.\n"
                  "127 [User Defined I/O procedure returned error 127, message: 'a ']\n");
}

TEST(StatusReturn, DispositionThreeClosesAndRetiresBeforeTheMessage) {
    kit::TempDir dir;
    const std::string name = dir.file("out.txt");
    const auto r = kit::run_child([&] {
        // No descriptor is passed here, so the connection rests on the name and the text can be
        // read back from that file.
        Statement s(10, name, sk_write, false, false, 0, -1);
        // Puts a finished record into the unit's buffer and marks it as pending; finding it in the
        // file shows that the close wrote it out.
        kit::put_record_text(s.lub, "kept\n");
        s.lub->lub_a_rec_start = s.lub->lub_a_cur;
        s.lub->lub_output_pending = 1;
        // The message is issued after the unit is gone: a user handler sees the table.
        for__establish_user_error_handler(
            [](int32_t *, int32_t *, char *, int64_t *, int32_t) -> int32_t {
                // Slot 16 is where unit 10 hangs, as slot 12 is for unit 6 below. A lambda that
                // converts to a function pointer cannot capture, so the path arrives through
                // OUT_FILE.
                printf("slot %s file [%s]\n", for__lub_table[16].head == nullptr ? "empty" : "used",
                       kit::read_file(getenv("OUT_FILE")).c_str());
                // After 0 the run-time goes on with its own message and exit, so status 40 and the
                // text on standard error are still expected.
                return 0;
            },
            nullptr, nullptr, nullptr);
        for__io_return(3, 40, 40, s.lub);
    }, kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}, {"OUT_FILE", name}}));
    EXPECT_TRUE(exited_with(r, 40)) << describe(r);
    EXPECT_EQ(r.out, "slot empty file [kept\n]\n");
    EXPECT_EQ(r.err, "viruvi: severe (40): recursive I/O operation, unit 10, file " + name + "\n");
}

TEST(StatusReturn, DispositionTwoDiscardsAHalfBuiltConnection) {
    kit::TempDir dir;
    for__preconnected_units_create();
    Statement s(6, dir.file("half.txt"), sk_write, true, false, 0, -1);
    // Saved before the call, which takes the connection apart.
    const int fd = s.lub->lub_fd;
    // The same LUB must still head the slot afterwards: a preconnected unit is reset in place,
    // with its name and file entry gone, and lub_preconnected goes from 2 back to 1.
    LUB *const six = for__lub_table[12].head;
    s.lub->lub_preconnected = 2;
    EXPECT_EQ(for__io_return(2, 29, 29, s.lub), 29);
    EXPECT_EQ(for__lub_table[12].head, six);
    EXPECT_EQ(six->lub_unit, 6);
    EXPECT_EQ(six->lub_connected, 0);
    EXPECT_EQ(six->lub_a_file_name, nullptr);
    EXPECT_EQ(six->lub_a_file_entry, nullptr);
    EXPECT_EQ(six->lub_preconnected, 1);
    EXPECT_EQ(six->lub_stmt_active, 0);
    EXPECT_EQ(s.blk.blk.io_lub, nullptr);
    EXPECT_NE(fcntl(fd, F_GETFD), 0) << "its descriptor is closed";

    // A half-built unit on a standard stream leaves the stream open.
    Statement t(6, "stdout", sk_write, true, false, 0, STDOUT_FILENO);
    EXPECT_EQ(for__io_return(2, 29, 29, t.lub), 29);
    // F_GETFD gives 0 for an open descriptor without close-on-exec, and -1 for a closed one.
    EXPECT_EQ(fcntl(STDOUT_FILENO, F_GETFD), 0);
}

TEST(StatusReturn, UnknownDispositionIsAnInternalError) {
    const auto r = kit::run_child([] {
        Statement s(10, "f", sk_write, true, false);
        // ERR= is set but does not help: the bad disposition ends the program with status 8 and
        // message 38 is not issued.
        for__io_return(7, 38, 38, s.lub);
    }, quiet());
    EXPECT_TRUE(exited_with(r, 8)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (8): internal consistency check failure, file for_diags_zorva, line 2820\n");
}

TEST(StatusReturn, EndsAnOpenLineOfAStandardUnitOnStandardError) {
    const auto r = kit::run_child([] {
        for__preconnected_units_create();
        LUB *err = kit::connect_unit(0, {"stderr", STDERR_FILENO});
        kit::connect_unit(6, {"stdout", STDOUT_FILENO});
        // Written past the unit, so the run-time cannot know that a line is open; the flag set
        // next tells it.
        write(STDERR_FILENO, "Prompt>", 7);
        err->lub_a_file_entry->line_flags[0] = 1;
        for__lub_table[12].head->lub_a_file_entry->line_flags[1] = 1;   // stdout is another file here
        Statement s(10, "f", sk_write, false, false);
        for__io_return(1, 63, 63, s.lub);
        // The flag of standard error is cleared once the line feed is out, while that of unit 6
        // stays 1 because its file did not get the message.
        printf("%d %d\n", err->lub_a_file_entry->line_flags[0], for__lub_table[12].head->lub_a_file_entry->line_flags[1]);
    }, quiet());
    EXPECT_EQ(r.err, "Prompt>\nviruvi: error (63): output conversion error, unit 10, file f\n");
    EXPECT_EQ(r.out, "0 1\n");
}

TEST(StatusReturn, ImageNumberIsZero) { EXPECT_EQ(for__this_image_number_or_zero(), 0); }

}  // namespace
