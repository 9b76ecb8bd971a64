// The shared steps of message look-up, used by the diagnostic path, the I/O
// status return and the error-text entries.
#pragma once

#include <cstdint>

#include "kestle/core.h"

namespace kestle {

// Opens the message catalog on the first call of the process (later calls
// do nothing).
void open_message_catalog();

struct message_text {
    const char *text;       // catalog text when usable, else the built-in one
    uint32_t severity;
};

// The built-in table's entry of a number, or null; never consults the
// catalog, so it is safe where the heap cannot be trusted.
const for_msg_entry *builtin_message(int32_t number);

// Looks a message number up; false when the number is not in the table.
bool lookup_message(int32_t number, message_text &out);

// The header format of a severity 0 to 4 (a "%i" takes the message number).
const char *severity_header(uint32_t severity);

// The short header word ("viruvi" unless the catalog says otherwise).
const char *header_word();

// True when two printf formats take the same arguments in the same order.
bool same_conversions(const char *a, const char *b);

}  // namespace kestle
