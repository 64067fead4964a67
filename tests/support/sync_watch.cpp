// Sees every synchronisation a process asks of the system, at the system
// call, so that a test tells a run that waited for the disk from one that
// did not, whichever sink wrote and whichever front end ran it.
//
// Linked into a test, or preloaded into detagger-cli (LD_PRELOAD), it
// stands in for fsync, fdatasync and renameat, calls the system's own and
// appends one line per call that succeeded to the file that the variable
// DETAGGER_SYNC_LOG names: "file INODE PATH" for a file synchronised,
// "folder INODE PATH" for a folder, "rename INODE PATH" for a file put in
// place under a name. The inode tells which file became which text, however
// it was named before. Without the variable nothing is written. One write
// per line, appended: the lines of concurrent calls never mix.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string pathOf(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t length = ::readlink(link, target, sizeof target);
    return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string("?");
}

void record(const std::string& what) {
    const char* log = std::getenv("DETAGGER_SYNC_LOG");
    if (log == nullptr || *log == '\0') {
        return;
    }
    const int fd = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::string line = what + "\n";
    const ssize_t ignored = ::write(fd, line.data(), line.size());
    static_cast<void>(ignored);
    ::close(fd);
}

void recordSync(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return;
    }
    record((S_ISDIR(info.st_mode) ? "folder " : "file ") + std::to_string(info.st_ino) + " " + pathOf(fd));
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static const auto system = next<int (*)(int)>("fsync");
    const int result = system(fd);
    if (result == 0) {
        recordSync(fd);
    }
    return result;
}

extern "C" int fdatasync(int fd) {
    static const auto system = next<int (*)(int)>("fdatasync");
    const int result = system(fd);
    if (result == 0) {
        recordSync(fd);
    }
    return result;
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    static const auto system = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = system(fromFolder, from, toFolder, to);
    struct stat info {};
    if (result == 0 && ::fstatat(toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        record("rename " + std::to_string(info.st_ino) + " " +
               (to[0] == '/' || toFolder == AT_FDCWD ? std::string(to) : pathOf(toFolder) + "/" + to));
    }
    return result;
}
