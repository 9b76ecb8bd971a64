// stmt_kind: the statement code passed to for__acquire_lun and kept in the
// unit while the statement runs.
#pragma once

#include <cstdint>

enum stmt_kind : int32_t {
    sk_read            = 1,   // READ (unformatted, formatted, internal)
    sk_read_list       = 2,   // list-directed READ
    sk_read_namelist   = 3,   // namelist READ
    sk_write           = 4,   // WRITE forms (unformatted, direct, internal, namelist)
    sk_write_seq_fmt   = 5,   // formatted and list-directed sequential WRITE; FPUTC
    sk_open_async      = 6,   // OPEN with ASYNCHRONOUS='YES'
    sk_open_newunit_async = 7,
    sk_open            = 9,   // OPEN; connecting a unit to an open descriptor
    sk_open_newunit    = 10,
    sk_close           = 11,  // CLOSE; the exit handler's walk
    sk_rewind          = 12,
    sk_backspace       = 13,
    sk_endfile         = 14,
    sk_inquire         = 15,
    sk_wait            = 16,
    sk_eof             = 18,
    sk_delete          = 27,
    sk_define_file     = 28,
    sk_find            = 29,
    sk_flush           = 30,  // FLUSH, COMMITQQ, FLUSHQQ
    sk_gerror          = 31,
    sk_read_char       = 33,  // FGETC
    sk_pause           = 36,
    sk_rewrite         = 39,
    sk_fseek           = 40,
    sk_stop            = 42,  // STOP, ERROR STOP, abort
    sk_ftell           = 43,
    sk_unlock          = 45,
};
