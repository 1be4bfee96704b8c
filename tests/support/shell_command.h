#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tramor::testing_support {

// What a shell command said (standard output and error together) and how it ended.
struct Command {
    int status;  // as pclose gives it; 0 when it exited with 0
    std::string output;

    // The exit status, or -1 when the command did not exit normally.
    int exitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

inline Command run(const std::string& command) {
    Command result{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        result.output += buffer;
    }
    result.status = pclose(pipe);
    return result;
}

inline std::string shellQuoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace tramor::testing_support
