// Message look-up: the built-in table, the optional message catalog
// "kestle_msg.cat" (set 1, message numbers as keys, located through LANG),
// and the header formats by severity.

#include <nl_types.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/messages_internal.h"
#include "kestle/core.h"
#include "kestle/types/messages.h"

namespace {

constexpr const char catalog_name[] = "kestle_msg.cat";
constexpr int catalog_set = 1;
constexpr size_t max_lang = 260;
// catopen reports failure as -1 cast to nl_catd, so this value marks both a failed opening and a
// closed catalog.
const nl_catd no_catalog = reinterpret_cast<nl_catd>(-1);

nl_catd message_catalog = no_catalog;
// Goes from 1 to 0 at the first opening attempt, whether or not that succeeds, and is not set
// back, so the catalog is looked for once per process.
int64_t first_msg = 1;          // no opening attempt made yet
int64_t use_internal_msg = 1;   // built-in texts in use
uint32_t tmp_sev = 0;           // severity of the message last looked up

// The header formats of severities 0 to 4: the built-in texts of messages
// 450 to 454, or heap copies of the catalog's texts while it is open.
const char *severity_table[5] = {};
// Marks entries whose text is a heap copy that the close must free. That includes a copy of a
// built-in header, made when the open catalog has no usable text for it.
bool severity_from_catalog[5] = {};
char viruvi_header[16] = "viruvi";

char fmt_buf[264];

const char *builtin_text(int32_t number) {
    const for_msg_entry *e = kestle::builtin_message(number);
    return e != nullptr ? e->text : "";
}

// Runs with first_msg already 0, so the open call in the loop returns at once instead of
// recursing. The headers are copied because text returned by catgets belongs to the catalog.
void redefine_severity_table() {
    for (uint32_t sev = 0; sev <= 4; ++sev) {
        kestle::open_message_catalog();
        kestle::message_text m{};
        if (!kestle::lookup_message(kestle::msg::header_plain + static_cast<int32_t>(sev), m)) continue;
        const size_t n = strlen(m.text) + 1;
        void *copy = nullptr;
        if (for__get_vm(static_cast<int64_t>(n), 0, &copy) != 0) continue;   // keep the built-in header
        memcpy(copy, m.text, n);
        severity_table[sev] = static_cast<const char *>(copy);
        severity_from_catalog[sev] = true;
    }
    kestle::message_text word{};
    if (kestle::lookup_message(kestle::msg::header_word, word)) for__strlcpy(viruvi_header, word.text, sizeof viruvi_header);
}

// catopen with flag 0 finds the catalog through LANG; a LANG such as
// de_DE.UTF-8 is retried as de_DE, and LANG reads as before afterwards.
nl_catd open_with_lang_retry() {
    nl_catd cat = catopen(catalog_name, 0);
    if (cat != no_catalog) return cat;
    const char *lang = getenv("LANG");
    if (lang == nullptr) return cat;
    const size_t len = strnlen(lang, max_lang + 1);
    // At most 260 characters plus the terminator fit the two 261-byte arrays; an empty or longer
    // LANG gets no retry.
    if (len == 0 || len > max_lang) return cat;
    char full[max_lang + 1];
    // Copied before setenv, which may invalidate the string getenv returned; the copy also serves
    // to restore LANG.
    memcpy(full, lang, len + 1);
    char *dot = strchr(full, '.');
    if (dot == nullptr) return cat;
    char cut[max_lang + 1];
    memcpy(cut, full, static_cast<size_t>(dot - full));
    cut[dot - full] = '\0';
    setenv("LANG", cut, 1);
    cat = catopen(catalog_name, 0);
    setenv("LANG", full, 1);
    return cat;
}

}  // namespace

namespace kestle {

const for_msg_entry *builtin_message(int32_t number) {
    for (int32_t i = 0; i < for_msgtab_zorva_count; ++i)
        if (static_cast<int64_t>(for_msgtab_zorva[i].number) == number) return &for_msgtab_zorva[i];
    return nullptr;
}

void open_message_catalog() {
    if (first_msg != 1) return;
    first_msg = 0;
    message_catalog = open_with_lang_retry();
    if (message_catalog != no_catalog) {
        // Cleared before the headers are rebuilt, since lookup_message consults the catalog only
        // while this is 0.
        use_internal_msg = 0;
        redefine_severity_table();
    }
}

bool lookup_message(int32_t number, message_text &out) {
    const for_msg_entry *e = kestle::builtin_message(number);
    if (e == nullptr) return false;
    tmp_sev = e->severity;
    out.severity = e->severity;
    out.text = e->text;
    if (use_internal_msg == 0) {
        const char *t = catgets(message_catalog, catalog_set, number, e->text);
        // catgets hands back its default pointer when the entry is missing. A translation is taken
        // only if its conversions match the built-in text's, because callers pass arguments to
        // suit the latter.
        if (t != nullptr && t != e->text && same_conversions(t, e->text)) out.text = t;
    }
    return true;
}

const char *severity_header(uint32_t severity) {
    // Severities above 4 share the last header, so 7 reads entry 4; a null entry falls back to the
    // built-in text.
    if (severity > 4) severity = 4;
    const char *h = severity_table[severity];
    return h != nullptr ? h : builtin_text(msg::header_plain + static_cast<int32_t>(severity));
}

const char *header_word() { return viruvi_header; }

}  // namespace kestle

// The result lives in one static buffer that the next call overwrites. An unknown number or a
// placeholder entry gives an empty string.
char *for__get_msg(int32_t number, int32_t count, ...) {
    kestle::open_message_catalog();
    kestle::message_text m{};
    if (!kestle::lookup_message(number, m) || m.text == nullptr || strcmp(m.text, "place holder") == 0) {
        fmt_buf[0] = '\0';
        return fmt_buf;
    }
    if (count > 0) {
        va_list ap;
        va_start(ap, count);
        vsnprintf(fmt_buf, sizeof fmt_buf, m.text, ap);
        va_end(ap);
    } else {
        for__strlcpy(fmt_buf, m.text, 257);
    }
    return fmt_buf;
}

void for_errmsg(int32_t number, char *buffer, uint64_t length, ...) {
    // A count of 0 leaves the conversions in the text unfilled, so it can serve below as the
    // format for this function's own trailing arguments.
    const char *text = for__get_msg(number, 0);
    constexpr int64_t work_size = 8196;
    void *work = nullptr;
    // Without a work buffer, the unformatted text is delivered.
    const char *result = text;
    if (for__get_vm(work_size, 0, &work) == 0) {
        memset(work, 0, work_size);
        va_list ap;
        va_start(ap, length);
        vsnprintf(static_cast<char *>(work), work_size, text, ap);
        va_end(ap);
        result = static_cast<const char *>(work);
    }
    const size_t n = strlen(result);
    // The caller's buffer is blank-padded and gets no terminator: "abc" with length 10 becomes 3
    // letters and 7 blanks, while a result of 10 or more is cut to 10.
    if (n < length) {
        memcpy(buffer, result, n);
        memset(buffer + n, ' ', length - n);
    } else {
        memcpy(buffer, result, length);
    }
    for__free_vm(work);
}

void for__message_catalog_close(void) {
    // Non-zero means no catalog is open, so a repeated close does nothing.
    if (use_internal_msg != 0) return;
    catclose(message_catalog);
    message_catalog = no_catalog;
    for (int sev = 0; sev <= 4; ++sev) {
        if (severity_from_catalog[sev]) for__free_vm(const_cast<char *>(severity_table[sev]));
        // Null sends severity_header back to the built-in text once the copy is gone.
        severity_table[sev] = nullptr;
        severity_from_catalog[sev] = false;
    }
    use_internal_msg = 1;
}
