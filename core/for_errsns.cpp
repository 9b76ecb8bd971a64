// ERRSNS and GERROR: the last-error record that the status return keeps,
// as numbers (cleared once read) and as the text of the last error.

#include <cstdio>
#include <cstring>

#include "core/messages_internal.h"
#include "kestle/core.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

namespace msg = kestle::msg;

for_last_error &record() { return for__static_threadstor_private.last_error; }

void clear_numbers() {
    for_last_error &e = record();
    e.error = e.sys_errno = e.status = e.unit = e.condition = 0;
}

template <typename T>
void store(T *at, int32_t value) {
    if (at != nullptr) *at = static_cast<T>(value);
}

// C-library texts that say nothing about a real error.
bool says_nothing(const char *text) {
    static constexpr const char *empty_texts[] = {"Unknown error", "Undefined error", "Success", "No error"};
    for (const char *p : empty_texts)
        if (strncmp(text, p, strlen(p)) == 0) return true;
    return false;
}

constexpr size_t name_size = 4097;

// The recorded unit's file name, or the empty text.
void unit_file_name(int32_t unit, char (&name)[name_size]) {
    name[0] = '\0';
    LUB *lub = nullptr;
    if (for__acquire_lun(unit, &lub, nullptr, sk_gerror) != 0 || lub == nullptr) return;
    if (lub->lub_file_name_len != 0 && lub->lub_a_file_name != nullptr)
        for__strlcpy(name, lub->lub_a_file_name, sizeof name);
    for__release_lun(unit);
}

// Formats the message of the record's error number with the inserts its
// conversions take: (unit, file name), or (specifier, unit, file name) for
// 103 and 104; any other text is delivered as it stands.
int format_message(const for_last_error &e, char *out, size_t size) {
    kestle::open_message_catalog();
    kestle::message_text m{};
    if (!kestle::lookup_message(e.error, m) || m.text == nullptr) kestle::lookup_message(msg::not_found, m);
    const char *f = m.text != nullptr ? m.text : "";
    static char name[name_size];
    unit_file_name(e.unit, name);
    const bool spec = e.error == msg::wrong_specifier || e.error == msg::wrong_specifier_value;
    char spec_name[sizeof e.spec_name + 1] = {};
    memcpy(spec_name, e.spec_name, sizeof e.spec_name);
    if (spec && kestle::same_conversions(f, "%s%d%s")) return snprintf(out, size, f, spec_name, e.unit, name);
    if (kestle::same_conversions(f, "%d%s")) return snprintf(out, size, f, e.unit, name);
    if (kestle::same_conversions(f, "%d")) return snprintf(out, size, f, e.unit);
    return snprintf(out, size, "%s", f);
}

// The text of the last error into dst (size bytes, NUL-terminated); the
// length of the text.
size_t last_error_text(char *dst, size_t size) {
    const for_last_error e = record();
    dst[0] = '\0';
    if (e.sys_errno != 0) {
        const char *s = strerror(e.sys_errno);
        if (s != nullptr && !says_nothing(s)) {
            for__strlcpy(dst, s, size);
            return strlen(dst);
        }
    }
    if (e.sys_errno == 0 && e.error == 0) return 0;
    char probe[1];
    const int need = format_message(e, probe, sizeof probe);
    void *mem = nullptr;
    if (need < 0 || for__get_vm(need + 1, 0, &mem) != 0) {
        snprintf(dst, size, "%s\n", for__get_msg(msg::no_message_memory, 0));
        return strlen(dst);
    }
    char *buf = static_cast<char *>(mem);
    format_message(e, buf, static_cast<size_t>(need) + 1);
    for__strlcpy(dst, buf, size);
    for__free_vm(buf);
    return strlen(dst);
}

// Large enough for every message text with a full file name.
constexpr size_t text_size = 8192;

// The text cut to the length, the rest of the area filled.
void deliver(char *to, int32_t length, char fill) {
    if (to == nullptr || length <= 0) return;
    static char text[text_size];
    const size_t n = last_error_text(text, sizeof text);
    const size_t room = static_cast<size_t>(length);
    const size_t k = n < room ? n : room;
    memcpy(to, text, k);
    memset(to + k, fill, room - k);
}

}  // namespace

void for_errsns(int32_t *error, int32_t *sys_errno, int32_t *status, int32_t *unit, int32_t *condition) {
    const for_last_error &e = record();
    store(error, e.error & 0xFFFF);
    store(sys_errno, e.sys_errno);
    store(status, e.status);
    store(unit, e.unit);
    store(condition, e.condition);
    clear_numbers();
}

void for_errsns_w(int16_t *error, int16_t *sys_errno, int16_t *status, int16_t *unit, int16_t *condition) {
    const for_last_error &e = record();
    store(error, e.error & 0xFFFF);
    store(sys_errno, e.sys_errno & 0xFFFF);
    store(status, e.status & 0xFFFF);
    store(unit, e.unit & 0xFFFF);
    store(condition, e.condition & 0xFFFF);
    clear_numbers();
}

int32_t for_errsns_load(int32_t error, int32_t sys_errno, int32_t status, int32_t unit, int32_t condition) {
    for_last_error &e = record();
    e.error = error;
    e.sys_errno = sys_errno;
    e.status = status;
    e.unit = unit;
    e.condition = condition;
    return condition;
}

void for_gerror_(char *variable, int32_t length) { deliver(variable, length, ' '); }

void for_gerror_i(char *buffer, int32_t length) { deliver(buffer, length, '\0'); }
