// The replacing file's rules on every system: a temporary name registered
// for the interrupt cleanup before the file exists, the text written there,
// and the rename only once the text is complete. What differs between
// systems (where the temporary file goes, how it is made, what it takes
// from the file it replaces) is in output_target.h.
#include "io/replacing_file.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "io/channel_error.h"
#include "io/file_descriptor.h"
#include "io/output_target.h"

namespace detagger {

namespace {

// The temporary files of the sinks that are open, for removeUnfinishedFiles.
// A sink that finds no free slot still removes its file on every ordinary
// failure; only an interrupt could then leave it behind.
//
// The cleanup marks every slot it has passed as gone, so that no sink can
// register a file behind it; a sink that registered before checks its slot
// again once its file exists, and removes the file itself if the cleanup
// came in between. The cleanup waits for those (g_creating) before the
// process ends.
struct Unfinished {
    std::atomic<const char*> name{nullptr};
    std::atomic<int> folder{-1};
    std::atomic<int> fd{-1};
};
std::array<Unfinished, 64> g_unfinished{};
constexpr char kGone[] = "";
std::atomic<bool> g_removing{false};
std::atomic<int> g_creating{0};

std::size_t registerUnfinished(const char* name, int folder) noexcept {
    for (std::size_t i = 0; i < g_unfinished.size(); ++i) {
        const char* expected = nullptr;
        if (g_unfinished[i].name.compare_exchange_strong(expected, name)) {
            // A cleanup that reads the slot before this store misses the
            // file; the sink then finds its slot gone and removes it.
            g_unfinished[i].folder.store(folder);
            g_unfinished[i].fd.store(-1);
            return i;
        }
    }
    return g_unfinished.size();
}

// Frees the slot unless the cleanup has marked it gone.
void unregisterUnfinished(std::size_t slot, const char* name) noexcept {
    if (slot < g_unfinished.size()) {
        g_unfinished[slot].fd.store(-1);
        g_unfinished[slot].name.compare_exchange_strong(name, nullptr);
    }
}

bool stillRegistered(std::size_t slot, const char* name) noexcept {
    return slot >= g_unfinished.size() ? !g_removing.load() : g_unfinished[slot].name.load() == name;
}

// A name of its own beside the target: a dot file, so that listings and
// globs pass it over while it is being written. Long enough to tell whose
// it is, short enough that the suffix keeps the name within what a folder
// accepts.
std::string temporaryLeaf(const std::string& leaf, std::mt19937_64& random) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%012llx", static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
    std::string name(1, '.');
    name.append(leaf, 0, 200);
    name += suffix;
    name += ".tmp";
    return name;
}

// Counts a sink between registering its name and knowing whether its file
// may stay.
struct CreatingFile {
    CreatingFile() noexcept { g_creating.fetch_add(1); }
    ~CreatingFile() { g_creating.fetch_sub(1); }
    CreatingFile(const CreatingFile&) = delete;
    CreatingFile& operator=(const CreatingFile&) = delete;
};

class ReplacingFileSink final : public ByteSink {
public:
    ReplacingFileSink(output::Target target, std::string name, Durability durability)
        : m_target(std::move(target)), m_name(std::move(name)), m_durability(durability) {}
    ~ReplacingFileSink() override {
        abandon();
        output::release(m_target);
    }
    ReplacingFileSink(const ReplacingFileSink&) = delete;
    ReplacingFileSink& operator=(const ReplacingFileSink&) = delete;

    // Creates the temporary file; 0, or minus the error number. Its name is
    // registered for the interrupt cleanup before the file exists, so that
    // no interrupt can come between the two and leave the file behind.
    int create() {
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const CreatingFile creating;
            if (g_removing.load()) {
                return -EINTR;
            }
            m_temporary = output::temporaryName(m_target, temporaryLeaf(m_target.leaf, random));
            m_slot = registerUnfinished(m_temporary.c_str(), m_target.folder);
            const int fd = output::createTemporary(m_target, m_temporary);
            if (fd >= 0 && stillRegistered(m_slot, m_temporary.c_str())) {
                m_fd = fd;
                if (m_slot < g_unfinished.size()) {
                    g_unfinished[m_slot].fd.store(fd);
                }
                return 0;
            }
            if (fd >= 0) {
                // The interrupt cleanup came between the name and the file.
                descriptor::closeQuietly(fd);
                output::removeTemporary(m_target.folder, m_temporary.c_str(), -1);
            }
            unregisterUnfinished(m_slot, m_temporary.c_str());
            m_slot = g_unfinished.size();
            m_temporary.clear();
            if (fd >= 0) {
                return -EINTR;
            }
            if (fd != -EEXIST) {
                return fd;
            }
        }
        return -EEXIST;
    }

    // Written as it comes, with no space reserved ahead: a reservation
    // that the file system refuses half-way (a full ext4 disk) keeps the
    // blocks it had granted, and a killed run's file would hold them too.
    // Measured on a 256 MiB page, pinned to one and two processors, an
    // ext4 run with it took from 8 % less to 6 % more time, within the
    // machine's noise, and a tmpfs run 1.24 to 1.58 times as long.
    void write(const char* data, std::size_t size) override { descriptor::writeAll(m_fd, data, size, m_name); }

    void close() override {
        if (m_fd < 0) {
            return;
        }
        try {
            if (m_durability == Durability::Synced) {
                descriptor::sync(m_fd, m_name);
            }
            output::adoptAttributes(m_target, m_fd);
            const int fd = takeDescriptor();
            if (fd < 0) {
                throw ChannelError(m_name, FileOperation::Writing, "the run was interrupted");
            }
            descriptor::close(fd, m_name);
            output::replace(m_target, m_temporary, m_name);
        } catch (...) {
            abandon();
            throw;
        }
        unregisterUnfinished(m_slot, m_temporary.c_str());
        m_slot = g_unfinished.size();
        m_temporary.clear();
        if (m_durability == Durability::Synced) {
            output::syncFolder(m_target, m_name);
        }
    }
    const std::string& name() const override { return m_name; }

private:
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
        if (!m_temporary.empty()) {
            output::removeTemporary(m_target.folder, m_temporary.c_str(), -1);
            unregisterUnfinished(m_slot, m_temporary.c_str());
            m_temporary.clear();
        }
        m_slot = g_unfinished.size();
    }

    output::Target m_target;
    std::string m_name;
    Durability m_durability;
    int m_fd = -1;
    std::string m_temporary;
    std::size_t m_slot = g_unfinished.size();
};

}  // namespace

namespace {

std::unique_ptr<ByteSink> replacingSink(output::Target target, const std::string& path, Durability durability) {
    if (target.direct >= 0) {
        return descriptorSink(target.direct, path, durability);
    }
    const bool exists = target.exists;
    auto sink = std::make_unique<ReplacingFileSink>(std::move(target), path, durability);
    if (const int failure = sink->create(); failure < 0) {
        // Never in place instead: a run that then failed would leave a
        // cut-off text where the earlier one was. Where OUTPUT is not there
        // yet, creating it is what failed.
        throwSystemError(path, exists ? FileOperation::CreatingTemporaryBeside : FileOperation::OpenForWriting,
                         -failure);
    }
    return sink;
}

}  // namespace

std::unique_ptr<ByteSink> openReplacingFileSink(const std::string& path, Durability durability) {
    return replacingSink(output::open(path), path, durability);
}

std::unique_ptr<ByteSink> openReplacingFileSinkIn(const OutputFolder& folder, const std::string& leaf,
                                                  const std::string& path, Durability durability) {
    return replacingSink(output::openIn(folder, leaf, path), path, durability);
}

void removeUnfinishedFiles() noexcept {
    g_removing.store(true);
    for (auto& slot : g_unfinished) {
        const char* name = slot.name.exchange(kGone);
        if (name != nullptr && name != kGone) {
            output::removeTemporary(slot.folder.load(), name, slot.fd.exchange(-1));
        }
    }
    // A sink that registered before its slot was passed removes its own
    // file; a moment is enough for that. The wait is bounded, as the
    // handler may have interrupted that very sink.
    for (int i = 0; i < 2000 && g_creating.load() > 0; ++i) {
        output::waitBriefly();
    }
}

bool unfinishedFilesRemoved() noexcept { return g_removing.load(); }

}  // namespace detagger
