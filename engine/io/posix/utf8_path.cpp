// A name is the bytes the file system stores: nothing to translate.
#include "io/utf8_path.h"

namespace detagger {

std::filesystem::path filePath(const std::string& utf8) { return std::filesystem::path(utf8); }

std::string utf8Name(const std::filesystem::path& path) { return path.string(); }

}  // namespace detagger
