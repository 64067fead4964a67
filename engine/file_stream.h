// Files and the standard streams as byte sources and sinks, in binary mode:
// no code-page or line-end translation happens on either side.
#pragma once

#include <memory>
#include <string>

#include "byte_stream.h"

namespace detagger {

// Opens `path` for reading; throws ChannelError naming the path on failure.
std::unique_ptr<ByteSource> openFileSource(const std::string& path);
// Creates `path`, or truncates it to empty, for writing; throws on failure.
std::unique_ptr<ByteSink> openFileSink(const std::string& path);

std::unique_ptr<ByteSource> standardInputSource();
std::unique_ptr<ByteSink> standardOutputSink();

}  // namespace detagger
