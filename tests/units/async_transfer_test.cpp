// Asynchronous statements and WAIT on one thread of the test: the ID=
// values and the request slots, WAIT on ordinary units, the results of a
// READ at the end of the file, the errors of a launch, and a worker's
// unhandled error.

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "kestle/core.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "tests/kit/child.h"
#include "tests/kit/transfer_keys.h"
#include "tests/units/async_driver.h"
#include "tests/units/unit_lock_driver.h"

namespace {

using namespace async_driver;
using kit::async_flags;
using kit::async_launch;

// Statements are launched from the test's own thread, and the tests follow each result to where it
// comes out: the launch's return value, the ID= and IOSTAT= variables, the WAIT or the end of the
// run. A launch puts its request in a slot whose number is the ID. WAIT with ID= reports that
// request and leaves it in place, while WAIT without ID= reports and frees what is pending, so the
// order of the two matters throughout. Errors that end the run are provoked in child processes and
// judged by exit status and error text.
constexpr int32_t ios_id = aio::stmt_iostat | aio::stmt_id;

// Unit 10 open for asynchronous unformatted transfer on a file in a directory of its own. If the
// OPEN in SetUp fails, GoogleTest does not run the test body.
class AsyncUnit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(open_unit(10, {dir_.file("a.dat")}), 0); }
    std::string path() const { return dir_.file("a.dat"); }
    kit::TempDir dir_;
};

TEST_F(AsyncUnit, IdsCountFromZeroAndAWaitWithoutIdFreesThem) {
    // Each pending statement has IOSTAT= of its own: the worker stores into it.
    int32_t id[3] = {-5, -5, -5}, ios[3] = {-5, -5, -5};
    ASSERT_EQ(async_launch(10, write_text("one"), &id[0], &ios[0], async_flags(ios_id)), 0);
    ASSERT_EQ(async_launch(10, write_text("two"), &id[1], &ios[1], async_flags(ios_id)), 0);
    // The ID is there as soon as the launch returns, whereas IOSTAT= may be looked at only after
    // the WAIT. The start value -5 shows that each was really stored.
    EXPECT_EQ(id[0], 0);
    EXPECT_EQ(id[1], 1);
    EXPECT_EQ(wait_all(10), 0);
    EXPECT_EQ(ios[0], 0);
    EXPECT_EQ(ios[1], 0);
    ASSERT_EQ(async_launch(10, write_text("three"), &id[2], &ios[2], async_flags(ios_id)), 0);
    EXPECT_EQ(id[2], 0) << "the WAIT freed both slots";
    EXPECT_EQ(wait_all(10), 0);
    // The unit is closed before the file is read back, so that the records are complete on disk.
    ASSERT_EQ(close_unit(10), 0);
    EXPECT_EQ(file_records(path()), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(AsyncUnit, FiveOutstandingGrowTheSlotsToEightAndIdsOutsideAreOutOfRange) {
    int32_t ios[5] = {};
    for (int32_t k = 0; k < 5; ++k) {
        int32_t id = -1;
        ASSERT_EQ(async_launch(10, write_text("r" + std::to_string(k)), &id, &ios[k], async_flags(ios_id)), 0);
        EXPECT_EQ(id, k);
    }
    // Slots 0 to 4 hold requests and 5 to 7 are empty but valid, so ID 7 answers 0 while 8 is the
    // first ID out of range.
    EXPECT_EQ(lock_driver::indexed(10)->lub_a_aio_ctl->request_count, 8);
    EXPECT_EQ(wait_id(10, 7), 0) << "a slot that holds no request";
    struct Case {
        int64_t id;
        int32_t expected;
    };
    // 8 and -1 lie just outside the slots. 4 and 0 are the last and first requests, still answered
    // because no WAIT without ID= has freed them.
    for (const Case c : {Case{8, 102}, Case{-1, 102}, Case{4, 0}, Case{0, 0}}) {
        char iomsg[60];
        // Refilled for each case, so a message left over from the case before cannot pass for a
        // new one.
        memset(iomsg, '?', sizeof iomsg);
        kit::TransferKeys keys;
        keys.iomsg(iomsg, sizeof iomsg);
        kit::IoBlock blk;
        EXPECT_EQ(for_waitid(blk, 10, kit::flags({cf::err_handled, cf::has_key_list}), c.id, keys.desc(), keys.args()),
                  c.expected)
            << "ID=" << c.id;
        if (c.expected == 102) {
            // The fixed text is 40 characters long, which leaves 20 of the 60 for the path. The
            // comparison has no blank padding, so it relies on a path of at least 20 characters.
            EXPECT_EQ(std::string(iomsg, sizeof iomsg), std::string("ID value is out of range, unit 10, file ") +
                                                            path().substr(0, sizeof iomsg - 40))
                << "ID=" << c.id;
        }
    }
    // Requests 1 to 3 have not been waited for by ID; this WAIT ends them before the ios array
    // goes out of scope.
    EXPECT_EQ(wait_all(10), 0);
}

TEST_F(AsyncUnit, IdAndIostatVariablesGetTheirOwnSizes) {
    // Each variable between two guards: only its own bytes change.
    struct Guarded {
        // With byte members alone the struct has no padding, so a store running past either end of
        // var lands in a guard.
        uint8_t before[3];
        uint8_t var[8];
        uint8_t after[3];
    };
    for (const int bytes : {1, 2, 4, 8}) {
        Guarded id, ios, first_ios;
        memset(&id, 0xAB, sizeof id);
        memset(&ios, 0xAB, sizeof ios);
        memset(&first_ios, 0xAB, sizeof first_ios);
        // Two statements per size: the first gets ID 0 and the second ID 1 in the same variable,
        // so the value checked is not zero. Their IOSTAT= variables differ because both may be
        // pending at once.
        ASSERT_EQ(async_launch(10, write_text("x"), id.var, first_ios.var, async_flags(ios_id, bytes, bytes)), 0);
        ASSERT_EQ(async_launch(10, write_text("y"), id.var, ios.var, async_flags(ios_id, bytes, bytes)), 0);
        // Also frees both slots, so that the next size starts again from ID 0.
        ASSERT_EQ(wait_all(10), 0);
        uint8_t one[8], zero[8];
        memset(one, 0xAB, sizeof one);
        memset(zero, 0xAB, sizeof zero);
        // For 2 bytes, zero becomes 00 00 followed by six AB, and one becomes 01 00 followed by
        // six AB, with the low byte first. Comparing all 8 bytes catches a store that is too wide
        // or too narrow.
        memset(one, 0, static_cast<size_t>(bytes));
        memset(zero, 0, static_cast<size_t>(bytes));
        one[0] = 1;
        EXPECT_EQ(memcmp(id.var, one, 8), 0) << bytes << "-byte ID= holds 1 in its own bytes only";
        EXPECT_EQ(memcmp(ios.var, zero, 8), 0) << bytes << "-byte IOSTAT=";
        EXPECT_EQ(memcmp(first_ios.var, zero, 8), 0);
        for (const Guarded *g : {&id, &ios, &first_ios}) {
            for (const uint8_t b : g->before) EXPECT_EQ(b, 0xAB);
            for (const uint8_t b : g->after) EXPECT_EQ(b, 0xAB);
        }
    }
}

TEST_F(AsyncUnit, ANewConnectionAfterCloseStartsAtIdZero) {
    int32_t id = -1, ios[3] = {};
    ASSERT_EQ(async_launch(10, write_text("a"), &id, &ios[0], async_flags(ios_id)), 0);
    ASSERT_EQ(async_launch(10, write_text("b"), &id, &ios[1], async_flags(ios_id)), 0);
    // Makes sure that the numbering had moved on, as the ID 0 after the new OPEN would otherwise
    // prove nothing.
    ASSERT_EQ(id, 1);
    // No WAIT comes before this CLOSE, so the two requests still hold their slots when the
    // connection ends.
    ASSERT_EQ(close_unit(10), 0);
    ASSERT_EQ(open_unit(10, {path()}), 0);
    ASSERT_EQ(async_launch(10, write_text("c"), &id, &ios[2], async_flags(ios_id)), 0);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(wait_all(10), 0);
}

TEST_F(AsyncUnit, WaitReturnsZeroOnOrdinaryUnitsAndWithNothingPending) {
    EXPECT_EQ(wait_all(10), 0);
    int32_t ios = 5;
    ASSERT_EQ(async_launch(10, write_text("w"), nullptr, &ios, async_flags(aio::stmt_iostat)), 0);
    EXPECT_EQ(wait_all(10), 0);
    EXPECT_EQ(wait_id(10, 0), 0) << "its slot holds no request any more";
    EXPECT_EQ(ios, 0);
    // The last value leaves out ASYNCHRONOUS=. On such a unit ID 3 gives 0 too, and is not
    // measured against any slots.
    ASSERT_EQ(open_unit(11, {dir_.file("plain"), "FORMATTED", "UNKNOWN", nullptr, false}), 0);
    EXPECT_EQ(wait_all(11), 0);
    EXPECT_EQ(wait_id(11, 3), 0);
    EXPECT_EQ(wait_all(12), 0) << "a unit never opened";
    EXPECT_EQ(wait_id(12, 0), 0);
}

// An empty formatted file on unit 10, for READs at its end.
class AsyncEndOfFile : public ::testing::Test {
protected:
    // The file has to exist before the OPEN, which asks for STATUS="OLD".
    void SetUp() override {
        kit::write_file(dir_.file("e.txt"), "");
        ASSERT_EQ(open_unit(10, {dir_.file("e.txt"), "FORMATTED", "OLD"}), 0);
    }
    kit::TempDir dir_;
};

TEST_F(AsyncEndOfFile, ReadGetsMinusOneAndWaitIdRepeatsItUntilAWaitFreesIt) {
    int32_t id = -1, ios = 99, v = 7;
    ASSERT_EQ(async_launch(10, read_integer(&v), &id, &ios, async_flags(ios_id)), 0);
    ASSERT_EQ(id, 0);
    // Handles the end of the file and nothing else, so the WAITs below return -1 instead of ending
    // the run.
    const uint64_t end = kit::flags({cf::end_handled});
    EXPECT_EQ(wait_id(10, 0, end), -1);
    EXPECT_EQ(ios, -1) << "IOSTAT= receives the result when the worker finishes";
    EXPECT_EQ(wait_id(10, 0, end), -1) << "asked again, the finished request answers the same";
    EXPECT_EQ(wait_all(10, end), -1) << "WAIT with END= reports the request, and frees it";
    EXPECT_EQ(wait_id(10, 0, end), 0) << "freed";
    // The READ found no data, so its item keeps the value it had.
    EXPECT_EQ(v, 7);
}

TEST_F(AsyncEndOfFile, WaitWithoutEndOrIostatAtTheEndOfTheFileEndsTheRun) {
    const std::string file = dir_.file("e.txt");
    const kit::ChildResult r = kit::run_child([file] {
        int32_t id = -1, ios = 0, v = 0;
        if (open_unit(20, {file, "FORMATTED", "OLD"}) != 0) _exit(90);
        // IOSTAT= on the READ keeps the worker from ending the run itself; the result is held for
        // the WAIT.
        async_launch(20, read_integer(&v), &id, &ios, async_flags(ios_id));
        kit::IoBlock blk;
        // Flags 0 handle nothing, so the end of the file ends the run here with status 24.
        // Reaching the exit with 91 means that the WAIT returned.
        for_waitid(blk, 20, 0, id);
        _exit(91);
    });
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (24): end-of-file during read, unit 20, file " + file), std::string::npos)
        << describe(r);
}

TEST(AsyncLaunchErrors, AUnitNotOpenedForAsynchronousTransferIs101) {
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {dir.file("p"), "UNFORMATTED", "UNKNOWN", nullptr, false}), 0);
    int32_t ios = 0;
    char iomsg[100];
    // With ERR= among the flags the launch returns 1, the branch to take; with IOSTAT= alone the
    // same error returns 0 and shows in the variable.
    const int32_t flags = async_flags(aio::stmt_err | aio::stmt_iostat | aio::stmt_iomsg);
    EXPECT_EQ(async_launch(10, write_text("no"), nullptr, &ios, flags, iomsg, sizeof iomsg), 1)
        << "ERR= branches";
    EXPECT_EQ(ios, 101);
    const std::string text = "Asynchronous data transfer statement is not allowed to this unit, unit 10, file Unknown";
    // The buffer starts uninitialised and all 100 characters are compared, so the message must be
    // blank-padded to its full length.
    EXPECT_EQ(std::string(iomsg, sizeof iomsg), text + std::string(sizeof iomsg - text.size(), ' '));
    EXPECT_EQ(async_launch(10, write_text("no"), nullptr, &ios, async_flags(aio::stmt_iostat)), 0)
        << "IOSTAT= alone";
    EXPECT_EQ(ios, 101);
    EXPECT_EQ(kit::read_file(dir.file("p")), "");

    const kit::ChildResult r = kit::run_child([&dir] {
        open_unit(10, {dir.file("p"), "UNFORMATTED", "UNKNOWN", nullptr, false});
        // With neither ERR= nor IOSTAT= the launch itself ends the run, so status 90 would mean
        // that it returned.
        async_launch(10, write_text("no"), nullptr, nullptr, 0);
        _exit(90);
    });
    EXPECT_TRUE(r.exited && r.status == 101) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (101): Asynchronous data transfer statement is not allowed to this unit, "
                         "unit 10, file unknown"),
              std::string::npos)
        << describe(r);
}

TEST(AsyncLaunchErrors, TheThreadHoldingTheUnitGets40AndTheUnitStaysUsable) {
    kit::TempDir dir;
    ASSERT_EQ(open_unit(10, {dir.file("h")}), 0);
    LUB *u = nullptr;
    // This thread now holds the unit, so a launch that waited for the unit would be waiting for
    // its own caller. It has to give 40 instead.
    ASSERT_EQ(for__acquire_lun(10, &u, nullptr, sk_write), 0);
    int32_t ios = 0;
    EXPECT_EQ(async_launch(10, write_text("no"), nullptr, &ios, async_flags(aio::stmt_iostat)), 0);
    EXPECT_EQ(ios, 40);
    // Without this release the second launch would be refused in the same way.
    ASSERT_EQ(for__release_lun(10), 0);
    int32_t later = -1;
    ASSERT_EQ(async_launch(10, write_text("yes"), nullptr, &later, async_flags(aio::stmt_iostat)), 0);
    EXPECT_EQ(wait_all(10), 0);
    EXPECT_EQ(later, 0);
    ASSERT_EQ(close_unit(10), 0);
    // The refused statement left no record behind.
    EXPECT_EQ(file_records(dir.file("h")), std::vector<std::string>{"yes"});
}

// A worker's error with IOSTAT= is kept for WAIT, which reports it under
// its own IOSTAT= and IOMSG=.
TEST(AsyncLaunchErrors, AWorkersHandledErrorGoesToIostatAndToTheWait) {
    kit::TempDir dir;
    const std::string file = dir.file("ro");
    kit::write_file(file, "");
    // ACTION="READ" lets the OPEN and the launch succeed, so the refusal comes from the worker,
    // while it runs the WRITE.
    ASSERT_EQ(open_unit(10, {file, "UNFORMATTED", "OLD", "READ"}), 0);
    int32_t ios = 0;
    ASSERT_EQ(async_launch(10, write_text("refused"), nullptr, &ios, async_flags(aio::stmt_iostat)), 0);
    char iomsg[80];
    kit::TransferKeys keys;
    keys.iomsg(iomsg, sizeof iomsg);
    kit::IoBlock blk;
    EXPECT_EQ(for_wait(blk, 10, kit::flags({cf::err_handled, cf::has_key_list}), keys.desc(), keys.args()), 47);
    EXPECT_EQ(ios, 47);
    // The directory's length is not known here, so the expected text is cut to 80 characters if
    // longer and blank-padded if shorter.
    const std::string text = ("write to READONLY file, unit 10, file " + file).substr(0, sizeof iomsg);
    EXPECT_EQ(std::string(iomsg, sizeof iomsg), text + std::string(sizeof iomsg - text.size(), ' '));
    EXPECT_EQ(wait_all(10), 0) << "the WAIT freed the request";
    EXPECT_EQ(kit::read_file(file), "");
}

TEST(AsyncLaunchErrors, AWorkersUnhandledErrorEndsTheRunAfterClosingTheUnit) {
    kit::TempDir dir;
    kit::write_file(dir.file("ro"), "");
    const std::string file = dir.file("ro");
    const kit::ChildResult r = kit::run_child([file] {
        if (open_unit(10, {file, "UNFORMATTED", "OLD", "READ"}) != 0) _exit(90);
        // Without IOSTAT= or ERR= there is nowhere to keep the worker's error, so it ends the
        // whole process with status 47.
        async_launch(10, write_text("refused"), nullptr, nullptr, 0);
        // The worker ends the run; this thread only waits for it.
        sleep(15);
        // Reached only if the worker has not ended the run within the 15 seconds.
        _exit(91);
    });
    EXPECT_TRUE(r.exited && r.status == 47) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (47): "), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find(file), std::string::npos) << "the message names the unit's file: " << describe(r);
    EXPECT_EQ(kit::read_file(file), "");
}

}  // namespace
