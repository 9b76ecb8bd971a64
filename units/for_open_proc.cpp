// The file opening procedure: turns an open_arg_block and an unconnected
// unit into a connection.
//
// Every specifier is checked before anything exists on disk, since the
// name resolution already creates a scratch file; a connection that still
// fails afterwards takes its scratch file away with it.  The rest follows
// the order the record attributes depend on: the file opened, locked and
// looked at, the carriage control decided, the pending record of another
// unit on the same file written, the byte order chosen, the file
// positioned, and the buffers made last.

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"
#include "units/for_open_attrs.h"
#include "units/for_open_proc.h"
#include "units/unit_table.h"

namespace {

namespace msg = kestle::msg;
namespace oa = kestle::oa;
namespace attrs = kestle::open_attrs;
namespace op = kestle::open_proc;

constexpr int32_t name_copy_extra = 10;
constexpr char empty_name[] = "";

struct connection {
    connection(open_arg_block &block, LUB &lub) : b(block), u(lub) {}
    open_arg_block &b;
    LUB &u;
    char name[kestle::file_name::buffer_size] = {};
    int32_t name_len = 0;
    int32_t open_needed = 1, positioning = 1;
    int scratch_errno = 0;
    bool handed = false;        // the descriptor slot hands in an open descriptor
    int32_t handed_fd = -1;
    op::open_request rq;
    int64_t preferred_block = 0;
};

// The compatibility dialect makes an OPEN without FILE= and STATUS= a
// scratch file.
void dialect_default_status(connection &c) {
    if (c.u.lub_nuf_rules && c.b.slot[oa::implicit_open] == 0 && c.b.slot[oa::file] == 0 &&
        c.b.slot[oa::status] == 0)
        c.b.slot[oa::status] = kestle::key::status_scratch;
}

// Everything the specifiers decide before the file is named.
int32_t check_specifiers(connection &c) {
    LUB &u = c.u;
    const open_arg_block &b = c.b;
    if (const int32_t r = op::set_access_mode(u, b, c.rq)) return r;
    if (const int32_t r = attrs::set_access(u, b)) return r;
    if (const int32_t r = op::set_status(u, b, c.rq)) return r;
    if (const int32_t r = op::set_dispose(u, b)) return r;
    if (const int32_t r = attrs::set_form_and_records(u, b)) return r;
    if (const int32_t r = attrs::set_blank_and_recl(u, c.b)) return r;
    if (const int32_t r = attrs::set_formatted_modes(u, b)) return r;
    if (const int32_t r = op::set_share(u, b)) return r;
    attrs::set_layout(u);
    return attrs::check_buffered_value(b);
}

// The descriptor slot: {flag, descriptor} as two 32-bit halves.
void read_descriptor_slot(connection &c) {
    int32_t halves[2];
    memcpy(halves, &c.b.slot[oa::descriptor], sizeof halves);
    c.handed = halves[0] != 0;
    c.handed_fd = halves[1];
    // A standard descriptor handed in stays the process's after CLOSE.
    if (c.handed && c.handed_fd >= 0 && c.handed_fd <= 2) c.u.lub_std_stream = 1;
}

int32_t resolve_name(connection &c) {
    LUB &u = c.u;
    if (!c.handed) {
        name_request rq{c.b.slot[oa::status],
                        reinterpret_cast<const char *>(static_cast<uintptr_t>(c.b.slot[oa::file])), c.b.slot[oa::file_len],
                        reinterpret_cast<const char *>(static_cast<uintptr_t>(c.b.slot[oa::default_file])),
                        c.b.slot[oa::default_file_len]};
        const int32_t r = for__compute_filename(&u, &rq, c.name, &c.open_needed, &c.positioning);
        if (r != 0) return r;
        if (!c.open_needed && u.lub_fd < 0) c.scratch_errno = errno;
        c.name_len = static_cast<int32_t>(strnlen(c.name, kestle::file_name::max_length));
    }
    if (u.lub_file_name_len > 0) for__free_vm(const_cast<char *>(u.lub_a_file_name));
    u.lub_a_file_name = empty_name;
    u.lub_file_name_len = 0;
    if (c.name_len > 0) {
        void *copy = nullptr;
        if (for__get_vm(c.name_len + name_copy_extra, 0, &copy) != 0) return msg::insufficient_vm;
        memcpy(copy, c.name, static_cast<size_t>(c.name_len) + 1);
        u.lub_a_file_name = static_cast<const char *>(copy);
        u.lub_file_name_len = static_cast<int16_t>(c.name_len);
    }
    if (u.lub_recnum == 0) u.lub_recnum = 1;
    return 0;
}

// A unit the resolution put on the process's standard output or standard
// error writes to a terminal-like stream.
void mark_standard_stream(connection &c) {
    const int fd = c.u.lub_fd;
    if (!c.open_needed && !c.u.lub_scratch && (fd == STDOUT_FILENO || fd == STDERR_FILENO))
        c.u.lub_layout = attrs::layout_terminal;
}

// Another unit's unfinished formatted record on the same file goes first.
int32_t enter_open_file_table(connection &c) {
    LUB &u = c.u;
    if (!u.lub_formatted) return 0;
    if (const int32_t r = for__add_to_lf_table(&u)) return r;
    for_file_entry *e = u.lub_a_file_entry;
    if (e == nullptr || !e->pending || u.lub_child_depth != 0) return 0;
    return kestle::units::write_pending_record(*e, sk_open);
}

void set_truncate_after_write(LUB &u) {
    u.lub_truncate_after_write = !u.lub_access_append && u.lub_seekable && !(u.lub_nuf_rules && u.lub_access_direct) &&
                                 (u.lub_formatted || !u.lub_access_stream);
}

int32_t open_file(connection &c) {
    LUB &u = c.u;
    const op::descriptor_source src{c.open_needed != 0, c.scratch_errno, c.handed, c.handed_fd, c.b.slot[oa::user_open]};
    if (const int32_t r = op::obtain_descriptor(u, c.name, c.name_len, c.rq, src)) return r;
    if (const int32_t r = op::take_share_lock(u)) return r;
    attrs::set_carriage_after_open(u);
    if (const int32_t r = op::inspect_file(u, c.preferred_block)) return r;
    if (const int32_t r = enter_open_file_table(c)) return r;
    if (u.lub_access_direct && !u.lub_seekable) return msg::inconsistent_org;
    // The byte order decides what an endfile record at the end looks like.
    if (!u.lub_formatted) {
        if (const int32_t r = for__set_foreign_bits(&u, &c.b)) return r;
    }
    return op::position_connection(u, c.b, c.name, c.positioning != 0);
}

int32_t connect(connection &c) {
    LUB &u = c.u;
    dialect_default_status(c);
    if (const int32_t r = check_specifiers(c)) return r;
    read_descriptor_slot(c);
    if (const int32_t r = resolve_name(c)) return r;
    mark_standard_stream(c);
    if (const int32_t r = attrs::set_buffering(u, c.b)) return r;
    if (const int32_t r = open_file(c)) return r;
    set_truncate_after_write(u);
    if (const int32_t r = attrs::set_buffers(u, c.b, c.preferred_block)) return r;

    const off_t at = lseek(u.lub_fd, 0, SEEK_CUR);
    // The header byte of a length-byte-blocked file is still to come.
    if (c.positioning && u.lub_layout == attrs::layout_blocked && at == 0) u.lub_at_file_start = 1;
    if (u.lub_seekable && at >= 0) u.lub_file_pos = u.lub_buf_file_pos = at;
    u.lub_connected = 1;
    for__l_exit_hand_decl = 1;
    return 0;
}

// A failed connection gives up its lock, and a scratch file made for it.
void abandon(connection &c) {
    LUB &u = c.u;
    if (u.lub_fd >= 0) op::drop_share_lock(u);
    if (u.lub_scratch && !c.open_needed && u.lub_fd >= 0) {
        close(u.lub_fd);
        u.lub_fd = -1;
        if (c.name_len > 0) unlink(c.name);
    }
}

}  // namespace

int32_t for__open_proc(open_arg_block *block, LUB *lub) {
    connection c(*block, *lub);
    const int32_t r = connect(c);
    if (r != 0) abandon(c);
    return r;
}
