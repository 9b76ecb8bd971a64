// The one export macro of the library.  Everything the library builds is
// hidden by default; only names marked KESTLE_EXPORT reach the dynamic
// symbol table, so compiled code and tests see exactly the entry points and
// the for__ services, never a file-local helper.
#pragma once

#define KESTLE_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define KESTLE_EXTERN_C extern "C"
#define KESTLE_BEGIN_C extern "C" {
#define KESTLE_END_C }
#else
#define KESTLE_EXTERN_C
#define KESTLE_BEGIN_C
#define KESTLE_END_C
#endif

// An exported C function or data word.
#define KESTLE_API KESTLE_EXTERN_C KESTLE_EXPORT
