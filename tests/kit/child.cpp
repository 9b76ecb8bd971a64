/*
 * Temporary files, or a pseudo-terminal for typed input, carry the data between parent and child.
 * run_child opens them before the fork; the child points descriptors 0 to 2 at them, sets its
 * environment, directory and user id, and then calls the body. Meanwhile the parent polls for the
 * end of the child against a deadline, and reads the captures back by path once it is gone. Setup
 * failures return early with the message in err.
 */
#include "tests/kit/child.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/kit/temp_dir.h"

extern char **environ;

namespace kit {

namespace {

// Variables the run time reads: a test starts without any of them.
bool is_runtime_variable(const char *entry) {
    // Matched against the start of the whole NAME=value entry, so FOR also takes out a variable
    // such as FORMAT.
    static const char *const prefixes[] = {"FOR", "TBK_", "ZUB_", "F_UFMTENDIAN", "NLSPATH", "f77_dump_flag",
                                           "mavrune_dump_flag", "IEEE_DUMP_FP_STATUS"};
    for (const char *p : prefixes)
        if (strncmp(entry, p, strlen(p)) == 0) return true;
    return false;
}

void clear_runtime_environment() {
    // Names are collected first because unsetenv changes the environ array that the loop walks.
    std::vector<std::string> names;
    for (char **e = environ; *e != nullptr; ++e) {
        if (!is_runtime_variable(*e)) continue;
        const char *eq = strchr(*e, '=');
        names.emplace_back(*e, eq != nullptr ? static_cast<size_t>(eq - *e) : strlen(*e));
    }
    for (const std::string &n : names) unsetenv(n.c_str());
}

int temp_file(std::string &path) {
    char name[] = "/tmp/kestle-child-XXXXXX";
    const int fd = mkstemp(name);
    path = name;
    return fd;
}

// A terminal in canonical mode without echo, the text already typed on it.
bool open_typed_terminal(const std::string &typed, int &master, int &slave) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    termios t{};
    // The modes must be in place before the text is written, since the terminal applies echo and
    // line editing as the bytes arrive.
    if (tcgetattr(slave, &t) == 0) {
        t.c_lflag |= ICANON;
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        tcsetattr(slave, TCSANOW, &t);
    }
    for (size_t done = 0; done < typed.size();) {
        const ssize_t w = write(master, typed.data() + done, typed.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

ChildResult run_child(const std::function<void()> &body, const ChildOptions &options) {
    ChildResult r;
    std::string out_path, err_path, in_path;
    const int out_fd = temp_file(out_path);
    const int err_fd = temp_file(err_path);
    const int in_fd = temp_file(in_path);
    if (out_fd < 0 || err_fd < 0 || in_fd < 0) {
        r.err = "run_child: cannot create capture files";
        return r;
    }
    int pty_master = -1, pty_slave = -1;
    if (options.stdin_terminal) {
        if (!open_typed_terminal(options.stdin_text, pty_master, pty_slave)) {
            r.err = "run_child: cannot open a pseudo-terminal";
            return r;
        }
    } else if (!options.stdin_text.empty()) {
        (void)!write(in_fd, options.stdin_text.data(), options.stdin_text.size());
    }
    // The child shares this file offset; without the rewind it would start at the end of the text
    // and read nothing.
    lseek(in_fd, 0, SEEK_SET);

    // Empties the stdio buffers before they are duplicated; otherwise the child's own fflush would
    // write the parent's pending text into the capture.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (pty_slave >= 0) {
            close(pty_master);
            dup2(pty_slave, 0);
            if (options.stdout_terminal) dup2(pty_slave, 1);
            close(pty_slave);
            close(in_fd);
        } else {
            dup2(in_fd, 0);
        }
        if (pty_slave < 0 || !options.stdout_terminal) dup2(out_fd, 1);
        dup2(err_fd, 2);
        // Cleared before options.env is applied, so a test can still set one of these variables
        // itself.
        clear_runtime_environment();
        for (const auto &[name, value] : options.env) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (options.uid >= 0) {
            const auto id = static_cast<uid_t>(options.uid);
            // Groups go first: after setuid to an unprivileged id the process may no longer change
            // them.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(125);
        }
        body();
        // _exit flushes no stdio buffers and runs no atexit handlers, so buffered output has to be
        // pushed out here.
        fflush(nullptr);
        _exit(0);
    }
    close(in_fd);
    close(out_fd);
    close(err_fd);
    if (pty_slave >= 0) close(pty_slave);

    // What the child writes on the terminal is taken while it runs, so that
    // the terminal's buffer never fills.
    std::string typed_out;
    const bool drain = pty_master >= 0 && options.stdout_terminal;
    // Non-blocking, so that a drain returns when nothing is waiting and the loop gets on to
    // waitpid and the deadline.
    if (drain) fcntl(pty_master, F_SETFL, fcntl(pty_master, F_GETFL) | O_NONBLOCK);
    auto drain_terminal = [&] {
        char chunk[4096];
        for (;;) {
            const ssize_t n = read(pty_master, chunk, sizeof chunk);
            if (n <= 0) return;
            typed_out.append(chunk, static_cast<size_t>(n));
        }
    };
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeout_ms);
    for (;;) {
        if (drain) drain_terminal();
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks only briefly after SIGKILL, and reaps the child so that no zombie stays
            // behind.
            waitpid(pid, &status, 0);
            r.timed_out = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // After a timeout both exited and signaled stay false, although status records the SIGKILL.
    if (!r.timed_out) {
        if (WIFEXITED(status)) { r.exited = true; r.status = WEXITSTATUS(status); }
        if (WIFSIGNALED(status)) { r.signaled = true; r.signal = WTERMSIG(status); }
    }
    // Picks up what the child wrote between the last drain and its end.
    if (drain) drain_terminal();
    if (pty_master >= 0) close(pty_master);
    r.out = drain ? typed_out : read_file(out_path);
    r.err = read_file(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    unlink(in_path.c_str());
    return r;
}

std::string read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened reads as empty.
    if (!f) return {};
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

}  // namespace kit

// A result from a failed setup has no flag set and prints as "unknown end", with the reason under
// stderr.
std::string describe(const kit::ChildResult &r) {
    std::ostringstream s;
    if (r.timed_out) s << "timed out";
    else if (r.exited) s << "exit " << r.status;
    else if (r.signaled) s << "signal " << r.signal;
    else s << "unknown end";
    s << "\n--- stdout ---\n" << r.out << "\n--- stderr ---\n" << r.err;
    return s.str();
}
