// The file name prompt.
//
// This stands in until the prompt itself is built: it finds no name, so a
// unit with the prompt option and a blank name gets message 43 from the
// name resolution, as a unit without the option does.

#include "kestle/units.h"

int32_t for__prompt_user(LUB *, char **, int32_t *length) {
    *length = 0;
    return 0;
}
