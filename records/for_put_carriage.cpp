// FORTRAN carriage control: the record's first character chooses the
// control bytes around its data.  The line state lives in the file's
// open-file entry, so that every unit on one file (a terminal, say) knows
// whether the last line still owes its line feed.

#include "records/record_layer.h"

namespace {

using namespace kestle::records;

enum cc_class : uint8_t { cls_plus, cls_zero, cls_one, cls_dollar, cls_nul, cls_other };

cc_class classify(char c) {
    switch (c) {
    case '+': return cls_plus;
    case '0': return cls_zero;
    case '1': return cls_one;
    case '$': return cls_dollar;
    case '\0': return cls_nul;
    default: return cls_other;
    }
}

// The ordinary rule: the bytes before the data by [owed][compatibility
// dialect], whether CR follows, and whether the line stays open.
struct ordinary_row {
    const char *before[2][2];
    bool cr_after;
    bool prompt;
};

constexpr ordinary_row ordinary[] = {
    /* +     */ {{{"", ""}, {"", ""}}, true, false},
    /* 0     */ {{{"\n", "\r\n"}, {"\n\n", "\n\r\n"}}, true, false},
    /* 1     */ {{{"\f", "\f\r \r"}, {"\f", "\n\f\r \r"}}, true, false},
    /* $     */ {{{"", ""}, {"\n", "\n"}}, false, true},
    /* NUL   */ {{{"", ""}, {"", ""}}, false, true},
    /* other */ {{{"", ""}, {"\n", "\n"}}, true, false},
};

fortran_control make(const char *before, bool cr_after, fortran_control::line_state after) {
    fortran_control f{};
    while (before[f.before_len] != '\0') {
        f.before[f.before_len] = before[f.before_len];
        ++f.before_len;
    }
    f.cr_after = cr_after;
    f.after = after;
    return f;
}

fortran_control by_ordinary_rule(cc_class k, bool owed, bool crlf) {
    const ordinary_row &r = ordinary[k];
    return make(r.before[owed][crlf], r.cr_after,
                r.prompt ? fortran_control::prompt_after : fortran_control::lf_owed_after);
}

// The record's own carriage-control character written before its data.
fortran_control with_own_character(char c, bool cr_after, fortran_control::line_state after) {
    fortran_control f = make("", cr_after, after);
    f.before[0] = c;
    f.before_len = 1;
    return f;
}

// A terminal in standard-semantics mode: a line continued by non-advancing
// output is not ended or spaced again.
fortran_control by_terminal_rule(cc_class k, char c, bool owed, bool crlf, bool pending, bool continued) {
    const bool spacing = k == cls_plus || k == cls_zero || k == cls_one || k == cls_other;
    if (pending) {
        if (spacing && continued && crlf) return with_own_character(c, false, fortran_control::continued_after);
        return make(owed ? ordinary[k].before[1][crlf] : "", false, fortran_control::continued_after);
    }
    if (spacing && continued) {
        if (crlf) return with_own_character(c, true, fortran_control::lf_owed_after);
        return make("", true, fortran_control::lf_owed_after);
    }
    if (k == cls_dollar && continued) return make("", false, fortran_control::prompt_after);
    return by_ordinary_rule(k, owed, crlf);
}

}  // namespace

namespace kestle::records {

fortran_control fortran_carriage(const LUB &u, const for_file_entry *e, char c) {
    const cc_class k = classify(c);
    const bool owed = e != nullptr && line_owed(*e);
    const bool crlf = u.lub_nuf_rules;
    if (u.lub_layout == layout_terminal && u.lub_std_semantics) {
        const bool pending = e != nullptr ? e->pending != 0 : u.lub_child_depth > 0;
        const bool continued = e != nullptr && e->output_flag != 0;
        return by_terminal_rule(k, c, owed, crlf, pending, continued);
    }
    return by_ordinary_rule(k, owed, crlf);
}

}  // namespace kestle::records
