// Connecting units by hand, as the opening code will connect them: the unit
// services are tested on real files before OPEN itself exists.  The LUB is
// filled the way the opening code fills it (a heap copy of the name, the
// descriptor, the form, a record buffer, the open-file entry of a formatted
// unit), so that CLOSE, the status return and the exit handler free it as
// they will free a unit that OPEN connected.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "kestle/core.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace kit {

struct Connection {
    std::string name;            // the file name the unit carries
    int fd = -1;                 // -1: open the name read-write, created when missing
    bool formatted = true;
    int64_t recl = 256;          // record buffer size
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
    void *buf = nullptr;
    for__get_vm(c.recl + 16, 0, &buf);
    u->lub_a_buf = u->lub_a_cur = static_cast<char *>(buf);
    u->lub_a_buf_limit = u->lub_a_buf + c.recl;
    u->lub_buf_size = u->lub_recl = c.recl;
    u->lub_recnum = 1;
    u->lub_access_sequential = 1;
    u->lub_connected = 1;
    if (c.formatted) {
        u->lub_formatted = 1;
        u->lub_carriage = 2;   // LIST
        for__add_to_lf_table(u);
    } else {
        u->lub_unformatted = 1;
    }
    for__release_lun(unit);
    return u;
}

// Puts text into the unit's record buffer as the current record.
inline void put_record_text(LUB *u, const std::string &text) {
    memcpy(u->lub_a_buf, text.data(), text.size());
    u->lub_a_cur = u->lub_a_buf + text.size();
}

}  // namespace kit
