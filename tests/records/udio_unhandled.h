// The outcome every parent statement without IOSTAT= and ERR= shares when
// its child procedure fails: message 127 with the child's status and text,
// and the end of the program.
#pragma once

#include <unistd.h>

#include <functional>

#include <gtest/gtest.h>

#include "tests/kit/child.h"
#include "tests/kit/udio.h"

namespace udio_test {

// Runs the statement in a child process whose procedure returns IOSTAT 5
// and the IOMSG "bad".
inline void expect_unhandled_child_error(const std::function<void()> &statement) {
    const kit::ChildResult r = kit::run_child(
        [&] {
            kit::udio::on_call([](const kit::udio::Child &c) { c.fail(5, "bad"); });
            statement();
            _exit(0);
        },
        kit::with_env({{"FOR_DISABLE_STACK_TRACE", "yes"}}));
    EXPECT_TRUE(r.exited && r.status == 127) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (127): User Defined I/O procedure returned error 5, message: 'bad'"),
              std::string::npos)
        << describe(r);
}

}  // namespace udio_test
