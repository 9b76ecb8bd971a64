// The run-time format compiler: a formatted statement whose format is a
// character expression compiles it at its start into the byte code the
// compiler writes for FORMAT statements (kestle/types/comp_fmt.h), and frees
// it at its end.  One left-to-right scan with one pending item; blanks are
// ignored outside literals, letters may be of either case, and the first
// error ends the compilation.

#include <cstring>

#include "format/fmt_comp.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/messages.h"

namespace kestle::fmt_comp {
namespace {

int32_t compile(state &s) {
    while (s.pos < s.len && is_blank(s.text[s.pos])) ++s.pos;
    if (s.pos >= s.len || s.text[s.pos] != '(') return syntax_error(s, s.pos);
    int32_t r = emit_item(s, op_format_start, 0, 0);
    if (r != 0) return r;
    ++s.pos;
    s.depth = 1;
    s.no_data_yet[1] = true;
    while (!s.finished) {
        // The text ended before the outer right parenthesis.
        if (s.pos >= s.len) return syntax_error(s, s.len - 1);
        r = scan_character(s);
        if (r != 0) return r;
    }
    return 0;
}

}  // namespace

int32_t syntax_error(const state &s, size_t at) {
    if (s.diagnose) {
        constexpr size_t shown_max = 80;
        const size_t rest = at < s.len ? s.len - at : 0;
        const int shown = static_cast<int>(rest < shown_max ? rest : shown_max);
        for__issue_diagnostic(msg::format_syntax_at, 2, shown, s.text + (at < s.len ? at : s.len));
    }
    return msg::format_syntax;
}

}  // namespace kestle::fmt_comp

int32_t for__format_compiler(const char_format *format, char **result, int32_t diagnose) {
    kestle::fmt_comp::state s{};
    s.text = format->text;
    s.len = static_cast<size_t>(format->length);
    s.diagnose = diagnose != 0;
    const int32_t r = kestle::fmt_comp::compile(s);
    if (r != 0) {
        for__free_vm(s.buf);
        return r;
    }
    *result = s.buf;
    return 0;
}
