// Runs a piece of "compiled code" in a forked child process: the environment
// and working directory are set before the body's first library call, and
// its standard output, standard error and way of ending are captured.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kit {

struct ChildResult {
    bool exited = false;       // ended by exit; status holds the exit status
    int status = -1;
    bool signaled = false;     // ended by a signal; signal holds its number
    int signal = 0;
    bool timed_out = false;    // killed by the runner after the time limit
    std::string out;
    std::string err;
};

struct ChildOptions {
    // Variables to set (a value) or unset (nullopt), applied in order.  The
    // run time's own variables are unset first, so that the caller's
    // environment never leaks into a test.
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::string cwd;
    int timeout_ms = 20000;
    std::string stdin_text;    // fed to the child's standard input
    // Standard input is a pseudo-terminal in canonical mode without echo,
    // and stdin_text is what was typed on it (a line at each LF; "\x04" is
    // the end-of-file key).  Otherwise standard input is a file holding it.
    bool stdin_terminal = false;
    // With stdin_terminal: standard output is that terminal too (output
    // post-processing off, so bytes arrive unchanged), and out is what the
    // child wrote on it.
    bool stdout_terminal = false;
    // A user id (also taken as the group id) the child switches to after
    // the working directory and before the body, for the cases that need an
    // unprivileged process; -1 keeps the parent's.  A failed switch ends the
    // child with status 125.
    int uid = -1;
};

using EnvList = std::vector<std::pair<std::string, std::optional<std::string>>>;
inline ChildOptions with_env(EnvList env) {
    ChildOptions o;
    o.env = std::move(env);
    return o;
}

// A body that returns ends the child with exit status 0 (after flushing).
ChildResult run_child(const std::function<void()> &body, const ChildOptions &options = {});

}  // namespace kit

// Pretty-printing for assertion messages.
std::string describe(const kit::ChildResult &r);
