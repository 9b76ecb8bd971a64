// The dispositions of a closed file that run a command: PRINT and SUBMIT.
// Each step runs as its own program with the file name as one argument,
// never through a command interpreter, in a background process that CLOSE
// does not wait for.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "units/for_close_dispose.h"

extern "C" char **environ;

namespace kestle::close_dispose {

namespace {

// Runs one program and waits for it: true when it exited 0.
bool run(const char *program, char *const argv[], bool search) {
    pid_t pid = 0;
    const int r = search ? posix_spawnp(&pid, program, nullptr, nullptr, argv, environ)
                         : posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    if (r != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) == -1) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void print_steps(char *name, bool remove) {
    char lpr[] = "lpr", dashes[] = "--";
    char *argv[] = {lpr, dashes, name, nullptr};
    // A file the printer did not take stays.
    if (run(lpr, argv, true) && remove) unlink(name);
}

void submit_steps(char *name, bool remove) {
    char chmod[] = "chmod", plus[] = "u+x", minus[] = "u-x", dashes[] = "--";
    char *make_exec[] = {chmod, plus, dashes, name, nullptr};
    char *exec[] = {name, nullptr};
    char *back[] = {chmod, minus, dashes, name, nullptr};
    if (!run(chmod, make_exec, true)) return;
    const bool ran = run(name, exec, false);
    if (ran && remove) unlink(name);
    else run(chmod, back, true);
}

}  // namespace

// A grandchild does the work, so that no process is left for CLOSE to reap.
int32_t start(kind k, char *name, bool remove) {
    const pid_t child = fork();
    if (child == -1) return -1;
    if (child == 0) {
        if (fork() == 0) {
            if (k == kind::print) print_steps(name, remove);
            else submit_steps(name, remove);
        }
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    return 0;
}

}  // namespace kestle::close_dispose
