// GET_ENVIRONMENT_VARIABLE: the plain form reports through STATUS and
// LENGTH only, the _err form also returns the message number of the
// outcome, without issuing it.

#include <cstdlib>
#include <cstring>

#include "intrinsics/for_getenv.h"
#include "intrinsics/text_result.h"
#include "kestle/core.h"
#include "kestle/intrinsics.h"
#include "kestle/types/messages.h"

namespace {

using namespace kestle::cmdline;
using kestle::store_blanks;
using kestle::store_padded;
namespace msg = kestle::msg;

struct Outcome {
    int32_t length;
    int32_t status;
    int32_t result;
};

// Room for a text of the length and its NUL, holding the empty text; null
// when the heap has none.
char *heap_text(size_t length) {
    void *block = nullptr;
    if (for__get_vm(static_cast<int64_t>(length) + 1, 0, &block) != 0 || block == nullptr) return nullptr;
    char *text = static_cast<char *>(block);
    text[0] = '\0';
    return text;
}

// The variable's value copied into a heap block: a value changed meanwhile
// into a longer one, or removed, reads as empty.
Outcome lookup(const char *name, char *&copy) {
    const char *value = getenv(name);
    if (value == nullptr) return {0, status_missing, msg::env_not_defined};
    const size_t length = strlen(value);
    copy = heap_text(length);
    if (copy == nullptr) return {0, status_no_value_copy, msg::insufficient_vm};
    value = getenv(name);
    if (value != nullptr && strnlen(value, length + 1) <= length) memcpy(copy, value, strlen(value) + 1);
    return {static_cast<int32_t>(strlen(copy)), status_ok, msg::success};
}

int32_t get_environment_variable(const char *name, char *value, int32_t *length, int32_t *status,
                                 const int32_t *trim_name, int64_t name_len, int64_t value_len) {
    size_t n = name_len > 0 ? static_cast<size_t>(name_len) : 0;
    // TRIM_NAME false (the low bit of its first byte clear) keeps the blanks.
    const bool trim = trim_name == nullptr || (*reinterpret_cast<const unsigned char *>(trim_name) & 1) != 0;
    if (trim)
        while (n > 0 && name[n - 1] == ' ') --n;

    Outcome o{0, status_missing, msg::env_not_defined};
    char *copy = nullptr;
    if (n != 0 || !trim) {
        char *c_name = heap_text(n);
        if (c_name != nullptr && n != 0) {
            memcpy(c_name, name, n);
            c_name[n] = '\0';
        }
        if (c_name == nullptr) {
            for__issue_diagnostic(msg::insufficient_vm, 0);
            o = {0, status_no_value_copy, msg::insufficient_vm};
        } else {
            o = lookup(c_name, copy);
            for__free_vm(c_name);
        }
    }

    if (copy == nullptr || o.status != status_ok) {
        store_blanks(value, value_len);
    } else if (value != nullptr) {
        store_padded(value, value_len, copy, static_cast<size_t>(o.length));
        if (o.length > value_len) o = {o.length, status_truncated, msg::destination_too_small};
    }
    for__free_vm(copy);
    if (length != nullptr) *length = o.length;
    if (status != nullptr) *status = o.status;
    return o.result;
}

}  // namespace

void for_getenv(const char *name, char *value, int32_t *length, int32_t *status, const int32_t *trim_name,
                int64_t name_len, int64_t value_len) {
    get_environment_variable(name, value, length, status, trim_name, name_len, value_len);
}

int32_t for_getenv_err(const char *name, char *value, int32_t *length, int32_t *status, const int32_t *trim_name,
                       int64_t name_len, int64_t value_len) {
    return get_environment_variable(name, value, length, status, trim_name, name_len, value_len);
}
