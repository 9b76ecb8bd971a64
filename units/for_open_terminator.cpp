// The record terminator of formatted connections from FOR_FMT_TERMINATOR:
// CR, LF or CRLF for every unit or for listed units, parsed once per
// process.  A malformed value is ignored for the whole run, silently.

#include "kestle/units.h"
#include "units/for_open_options.h"

namespace {

namespace opt = kestle::open_options;

// Terminator codes are record type codes.
constexpr int32_t stream_lf = 6, stream_cr = 7, stream_crlf = 8;
constexpr uint8_t carriage_none = 3;

const char rectypevarname[] = "FOR_FMT_TERMINATOR";
int32_t rectype_mode = 0;
int32_t rectype_exception = 0;
int32_t rectype_exceptioncount = 0;
int32_t rectype_exceptionbeg[opt::max_ranges];
int32_t rectype_exceptionend[opt::max_ranges];
int32_t rectype_var_scanned = 0;
pthread_mutex_t rectype_mutex = PTHREAD_MUTEX_INITIALIZER;

constexpr opt::list_word terminator_words[] = {{"CR", stream_cr}, {"LF", stream_lf}, {"CRLF", stream_crlf}};
// A list without a terminator of its own means CR.
constexpr opt::list_grammar terminator_grammar{terminator_words, stream_cr};

const opt::parsed_variable terminator_variable{
    rectypevarname,
    terminator_grammar,
    {rectype_mode, rectype_exception, rectype_exceptioncount, rectype_exceptionbeg, rectype_exceptionend},
    rectype_var_scanned,
    rectype_mutex};

}  // namespace

int32_t CheckStreamRecortType(int32_t unit) {
    bool syntax_error = false;
    return opt::unit_code_of(terminator_variable, unit, false, &syntax_error);
}

int32_t for__set_terminator_option(LUB *lub) {
    if (const int32_t t = CheckStreamRecortType(static_cast<int32_t>(lub->lub_unit)); t != 0) {
        lub->lub_rectype = static_cast<uint8_t>(t);
        lub->lub_carriage = carriage_none;
    }
    return 0;
}
