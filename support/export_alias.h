// The exported name of a support routine: an alias of its hidden twin (see
// KESTLE_BOUND in kestle/support.h).  Placed after the routine's definition.
#pragma once

#include "kestle/export.h"

#define KESTLE_EXPORT_BOUND(name)                                                                    \
    extern "C" KESTLE_EXPORT __attribute__((alias("kestle_sup" #name), copy(name))) decltype(name) \
        kestle_exported_##name __asm__(#name);
