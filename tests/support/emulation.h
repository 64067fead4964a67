// The tests of a cross build for another Linux processor run under a
// user-mode emulator (DETAGGER_TESTS_UNDER_EMULATOR): the system cannot
// start a program of theirs by itself, and the emulator is a program of
// its own inside each process, with threads and address space that limits
// set for the program bind too.
#pragma once

#include <gtest/gtest.h>

// A test of what the program does under a limit that the emulator itself
// cannot live within skips there, saying which.
#ifdef DETAGGER_TESTS_UNDER_EMULATOR
#define DETAGGER_SKIP_UNDER_EMULATOR(why) GTEST_SKIP() << "under the emulator: " << (why)
#else
#define DETAGGER_SKIP_UNDER_EMULATOR(why) static_cast<void>(0)
#endif

namespace detagger::testing {

// A death test runs its statement in a child process. The threadsafe style
// starts the test program afresh for it, which the emulator cannot do;
// there the child is a fork of the test as it stands, as safe while the
// test has started no thread of its own. Called first in a test that has a
// death test.
inline void chooseDeathTestStyle() {
#ifdef DETAGGER_TESTS_UNDER_EMULATOR
    GTEST_FLAG_SET(death_test_style, "fast");
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
}

}  // namespace detagger::testing
