/*
 * Turns a failed file operation into the text of a ChannelError, whose constructor calls
 * describeFile, which quotes the path as needed and leaves the wording to describe.
 */
#include "io/channel_error.h"

#include <cstring>

#include "io/quoted_name.h"

namespace detagger {

std::string describe(FileOperation operation, const std::string& shownName) {
    // Built by appending: the verb, the name, and for an open its purpose.
    std::string phrase;
    // There is no default: an operation without a case here would leave the verb out of the
    // message.
    switch (operation) {
    case FileOperation::OpenForReading:
    case FileOperation::OpenForWriting:
        phrase = "open ";
        break;
    case FileOperation::CreatingTemporaryBeside:
        phrase = "create a temporary file beside ";
        break;
    case FileOperation::Reading:
        phrase = "read ";
        break;
    case FileOperation::Writing:
        phrase = "write ";
        break;
    case FileOperation::Closing:
        phrase = "close ";
        break;
    }
    phrase += shownName;
    // Only the two opens share a verb, so the suffix tells them apart: "open a.txt for reading".
    if (operation == FileOperation::OpenForReading) {
        phrase += " for reading";
    } else if (operation == FileOperation::OpenForWriting) {
        phrase += " for writing";
    }
    return phrase;
}

std::string describeFile(FileOperation operation, const std::string& path) {
    return describe(operation, quotedName(path));
}

// Takes the positive errno value; callers holding a negated one, as from tryOpen, flip the sign
// first.
void throwSystemError(const std::string& path, FileOperation operation, int errorNumber) {
    throw ChannelError(path, operation, std::strerror(errorNumber));
}

}  // namespace detagger
