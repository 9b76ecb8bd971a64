// The traceback text builder: frames of the calling thread from the C
// library's backtrace, named through dladdr.  It is called from the signal
// handler too, so it formats by hand into the caller's buffer and never
// allocates once warmed up (the first backtrace loads the unwinder).

#include <dlfcn.h>
#include <execinfo.h>
#include <ucontext.h>

#include <cstdint>
#include <cstring>

#include "kestle/support.h"

namespace {

constexpr int max_frames = 64;

struct text_out {
    char *p;
    size_t room;   // bytes left, the terminator included
    void put(const char *s) {
        while (*s && room > 1) { *p++ = *s++; --room; }
        *p = '\0';
    }
    void put_hex(uintptr_t v) {
        char digits[2 + 16 + 1];
        char *d = digits + sizeof digits - 1;
        *d = '\0';
        do { *--d = "0123456789abcdef"[v & 0xF]; v >>= 4; } while (v != 0);
        *--d = 'x';
        *--d = '0';
        put(d);
    }
    void put_dec(int v) {
        char digits[12];
        char *d = digits + sizeof digits - 1;
        *d = '\0';
        unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
        do { *--d = static_cast<char>('0' + u % 10); u /= 10; } while (u != 0);
        put(d);
    }
};

const char *base_name(const char *path) {
    const char *slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void put_frame(text_out &out, int index, void *pc, bool terse) {
    out.put("#");
    out.put_dec(index);
    out.put("  ");
    out.put_hex(reinterpret_cast<uintptr_t>(pc));
    Dl_info info{};
    if (dladdr(pc, &info) != 0) {
        if (info.dli_sname != nullptr) {
            out.put("  ");
            out.put(info.dli_sname);
            if (!terse) {
                out.put("+");
                out.put_hex(reinterpret_cast<uintptr_t>(pc) - reinterpret_cast<uintptr_t>(info.dli_saddr));
            }
        }
        if (info.dli_fname != nullptr) {
            out.put("  (");
            out.put(terse ? base_name(info.dli_fname) : info.dli_fname);
            out.put(")");
        }
    }
    out.put("\n");
}

}  // namespace

void tbk_warm_up(void) {
    void *frames[2];
    backtrace(frames, 2);
}

int tbk_string_stack_signal_impl(const void *context, char *buf, size_t room, int terse, int caller_flag, int level) {
    (void)level;
    if (buf == nullptr || room == 0) return 0;
    buf[0] = '\0';
    void *frames[max_frames];
    const int n = backtrace(frames, max_frames);

    // With a signal context, start at the interrupted instruction; otherwise
    // leave out this builder's own frame.
    int first = n > 1 ? 1 : 0;
    if (context != nullptr) {
        const auto *mc = static_cast<const mcontext_t *>(context);
        void *fault_pc = reinterpret_cast<void *>(mc->gregs[REG_RIP]);
        for (int i = 0; i < n; ++i)
            if (frames[i] == fault_pc) { first = i; break; }
    }
    text_out out{buf, room};
    out.put(caller_flag != 0 ? "Traceback requested:\n" : "Traceback:\n");
    for (int i = first; i < n; ++i) put_frame(out, i - first, frames[i], terse != 0);
    return 0;
}
