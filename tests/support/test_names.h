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

// Words as the name of a test case, each word begun with a capital:
// "max-age wins over Expires" gives "MaxAgeWinsOverExpires".
inline std::string caseNameOf(const std::string& words) {
    std::string name;
    bool wordStarts = true;
    for (const char c : words) {
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            wordStarts = true;
            continue;
        }
        name += wordStarts ? static_cast<char>(std::toupper(byte)) : c;
        wordStarts = false;
    }
    return name;
}

// A number's text as the name of a test case, its signs and separators in
// words: "-0.13" gives "Minus0Point13", "7,671" gives "7Comma671".
inline std::string numberNameOf(const std::string& text) {
    std::string name;
    for (const char c : text) {
        switch (c) {
            case '-':
                name += "Minus";
                break;
            case '+':
                name += "Plus";
                break;
            case '.':
                name += "Point";
                break;
            case ',':
                name += "Comma";
                break;
            default:
                name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
    }
    return name.empty() ? "Empty" : name;
}

}  // namespace tramor::testing_support
