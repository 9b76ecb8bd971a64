// The name texts of file name resolution: trimming, the home directory, the
// directory of a relative name and the joining of the two.

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "kestle/types/messages.h"
#include "units/for_open_filename.h"

namespace kestle::file_names {

namespace {

constexpr size_t max_length = file_name::max_length;
constexpr int cwd_attempts = 5;

}  // namespace

// s may lie in the buffer itself: it is moved before anything is written.
int32_t name_text::assign(std::string_view s) {
    // The limit is tested before anything is written, so a refused text leaves the old name and
    // length as they were.
    if (s.size() > max_length) return msg::path_too_long;
    if (!s.empty()) memmove(text, s.data(), s.size());
    len = static_cast<int32_t>(s.size());
    text[len] = '\0';
    return 0;
}

int32_t name_text::append(std::string_view s) {
    // Relies on len not passing max_length: the unsigned difference would otherwise wrap and let
    // almost any size through.
    if (s.size() > max_length - static_cast<size_t>(len)) return msg::path_too_long;
    if (!s.empty()) memmove(text + len, s.data(), s.size());
    len += static_cast<int32_t>(s.size());
    text[len] = '\0';
    return 0;
}

// The result is a view into the caller's text, so it can go straight back to assign on the same
// buffer.
std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

std::string_view given_text(const char *p, int64_t len) {
    // Only the low 32 bits count: 4294967301 gives 5, while 4294967295 gives -1 and so an empty
    // text.
    const auto n = static_cast<int32_t>(len);
    if (p == nullptr || n <= 0) return {};
    return {p, static_cast<size_t>(n)};
}

int32_t expand_home(name_text &name) {
    if (name.len < 2 || name.text[0] != '~' || name.text[1] != '/') return 0;
    const char *home = getenv("HOME");
    if (home == nullptr) return name.assign(name.view().substr(1));
    const size_t home_len = strnlen(home, max_length + 1);
    // The 1 is the dropped "~": HOME "/home/u" (7) and "~/a" (3) make "/home/u/a" (9).
    if (home_len + static_cast<size_t>(name.len) - 1 > max_length) return msg::path_too_long;
    // The rest moves up behind HOME; HOME never lies inside the buffer.
    const size_t rest = static_cast<size_t>(name.len) - 1;
    // This move must come first, since copying HOME would overwrite the start of the rest.
    memmove(name.text + home_len, name.text + 1, rest);
    memcpy(name.text, home, home_len);
    name.len = static_cast<int32_t>(home_len + rest);
    name.text[name.len] = '\0';
    return 0;
}

int32_t directory_part(const name_request &rq, name_text &dir) {
    dir.assign({});
    if (rq.default_file != nullptr) {
        const std::string_view given = trim(given_text(rq.default_file, rq.default_file_len));
        // This limit holds for the text as given; after "~/" is expanded only max_length applies.
        if (given.size() > file_name::max_directory) return msg::path_too_long;
        dir.assign(given);
        return expand_home(dir);
    }
    for (int i = 0; i < cwd_attempts; ++i) {
        // getcwd fills the buffer without going through assign, so len has to be set by hand.
        if (getcwd(dir.text, file_name::buffer_size) != nullptr) {
            dir.len = static_cast<int32_t>(strlen(dir.text));
            return 0;
        }
    }
    return dir.assign("./");
}

int32_t join(std::string_view dir, std::string_view name, name_text &out) {
    // out needs a buffer apart from name's, because dir is written there before name is read.
    if (out.assign(dir) != 0) return msg::path_too_long;
    if (!dir.empty() && dir.back() != '/' && out.append("/") != 0) return msg::path_too_long;
    return out.append(name);
}

}  // namespace kestle::file_names
