// Names are told apart byte by byte.
#include "io/name_key.h"

namespace detagger {

std::string nameKey(const std::string& path) { return path; }

}  // namespace detagger
