// What STOP, PAUSE and PERROR share: the one record of text they write on a
// standard unit.
#pragma once

#include <cstdint>

namespace kestle::stop {

// The parts of a record written as one record on unit 0 or 6: through the
// unit when it is (or can be) connected, else straight to its descriptor
// (2 or 1) with a line feed.  0, or the status of a handled or returned
// error: the unit could not be acquired and the flags ask for the number
// (bit 0), or the statement error return handed back a status.
struct text_parts {
    const char *first;
    int64_t first_len;
    const char *second;
    int64_t second_len;
};
int32_t write_record(int32_t unit, uint64_t flags, const text_parts &text);

// The text straight to a descriptor, every byte, interrupted calls repeated.
void write_fd(int fd, const char *p, int64_t n);

}  // namespace kestle::stop
