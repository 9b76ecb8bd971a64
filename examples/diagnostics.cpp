// Run-time messages as a compiled program meets them: an info message that
// lets the program go on, then a severe one that ends it with the message
// number as exit status.  The severe message runs in a child process so that
// this program can show how the child ended.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "kestle/core.h"

int main() {
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("FOR_DISABLE_STACK_TRACE", "yes", 1);   // keep the demo output short
        // 296 "%d floating inexact traps" is an info message: it returns.
        for__issue_diagnostic(296, 1, 3);
        // 24 "end-of-file during read, unit %d, file %s" is severe: it ends the program.
        for__issue_diagnostic(24, 2, 10, "a.dat");
        puts("not reached");
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) printf("child exited with status %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) printf("child ended by signal %d\n", WTERMSIG(status));

    char text[40];
    for_errmsg(41, text, sizeof text);
    printf("for_errmsg(41): \"%.*s\"\n", static_cast<int>(sizeof text), text);
    char version[52];
    for_kestle_version(version, sizeof version);
    printf("version: %.*s\n", static_cast<int>(sizeof version), version);
    return 0;
}
