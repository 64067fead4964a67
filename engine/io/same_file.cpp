#include "io/same_file.h"

#include <optional>

#include "io/file_identity.h"

namespace detagger {

namespace {

// Only regular files count on a stream: a terminal or a pipe on both
// sides is no file read while it is written.
std::optional<FileIdentity> regularFile(const std::optional<IdentifiedFile>& file) {
    if (!file || file->kind != FileKind::Regular) {
        return std::nullopt;
    }
    return file->identity;
}

std::optional<FileIdentity> streamFile(StandardStream stream) {
    return regularFile(identifyDescriptor(static_cast<int>(stream)));
}

}  // namespace

bool sameFile(const std::string& first, const std::string& second) {
    const std::optional<IdentifiedFile> a = identifyPath(first);
    const std::optional<IdentifiedFile> b = identifyPath(second);
    return a && b && a->identity == b->identity;
}

bool sameFile(StandardStream stream, const std::string& path) {
    const std::optional<FileIdentity> streamIdentity = streamFile(stream);
    return streamIdentity && streamIdentity == regularFile(identifyPath(path));
}

bool standardStreamsAreSameFile() {
    const std::optional<FileIdentity> input = streamFile(StandardStream::Input);
    return input && input == streamFile(StandardStream::Output);
}

}  // namespace detagger
