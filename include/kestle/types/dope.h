// The array descriptor of compiled code (the dope vector), its derived-type
// extension (the xdesc) and the static records the extension points to.
// Compiled code lays all of these out itself: every offset is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

// One dimension (or codimension): {extent, byte stride, lower bound}.  A
// negative extent marks a vector-subscripted dimension: its element count is
// the absolute value and `lower` holds the address of a vs_record.
struct dope_dim {
    int64_t extent;
    int64_t stride;
    int64_t lower;
};

struct dope_vector {
    void *base;          // the first element (all walk indices at their start); a scalar's address
    int64_t elem_len;    // bytes
    int64_t corank;      // codimension triples after the rank triples
    uint64_t flags;      // kestle::dv bits
    int64_t rank;        // 0 or less: a scalar
    int64_t reserved;    // 0 from for_descriptor_assign; never read by the derived-type services
    dope_dim dim[];      // rank triples, then corank triples
};

static_assert(sizeof(dope_dim) == 24);
static_assert(offsetof(dope_dim, stride) == 8);
static_assert(offsetof(dope_dim, lower) == 16);
static_assert(offsetof(dope_vector, base) == 0);
static_assert(offsetof(dope_vector, elem_len) == 8);
static_assert(offsetof(dope_vector, corank) == 16);
static_assert(offsetof(dope_vector, flags) == 24);
static_assert(offsetof(dope_vector, rank) == 32);
static_assert(offsetof(dope_vector, reserved) == 40);
static_assert(offsetof(dope_vector, dim) == 48);

// The dope-vector flags word (word 3).
namespace kestle::dv {

inline constexpr uint64_t defined          = 0x1;     // allocated or associated
inline constexpr uint64_t foreign          = 0x2;     // storage not from ALLOCATE: never freed here
inline constexpr uint64_t contiguous       = 0x4;
inline constexpr uint64_t final_elemental  = 0x8;     // xdesc: final subroutine called per element
inline constexpr uint64_t final_descriptor = 0x10;    // xdesc: final subroutine takes the shape descriptor
inline constexpr uint64_t shape_in_object  = 0x20;    // xdesc: the object argument is a dope vector
inline constexpr uint64_t indirect_scalar  = 0x40;    // xdesc: the object argument addresses the address
inline constexpr uint64_t allocatable      = 0x80;    // clear: pointer
inline constexpr uint64_t length_dependent = 0x200;   // storage sized from the type's length parameters
inline constexpr uint64_t parameterized    = 0x400;   // passed on to component descriptors
inline constexpr uint64_t polymorphic      = 0x1000;
// The bits a destination takes from a source it is shaped after: defined,
// contiguous, the two final-call bits and bits 28 to 35.
inline constexpr uint64_t carried_mask     = 0xFF000001Dull;
// The only bits for_descriptor_assign keeps.
inline constexpr uint64_t assign_mask      = defined | foreign | contiguous;

}  // namespace kestle::dv

// The pair a vector-subscript record points to: the subscript values are
// 32-bit signed integers `step` bytes apart from `first`.
struct vs_values {
    const int32_t *first;
    int32_t step;
    int32_t pad;
};

// At the address held in the lower-bound word of a vector-subscripted
// dimension.
struct vs_record {
    int64_t word0;              // not read here
    int32_t lower;              // lower bound of the dimension selected from
    int32_t pad;
    const vs_values *values;
};

static_assert(sizeof(vs_values) == 16);
static_assert(offsetof(vs_values, step) == 8);
static_assert(offsetof(vs_record, lower) == 8);
static_assert(offsetof(vs_record, values) == 16);

// The dynamic-type record: static data of the compiled program.
struct dyntyp {
    const char *name;           // NUL-terminated, or null
    const dyntyp *next;         // the next record of the type's chain
    const dyntyp *no_pdt;       // the same type without length parameters
};

static_assert(offsetof(dyntyp, next) == 8);
static_assert(offsetof(dyntyp, no_pdt) == 16);

// A component-list entry: how one component of an element is reached.
struct comp_entry {
    int32_t kind;               // kestle::comp kinds
    int32_t pad;
    int64_t offset;             // bytes from the start of one element
    void *pointer;              // an xdesc or a defined-assignment record, by kind
};

// A type-information entry: default initialisation, a length parameter or
// the defined-assignment list, by code.
struct type_info_entry {
    int32_t code;               // kestle::type_info codes
    int32_t pad;                // an entry counts as code 0 only with this zero too
    int64_t a;
    int64_t b;
};

// Both lists: a header word whose low 32 bits are the entry count, then the
// 24-byte entries.
struct comp_list {
    uint64_t header;
    comp_entry entry[];
};

struct type_info_list {
    uint64_t header;
    type_info_entry entry[];
};

static_assert(sizeof(comp_entry) == 24);
static_assert(offsetof(comp_entry, offset) == 8);
static_assert(offsetof(comp_entry, pointer) == 16);
static_assert(sizeof(type_info_entry) == 24);
static_assert(offsetof(type_info_entry, a) == 8);
static_assert(offsetof(type_info_entry, b) == 16);
static_assert(offsetof(comp_list, entry) == 8);
static_assert(offsetof(type_info_list, entry) == 8);

namespace kestle::comp {
inline constexpr int32_t embedded       = 0;   // the field is an xdesc; its word 0 the object
inline constexpr int32_t separate       = 1;   // entry's xdesc describes the object at the field
inline constexpr int32_t indirect       = 2;   // entry's xdesc (0x20 or 0x40) reaches the component
inline constexpr int32_t template_desc  = 3;   // like embedded; a template for length-parameter set-up
inline constexpr int32_t def_assign     = 4;   // through a defined-assignment record
}  // namespace kestle::comp

namespace kestle::type_info {
inline constexpr int32_t default_init   = 0;   // a: the image of one element
inline constexpr int32_t len_param_1    = 1;   // a: offset and identifier, b: value, in 1 byte
inline constexpr int32_t len_param_2    = 2;
inline constexpr int32_t len_param_4    = 3;
inline constexpr int32_t len_param_8    = 4;
inline constexpr int32_t def_assign     = 5;   // a: the defined-assignment list
}  // namespace kestle::type_info

// The ten words that follow the triples of an xdesc: at byte offset
// 48 + 24 * (rank + corank) of the descriptor that carries the shape.
struct xdesc_ext {
    const dyntyp *dyn_type;
    int64_t word1;                      // carried, not interpreted
    int64_t word2;                      // not read
    comp_list *components;              // allocatable and pointer components
    void (*final_sub)(void *);          // the type's final subroutine
    comp_list *parent_final;            // finalized after the components
    comp_list *final_components;
    type_info_list *type_info;
    comp_list *len_components;          // meaningful only under 0x200 or 0x400
    int64_t word9;                      // carried, not interpreted
};

static_assert(sizeof(xdesc_ext) == 80);
static_assert(offsetof(xdesc_ext, components) == 24);
static_assert(offsetof(xdesc_ext, final_sub) == 32);
static_assert(offsetof(xdesc_ext, parent_final) == 40);
static_assert(offsetof(xdesc_ext, final_components) == 48);
static_assert(offsetof(xdesc_ext, type_info) == 56);
static_assert(offsetof(xdesc_ext, len_components) == 64);
static_assert(offsetof(xdesc_ext, word9) == 72);

// The record a kind-4 component entry points to: a component with defined
// assignment (ASSIGNMENT(=)).
struct def_assign_record {
    uint32_t flags;                     // kestle::da bits
    int32_t pad;
    int64_t elem_size;                  // the step from one element of the component to the next
    int64_t count;                      // elements of a component without descriptor
    void (*assign)(void *lhs, void *rhs);
    dope_vector *lhs_desc;              // passed as the left-hand argument under 0x2
    dope_vector *rhs_desc;              // passed as the right-hand argument under 0x4
    dope_vector *xdesc;                 // the component type's xdesc (0x20 clear)
};

static_assert(offsetof(def_assign_record, elem_size) == 8);
static_assert(offsetof(def_assign_record, count) == 16);
static_assert(offsetof(def_assign_record, assign) == 24);
static_assert(offsetof(def_assign_record, lhs_desc) == 32);
static_assert(offsetof(def_assign_record, rhs_desc) == 40);
static_assert(offsetof(def_assign_record, xdesc) == 48);

namespace kestle::da {
inline constexpr uint32_t elemental      = 0x1;
inline constexpr uint32_t lhs_descriptor = 0x2;
inline constexpr uint32_t rhs_descriptor = 0x4;
inline constexpr uint32_t address_field  = 0x8;     // with 0x10: the field holds one address
inline constexpr uint32_t allocatable    = 0x10;    // storage reached through the field
inline constexpr uint32_t embedded_xdesc = 0x20;    // the field is an xdesc
inline constexpr uint32_t direct         = 0x40;    // with 0x10 and 0x20 clear: no dereference
inline constexpr uint32_t obtain_storage = 0x100;
}  // namespace kestle::da

namespace kestle {
inline constexpr size_t dope_header_bytes = offsetof(dope_vector, dim);
inline constexpr size_t xdesc_ext_bytes = sizeof(xdesc_ext);
}  // namespace kestle
