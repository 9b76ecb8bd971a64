// The C descriptor that C code receives, builds and changes through the
// for_CFI_ functions.  C code and compiled code both lay it out themselves:
// nine 64-bit words, then one {extent, sm, lower_bound} entry per dimension,
// 72 + 24 * rank bytes in all.  The dimension entry keeps this order, which
// is this library's own.
#pragma once

#include <cstddef>
#include <cstdint>

struct CFI_dim_t {
    int64_t extent;         // -1 in the last dimension of an assumed-size array
    int64_t sm;             // bytes between successive elements of the dimension
    int64_t lower_bound;
};

struct CFI_cdesc_t {
    void *base_addr;        // the first element; null when unallocated or disassociated
    uint64_t elem_len;      // bytes
    int32_t version;        // kestle::cfi::CFI_VERSION in a valid descriptor
    int32_t version_high;   // the rest of the version word: neither written nor read
    int64_t attribute;      // kestle::cfi attribute codes
    int64_t rank;           // 0 to 31
    int64_t type;           // kestle::cfi type codes
    uint64_t flags;         // 0x1 allocated, 0x4 contiguous: the dope vector's bit values
    int64_t reserved[2];    // 0 from for_CFI_establish; not read
    CFI_dim_t dim[];
};

static_assert(sizeof(CFI_dim_t) == 24);
static_assert(offsetof(CFI_dim_t, extent) == 0);
static_assert(offsetof(CFI_dim_t, sm) == 8);
static_assert(offsetof(CFI_dim_t, lower_bound) == 16);
static_assert(offsetof(CFI_cdesc_t, base_addr) == 0);
static_assert(offsetof(CFI_cdesc_t, elem_len) == 8);
static_assert(offsetof(CFI_cdesc_t, version) == 16);
static_assert(offsetof(CFI_cdesc_t, version_high) == 20);
static_assert(offsetof(CFI_cdesc_t, attribute) == 24);
static_assert(offsetof(CFI_cdesc_t, rank) == 32);
static_assert(offsetof(CFI_cdesc_t, type) == 40);
static_assert(offsetof(CFI_cdesc_t, flags) == 48);
static_assert(offsetof(CFI_cdesc_t, reserved) == 56);
static_assert(offsetof(CFI_cdesc_t, dim) == 72);

namespace kestle::cfi {

inline constexpr int32_t CFI_VERSION = 0x71C40001;
inline constexpr int64_t CFI_MAX_RANK = 31;
inline constexpr size_t header_bytes = offsetof(CFI_cdesc_t, dim);

// Bytes a descriptor of that rank occupies.
inline constexpr size_t cdesc_bytes(int64_t rank) {
    return header_bytes + sizeof(CFI_dim_t) * static_cast<size_t>(rank);
}

// The flags word: the same bit values as the dope vector's.
inline constexpr uint64_t flag_allocated = 0x1;
inline constexpr uint64_t flag_contiguous = 0x4;

inline constexpr int64_t CFI_attribute_pointer = 1;
inline constexpr int64_t CFI_attribute_allocatable = 2;
inline constexpr int64_t CFI_attribute_other = 3;   // neither allocatable nor pointer

// Type codes: integers of 1, 2, 4 and 8 bytes, reals of 4, 8 and 16,
// complex of 8, 16 and 32, a 1-byte logical, character, structure, other.
inline constexpr int64_t CFI_type_int8 = 1;
inline constexpr int64_t CFI_type_int16 = 2;
inline constexpr int64_t CFI_type_int32 = 3;
inline constexpr int64_t CFI_type_int64 = 4;
inline constexpr int64_t CFI_type_real4 = 5;
inline constexpr int64_t CFI_type_real8 = 6;
inline constexpr int64_t CFI_type_real16 = 7;
inline constexpr int64_t CFI_type_complex8 = 8;
inline constexpr int64_t CFI_type_complex16 = 9;
inline constexpr int64_t CFI_type_complex32 = 10;
inline constexpr int64_t CFI_type_logical = 11;
inline constexpr int64_t CFI_type_char = 12;
inline constexpr int64_t CFI_type_struct = 13;
inline constexpr int64_t CFI_type_other = -2;

// The element length each type code implies; character, structure and
// other take theirs from the caller.
inline constexpr int64_t type_to_elem_len[14] = {0, 1, 2, 4, 8, 4, 8, 16, 8, 16, 32, 1, 1, 0};

inline constexpr bool valid_type(int64_t type) { return (type >= 1 && type <= 13) || type == CFI_type_other; }
// The types whose element length is the caller's.
inline constexpr bool caller_length(int64_t type) {
    return type == CFI_type_char || type == CFI_type_struct || type == CFI_type_other;
}

// Status results; 10 is never returned.
inline constexpr int32_t CFI_SUCCESS = 0;
inline constexpr int32_t CFI_ERROR_BASE_ADDR_NULL = 1;
inline constexpr int32_t CFI_ERROR_BASE_ADDR_NOT_NULL = 2;
inline constexpr int32_t CFI_INVALID_ELEM_LEN = 3;
inline constexpr int32_t CFI_INVALID_RANK = 4;
inline constexpr int32_t CFI_INVALID_TYPE = 5;
inline constexpr int32_t CFI_INVALID_ATTRIBUTE = 6;
inline constexpr int32_t CFI_INVALID_EXTENT = 7;
inline constexpr int32_t CFI_INVALID_DESCRIPTOR = 8;
inline constexpr int32_t CFI_ERROR_MEM_ALLOCATION = 9;
inline constexpr int32_t CFI_ERROR_OUT_OF_BOUNDS = 11;

}  // namespace kestle::cfi
