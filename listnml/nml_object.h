// Private to namelist I/O: the record namelist READ keeps for the object
// that a `name =` group refers to (one for the top-level object, one per
// component level), and the group descriptor both directions walk.
//
// The group descriptor is a dsc_itm string with its argument words, read
// item by item with for__desc_ret_item:
//
//   group name           type 56 {length, address}
//   per object:
//     name               type 56 {length, address}
//     value              the object as an I/O item (arrays with bounds,
//                        passing classes 7 and 8); a derived-type object is
//                        a type-56 item over its storage whose element size
//                        is the size of the type, and in standard-semantics
//                        mode its component list follows:
//       type 60          {not read, the items from here through the type-61
//                         item, both counted}
//       per component:   name, value (addresses within the object as
//                        passed; a derived component has its own list;
//                        type 63: a derived type with user-defined I/O)
//       type 61          no words
//   end                  type 1
#pragma once

#include <cstddef>
#include <cstdint>

#include "kestle/types/items.h"

namespace kestle::nml {

struct nml_bound {
    int64_t lower;
    int64_t upper;
    int64_t stride;       // in bytes; 64 bits, so that a stride times a step cannot wrap
};

struct nml_range {
    int64_t start;
    int64_t end;
    int64_t step;         // the declared byte stride times the index step
};

struct nml_object {
    nml_object *parent;           // the enclosing level (components)
    char *address;                // the storage; for components set per element
    int32_t type;                 // item type code
    int64_t byte_len;             // all of it
    int32_t elem_len;             // one element; characters per element for type code 56
    int32_t rank;                 // 0 for scalars
    nml_bound declared[dsc_max_rank];
    nml_range section[dsc_max_rank];   // the part being assigned
    int64_t index[dsc_max_rank];       // the element being assigned
    int64_t substring_lower;
    int64_t substring_upper;
    int64_t subscripted;          // a subscript list was given
    int64_t substring_given;
    int64_t section_flag;         // some dimension selects more than one element
    int64_t component_offset;     // from the parent's element
    int32_t derived;              // a derived type with a component list
    // The walk of READ's assigner over this level.
    int32_t pending_walk;         // the index goes to the section start before the next value
    int32_t overflow;             // the walk has passed the last element
};

static_assert(sizeof(nml_bound) == 24 && sizeof(nml_range) == 24);
static_assert(offsetof(nml_object, parent) == 0);
static_assert(offsetof(nml_object, address) == 8);
static_assert(offsetof(nml_object, type) == 16);
static_assert(offsetof(nml_object, byte_len) == 24);
static_assert(offsetof(nml_object, elem_len) == 32);
static_assert(offsetof(nml_object, rank) == 36);
static_assert(offsetof(nml_object, declared) == 40);
static_assert(offsetof(nml_object, section) == 40 + 24 * dsc_max_rank);
static_assert(offsetof(nml_object, index) == 40 + 48 * dsc_max_rank);
static_assert(offsetof(nml_object, substring_lower) == 40 + 56 * dsc_max_rank);
static_assert(offsetof(nml_object, substring_upper) == offsetof(nml_object, substring_lower) + 8);
static_assert(offsetof(nml_object, subscripted) == offsetof(nml_object, substring_lower) + 16);
static_assert(offsetof(nml_object, substring_given) == offsetof(nml_object, substring_lower) + 24);
static_assert(offsetof(nml_object, section_flag) == offsetof(nml_object, substring_lower) + 32);
static_assert(offsetof(nml_object, component_offset) == offsetof(nml_object, substring_lower) + 40);
static_assert(offsetof(nml_object, derived) == offsetof(nml_object, substring_lower) + 48);
static_assert(offsetof(nml_object, pending_walk) == offsetof(nml_object, substring_lower) + 52);
static_assert(sizeof(nml_object) == 1840);

}  // namespace kestle::nml
