// The file of the targets that read through a unit: one per process on a
// memory file system when there is one, rewritten with each input's bytes,
// and connected by OPEN with the specifiers a target chooses.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/io.h"
#include "tests/fuzz/fuzz_alloc.h"
#include "tests/kit/keys.h"

namespace fuzz {

inline std::string file_dir, file_path;

inline void remove_file() {
    unlink(file_path.c_str());
    rmdir(file_dir.c_str());
}

// Makes the file's directory (for LLVMFuzzerInitialize, which also sets up
// the allocation watch); removed at exit.
inline void make_file() {
    install_alloc_watch();
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/kestle-fuzz-XXXXXX" : "/tmp/kestle-fuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) abort();
    file_dir = dir;
    file_path = dir + "/file";
    atexit(remove_file);
}

inline bool write_file(std::string_view bytes) {
    const int fd = open(file_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return false;
    const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    close(fd);
    return ok;
}

// OPEN (unit, FILE=the file, STATUS='OLD', the keys given, IOSTAT=): 0 or the IOSTAT value.
inline int32_t open_file(int32_t unit, kit::Keys &keys, uint64_t flags = 0) {
    keys.chars(kw_file, file_path).chars(kw_status, "OLD").end();
    kit::IoBlock blk;
    return for_open(blk, unit, flags | kestle::cf::err_handled, keys.desc(), keys.args());
}

// PAD=, BLANK= and DECIMAL= of a formatted connection from bits 2 to 5 of
// a target's mode byte.
inline void text_keys(kit::Keys &keys, uint8_t mode) {
    if (mode & 4) keys.chars(kw_pad, mode & 8 ? "NO" : "YES");
    if (mode & 16) keys.chars(kw_blank, "ZERO");
    if (mode & 32) keys.chars(kw_decimal, "COMMA");
}

inline void close_file(int32_t unit) {
    kit::Keys keys;
    keys.end();
    kit::IoBlock blk;
    for_close(blk, unit, kestle::cf::err_handled, keys.desc(), keys.args());
}

}  // namespace fuzz

// A target on the file is one program of one source that includes this
// header: its initializer makes the file's directory.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzz::make_file();
    return 0;
}
