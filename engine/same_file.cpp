#include "same_file.h"

#include <filesystem>
#include <system_error>

namespace detagger {

bool sameFile(const std::string& first, const std::string& second) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::exists(fs::path(first), error) || !fs::exists(fs::path(second), error)) {
        return false;
    }
    const bool same = fs::equivalent(fs::path(first), fs::path(second), error);
    return !error && same;
}

}  // namespace detagger
