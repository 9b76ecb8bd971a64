// The value tables of character specifiers and their look-up: STATUS='old'
// becomes the value code 1.  OPEN, CLOSE, the positioning statements, WAIT
// and every data-transfer statement use it.
//
// The look-up upper-cases only the letters a to z and drops trailing blanks,
// never the last character: an all-blank value stays one blank and matches
// nothing.  Leading blanks stay, so " OLD" matches nothing either.  The text
// is compared in place, so the look-up allocates nothing.

#include <cstring>
#include <string_view>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"

namespace {

struct key_entry {
    int8_t code;
    std::string_view text;
};

// In the order of look-up; the first entry of the right text wins.
constexpr key_entry key_access[] = {{1, "SEQUENTIAL"}, {2, "DIRECT"}, {3, "APPEND"}, {4, "KEYED"}, {5, "STREAM"}};
constexpr key_entry key_blank[] = {{1, "ZERO"}, {2, "NULL"}};
constexpr key_entry key_carriage[] = {{1, "FORTRAN"}, {2, "LIST"}, {3, "NONE"}};
constexpr key_entry key_dispose[] = {{1, "SAVE"},  {1, "KEEP"},         {2, "DELETE"},       {3, "PRINT"},
                                     {4, "SUBMIT"}, {5, "PRINT/DELETE"}, {6, "SUBMIT/DELETE"}};
constexpr key_entry key_form[] = {{1, "FORMATTED"}, {2, "UNFORMATTED"}, {4, "BINARY"}};
constexpr key_entry key_organization[] = {{1, "SEQUENTIAL"}, {2, "RELATIVE"}, {3, "INDEXED"}};
constexpr key_entry key_recordtype[] = {{1, "FIXED"},     {2, "VARIABLE"},  {3, "SEGMENTED"},  {5, "STREAM"},
                                        {7, "STREAM_CR"}, {6, "STREAM_LF"}, {8, "STREAM_CRLF"}};
constexpr key_entry key_status[] = {{1, "OLD"}, {2, "NEW"}, {3, "SCRATCH"}, {4, "UNKNOWN"}, {5, "REPLACE"}};
constexpr key_entry key_convert[] = {{1, "BIG_ENDIAN"}, {2, "LITTLE_ENDIAN"}, {3, "VAXD"}, {4, "VAXG"},  {6, "CRAY"},
                                     {5, "IBM"},        {7, "FDX"},           {8, "FGX"},  {9, "NATIVE"}};
constexpr key_entry key_action[] = {{1, "READ"}, {2, "READWRITE"}, {3, "WRITE"}};
constexpr key_entry key_delim[] = {{1, "APOSTROPHE"}, {2, "NONE"}, {3, "QUOTE"}};
constexpr key_entry key_no_yes[] = {{1, "NO"}, {2, "YES"}};   // PAD, BUFFERED, ASYNCHRONOUS
constexpr key_entry key_position[] = {{1, "APPEND"}, {2, "ASIS"}, {3, "REWIND"}};
constexpr key_entry key_share[] = {{1, "COMPAT"}, {2, "DENYNONE"}, {3, "DENYRD"}, {4, "DENYRW"}, {5, "DENYWR"}};
constexpr key_entry key_round[] = {{1, "UP"},         {2, "DOWN"},
                                   {3, "ZERO"},       {4, "NEAREST"},
                                   {5, "COMPATIBLE"}, {6, "PROCESSOR_DEFINED"}};
constexpr key_entry key_decimal[] = {{2, "COMMA"}, {1, "POINT"}};
constexpr key_entry key_sign[] = {{2, "PLUS"}, {3, "SUPPRESS"}, {1, "PROCESSOR_DEFINED"}};
constexpr key_entry key_encoding[] = {{1, "DEFAULT"}, {2, "UTF-8"}};

struct table_ref {
    const key_entry *first = nullptr;
    size_t count = 0;
};

template <size_t n>
constexpr table_ref ref(const key_entry (&t)[n]) {
    return {t, n};
}

table_ref table_of(int32_t keyword) {
    switch (keyword) {
    case kw_access: return ref(key_access);
    case kw_blank: return ref(key_blank);
    case kw_carriage: return ref(key_carriage);
    case kw_dispose: return ref(key_dispose);
    case kw_form: return ref(key_form);
    case kw_organization: return ref(key_organization);
    case kw_recordtype: return ref(key_recordtype);
    case kw_status: return ref(key_status);
    case kw_convert: return ref(key_convert);
    case kw_action: return ref(key_action);
    case kw_mode: return ref(key_action);   // MODE= has the values of ACTION=
    case kw_delim: return ref(key_delim);
    case kw_pad: case kw_buffered: case kw_asynchronous: return ref(key_no_yes);
    case kw_position: return ref(key_position);
    case kw_share: return ref(key_share);
    case kw_round: return ref(key_round);
    case kw_decimal: return ref(key_decimal);
    case kw_sign: return ref(key_sign);
    case kw_encoding: return ref(key_encoding);
    default: return {};
    }
}

// The longest text of any table: a value longer than this, once trimmed,
// cannot match.
constexpr size_t longest_text = 17;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_text(const char *text, std::string_view key) {
    for (size_t i = 0; i < key.size(); ++i)
        if (upper(text[i]) != key[i]) return false;
    return true;
}

int32_t value_message(int32_t kind) {
    namespace msg = kestle::msg;
    switch (kind) {
    case kestle::key_kind::open: return msg::open_keyword_value;
    case kestle::key_kind::close: return msg::close_keyword_value;
    default: return msg::io_keyword_value;
    }
}

// Message 8 names the OPEN module: a character value reached a keyword
// without a table.
constexpr int line_no_table = 2158;

}  // namespace

int32_t for__open_key(const char *text, int32_t length, int32_t keyword, int64_t *value, int32_t kind) {
    const table_ref t = table_of(keyword);
    if (t.first == nullptr) {
        for__issue_diagnostic(kestle::msg::internal_check, 2, "for_open", line_no_table);
        return kestle::msg::internal_check;
    }
    size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    while (n > 1 && text[n - 1] == ' ') --n;
    if (n <= longest_text) {
        for (size_t i = 0; i < t.count; ++i) {
            const key_entry &e = t.first[i];
            if (e.text.size() == n && same_text(text, e.text)) {
                *value = e.code;
                return 0;
            }
        }
    }
    return value_message(kind);
}
