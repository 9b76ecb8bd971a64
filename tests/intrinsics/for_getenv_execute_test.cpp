// EXECUTE_COMMAND_LINE in child processes, on files in a temporary
// directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "kestle/intrinsics.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

// Runs commands through for_execute_command_line in child processes and judges them by the values
// it stores and by the files the commands leave behind. Except for the truncation test, in_dir
// makes a TempDir the child's current directory, so a relative name in a command can be looked up
// from the parent. The child prints what it got and the parent compares the text. The third
// argument of the call is 0 to wait and 1 to go on at once; in the second case files may come
// late, and appears polls for them.
const char message_124[] = "Invalid command supplied to EXECUTE_COMMAND_LINE";

kit::ChildOptions in_dir(const kit::TempDir &dir) {
    kit::ChildOptions o;
    o.cwd = dir.path();
    // Keeps a trace out of stderr, where the severe-error test expects the message to be the very
    // last line.
    o.env = {{"FOR_DISABLE_STACK_TRACE", "yes"}};
    return o;
}

bool exists(const std::string &path) {
    struct stat st {};
    // A stat that fails for any reason reads as a missing file.
    return stat(path.c_str(), &st) == 0;
}

// Runs the command waiting, with EXITSTAT, CMDSTAT and a 60-byte CMDMSG
// preset, and prints them.
void print_run(const std::string &command, int64_t length) {
    // The presets show what was left alone: a command that runs leaves CMDMSG all '#', and one
    // that cannot be run leaves EXITSTAT at -5.
    int64_t exitstat = -5, cmdstat = -5;
    char msg[61];
    memset(msg, '#', sizeof msg);
    // This null is for printf alone; the call is told of 60 bytes and fills those with blanks
    // after the message.
    msg[60] = '\0';
    for_execute_command_line(command.data(), length, 0, &exitstat, &cmdstat, msg, 60);
    printf("%lld %lld '%s'\n", static_cast<long long>(exitstat), static_cast<long long>(cmdstat), msg);
}

TEST(ExecuteCommandLine, Waiting) {
    kit::TempDir dir;
    struct Case {
        std::string command;
        int64_t length;
        std::string expected;
    } const cases[] = {
        {"exit 3", 6, "3 0 '" + std::string(60, '#') + "'"},
        {"exit 4    ", 10, "4 0 '" + std::string(60, '#') + "'"},     // trailing blanks are part of it
        {"echo out >made", 14, "0 0 '" + std::string(60, '#') + "'"},
        {"kill -9 $$", 10, "137 0 '" + std::string(60, '#') + "'"},   // 128 + the signal, as a shell says
        {"exit 127", 8, "-5 124 '" + std::string(message_124) + std::string(60 - strlen(message_124), ' ') + "'"},
        {"no_such_command_anywhere", 24,
         "-5 124 '" + std::string(message_124) + std::string(60 - strlen(message_124), ' ') + "'"},
        {"touch zero", 0, "-5 124 '" + std::string(message_124) + std::string(60 - strlen(message_124), ' ') + "'"},
        {"touch long", 32761,
         "-5 124 '" + std::string(message_124) + std::string(60 - strlen(message_124), ' ') + "'"},
        {"exit 5" + std::string(32754, ' '), 32760, "5 0 '" + std::string(60, '#') + "'"},
    };
    const auto r = kit::run_child(
        [&cases] {
            // The rows mark the limits: 32760 bytes run and 32761 are refused, as is a length of
            // 0. Exit status 127 counts as a command not found even when the command chose it
            // itself, so 'exit 127' gives CMDSTAT 124.
            for (const Case &c : cases) {
                std::string command = c.command;
                // The text must reach as far as the length says, so 'touch long' is padded to
                // 32761 bytes. The minimum of 16 keeps 'touch zero' in memory although its length
                // is 0, so running it regardless would leave a file.
                command.resize(static_cast<size_t>(std::max<int64_t>(c.length, 16)), ' ');
                print_run(command, c.length);
            }
        },
        in_dir(dir));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    std::string expected;
    for (const Case &c : cases) expected += c.expected + "\n";
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(kit::read_file(dir.file("made")), "out\n");
    // These two show that a refused command was not run at all, beyond being reported as an error.
    EXPECT_FALSE(exists(dir.file("zero")));
    EXPECT_FALSE(exists(dir.file("long")));
}

TEST(ExecuteCommandLine, MessageTruncatedToCmdmsg) {
    const auto r = kit::run_child([] {
        int64_t cmdstat = 0;
        char msg[21];
        memset(msg, '#', sizeof msg);
        for_execute_command_line("", 0, 0, nullptr, &cmdstat, msg, 20);
        // The area has no null, so the precision stops the print at 21 bytes; the last must still
        // be the '#' past the 20 that were passed.
        printf("%lld '%.21s'", static_cast<long long>(cmdstat), msg);
    });
    EXPECT_EQ(r.out, "124 'Invalid command supp#'") << describe(r);
}

TEST(ExecuteCommandLine, WithoutCmdstatTheErrorIsSevere) {
    kit::TempDir dir;
    const auto r = kit::run_child(
        [] {
            char msg[8];
            memset(msg, '#', sizeof msg);
            // CMDMSG is present but CMDSTAT is not, and the message variable alone does not keep
            // the program going.
            for_execute_command_line("no_such_command_anywhere", 24, 0, nullptr, nullptr, msg, 8);
            printf("returned");
        },
        in_dir(dir));
    EXPECT_TRUE(r.exited && r.status == 124) << describe(r);
    // Had the call come back, 'returned' would be here; empty output means the process ended
    // inside it, with the error number as its exit status.
    EXPECT_EQ(r.out, "");
    const std::string line = std::string("viruvi: severe (124): ") + message_124 + "\n";
    // Must stop the test on failure: with a shorter stderr the subtraction below would wrap round
    // and substr would throw.
    ASSERT_GE(r.err.size(), line.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - line.size()), line);   // after the shell's own complaint
}

// Waits up to the limit for a file to appear.
bool appears(const std::string &path, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A last look, for a file that came during the final sleep.
    return exists(path);
}

TEST(ExecuteCommandLine, NotWaiting) {
    kit::TempDir dir;
    const auto r = kit::run_child(
        [] {
            int64_t exitstat = 99, cmdstat = 99;
            // A text that ends in '&' itself, and one of two commands whose
            // first is slow: both run whole, in the background.
            for_execute_command_line("touch f &", 9, 1, &exitstat, &cmdstat, nullptr, 0);
            printf("%lld %lld|", static_cast<long long>(exitstat), static_cast<long long>(cmdstat));
            const auto start = std::chrono::steady_clock::now();
            cmdstat = 99;
            // A '&' simply put after this text would fall into the comment. Without the comment it
            // would cover only 'touch g' and leave 'sleep 2' in the foreground.
            const char command[] = "sleep 2; touch g # a comment";
            for_execute_command_line(command, static_cast<int64_t>(strlen(command)), 1, &exitstat, &cmdstat,
                                     nullptr, 0);
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  start);
            // Looked up right after the call: with the sleep of 2 seconds still running, g must
            // not be there yet, and the call itself must have taken under 1000 ms.
            const bool g_yet = access("g", F_OK) == 0;
            // No child of this process is left, running or unreaped.
            const pid_t w = waitpid(-1, nullptr, WNOHANG);
            printf("%lld %lld %s %s %s", static_cast<long long>(exitstat), static_cast<long long>(cmdstat),
                   ms.count() < 1000 ? "quick" : "slow", g_yet ? "g" : "no-g",
                   w == -1 && errno == ECHILD ? "no-child" : "child");
        },
        in_dir(dir));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.out, "99 0|99 0 quick no-g no-child");
    // The background commands may outlive the child that started them, so the files are awaited
    // rather than checked once.
    EXPECT_TRUE(appears(dir.file("f"), std::chrono::seconds(10)));
    EXPECT_TRUE(appears(dir.file("g"), std::chrono::seconds(10)));
}

TEST(ExecuteCommandLine, TheSearchPathDoesNotChooseTheShell) {
    // A directory first on PATH with an 'sh' of its own that leaves a mark.
    kit::TempDir dir;
    kit::write_file(dir.file("sh"), "#!/bin/sh\ntouch " + dir.file("impostor") + "\n");
    // Without the execute bit a PATH search would pass over this 'sh', and the test would succeed
    // without proving anything.
    chmod(dir.file("sh").c_str(), 0755);
    kit::ChildOptions o = in_dir(dir);
    o.env.push_back({"PATH", dir.path() + ":/usr/bin:/bin"});
    const auto r = kit::run_child(
        [] {
            int64_t cmdstat = 99, exitstat = 99;
            // Once waiting and once not, since both ways start a shell. The full path to touch
            // keeps the commands themselves independent of PATH.
            for_execute_command_line("/usr/bin/touch w", 16, 0, &exitstat, &cmdstat, nullptr, 0);
            for_execute_command_line("/usr/bin/touch a", 16, 1, nullptr, &cmdstat, nullptr, 0);
            printf("%lld %lld", static_cast<long long>(exitstat), static_cast<long long>(cmdstat));
        },
        o);
    EXPECT_EQ(r.out, "0 0") << describe(r);
    EXPECT_TRUE(appears(dir.file("a"), std::chrono::seconds(10)));
    EXPECT_TRUE(exists(dir.file("w")));
    // Checked last, after both w and a exist, so both shells have started by now and a wrong one
    // would have had its chance to leave the mark.
    EXPECT_FALSE(exists(dir.file("impostor")));
}

}  // namespace
