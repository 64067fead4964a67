// detagger-cli run as a user runs it, through the shell, in a fresh folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/wait.h>

#include "temp_folder.h"

namespace detagger::testing {

struct CliRun {
    int status;  // the exit status, or -1 when a signal ended the program
    std::string out;
    std::string err;
};

class Cli : public TempFolder {
protected:
    // Runs detagger-cli with `arguments` (a shell word list) and standard
    // input redirected as `stdinRedirect` says ("<file", "<&-", ...). With
    // `stdoutRedirect` empty, standard output is captured.
    CliRun runWith(const std::string& arguments, const std::string& stdinRedirect,
                   const std::string& stdoutRedirect = {}) {
        const std::string out = path("stdout.txt");
        const std::string err = path("stderr.txt");
        const std::string command = std::string(DETAGGER_CLI) + " " + arguments + " " + stdinRedirect + " " +
                                    (stdoutRedirect.empty() ? ">" + out : stdoutRedirect) + " 2>" + err;
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        CliRun r{status, stdoutRedirect.empty() ? readFile(out) : std::string(), readFile(err)};
        std::filesystem::remove(out);
        std::filesystem::remove(err);
        return r;
    }
    CliRun run(const std::string& arguments, const std::string& stdinFile = "/dev/null") {
        return runWith(arguments, "<" + stdinFile);
    }

    static std::string fixture(const std::string& name) { return std::string(DETAGGER_FIXTURES) + "/" + name; }

    // The header, the same ASCII whatever the options: three lines of 67
    // and an empty line, each ended by CR LF.
    static std::string header() {
        constexpr std::size_t kHeaderSize = 3 * (67 + 2) + 2;
        return readFile(fixture("worked-example.txt")).substr(0, kHeaderSize);
    }
};

}  // namespace detagger::testing
