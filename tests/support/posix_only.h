// Tests that need what only POSIX systems give (symlinks without special
// rights, /dev/full, permission bits) skip themselves elsewhere, saying why.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32
#define DETAGGER_POSIX_ONLY(what) GTEST_SKIP() << "needs " << (what) << ", which Windows does not have"
#else
#define DETAGGER_POSIX_ONLY(what) static_cast<void>(0)
#endif
