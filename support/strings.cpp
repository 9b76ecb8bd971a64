// The support library's string routines: the C library's functions of the
// same stem, under the names compiled code calls.

#include <cstring>

#include "kestle/support.h"
#include "support/export_alias.h"

size_t __zorva_sse2_strlen(const char *s) { return strlen(s); }
char *__zorva_sse2_strchr(const char *s, int c) { return const_cast<char *>(strchr(s, c)); }
size_t __zorva_sse2_strcspn(const char *s, const char *reject) { return strcspn(s, reject); }
// strtok's own hidden position, as the C function has it: not for threads.
char *__zorva_sse2_strtok(char *s, const char *delimiters) { return strtok(s, delimiters); }
char *__zorva_ssse3_strncpy(char *to, const char *from, size_t n) { return strncpy(to, from, n); }

KESTLE_EXPORT_BOUND(__zorva_sse2_strlen)
KESTLE_EXPORT_BOUND(__zorva_sse2_strchr)
KESTLE_EXPORT_BOUND(__zorva_sse2_strcspn)
KESTLE_EXPORT_BOUND(__zorva_sse2_strtok)
KESTLE_EXPORT_BOUND(__zorva_ssse3_strncpy)
