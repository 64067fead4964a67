// Files and the standard streams as byte sources and sinks, in binary mode:
// no code-page or line-end translation happens on either side.
#pragma once

#include <memory>
#include <string>

#include "io/byte_stream.h"
#include "io/file_identity.h"

namespace detagger {

// Whether closing an output waits until its bytes are on the device.
// Buffered leaves the write-back to the system, as cp does; Synced makes a
// failing device show up as an error instead of after the program has ended.
enum class Durability { Buffered, Synced };

// Opens `path` for reading; throws ChannelError naming the path on failure.
// The file is read with plain reads into a buffer of the source's own: a
// file that shrinks, or a block the device cannot read, then ends in an
// error instead of a fault, and a file whose reported size is 0 is read to
// its real end.
std::unique_ptr<ByteSource> openFileSource(const std::string& path);
// The same without waiting for a writer: a FIFO that nothing writes into
// ends at once instead of holding the caller (a window) until one comes.
std::unique_ptr<ByteSource> openFileSourceWithoutWaiting(const std::string& path);
// For a caller that must never wait on another program (the Linux window):
// a pipe (a FIFO, a socket) is refused in either role at once, naming `path`
// with kPipeRefused as the reason. Its text would come from or go to a
// program the caller cannot see, for as long as that program likes, and
// text written into a pipe that nobody reads is lost. Anything else opens
// as openFileSourceWithoutWaiting and openFileSink open it.
inline constexpr const char* kPipeRefused = "it is a pipe, which the window does not read or write: "
                                            "detagger-cli converts pipes";
std::unique_ptr<ByteSource> openFileSourceRefusingPipes(const std::string& path);
std::unique_ptr<ByteSink> openFileSinkRefusingPipes(const std::string& path, Durability durability);
// Opens the regular file `planned` that was found at `path` earlier, by a
// walk that read its folder, without waiting: whatever is there now that
// is not that file (another file, a FIFO, a device, a folder, reached
// through a link put on the path since) is refused, naming `path`.
std::unique_ptr<ByteSource> openPlannedFileSource(const std::string& path, const FileIdentity& planned);
// Creates `path`, or truncates it to empty, for writing; throws on failure.
std::unique_ptr<ByteSink> openFileSink(const std::string& path, Durability durability = Durability::Buffered);

// A sink on a descriptor opened already, which it then owns and closes.
std::unique_ptr<ByteSink> descriptorSink(int fd, std::string name, Durability durability);

std::unique_ptr<ByteSource> standardInputSource();
std::unique_ptr<ByteSink> standardOutputSink(Durability durability = Durability::Buffered);

}  // namespace detagger
