// Exact integer oracles for the conversion tests, from GMP: the digits of a
// value or of a little-endian byte string in any radix, and the value of a
// digit string.
#pragma once

#include <gmp.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace kit {

class Mpz {
public:
    Mpz() { mpz_init(v_); }
    ~Mpz() { mpz_clear(v_); }
    Mpz(const Mpz &) = delete;
    Mpz &operator=(const Mpz &) = delete;
    mpz_ptr get() { return v_; }

    static void from_bytes_le(mpz_ptr out, const uint8_t *bytes, size_t n) {
        mpz_import(out, n, -1, 1, 0, 0, bytes);
    }
    // Upper-case digits, and "" for zero (the converters show a zero by its
    // minimum digit count alone).
    static std::string digits(mpz_srcptr v, int radix) {
        if (mpz_sgn(v) == 0) return "";
        std::string s(mpz_sizeinbase(v, radix) + 2, '\0');
        mpz_get_str(s.data(), radix, v);
        s.resize(strlen(s.c_str()));
        if (!s.empty() && s[0] == '-') s.erase(0, 1);
        for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return s;
    }

private:
    mpz_t v_;
};

inline std::string digits_u64(uint64_t v, int radix) {
    Mpz z;
    mpz_import(z.get(), 1, -1, sizeof v, 0, 0, &v);
    return Mpz::digits(z.get(), radix);
}

inline std::string digits_bytes(const std::vector<uint8_t> &bytes, int radix) {
    Mpz z;
    Mpz::from_bytes_le(z.get(), bytes.data(), bytes.size());
    return Mpz::digits(z.get(), radix);
}

}  // namespace kit
