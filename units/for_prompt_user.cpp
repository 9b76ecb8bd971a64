// The file name prompt: a unit with the prompt option and no usable name
// takes the next command-line argument, or asks the user where unit 6
// writes and reads the answer where unit 5 reads.  Units 5 and 6 are held
// meanwhile, so that no other statement uses them; the prompt goes through
// temporary connections of its own.

#include <atomic>
#include <cstring>
#include <string_view>

#include "kestle/core.h"
#include "kestle/records.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

int32_t for__l_current_arg = 1;

namespace {

namespace msg = kestle::msg;
namespace key = kestle::key;
namespace oa = kestle::oa;
using kestle::file_name::max_length;

constexpr uint8_t carriage_none = 3;
constexpr int64_t position_append = 1;
constexpr uint8_t rt_stream = 5;

// Copies the text into the name buffer and trims it: *name is moved past
// leading blanks, *length gets what is left without trailing blanks and
// NULs.  0 or 785.
int32_t take_text(std::string_view text, char **name, int32_t *length) {
    if (text.size() > static_cast<size_t>(max_length)) return msg::path_too_long;
    char *buf = *name;
    memcpy(buf, text.data(), text.size());
    buf[text.size()] = '\0';
    size_t from = 0, to = text.size();
    while (from < to && buf[from] == ' ') ++from;
    while (to > from && (buf[to - 1] == ' ' || buf[to - 1] == '\0')) --to;
    *name = buf + from;
    *length = static_cast<int32_t>(to - from);
    return 0;
}

// The next argument not yet used, taken by one thread only: its index, or
// 0 when none is left.
int32_t next_argument() {
    std::atomic_ref<int32_t> current(for__l_current_arg);
    int32_t k = current.load();
    while (k >= 1 && k < for__l_argc)
        if (current.compare_exchange_weak(k, k + 1)) return k;
    return 0;
}

// The two texts and the line end between them, in a heap block: the
// catalog decides their lengths.
int32_t build_prompt(int32_t unit, char *&text, int64_t &len) {
    const std::string_view first = for__get_msg(msg::prompt_missing_name, 0);
    const size_t first_len = first.size();
    void *mem = nullptr;
    // The second text comes from the same static buffer: the first is kept.
    char keep[512];
    const size_t kept = first_len < sizeof keep ? first_len : sizeof keep;
    memcpy(keep, first.data(), kept);
    const std::string_view second = for__get_msg(msg::prompt_unit, 1, unit);
    len = static_cast<int64_t>(kept + 2 + second.size());
    if (for__get_vm(len, 0, &mem) != 0) return msg::insufficient_vm;
    text = static_cast<char *>(mem);
    memcpy(text, keep, kept);
    text[kept] = '\r';
    text[kept + 1] = '\n';
    memcpy(text + kept + 2, second.data(), second.size());
    return 0;
}

struct held_units {
    bool five = false, six = false;
    void release() {
        if (six) for__release_lun(kestle::unit::std_output);
        if (five) for__release_lun(kestle::unit::std_input);
        five = six = false;
    }
};

int32_t hold_standard_units(int32_t unit, held_units &h) {
    LUB *u = nullptr;
    if (unit != kestle::unit::std_output) {
        if (const int32_t r = for__acquire_lun(kestle::unit::std_output, &u, nullptr, sk_write)) return r;
        h.six = true;
    }
    if (unit != kestle::unit::std_input) {
        if (const int32_t r = for__acquire_lun(kestle::unit::std_input, &u, nullptr, sk_read)) {
            h.release();
            return r;
        }
        h.five = true;
    }
    return 0;
}

// A temporary unit with the prompting unit's compile-time options.  The
// prompt option itself is left off: a connection without a name of its
// own must never prompt again.
int32_t make_temporary(int32_t number, const LUB &from, LUB *&t) {
    if (const int32_t r = for__create_lub(number, &t)) return r;
    t->lub_fb_options = from.lub_fb_options;
    t->lub_fb_options2 = from.lub_fb_options2;
    t->lub_fb_upper = from.lub_fb_upper;
    t->lub_prompt = 0;
    return 0;
}

// Closes a temporary connection, or gives back what a failed one left.
void discard(LUB *&t) {
    if (t == nullptr) return;
    if (t->lub_connected) {
        for__close_default(t, 0);
    } else {
        if (t->lub_file_name_len > 0) for__free_vm(const_cast<char *>(t->lub_a_file_name));
        for__free_vm(t->lub_a_buf);
        if (t->lub_a_fmt_isb != nullptr) for__free_vm(t->lub_a_fmt_isb);
    }
    for__free_vm(t);
    t = nullptr;
}

int32_t connect(LUB *t, bool output) {
    open_arg_block b{};
    b.slot[oa::access] = key::access_sequential;
    b.slot[oa::form] = key::form_formatted;
    b.slot[oa::status] = key::status_unknown;
    // Where FORT6 names a file, the prompt follows what unit 6 wrote there.
    if (output) b.slot[oa::position] = position_append;
    const int32_t r = for__open_proc(&b, t);
    if (r == 0 && output) t->lub_truncate_after_write = 0;
    return r;
}

// A new output record as formatted sequential output prepares it, with the
// prompt text in it.
void put_prompt(LUB &out, const char *text, int64_t len) {
    char *s = out.lub_a_rec_start != nullptr ? out.lub_a_rec_start : out.lub_a_buf;
    out.lub_a_cur = s;
    out.lub_a_buf_limit = s + out.lub_recl - (out.lub_rectype > rt_stream ? 1 : 0);
    out.lub_a_line_start = s;
    out.lub_a_direct_mark = nullptr;
    out.lub_a_rec_end = nullptr;
    const int64_t room = out.lub_a_buf_limit - s;
    const int64_t n = len < room ? len : (room > 0 ? room : 0);
    memcpy(s, text, static_cast<size_t>(n));
    out.lub_a_cur = s + n;
    // No record terminator after the prompt.
    out.lub_cc_pending = 1;
}

// Asks until an answer comes: 0 with the trimmed answer, or a message number.
int32_t ask(LUB &out, LUB &in, const char *text, int64_t len, char **name, int32_t *length) {
    char *const buffer = *name;
    for (;;) {
        if (out.lub_read_ahead && for__flush_readahead(&out, 0) != 0) {
            // The temporary connection handles nothing: this ends the run.
            for__io_return(0, msg::write_error, msg::write_error, &out);
            return msg::write_error;
        }
        put_prompt(out, text, len);
        if (const int32_t r = for__put_sf(&out)) return r;
        if (const int32_t r = for__get_s(&in, nullptr, nullptr)) return r;
        const char *a = in.lub_a_cur;
        const int64_t n = in.lub_a_buf_limit > a ? in.lub_a_buf_limit - a : 0;
        *name = buffer;
        if (const int32_t r = take_text({a, static_cast<size_t>(n)}, name, length)) return r;
        if (*length > 0) return 0;
    }
}

}  // namespace

int32_t for__prompt_user(LUB *lub, char **name, int32_t *length) {
    *length = 0;
    if (const int32_t k = next_argument(); k != 0) {
        const char *arg = for__a_argv != nullptr && for__a_argv[k] != nullptr ? for__a_argv[k] : "";
        if (const int32_t r = take_text({arg, strnlen(arg, max_length + 1)}, name, length)) return r;
        // A blank argument is used up, and the prompt follows.
        if (*length > 0) return 0;
    }
    const auto unit = static_cast<int32_t>(lub->lub_unit);
    char *text = nullptr;
    int64_t text_len = 0;
    if (const int32_t r = build_prompt(unit, text, text_len)) return r;
    held_units held;
    LUB *out = nullptr, *in = nullptr;
    int32_t r = hold_standard_units(unit, held);
    if (r == 0) r = make_temporary(kestle::unit::std_output, *lub, out);
    if (r == 0) r = make_temporary(kestle::unit::std_input, *lub, in);
    if (r == 0) r = connect(out, true);
    if (r == 0) r = connect(in, false);
    if (r == 0) {
        out->lub_carriage = carriage_none;
        r = ask(*out, *in, text, text_len, name, length);
        // What was read after the answer is left for unit 5.
        if (in->lub_read_ahead) for__flush_readahead(in, 0);
    }
    discard(in);
    discard(out);
    held.release();
    for__free_vm(text);
    return r;
}
