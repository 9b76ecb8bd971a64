// A program that defines its own _FTN_ALLOC, as a Fortran program may: the
// run time finds it by name and takes its storage for dynamic COMMON when no
// routine is installed.  A program of its own, because every other test
// must see the run time without one.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kestle/memory.h"
#include "tests/kit/dyncom.h"

namespace {

std::string seen_name;
int64_t seen_size = 0;
char arena[1024];

void installed(void **address, int64_t *, const char *) { *address = arena + 512; }

void *declare(const std::string &name, int64_t size) {
    void *p = nullptr;
    kit::DynCom b("main");
    b.add(name, &p, size);
    f90_dyncom(b.get());
    return p;
}

}  // namespace

extern "C" void _FTN_ALLOC(void **address, int64_t *size, const char *name) {
    seen_name = name;
    seen_size = *size;
    *address = arena;
}

TEST(FtnAlloc, TheProgramsRoutineServesWhenNoneIsInstalled) {
    EXPECT_EQ(declare("own", 20), arena);
    EXPECT_EQ(seen_name, "own");
    EXPECT_EQ(seen_size, 24);
    void *p = nullptr;
    int64_t size = 8;
    do_ftn_alloc(&p, &size, "direct");
    EXPECT_EQ(p, arena);
    EXPECT_EQ(seen_name, "direct");
}

TEST(FtnAlloc, AnInstalledRoutineWins) {
    EXPECT_EQ(for__set_ftn_alloc(installed), nullptr);
    seen_name.clear();
    EXPECT_EQ(declare("theirs", 8), arena + 512);
    EXPECT_EQ(seen_name, "");
    for__set_ftn_alloc(nullptr);
}
