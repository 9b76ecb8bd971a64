// File name resolution: the full name of the file a new connection opens.
//
// The name comes from FILE=, else from the unit's "FORT%d" variable, else
// from the unit: a standard unit names its standard stream (which needs no
// open), any other unit "fort.%d".  A relative name is put behind the
// default-file text or the current directory.  Nothing is reported here:
// the opening procedure delivers the error with its own disposition.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_open_filename.h"

namespace {

namespace fn = kestle::file_names;
namespace msg = kestle::msg;
namespace unit = kestle::unit;
using kestle::file_name::buffer_size;
using kestle::file_name::max_length;

// The file variables of units -4 to -1, in unit order.
constexpr const char *reader_variables[] = {"FOR_READ", "FOR_ACCEPT", "FOR_TYPE", "FOR_PRINT"};
constexpr const char *stream_words[] = {"stdin", "stdout", "stderr"};

FILE *standard_stream(int32_t u) {
    switch (u) {
    case unit::std_error: return stderr;
    case unit::std_input: case unit::accept: case unit::read: return stdin;
    case unit::std_output: case unit::print: case unit::type: return stdout;
    default: return nullptr;
    }
}

// A standard stream's name: the terminal's device name, else the stream's
// own word.  False when it has neither (the unit is then named like any
// other unit).
bool take_stream(FILE *s, fn::name_text &name, int &stream_fd) {
    const int fd = s != nullptr ? fileno(s) : -1;
    if (fd < 0) return false;
    if (ttyname_r(fd, name.text, buffer_size) == 0) {
        name.len = static_cast<int32_t>(strnlen(name.text, max_length));
        name.text[name.len] = '\0';
    } else if (fd <= 2) {
        name.assign(stream_words[fd]);
    } else {
        return false;
    }
    stream_fd = fd;
    return true;
}

// An environment value as the name, untrimmed yet: 0 or 785.
int32_t take_value(const char *v, fn::name_text &name) {
    const size_t n = strnlen(v, max_length + 1);
    return name.assign({v, n});
}

// A unit without FILE=, variable or stream: the prompt asks for its name
// later, a connected unit keeps its current one, any other is "fort.%d".
int32_t other_unit(const LUB &lub, fn::name_text &name) {
    if (lub.lub_prompt) return name.assign({});
    if (lub.lub_connected && lub.lub_a_file_name != nullptr)
        return name.assign({lub.lub_a_file_name, strnlen(lub.lub_a_file_name, max_length + 1)});
    char text[32];
    snprintf(text, sizeof text, "fort.%d", static_cast<int32_t>(lub.lub_unit));
    return name.assign(text);
}

// The name before trimming: FILE=, a variable, a standard stream or the
// unit's own.  The units READ, ACCEPT, TYPE and PRINT take their variable
// or stream first, unless the prompt option (without the record-marker
// option) lets FILE= name them.
int32_t first_candidate(const LUB &lub, const name_request &rq, fn::name_text &name, int &stream_fd) {
    const auto u = static_cast<int32_t>(lub.lub_unit);
    if (u >= unit::read && u <= unit::print && (!lub.lub_prompt || lub.lub_endfile_record)) {
        if (const char *v = getenv(reader_variables[u - unit::read]); v != nullptr) return take_value(v, name);
        if (take_stream(standard_stream(u), name, stream_fd)) return 0;
        return other_unit(lub, name);
    }
    if (rq.file != nullptr) return name.assign(fn::trim(fn::given_text(rq.file, rq.file_len)));
    char var[32];
    snprintf(var, sizeof var, "FORT%d", u);
    if (const char *v = getenv(var); v != nullptr) return take_value(v, name);
    if (FILE *s = standard_stream(u); s != nullptr && take_stream(s, name, stream_fd)) return 0;
    return other_unit(lub, name);
}

// A blank name: the prompt's answer, or 43.
int32_t ask_name(LUB &lub, fn::name_text &name) {
    if (!lub.lub_prompt) return msg::file_name_error;
    char *answer = name.text;
    int32_t len = 0;
    if (const int32_t r = for__prompt_user(&lub, &answer, &len); r != 0) return r;
    if (len <= 0) return msg::file_name_error;
    // The answer lies in the name buffer; never read past its end.
    const ptrdiff_t at = answer - name.text;
    if (at < 0 || at > max_length || len > max_length - at) return msg::path_too_long;
    return name.assign(fn::trim({answer, static_cast<size_t>(len)}));
}

// Every step of the resolution but the scratch file; stores nothing in
// the unit.  stream_fd is the descriptor of a standard stream named.
int32_t designate(LUB &lub, const name_request &rq, fn::name_text &name, int &stream_fd) {
    stream_fd = -1;
    if (const int32_t r = first_candidate(lub, rq, name, stream_fd); r != 0) return r;
    name.assign(fn::trim(name.view()));
    if (name.len == 0) {
        if (const int32_t r = ask_name(lub, name); r != 0) return r;
    }
    if (const int32_t r = fn::expand_home(name); r != 0) return r;
    if (stream_fd >= 0 || name.text[0] == '/') return 0;

    char dir_text[buffer_size];
    fn::name_text dir{dir_text};
    if (const int32_t r = fn::directory_part(rq, dir); r != 0) return r;
    char joined_text[buffer_size];
    fn::name_text joined{joined_text};
    if (const int32_t r = fn::join(dir.view(), name.view(), joined); r != 0) return r;
    return name.assign(joined.view());
}

}  // namespace

int32_t for__compute_filename(LUB *lub, name_request *request, char *name, int32_t *open_needed,
                              int32_t *positioning) {
    fn::name_text text{name};
    text.assign({});
    if (request->status == kestle::key::status_scratch && !lub->lub_connected) {
        if (request->file != nullptr) for__issue_diagnostic(msg::scratch_file_ignored, 0);
        if (const int32_t r = fn::make_scratch_file(*lub, *request, text); r != 0) return r;
        *open_needed = 0;
        *positioning = 1;
        return 0;
    }
    int stream_fd = -1;
    if (const int32_t r = designate(*lub, *request, text, stream_fd); r != 0) return r;
    if (stream_fd >= 0) {
        lub->lub_fd = stream_fd;
        lub->lub_std_stream = 1;
        *open_needed = 0;
        *positioning = 0;
    } else {
        *open_needed = 1;
        *positioning = 1;
    }
    return 0;
}
