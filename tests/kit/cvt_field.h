// Text fields for the conversion routines as their callers hand them over:
// an output field of exactly w characters inside guard bytes, so a write
// outside it (or any write on an argument error) shows; an input field in a
// heap block of exactly its length, so the sanitizers catch a read past it.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace kit {

class OutField {
public:
    static constexpr size_t guard = 16;
    static constexpr char fresh = '#';

    explicit OutField(int w) : w_(w < 0 ? 0 : static_cast<size_t>(w)), buf_(w_ + 2 * guard, fresh) {}

    char *data() { return buf_.data() + guard; }
    std::string text() const { return buf_.substr(guard, w_); }
    // Nothing outside the field was written.
    bool guards_intact() const {
        return buf_.substr(0, guard) == std::string(guard, fresh) &&
               buf_.substr(guard + w_) == std::string(guard, fresh);
    }
    // Nothing at all was written.
    bool untouched() const { return buf_ == std::string(buf_.size(), fresh); }

private:
    size_t w_;
    std::string buf_;
};

// Runs convert(field) on a fresh field of w characters and checks the status,
// that nothing outside the field was written, and the text; a null text means
// an argument error, which must write nothing at all.
template <class F>
void expect_output(int w, F &&convert, int32_t status, const char *text, const std::string &row) {
    OutField f(w);
    EXPECT_EQ(convert(f.data()), status) << row;
    EXPECT_TRUE(f.guards_intact()) << row << ": wrote outside the field";
    if (text == nullptr) {
        EXPECT_TRUE(f.untouched()) << row << ": wrote on an argument error";
    } else {
        EXPECT_EQ(f.text(), text) << row;
    }
}

class InField {
public:
    explicit InField(std::string_view text) : len_(static_cast<int>(text.size())), p_(new char[text.size()]) {
        if (!text.empty()) memcpy(p_.get(), text.data(), text.size());
    }
    const char *data() const { return p_.get(); }
    int len() const { return len_; }

private:
    int len_;
    std::unique_ptr<char[]> p_;
};

}  // namespace kit
