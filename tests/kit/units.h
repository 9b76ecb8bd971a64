// Connecting units by hand, as the opening code will connect them: the unit
// services are tested on real files before OPEN itself exists.  The LUB is
// filled the way the opening code fills it (a heap copy of the name, the
// descriptor, the form, a record buffer, the open-file entry and the ISB
// of a formatted unit), so that CLOSE, the status return and the exit handler free it as
// they will free a unit that OPEN connected.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "kestle/core.h"
#include "kestle/types/isb.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace kit {

struct Connection {
    std::string name;            // the file name the unit carries
    int fd = -1;                 // -1: open the name read-write, created when missing; 0 to 2: a standard stream
    bool formatted = true;
    int64_t recl = 256;          // RECL: the record length in bytes, framing included
    int64_t buffer = 0;          // record buffer size; 0: RECL + 4, the least the opening code gives
    uint8_t rectype = 0;         // record type code; 0: none chosen
    uint8_t carriage = 0;        // 1 FORTRAN, 2 LIST, 3 NONE; 0: LIST when formatted, else NONE
    int64_t layout = -1;         // unit layout code; -1: by the form and access (3, 2, 11, 6)
    bool direct = false;         // direct access, else sequential
    bool stream = false;         // STREAM access (with the sequential bit)
    bool buffered = false;       // the buffered and requested-buffering bits
    bool big_endian = false;
    bool truncate_after_write = false;
    bool recl_default = false;   // RECL was not given: the record may grow
};

// The unit's LUB, connected and not held (null when acquisition failed).
inline LUB *connect_unit(int32_t unit, const Connection &c) {
    LUB *u = nullptr;
    if (for__acquire_lun(unit, &u, nullptr, sk_open) != 0 || u == nullptr) {
        ADD_FAILURE() << "cannot acquire unit " << unit;
        return nullptr;
    }
    if (u->lub_connected) {   // a reconnection closes the old connection first, as OPEN does
        close_args defaults{};
        for__close_proc(&defaults, u);
    }
    void *name = nullptr;
    for__get_vm(static_cast<int64_t>(c.name.size() + 1), 0, &name);
    memcpy(name, c.name.c_str(), c.name.size() + 1);
    u->lub_a_file_name = static_cast<char *>(name);
    u->lub_file_name_len = static_cast<int16_t>(c.name.size() < 32767 ? c.name.size() : 32767);
    u->lub_fd = c.fd >= 0 ? c.fd : open(c.name.c_str(), O_RDWR | O_CREAT, 0644);
    // A standard descriptor handed in is the process's stream, as the name
    // resolution marks it: CLOSE leaves it open.
    u->lub_std_stream = c.fd >= 0 && c.fd <= 2 ? 1 : 0;
    struct stat st {};
    u->lub_seekable = fstat(u->lub_fd, &st) == 0 && st.st_nlink > 0 && !S_ISFIFO(st.st_mode) &&
                      !S_ISSOCK(st.st_mode) && !isatty(u->lub_fd) && S_ISREG(st.st_mode);
    const int64_t size = c.buffer > 0 ? c.buffer : c.recl + 4;
    void *buf = nullptr;
    for__get_vm(size + 16, 0, &buf);
    memcpy(static_cast<char *>(buf) + size, "@#3#5#7#9#0#3#5", 16);
    u->lub_a_buf = u->lub_a_cur = u->lub_a_data_end = static_cast<char *>(buf);
    u->lub_a_buf_limit = u->lub_a_buf + c.recl;
    u->lub_buf_size = size;
    u->lub_recl = u->lub_recl_spec = c.recl;
    u->lub_recnum = 1;
    u->lub_rectype = c.rectype;
    u->lub_access_sequential = c.direct ? 0 : 1;
    u->lub_access_direct = c.direct ? 1 : 0;
    u->lub_access_stream = c.stream ? 1 : 0;
    u->lub_write_buffered = u->lub_buffered = c.buffered ? 1 : 0;
    u->lub_big_endian = c.big_endian ? 1 : 0;
    u->lub_truncate_after_write = c.truncate_after_write ? 1 : 0;
    u->lub_recl_default = c.recl_default ? 1 : 0;
    u->lub_connected = 1;
    if (c.formatted) {
        // One zeroed state block serves as the formatted and the
        // list-directed ISB of the connection.
        void *isb = nullptr;
        for__get_vm(kestle::isb::block_size, 0, &isb);
        memset(isb, 0, kestle::isb::block_size);
        u->lub_a_fmt_isb = static_cast<ISB *>(isb);
        u->lub_a_fmt_isb->isb_a_lub = u;
        u->lub_a_ldir_isb = static_cast<ldir_isb *>(isb);
        u->lub_formatted = 1;
        u->lub_carriage = c.carriage != 0 ? c.carriage : 2;
        u->lub_layout = c.layout >= 0 ? c.layout : (c.direct ? 2 : 3);
        for__add_to_lf_table(u);
    } else {
        u->lub_unformatted = 1;
        u->lub_carriage = c.carriage != 0 ? c.carriage : 3;
        u->lub_layout = c.layout >= 0 ? c.layout : (c.direct ? 6 : 11);
    }
    for__release_lun(unit);
    return u;
}

// The record buffer's guard text is in place after its last byte.
inline bool guard_intact(const LUB *u) { return memcmp(u->lub_a_buf + u->lub_buf_size, "@#3#5#7#9#0#3#5", 16) == 0; }

// Begins a record at the record start as the statement layers prepare one
// (after the reserved leading length word of record types 2 and 4, the
// length and control word of a segmented record, or the 5 bytes of room
// before the carriage-control character of a FORTRAN record) and puts the
// text there; for a FORTRAN record the text begins with its
// carriage-control character.
inline void build_record(LUB *u, std::string_view text) {
    char *s = u->lub_a_rec_start != nullptr ? u->lub_a_rec_start : u->lub_a_buf;
    char *data = s;
    if (u->lub_rectype == 2 || u->lub_rectype == 4) {
        data = s + 4;
    } else if (u->lub_rectype == 3) {
        s[2] = 3;   // control word: first and last segment
        s[3] = 0;
        data = s + 4;
    } else if (u->lub_formatted && u->lub_carriage == 1) {
        data = s + 5;
    }
    memcpy(data, text.data(), text.size());
    u->lub_a_cur = data + text.size();
    u->lub_a_rec_end = nullptr;
}

// Puts text into the unit's record buffer as the current record.
inline void put_record_text(LUB *u, const std::string &text) {
    memcpy(u->lub_a_buf, text.data(), text.size());
    u->lub_a_cur = u->lub_a_buf + text.size();
}

}  // namespace kit
