// The status return of I/O statements: the one way out of a statement that
// ends in an error, an end-of-file or an end-of-record condition.  It decides
// from the unit's handled-condition flags between a status for compiled code
// and a diagnostic, fills IOMSG=, records the last error and disposes of the
// unit as the statement asks.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/diag_internal.h"
#include "core/messages_internal.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/records.h"
#include "kestle/types/isb.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

for_threadstor for__static_threadstor_private = {};

namespace {

namespace msg = kestle::msg;

// The file name insert.  A name may be 4,096 characters long: the insert
// holds what fits and the message is cut, never overrun.
constexpr size_t file_text_size = 1074;

// The text of message 514 that a namelist READ's position adds.
constexpr size_t position_text_size = 64;

struct inserts {
    int32_t unit;
    const char *spec;   // conflicting OPEN specifier (103, 104), or null
    char file[file_text_size];
    char position[position_text_size];   // empty unless a namelist READ reports
};

// The position of a namelist READ: the record holding the read position,
// counted from 1 (the record count is 1 before the first record and grows
// by one per record read), and the column of the read position in it.
void position_text(const LUB &u, char (&out)[position_text_size]) {
    char line[24];
    snprintf(line, sizeof line, "%lld", static_cast<long long>(u.lub_recnum > 1 ? u.lub_recnum - 1 : 1));
    const char *start = u.lub_a_rec_start != nullptr ? u.lub_a_rec_start : u.lub_a_buf;
    const int64_t column = u.lub_a_cur != nullptr && start != nullptr ? u.lub_a_cur - start : 0;
    for__strlcpy(out, for__get_msg(msg::nml_position, 2, line, static_cast<int>(column)), sizeof out);
}

void file_name_text(const LUB &u, char (&out)[file_text_size]) {
    if (u.lub_a_file_name != nullptr) for__strlcpy(out, u.lub_a_file_name, sizeof out);
    else snprintf(out, sizeof out, "\"%s\"", for__get_msg(msg::unknown_file, 0));
}

// The inserts a message text takes.  A text is formatted only with the
// arguments its conversions ask for: a number whose text takes other
// inserts than these is shown unformatted rather than read past its inserts.
enum class shape { none, unit, unit_file, spec_unit_file, other };

shape shape_of(int32_t number) {
    kestle::open_message_catalog();
    kestle::message_text m{};
    if (!kestle::lookup_message(number, m) || m.text == nullptr) return shape::none;
    if (kestle::same_conversions(m.text, "")) return shape::none;
    if (kestle::same_conversions(m.text, "%d")) return shape::unit;
    if (kestle::same_conversions(m.text, "%d%s")) return shape::unit_file;
    if (kestle::same_conversions(m.text, "%s%d%s")) return shape::spec_unit_file;
    return shape::other;
}

const char *spec_or_empty(const inserts &in) { return in.spec != nullptr ? in.spec : ""; }

const char *text_of(int32_t number, const inserts &in) {
    switch (shape_of(number)) {
    case shape::unit: return for__get_msg(number, 1, in.unit);
    case shape::unit_file: return for__get_msg(number, 2, in.unit, in.file);
    case shape::spec_unit_file: return for__get_msg(number, 3, spec_or_empty(in), in.unit, in.file);
    case shape::none: case shape::other: break;
    }
    return for__get_msg(number, 0);
}

void issue(int32_t number, const inserts &in) {
    const char *const after = in.position[0] != '\0' ? in.position : nullptr;
    switch (shape_of(number)) {
    case shape::unit: return kestle::issue_diagnostic_with_suffix(after, number, 1, in.unit);
    case shape::unit_file: return kestle::issue_diagnostic_with_suffix(after, number, 2, in.unit, in.file);
    case shape::spec_unit_file:
        return kestle::issue_diagnostic_with_suffix(after, number, 3, spec_or_empty(in), in.unit, in.file);
    case shape::none: case shape::other: break;
    }
    kestle::issue_diagnostic_with_suffix(after, number, 0);
}

bool reads(int32_t kind) {
    switch (kind) {
    case 1: case 2: case 3: case 24: case 25: case 32: case 33: case 34: return true;
    default: return false;
    }
}

bool is_end_of_file(int32_t n, const LUB &u) {
    return n == -1 || n == msg::eof_during_read || n == msg::end_of_file ||
           (n == msg::too_many_records && reads(u.lub_stmt_kind));
}

bool is_end_of_record(int32_t n) { return n == -2 || n == msg::eor_during_read || n == msg::end_of_record; }

enum class outcome { error, end_of_file, end_of_record, diagnostic };

outcome decide(int32_t n, const LUB &u) {
    const bool eof = is_end_of_file(n, u), eor = is_end_of_record(n);
    if (u.lub_err_handled && !eof && !eor) return outcome::error;
    if (n == msg::output_conversion && u.lub_quiet_cvt_error) return outcome::error;
    if (eof && u.lub_end_handled) return outcome::end_of_file;
    if (eor && u.lub_eor_handled) return outcome::end_of_record;
    return outcome::diagnostic;
}

void record_last_error(int32_t iostat, const LUB &u, const char *spec) {
    for_last_error &e = for__static_threadstor_private.last_error;
    e.error = iostat;
    e.sys_errno = static_cast<int32_t>(u.lub_errno);
    e.status = 0;
    e.unit = static_cast<int32_t>(u.lub_unit);
    e.condition = 0;
    if (spec == nullptr) return;
    memset(e.spec_name, 0, sizeof e.spec_name);
    memcpy(e.spec_name, spec, strnlen(spec, kestle::spec_name_max));
}

// Copies a text into a blank-padded character variable, cut to its length.
void fill_variable(char *var, int64_t len, const char *text) {
    const size_t room = static_cast<size_t>(len);
    const size_t n = strnlen(text, room);
    memcpy(var, text, n);
    memset(var + n, ' ', room - n);
}

// IOMSG= for a handled IOSTAT value of 127: the child procedure's text, as
// much of it as fits, inside the text of message 127.
void compose_udio_text(LUB &u, int32_t iostat) {
    char *var = u.lub_a_iomsg;
    const int64_t len = u.lub_iomsg_len;
    int64_t t = len;
    while (t > 0 && (var[t - 1] == ' ' || var[t - 1] == '\0')) --t;
    void *mem = nullptr;
    if (for__get_vm(len + 1, 0, &mem) != 0) {
        for__issue_diagnostic(msg::insufficient_vm, 0);
        return;
    }
    char *buf = static_cast<char *>(mem);
    kestle::message_text f{};
    kestle::lookup_message(msg::udio_error, f);
    char digits[16];
    const int64_t d = snprintf(digits, sizeof digits, "%d", iostat);
    constexpr int64_t conversion_chars = 6;   // "%d" and "%.*s"
    const int64_t room = len - (static_cast<int64_t>(strlen(f.text)) - conversion_chars) - d;
    // Too small even for the fixed part: the text cut to the variable.
    const int64_t shown = room < 0 ? 0 : (room < t ? room : t);
    snprintf(buf, static_cast<size_t>(len + 1), f.text, iostat, static_cast<int>(shown < INT_MAX ? shown : INT_MAX),
             var);
    const size_t w = strlen(buf);
    memset(buf + w, ' ', static_cast<size_t>(len) - w);
    if (room < t) printf("%s\n", for__get_msg(msg::udio_iomsg_truncated, 0));
    memcpy(var, buf, static_cast<size_t>(len));
    for__free_vm(buf);
}

void fill_iomsg(LUB &u, int32_t iostat, int32_t result, bool came_with_127, const inserts &in) {
    if (u.lub_iomsg_len <= 0 || u.lub_a_iomsg == nullptr) return;
    if (in.spec != nullptr) return fill_variable(u.lub_a_iomsg, u.lub_iomsg_len, text_of(iostat, in));
    if (result == msg::udio_error) return compose_udio_text(u, iostat);
    if (came_with_127 || u.lub_child_iomsg) return;   // the child's own text stays
    if (in.position[0] == '\0') return fill_variable(u.lub_a_iomsg, u.lub_iomsg_len, text_of(iostat, in));
    char text[kestle::message_buffer_size / 16];
    for__strlcpy(text, text_of(iostat, in), sizeof text);
    for__strlcat(text, in.position, sizeof text);
    fill_variable(u.lub_a_iomsg, u.lub_iomsg_len, text);
}

// Disposition 2: a unit whose default open failed half-way goes back to the
// unconnected state it had before the statement.
void reset_half_built(LUB &u) {
    if (ISB *isb = u.lub_a_fmt_isb) {
        for__format_free(isb);
        if (u.lub_child_depth == 0) for__free_vm(isb);
        u.lub_a_fmt_isb = nullptr;
    }
    for__free_vm(u.lub_a_buf);
    if (u.lub_file_name_len != 0) for__free_vm(const_cast<char *>(u.lub_a_file_name));
    // The process's standard streams stay open whatever the unit did; a file
    // that was given a standard stream's number is closed like any other.
    // Descriptor 0 of a unit that never got one is the zeroed field.
    if (u.lub_fd > 0 && !u.lub_std_stream) close(u.lub_fd);
    for__rm_from_lf_table(&u);
    const bool preconnected = u.lub_preconnected != 0;
    kestle::reset_lub_in_place(u, true);
    if (preconnected) u.lub_preconnected = 1;
}

void dispose(int32_t disposition, LUB &u) {
    const auto unit = static_cast<int32_t>(u.lub_unit);
    switch (disposition) {
    case 0:
        return;
    case 1:
        for__release_lun(unit);
        return;
    case 2:
        reset_half_built(u);
        for__release_lun(unit);
        return;
    case 3:
        for__close_default(&u, 1);   // the LUB may be gone afterwards
        return;
    default:
        for__issue_diagnostic(msg::internal_check, 2, "for_diags_zorva", 2820);
    }
}

// The standard unit's line is ended only when the message will land after
// it: the unit writes to standard error, or to the same file or terminal.
bool writes_where_messages_go(int fd) {
    if (fd == STDERR_FILENO) return true;
    struct stat a {}, b {};
    if (fstat(fd, &a) != 0 || fstat(STDERR_FILENO, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int32_t diagnose(int32_t disposition, int32_t n, int32_t iostat, bool came_with_127, LUB &u, const inserts &in) {
    kestle::end_open_standard_line(&u, writes_where_messages_go, sk_inquire);
    if (u.lub_errno != 0) {
        kestle::redirect_stderr();   // the line goes where the message will go
        errno = static_cast<int>(u.lub_errno);
        perror(kestle::header_word());
        u.lub_errno = 0;
    }
    if (u.lub_a_iomsg != nullptr && u.lub_iomsg_len > 0) {
        for__user_iomsg_buf = u.lub_a_iomsg;
        for__user_iomsg_len = u.lub_iomsg_len;
    }
    dispose(disposition, u);
    if (came_with_127 && in.spec == nullptr) {
        const int32_t c = iostat == -1 ? msg::eof_during_read : iostat == -2 ? msg::eor_during_read : iostat;
        if (for__user_iomsg_len != 0) {
            const int shown = for__user_iomsg_len < INT_MAX ? static_cast<int>(for__user_iomsg_len) : INT_MAX;
            for__issue_diagnostic(msg::udio_error, 3, c, shown, for__user_iomsg_buf);
        } else {
            char raw[264];
            for__strlcpy(raw, for__get_msg(c, 0), sizeof raw);
            for__issue_diagnostic(msg::udio_error, 3, c, static_cast<int>(strlen(raw)), raw);
        }
    } else {
        issue(n, in);
    }
    for__user_iomsg_buf = nullptr;
    for__user_iomsg_len = 0;
    return n;
}

}  // namespace

namespace kestle {

// One standard unit with an open output line, among those the caller's test
// accepts, gets its line feed, so that what follows starts a line of its own.
void end_open_standard_line(LUB *held, bool (*writes_there)(int fd), int32_t kind) {
    static constexpr int32_t lf_units[] = {6, -2, 0, -1};
    static const char line_feed = '\n';
    for (const int32_t unit : lf_units) {
        LUB *s = held;
        const bool acquire = held == nullptr || held->lub_unit != unit;
        if (acquire && (for__acquire_lun(unit, &s, nullptr, kind) != 0 || s == nullptr)) continue;
        for_file_entry *e = s->lub_a_file_entry;
        const bool owed = s->lub_connected && e != nullptr && (e->line_flags[0] | e->line_flags[1]) != 0 &&
                          writes_there(s->lub_fd);
        if (owed) {
            if (for__write_output(s, &line_feed, 1) == -1) perror(kestle::header_word());
            e->line_flags[0] = e->line_flags[1] = 0;
        }
        if (acquire) for__release_lun(unit);
        if (owed) return;
    }
}

}  // namespace kestle

int32_t for__io_return(int32_t disposition, int32_t msgnum, int32_t iostat, LUB *lub) {
    LUB &u = *lub;
    const bool came_with_127 = msgnum == msg::udio_error;
    const int32_t n = came_with_127 ? iostat : msgnum;

    inserts in{};
    in.unit = static_cast<int32_t>(u.lub_unit);
    file_name_text(u, in.file);
    if (u.lub_nml_position) {
        u.lub_nml_position = 0;
        position_text(u, in.position);
    }
    // After any error but an output conversion error no record stays pending on the file.
    if (u.lub_formatted && n != msg::output_conversion && u.lub_a_file_entry != nullptr) {
        u.lub_a_file_entry->pending = 0;
        u.lub_a_file_entry->read_flag = 0;
    }
    if (n == msg::wrong_specifier || n == msg::wrong_specifier_value) in.spec = u.lub_a_spec_name;
    record_last_error(iostat, u, in.spec);

    int32_t result = 0;
    switch (decide(n, u)) {
    case outcome::diagnostic:
        return diagnose(disposition, n, iostat, came_with_127, u, in);
    case outcome::error:
        result = iostat;
        break;
    case outcome::end_of_file:
        u.lub_past_eof = (u.lub_endfile_written || !u.lub_endfile_record) ? 1 : 0;
        u.lub_end_condition = 1;
        result = -1;
        break;
    case outcome::end_of_record:
        u.lub_past_eof = (u.lub_endfile_written && !u.lub_endfile_record) ? 1 : 0;
        u.lub_end_condition = 1;
        result = -2;
        break;
    }
    u.lub_errno = 0;
    fill_iomsg(u, iostat, result, came_with_127, in);
    dispose(disposition, u);
    return result;
}

int32_t for__this_image_number_or_zero(void) { return 0; }
