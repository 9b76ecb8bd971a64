// The logical unit block: the record of one unit.  Its layout is fixed by the
// unit table code; everything else reaches it through this declaration.
#pragma once

struct LUB;
