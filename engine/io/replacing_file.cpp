#include "io/replacing_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/utf8_path.h"

namespace detagger {

namespace {

namespace fs = std::filesystem;

// The temporary names of the sinks that are open, for removeUnfinishedFiles.
// A sink that finds no free slot still removes its file on every ordinary
// failure; only an interrupt could then leave it behind.
// Windows removes no file that is still open, so the descriptor is kept
// too, to be closed first.
struct Unfinished {
    std::atomic<const char*> name{nullptr};
    std::atomic<int> fd{-1};
};
std::array<Unfinished, 64> g_unfinished{};

std::size_t registerUnfinished(const char* name, int fd) noexcept {
    for (std::size_t i = 0; i < g_unfinished.size(); ++i) {
        const char* expected = nullptr;
        if (g_unfinished[i].name.compare_exchange_strong(expected, name)) {
            g_unfinished[i].fd.store(fd);
            return i;
        }
    }
    return g_unfinished.size();
}

void unregisterUnfinished(std::size_t slot) noexcept {
    if (slot < g_unfinished.size()) {
        g_unfinished[slot].fd.store(-1);
        g_unfinished[slot].name.store(nullptr);
    }
}

int unlinkPath(const char* name) noexcept {
#ifdef _WIN32
    try {
        return ::_wunlink(widen(name).c_str());
    } catch (...) {
        return -1;
    }
#else
    return ::unlink(name);
#endif
}

// Where a symlink at `path` leads, through any chain of links; `path` itself
// when it is no link. The target need not exist yet.
fs::path followLinks(const fs::path& path) {
    fs::path current = path;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) {
            return current;
        }
        const fs::path target = fs::read_symlink(current, error);
        if (error) {
            return current;
        }
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current;
}

// A name of its own beside `target`: a dot file, so that listings and globs
// pass it over while it is being written.
std::string temporaryNameBeside(const fs::path& target, std::mt19937_64& random) {
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    // Long enough to tell whose it is, short enough that the suffix keeps
    // the name within what a folder accepts.
    std::string leaf = ".";
    leaf += utf8Name(target.filename()).substr(0, 200);
    leaf += suffix;
    leaf += ".tmp";
    return utf8Name(folder / filePath(leaf));
}

class ReplacingFileSink final : public ByteSink {
public:
    ReplacingFileSink(fs::path target, std::string name, Durability durability)
        : m_target(std::move(target)), m_name(std::move(name)), m_durability(durability) {}

    // Creates the temporary file; 0, or minus the error number. Its name is
    // registered for the interrupt cleanup before the file exists, so that
    // no interrupt can come between the two and leave the file behind.
    int create() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_temporary = temporaryNameBeside(m_target, random);
            m_slot = registerUnfinished(m_temporary.c_str(), -1);
            const int fd = descriptor::tryOpen(m_temporary, O_WRONLY | O_CREAT | O_EXCL);
            if (fd >= 0) {
                m_fd = fd;
                if (m_slot < g_unfinished.size()) {
                    g_unfinished[m_slot].fd.store(fd);
                }
                return 0;
            }
            unregisterUnfinished(m_slot);
            m_slot = g_unfinished.size();
            m_temporary.clear();
            if (fd != -EEXIST) {
                return fd;
            }
        }
        return -EEXIST;
    }
    int fileDescriptor() const { return m_fd; }
    ~ReplacingFileSink() override { abandon(); }
    ReplacingFileSink(const ReplacingFileSink&) = delete;
    ReplacingFileSink& operator=(const ReplacingFileSink&) = delete;

    void write(const char* data, std::size_t size) override { descriptor::writeAll(m_fd, data, size, m_name); }

    void close() override {
        if (m_fd < 0) {
            return;
        }
        try {
            if (m_durability == Durability::Synced) {
                descriptor::sync(m_fd, m_name);
            }
            const int fd = takeDescriptor();
            if (fd < 0) {
                throw ChannelError(m_name, FileOperation::Writing, "the run was interrupted");
            }
            descriptor::close(fd, m_name);
            replaceTarget();
        } catch (...) {
            abandon();
            throw;
        }
        unregisterUnfinished(m_slot);
        m_slot = g_unfinished.size();
        m_temporary.clear();
        if (m_durability == Durability::Synced) {
            syncFolder();
        }
    }
    const std::string& name() const override { return m_name; }

private:
    void replaceTarget() {
#ifdef _WIN32
        if (!::MoveFileExW(widen(m_temporary).c_str(), m_target.wstring().c_str(), MOVEFILE_REPLACE_EXISTING)) {
            throw ChannelError(m_name, FileOperation::Writing,
                               std::system_category().message(static_cast<int>(::GetLastError())));
        }
#else
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
            throwSystemError(m_name, FileOperation::Writing, errno);
        }
#endif
    }

    // The rename is durable only once the folder that holds the name is.
    void syncFolder() const {
#ifndef _WIN32
        const fs::path folder = m_target.parent_path().empty() ? fs::path(".") : m_target.parent_path();
        const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            try {
                descriptor::sync(fd, m_name);
            } catch (...) {
                descriptor::closeQuietly(fd);
                throw;
            }
            descriptor::closeQuietly(fd);
        }
#endif
    }

    // The descriptor, unless the interrupt cleanup has closed it already.
    int takeDescriptor() noexcept {
        int fd = m_fd;
        m_fd = -1;
        if (m_slot < g_unfinished.size() && g_unfinished[m_slot].fd.exchange(-1) < 0) {
            fd = -1;
        }
        return fd;
    }

    void abandon() noexcept {
        if (const int fd = takeDescriptor(); fd >= 0) {
            descriptor::closeQuietly(fd);
        }
        unregisterUnfinished(m_slot);
        m_slot = g_unfinished.size();
        if (!m_temporary.empty()) {
            unlinkPath(m_temporary.c_str());
            m_temporary.clear();
        }
    }

    int m_fd = -1;
    std::string m_temporary;
    fs::path m_target;
    std::string m_name;
    Durability m_durability;
    std::size_t m_slot = g_unfinished.size();
};

// Gives the new file the permission bits and owner of the one it replaces.
void copyAttributes(int fd, const fs::path& from) {
#ifdef _WIN32
    (void)fd;
    (void)from;
#else
    struct stat info {};
    if (::stat(from.c_str(), &info) != 0) {
        return;
    }
    // Changing the owner clears the set-id bits, so it comes first. Only the
    // superuser may give a file away; for anyone else it is no loss.
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
        (void)::fchown(fd, static_cast<uid_t>(-1), info.st_gid);
    }
    (void)::fchmod(fd, info.st_mode & 07777);
#endif
}

}  // namespace

std::unique_ptr<ByteSink> openReplacingFileSink(const std::string& path, Durability durability) {
    const fs::path target = followLinks(filePath(path));
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        return openFileSink(path, durability);
    }
    auto sink = std::make_unique<ReplacingFileSink>(target, path, durability);
    if (const int failure = sink->create(); failure < 0) {
        // Writing in place is still better than no output at all when the
        // folder does not let us add a file, or the temporary name would
        // be too long: the system then decides on the path itself.
        if ((exists && (failure == -EACCES || failure == -EPERM)) || failure == -ENAMETOOLONG) {
            return openFileSink(path, durability);
        }
        throwSystemError(path, FileOperation::OpenForWriting, -failure);
    }
    if (exists) {
        copyAttributes(sink->fileDescriptor(), target);
    }
    return sink;
}

void removeUnfinishedFiles() noexcept {
    for (auto& slot : g_unfinished) {
        if (const char* name = slot.name.load()) {
#ifdef _WIN32
            const int fd = slot.fd.exchange(-1);
            if (fd >= 0) {
                ::_close(fd);
            }
#endif
            unlinkPath(name);
        }
    }
}

}  // namespace detagger
