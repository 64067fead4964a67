// Folders read by their open handle: each entry is looked up relative to
// the folder that was opened, so a walk neither loses its place when a path
// grows past what the system takes in one call nor follows a name that
// changed under it to somewhere else.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/file_identity.h"

namespace detagger {

struct FolderEntry {
    std::string name;
    // What the name leads to, links followed.
    FileKind kind = FileKind::Other;
    // For FileKind::Other: "a FIFO", "a device", "a socket".
    const char* what = "";
    // Set when the entry could not be looked at; kind is then meaningless.
    std::string failure;
};

class Folder {
public:
    virtual ~Folder() = default;

    // Opens the folder at `path` (openIn: the folder `name` in this one); null
    // with the system's reason in `failure` when it cannot be read.
    static std::unique_ptr<Folder> open(const std::string& path, std::string& failure);
    virtual std::unique_ptr<Folder> openIn(const std::string& name, std::string& failure) const = 0;

    virtual FileIdentity identity() const = 0;
    // Every entry but "." and ".."; `failure` says why the listing ended
    // early, if it did.
    virtual std::vector<FolderEntry> entries(std::string& failure) const = 0;
};

// Creates the folder `path` and every missing folder above it (mkdir -p);
// an empty path is the current folder. Returns the system's reason, or an
// empty string.
std::string makeFolders(const std::string& path);

}  // namespace detagger
