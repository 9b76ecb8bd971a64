// The background commands of CLOSE's PRINT and SUBMIT dispositions.
#pragma once

#include <cerrno>
#include <cstdint>

namespace kestle::close_dispose {

enum class kind { print, submit };

// Starts the command in the background: 0, or -1 with errno when no
// process could be made.  remove: the file goes once the command has
// succeeded.
int32_t start(kind k, char *name, bool remove);

}  // namespace kestle::close_dispose
