// Keyboard input without line buffering, on standard input.
//
// set_keypress saves the terminal's attributes in `stored` and leaves the
// terminal in non-canonical mode until reset_keypress puts `stored` back.
// A second set_keypress before the reset keeps the attributes saved first,
// so that one reset always brings back the terminal as it was.  GETSTRQQ,
// GETCHARQQ and PEEKCHARQQ save what they find in a copy of their own and
// put it back before they return, leaving `stored` alone: a reset after
// them still restores what set_keypress saved.
//
// `stored` is one process-wide record without a lock.

#include <sys/select.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "kestle/intrinsics.h"

namespace {

termios stored{};
bool stored_valid = false;

// The non-canonical mode made from the saved attributes: a read returns
// each byte as it is typed.
termios keypress_mode(const termios &saved, bool echo) {
    termios t = saved;
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON);
    if (!echo) t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

// The attributes of standard input for the length of one routine.
class scoped_keypress {
public:
    explicit scoped_keypress(bool echo) : saved_ok_(tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (saved_ok_) {
            const termios t = keypress_mode(saved_, echo);
            tcsetattr(STDIN_FILENO, TCSANOW, &t);
        }
    }
    ~scoped_keypress() {
        if (saved_ok_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    scoped_keypress(const scoped_keypress &) = delete;
    scoped_keypress &operator=(const scoped_keypress &) = delete;

private:
    termios saved_{};
    bool saved_ok_;
};

}  // namespace

int32_t set_keypress(int32_t echo_off) {
    if (!stored_valid) {
        if (tcgetattr(STDIN_FILENO, &stored) != 0) return -1;
        stored_valid = true;
    }
    const termios t = keypress_mode(stored, echo_off == 0);
    return tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

int32_t reset_keypress(void) {
    // Nothing saved: there is nothing to put back, and a zeroed record
    // would leave the terminal unusable.
    if (!stored_valid) return 0;
    stored_valid = false;
    return tcsetattr(STDIN_FILENO, TCSANOW, &stored);
}

int32_t getstrqq_(char *buffer, int64_t length) {
    if (buffer == nullptr || length <= 0) return 0;
    memset(buffer, ' ', static_cast<size_t>(length));
    scoped_keypress keys(true);
    int64_t n = 0;
    while (n < length) {
        const int c = getchar();
        // Taken as a signed byte: control characters, the end of the input
        // and the bytes 128 to 255 all end the string.
        if (static_cast<signed char>(c) < 32) break;
        buffer[n++] = static_cast<char>(c);
    }
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

char *getcharqq_(char *c) {
    scoped_keypress keys(false);
    const int got = getchar();
    if (c != nullptr) *c = static_cast<char>(got);
    return c;
}

int32_t peekcharqq_(void) {
    scoped_keypress keys(true);
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(STDIN_FILENO, &ready);
    timeval none{0, 0};
    return select(5, &ready, nullptr, nullptr, &none) > 0 && FD_ISSET(STDIN_FILENO, &ready) ? 1 : 0;
}
