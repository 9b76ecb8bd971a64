// A keyboard for a child process: a pseudo-terminal made the process's
// standard input, whose other side types keys while the test runs, so that
// keys can arrive between two calls.  The terminal starts as a terminal
// does: canonical, with echo.  Use it only inside kit::run_child.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace kit {

class Keyboard {
public:
    Keyboard() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        const char *name = ptsname(master_);
        const int slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
        if (slave < 0) return;
        ok_ = dup2(slave, STDIN_FILENO) == STDIN_FILENO;
        close(slave);
    }
    ~Keyboard() {
        if (master_ >= 0) close(master_);
    }
    Keyboard(const Keyboard &) = delete;
    Keyboard &operator=(const Keyboard &) = delete;

    bool ok() const { return ok_; }

    // The keys typed, as the terminal receives them (CR is the Enter key).
    void type(std::string_view keys) const {
        for (size_t done = 0; done < keys.size();) {
            const ssize_t w = write(master_, keys.data() + done, keys.size() - done);
            if (w <= 0) return;
            done += static_cast<size_t>(w);
        }
        // The terminal takes typed keys in a moment of its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    // The terminal's local modes now.
    tcflag_t local_modes() const {
        termios t{};
        tcgetattr(STDIN_FILENO, &t);
        return t.c_lflag;
    }

private:
    int master_ = -1;
    bool ok_ = false;
};

}  // namespace kit
