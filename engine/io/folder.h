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
#include "io/file_stream.h"

namespace detagger {

struct FolderEntry {
    std::string name;
    // What the name leads to, links followed, and which file that is.
    FileKind kind = FileKind::Other;
    FileIdentity identity;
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

// A folder that texts are written into, held open: each folder below it is
// made or entered relative to it, and each text written in it, so that no
// link found there (planted, or made while a batch runs) takes a text
// anywhere else.
class OutputFolder {
public:
    // The folder `path` (an empty path is the current folder), made with
    // every missing folder above it (mkdir -p). Links on the way are
    // followed: the path is the user's own. Null with the system's reason
    // in `failure` when it cannot be made or entered. With Synced
    // durability, each folder made here and below (makeIn) is waited for in
    // the folder that holds it, so that a crash cannot take the texts'
    // folders away with their names.
    static std::unique_ptr<OutputFolder> make(const std::string& path, Durability durability, std::string& failure);
    // The folder `name` in this one, made when missing. A link there is
    // never followed: null, and `failure` is kLinkInOutputFolder.
    std::unique_ptr<OutputFolder> makeIn(const std::string& name, std::string& failure) const;

    OutputFolder(int fd, std::string path, Durability durability)
        : m_fd(fd), m_path(std::move(path)), m_durability(durability) {}
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // The folder's descriptor, where the system opens folders (-1 elsewhere).
    int descriptor() const noexcept { return m_fd; }
    // The folder's path as the system takes it, where it does not.
    const std::string& folderPath() const noexcept { return m_path; }

private:
    int m_fd;
    std::string m_path;
    Durability m_durability;
};

// Why no folder is made or entered, and no text written, where a link is.
inline constexpr const char* kLinkInOutputFolder = "a symbolic link is there, which texts never go through";
// Why no text is written where a FIFO, a device or a socket is: follows
// what is there ("a FIFO").
inline constexpr const char* kNoFileInOutputFolder = " is there, not a file, which texts never go into";

}  // namespace detagger
