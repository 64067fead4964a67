// What a run synchronised, as sync_watch.cpp records it: in a test linked
// with it, the runs in this process; in one built with the recorder as a
// library (DETAGGER_SYNC_WATCH_LIBRARY), the programs it starts, which
// preload it.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace detagger::testing {

class SyncWatch {
public:
    enum class Kind { File, Folder, Rename };

    // Records into `log` (a file that does not exist yet) from now until
    // the watch ends.
    explicit SyncWatch(std::string log) : m_log(std::move(log)) {
        ::setenv("DETAGGER_SYNC_LOG", m_log.c_str(), 1);
#ifdef DETAGGER_SYNC_WATCH_LIBRARY
        ::setenv("LD_PRELOAD", DETAGGER_SYNC_WATCH_LIBRARY, 1);
#endif
    }
    ~SyncWatch() {
        ::unsetenv("DETAGGER_SYNC_LOG");
#ifdef DETAGGER_SYNC_WATCH_LIBRARY
        ::unsetenv("LD_PRELOAD");
#endif
    }
    SyncWatch(const SyncWatch&) = delete;
    SyncWatch& operator=(const SyncWatch&) = delete;

    // Every line recorded so far, in order.
    std::vector<std::string> events() const {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Where `kind` was first recorded for the file or folder at `path`
    // (as it is now), at or after the event `from`, or -1.
    long find(Kind kind, const std::string& path, long from = 0) const {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return -1;
        }
        const char* word = kind == Kind::File ? "file " : kind == Kind::Folder ? "folder " : "rename ";
        const std::string prefix = word + std::to_string(info.st_ino) + " ";
        const std::vector<std::string> lines = events();
        for (std::size_t i = static_cast<std::size_t>(from < 0 ? 0 : from); i < lines.size(); ++i) {
            if (lines[i].rfind(prefix, 0) == 0) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    // How many times `kind` was recorded for the file or folder at `path`.
    int count(Kind kind, const std::string& path) const {
        int found = 0;
        for (long at = find(kind, path); at >= 0; at = find(kind, path, at + 1)) {
            ++found;
        }
        return found;
    }

    // Every event, one a line, for a failure message.
    std::string shown() const {
        std::string text;
        for (const std::string& e : events()) {
            text += "  " + e + "\n";
        }
        return text.empty() ? "  (nothing recorded)\n" : text;
    }

private:
    std::string m_log;
};

}  // namespace detagger::testing
