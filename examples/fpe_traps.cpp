// Floating-point traps and signals as a compiled program meets them: the
// main program starts the run time, sets the exception word it was compiled
// with (here: trap on invalid, overflow and divide by zero, flush-to-zero),
// reads the state back, then divides an integer by zero in a child process;
// the run-time handler turns the fault into message 71 and the exit status.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "kestle/core.h"

namespace {

// Written in assembly: a division the compiler can see is by zero would be
// folded away or rejected.
int divide(int a, int b) {
    int q;
    __asm__ volatile("cltd\n\tidivl %2" : "=a"(q) : "a"(a), "r"(b) : "edx");
    return q;
}

}  // namespace

int main(int argc, char **argv) {
    const int32_t n = argc;
    for_rtl_init_(&n, argv);

    const uint32_t word = 0x1000E;   // invalid, divide by zero, overflow; flush-to-zero
    const uint32_t previous = for_set_fpe_(&word);
    printf("for_set_fpe_(0x%x): previous state 0x%x, state now 0x%x, for__l_fpe_mask 0x%x\n", word, previous,
           for_get_fpe_(), static_cast<uint32_t>(for__l_fpe_mask));

    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("FOR_DISABLE_STACK_TRACE", "yes", 1);   // keep the demo output short
        const volatile int zero = 0;
        printf("child: 7 / 0 = %d\n", divide(7, zero));
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) printf("child exited with status %d\n", WEXITSTATUS(status));
    else if (WIFSIGNALED(status)) printf("child ended by signal %d\n", WTERMSIG(status));
    return for_rtl_finish_();
}
