// The keyboard routines on a pseudo-terminal as standard input: GETSTRQQ,
// GETCHARQQ, PEEKCHARQQ and the set_keypress / reset_keypress pair.

#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "kestle/intrinsics.h"
#include "tests/kit/child.h"
#include "tests/kit/keyboard.h"

namespace {

// Only ICANON and ECHO are looked at. Both set gives "canonical+echo" and both clear gives
// "raw-echo", so a child can print the terminal's state as one word for the parent to compare.
std::string modes(tcflag_t lflag) {
    return std::string((lflag & ICANON) != 0 ? "canonical" : "raw") + ((lflag & ECHO) != 0 ? "+echo" : "-echo");
}

// PEEKCHARQQ until a key waits, for at most two seconds.
int32_t peek_for_a_while() {
    // A key typed just before may not be visible to the first peek, so the loop asks again every
    // millisecond. The deadline turns a key that never arrives into a result of 0 instead of a
    // hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int32_t r = 0;
    while ((r = peekcharqq_()) == 0 && std::chrono::steady_clock::now() < deadline) usleep(1000);
    return r;
}

TEST(Keyboard, GetStrStopsAtTheFirstControlOrHighByte) {
    // The length is the size handed to GETSTRQQ, the count its result, and the buffer all its
    // bytes afterwards, blanks included. In the high-byte row 0xc3 ends the text after "ab", so 2
    // is returned and the other four of six bytes are blanks.
    const struct Case {
        const char *what;
        std::string typed;
        int64_t length;
        int32_t count;
        std::string buffer;
    } cases[] = {
        {"Enter", "abc\r", 10, 3, "abc       "},
        {"a full buffer", "abcdef\r", 4, 4, "abcd"},
        {"a tab", "ab\tc\r", 6, 2, "ab    "},
        {"a byte above 127", "ab\xc3\xa9z\r", 6, 2, "ab    "},
        {"Enter alone", "\r", 3, 0, "   "},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child([&c] {
            kit::Keyboard keys;
            // A child without its terminal leaves without printing, so the comparison of the
            // output fails in the parent.
            if (!keys.ok()) _exit(3);
            keys.type(c.typed);
            // The '#' filling tells blanks the routine wrote from bytes it never touched: for
            // Enter alone, "###" has to become three blanks.
            std::string buffer(static_cast<size_t>(c.length), '#');
            const int32_t n = getstrqq_(buffer.data(), c.length);
            printf("%d [%s] %s\n", n, buffer.c_str(), modes(keys.local_modes()).c_str());
        });
        EXPECT_EQ(r.out, std::to_string(c.count) + " [" + c.buffer + "] canonical+echo\n") << c.what << describe(r);
    }
}

TEST(Keyboard, PeekDoesNotTakeTheKey) {
    const auto r = kit::run_child([] {
        kit::Keyboard keys;
        if (!keys.ok()) _exit(3);
        // With nothing typed the peek has to answer 0 at once; a peek that waited would hang here.
        const int32_t before = peekcharqq_();
        keys.type("k");
        const int32_t after = peek_for_a_while();
        // The second peek still finds the key, and the one after GETCHARQQ finds none, so only
        // GETCHARQQ took it.
        const int32_t again = peekcharqq_();
        char c = 0;
        char *p = getcharqq_(&c);
        const int32_t taken = peekcharqq_();
        printf("%d %d %d %c %d %d %s\n", before, after, again, c, p == &c ? 1 : 0, taken,
               modes(keys.local_modes()).c_str());
    });
    EXPECT_EQ(r.out, "0 1 1 k 1 0 canonical+echo\n") << describe(r);
}

// reset_keypress brings back the terminal as it was before set_keypress,
// whatever the keyboard routines did meanwhile and however often
// set_keypress was called.
TEST(Keyboard, ResetRestoresWhatSetKeypressFound) {
    const struct Case {
        const char *what;
        int calls;           // set_keypress(1) calls
        bool getchar_between;
        std::string during;  // the modes before the reset
    } cases[] = {
        {"one set", 1, false, "raw-echo"},
        {"a GETCHARQQ between", 1, true, "raw-echo"},
        {"set twice", 2, false, "raw-echo"},
        {"set twice and a GETCHARQQ", 2, true, "raw-echo"},
    };
    for (const Case &c : cases) {
        const auto r = kit::run_child([&c] {
            kit::Keyboard keys;
            if (!keys.ok()) _exit(3);
            int32_t set = 0;
            // The statuses are or-ed together, so a failure of either call would show in the
            // printed number.
            for (int i = 0; i < c.calls; ++i) set |= set_keypress(1);
            if (c.getchar_between) {
                keys.type("g");
                char ch = 0;
                getcharqq_(&ch);
                if (ch != 'g') _exit(4);
            }
            // Read after GETCHARQQ, this has to be raw-echo still: the routine puts back the modes
            // it found, not the canonical ones from before set_keypress.
            const std::string during = modes(keys.local_modes());
            // The reset is a statement of its own because function arguments are evaluated in no
            // fixed order, and the modes must be read after it.
            const int32_t reset = reset_keypress();
            printf("%d %s %d %s\n", set, during.c_str(), reset, modes(keys.local_modes()).c_str());
            // A second reset has nothing to put back.
            printf("%d %s\n", reset_keypress(), modes(keys.local_modes()).c_str());
        });
        EXPECT_EQ(r.out, "0 " + c.during + " 0 canonical+echo\n0 canonical+echo\n") << c.what << describe(r);
    }
}

TEST(Keyboard, SetKeypressKeepsEchoUnlessAsked) {
    const auto r = kit::run_child([] {
        kit::Keyboard keys;
        if (!keys.ok()) _exit(3);
        set_keypress(0);
        const std::string with_echo = modes(keys.local_modes());
        // A second call with no reset between still applies its own argument: raw+echo becomes
        // raw-echo.
        set_keypress(1);
        const std::string without = modes(keys.local_modes());
        // Both keys wait before the first read, so GETCHARQQ must take one and leave the other.
        keys.type("xy");
        char a = 0, b = 0;
        getcharqq_(&a);
        getcharqq_(&b);
        reset_keypress();
        printf("%s %s %c%c %s\n", with_echo.c_str(), without.c_str(), a, b, modes(keys.local_modes()).c_str());
    });
    EXPECT_EQ(r.out, "raw+echo raw-echo xy canonical+echo\n") << describe(r);
}

// Without a terminal the routines still read, and nothing is changed.
TEST(Keyboard, StandardInputThatIsNoTerminal) {
    kit::ChildOptions o;
    o.stdin_text = "hi\nz";
    const auto r = kit::run_child(
        [] {
            char buffer[5];
            // The line feed ends the text and is used up with it, so the next GETCHARQQ gets 'z'.
            const int32_t n = getstrqq_(buffer, 5);
            char c = 0;
            getcharqq_(&c);
            // The precision in %.5s is needed because the five bytes are blank-padded and carry no
            // NUL.
            printf("%d [%.5s] %c %d %d\n", n, buffer, c, set_keypress(1), reset_keypress());
        },
        o);
    EXPECT_EQ(r.out, "2 [hi   ] z -1 0\n") << describe(r);
}

}  // namespace
