// Comparing the conversions of two printf formats.  A catalog text becomes a
// format applied to the run time's own inserts, so it is used only when it
// takes exactly the arguments the built-in text takes: a translation may move
// words around but may not make the formatter read an argument that was
// never passed (or write through one, as %n would).

#include <cstring>

#include "core/messages_internal.h"

namespace kestle {

namespace {

// The argument signature of one conversion: '*' for each star (width,
// precision), the length modifier and the conversion letter.
struct conversion {
    char sig[8];
    bool positional;        // "%1$s" forms: never accepted from a catalog
};

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\'' || c == 'I'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Conversions that take the same kind of argument compare equal: %i and %d,
// %x and %u, and %c (an int after promotion) all take an int.
char argument_class(char c) {
    if (c != '\0' && strchr("diouxXc", c)) return 'd';
    if (c != '\0' && strchr("eEfFgGaA", c)) return 'f';
    if (c == '\0') return '?';     // a '%' at the very end: a conversion of its own
    return c;
}

// Finds the next conversion at or after p; false at the end of the text.
bool next_conversion(const char *&p, conversion &out) {
    for (;;) {
        p = strchr(p, '%');
        if (p == nullptr) return false;
        if (p[1] == '%') { p += 2; continue; }
        break;
    }
    ++p;
    size_t n = 0;
    out.positional = false;
    auto put = [&](char c) { if (n < sizeof out.sig - 1) out.sig[n++] = c; };
    const char *q = p;
    while (is_digit(*q)) ++q;
    if (*q == '$') { out.positional = true; p = q + 1; }
    while (is_flag(*p)) ++p;
    if (*p == '*') { put('*'); ++p; } else while (is_digit(*p)) ++p;
    if (*p == '.') {
        ++p;
        if (*p == '*') { put('*'); ++p; } else while (is_digit(*p)) ++p;
    }
    while (*p && strchr("hlLqjzt", *p)) put(*p++);
    put(argument_class(*p));

    if (*p) ++p;
    out.sig[n] = '\0';
    return true;
}

}  // namespace

bool same_conversions(const char *a, const char *b) {
    conversion ca{}, cb{};
    for (;;) {
        const bool more_a = next_conversion(a, ca);
        const bool more_b = next_conversion(b, cb);
        if (more_a != more_b) return false;
        if (!more_a) return true;
        if (ca.positional || cb.positional || strcmp(ca.sig, cb.sig) != 0) return false;
    }
}

}  // namespace kestle
