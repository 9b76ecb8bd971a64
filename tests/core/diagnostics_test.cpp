// Issuing diagnostics, seen from outside: standard error, log files, exit
// statuses and signals of child processes.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/types/fpe.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

// Turns the traceback off, whose addresses vary, so that standard error can be compared as a
// whole; extra variables are appended after that one.
kit::ChildOptions quiet(std::initializer_list<std::pair<std::string, std::optional<std::string>>> more = {}) {
    kit::ChildOptions o;
    o.env = {{"FOR_DISABLE_STACK_TRACE", "yes"}};
    for (const auto &e : more) o.env.push_back(e);
    return o;
}

// A child killed by a signal does not count, whatever its status field holds.
bool ends_by_exit(const kit::ChildResult &r, int status) { return r.exited && r.status == status; }

TEST(IssueDiagnostic, SevereMessageEndsWithItsNumber) {
    // The second argument is the number of message arguments that follow, here the unit and the
    // file name; messages without any pass 0.
    const auto r = kit::run_child([] { for__issue_diagnostic(24, 2, 10, "a.dat"); }, quiet());
    EXPECT_TRUE(ends_by_exit(r, 24)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (24): end-of-file during read, unit 10, file a.dat\n");
}

TEST(IssueDiagnostic, SevereMessageHasATracebackByDefault) {
    const auto r = kit::run_child([] { for__issue_diagnostic(24, 2, 10, "a.dat"); });
    EXPECT_TRUE(ends_by_exit(r, 24)) << describe(r);
    const std::string line = "viruvi: severe (24): end-of-file during read, unit 10, file a.dat\n";
    ASSERT_EQ(r.err.substr(0, line.size()), line);
    // Matches no further than 0x, because the frame addresses differ from run to run.
    EXPECT_NE(r.err.find("Traceback:\n#0  0x"), std::string::npos) << r.err;
}

TEST(IssueDiagnostic, HeadersBySeverityAndReturn) {
    struct Case { int number; const char *expected; } const cases[] = {
        {0, "viruvi: operation completed successfully\n"},
        {296, "viruvi: info (296): 3 floating inexact traps\n"},
        {3, "viruvi: warning (3): ignored requested disposition\n"},
        {63, "viruvi: error (63): output conversion error, unit 3, file \n"},
    };
    // Success, info, warning and this error all return to the caller, so the child runs to its end
    // and exits with 0. Two arguments are passed even where the text uses fewer, and an empty file
    // name leaves a blank before the newline.
    for (const Case &c : cases) {
        const int n = c.number;
        const auto r = kit::run_child([n] { for__issue_diagnostic(n, n == 0 ? 0 : 2, 3, ""); }, quiet());
        EXPECT_TRUE(ends_by_exit(r, 0)) << c.number << describe(r);
        EXPECT_EQ(r.err, c.expected) << c.number;
    }
}

TEST(IssueDiagnostic, NumbersNotInTheTable) {
    // A number without a table entry is treated as severe: the fallback text is printed, followed
    // by an extra newline, and the process ends with that number.
    auto r = kit::run_child([] { for__issue_diagnostic(7, 0); }, quiet());
    EXPECT_TRUE(ends_by_exit(r, 7)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (7): Message not found\n\n");

    // Only the low 8 bits of a status reach the parent: 256 must not read as success.
    r = kit::run_child([] { for__issue_diagnostic(256, 2, 4, "u.dat"); }, quiet());
    // 256 has a low byte of 0, so 255 is used in its place.
    EXPECT_TRUE(ends_by_exit(r, 255)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (256): unformatted I/O to unit open for formatted transfers, unit 4, file u.dat\n");
    r = kit::run_child([] { for__issue_diagnostic(1024, 0); }, quiet());   // not in the table, 1024 % 256 == 0
    EXPECT_TRUE(ends_by_exit(r, 255)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (1024): Message not found\n\n");

    // Only the low 16 bits of the number are the message number.
    r = kit::run_child([] { for__issue_diagnostic(0x10000 + 24, 2, 1, "f"); }, quiet());
    EXPECT_TRUE(ends_by_exit(r, 24)) << describe(r);
}

TEST(IssueDiagnostic, LogFileWithoutDisplay) {
    kit::TempDir tmp;
    const std::string log = tmp.file("log");
    const auto r = kit::run_child(
        [] {
            // The info message goes first because it returns, while 41 ends the child; the log
            // must then hold both in that order.
            for__issue_diagnostic(296, 1, 1);
            for__issue_diagnostic(41, 0);
        },
        quiet({{"FOR_DISABLE_DIAGNOSTIC_DISPLAY", "yes"}, {"FOR_DIAGNOSTIC_LOG_FILE", log}}));
    EXPECT_TRUE(ends_by_exit(r, 41)) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit::read_file(log),
              "viruvi: info (296): 1 floating inexact traps\nviruvi: severe (41): insufficient virtual memory\n");
}

TEST(IssueDiagnostic, Fort0RedirectsStandardErrorInAppendMode) {
    kit::TempDir tmp;
    const std::string f = tmp.file("f");
    // Existing content shows whether the file is appended to or truncated.
    kit::write_file(f, "before\n");
    const auto r = kit::run_child(
        [] {
            for__issue_diagnostic(296, 1, 1);
            for__issue_diagnostic(296, 1, 2);
        },
        quiet({{"FORT0", f}}));
    EXPECT_TRUE(ends_by_exit(r, 0)) << describe(r);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(kit::read_file(f),
              "before\nviruvi: info (296): 1 floating inexact traps\nviruvi: info (296): 2 floating inexact traps\n");
}

TEST(IssueDiagnostic, DumpCoreVariablesAbort) {
    // Any one of the three variables is enough to turn the exit of a severe error into SIGABRT.
    for (const char *var : {"FOR_DUMP_CORE_FILE", "f77_dump_flag", "mavrune_dump_flag"}) {
        auto r = kit::run_child([] { for__issue_diagnostic(41, 0); }, quiet({{var, "yes"}}));
        EXPECT_TRUE(r.signaled && r.signal == SIGABRT) << var << describe(r);
        // Info messages still print and return.
        r = kit::run_child([] { for__issue_diagnostic(296, 1, 5); }, quiet({{var, "yes"}}));
        EXPECT_TRUE(ends_by_exit(r, 0)) << var << describe(r);
    }
}

TEST(IssueDiagnostic, TracebackForcedAndDisabled) {
    // Both variables are set at once: forcing wins over disabling, even for an info message, which
    // has no traceback by default.
    auto r = kit::run_child([] { for__issue_diagnostic(296, 1, 5); },
                            kit::with_env({{"FOR_FORCE_STACK_TRACE", "yes"}, {"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_NE(r.err.find("Traceback:"), std::string::npos) << describe(r);
    r = kit::run_child([] { for__issue_diagnostic(296, 1, 5); });
    EXPECT_EQ(r.err, "viruvi: info (296): 5 floating inexact traps\n");
    // The carriers 404 to 407 have a traceback by default, whatever their severity.
    r = kit::run_child([] { for__issue_diagnostic(405, 1, "note"); });
    // Searching backwards from position 0 can match nowhere else, so this tests for a prefix.
    EXPECT_EQ(r.err.rfind("viruvi: info (405): note\nTraceback:", 0), 0u) << describe(r);
}

TEST(IssueDiagnostic, DebuggerDeclaredRaisesSigintAfterAnError) {
    // Error 63 by itself returns and the child exits with 0; declaring a debugger adds the signal,
    // and the message must already be out when it arrives.
    const auto r = kit::run_child([] { for__issue_diagnostic(63, 2, 3, "x"); },
                                  kit::with_env({{"FOR_DEBUGGER_IS_PRESENT", "yes"}}));
    EXPECT_TRUE(r.signaled && r.signal == SIGINT) << describe(r);
    EXPECT_EQ(r.err, "viruvi: error (63): output conversion error, unit 3, file x\n");
}

// The starting values of -1 differ from anything the tests expect, so a handler that was not
// called shows up as a mismatch.
struct HandlerCall {
    int32_t number = -1, continuable = -1, length = -1;
    std::string text;
};
// The handler fills this in inside the child, so it has to be checked there too; the parent's copy
// stays as it was.
HandlerCall last_call;
// What the handler returns: 1 dismisses the message, 0 lets the normal printing and exit go ahead.
int32_t handler_result = 1;
// Takes the text by its length instead of relying on a terminator, and adds 1 to the context so
// that a test can count the calls.
int32_t record_handler(int32_t *number, int32_t *continuable, char *message, int64_t *context, int32_t length) {
    last_call = {*number, *continuable, length, std::string(message, static_cast<size_t>(length))};
    *context += 1;
    return handler_result;
}

TEST(UserHandler, DismissesASevereMessageAndFillsIomsgFirst) {
    // Test assertions made in the child would not reach the parent, so each check ends the child
    // with its own number and the exit status tells which one failed.
    const auto r = kit::run_child(
        [] {
            const int64_t ctx = 10;
            for_user_error_handler old = nullptr;
            int64_t old_ctx = -1;
            if (for__establish_user_error_handler(record_handler, &ctx, &old, &old_ctx) != 1) _exit(1);
            // With no handler set before, the previous one reads as null and its context as 0.
            if (old != nullptr || old_ctx != 0) _exit(2);
            char iomsg[50];
            for__user_iomsg_buf = iomsg;
            for__user_iomsg_len = sizeof iomsg;
            // Severe error 24 would normally end the process; getting past this call already shows
            // that the handler dismissed it.
            for__issue_diagnostic(24, 2, 5, "in.dat");
            for__user_iomsg_len = 0;
            // The buffer is blank-filled, not null-terminated: 44 characters of text and 6 blanks
            // make up its 50. It holds the bare message, while the handler gets the header and the
            // newline as well.
            if (std::string(iomsg, sizeof iomsg) != "end-of-file during read, unit 5, file in.dat      ") {
                fprintf(stderr, "[%.*s]\n", static_cast<int>(sizeof iomsg), iomsg);
                _exit(3);
            }
            if (last_call.number != 24 || last_call.continuable != 0) _exit(4);
            if (last_call.text != "viruvi: severe (24): end-of-file during read, unit 5, file in.dat\n") _exit(5);
            for__issue_diagnostic(296, 1, 4);     // info: continuable
            if (last_call.continuable != 1) _exit(6);
            for__issue_diagnostic(74, 0);         // an error that cannot be continued from
            if (last_call.continuable != 0) _exit(7);
            int64_t seen = 0;
            // Setting a null handler hands back the one in place with its context, which began at
            // 10 and gained 1 for each of the three messages.
            for__establish_user_error_handler(nullptr, nullptr, &old, &seen);
            if (old != record_handler || seen != 13) _exit(8);   // three calls counted in the context
        },
        quiet());
    EXPECT_TRUE(ends_by_exit(r, 0)) << describe(r);
    // All three messages were dismissed, so none of them may be printed.
    EXPECT_EQ(r.err, "");
}

TEST(UserHandler, ReturningZeroLetsTheMessageThrough) {
    const auto r = kit::run_child(
        [] {
            // Set inside the child, so the other tests still find 1.
            handler_result = 0;
            for__establish_user_error_handler(record_handler, nullptr, nullptr, nullptr);
            for__issue_diagnostic(41, 0);
        },
        quiet());
    EXPECT_TRUE(ends_by_exit(r, 41)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (41): insufficient virtual memory\n");
}

TEST(EmitDiagnostic, ClassesSelectTheCarrier) {
    struct Case { int cls; int status; const char *err; } const cases[] = {
        {0, 0, "viruvi: hello 7\n"},
        {1, 0, "viruvi: info (401): hello 7\n"},
        {2, 0, "viruvi: warning (402): hello 7\n"},
        {3, 0, "viruvi: error (403): hello 7\n"},
        {4, 408 % 256, "viruvi: severe (408): hello 7\n"},   // the parent sees the low 8 bits
        {9, 0, ""},
        {-1, 0, ""},
    };
    for (const Case &c : cases) {
        // The class sits from bit 26 up, so class 4 is 0x10000000; the low bits 0x123 are there to
        // show that they do not change the outcome. Going through uint32_t keeps the shift of -1
        // well defined. Classes 9 and -1 select no carrier and must print nothing.
        const int code = static_cast<int>(static_cast<uint32_t>(c.cls) << 26) | 0x123;
        const auto r = kit::run_child([code] { for_emit_diagnostic(code, "hello %d", 0, 7); }, quiet());
        EXPECT_TRUE(ends_by_exit(r, c.status)) << c.cls << describe(r);
        EXPECT_EQ(r.err, c.err) << c.cls;
    }
}

TEST(RunTimeChecks, UninitialisedUseIsSevere) {
    // 193 and 194 fit in eight bits, so the parent sees the message number itself as the exit
    // status.
    auto r = kit::run_child([] { for__rtc_uninit_use("X"); }, quiet());
    EXPECT_TRUE(ends_by_exit(r, 193)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: severe (193): Run-Time Check Failure. The variable 'X' is being used without being defined\n");
    r = kit::run_child([] { for__rtc_uninit_use_src("X", "SUB"); }, quiet());
    EXPECT_TRUE(ends_by_exit(r, 194)) << describe(r);
    EXPECT_EQ(r.err,
              "viruvi: severe (194): Run-Time Check Failure. The variable 'X' is being used in 'SUB' without being defined\n");
}

TEST(Tracebackqq, ReturnsWithExitCodeMinusOne) {
    const auto r = kit::run_child([] {
        // An exit code of -1 asks the routine to return. The status starts at 99 so that the 0
        // written on success can be seen, and the last argument is the length of the text.
        const int32_t code = -1;
        int32_t status = 99;
        TRACEBACKQQ("my text", &code, &status, nullptr, 7);
        if (status != 0) _exit(1);
        // The status pointer may be null, and the text is cut at the given length, giving "sec".
        tracebackqq_("second", &code, nullptr, nullptr, 3);   // only the first 3 characters
    });
    EXPECT_TRUE(ends_by_exit(r, 0)) << describe(r);
    EXPECT_EQ(r.err.rfind("my text\nTraceback requested:\n#0  ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\nsec\nTraceback requested:\n"), std::string::npos) << r.err;
}

TEST(Tracebackqq, WithoutArgumentsEndsTheProgram) {
    // With no exit code the program ends with status 0, and without a text the heading comes
    // first.
    auto r = kit::run_child([] { TRACEBACKQQ(nullptr, nullptr, nullptr, nullptr, 0); });
    EXPECT_TRUE(ends_by_exit(r, 0)) << describe(r);
    EXPECT_EQ(r.err.rfind("Traceback requested:\n", 0), 0u) << r.err;
    r = kit::run_child([] {
        const int32_t code = 9;
        // Any code other than -1 tried here ends the process with it; with tracebacks disabled the
        // heading goes too and just the text is left.
        TRACEBACKQQ("bye", &code, nullptr, nullptr, 3);
    }, quiet());
    EXPECT_TRUE(ends_by_exit(r, 9)) << describe(r);
    EXPECT_EQ(r.err, "bye\n");
}

TEST(ContinueTraceback, PrintsOnStandardErrorOnly) {
    kit::TempDir tmp;
    // A log file is named in the environment, yet this output must not reach it.
    const auto r = kit::run_child([] { for__continue_traceback_(); },
                                  kit::with_env({{"FOR_DIAGNOSTIC_LOG_FILE", tmp.file("log")}}));
    EXPECT_TRUE(ends_by_exit(r, 0)) << describe(r);
    EXPECT_EQ(r.err.rfind("...Traceback continuing on host side:\nTraceback:\n", 0), 0u) << r.err;
    EXPECT_EQ(kit::read_file(tmp.file("log")), "");
}

TEST(ExitHandler, ReportsTrapCountsBeforeExit) {
    const auto r = kit::run_child(
        [] {
            // A count is reported when its mask bit is set and it is not zero, so of the three
            // counters just the underflow one appears, before the process ends with the status
            // for_exit was given.
            for__l_fpe_mask = static_cast<int32_t>(kestle::fpe::report_underflow | kestle::fpe::report_invalid);
            for__l_undcnt = 2;
            for__l_invcnt = 0;     // reported only when not zero
            for__l_ovfcnt = 4;     // its report bit is clear
            const int32_t s = 7;
            for_exit(&s);
        },
        quiet());
    EXPECT_TRUE(ends_by_exit(r, 7)) << describe(r);
    EXPECT_EQ(r.err, "viruvi: info (300): 2 floating underflow traps\n");
}

}  // namespace
