// The byte order and foreign floating format of an unformatted connection.
//
// Five sources, each later one replacing what the earlier set: the
// compile-time default (already in the unit), CONVERT=, F_UFMTENDIAN, the
// FORT_CONVERT variable of the file's extension and that of the unit number.
// F_UFMTENDIAN is parsed once per process; the others are read at every OPEN.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "kestle/core.h"
#include "kestle/types/keywords.h"
#include "kestle/types/messages.h"
#include "kestle/types/open_args.h"
#include "kestle/units.h"
#include "units/for_open_options.h"

namespace {

namespace msg = kestle::msg;
namespace opt = kestle::open_options;

struct conversion {
    std::string_view name;
    uint8_t active, big, kind;
};

// In the order of comparison.
constexpr conversion conversions[] = {
    {"NATIVE", 0, 0, 0}, {"BIG_ENDIAN", 1, 1, 0},    {"VAXD", 1, 0, 2}, {"VAXG", 1, 0, 1}, {"FDX", 1, 0, 5},
    {"FGX", 1, 0, 6},    {"LITTLE_ENDIAN", 0, 0, 0}, {"IBM", 1, 1, 3},  {"CRAY", 1, 1, 4},
};
constexpr const conversion &big_endian = conversions[1];
constexpr const conversion &little_endian = conversions[6];

// The rows of the CONVERT= value codes 1 to 9 (key_convert); OPEN stores
// CONVERT=0 as 9, NATIVE.
constexpr int8_t row_of_code[] = {-1, 1, 6, 2, 3, 7, 8, 4, 5, 0};
static_assert(conversions[row_of_code[kestle::key::convert_native]].name == "NATIVE");

constexpr size_t compared_length = 20;   // a name is compared by its first 20 characters

void set(LUB &u, const conversion &c) {
    u.lub_convert_active = c.active;
    u.lub_big_endian = c.big;
    u.lub_convert = c.kind;
}

// An unknown name leaves the unit as the first step set it.
int32_t apply_name(LUB &u, const char *name) {
    u.lub_convert_active = 1;
    u.lub_big_endian = 0;
    u.lub_convert = 0;
    if (name == nullptr) return msg::open_close_mismatch;
    char copy[compared_length];
    size_t n = 0;
    for (; n < compared_length && name[n] != '\0'; ++n)
        copy[n] = name[n] >= 'a' && name[n] <= 'z' ? static_cast<char>(name[n] - 'a' + 'A') : name[n];
    const std::string_view text(copy, n);
    for (const conversion &c : conversions) {
        if (c.name == text) {
            set(u, c);
            return 0;
        }
    }
    return msg::open_close_mismatch;
}

// ---- F_UFMTENDIAN ---------------------------------------------------------

const char endianvarname[] = "F_UFMTENDIAN";
int32_t endianmode = 0;          // 1 big, -1 little, 0 none
int32_t endianexception = 0;     // the order of the listed units; 0 when it adds nothing
int32_t exceptioncount = 0;
int32_t exceptionbeg[opt::max_ranges];
int32_t exceptionend[opt::max_ranges];
int32_t endian_var_scanned = 0;
pthread_mutex_t endian_mutex = PTHREAD_MUTEX_INITIALIZER;

constexpr opt::list_word endian_words[] = {{"big", 1}, {"little", -1}};
constexpr opt::list_grammar endian_grammar{endian_words, 1};

const opt::parsed_variable endian_variable{
    endianvarname, endian_grammar, {endianmode, endianexception, exceptioncount, exceptionbeg, exceptionend},
    endian_var_scanned, endian_mutex};

// The unit's order under the variable; a malformed value is reported once,
// by the call that parsed it.
int32_t endian_order(int32_t unit, bool again) {
    bool syntax_error = false;
    const int32_t order = opt::unit_code_of(endian_variable, unit, again, &syntax_error);
    if (syntax_error) for__issue_diagnostic(msg::endian_syntax, 0);
    return order;
}

// ---- the FORT_CONVERT variables --------------------------------------------

// The extension of a file name: after its last period, unless a slash comes
// after that period; a final period is not part of it.  Empty when none.
std::string_view extension_of(std::string_view name) {
    if (!name.empty() && name.back() == '.') name.remove_suffix(1);
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '/') return {};
        if (name[i] == '.') return name.substr(i + 1);
    }
    return {};
}

// FORT_CONVERT.ext, else FORT_CONVERT_ext: 0, 41 or 46.
int32_t apply_extension_variable(LUB &u) {
    const char *file = u.lub_a_file_name;
    if (file == nullptr || u.lub_file_name_len <= 0) return 0;
    const std::string_view name(file, strnlen(file, static_cast<size_t>(u.lub_file_name_len)));
    const std::string_view ext = extension_of(name);
    if (ext.empty()) return 0;

    static constexpr std::string_view prefix = "FORT_CONVERT.";
    void *block = nullptr;
    if (for__get_vm(static_cast<int64_t>(name.size() + prefix.size()), 0, &block) != 0) return msg::insufficient_vm;
    char *var = static_cast<char *>(block);
    memcpy(var, prefix.data(), prefix.size());
    memcpy(var + prefix.size(), ext.data(), ext.size());
    var[prefix.size() + ext.size()] = '\0';

    const char *value = opt::usable_env(var);
    if (value == nullptr) {
        var[prefix.size() - 1] = '_';
        value = opt::usable_env(var);
    }
    const int32_t r = value != nullptr ? apply_name(u, value) : 0;
    for__free_vm(block);
    return r;
}

// "FORT_CONVERT%d" of the unit: 0 or 46.
int32_t apply_unit_variable(LUB &u) {
    char var[64];
    snprintf(var, sizeof var, "FORT_CONVERT%d", static_cast<int32_t>(u.lub_unit));
    const char *value = opt::usable_env(var);
    return value != nullptr ? apply_name(u, value) : 0;
}

constexpr int line_bad_convert_code = 1412;   // where the opening procedure checks the code

}  // namespace

int32_t for__set_foreign_bits(LUB *lub, open_arg_block *block) {
    LUB &u = *lub;
    if (const int64_t code = block->slot[kestle::oa::convert]; code != 0) {
        if (code < 1 || code > 9)
            for__issue_diagnostic(msg::internal_check, 2, "for_open_proc", line_bad_convert_code);
        else
            set(u, conversions[row_of_code[code]]);
    }
    const int32_t order = endian_order(static_cast<int32_t>(u.lub_unit), false);
    if (order == 1) set(u, big_endian);
    if (order == -1) set(u, little_endian);
    if (const int32_t r = apply_extension_variable(u); r != 0) return r;
    return apply_unit_variable(u);
}

int32_t for__set_conversion_option(LUB *lub, const char *name) { return apply_name(*lub, name); }

void SetEndian(void) { (void)endian_order(0, true); }

int32_t CheckEndian(int32_t unit) { return endian_order(unit, false); }
