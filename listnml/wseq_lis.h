// Private to list-directed WRITE on external units (for_wseq_lis*.cpp): the
// state of one call of the item transfer and the line it fills.
//
// Values go into the unit's record buffer at the current position.  The
// room is what is left of the line: the line width less the columns used
// (and the carriage-control column under FORTRAN carriage control), never
// more than the record itself has left.  A value that does not fit the room
// is preceded by a wrap: the record is written and the next one started.
#pragma once

#include <cstdint>

#include "kestle/types/isb.h"
#include "kestle/types/ldir_isb.h"
#include "kestle/types/lub.h"
#include "listnml/ldir_write.h"

namespace kestle::ldir {

struct out_line {
    LUB &u;
    ldir_isb &s;
    ISB edit;                 // the converter's edit state (prepare_edit)
    const wfs_entry *fields;
    int64_t room = 0;
    int32_t iostat = 0;       // the IOSTAT value of the error returned, when it is not the message number
    int32_t status = 0;       // the statement's status once it has ended (ended set)
    bool ended = false;
    bool write_failed = false;  // a record write of this call failed (the deferred error holds it)
    bool fortran;             // FORTRAN carriage control: the first column is the control character
    bool compact = false;     // the call's compact mark
    char first_part[part_buffer];   // the real part of a complex value while its imaginary part comes

    explicit out_line(LUB &unit);
    bool leading_blank_pending() const { return (s.ldir_out_flags & out_leading_blank) != 0; }
    bool line_empty() const { return u.lub_a_cur == u.lub_a_data_start; }
};

// A unit whose records are the elements of an internal file: a child
// statement works in its parent's record there and cannot write one.
inline bool internal_unit(const LUB &u) { return u.lub_unit == unit::internal || u.lub_unit == unit::child_internal; }

// The next record's room set up by record type and carriage control: 0,
// 44 for segmented records, or message 8 (which ends the program).
int32_t start_record(LUB &u);

int64_t room_now(const out_line &ln);

// 0 when n more bytes fit before the record limit (growing the record where
// it may grow), else 66.
int32_t fit(out_line &ln, int64_t n);

// The record's pending leading blank, written when the room allows it.
int32_t leading_blank(out_line &ln);

// Writes the current record and starts the next: 0 or a message that ends
// the statement now.  A failed record write is kept as the deferred error
// and the record starts afresh.  A wrap on a stream unit writes the bytes
// without a record terminator and the line goes on.
int32_t wrap(out_line &ln);
// A wrap when the line holds something; an empty line takes the value as it is.
int32_t make_room(out_line &ln);
// The statement's last record, written as a wrap on a record unit.
int32_t write_last_record(out_line &ln);

// Character values and complex parts (for_wseq_lis_text.cpp).
int32_t put_characters(out_line &ln, const char *text, int64_t len);
int32_t wseq_complex(out_line &ln, const dsc_itm_info &part, const wfs_entry &f);

}  // namespace kestle::ldir
