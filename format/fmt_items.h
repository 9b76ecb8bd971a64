// What the formatted item loops of both directions share: the walk over the
// elements of the item in hand, and the next edit descriptor from the
// interpreter, with the look-ahead that lets variable format expressions
// wait for compiled code's next call.
#pragma once

#include <cstdint>

#include "kestle/types/isb.h"
#include "kestle/types/items.h"
#include "kestle/types/lub.h"

namespace kestle::fmt_items {

// The elements of the item in hand, each complex element in its two parts.
struct element_walk {
    dsc_itm_info item;            // the item in hand
    dsc_dims dims;
    int64_t index[dsc_max_rank];
    char *elem;                   // the element or complex part the next data edit descriptor takes
    int64_t pending;              // elements or parts of the item not yet taken, the one in hand included
    bool walked;                  // passing classes 7 and 8: the element walk of for__next_array_element
    bool complex_item;            // the walked item is complex: each element has two parts
    bool second_half;             // the second part of the current complex element is next

    // Further elements or parts of the item are still to come.
    bool more() const { return pending >= 2 || second_half; }
    // Passing classes 5 to 8: the item is a count of elements.
    bool counted() const {
        const int32_t pc = dims.pass_class;
        return pc == pc_run || pc == pc_run_elem_len || pc == pc_bounds || pc == pc_bounds_elem_len;
    }
    // The element count of the item just decoded, its first element in
    // elem: a scalar is one element (a complex one two parts); a count of
    // elements of size 0 has none, or in standard-semantics mode as many as
    // its byte length.
    int64_t start(bool standard_semantics);
    // The next element or part, one fewer pending.
    void next();
};

// The next descriptor for the call's items (next_type: the type code of the
// next item; more: elements of the item in hand are still to come).  The
// repeat count of a descriptor in hand is counted down; the interpreter
// runs for a new descriptor, and again for a repeated one whose variable
// format expressions it evaluates each time.  0 with *ready set: the
// descriptor is in the ISB; 0 without: the call returns 0, its
// expressions wait for the next call; else the status of an error the
// interpreter found (delivered).
int32_t next_descriptor(LUB &u, ISB &b, int8_t next_type, bool more, bool *ready);

}  // namespace kestle::fmt_items
