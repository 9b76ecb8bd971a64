// The run-time format compiler's working record and its emitters, shared by
// the scanner (for_fmt_comp.cpp, for_fmt_comp_scan.cpp) and the writers of
// the byte code (for_fmt_comp_emit.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestle::fmt_comp {

inline constexpr int max_depth = 8;   // the outer parentheses are level 1

// Blanks (isspace in the C locale) are skipped everywhere outside literals.
inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

enum class sign : uint8_t { none, plus, minus };

struct state {
    // The text.
    const char *text;
    size_t len;
    size_t pos;
    bool diagnose;

    // The output: owned until it is handed out.  Its capacity is always the
    // bytes used rounded up to a multiple of 512.
    char *buf;
    uint32_t used;

    // The pending item: opcode 0 means none.
    uint8_t op;
    uint8_t count;      // operands given, the repeat count included
    uint64_t r;
    uint64_t w;         // a negative k of kP in two's complement
    uint32_t d;
    uint32_t e;

    // The number being read, and the sign in front of it.
    uint64_t number;
    bool present;
    sign sgn;

    // Nesting, by level 1 to max_depth.
    int depth;
    bool no_data_yet[max_depth + 1];        // no data edit descriptor met yet in the level
    bool unlimited_inside[max_depth + 1];   // the level holds the unlimited group
    bool unlimited_seen;
    bool finished;      // the outer right parenthesis closed the format
};

// Appends the pending regular item under the opcode rules of compiled
// formats and clears it: 0, 62 (operand count) or 41.
int32_t emit_comp_fmt(state &s);
// Appends a regular item with no pending one in the way.
int32_t emit_item(state &s, uint8_t op, uint8_t count, uint64_t r, uint64_t w = 0);
// Appends a literal of n characters (several items when it is longer than
// one item holds): 0 or 41.
int32_t emit_hollerith(state &s, const char *text, size_t n);
// Appends a DT item in the run-time layout: 0 or 41.
int32_t emit_dt(state &s, uint64_t r, const char *type, size_t type_len, const char *vlist, size_t vlist_len);

// A syntax error at text position at: message 58 when diagnosing, then 62.
int32_t syntax_error(const state &s, size_t at);
// The number, if one was read, as the next operand of the pending item: 0 or
// 62 for a fifth operand.
int32_t store_number(state &s);

// The descriptors that carry text, from s.pos: nH, a quoted literal, and DT
// (s.pos at its D) with its repeat count.  0 or a message number.
int32_t scan_hollerith(state &s);
int32_t scan_quoted(state &s, char quote);
int32_t scan_dt(state &s, uint64_t r);

// One step of the scan from s.pos: 0 to go on, or a message number.
int32_t scan_character(state &s);

}  // namespace kestle::fmt_comp
