// INQUIRE's specifier values after the first ten, in the order in which the
// statement fills them.  Three situations recur: no unit, a unit that is
// not connected (an unopened unit asked by number, a unit DEFINE FILE
// prepared) and a connected unit, whose own copies of the statement bits
// count.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/aio_ctl.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/messages.h"
#include "kestle/units.h"
#include "units/for_inquire.h"

namespace {

using namespace kestle::inquire;
namespace iq = kestle::iq;
namespace cf = kestle::cf;
namespace msg = kestle::msg;
using text = std::string_view;

// What pending returns when the ID= value is negative or not below request_count; the variable is
// then left unwritten.
constexpr int32_t id_out_of_range = 102;

// A code-to-text map of a unit field: a code past its end is refused.
template <size_t N>
struct code_map {
    text names[N];
    int32_t store(const inquire_pair &p, unsigned code) const {
        // The check comes before the store, so a refused code leaves the variable as it was and
        // stops the filling: code 4 in organizations, which has entries 0 to 3, returns
        // invalid_argument.
        if (code >= N) return msg::invalid_argument;
        store_text(p, names[code]);
        return 0;
    }
};
template <size_t N>
code_map(const text (&)[N]) -> code_map<N>;

constexpr code_map<4> organizations{{"UNKNOWN", "SEQUENTIAL", "RELATIVE", "INDEXED"}};
// The index is the unit's code, so the order is fixed; codes 2 and 4 share the name VARIABLE.
constexpr code_map<9> record_types{
    {"UNKNOWN", "FIXED", "VARIABLE", "SEGMENTED", "VARIABLE", "STREAM", "STREAM_LF", "STREAM_CR", "STREAM_CRLF"}};
// Entry 0 just keeps the indexes right: carriage answers code 0 itself before it looks here.
constexpr code_map<4> carriages{{"", "FORTRAN", "LIST", "NONE"}};
// Codes past these ends read "UNDEFINED" rather than failing.
constexpr text rounds[] = {"NEAREST", "UP", "DOWN", "ZERO", "NEAREST", "COMPATIBLE", "PROCESSOR_DEFINED"};
constexpr text decimals[] = {"POINT", "POINT", "COMMA"};
constexpr text signs[] = {"PROCESSOR_DEFINED", "PROCESSOR_DEFINED", "PLUS", "SUPPRESS"};

template <size_t N>
text lenient(const text (&names)[N], unsigned code) {
    return code < N ? names[code] : text("UNDEFINED");
}

// The inquiry as the rows read it.
struct view {
    const inquiry &q;
    const LUB *u;        // null: no unit
    // True only with a unit whose lub_connected is set, so a row that has tested it may use u
    // without a null check.
    bool connected;
    // Both tests read the flags of this INQUIRE, for use where no connected unit supplies its own
    // bits.
    bool std_mode() const { return cf::has(q.flags, cf::standard_semantics); }
    bool bit27() const { return cf::has(q.flags, cf::compat_dialect); }
    text unknown_or_undefined() const { return std_mode() ? "UNDEFINED" : "UNKNOWN"; }
};

using row_fn = int32_t (*)(const view &, const inquire_pair &);

int32_t put(const inquire_pair &p, text t) {
    store_text(p, t);
    return 0;
}
int32_t put(const inquire_pair &p, int64_t v, int line) {
    store_number(p, v, line);
    return 0;
}
text yes_no(bool b) { return b ? "YES" : "NO"; }

// Code 0 is answered apart from the map and depends on the dialect: the statement's flag decides
// without a unit, the unit's lub_nuf_rules with one.
int32_t carriage(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, v.bit27() ? "UNDEFINED" : "UNKNOWN");
    if (v.u->lub_carriage == 0) return put(p, v.u->lub_nuf_rules ? "UNDEFINED" : "UNKNOWN");
    return carriages.store(p, v.u->lub_carriage);
}

int32_t direct(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, "UNKNOWN");
    // This comes before the connection test because DEFINE FILE sets direct access on a unit it
    // leaves unconnected.
    if (v.u->lub_access_direct) return put(p, "YES");
    return put(p, v.connected ? "NO" : "UNKNOWN");
}

int32_t formatted(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    if (u == nullptr) return put(p, "UNKNOWN");
    if (u->lub_formatted) return put(p, "YES");
    return put(p, (u->lub_unformatted || u->lub_binary || u->lub_unformatted_compat) ? "NO" : "UNKNOWN");
}

int32_t keyed(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, "UNKNOWN");
    if (v.u->lub_access_keyed) return put(p, "YES");
    // lub_defined makes a unit prepared by DEFINE FILE answer NO, where another unconnected unit
    // without keyed access answers UNKNOWN.
    return put(p, (v.connected || v.u->lub_defined) ? "NO" : "UNKNOWN");
}

// A unit has a name when it carries one, except the numbers -128 to -1 and
// those below -32768 that no FORTn variable named; the NEWUNIT counter range
// -32768 to -129 may have one.
bool has_name(const LUB &u) {
    if (u.lub_a_file_name == nullptr) return false;
    const int64_t n = u.lub_unit;
    // Units -5 and -40000 fall in this set, -200 and 7 do not. A lub_preconnected of 2 overrides
    // it, and a null file name has already answered false.
    const bool nameless_number = (n >= -128 && n <= -1) || n < -32768;
    return !nameless_number || u.lub_preconnected == 2;
}

int32_t name(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    // With no unit the answer is the name INQUIRE was given, except in the compatibility dialect.
    if (u == nullptr) return put(p, v.bit27() ? text("UNKNOWN") : text(v.q.name));
    if (u->lub_defined) return put(p, "");
    if (!has_name(*u)) return put(p, (v.connected || !v.bit27()) ? "" : "UNKNOWN");
    // A negative length is taken as 0, since the cast to size_t would turn it into a huge one.
    const int16_t len = u->lub_file_name_len > 0 ? u->lub_file_name_len : 0;
    return put(p, text(u->lub_a_file_name, static_cast<size_t>(len)));
}

int32_t named(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, v.q.name[0] != '\0' ? true_of(v.q.flags) : 0, __LINE__);
    // A scratch unit does not count as named here, although name can still return the file name it
    // carries.
    return put(p, has_name(*v.u) && !v.u->lub_scratch ? true_of(*v.u) : 0, __LINE__);
}

int32_t organization(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, "UNKNOWN");
    return organizations.store(p, v.u->lub_organization);
}

// RECL under code 87 answers -1 where there is no record length and -2 for
// a stream unit; code 21 answers 0 and the largest 64-bit value there.
int32_t recl(const view &v, const inquire_pair &p) {
    // This bit lies in the second word of the ID= pair, so it is read whether or not ID= was
    // given.
    const bool code_87 = (v.q.args->pair[iq::id].second & iq::recl_code_87) != 0;
    const LUB *u = v.u;
    if (u == nullptr) return put(p, code_87 ? -1 : 0, __LINE__);
    if (!v.connected && code_87) return put(p, -1, __LINE__);
    if (u->lub_access_stream) return put(p, code_87 ? -2 : INT64_MAX, __LINE__);
    // The fallback is the length as specified, in which DEFINE FILE leaves twice its recl: 10
    // becomes 20. For a known byte length in 4-byte units the last return rounds up, so 10 bytes
    // answer (10 + 3) / 4 = 3.
    if (u->lub_recl_bytes == 0) return put(p, u->lub_recl_spec, __LINE__);
    // The RECL as OPEN gave it: 4-byte units, rounded up.
    return put(p, u->lub_recl_units4 ? (u->lub_recl_bytes + 3) / 4 : u->lub_recl_bytes, __LINE__);
}

int32_t recordtype(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, "UNKNOWN");
    return record_types.store(p, v.u->lub_rectype);
}

int32_t sequential(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    if (!v.connected) return put(p, "UNKNOWN");
    // The compatibility dialect reads a formatted direct file sequentially too.
    return put(p, yes_no(u->lub_access_sequential ||
                         (u->lub_nuf_rules && u->lub_access_direct && u->lub_formatted)));
}

int32_t stream(const view &v, const inquire_pair &p) {
    return put(p, v.connected ? yes_no(v.u->lub_access_stream) : "UNKNOWN");
}

int32_t unformatted(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    if (u == nullptr) return put(p, "UNKNOWN");
    // Binary is tested before the unformatted bits, so a binary unit answers NO to UNFORMATTED=
    // just as it does to FORMATTED= when its formatted bit is clear.
    if (u->lub_formatted || u->lub_binary) return put(p, "NO");
    if (u->lub_unformatted || u->lub_unformatted_compat) return put(p, "YES");
    return put(p, u->lub_nuf_rules ? "NO" : "UNKNOWN");
}

int32_t action(const view &v, const inquire_pair &p) {
    if (!v.connected) return put(p, "UNDEFINED");
    return put(p, v.u->lub_action_read ? "READ" : v.u->lub_action_write ? "WRITE" : "READWRITE");
}

int32_t delim(const view &v, const inquire_pair &p) {
    if (!v.connected || !v.u->lub_formatted) return put(p, "UNDEFINED");
    // lub_delim holds the delimiter character itself, or 0 for none. Another value is an error and
    // the variable is not written.
    switch (v.u->lub_delim) {
    case 0: return put(p, "NONE");
    case '\'': return put(p, "APOSTROPHE");
    case '"': return put(p, "QUOTE");
    default: return msg::invalid_argument;
    }
}

int32_t pad(const view &v, const inquire_pair &p) {
    return put(p, v.connected ? yes_no(v.u->lub_pad_yes) : "YES");
}

// A sequential unit at its start says REWIND, at its end APPEND; a direct
// unit says REWIND only right after a REWIND statement.
int32_t position(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    if (!v.connected) return put(p, "UNDEFINED");
    if (!u->lub_access_sequential) return put(p, u->lub_access_direct && u->lub_after_rewind ? "REWIND" : "UNDEFINED");
    // The partial-record test comes before the record number: a sequential unit stopped inside
    // record 1 answers ASIS, not REWIND.
    if (u->lub_rec_partial) return put(p, "ASIS");
    if (u->lub_recnum == kestle::recnum_at_end) return put(p, "APPEND");
    return put(p, u->lub_recnum == 0 || u->lub_recnum == 1 ? "REWIND" : "UNDEFINED");
}

int32_t read(const view &v, const inquire_pair &p) {
    // The action bits are restrictions. With neither set, READ=, WRITE= and READWRITE= all answer
    // YES; with lub_action_read set and the other clear, just READ= does.
    return put(p, v.connected ? yes_no(!v.u->lub_action_write) : "UNKNOWN");
}

int32_t readwrite(const view &v, const inquire_pair &p) {
    return put(p, v.connected ? yes_no(!v.u->lub_action_write && !v.u->lub_action_read) : "UNKNOWN");
}

int32_t write(const view &v, const inquire_pair &p) {
    return put(p, v.connected ? yes_no(!v.u->lub_action_read) : "UNKNOWN");
}

int32_t number(const view &v, const inquire_pair &p) {
    // An unconnected unit still gives its number outside standard semantics; under them it gives
    // -1, as a missing unit does. Without a unit the non-standard answer is 0.
    if (v.connected || (v.u != nullptr && !v.std_mode()))
        return put(p, static_cast<int32_t>(v.u->lub_unit), __LINE__);
    return put(p, v.std_mode() ? -1 : 0, __LINE__);
}

int32_t access(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    if (!v.connected) return put(p, v.unknown_or_undefined());
    if (u->lub_access_stream) return put(p, "STREAM");
    if (u->lub_access_sequential) return put(p, "SEQUENTIAL");
    if (u->lub_access_direct) return put(p, "DIRECT");
    if (u->lub_access_keyed) return put(p, "KEYED");
    return put(p, u->lub_std_semantics ? "UNDEFINED" : "UNKNOWN");
}

int32_t blank(const view &v, const inquire_pair &p) {
    if (!v.connected || !v.u->lub_formatted) return put(p, v.unknown_or_undefined());
    return put(p, v.u->lub_blank_null ? "NULL" : "ZERO");
}

int32_t form(const view &v, const inquire_pair &p) {
    const LUB *u = v.u;
    // A unit prepared by DEFINE FILE has its unformatted bit set but stays unconnected, so
    // UNFORMATTED= says YES while FORM= stops here.
    if (!v.connected) return put(p, v.unknown_or_undefined());
    if (u->lub_formatted) return put(p, "FORMATTED");
    if (u->lub_binary) return put(p, "BINARY");
    if (u->lub_unformatted || u->lub_unformatted_compat) return put(p, "UNFORMATTED");
    return put(p, u->lub_std_semantics ? "UNDEFINED" : "UNKNOWN");
}

int32_t buffered(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, "NO");
    if (!v.connected) return put(p, "UNKNOWN");
    return put(p, yes_no(v.u->lub_write_buffered || v.u->lub_buffered));
}

int32_t directory_name(const view &v, const inquire_pair &p) {
    // When exist is 0 the variable keeps its value and the row still succeeds.
    if (v.q.exist != 0) store_text(p, v.q.name);
    return 0;
}

int32_t asynchronous(const view &v, const inquire_pair &p) {
    return put(p, v.connected ? yes_no(v.u->lub_a_aio_ctl != nullptr) : "UNDEFINED");
}

// Without ID=, whether statements wait for the unit; with it, the busy bit
// of that request, read under the unit mutex.
int32_t pending(const view &v, const inquire_pair &p) {
    aio_ctl *c = v.connected ? v.u->lub_a_aio_ctl : nullptr;
    // Without a control block there is no request to wait for, so the answer is false and an ID=
    // value is not range-checked.
    if (c == nullptr) return put(p, 0, __LINE__);
    const inquire_pair &id = v.q.args->pair[iq::id];
    if ((id.second & iq::id_given) == 0) return put(p, c->waiters != nullptr ? true_of(*v.u) : 0, __LINE__);
    pthread_mutex_t *m = &c->lock.mutex;
    // The lock and unlock pointers may be null, in which case the requests are read without
    // locking. request_count is read inside the lock along with the entry, so the index is checked
    // against the same table it is used on.
    if (for__pthread_mutex_lock_ptr != nullptr) for__pthread_mutex_lock_ptr(m);
    const bool in_range = id.first >= 0 && id.first < c->request_count;
    const bool busy = in_range && (c->requests[id.first].flags & kestle::aio::request_busy) != 0;
    if (for__pthread_mutex_unlock_ptr != nullptr) for__pthread_mutex_unlock_ptr(m);
    // The range error waits until the mutex is released; returning earlier would leave it locked.
    if (!in_range) return id_out_of_range;
    return put(p, busy ? true_of(*v.u) : 0, __LINE__);
}

int32_t round(const view &v, const inquire_pair &p) {
    // Rounding, like the decimal and sign modes below, belongs to formatted transfer, so an
    // unformatted unit answers UNDEFINED, as an unconnected one does.
    if (!v.connected || !v.u->lub_formatted) return put(p, "UNDEFINED");
    return put(p, lenient(rounds, v.u->lub_round));
}

int32_t decimal(const view &v, const inquire_pair &p) {
    if (!v.connected || !v.u->lub_formatted) return put(p, "UNDEFINED");
    return put(p, lenient(decimals, v.u->lub_decimal));
}

int32_t sign(const view &v, const inquire_pair &p) {
    if (!v.connected || !v.u->lub_formatted) return put(p, "UNDEFINED");
    return put(p, lenient(signs, v.u->lub_sign));
}

int32_t encoding(const view &v, const inquire_pair &p) {
    if (v.u == nullptr) return put(p, "UNKNOWN");
    // The unformatted test is limited to connected units; an unconnected one goes on to its
    // lub_encoding, where code 2 is UTF-8 and other codes read UNKNOWN.
    if (v.connected && !v.u->lub_formatted) return put(p, "UNDEFINED");
    return put(p, v.u->lub_encoding == 2 ? "UTF-8" : "UNKNOWN");
}

// A connected unit's size counts the output it still holds, so that output
// goes to the file first; a failure to write it is the statement's error,
// never a size that misses data.
int32_t size(const view &v, const inquire_pair &p) {
    if (v.connected) {
        LUB *u = v.q.lub;
        if (for__write_output(u, nullptr, 0) == -1) {
            u->lub_errno = errno;
            return msg::write_error;
        }
        struct stat st {};
        // A failed fstat is answered with -1 and is not an error, unlike the failed write above.
        return put(p, fstat(u->lub_fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1, __LINE__);
    }
    struct stat st {};
    // Without a connection the size is that of the file found by name; an empty name or a failed
    // stat answers -1.
    if (v.q.name[0] == '\0' || stat(v.q.name, &st) != 0) return put(p, -1, __LINE__);
    return put(p, static_cast<int64_t>(st.st_size), __LINE__);
}

struct row {
    int8_t pair;
    row_fn fill;
};

// fill_remaining goes through this table from top to bottom and stops at the first error, so the
// order decides which variables are already set when a row fails.
constexpr row rows[] = {
    {iq::carriage, carriage},       {iq::direct, direct},         {iq::formatted, formatted},
    {iq::keyed, keyed},             {iq::name, name},             {iq::named, named},
    {iq::organization, organization}, {iq::recl, recl},           {iq::recordtype, recordtype},
    {iq::sequential, sequential},   {iq::stream, stream},         {iq::unformatted, unformatted},
    {iq::action, action},           {iq::delim, delim},           {iq::pad, pad},
    {iq::position, position},       {iq::read, read},             {iq::readwrite, readwrite},
    {iq::write, write},             {iq::number, number},         {iq::access, access},
    {iq::blank, blank},             {iq::form, form},             {iq::buffered, buffered},
    {iq::directory_name, directory_name}, {iq::asynchronous, asynchronous}, {iq::pending, pending},
    {iq::round, round},             {iq::decimal, decimal},       {iq::sign, sign},
    {iq::encoding, encoding},       {iq::size, size},
};
static_assert(std::size(rows) == 32, "rows 11 to 42");

}  // namespace

namespace kestle::inquire {

int32_t fill_remaining(const inquiry &q) {
    const view v{q, q.lub, q.lub != nullptr && q.lub->lub_connected};
    for (const row &r : rows) {
        const inquire_pair &p = q.args->pair[r.pair];
        if (p.second == 0) continue;
        if (const int32_t e = r.fill(v, p); e != 0) return e;
    }
    return 0;
}

}  // namespace kestle::inquire
