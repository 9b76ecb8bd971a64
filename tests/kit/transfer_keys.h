// The specifier list of a data-transfer statement, as compiled code lays it
// out: IOMSG=, POS=, BLANK=, DECIMAL=, DELIM=, PAD=, ROUND=, SIGN=, each
// optional, always in that order, then the end item.  Specifiers may be
// given in any order here; misplace() breaks the order on purpose.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kestle/types/keywords.h"
#include "tests/kit/keys.h"

namespace kit {

enum class Spec { iomsg, pos, blank, decimal, delim, pad, round, sign };

class TransferKeys {
public:
    TransferKeys &iomsg(char *var, int64_t len) { return put(Spec::iomsg, {"", var, len, 0}); }
    TransferKeys &pos(int64_t value) { return put(Spec::pos, {"", nullptr, 0, value}); }
    TransferKeys &blank(std::string_view v) { return text(Spec::blank, v); }
    TransferKeys &decimal(std::string_view v) { return text(Spec::decimal, v); }
    TransferKeys &delim(std::string_view v) { return text(Spec::delim, v); }
    TransferKeys &pad(std::string_view v) { return text(Spec::pad, v); }
    TransferKeys &round(std::string_view v) { return text(Spec::round, v); }
    TransferKeys &sign(std::string_view v) { return text(Spec::sign, v); }
    // The list puts `moved` just before `anchor` (both given) instead of in its place.
    TransferKeys &misplace(Spec moved, Spec anchor) {
        moved_ = moved;
        anchor_ = anchor;
        return *this;
    }

    // The list, built at the first call; no specifier may be added after.
    const uint8_t *desc() { return built().desc(); }
    const uint64_t *args() { return built().args(); }

private:
    struct Given {
        std::string text;
        char *var;
        int64_t len;
        int64_t value;
    };
    static constexpr uint8_t keyword[] = {kw_iomsg, kw_pos, kw_blank, kw_decimal, kw_delim, kw_pad, kw_round, kw_sign};

    TransferKeys &put(Spec s, Given g) {
        given_[static_cast<size_t>(s)] = std::move(g);
        return *this;
    }
    TransferKeys &text(Spec s, std::string_view v) { return put(s, {std::string(v), nullptr, 0, 0}); }

    void emit(Spec s) {
        const auto i = static_cast<size_t>(s);
        if (!given_[i]) return;
        const Given &g = *given_[i];
        if (s == Spec::iomsg) keys_.chars_at(kw_iomsg, g.var, g.len);
        else if (s == Spec::pos) keys_.value(kw_pos, tc_int8, g.value);
        else keys_.chars(keyword[i], g.text);
    }

    Keys &built() {
        if (done_) return keys_;
        done_ = true;
        for (size_t i = 0; i < given_.size(); ++i) {
            const auto s = static_cast<Spec>(i);
            if (moved_ && s == *anchor_) emit(*moved_);
            if (moved_ && s == *moved_) continue;
            emit(s);
        }
        keys_.end();
        return keys_;
    }

    std::array<std::optional<Given>, 8> given_{};
    std::optional<Spec> moved_, anchor_;
    Keys keys_;
    bool done_ = false;
};

}  // namespace kit
