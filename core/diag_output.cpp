// Where diagnostics go: the one-time FORT0 redirection of standard error, the
// log file and the display.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/diag_internal.h"
#include "kestle/core.h"

namespace {

constexpr size_t max_name = 260;
constexpr int64_t name_buffer_size = 4097;

// Unlike other once blocks, a busy block here does not end the program: a
// message issued while the redirection is under way simply goes on.
for_once_block redirect_stderr_once_block = {0, 0};

// The value of a file-name variable when it is set and short enough.
const char *file_name_variable(const char *name) {
    const char *v = getenv(name);
    if (v == nullptr || strnlen(v, max_name + 1) > max_name) return nullptr;
    return v;
}

}  // namespace

namespace kestle {

void redirect_stderr() {
    for_once_block &b = redirect_stderr_once_block;
    b.busy = 1;
    if (b.done == 0) {
        b.done = 1;
        void *buf = nullptr;
        if (for__get_vm(name_buffer_size, 0, &buf) == 0) {
            char *name = static_cast<char *>(buf);
            name[0] = '\0';
            if (const char *v = file_name_variable("FORT0")) for__strlcpy(name, v, name_buffer_size);
            if (name[0] != '\0') freopen(name, "a", stderr);
            for__free_vm(buf);
        }
    }
    b.busy = 0;
}

void write_diagnostic(const char *text) {
    // The working buffer is part of the contract: without it nothing at all
    // is written, as when the heap is exhausted.
    void *buf = nullptr;
    if (for__get_vm(name_buffer_size, 0, &buf) != 0) return;
    if (const char *log = file_name_variable("FOR_DIAGNOSTIC_LOG_FILE")) {
        for__strlcpy(static_cast<char *>(buf), log, name_buffer_size);
        if (FILE *f = fopen(static_cast<char *>(buf), "a")) {
            fputs(text, f);
            fclose(f);
        }
    }
    for__free_vm(buf);
    if (!for_check_env_name("FOR_DISABLE_DIAGNOSTIC_DISPLAY")) fputs(text, stderr);
}

bool dump_core_requested() {
    return for_check_env_name("FOR_DUMP_CORE_FILE") || for_check_env_name("f77_dump_flag") ||
           for_check_env_name("mavrune_dump_flag");
}

void end_program(int status, bool debugger) {
    for__exit_handler(0, 0);
    if (for__l_excpt_info != nullptr) {
        for__free_vm(for__l_excpt_info);
        for__l_excpt_info = nullptr;
    }
    if (debugger) raise(SIGABRT);
    if (dump_core_requested()) abort();
    exit(status);
}

}  // namespace kestle
