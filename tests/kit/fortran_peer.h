// gfortran as an optional test peer: small Fortran programs compiled at test
// time into a temporary directory write reference files and read the
// library's files back.  Without the compiler the cases skip with the reason.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/kit/temp_dir.h"

namespace kit {

// The compiler: $KESTLE_GFORTRAN when set, else gfortran on the PATH; empty
// when there is none.
inline std::string fortran_compiler() {
    if (const char *v = std::getenv("KESTLE_GFORTRAN"); v != nullptr && *v != '\0') return v;
    const char *path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
        const size_t end = dirs.find(':', at) == std::string::npos ? dirs.size() : dirs.find(':', at);
        const std::string candidate = dirs.substr(at, end - at) + "/gfortran";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// Compiles source (free form) with the extra options into dir/name; the
// program's path, or empty on failure.
inline std::string compile_fortran(const TempDir &dir, const std::string &name, const std::string &source,
                                   const std::string &options = "") {
    const std::string fc = fortran_compiler();
    if (fc.empty()) return "";
    const std::string src = dir.file(name + ".f90"), exe = dir.file(name);
    write_file(src, source);
    const std::string cmd = "'" + fc + "' " + options + " -o '" + exe + "' '" + src + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    char buf[256];
    while (fgets(buf, sizeof buf, p) != nullptr) {}
    return pclose(p) == 0 ? exe : "";
}

// Runs a compiled program in dir, with its arguments (shell words, quoted
// by the caller), and returns its standard output.
inline std::string run_fortran(const TempDir &dir, const std::string &exe, const std::string &arguments = "") {
    const std::string cmd = "cd '" + dir.file("") + "' && '" + exe + "' " + arguments + " 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    if (p == nullptr) return "";
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace kit
