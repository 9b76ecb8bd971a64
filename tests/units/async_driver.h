// Units opened for asynchronous transfer by the OPEN statement, the
// statements the tests launch on them (an unformatted WRITE of one text
// record, a list-directed READ of one integer) and the WAIT statements, as
// compiled code calls them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kestle/listnml.h"
#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "tests/kit/async.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"
#include "tests/kit/temp_dir.h"

namespace async_driver {

namespace aio = kestle::aio;
namespace cf = kestle::cf;

struct OpenSpec {
    std::string file;                 // empty: no FILE=
    const char *form = "UNFORMATTED";
    const char *status = "UNKNOWN";
    const char *action = nullptr;
    bool async = true;
};

// OPEN (unit, ..., IOSTAT=): 0 or the IOSTAT value.
inline int32_t open_unit(int32_t unit, const OpenSpec &o) {
    kit::Keys keys;
    if (!o.file.empty()) keys.chars(kw_file, o.file);
    keys.chars(kw_form, o.form).chars(kw_status, o.status);
    if (o.action != nullptr) keys.chars(kw_action, o.action);
    if (o.async) keys.chars(kw_asynchronous, "YES");
    keys.end();
    kit::IoBlock blk;
    return for_open(blk, unit, cf::err_handled, keys.desc(), keys.args());
}

// CLOSE (unit[, STATUS=], IOSTAT=): 0 or the IOSTAT value.
inline int32_t close_unit(int32_t unit, const char *status = nullptr) {
    kit::Keys keys;
    if (status != nullptr) keys.chars(kw_dispose, status);
    keys.end();
    kit::IoBlock blk;
    return for_close(blk, unit, cf::err_handled, keys.desc(), keys.args());
}

// WRITE (unit) text: one unformatted record.
inline kit::AsyncStatement write_text(std::string text) {
    return [text](int32_t unit, uint64_t flags) {
        kit::Items items;
        items.chars(text.data(), static_cast<int64_t>(text.size())).end();
        kit::IoBlock blk;
        return for_write_seq(blk, unit, flags, items.items(), items.args());
    };
}

// READ (unit, *) v: one integer, list-directed.
inline kit::AsyncStatement read_integer(int32_t *v) {
    return [v](int32_t unit, uint64_t flags) {
        kit::Items items;
        items.ref(tc_int4, v).end();
        kit::IoBlock blk;
        return for_read_seq_lis(blk, unit, flags, items.items(), items.args());
    };
}

// WAIT (unit[, END=][, IOSTAT=]).
inline int32_t wait_all(int32_t unit, uint64_t flags = cf::err_handled) {
    kit::IoBlock blk;
    return for_wait(blk, unit, flags);
}

inline int32_t wait_id(int32_t unit, int64_t id, uint64_t flags = cf::err_handled) {
    kit::IoBlock blk;
    return for_waitid(blk, unit, flags, id);
}

// The records of an unformatted sequential file (4-byte length before and
// after each); nullopt when the framing is broken.
inline std::optional<std::vector<std::string>> records(const std::string &bytes) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        uint32_t head = 0, tail = 0;
        if (bytes.size() - at < 8) return std::nullopt;
        memcpy(&head, bytes.data() + at, 4);
        if (bytes.size() - at - 8 < head) return std::nullopt;
        memcpy(&tail, bytes.data() + at + 4 + head, 4);
        if (tail != head) return std::nullopt;
        out.emplace_back(bytes.substr(at + 4, head));
        at += 8 + head;
    }
    return out;
}

inline std::vector<std::string> file_records(const std::string &path) {
    auto r = records(kit::read_file(path));
    EXPECT_TRUE(r.has_value()) << "the framing of " << path << " is broken";
    return r.value_or(std::vector<std::string>{});
}

}  // namespace async_driver
