// EXECUTE_COMMAND_LINE: the command text runs in the system shell, exactly
// as the program gave it.

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "intrinsics/text_result.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

extern char **environ;

namespace {

namespace msg = kestle::msg;

constexpr int64_t longest_command = 32760;
constexpr int shell_cannot_run = 127;

// The exit status as a shell reports it: a command ended by a signal is 128
// plus the signal's number.
int64_t exit_value(int status) {
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int run_waiting(const char *text, int64_t &exit_status) {
    const int status = system(text);
    if (status == -1 || (WIFEXITED(status) && WEXITSTATUS(status) == shell_cannot_run)) return msg::invalid_command;
    exit_status = exit_value(status);
    return msg::success;
}

// WAIT=.FALSE.: a first shell starts a second one on the unchanged text in
// the background and ends at once; it is waited for, so no zombie is left,
// and the command itself belongs to no process of the program.  The first
// shell's script is fixed and takes the text as an argument: nothing in
// the text or the environment changes what it does.
int run_detached(const char *text) {
    static const char starter[] = "/bin/sh -c \"$1\" &";
    char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(starter),
                          const_cast<char *>("sh"), const_cast<char *>(text), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ) != 0) return msg::invalid_command;
    int status = 0;
    pid_t w;
    do {
        w = waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    // A handler of the program's that reaped the starter first leaves no
    // status to read: the command was started.
    if (w == pid && WIFEXITED(status) && WEXITSTATUS(status) == shell_cannot_run) return msg::invalid_command;
    return msg::success;
}

int run(const char *command, int64_t command_len, bool detached, int64_t *exitstat) {
    if (command == nullptr || command_len <= 0 || command_len > longest_command) return msg::invalid_command;
    void *block = nullptr;
    if (for__get_vm(command_len + 1, 0, &block) != 0 || block == nullptr) return msg::insufficient_vm;
    // Trailing blanks are part of the command.
    char *text = static_cast<char *>(block);
    memcpy(text, command, static_cast<size_t>(command_len));
    text[command_len] = '\0';
    int64_t status = 0;
    const int err = detached ? run_detached(text) : run_waiting(text, status);
    for__free_vm(block);
    if (err == msg::success && !detached && exitstat != nullptr) *exitstat = status;
    return err;
}

}  // namespace

void for_execute_command_line(const char *command, int64_t command_len, int32_t asynchronous, int64_t *exitstat,
                              int64_t *cmdstat, char *cmdmsg, int64_t cmdmsg_len) {
    const int err = run(command, command_len, asynchronous != 0, exitstat);
    if (err == msg::success) {
        if (cmdstat != nullptr) *cmdstat = 0;
        return;
    }
    if (cmdmsg != nullptr) {
        const char *text = for__get_msg(err, 0);
        kestle::store_padded(cmdmsg, cmdmsg_len, text, strlen(text));
    }
    if (cmdstat != nullptr) *cmdstat = err;
    else for__issue_diagnostic(err, 0);
}
