// The file name prompt of OPEN with the prompt option (control_flags bit
// 28) and a blank FILE=: the program's arguments first, then the question
// on the terminal, again after an empty answer, until the end of input.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"
#include "tests/kit/temp_dir.h"

namespace {

namespace cf = kestle::cf;

// The carriage return belongs to the prompt itself: the last test, whose output goes to a file and
// not to a terminal, expects these same bytes. The number is the unit that open_blank opens.
const std::string question = "File name missing or blank - please enter file name\r\nUNIT 10? ";

// Start-up with the program's arguments, as a compiled main program does.
void start(std::vector<std::string> args) {
    // The strings, the pointer array and the count are static so that they outlive this call, as
    // the arguments of a real main do. The OPENs that use them up run after start has returned.
    static std::vector<std::string> kept;
    static std::vector<char *> argv;
    kept = std::move(args);
    kept.insert(kept.begin(), "prog");
    argv.clear();
    // The pointers are taken only after the program name is inserted, since the insertion can move
    // the strings. The closing null is not counted: for {"a", "b"} the count is 3.
    for (std::string &a : kept) argv.push_back(a.data());
    argv.push_back(nullptr);
    static int32_t argc = 0;
    argc = static_cast<int32_t>(kept.size());
    for_rtl_init_(&argc, argv.data());
}

// OPEN (10, FILE=' ', STATUS='UNKNOWN'[, IOSTAT=]) with the prompt option,
// then CLOSE when it connected the unit.
int32_t open_blank(bool iostat = true) {
    kit::Keys keys;
    keys.chars(kw_file, "   ").chars(kw_status, "UNKNOWN").end();
    kit::IoBlock blk;
    // Without err_handled a failed OPEN ends the program instead of returning its number, which
    // the test of the fatal end of input relies on.
    const uint64_t flags = cf::unit_option_28 | (iostat ? cf::err_handled : 0);
    const int32_t r = for_open(blk, 10, flags, keys.desc(), keys.args());
    // Unit 10 is closed again so that the next call starts from an unconnected unit. The file
    // stays behind, and the tests look for it afterwards.
    if (r == 0) {
        kit::Keys none;
        none.end();
        kit::IoBlock c;
        for_close(c, 10, cf::err_handled, none.desc(), none.args());
    }
    return r;
}

bool exists(const std::string &path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

kit::ChildOptions on_terminal(const kit::TempDir &dir, std::string typed) {
    kit::ChildOptions o;
    // Names from the arguments or the typed text are relative, so their files land where
    // dir.file() looks for them.
    o.cwd = dir.path();
    o.stdin_terminal = true;
    o.stdout_terminal = true;
    o.stdin_text = std::move(typed);
    return o;
}

TEST(PromptUser, ArgumentsFirstThenTheQuestionUntilAnAnswerAndTheEndOfInput) {
    kit::TempDir dir;
    const kit::ChildResult r = kit::run_child(
        [] {
            start({"a", "b"});
            // Initializers of one declaration run in order, which arguments of one call need not
            // do. The first two OPENs take "a" and "b". The third asks, gets an empty line, asks
            // again and gets "c". The fourth asks and meets control-D, so the question appears
            // three times.
            const int32_t first = open_blank(), second = open_blank(), third = open_blank();
            const int32_t fourth = open_blank();
            fprintf(stderr, "%d %d %d %d", first, second, third, fourth);
        },
        on_terminal(dir, "\nc\n\x04"));
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    EXPECT_EQ(r.err, "0 0 0 -1") << "the end of input is the OPEN's end-of-file condition";
    EXPECT_EQ(r.out, question + question + question) << "an empty answer asks again";
    for (const char *f : {"a", "b", "c"}) EXPECT_TRUE(exists(dir.file(f))) << f;
}

TEST(PromptUser, TheEndOfInputWithoutIostatEndsTheRun) {
    kit::TempDir dir;
    const kit::ChildResult r = kit::run_child(
        [] {
            start({});
            open_blank(false);
            // Reached only if the OPEN returns; 90 cannot be mistaken for the expected 24.
            _exit(90);
        },
        on_terminal(dir, "\x04"));
    EXPECT_TRUE(r.exited && r.status == 24) << describe(r);
    EXPECT_NE(r.err.find("viruvi: severe (24): end-of-file during read"), std::string::npos) << describe(r);
    EXPECT_EQ(r.out.substr(0, question.size()), question);
}

TEST(PromptUser, ABlankArgumentIsUsedUpAndTheQuestionFollows) {
    kit::TempDir dir;
    const kit::ChildResult r = kit::run_child(
        [] {
            start({"   ", "e"});
            // The blank argument sends the first OPEN to the question, answered by "d"; the second
            // takes "e" without asking. Hence one question for two files.
            const int32_t first = open_blank(), second = open_blank();
            fprintf(stderr, "%d %d", first, second);
        },
        on_terminal(dir, "d\n"));
    EXPECT_EQ(r.err, "0 0") << describe(r);
    EXPECT_EQ(r.out, question);
    EXPECT_TRUE(exists(dir.file("d")));
    EXPECT_TRUE(exists(dir.file("e"))) << "the argument after the blank one";
}

// After a name too long, from the arguments or typed, units 5 and 6 are free.
TEST(PromptUser, ANameOfMoreThan4096CharactersIs785AndFreesUnits5And6) {
    const std::string longest(4097, 'x');
    struct Case {
        bool typed;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        kit::TempDir dir;
        // No terminal is asked for. A Linux terminal in line mode cuts a line at 4095 characters,
        // so the typed name would not arrive whole.
        kit::ChildOptions o;
        o.cwd = dir.path();
        // The prompt reads the long line only in the typed case. In both cases "7" must be the
        // next line that unit 5 reads.
        o.stdin_text = c.typed ? longest + "\n7\n" : "7\n";
        const kit::ChildResult r = kit::run_child(
            [&] {
                if (c.typed) start({});
                else start({longest});
                const int32_t opened = open_blank();
                kit::Items out, in;
                int32_t v = 0;
                out.value<int32_t>(tc_int4, 5).end();
                in.ref(tc_int4, &v).end();
                kit::IoBlock w, rd;
                // A failed OPEN that still held unit 6 or 5 would show in these two statements.
                const int32_t wrote = for_write_seq_lis(w, 6, cf::err_handled, out.items(), out.args());
                const int32_t read = for_read_seq_lis(rd, 5, cf::err_handled, in.items(), in.args());
                fprintf(stderr, "%d %d %d %d", opened, wrote, read, v);
            },
            o);
        EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
        EXPECT_EQ(r.err, "785 0 0 7") << (c.typed ? "typed" : "argument");
    }
}

TEST(PromptUser, WhereFort6NamesAFileThePromptFollowsWhatUnit6Wrote) {
    kit::TempDir dir;
    kit::ChildOptions o;
    o.cwd = dir.path();
    o.env.emplace_back("FORT6", "out.txt");
    o.stdin_text = "f\n";
    const kit::ChildResult r = kit::run_child(
        [] {
            start({});
            kit::Items first;
            first.chars("first", 5).end();
            kit::IoBlock w;
            const int32_t wrote = for_write_seq_lis(w, 6, cf::err_handled, first.items(), first.args());
            fprintf(stderr, "%d %d", wrote, open_blank());
        },
        o);
    EXPECT_EQ(r.err, "0 0") << describe(r);
    // List-directed output starts its record with a blank. The question comes after that record in
    // the same file, so it goes where unit 6 goes.
    EXPECT_EQ(kit::read_file(dir.file("out.txt")), " first\n" + question);
    EXPECT_TRUE(exists(dir.file("f")));
}

}  // namespace
