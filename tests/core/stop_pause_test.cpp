// PAUSE: the prompt, the answers that continue and those that end the
// program, and the background wait for SIGTERM.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kestle/core.h"
#include "tests/kit/child.h"

namespace {

// PAUSE, then "went on" and status 7 when the program goes on.
void pause_then_mark(const char *text, int32_t length) {
    for_pause(text, length);
    // Status 7 cannot be mistaken for the 0 with which a refused PAUSE ends the program, and _exit
    // adds no output from exit handlers.
    write(STDOUT_FILENO, "went on", 7);
    _exit(7);
}

TEST(Pause, AnswersOnATerminal) {
    struct Answer {
        const char *typed;
        bool goes_on;
    };
    // An empty line continues, and so do "c", "cont" and the whole word, whatever the case and the
    // blanks around it; one letter too many does not. The last entry is the terminal's end-of-file
    // character.
    const Answer answers[] = {
        {"cont\n", true}, {"\n", true},      {"  CONTINUE  \n", true}, {"c\n", true},
        {"go\n", false},  {"continuex\n", false}, {"\x04", false},
    };
    for (const Answer &a : answers) {
        kit::ChildOptions o;
        o.stdin_terminal = true;
        o.stdin_text = a.typed;
        const auto r = kit::run_child([] { pause_then_mark("wait", 4); }, o);
        ASSERT_TRUE(r.exited) << describe(r);
        EXPECT_EQ(r.status, a.goes_on ? 7 : 0) << a.typed;
        EXPECT_EQ(r.out, std::string("wait\nPAUSE prompt> ") + (a.goes_on ? "went on" : "")) << a.typed;
    }
}

TEST(Pause, PromptTexts) {
    kit::ChildOptions o;
    o.stdin_terminal = true;
    o.stdin_text = "\n";
    auto r = kit::run_child([] { pause_then_mark("", 0); }, o);
    EXPECT_EQ(r.out, "FORTRAN PAUSE\nPAUSE prompt> went on");
    // Length -1 gives an empty line, not the default text that length 0 gives.
    r = kit::run_child([] { pause_then_mark("x", -1); }, o);
    EXPECT_EQ(r.out, "\nPAUSE prompt> went on");
}

TEST(Pause, InTheBackgroundItWaitsForSigtermAndGivesTheHandlerBack) {
    kit::ChildOptions o;
    o.stdin_text = "cont\n";   // a file: the program runs in the background
    o.env = {{"FOR_DISABLE_STACK_TRACE", "yes"}};
    const auto r = kit::run_child(
        [] {
            const int32_t argc = 0;
            // Installs the run-time's SIGTERM handler, which PAUSE must put back later.
            for_rtl_init_(&argc, nullptr);
            const pid_t self = getpid();
            if (fork() == 0) {
                // Gives for_pause time to start waiting; an earlier signal would meet the run-time
                // handler and end the program.
                usleep(300000);
                kill(self, SIGTERM);
                _exit(0);
            }
            for_pause("", 0);
            wait(nullptr);
            write(STDOUT_FILENO, "|went on|", 9);
            // The run-time handler is back: this one ends the program.
            kill(self, SIGTERM);
            usleep(2000000);
            // Reached only if the second SIGTERM did not end the program, so 7 in place of 1 marks
            // a handler that was not restored.
            _exit(7);
        },
        o);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.status, 1) << describe(r);
    // Compared up to the process number, which differs from run to run.
    const std::string hint = "FORTRAN PAUSE\nPAUSE prompt> To continue from background, execute 'kill -15 ";
    EXPECT_EQ(r.out.substr(0, hint.size()), hint) << r.out;
    EXPECT_NE(r.out.find("'\n|went on|"), std::string::npos) << r.out;
    EXPECT_FALSE(r.err.empty()) << "the run-time's SIGTERM message";
}

}  // namespace
