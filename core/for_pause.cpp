// PAUSE: a prompt on standard output and an answer from standard input; the
// program goes on after an empty answer or a prefix of CONTINUE and ends
// otherwise.  Without a terminal or socket on standard input the program
// waits for SIGTERM instead.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/diag_internal.h"
#include "core/stop_internal.h"
#include "kestle/core.h"
#include "kestle/types/stmt_kind.h"

namespace {

constexpr size_t answer_max = 79;

bool writes_to_standard_output(int fd) { return fd == STDOUT_FILENO; }

void out(const char *text, size_t n) { kestle::stop::write_fd(STDOUT_FILENO, text, static_cast<int64_t>(n)); }

void prompt(const char *text, int32_t length) {
    static const char banner[] = "FORTRAN PAUSE";
    static const char tail[] = "\nPAUSE prompt> ";
    // The units write standard output with write(2): stdio's own output
    // goes first so that the prompt follows it.
    fflush(stdout);
    if (length > 0) out(text, static_cast<size_t>(length));
    else if (length == 0) out(banner, sizeof banner - 1);
    out(tail, sizeof tail - 1);
}

bool in_background() {
    if (isatty(STDIN_FILENO)) return false;
    int type = 0;
    socklen_t len = sizeof type;
    return getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &len) != 0 && errno == ENOTSOCK;
}

// Waits for SIGTERM.  SIGTERM is blocked from before the hint until the
// wait, so that one sent as soon as the hint appears is not lost, and the
// previous action and mask come back when the wait ends.
void wait_in_background() {
    sigset_t term, old_mask;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, &old_mask);
    struct sigaction paused {}, old_action {};
    paused.sa_handler = bg_paused;
    sigemptyset(&paused.sa_mask);
    sigaction(SIGTERM, &paused, &old_action);
    char hint[96];
    const int n = snprintf(hint, sizeof hint, "To continue from background, execute 'kill -%d %d'\n", SIGTERM,
                           static_cast<int>(getpid()));
    if (n > 0) out(hint, static_cast<size_t>(n));
    sigset_t wait_mask = old_mask;
    sigdelset(&wait_mask, SIGTERM);
    sigsuspend(&wait_mask);
    sigaction(SIGTERM, &old_action, nullptr);
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

// Up to 79 characters of one line, upper-cased and without surrounding
// blanks; false at the end of input before any character.
bool read_answer(char (&answer)[answer_max + 1], size_t &length) {
    size_t n = 0;
    bool any = false;
    for (;;) {
        char c = 0;
        const ssize_t r = read(STDIN_FILENO, &c, 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        any = true;
        if (c == '\n' || c == '\0') break;
        if (n < answer_max) answer[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (n == answer_max) break;
    }
    size_t first = 0;
    while (n > 0 && answer[n - 1] == ' ') --n;
    while (first < n && answer[first] == ' ') ++first;
    memmove(answer, answer + first, n - first);
    length = n - first;
    return any;
}

}  // namespace

void bg_paused(int) {}

int32_t for_active_processes(void) { return 1; }

void for_pause(const char *text, int32_t length) {
    kestle::end_open_standard_line(nullptr, writes_to_standard_output, sk_pause);
    prompt(text, length);
    if (in_background()) return wait_in_background();
    char answer[answer_max + 1] = {};
    size_t n = 0;
    static const char cont[] = "CONTINUE";
    if (read_answer(answer, n) && n <= sizeof cont - 1 && memcmp(answer, cont, n) == 0) return;
    const int32_t status = 0;
    for_exit(&status);
}
