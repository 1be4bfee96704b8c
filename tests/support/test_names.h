#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace tramor::testing_support {

// A file's path as the name of a test case: what is not a letter or a
// digit becomes "_".
inline std::string testNameOf(std::string path) {
    std::replace_if(
        path.begin(), path.end(),
        [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return path;
}

}  // namespace tramor::testing_support
