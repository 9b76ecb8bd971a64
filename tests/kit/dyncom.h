// A dyncom_block as compiled code builds it for a procedure that uses
// dynamic COMMON blocks: {count, procedure name, flags}, then {block name,
// address of the pointer variable, declared size} per block.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kestle/types/dyncom.h"
#include "tests/kit/dope.h"

namespace kit {

// A copy of the text that lives as long as the process, as the names of
// compiled code do (the registry keeps the address it was given).
inline const char *lasting(const std::string &text) {
    static std::vector<char *> *kept = new std::vector<char *>;   // reachable until the end
    char *copy = new char[text.size() + 1];
    memcpy(copy, text.c_str(), text.size() + 1);
    kept->push_back(copy);
    return copy;
}

class DynCom {
public:
    explicit DynCom(const std::string &procedure, uint64_t flags = 0) : w_{0, address(lasting(procedure)), 0} {
        w_[2] = static_cast<int64_t>(flags);
    }
    DynCom &add(const std::string &name, void **pointer, int64_t size) {
        w_.push_back(address(lasting(name)));
        w_.push_back(address(pointer));
        w_.push_back(size);
        ++w_[0];
        return *this;
    }
    // The count word as given (a test may pass 0 or less with entries).
    DynCom &count(int64_t n) {
        w_[0] = n;
        return *this;
    }
    const dyncom_block *get() const { return reinterpret_cast<const dyncom_block *>(w_.data()); }

private:
    std::vector<int64_t> w_;
};

}  // namespace kit
