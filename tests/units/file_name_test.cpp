// File name resolution through for__compute_filename: FILE=, the unit's
// variables, the standard streams, the home directory, the directory of a
// relative name, the length limit and scratch files.  Every case runs in a
// child with its own environment and working directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "kestle/types/keywords.h"
#include "kestle/types/name_request.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "tests/kit/child.h"
#include "tests/kit/temp_dir.h"

namespace {

using kestle::file_name::buffer_size;

// One call of the resolution, by default an OPEN of unit 10 that gives no FILE=, no default-file
// text and no status. The optionals keep an absent text apart from an empty one: absent goes in as
// a null pointer with length 0, "" as a non-null pointer with length 0, and the tests expect
// fort.10 for the first and error 43 for the second.
struct Request {
    int32_t unit = 10;
    std::optional<std::string> file{};          // FILE=
    // Has an effect only when file is set; resolve passes length 0 for an absent FILE= whatever
    // stands here.
    std::optional<int64_t> file_len{};          // its length word, when not the text's length
    std::optional<std::string> default_file{};  // the default-file text
    int64_t status = 0;
    bool prompt = false;                      // the prompt option bit
    bool record_marker = false;               // the record-marker option bit
    std::optional<std::string> connected_to{};  // a connected unit's current name
};

// What resolve reads back from the child's output. The unit itself lives and ends in the child, so
// anything a test wants to know about it must be printed there, by resolve or by its probe.
struct Resolved {
    int32_t result = -1;
    int32_t open_needed = -1, positioning = -1;
    int fd = -1;                // the unit's descriptor afterwards
    // Empty when result is not 0, because the child then prints a blank line in place of the
    // buffer.
    std::string name;
    std::string err;            // the child's standard error
    std::string extra;          // what the child's probe printed
};

// The child resolves the request on a unit of its own and prints the
// outcome; probe runs afterwards with the unit and the name.
Resolved resolve(const Request &rq, const kit::ChildOptions &options,
                 void (*probe)(LUB *, const char *) = nullptr) {
    // The child's exit status says which step failed before anything was printed: 3 when the unit
    // could not be acquired, 4 when the guard bytes after the name were overwritten.
    const auto r = kit::run_child([&] {
        LUB *u = nullptr;
        // Numbers below -6 are acquired as NEWUNIT= units, so -129 takes sk_open_newunit, while -4
        // to -1 and the ordinary units take sk_open.
        if (for__acquire_lun(rq.unit, &u, nullptr, rq.unit < -6 ? sk_open_newunit : sk_open) != 0) _exit(3);
        u->lub_prompt = rq.prompt ? 1 : 0;
        u->lub_endfile_record = rq.record_marker ? 1 : 0;
        if (rq.connected_to) {
            u->lub_connected = 1;
            // The unit points into the request's own string, which must stay alive and unchanged
            // until the resolution and the probe are done.
            u->lub_a_file_name = rq.connected_to->c_str();
            u->lub_file_name_len = static_cast<int16_t>(rq.connected_to->size());
        }
        // The length word is passed as 64 bits without any check, so a case can hand over a length
        // that disagrees with the text.
        name_request req{rq.status, rq.file ? rq.file->data() : nullptr,
                         rq.file ? rq.file_len.value_or(static_cast<int64_t>(rq.file->size())) : 0,
                         rq.default_file ? rq.default_file->data() : nullptr,
                         rq.default_file ? static_cast<int64_t>(rq.default_file->size()) : 0};
        // Sixteen bytes more than the resolution may use, all set to 'Z'. A name of 4096
        // characters and its NUL fill the 4097 bytes exactly; one byte more would replace the
        // first guard 'Z'.
        char name[buffer_size + 16];
        memset(name, 'Z', sizeof name);
        // The tests expect 0 or 1 in both, so a 7 in the output shows that the call left the
        // variable unset.
        int32_t open_needed = 7, positioning = 7;
        const int32_t result = for__compute_filename(u, &req, name, &open_needed, &positioning);
        // Nothing may be written past the 4097-byte buffer.
        for (int i = buffer_size; i < buffer_size + 16; ++i)
            if (name[i] != 'Z') _exit(4);
        // The descriptor is read after the call because the resolution itself sets it for standard
        // streams and scratch files.
        printf("%d %d %d %d\n", result, open_needed, positioning, u->lub_fd);
        printf("%s\n", result == 0 ? name : "");
        // Runs in the same process as the resolution, where the unit's descriptor is still open
        // and a relative name still means the same file.
        if (probe != nullptr) probe(u, name);
        fflush(stdout);
    }, options);
    Resolved out;
    EXPECT_TRUE(r.exited && r.status == 0) << describe(r);
    std::istringstream s(r.out);
    s >> out.result >> out.open_needed >> out.positioning >> out.fd;
    // Skips the line feed left behind by the last number; without this the getline below would
    // return an empty name.
    s.ignore(1);
    std::getline(s, out.name);
    // The probe's output holds no NUL, so this delimiter takes all the remaining text, line feeds
    // included.
    std::getline(s, out.extra, '\0');
    out.err = r.err;
    return out;
}

kit::ChildOptions in_dir(const std::string &cwd, kit::EnvList env = {}) {
    kit::ChildOptions o = kit::with_env(std::move(env));
    o.cwd = cwd;
    return o;
}

// The working directory a process gets from the system has its symbolic links resolved, while the
// temporary directory's path may go through one. Expected names are built from the resolved form
// so that the two compare equal.
std::string canonical(const std::string &p) { return std::filesystem::canonical(p).string(); }

// Where the name of a unit comes from when it ends as a file still to be opened. A blank
// default-file text still counts as given: "f" stays "f" and the working directory is not put in
// front. With HOME unset, "~/x.dat" loses its tilde and becomes "/x.dat".
TEST(FileName, NamesOfOrdinaryUnits) {
    kit::TempDir dir;
    const std::string cwd = canonical(dir.path());
    const std::string home = dir.file("home");
    struct Case {
        const char *what;
        Request rq;
        // A variable paired with nullopt is absent from the child's environment, which differs
        // from one set to the empty string.
        kit::EnvList env;
        std::string name;
    } const cases[] = {
        {"no FILE=, no FORT10", {}, {}, cwd + "/fort.10"},
        {"FORT10 trimmed", {}, {{"FORT10", "  data.txt  "}}, cwd + "/data.txt"},
        {"FORT10 absolute", {}, {{"FORT10", "/abs/f"}}, "/abs/f"},
        {"FILE= wins over FORT10", {.file = "  given.dat   "}, {{"FORT10", "other"}}, cwd + "/given.dat"},
        {"trailing NULs trimmed", {.file = std::string("a.dat\0\0 ", 8)}, {}, cwd + "/a.dat"},
        {"~/ with HOME", {.file = "~/x.dat"}, {{"HOME", home}}, home + "/x.dat"},
        {"~/ without HOME", {.file = "~/x.dat"}, {{"HOME", std::nullopt}}, "/x.dat"},
        {"~x stays relative", {.file = "~x"}, {{"HOME", home}}, cwd + "/~x"},
        {"default-file text with slash", {.file = "f", .default_file = "/data/"}, {}, "/data/f"},
        {"default-file text without slash", {.file = "f", .default_file = "  /data  "}, {}, "/data/f"},
        {"default-file text with ~/", {.file = "f", .default_file = "~/d"}, {{"HOME", home}}, home + "/d/f"},
        {"blank default-file text", {.file = "f", .default_file = "   "}, {}, "f"},
        {"absolute FILE= ignores default-file text", {.file = "/x/f", .default_file = "/data"}, {}, "/x/f"},
        {"negative unit", {.unit = -129}, {}, cwd + "/fort.-129"},
        {"connected unit keeps its name", {.connected_to = "/was/here"}, {}, "/was/here"},
        {"STATUS=SCRATCH on a connected unit", {.file = "f", .status = 3, .connected_to = "/was/here"}, {},
         cwd + "/f"},
        {"READ unit takes FOR_READ", {.unit = -4, .file = "ignored"}, {{"FOR_READ", "in.txt"}}, cwd + "/in.txt"},
        {"PRINT unit takes FOR_PRINT", {.unit = -1}, {{"FOR_PRINT", "/p"}}, "/p"},
        {"READ unit under the prompt option takes FILE=", {.unit = -4, .file = "f", .prompt = true},
         {{"FOR_READ", "in.txt"}}, cwd + "/f"},
        {"READ unit under prompt and record-marker", {.unit = -4, .file = "f", .prompt = true,
                                                      .record_marker = true},
         {{"FOR_READ", "in.txt"}}, cwd + "/in.txt"},
    };
    for (const Case &c : cases) {
        const Resolved r = resolve(c.rq, in_dir(dir.path(), c.env));
        EXPECT_EQ(r.result, 0) << c.what;
        EXPECT_EQ(r.name, c.name) << c.what;
        // A name that stands for a file leaves both the open and the positioning to the caller,
        // unlike the standard streams, which expect 0 for both.
        EXPECT_EQ(r.open_needed, 1) << c.what;
        EXPECT_EQ(r.positioning, 1) << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

// A name that is given but blank is error 43 and does not fall back to the default. An empty FORT6
// therefore fails instead of leaving unit 6 on standard output, and a blank FILE= does not become
// fort.10. The length 0x1FFFFFFFF is positive as 64 bits, but its low half is 0xFFFFFFFF, which is
// -1.
TEST(FileName, BlankNamesAreErrors) {
    kit::TempDir dir;
    struct Case {
        const char *what;
        Request rq;
        kit::EnvList env;
    } const cases[] = {
        {"blank FILE=", {.file = "    "}, {}},
        {"zero-length FILE=", {.file = ""}, {}},
        // A length word whose low 32 bits are negative counts as no text.
        {"negative FILE= length", {.file = "abc", .file_len = int64_t{0x1FFFFFFFF}}, {}},
        {"empty FORT6", {.unit = 6}, {{"FORT6", ""}}},
        {"blank FOR_TYPE", {.unit = -2}, {{"FOR_TYPE", "  "}}},
    };
    for (const Case &c : cases) {
        const Resolved r = resolve(c.rq, in_dir(dir.path(), c.env));
        EXPECT_EQ(r.result, 43) << c.what;
    }
}

// Under the prompt option a blank name is asked for: the question goes to
// standard output, and the end of standard input is the end-of-file
// condition of the resolution.
TEST(FileName, BlankNamesUnderThePromptOptionAreAskedFor) {
    kit::TempDir dir;
    // Both forms lead to the question. Without the prompt option the first would be error 43 and
    // the second would quietly become fort.10.
    for (const std::optional<std::string> &file : {std::optional<std::string>("   "), std::optional<std::string>()}) {
        // Does not go through resolve, which reads its numbers from the start of standard output,
        // where the question appears here.
        const auto r = kit::run_child([&] {
            LUB *u = nullptr;
            if (for__acquire_lun(10, &u, nullptr, sk_open) != 0) _exit(3);
            u->lub_prompt = 1;
            name_request req{0, file ? file->data() : nullptr, file ? static_cast<int64_t>(file->size()) : 0,
                             nullptr, 0};
            char name[buffer_size];
            int32_t open_needed = 7, positioning = 7;
            // The result goes to standard error so that standard output holds nothing but the
            // question and can be compared whole.
            fprintf(stderr, "%d", for__compute_filename(u, &req, name, &open_needed, &positioning));
        }, in_dir(dir.path()));
        EXPECT_EQ(r.err, "24") << (file ? "blank FILE=" : "no FILE=");
        EXPECT_EQ(r.out, "File name missing or blank - please enter file name\r\nUNIT 10? ");
    }
}

// The limit is 4096 characters for the finished name, counted after blanks are trimmed and after
// the home directory, working directory or default-file text is joined on. "~/" with 4090 letters
// is 4092 characters and would fit, but with /home/user it grows to 10 + 1 + 4090 = 4101 and is
// refused with 785. The names are resolved but not opened, so they need not exist.
TEST(FileName, LengthLimit) {
    kit::TempDir dir;
    const std::string cwd = canonical(dir.path());
    const std::string absolute_4096 = "/" + std::string(4095, 'a');
    // Leaves room for the directory and the slash between: with a working directory of 20
    // characters this is 4075 letters, and 20 + 1 + 4075 = 4096.
    const std::string relative_fits(4096 - cwd.size() - 1, 'r');
    // One slash, 4093 letters and a closing slash make 4095, so "f" reaches the limit and "ff"
    // passes it. Cutting the closing slash off must give the same result, since the resolution
    // adds it again.
    const std::string dir_4095 = "/" + std::string(4093, 'd') + "/";
    struct Case {
        const char *what;
        Request rq;
        kit::EnvList env;
        int32_t result;
        std::string name;
    } const cases[] = {
        {"absolute name of 4096", {.file = absolute_4096}, {}, 0, absolute_4096},
        {"4096 followed by blanks", {.file = absolute_4096 + "     "}, {}, 0, absolute_4096},
        {"leading blanks do not count", {.file = "   " + absolute_4096}, {}, 0, absolute_4096},
        {"4097 characters", {.file = "/" + std::string(4096, 'a')}, {}, 785, ""},
        {"relative name just fits", {.file = relative_fits}, {}, 0, cwd + "/" + relative_fits},
        {"relative name one past when joined", {.file = relative_fits + "r"}, {}, 785, ""},
        {"FORT10 of 4097", {}, {{"FORT10", "/" + std::string(4096, 'v')}}, 785, ""},
        {"FORT10 of 4096", {}, {{"FORT10", absolute_4096}}, 0, absolute_4096},
        {"HOME expansion past the limit", {.file = "~/" + std::string(4090, 'h')},
         {{"HOME", "/home/user"}}, 785, ""},
        {"default-file text of 4095 ending in a slash", {.file = "f", .default_file = dir_4095}, {}, 0,
         dir_4095 + "f"},
        {"default-file text of 4095 and a slash added", {.file = "f", .default_file = dir_4095.substr(0, 4094)}, {},
         0, dir_4095 + "f"},
        {"default-file text and name one past", {.file = "ff", .default_file = dir_4095}, {}, 785, ""},
        {"unused default-file text of 4096", {.file = "/f", .default_file = dir_4095 + "d"}, {}, 0, "/f"},
    };
    for (const Case &c : cases) {
        const Resolved r = resolve(c.rq, in_dir(dir.path(), c.env));
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.name, c.name) << c.what;
    }
}

// Inside a child: unit 6 resolved while standard output is fd, as
// "result open-needed positioning descriptor name".
std::string unit_6_on(int fd) {
    // Keeps the real standard output, which the dup2 below replaces, so that it can be put back
    // for the caller's printf.
    const int saved = dup(1);
    dup2(fd, 1);
    LUB *u = nullptr;
    for__acquire_lun(6, &u, nullptr, sk_write);
    char name[buffer_size];
    int32_t o = 7, q = 7;
    name_request req{kestle::key::status_unknown, nullptr, 0, nullptr, 0};
    const int32_t r = for__compute_filename(u, &req, name, &o, &q);
    // Must come before the caller prints: otherwise its text would go into the pipe or terminal
    // under test and the parent would see nothing.
    dup2(saved, 1);
    return std::to_string(r) + " " + std::to_string(o) + " " + std::to_string(q) + " " +
           std::to_string(u->lub_fd) + " " + name;
}

TEST(FileName, StandardStreams) {
    kit::TempDir dir;
    const std::string cwd = canonical(dir.path());
    // Unit 6 with standard output a pipe: no file to open, no positioning.
    auto on_pipe = kit::run_child([] {
        int p[2];
        if (pipe(p) != 0) _exit(3);
        printf("%s", unit_6_on(p[1]).c_str());
    }, in_dir(dir.path()));
    EXPECT_EQ(on_pipe.out, "0 0 0 1 stdout") << describe(on_pipe);

    // An fd of -1 marks a unit whose variable sends it to a file. Such a unit expects 1 for both
    // open-needed and positioning, and its descriptor is not checked.
    struct Case {
        int32_t unit;
        kit::EnvList env;
        std::string name;
        int fd;
    } const cases[] = {
        {0, {}, "stderr", 2},
        {5, {}, "stdin", 0},
        {-4, {}, "stdin", 0},
        {-3, {}, "stdin", 0},
        {-2, {}, "stdout", 1},
        {-1, {}, "stdout", 1},
        {5, {{"FORT5", "in.dat"}}, cwd + "/in.dat", -1},
        {0, {{"FORT0", "/log"}}, "/log", -1},
    };
    for (const Case &c : cases) {
        const Resolved r = resolve({.unit = c.unit}, in_dir(dir.path(), c.env));
        EXPECT_EQ(r.result, 0) << c.unit;
        EXPECT_EQ(r.name, c.name) << c.unit;
        EXPECT_EQ(r.open_needed, c.fd >= 0 ? 0 : 1) << c.unit;
        EXPECT_EQ(r.positioning, c.fd >= 0 ? 0 : 1) << c.unit;
        if (c.fd >= 0) {
            EXPECT_EQ(r.fd, c.fd) << c.unit;
        }
    }
}

TEST(FileName, TerminalStreamNamesItsDevice) {
    const auto r = kit::run_child([] {
        int master = -1, slave = -1;
        char device[256];
        if (openpty(&master, &slave, device, nullptr, nullptr) != 0) {
            printf("no terminal");
            return;
        }
        const std::string got = unit_6_on(slave);
        // The device's name is known only inside the child, so the comparison is made here and the
        // parent gets a fixed word, or the actual outcome when it differs.
        printf("%s", got == "0 0 0 1 " + std::string(device) ? "device" : got.c_str());
    });
    // The skip is decided in the parent because a skip raised in the child would not reach the
    // test's own result.
    if (r.out == "no terminal") GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_EQ(r.out, "device") << describe(r);
}

// The scratch file's mode, and whether the unit's descriptor is that file.
void probe_scratch(LUB *u, const char *name) {
    struct stat by_name {}, by_fd {};
    if (stat(name, &by_name) != 0 || fstat(u->lub_fd, &by_fd) != 0) {
        printf("missing");
        return;
    }
    // An inode number is unique only within its file system, so the device must match too. The
    // mask drops the file type bits and leaves the permissions, printed in octal as 600.
    printf("%o %s", by_name.st_mode & 0777,
           by_name.st_ino == by_fd.st_ino && by_name.st_dev == by_fd.st_dev ? "same" : "other");
}

// FORT_TMPDIR is tried first, then TMPDIR, then the default-file text or, without one, the current
// directory. A directory that is missing or empty is passed over, and when none opens the file is
// made under the bare template name, relative to the working directory.
TEST(FileName, ScratchFilesAreMadeInTheFirstDirectoryThatOpens) {
    kit::TempDir dir;
    const std::string cwd = canonical(dir.path());
    std::filesystem::create_directory(dir.file("fort_tmp"));
    std::filesystem::create_directory(dir.file("tmp"));
    std::filesystem::create_directory(dir.file("dflt"));
    const std::string fort_tmp = dir.file("fort_tmp"), tmp = dir.file("tmp"), dflt = dir.file("dflt");
    const std::string missing = dir.file("missing");
    struct Case {
        const char *what;
        Request rq;
        kit::EnvList env;
        std::string directory;   // the name is this and the template's six letters
    } const cases[] = {
        {"FORT_TMPDIR", {}, {{"FORT_TMPDIR", fort_tmp}, {"TMPDIR", tmp}}, fort_tmp + "/"},
        {"FORT_TMPDIR ending in a slash", {}, {{"FORT_TMPDIR", fort_tmp + "/"}}, fort_tmp + "/"},
        {"FORT_TMPDIR missing: TMPDIR", {}, {{"FORT_TMPDIR", missing}, {"TMPDIR", tmp}}, tmp + "/"},
        {"empty FORT_TMPDIR: TMPDIR", {}, {{"FORT_TMPDIR", ""}, {"TMPDIR", tmp}}, tmp + "/"},
        {"neither: the current directory", {}, {{"FORT_TMPDIR", missing}, {"TMPDIR", std::nullopt}}, cwd + "/"},
        {"neither: the default-file text", {.default_file = dflt}, {{"TMPDIR", std::nullopt}}, dflt + "/"},
        {"no directory opens: the bare template", {.default_file = missing}, {{"TMPDIR", std::nullopt}}, ""},
    };
    for (const Case &c : cases) {
        Request rq = c.rq;
        rq.status = kestle::key::status_scratch;
        const Resolved r = resolve(rq, in_dir(dir.path(), c.env), probe_scratch);
        EXPECT_EQ(r.result, 0) << c.what;
        // The scratch file is created and opened during the resolution, so nothing is left to
        // open, yet positioning is still asked for. This is the one combination of 0 and 1 in
        // these tests.
        EXPECT_EQ(r.open_needed, 0) << c.what;
        EXPECT_EQ(r.positioning, 1) << c.what;
        // "fort" and six letters make the 10. For a directory given with a closing slash this also
        // proves that no second slash was added.
        EXPECT_EQ(r.name.size(), c.directory.size() + 10) << c.what << ": " << r.name;
        EXPECT_EQ(r.name.substr(0, c.directory.size() + 4), c.directory + "fort") << c.what;
        // The six letters at the end must have been replaced, which shows that a file was really
        // made from the template.
        EXPECT_NE(r.name.substr(r.name.size() - 6), "XXXXXX") << c.what;
        EXPECT_EQ(r.extra, "600 same") << c.what;
        EXPECT_EQ(r.err, "") << c.what;
    }
}

TEST(FileName, ScratchIgnoresFileWithInfo530) {
    kit::TempDir dir;
    const std::string cwd = canonical(dir.path());
    const Resolved r = resolve({.file = "keep.dat", .status = kestle::key::status_scratch},
                               in_dir(dir.path(), {{"TMPDIR", std::nullopt}}), probe_scratch);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.name.substr(0, cwd.size() + 5), cwd + "/fort");
    EXPECT_EQ(r.extra, "600 same");
    // The notice is informational: it goes to standard error while the result stays 0 and the
    // scratch file is made as usual.
    EXPECT_NE(r.err.find("FILE= specifier ignored when STATUS has value SCRATCH"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("keep.dat")));
}

TEST(FileName, ScratchDirectoryLimitAndFailure) {
    kit::TempDir dir;
    // A candidate that cannot hold the template within the limit is 785,
    // even when a later one would do.
    const std::string long_dir = "/" + std::string(4085, 'd');   // + "/" + 10 = 4097
    // The length is checked before the directory is tried, so the usable TMPDIR behind it does not
    // rescue the call.
    Resolved r = resolve({.status = kestle::key::status_scratch},
                         in_dir(dir.path(), {{"FORT_TMPDIR", long_dir}, {"TMPDIR", dir.path()}}));
    EXPECT_EQ(r.result, 785);
    // One letter less: 1 + 4084 + 1 + 10 = 4096 passes the length check. The directory does not
    // open, so the search moves on to TMPDIR.
    r = resolve({.status = kestle::key::status_scratch},
                in_dir(dir.path(), {{"FORT_TMPDIR", "/" + std::string(4084, 'd')}, {"TMPDIR", dir.path()}}));
    EXPECT_EQ(r.result, 0) << "4096 with the template fits, and the next candidate is taken";

    // A directory that opens but takes no file (even for the superuser):
    // mkstemp fails and the unit is left with -1, which the opening
    // procedure reports as a failed open.
    if (!std::filesystem::is_directory("/proc/self")) GTEST_SKIP() << "no /proc here";
    r = resolve({.status = kestle::key::status_scratch}, in_dir(dir.path(), {{"FORT_TMPDIR", "/proc/self"}}));
    // The failure shows in neither the result nor open-needed; the descriptor of -1 is the one
    // sign a caller has.
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.fd, -1);
    EXPECT_EQ(r.open_needed, 0);
}

}  // namespace
