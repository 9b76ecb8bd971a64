// The hello program as compiled code calls the library:
//
//       INTEGER :: I = 42
//       REAL :: X = 3.5
//       WRITE (6,*,IOSTAT=IOS) 'Hello', I, X
//       IF (IOS /= 0) THEN
//          WRITE (LINE,*) 'Hello', I, X
//          PRINT '(A)', TRIM(LINE)
//       END IF
//
// Each WRITE is one entry call with an item string {type code, passing
// class} per item and the argument words the items consume: the character
// constant by {length, address}, I and X by address, then the end of the
// statement.  Unit 6 writes to standard output once the default connection
// of the preconnected units is in place; until then its WRITE ends with an
// IOSTAT value, and the program writes the same line into a character
// variable instead.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestle/core.h"
#include "kestle/listnml.h"
#include "kestle/types/control_flags.h"
#include "kestle/types/io_block.h"
#include "kestle/types/items.h"

namespace {

const int32_t i = 42;
const float x = 3.5f;
const char hello[] = "Hello";

constexpr uint64_t word(const void *p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace

int main(int argc, char **argv) {
    const int32_t count = argc;
    for_rtl_init_(&count, argv);
    // IOSTAT= is given and the program is compiled in standard-semantics mode.
    const uint64_t flags = kestle::cf::err_handled | kestle::cf::standard_semantics;

    io_block blk{};
    const int8_t items[] = {tc_char, pc_len_ref, tc_int4, pc_ref, tc_real4, pc_ref, tc_end_stmt, 0};
    const uint64_t args[] = {5, word(hello), word(&i), word(&x)};
    const int32_t ios = for_write_seq_lis(&blk, 6, flags, items, args);
    if (ios != 0) {
        printf("WRITE (6,*) ended with IOSTAT %d: unit 6 is not connected by default yet\n", ios);
        char line[40];
        const int8_t internal_items[] = {tc_char,  pc_len_ref, tc_char,     pc_len_ref, tc_int4,
                                         pc_ref,   tc_real4,   pc_ref,      tc_end_stmt, 0};
        const uint64_t internal_args[] = {sizeof line, word(line), 5, word(hello), word(&i), word(&x)};
        if (for_write_int_lis(&blk, flags, internal_items, internal_args) == 0) {
            size_t n = sizeof line;
            while (n > 0 && line[n - 1] == ' ') --n;
            printf("WRITE (LINE,*): \"%.*s\"\n", static_cast<int>(n), line);
        }
    }
    return for_rtl_finish_();
}
