// What permissions decide is tested as a user they bind. Run as the
// superuser (as CI runs), the tests drop to `nobody` for the program under
// test with setpriv; run as anyone else, the program runs as that user,
// and only the cases that need a second user skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/types.h>
#include <unistd.h>

namespace detagger::testing {

struct Runner {
    std::string prefix;  // put before the command: runs it as `uid`
    uid_t uid;
    gid_t gid;
    bool otherThanTests;  // the tests themselves act as another user (the superuser)
};

inline Runner unprivilegedRunner() {
    if (::geteuid() != 0) {
        return {"", ::getuid(), ::getgid(), false};
    }
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kNoGroup = 65534;
    return {"setpriv --reuid=65534 --regid=65534 --clear-groups -- ", kNobody, kNoGroup, true};
}

// A user of its own for this process: limits counted per user (ulimit -u)
// then count this test's program alone. Needs no entry in the user list.
inline Runner userOfItsOwn() {
    if (::geteuid() != 0) {
        return unprivilegedRunner();
    }
    const auto id = static_cast<uid_t>(40000 + ::getpid() % 20000);
    const std::string number = std::to_string(id);
    return {"setpriv --reuid=" + number + " --regid=" + number + " --clear-groups -- ", id, id, true};
}

// Whether `runner` can reach `folder` at all: a private temporary folder
// of the superuser's own (TMPDIR of mode 0700) is closed to the plain user
// the tests drop to, whose every open there would fail for that reason
// alone.
inline bool reaches(const Runner& runner, const std::filesystem::path& folder) {
    return !runner.otherThanTests || std::system((runner.prefix + "test -x '" + folder.string() + "'").c_str()) == 0;
}
#define DETAGGER_SKIP_UNLESS_REACHES(runner, folder)                                                         \
    if (!::detagger::testing::reaches((runner), (folder))) {                                                \
        GTEST_SKIP() << "the plain user cannot reach " << (folder).string() << " (a private TMPDIR)"; \
    }

inline bool canDropPrivileges() {
    return ::geteuid() != 0 || std::filesystem::exists("/usr/bin/setpriv") || std::filesystem::exists("/bin/setpriv");
}

}  // namespace detagger::testing
