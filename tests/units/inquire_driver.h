// INQUIRE driven as compiled code calls it: a specifier list whose
// variables the driver owns, the statement, then the answers read back.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kestle/records.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/inquire_args.h"
#include "kestle/types/keywords.h"
#include "kestle/units.h"
#include "kestle/listnml.h"
#include "tests/kit/io.h"
#include "tests/kit/items.h"
#include "tests/kit/keys.h"

namespace inquire_driver {

namespace kw = kestle::iq_kw;
inline constexpr int64_t untouched = 0x5A5A5A5A5A5A5A5ALL;
inline constexpr uint64_t handled = kestle::cf::err_handled;
inline constexpr uint64_t standard = kestle::cf::err_handled | kestle::cf::standard_semantics;

class Ask {
public:
    // A character variable of len characters, filled with '?' before the statement.
    Ask &chars(uint8_t code, size_t len = 24) {
        std::string &b = text_[code];
        b.assign(len, '?');
        keys_.chars_at(code, b.data(), static_cast<int64_t>(len));
        return *this;
    }
    // An integer or logical variable of the type code, stored in 8 bytes.
    Ask &number(uint8_t code, int8_t type = tc_int8) {
        num_[code] = untouched;
        keys_.ref(code, type, &num_[code]);
        return *this;
    }
    Ask &file(const std::string &name) {
        keys_.chars(kw_file, name);
        return *this;
    }
    Ask &text(uint8_t code, const std::string &t) {
        keys_.chars(code, t);
        return *this;
    }
    kit::Keys &keys() { return keys_; }

    int32_t run(int32_t unit, uint64_t flags = kestle::cf::err_handled) {
        keys_.end();
        kit::IoBlock blk;
        return for_inquire(blk, unit, flags, keys_.desc(), keys_.args());
    }

    // The answer without its trailing blanks; raw keeps them.
    std::string str(uint8_t code) const {
        std::string s = text_.at(code);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    const std::string &raw(uint8_t code) const { return text_.at(code); }
    int64_t num(uint8_t code) const { return num_.at(code); }

private:
    kit::Keys keys_;
    std::map<uint8_t, std::string> text_;
    std::map<uint8_t, int64_t> num_;
};

// OPEN with the specifiers the builder adds (IOSTAT= given).
template <class F>
int32_t open_unit(int32_t unit, F &&add, uint64_t flags = kestle::cf::err_handled) {
    kit::Keys k;
    add(k);
    k.end();
    kit::IoBlock blk;
    return for_open(blk, unit, flags, k.desc(), k.args());
}

inline int32_t open_named(int32_t unit, const std::string &name) {
    return open_unit(unit, [&](kit::Keys &k) { k.chars(kw_file, name); });
}

inline int32_t close_unit(int32_t unit) {
    kit::Keys k;
    k.end();
    kit::IoBlock blk;
    return for_close(blk, unit, kestle::cf::err_handled, k.desc(), k.args());
}

// WRITE (unit, *) text
inline int32_t write_text(int32_t unit, const std::string &text, uint64_t flags = kestle::cf::err_handled) {
    kit::Items i;
    i.chars(text.data(), static_cast<int64_t>(text.size())).end();
    kit::IoBlock blk;
    return for_write_seq_lis(blk, unit, flags, i.items(), i.args());
}

// WRITE (unit) value: one unformatted INTEGER(8).
inline int32_t write_int8(int32_t unit, int64_t v) {
    kit::Items i;
    i.value<int64_t>(tc_int8, v).end();
    kit::IoBlock blk;
    return for_write_seq(blk, unit, kestle::cf::err_handled, i.items(), i.args());
}

}  // namespace inquire_driver
