// A file identity from what stat(2) reports, for the POSIX code that has a
// struct stat at hand already.
#pragma once

#include <sys/stat.h>

#include "io/file_identity.h"

namespace detagger::posix {

IdentifiedFile identified(const struct stat& info);

}  // namespace detagger::posix
