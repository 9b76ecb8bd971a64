// The default block size, buffer count and record lengths that OPEN gives a
// unit when the statement does not, from FORT_BLOCKSIZE, FORT_BUFFERCOUNT,
// FORT_FMT_RECL and FORT_UFMT_RECL.  A bad value is not reported here: it
// leaves the error marker, and the first OPEN that needs the default reports
// it (106, 107, 99, 100).

#include <cstdlib>
#include <cstring>

#include "kestle/cvt_int.h"
#include "kestle/units.h"

int32_t for__l_blocksize = 0;
int32_t for__l_buffercount = 0;
int32_t for__l_fmtrecl = 0;
int32_t for__l_ufmtrecl = 0;

namespace {

constexpr int32_t not_set = -1;
constexpr int32_t erroneous = -2;
constexpr size_t max_value_length = 260;   // values of 260 characters or more are erroneous
constexpr int32_t max_blocksize = 2147467264;
constexpr int32_t block_unit = 512;
constexpr int32_t max_buffercount = 127;

struct size_variable {
    const char *name;
    int32_t *word;
    int32_t (*check)(int32_t value);   // the stored value, or the error marker
};

int32_t blocksize(int32_t v) {
    if (v < 0 || v > max_blocksize) return erroneous;
    return (v + block_unit - 1) / block_unit * block_unit;
}
int32_t buffercount(int32_t v) { return v < 0 || v > max_buffercount ? erroneous : v; }
int32_t record_length(int32_t v) { return v < 0 ? erroneous : v; }

const size_variable variables[] = {
    {"FORT_BLOCKSIZE", &for__l_blocksize, blocksize},
    {"FORT_BUFFERCOUNT", &for__l_buffercount, buffercount},
    {"FORT_FMT_RECL", &for__l_fmtrecl, record_length},
    {"FORT_UFMT_RECL", &for__l_ufmtrecl, record_length},
};

int32_t read_variable(const size_variable &v) {
    const char *text = getenv(v.name);
    if (text == nullptr) return not_set;
    const size_t len = strnlen(text, max_value_length);
    if (len >= max_value_length) return erroneous;
    int32_t value = 0;
    if (cvt_text_to_integer(text, static_cast<int32_t>(len), kestle::cvt_int::blanks_ignored, &value) != 0)
        return erroneous;
    return v.check(value);
}

}  // namespace

void for__default_io_sizes_env_init(void) {
    for (const size_variable &v : variables)
        if (*v.word != 0) return;
    for (const size_variable &v : variables) *v.word = read_variable(v);
}
