// The operating system's file descriptors, behind the few calls the file
// sources and sinks need. Every call retries when a signal interrupts it and
// throws a ChannelError naming `path` with the system's reason otherwise.
#pragma once

#include <cstddef>
#include <string>

#include "io/channel_error.h"

namespace detagger::descriptor {

// Opens with the open(2) flags given, in binary mode, not inherited by
// child processes; new files get mode 0666 less the umask.
int open(const std::string& path, int flags, FileOperation operation);
// The same without throwing: the descriptor, or minus the error number.
int tryOpen(const std::string& path, int flags) noexcept;
// Opens for reading without waiting for anything: a FIFO with no writer
// (which would hold a plain open until one comes) is opened at once and
// then reads as it stands. The descriptor, or minus the error number.
int tryOpenWithoutWaiting(const std::string& path) noexcept;
// Opens for writing, created or emptied, without waiting: a FIFO that no
// program reads fails at once (ENXIO) instead of holding the open until
// one comes. The descriptor, or minus the error number.
int tryOpenForWritingWithoutWaiting(const std::string& path) noexcept;
// Whether `fd` is a pipe (a FIFO, a socket): what goes through it comes
// from or goes to another program. Always false on Windows, whose window
// reads and writes named pipes as files.
bool isPipe(int fd) noexcept;
// Reads at most `size` bytes; 0 only at the end of the input.
std::size_t readSome(int fd, char* data, std::size_t size, const std::string& path);
// Reads at most `size` bytes at `offset`, where the system has such a call
// (canReadAt() tells); 0 only past the end. Calls from several threads at
// once are safe. The position for readSome() is unchanged on POSIX and
// undefined afterwards on Windows: a file read by position is read by
// position only.
bool canReadAt() noexcept;
std::size_t readSomeAt(int fd, char* data, std::size_t size, unsigned long long offset, const std::string& path);
void writeAll(int fd, const char* data, std::size_t size, const std::string& path);
// Waits until the bytes written are on the device. A descriptor that cannot
// be synchronised (a pipe, a terminal, /dev/null) has nothing to wait for.
void sync(int fd, const std::string& path);
// Waits until the name `path` of the regular file open at `fd` is on the
// device too, which a file created or emptied where it was chosen needs
// before a crash can no longer lose it: its folder is synchronised.
// Anything else (a device, a pipe) and a folder this process cannot read
// have nothing it can wait for.
void syncName(int fd, const std::string& path);
// Closes and reports the result: a close can be the first place a full
// disk or a network file says that written data never arrived.
void close(int fd, const std::string& path);
// Closes with no report, for paths that already failed or are abandoned.
void closeQuietly(int fd) noexcept;

// True when the descriptor is open on a regular file whose size the system
// knows (not one that proc or sysfs make up as it is read); `remaining` is then
// the number of bytes between its position and its end, as the system
// reports its size at this moment, and the system is told that the file
// will be read in order.
bool regularFileRemaining(int fd, unsigned long long& remaining, unsigned long long& position) noexcept;

// Opens each standard stream that is closed at start (a program run with
// 2>&-) on the null device, so that no file opened later takes its number
// and receives messages or text meant for the stream. Reading or writing
// such a stream still fails, as it would have.
void openClosedStandardStreams() noexcept;
// The descriptor of the standard stream `fd`, or -1 when it was closed at
// start.
int standardStream(int fd) noexcept;

// Standard streams carry bytes as they are, with no line-end translation
// (which only Windows would do).
void useBinaryMode(int fd) noexcept;

// One read or write call as the system makes it (at most what it takes
// in one call): the bytes moved, or -1 with errno set.
long long systemRead(int fd, char* data, std::size_t size) noexcept;
long long systemWrite(int fd, const char* data, std::size_t size) noexcept;

}  // namespace detagger::descriptor
