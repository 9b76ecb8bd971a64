// What the item conversion tests share: an internal unit's ISB as the
// formatted item loops hand it over, and items decoded from the item strings
// compiled code passes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kestle/core.h"
#include "kestle/fmt_val.h"
#include "kestle/types/edit_opcode.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/units.h"
#include "tests/kit/item_info.h"
#include "tests/kit/items.h"

namespace fv {

// The bits of a real value, as an item's low bytes.
inline uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }
inline uint64_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// The edit state a case sets besides the descriptor.
struct Modes {
    uint8_t modes = 0;        // isb_modes
    uint8_t edit = 0;         // isb_edit_flags
    uint8_t item = 0;         // isb_item_flags
    uint8_t round = 0;        // isb_round
    int8_t scale = 0;         // isb_scale
};

// The unit's modes a case sets.
struct UnitModes {
    bool comma = false;
    bool nonzero_true = false;
    bool std_semantics = false;
    bool nuf_format = false;
    bool minus_zero = false;
    bool g_zero_f = false;
};

// One statement on the internal unit: the ISB that for__create_lub gives it.
class Statement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(for__create_lub(-5, &lub), 0);
        isb = lub->lub_a_fmt_isb;
        ASSERT_NE(isb, nullptr);
    }
    void TearDown() override {
        if (lub == nullptr) return;
        for__free_vm(lub->lub_a_fmt_isb);
        for__free_vm(lub);
    }

    // The interpreter's decoded descriptor; the statement's other state is
    // cleared as each statement starts.
    void edit(int8_t opcode, int64_t w, uint16_t d = 0, uint16_t e = 0, const Modes &m = {}) {
        isb->isb_opcode = opcode;
        isb->isb_w = w;
        isb->isb_d = d;
        isb->isb_e = e;
        isb->isb_modes = m.modes;
        isb->isb_edit_flags = m.edit;
        isb->isb_item_flags = m.item;
        isb->isb_round = m.round;
        isb->isb_scale = m.scale;
    }
    void unit(const UnitModes &u) {
        lub->lub_decimal = u.comma ? 2 : 1;
        lub->lub_nonzero_true = u.nonzero_true;
        lub->lub_std_semantics = u.std_semantics;
        lub->lub_nuf_format = u.nuf_format;
        lub->lub_minus_zero = u.minus_zero;
        lub->lub_g_zero_f = u.g_zero_f;
    }

    LUB *lub = nullptr;
    ISB *isb = nullptr;
};

// An I/O item with storage of its own, passed by address ({address} or
// {length, address}) and decoded as the item loop decodes it.
class Item {
public:
    // A value of the type code, from the low bytes of lo and hi.
    Item(int8_t tc, uint64_t lo, uint64_t hi = 0) {
        memcpy(bytes_, &lo, 8);
        memcpy(bytes_ + 8, &hi, 8);
        items_.ref(tc, bytes_).end();
        info_ = kit::first_item(items_);
    }
    Item(int8_t tc, double v) : Item(tc, std::bit_cast<uint64_t>(v)) {}
    Item(int8_t tc, float v) : Item(tc, uint64_t{std::bit_cast<uint32_t>(v)}) {}
    Item(int8_t tc, __float128 v) {
        memcpy(bytes_, &v, sizeof v);
        items_.ref(tc, bytes_).end();
        info_ = kit::first_item(items_);
    }
    // A character item.
    explicit Item(std::string_view text) : chars_(text.begin(), text.end()) {
        items_.chars(chars_.data(), static_cast<int64_t>(chars_.size())).end();
        info_ = kit::first_item(items_);
    }
    // A code that no I/O list carries but the conversions accept (the
    // text-to-number intrinsics fill their own item): filled by hand.
    struct Direct {};
    Item(Direct, int8_t tc, int64_t elem_size, uint64_t lo = 0) {
        memcpy(bytes_, &lo, 8);
        info_ = dsc_itm_info{bytes_, elem_size, tc, elem_size, nullptr};
    }
    Item(const Item &) = delete;
    Item &operator=(const Item &) = delete;

    const dsc_itm_info *info() const { return &info_; }
    template <class T>
    T as() const {
        T v;
        memcpy(&v, info_.addr, sizeof v);
        return v;
    }
    uint64_t low() const { return as<uint64_t>(); }
    std::string text() const { return std::string(chars_.begin(), chars_.end()); }

private:
    kit::Items items_;
    alignas(16) unsigned char bytes_[32] = {};
    std::vector<char> chars_;
    dsc_itm_info info_{};
};

}  // namespace fv
