/*
 * Reads a list of page names whole and splits it at line feeds or NUL bytes, and offers two
 * helpers for the paths it names. readPageList gathers the text and hands it to splitPageList; a
 * channel error and a refused text both come back as a message in `failure`, with no names. The
 * path helpers share no state with the reading.
 */
#include "page_list.h"

#include "io/byte_stream.h"
#include "io/channel_error.h"
#include "io/file_stream.h"
#include "io/quoted_name.h"
#include "options.h"

namespace cli {

namespace fs = std::filesystem;

namespace {

constexpr char kNul = '\0';
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
constexpr std::size_t kReadSize = 64 * 1024;

}  // namespace

std::optional<std::vector<std::string>> splitPageList(std::string_view text, bool nullSeparated) {
    const char end = nullSeparated ? kNul : kLineFeed;
    if (!nullSeparated && text.find(kNul) != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (!text.empty()) {
        const std::size_t stop = text.find(end);
        std::string_view name = text.substr(0, stop);
        // A last name without an ending makes `stop` npos, and then the whole text is taken. Both
        // "a\nb" and "a\nb\n" give a and b, while "a\n\nb" keeps an empty name between them.
        text.remove_prefix(stop == std::string_view::npos ? text.size() : stop + 1);
        if (!nullSeparated && !name.empty() && name.back() == kCarriageReturn) {
            name.remove_suffix(1);
        }
        names.emplace_back(name);
    }
    return names;
}

PageList readPageList(const std::string& file, bool nullSeparated) {
    PageList list;
    const bool standardInput = file == kStdio;
    std::string text;
    try {
        const std::unique_ptr<detagger::ByteSource> source =
            standardInput ? detagger::standardInputSource() : detagger::openFileSource(file);
        // A piece is valid only until the next call, so it is appended before the loop asks again.
        for (std::string_view piece; !(piece = source->next(kReadSize)).empty();) {
            text.append(piece);
        }
    } catch (const detagger::ChannelError& error) {
        list.failure = std::string("cannot ") + error.what();
        return list;
    }
    if (std::optional<std::vector<std::string>> names = splitPageList(text, nullSeparated)) {
        list.names = std::move(*names);
    } else {
        list.failure = (standardInput ? std::string("the list on standard input") : detagger::quotedName(file)) +
                       ": holds a NUL byte; --null reads names that end in one (find -print0)";
    }
    return list;
}

std::optional<std::vector<fs::path>> listedFolders(const fs::path& name) {
    std::vector<fs::path> folders;
    // "/srv/x/../a.htm" normalises to "/srv/a.htm" and gives srv; "x/../../a.htm" becomes
    // "../a.htm" and is refused.
    for (const fs::path& step : name.lexically_normal().relative_path().parent_path()) {
        // After normalising, ".." is left only at the start.
        if (step == "..") {
            return std::nullopt;
        }
        folders.push_back(step);
    }
    return folders;
}

const char* otherKindOf(const fs::path& path) {
    std::error_code error;
    switch (fs::status(path, error).type()) {
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "a device";
    }
}

}  // namespace cli
