// STOP, ERROR STOP and abort: the texts that reach standard error and
// standard output, the unit that carries them, the IEEE reports before
// them, the exit statuses, and a STOP entered while another one runs.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cfenv>
#include <climits>
#include <string>

#include "kestle/core.h"
#include "kestle/types/control_flags.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"
#include "tests/kit/units.h"

namespace {

namespace cf = kestle::cf;

// Runs the STOP, ERROR STOP and abort entries in child processes, since they end the program, and
// compares the exit status and both output streams. A table covers texts, statuses and the
// dialect; further tests raise IEEE exceptions first or connect unit 0 or 6 to a file, which then
// receives the text instead of the stream. The last two enter a second stop while one is running,
// from an error handler and from another thread. The options built here suppress the stack trace,
// so that standard error can be compared as a whole.
kit::ChildOptions quiet() { return kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}); }

// The body runs in the child; the other fields are what the parent expects of it, with name
// identifying the row in a failure.
struct Case {
    const char *name;
    std::function<void()> body;
    int status;
    std::string out, err;
};

// In the dialect unit 6, connected by default to standard output, has
// FORTRAN carriage control: the record ends in CR, and the line feed it
// owes comes when the exit handler closes the unit.
TEST(Stop, EntriesWriteTheirTextOnTheRightStreamAndExitWithTheirStatus) {
    // The integer entries take the code by address. INT_MIN prints in full, but a process status
    // keeps the low 8 bits, and those of 0x80000000 are 0.
    const int32_t three = 3, lowest = INT_MIN;
    // A status counts only when the argument after it is 1: the last row passes 9 with 0 and exits
    // with 0. Without a status STOP gives 0 and ERROR STOP 128. The dialect moves the text from
    // standard error to standard output and changes its wording.
    const Case cases[] = {
        {"empty STOP", [] { for_stop("", 0); }, 0, "", ""},
        {"STOP 'done'", [] { for_stop("done", 4); }, 0, "", "done\n"},
        {"a negative length counts as 0", [] { for_stop("done", -4); }, 0, "", ""},
        {"STOP 3", [&] { for_stop_core_int(&three, 0, 0, 0); }, 3, "", "3\n"},
        {"STOP 3 in the dialect", [&] { for_stop_core_int(&three, 0, 0, cf::compat_dialect); }, 3,
         "Return code 3\r\n", ""},
        {"the lowest code", [&] { for_stop_core_int(&lowest, 0, 0, 0); }, INT_MIN & 0xFF, "", "-2147483648\n"},
        {"empty STOP in the dialect", [] { for_stop_core("", 0, cf::compat_dialect, 0, 0); }, 0,
         "Stop - Program terminated.\r\n", ""},
        {"empty STOP with a status in the dialect", [] { for_stop_core("", 0, cf::compat_dialect, 5, 1); }, 5,
         "Return code \r\n", ""},
        {"text and status outside the dialect", [] { for_stop_core("bye", 3, 0, 6, 1); }, 6, "", "bye\n"},
        {"QUIET=", [] { for_stop_core_quiet("bye", 3, 1, 0, 6, 1); }, 6, "", ""},
        {"ERROR STOP", [] { for_error_stop("", 0, 0, 0, 0); }, 128, "", ""},
        {"ERROR STOP with a status", [] { for_error_stop("bad", 3, 0, 2, 1); }, 2, "", "bad\n"},
        {"ERROR STOP 3: the code is the text, 128 the status",
         [&] { for_error_stop_int(&three, 0, 0, 0, 0, 0); }, 128, "", "3\n"},
        {"ERROR STOP QUIET=", [] { for_error_stop_quiet("bad", 3, 1, 0, 0, 0); }, 128, "", ""},
        {"abort", [] { for_abort("x", 1); }, 134, "", "x\n"},
        {"the body itself", [] { for_stop_core_impl(1, "t", 1, 0, 0, 9, 0); }, 0, "", "t\n"},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child(c.body, quiet());
        // Holds for abort too: its 134 is an exit status and not death by a signal.
        EXPECT_TRUE(r.exited) << c.name << describe(r);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
    }
}

TEST(Stop, SignalingIeeeExceptionsAreReportedBeforeTheText) {
    // Both bits are needed for a report; the second run below leaves out upper_valid and gets the
    // text alone.
    const uint64_t report = cf::upper_valid | cf::stop_reports_ieee;
    auto divide_then_stop = [](uint64_t flags) {
        return [flags] {
            // The child inherits the floating-point flags of the test process, and a leftover one
            // would add a line to the report.
            feclearexcept(FE_ALL_EXCEPT);
            // volatile keeps the division at run time; folded by the compiler it might raise no
            // flag.
            volatile double zero = 0.0, one = 1.0;
            volatile double q = one / zero;
            (void)q;
            for_stop_core("boom", 4, flags, 0, 0);
        };
    };
    auto r = kit::run_child(divide_then_stop(report), quiet());
    EXPECT_EQ(r.err, "viruvi: warning (525): IEEE_DIVIDE_BY_ZERO is signaling\nboom\n") << describe(r);
    EXPECT_EQ(r.status, 0);

    r = kit::run_child(divide_then_stop(cf::stop_reports_ieee), quiet());
    EXPECT_EQ(r.err, "boom\n") << "bit 38 counts only with the upper word valid";

    r = kit::run_child(
        [=] {
            feclearexcept(FE_ALL_EXCEPT);
            feraiseexcept(FE_UNDERFLOW | FE_INVALID | FE_OVERFLOW);
            for_stop_core_quiet("boom", 4, 1, report, 0, 0);
        },
        quiet());
    EXPECT_EQ(r.err, "") << "QUIET= skips the report";

    r = kit::run_child(
        [=] {
            feclearexcept(FE_ALL_EXCEPT);
            // Raised in one call and named in another order than the report, which lists invalid,
            // overflow and underflow.
            feraiseexcept(FE_UNDERFLOW | FE_INVALID | FE_OVERFLOW);
            for_stop_core("", 0, report, 0, 0);
        },
        quiet());
    EXPECT_EQ(r.err,
              "viruvi: warning (526): IEEE_INVALID is signaling\n"
              "viruvi: warning (527): IEEE_OVERFLOW is signaling\n"
              "viruvi: warning (528): IEEE_UNDERFLOW is signaling\n");
}

// Unit 0 connected as the default connection connects a standard unit:
// stream LF records with LIST carriage control, a record that may grow.
kit::Connection standard_unit(const std::string &path, int64_t recl = 134) {
    // recl_default marks 134 as a default and not a limit set by the program, which is what lets a
    // longer record grow.
    return {.name = path, .recl = recl, .buffer = 8192, .rectype = 6, .carriage = 2, .recl_default = true};
}

TEST(Stop, TheTextIsOneRecordOfTheConnectedUnit) {
    kit::TempDir dir;
    const std::string path = dir.file("stderr.txt");
    // Longer than both the record length of 134 and the buffer of 8,192, so the record has to
    // outgrow both without being split.
    const std::string long_text(100000, 'q');
    auto r = kit::run_child([&] {
        kit::connect_unit(0, standard_unit(path));
        for_stop(long_text.data(), static_cast<int32_t>(long_text.size()));
    });
    EXPECT_EQ(r.status, 0) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit::read_file(path), long_text + "\n") << "the whole text, one record, the unit closed at exit";

    const std::string out_path = dir.file("stdout.txt");
    r = kit::run_child([&] {
        kit::connect_unit(6, standard_unit(out_path));
        for_stop_core("", 0, cf::compat_dialect, 0, 0);
    });
    EXPECT_EQ(r.out, "");
    // Ends in a line feed alone, because this connection has LIST carriage control and not the
    // FORTRAN control of the default unit 6.
    EXPECT_EQ(kit::read_file(out_path), "Stop - Program terminated.\n") << "unit 6 in the dialect";
}

TEST(Stop, ALongTextReachesStandardErrorWhole) {
    const std::string long_text(100000, 'q');
    // No unit 0 is connected by the test here, so the text has to arrive on standard error itself,
    // uncut.
    const auto r = kit::run_child([&] { for_error_stop(long_text.data(), static_cast<int32_t>(long_text.size()), 0, 0, 0); });
    EXPECT_EQ(r.status, 128) << describe(r);
    EXPECT_EQ(r.err, long_text + "\n");
}

TEST(Stop, ASegmentedFormattedUnitRefusesTheRecord) {
    kit::TempDir dir;
    const std::string path = dir.file("seg");
    const auto r = kit::run_child(
        [&] {
            kit::Connection c = standard_unit(path);
            // The one change from standard_unit, so the refusal comes from the record type. Status
            // 44 replaces the 0 of STOP, and nothing reaches the file.
            c.rectype = 3;
            kit::connect_unit(0, c);
            for_stop("x", 1);
        },
        quiet());
    EXPECT_EQ(r.status, 44) << describe(r);
    EXPECT_NE(r.err.find("severe (44): inconsistent record type, unit 0"), std::string::npos) << r.err;
    EXPECT_EQ(kit::read_file(path), "");
}

int32_t stop_from_handler(int32_t *, int32_t *, char *, int64_t *, int32_t) {
    // Passes a status of its own, 9, so that the exit shows which of the two stops decided it.
    for_error_stop("nested", 6, 0, 9, 1);
    return 0;
}

TEST(Stop, ANestedStopExitsAtOnceWithItsOwnStatus) {
    // The IEEE warning inside the first STOP reaches the user's error
    // handler, which stops again.
    const auto r = kit::run_child(
        [] {
            for__establish_user_error_handler(stop_from_handler, nullptr, nullptr, nullptr);
            feraiseexcept(FE_DIVBYZERO);
            for_stop_core("first", 5, cf::upper_valid | cf::stop_reports_ieee, 0, 0);
        },
        quiet());
    EXPECT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 9) << "never 0 for a status that is not 0";
    EXPECT_EQ(r.err, "") << "neither text is written";
}

TEST(Stop, TwoThreadsInErrorStopEndWithOneOfTheirStatusesAndOneWholeText) {
    // Different letters and statuses let the check below match the surviving text to the thread
    // that set the status; a mixture of both texts would fail.
    const std::string a(20000, 'a'), b(20000, 'b');
    // Which thread wins is a matter of timing, so the race is run eight times.
    for (int run = 0; run < 8; ++run) {
        const auto r = kit::run_child([&] {
            struct arg {
                const std::string *text;
                int32_t status;
            };
            auto stop = [](void *p) -> void * {
                const arg *x = static_cast<const arg *>(p);
                for_error_stop(x->text->data(), static_cast<int32_t>(x->text->size()), 0, x->status, 1);
                return nullptr;
            };
            // The threads use x and y on this stack, so the joins must keep the body from
            // returning before the process ends.
            arg x{&a, 3}, y{&b, 4};
            pthread_t t1, t2;
            pthread_create(&t1, nullptr, stop, &x);
            pthread_create(&t2, nullptr, stop, &y);
            pthread_join(t1, nullptr);
            pthread_join(t2, nullptr);
        });
        ASSERT_TRUE(r.exited) << describe(r);
        ASSERT_TRUE(r.status == 3 || r.status == 4) << r.status;
        EXPECT_EQ(r.err, (r.status == 3 ? a : b) + "\n") << "run " << run;
    }
}

}  // namespace
