// FDOPEN: a unit connected to a descriptor the program already has open,
// with a few OPEN specifiers given as text.

#include <cstring>

#include "intrinsics/for_portlib.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/open_args.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

using namespace kestle;
using namespace kestle::portlib;

// The results, the platform's numbers of EBADF, ENOMEM and EINVAL.
constexpr int32_t bad_descriptor = 9, no_memory = 12, bad_option = 22;

constexpr int64_t carriage_list = 2, carriage_none = 3;

struct value_code {
    const char *text;
    int64_t code;
};

struct option_keyword {
    const char *name;
    int slot;
    value_code values[3];
};

constexpr option_keyword keywords[] = {
    {"NEWLINE", oa::carriage, {{"YES", carriage_list}, {"NO", carriage_none}, {nullptr, 0}}},
    {"BLANK", oa::blank, {{"ZERO", key::blank_zero}, {"NULL", key::blank_null}, {nullptr, 0}}},
    // A scratch file cannot be made of a descriptor: it is taken as UNKNOWN.
    {"STATUS", oa::status, {{"OLD", key::status_old}, {"SCRATCH", key::status_unknown}, {"UNKNOWN", key::status_unknown}}},
    {"FORM", oa::form, {{"FORMATTED", key::form_formatted}, {"UNFORMATTED", key::form_unformatted}, {nullptr, 0}}},
};

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The options without white space, upper-cased, NUL-terminated, in a heap
// block: null when the heap has none.
char *squeezed(const char *text, int64_t length) {
    if (text == nullptr || length < 0) length = 0;
    void *block = nullptr;
    if (for__get_vm(length + 1, 0, &block) != 0 || block == nullptr) return nullptr;
    char *out = static_cast<char *>(block);
    int64_t n = 0;
    for (int64_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (white(c)) continue;
        out[n++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    out[n] = '\0';
    return out;
}

// The next word of the text between separators ('=' or ','); null at the
// end.  The word is cut off in place.
char *next_word(char *&p) {
    while (*p == '=' || *p == ',') ++p;
    if (*p == '\0') return nullptr;
    char *word = p;
    while (*p != '\0' && *p != '=' && *p != ',') ++p;
    if (*p != '\0') *p++ = '\0';
    return word;
}

// One keyword and its value into the block: 0 or 22.
int32_t apply(const char *name, const char *value, open_arg_block &b) {
    for (const option_keyword &k : keywords) {
        if (strcmp(k.name, name) != 0) continue;
        for (const value_code &v : k.values) {
            if (v.text != nullptr && strcmp(v.text, value) == 0) {
                b.slot[k.slot] = v.code;
                return 0;
            }
        }
        return bad_option;
    }
    return 0;   // a keyword of another system: ignored with its value
}

int32_t parse_options(const char *text, int64_t length, open_arg_block &b) {
    char *copy = squeezed(text, length);
    if (copy == nullptr) return no_memory;
    int32_t r = 0;
    char *p = copy;
    while (char *name = next_word(p)) {
        const char *value = next_word(p);
        r = value == nullptr ? bad_option : apply(name, value, b);
        if (r != 0) break;
    }
    for__free_vm(copy);
    if (r == 0 && b.slot[oa::form] == key::form_unformatted) b.slot[oa::carriage] = 0;
    return r;
}

}  // namespace

int32_t for_fdopen(int32_t fd, int32_t unit, const char *options, int64_t length) {
    if (fd < 0) return bad_descriptor;
    open_arg_block b{};
    b.slot[oa::form] = key::form_formatted;
    b.slot[oa::status] = key::status_unknown;
    const int32_t handed[2] = {1, fd};
    memcpy(&b.slot[oa::descriptor], handed, sizeof handed);
    if (const int32_t r = parse_options(options, length, b)) return r;

    held_unit h;
    if (take(h, unit, sk_open) != 0) return bad_descriptor;
    LUB &u = *h.lub;
    // A connection of the unit stays as it is, its options included.
    if (u.lub_connected || u.lub_closing) {
        give_back(h);
        return bad_descriptor;
    }
    stamp_unit_options(u, stamped_flags);
    if (const int32_t r = for__open_proc(&b, &u)) {
        // The half-built unit is discarded as a failed OPEN discards it,
        // without a message.
        u.lub_err_handled = 1;
        statement_error_return(2, r, &u);
        return bad_descriptor;
    }
    u.lub_err_handled = u.lub_end_handled = u.lub_eor_handled = 0;
    return give_back(h) != 0 ? bad_descriptor : 0;
}
