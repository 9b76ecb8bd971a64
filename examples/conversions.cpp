// The conversion library called the way a user program calls it: Fortran
// output fields of a real value, the same text read back under each ROUND
// mode, an integer field, and a value written in the VAX G floating format.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kestle/convert.h"

namespace {

void show_field(const char *label, double x, int32_t w, int32_t k, int32_t d, uint32_t flags) {
    char field[64];
    const int32_t status = cvt_ieee_t_to_text(&x, w, k, d, 0, 0, flags, field);
    printf("  %-14s of %-10g \"%.*s\"  status %d\n", label, x, static_cast<int>(w), field, status);
}

}  // namespace

int main() {
    using namespace kestle::cvt_real;
    puts("real output fields:");
    show_field("F10.3", 3.14159265, 10, 0, 3, f_form | round_enable);
    show_field("E12.4", 1234.5678, 12, 0, 4, e_form | round_enable);
    show_field("1PE12.4", 1234.5678, 12, 1, 4, e_form | round_enable);
    show_field("ES12.4", 0.000123456, 12, 0, 4, es | round_enable);
    show_field("EN12.3", 12345.6, 12, 0, 3, en | round_enable);
    show_field("F5.1 UP", 0.04, 5, 0, 1, f_form | round_enable | round_up);
    show_field("F4.2", 123.0, 4, 0, 2, f_form | round_enable);

    puts("reading \"0.1\" under each ROUND mode (the binary64 bits):");
    const struct { const char *name; uint32_t code; } modes[] = {
        {"NEAREST", 0}, {"ZERO", round_zero}, {"DOWN", round_down}, {"UP", round_up}, {"COMPATIBLE", round_away},
    };
    for (const auto &m : modes) {
        double x = 0;
        cvt_text_to_ieee_t_ex("0.1", 3, 0, 0, 0x80000000u | m.code, &x, extended_options{4, 0});
        uint64_t bits;
        memcpy(&bits, &x, sizeof bits);
        printf("  %-10s 0x%016llX\n", m.name, static_cast<unsigned long long>(bits));
    }

    char field[12];
    cvt_integer_to_text(-2147483647 - 1, 11, 0, 0, field);
    printf("I11 of the most negative INTEGER(4): \"%.11s\"\n", field);

    const double one = 1.0;
    unsigned char vax[8];
    const int status = cvt_ieee_double_to_vax_g(&one, 0, vax);
    printf("1.0 in VAX G form:");
    for (unsigned char b : vax) printf(" %02X", b);
    printf("  status %d\n", status);
    return 0;
}
