// Where and how the replacing file writes OUTPUT on this system: the part
// of it that differs between systems (posix/, windows/). Only the
// replacing file uses it.
#pragma once

#include <string>

namespace detagger {
class OutputFolder;
}

namespace detagger::output {

struct Target {
    // OUTPUT is written directly through this descriptor when it is >= 0:
    // a device or a pipe, or a file that no rename can replace.
    int direct = -1;
    // Otherwise the file that OUTPUT names is replaced (or created) by
    // renaming a temporary file beside it over it.
    int folder = -1;      // the folder that holds it, where the system opens folders
    std::string path;     // the file as the system resolved it
    std::string leaf;     // its name in that folder
    int existing = -1;    // the file there now, where the system keeps it open
    bool exists = false;  // a file is there now
};

// Decides how `path` is written, before anything is converted: refuses
// what opening it for writing would refuse. Throws ChannelError naming
// `path`.
Target open(const std::string& path);
// The same for the text `leaf` in `folder`, shown as `path`: a link at
// `leaf` is refused (kLinkInOutputFolder), never followed.
Target openIn(const OutputFolder& folder, const std::string& leaf, const std::string& path);
// Closes what `target` holds open, except its direct descriptor.
void release(Target& target) noexcept;

// The name by which createTemporary, replace and removeTemporary know the
// temporary file called `leaf` beside the target.
std::string temporaryName(const Target& target, const std::string& leaf);
// Creates that file, new, readable and writable by its owner alone, never
// through a link: its descriptor, or minus the error number.
int createTemporary(const Target& target, const std::string& name) noexcept;
// Gives the complete temporary file what the file it replaces says about
// itself, as far as the system lets this user give it; for a new OUTPUT,
// what any file newly made in its folder would take (the umask's mode).
void adoptAttributes(const Target& target, int fd) noexcept;
// Puts the temporary file in the target's place; throws ChannelError
// naming `path`.
void replace(const Target& target, const std::string& name, const std::string& path);
// Makes the rename durable; throws ChannelError naming `path`.
void syncFolder(const Target& target, const std::string& path);
// Removes a temporary file; safe in a signal handler. `fd`, the file's
// descriptor if another thread may still be writing through it, is closed
// first only where the system removes no open file.
void removeTemporary(int folder, const char* name, int fd) noexcept;

// Waits about a tenth of a millisecond; safe in a signal handler.
void waitBriefly() noexcept;

}  // namespace detagger::output
