// PERROR: the caller's prefix and the text of the last error, as one line
// written on unit 0 by a formatted WRITE.

#include <unistd.h>

#include <cstring>

#include "core/diag_internal.h"
#include "core/stop_internal.h"
#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/comp_fmt.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

namespace msg = kestle::msg;

constexpr size_t work_size = 1157;

size_t trimmed(const char *text, size_t n) {
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0' || text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    return n;
}

// True when unit 0 is connected, or its default connection connects it.
// Until the unit can be connected the line goes to standard error itself.
bool unit_0_connected() {
    LUB *lub = nullptr;
    if (for__acquire_lun(kestle::unit::std_error, &lub, nullptr, sk_write_seq_fmt) != 0 || lub == nullptr)
        return false;
    if (!lub->lub_connected &&
        for__open_default(lub, kestle::key::access_sequential, kestle::key::status_unknown,
                          kestle::key::form_formatted) != 0) {
        // The WRITE would fail the same way: its own statement reports it.
        for__io_return(2, msg::write_error, msg::write_error, lub);
        return false;
    }
    const bool connected = lub->lub_connected && lub->lub_a_buf != nullptr;
    for__release_lun(kestle::unit::std_error);
    return connected;
}

void write_line(const char *line, size_t n) {
    if (!unit_0_connected()) {
        kestle::stop::write_fd(STDERR_FILENO, " ", 1);
        kestle::stop::write_fd(STDERR_FILENO, line, static_cast<int64_t>(n));
        kestle::stop::write_fd(STDERR_FILENO, "\n", 1);
        return;
    }
    io_block blk{};
    static const int8_t items[] = {56, 4, 1, 0};
    const uint64_t args[] = {n, reinterpret_cast<uint64_t>(line)};
    static const char format_text[] = "(1H ,A)";
    const char_format format{sizeof format_text - 1, format_text};
    if (const int32_t r = for_write_seq_fmt(&blk, kestle::unit::std_error, kestle::cf::char_format, items, args,
                                            &format))
        for_errsns_load(r, 0, 0, 0, 0);
}

}  // namespace

void for_perror_(const char *prefix, int32_t length) {
    static char text[work_size];
    for_gerror_i(text, static_cast<int32_t>(sizeof text - 1));
    text[sizeof text - 1] = '\0';
    const size_t tn = trimmed(text, strlen(text));
    const size_t pn = length > 0 ? strnlen(prefix, static_cast<size_t>(length)) : 0;

    void *mem = nullptr;
    const int32_t got = for__get_vm(static_cast<int64_t>(pn + 2 + tn + 1), 0, &mem);
    kestle::redirect_stderr();
    if (got != 0) {
        // No memory for the line: the text goes to standard error itself.
        constexpr int fd = STDERR_FILENO;
        kestle::stop::write_fd(fd, prefix, static_cast<int64_t>(pn));
        kestle::stop::write_fd(fd, " : ", 3);
        kestle::stop::write_fd(fd, text, static_cast<int64_t>(tn));
        kestle::stop::write_fd(fd, "\n ", 2);
        const char *m = for__get_msg(msg::no_message_memory, 0);
        kestle::stop::write_fd(fd, m, static_cast<int64_t>(strlen(m)));
        kestle::stop::write_fd(fd, "\n", 1);
        return;
    }
    char *line = static_cast<char *>(mem);
    size_t n = 0;
    memcpy(line, prefix, pn);
    n += pn;
    if (length != 0) {
        memcpy(line + n, ": ", 2);
        n += 2;
    }
    memcpy(line + n, text, tn);
    n += tn;
    write_line(line, n);
    for__free_vm(line);
}
