// Scratch files: made during the name resolution by mkstemp, so that the
// file exists, private to its owner (mode 0600), before anything else of
// the OPEN is checked.  The opening procedure marks the unit so that CLOSE
// deletes it.

#include <dirent.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "kestle/types/messages.h"
#include "units/for_open_filename.h"

namespace kestle::file_names {

namespace {

constexpr std::string_view scratch_template = "fortXXXXXX";

// A directory variable's value; an empty one counts as not set.  A value
// past the name limit keeps one character more than the limit, so that the
// length check below sees it.
std::string_view directory_variable(const char *var) {
    const char *v = getenv(var);
    if (v == nullptr) return {};
    return {v, strnlen(v, file_name::max_length + 1)};
}

// d is NUL-terminated: every candidate within the limit is a whole string.
bool opens_as_directory(std::string_view d) {
    DIR *dir = opendir(d.data());
    if (dir == nullptr) return false;
    closedir(dir);
    return true;
}

}  // namespace

int32_t make_scratch_file(LUB &lub, const name_request &rq, name_text &name) {
    char dir_text[file_name::buffer_size];
    name_text dir{dir_text};
    if (const int32_t r = directory_part(rq, dir); r != 0) return r;

    const std::string_view candidates[] = {directory_variable("FORT_TMPDIR"), directory_variable("TMPDIR"),
                                           dir.view()};
    std::string_view chosen;   // none opens: the bare template, in the current directory
    for (const std::string_view c : candidates) {
        if (c.empty()) continue;
        const size_t slash = c.back() == '/' ? 0 : 1;
        if (c.size() + slash + scratch_template.size() > static_cast<size_t>(file_name::max_length))
            return msg::path_too_long;
        if (opens_as_directory(c)) {
            chosen = c;
            break;
        }
    }
    if (const int32_t r = join(chosen, scratch_template, name); r != 0) return r;
    lub.lub_fd = mkstemp(name.text);
    return 0;
}

}  // namespace kestle::file_names
