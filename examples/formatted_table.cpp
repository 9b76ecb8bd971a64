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
// FORMAT 100 is byte code as the compiler lays it out.  Until OPEN and the
// default connection exist, the two units are connected here the way the
// default OPEN connects a formatted sequential unit.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestle/core.h"
#include "kestle/format.h"
#include "kestle/types/io_block.h"
#include "kestle/types/isb.h"
#include "kestle/types/lub.h"
#include "kestle/types/stmt_kind.h"
#include "kestle/units.h"

namespace {

constexpr int64_t record_length = 134, buffer_size = 8192;

void *heap(int64_t n) {
    void *p = nullptr;
    for__get_vm(n, 0, &p);
    return p;
}

// Stream LF records with LIST carriage control, a record length of 133
// characters and its terminator, an 8192-byte buffer, the unit's ISB.
void connect(int32_t unit, const char *name, int fd) {
    LUB *u = nullptr;
    for__acquire_lun(unit, &u, nullptr, sk_open);
    const size_t n = strlen(name);
    char *copy = static_cast<char *>(heap(static_cast<int64_t>(n) + 1));
    memcpy(copy, name, n + 1);
    u->lub_a_file_name = copy;
    u->lub_file_name_len = static_cast<int16_t>(n);
    u->lub_fd = fd;
    char *buf = static_cast<char *>(heap(buffer_size + 16));
    memcpy(buf + buffer_size, "@#3#5#7#9#0#3#5", 16);
    u->lub_a_buf = u->lub_a_cur = u->lub_a_data_end = buf;
    u->lub_buf_size = buffer_size;
    u->lub_recl = u->lub_recl_spec = record_length;
    u->lub_a_buf_limit = buf + record_length;
    u->lub_recl_default = 1;
    u->lub_recnum = 1;
    u->lub_rectype = 6;
    u->lub_layout = 3;
    u->lub_carriage = 2;
    u->lub_formatted = 1;
    u->lub_access_sequential = 1;
    void *isb = heap(kestle::isb::block_size);
    memset(isb, 0, kestle::isb::block_size);
    u->lub_a_fmt_isb = static_cast<ISB *>(isb);
    u->lub_a_fmt_isb->isb_a_lub = u;
    u->lub_a_ldir_isb = static_cast<ldir_isb *>(isb);
    u->lub_connected = 1;
    for__add_to_lf_table(u);
    for__release_lun(unit);
}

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
    connect(6, "stdout", STDOUT_FILENO);
    const char *path = "planets.txt";
    connect(10, path, open(path, O_RDWR | O_CREAT | O_TRUNC, 0644));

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
