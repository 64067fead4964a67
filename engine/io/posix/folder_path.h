// Folders by descriptor on POSIX systems, so that a name is looked up
// relative to the folder that was opened, whatever happens to the path
// meanwhile and however long the path has grown.
#pragma once

#include <string>

namespace detagger::posix {

// Opens the folder that holds `path`'s last component for lookups only
// (O_PATH) and gives that component in `leaf`; a path of one component
// means the current folder. Paths longer than the system takes in one
// call are opened a folder at a time. Returns the descriptor, or minus the
// error number.
int openParentFolder(const std::string& path, std::string& leaf) noexcept;

// The folder part and the last component of `path`, as dirname and
// basename would split it ("." for a bare name).
void splitPath(const std::string& path, std::string& folder, std::string& leaf);

}  // namespace detagger::posix
