// The hello program as compiled code calls the library:
//
//       INTEGER :: I = 42
//       REAL :: X = 3.5
//       WRITE (6,*,IOSTAT=IOS) 'Hello', I, X
//       IF (IOS /= 0) PRINT *, 'WRITE ended with IOSTAT', IOS
//
// Each WRITE is one entry call with an item string {type code, passing
// class} per item and the argument words the items consume: the character
// constant by {length, address}, I and X by address, then the end of the
// statement.  No OPEN comes first: unit 6 is preconnected, and its first
// statement connects it by default to standard output (or to the file
// that the environment variable FORT6 names).

#include <cstdint>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"

namespace {

const int32_t i = 42;
const float x = 3.5f;
const char hello[] = "Hello";
const char failed[] = "WRITE ended with IOSTAT";

constexpr uint64_t word(const void *p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

int main(int argc, char **argv) {
    const int32_t count = argc;
    for_rtl_init_(&count, argv);
    // IOSTAT= is given and the program is compiled in standard-semantics mode.
    const uint64_t flags = kestle::cf::err_handled | kestle::cf::standard_semantics;

    io_block blk{};
    const int8_t items[] = {tc_char, pc_len_ref, tc_int4, pc_ref, tc_real4, pc_ref, tc_end_stmt, 0};
    const uint64_t args[] = {sizeof hello - 1, word(hello), word(&i), word(&x)};
    const int32_t ios = for_write_seq_lis(&blk, 6, flags, items, args);
    if (ios != 0) {
        // PRINT *: the PRINT unit -1, connected by default like unit 6.
        const int8_t report_items[] = {tc_char, pc_len_ref, tc_int4, pc_ref, tc_end_stmt, 0};
        const uint64_t report_args[] = {sizeof failed - 1, word(failed), word(&ios)};
        for_write_seq_lis(&blk, -1, kestle::cf::standard_semantics, report_items, report_args);
    }
    return for_rtl_finish_();
}
