// A small table written with formatted WRITE statements the way compiled
// code makes them, once to standard output (unit 6) and once to a file
// (unit 10):
//
//       WRITE (u, '(A8,A12,A14)') 'planet', 'radius km', 'mass kg'
//       DO i = 1, 4
//         WRITE (u, 100) name(i), radius(i), mass(i)
//       END DO
//   100 FORMAT (A8, F12.1, ES14.4)
//
// The header's format is a character constant that the statement compiles;
// FORMAT 100 is byte code as the compiler lays it out.  Neither unit is
// opened: each statement's first use connects its unit by default, unit 6
// to standard output and unit 10 to the file fort.10 in the current
// directory (or to the files that FORT6 and FORT10 name).

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/io_block.h"

namespace {

// FORMAT (A8, F12.1, ES14.4): items {opcode, flags, e, d}, r, w.
const uint32_t format_100[] = {
    op_format_start, 0, 0,
    op_aw, 1, 8,
    op_fwd | (1u << 24), 1, 12,
    op_eswd | (4u << 24), 1, 14,
    op_format_end, 0, 0,
};

// An item {type code, passing class}: character {length, address} (class 4),
// REAL(8) by address (class 3); type code 1 ends the statement.
void write_table(int32_t unit) {
    static const char header[] = "(A8,A12,A14)";
    static const char_format header_format{sizeof header - 1, header};
    static const char planet[] = "planet", radius[] = "radius km", mass[] = "mass kg";
    const int8_t header_items[] = {56, 4, 56, 4, 56, 4, 1, 0};
    const uint64_t header_args[] = {
        sizeof planet - 1, reinterpret_cast<uintptr_t>(planet), sizeof radius - 1, reinterpret_cast<uintptr_t>(radius),
        sizeof mass - 1,   reinterpret_cast<uintptr_t>(mass)};
    io_block blk{};
    for_write_seq_fmt(&blk, unit, 8, header_items, header_args, &header_format);   // control_flags bit 3: text

    static const char names[][8] = {"Mercury", "Venus", "Earth", "Mars"};
    static const double radii[] = {2439.7, 6051.8, 6371.0, 3389.5};
    static const double masses[] = {3.3011e23, 4.8675e24, 5.97237e24, 6.4171e23};
    const int8_t row_items[] = {56, 4, 48, 3, 48, 3, 1, 0};
    for (int i = 0; i < 4; ++i) {
        const uint64_t row_args[] = {strlen(names[i]), reinterpret_cast<uintptr_t>(names[i]),
                                     reinterpret_cast<uintptr_t>(&radii[i]), reinterpret_cast<uintptr_t>(&masses[i])};
        for_write_seq_fmt(&blk, unit, 0, row_items, row_args, format_100);
    }
}

}  // namespace

int main(int argc, char **argv) {
    const int32_t count = argc;
    for_rtl_init_(&count, argv);
    const char *path = getenv("FORT10") != nullptr ? getenv("FORT10") : "fort.10";

    puts("unit 6:");
    fflush(stdout);
    write_table(6);
    write_table(10);

    printf("unit 10, the file %s:\n", path);
    char text[1024];
    const int fd = open(path, O_RDONLY);
    const ssize_t n = fd >= 0 ? read(fd, text, sizeof text) : -1;
    if (n > 0) fwrite(text, 1, static_cast<size_t>(n), stdout);
    if (fd >= 0) close(fd);
    return for_rtl_finish_();
}
