// Child procedures of user-defined derived-type I/O as compiled code defines
// them: C functions with the exact argument lists (every argument by
// address, the character lengths last and by value).  Each call is recorded
// as the child saw it, and then runs the test's body, which plays the
// child's own statements and sets its IOSTAT and IOMSG.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::udio {

// What one call handed the child.
struct Call {
    void *value = nullptr;
    int32_t unit = 0;
    bool formatted = false;        // the DT, list-directed and namelist argument list
    std::string iotype;            // up to its NUL
    int64_t iotype_len = 0;
    bool iotype_terminated = false;
    uint64_t v_words[9] = {};      // the v_list descriptor, word by word
    std::vector<int64_t> v_values;
    char *iomsg = nullptr;
    int64_t iomsg_len = 0;
    char iomsg_first = 0;          // the first byte of the IOMSG argument on entry

    uint64_t v_base() const { return v_words[0]; }
    int64_t v_word(int i) const { return static_cast<int64_t>(v_words[i]); }
};

// The child's side of the call: the unit it names, its IOSTAT and IOMSG.
struct Child {
    Call &call;
    int32_t *iostat;
    char *iomsg;
    int64_t iomsg_len;

    int32_t unit() const { return call.unit; }
    // A Fortran child's assignment: blank-padded to the whole buffer, no NUL.
    void set_iomsg(std::string_view text) const {
        const size_t room = static_cast<size_t>(iomsg_len);
        const size_t n = text.size() < room ? text.size() : room;
        memcpy(iomsg, text.data(), n);
        memset(iomsg + n, ' ', room - n);
    }
    void fail(int32_t status, std::string_view text = {}) const {
        *iostat = status;
        if (!text.empty()) set_iomsg(text);
    }
};

struct Script {
    std::function<void(const Child &)> body;
    std::vector<Call> calls;
};

inline Script &script() {
    static Script s;
    return s;
}
// A fresh script: the calls forgotten, the body replaced.
inline void on_call(std::function<void(const Child &)> body) {
    script().calls.clear();
    script().body = std::move(body);
}
inline const std::vector<Call> &calls() { return script().calls; }

inline void run_body(Call &c, int32_t *iostat, char *iomsg, int64_t iomsg_len) {
    Script &s = script();
    s.calls.push_back(c);
    Call &kept = s.calls.back();
    if (s.body) s.body(Child{kept, iostat, iomsg, iomsg_len});
}

// SUBROUTINE child(dtv, unit, iostat, iomsg) of unformatted transfers.
extern "C" inline void unformatted_child(void *value, int32_t *unit, int32_t *iostat, char *iomsg,
                                         int64_t iomsg_len) {
    Call c;
    c.value = value;
    c.unit = *unit;
    c.iomsg = iomsg;
    c.iomsg_len = iomsg_len;
    c.iomsg_first = iomsg_len > 0 ? iomsg[0] : 0;
    run_body(c, iostat, iomsg, iomsg_len);
}

// SUBROUTINE child(dtv, unit, iotype, v_list, iostat, iomsg) of DT,
// list-directed and namelist transfers.
extern "C" inline void formatted_child(void *value, int32_t *unit, const char *iotype, void *v_list,
                                       int32_t *iostat, char *iomsg, int64_t iotype_len, int64_t iomsg_len) {
    Call c;
    c.value = value;
    c.unit = *unit;
    c.formatted = true;
    c.iotype_len = iotype_len;
    c.iotype.assign(iotype, static_cast<size_t>(iotype_len));
    c.iotype_terminated = iotype[iotype_len] == '\0';
    memcpy(c.v_words, v_list, sizeof c.v_words);
    const auto *base = reinterpret_cast<const int64_t *>(static_cast<uintptr_t>(c.v_words[0]));
    for (int64_t k = 0; k < c.v_word(6); ++k) c.v_values.push_back(base[k]);
    c.iomsg = iomsg;
    c.iomsg_len = iomsg_len;
    c.iomsg_first = iomsg[0];
    run_body(c, iostat, iomsg, iomsg_len);
}

inline const void *unformatted() { return reinterpret_cast<const void *>(&unformatted_child); }
inline const void *formatted() { return reinterpret_cast<const void *>(&formatted_child); }

}  // namespace kit::udio
