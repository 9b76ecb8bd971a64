// INDEX in both directions by two-way string matching: linear time and
// constant space whatever the text, so a periodic text and a long needle
// that almost matches it cost no more than a random one.  The backward
// search is the forward one on both operands read from their last byte; a
// one-byte needle is a byte search.

#include <cstddef>
#include <cstdint>

#include "intrinsics/for_f90str.h"
#include "kestle/intrinsics.h"

namespace {

using namespace kestle::str;

using index_t = ptrdiff_t;
constexpr index_t none = -1;

// An operand read from its first byte.
struct Forward {
    const byte *p;
    index_t n;
    byte operator[](index_t i) const { return p[i]; }
    // Whether the k bytes from i equal the k bytes from j.
    bool same(index_t i, index_t j, index_t k) const { return memcmp(p + i, p + j, static_cast<size_t>(k)) == 0; }
    // The first index holding c, or none.
    index_t find(byte c) const {
        const void *hit = memchr(p, c, static_cast<size_t>(n));
        return hit != nullptr ? static_cast<const byte *>(hit) - p : none;
    }
};

// An operand read from its last byte: index i is byte n-1-i.
struct Backward {
    const byte *p;
    index_t n;
    byte operator[](index_t i) const { return p[n - 1 - i]; }
    bool same(index_t i, index_t j, index_t k) const {
        return memcmp(p + n - i - k, p + n - j - k, static_cast<size_t>(k)) == 0;
    }
    index_t find(byte c) const {
        const void *hit = memrchr(p, c, static_cast<size_t>(n));
        return hit != nullptr ? n - 1 - (static_cast<const byte *>(hit) - p) : none;
    }
};

// The start of the maximal suffix of x less one (-1 for all of x) under the
// byte order, or under its reverse, and the period of that suffix.
template <class View>
index_t maximal_suffix(const View &x, bool reverse_order, index_t *period) {
    index_t start = -1, j = 0, k = 1, p = 1;
    while (j + k < x.n) {
        const byte a = x[j + k], b = x[start + k];
        if (reverse_order ? a > b : a < b) {
            j += k;
            k = 1;
            p = j - start;
        } else if (a == b) {
            if (k != p) {
                ++k;
            } else {
                j += p;
                k = 1;
            }
        } else {
            start = j;
            j = start + 1;
            k = p = 1;
        }
    }
    *period = p;
    return start;
}

// Ahead of the two-way comparisons, windows are skipped by the last two
// bytes of the text under them: a pair that ends at none of the needle's
// last positions (by a hash of the pair) moves the window past all of them,
// one that does moves it to the nearest such position.  On most texts this
// skips nearly a needle's length per look, at one table of 256 bytes.
class PairSkip {
public:
    template <class View>
    explicit PairSkip(const View &x) : reach_(x.n - 1 < 255 ? x.n - 1 : 255) {
        memset(shift_plus_1_, 0, sizeof shift_plus_1_);
        // Later ends overwrite earlier ones: each hash keeps its least shift.
        for (index_t i = x.n - reach_; i < x.n; ++i) shift_plus_1_[hash(x[i - 1], x[i])] = static_cast<uint8_t>(x.n - i);
    }

    // The first start from j on whose window could hold the needle, or none.
    template <class View>
    index_t next(const View &y, index_t j, index_t m) const {
        const index_t last = y.n - m;
        for (;;) {
            uint8_t t;
            // A fixed stride while the pair is not in the needle: the loads
            // do not wait on one another.
            while ((t = shift_plus_1_[hash(y[j + m - 2], y[j + m - 1])]) == 0) {
                j += reach_;
                if (j > last) return none;
            }
            if (t == 1) return j;
            j += t - 1;
            if (j > last) return none;
        }
    }

private:
    static uint8_t hash(byte a, byte b) { return static_cast<uint8_t>(a * 31u + b); }

    index_t reach_;                // needle positions the table covers: its last ones
    uint8_t shift_plus_1_[256];    // 0: the pair ends at none of them
};

// The offset of the first occurrence of x (at least two bytes) in y, or none.
template <class View>
index_t two_way(const View &y, const View &x) {
    const index_t m = x.n;
    index_t p1, p2;
    const index_t s1 = maximal_suffix(x, false, &p1);
    const index_t s2 = maximal_suffix(x, true, &p2);
    // The critical factorisation x = x[0..ell] x[ell+1..m-1].
    const index_t ell = s1 > s2 ? s1 : s2;
    index_t period = s1 > s2 ? p1 : p2;
    const bool periodic = x.same(0, period, ell + 1);
    if (!periodic) period = (ell + 1 > m - ell - 1 ? ell + 1 : m - ell - 1) + 1;

    const PairSkip skip(x);
    index_t j = 0;
    index_t memory = -1;   // x[0..memory] known to match at j
    while (j <= y.n - m) {
        if (memory < 0) {
            j = skip.next(y, j, m);
            if (j == none) return none;
        }
        index_t i = (ell > memory ? ell : memory) + 1;
        while (i < m && x[i] == y[i + j]) ++i;
        if (i < m) {
            j += i - ell;
            memory = -1;
            continue;
        }
        i = ell;
        while (i > memory && x[i] == y[i + j]) --i;
        if (i <= memory) return j;
        j += period;
        memory = periodic ? m - period - 1 : -1;
    }
    return none;
}

template <class View>
index_t search(const View &y, const View &x) {
    return x.n == 1 ? y.find(x[0]) : two_way(y, x);
}

// 0-based start of the first occurrence, 0 for an empty needle, or none.
index_t first_at(const char *s, int32_t slen, const char *sub, int32_t sublen) {
    const index_t n = static_cast<index_t>(length(slen)), m = static_cast<index_t>(length(sublen));
    if (m == 0) return 0;
    if (m > n) return none;
    return search(Forward{bytes(s), n}, Forward{bytes(sub), m});
}

// 0-based start of the last occurrence, n for an empty needle, or none.
index_t last_at(const char *s, int32_t slen, const char *sub, int32_t sublen) {
    const index_t n = static_cast<index_t>(length(slen)), m = static_cast<index_t>(length(sublen));
    if (m == 0) return n;
    if (m > n) return none;
    const index_t shift = search(Backward{bytes(s), n}, Backward{bytes(sub), m});
    return shift == none ? none : n - m - shift;
}

int32_t position(index_t at) { return static_cast<int32_t>(at + 1); }   // none becomes 0

}  // namespace

int32_t for_index(const char *s, int64_t slen, const char *sub, int32_t sublen) {
    return position(first_at(s, static_cast<int32_t>(slen), sub, sublen));
}

int32_t for_index_ssll(const char *s, const char *sub, int32_t slen, int32_t sublen) {
    return position(first_at(s, slen, sub, sublen));
}

int32_t for_string_index(const char *s, int64_t slen, const char *sub, int32_t sublen) {
    return static_cast<int32_t>(first_at(s, static_cast<int32_t>(slen), sub, sublen));
}

int64_t for_index_back(const char *s, int32_t slen, const char *sub, int32_t sublen) {
    return position(last_at(s, slen, sub, sublen));
}

int64_t for_f90_index(const char *s, int32_t slen, const char *sub, int32_t sublen, int32_t back) {
    return back != 0 ? for_index_back(s, slen, sub, sublen) : for_index(s, slen, sub, sublen);
}
