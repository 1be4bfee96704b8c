#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tramor::files {

// The text after the last "." of a file name (the whole name when there is none).
std::string extensionOf(std::string_view name);
// 0 when the extension is the lower-case `literal` ("kml", "gpx") in either case.
int sameExtension(std::string_view literal, std::string_view extension);

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool exists = false;
    std::string error;  // set when the file exists but cannot be read or is too large
};

// Reads a whole file of at most `maxBytes`.
FileBytes readFileBytes(const std::string& path, std::size_t maxBytes);

// Writes the file through a temporary file in the same folder that replaces
// the target only once it is complete, so a failed save never destroys an
// existing file. Returns an error text, empty on success.
std::string writeFileAtomically(const std::string& path, std::string_view content);
// The same with the content written by `write` straight into the file. When
// `write` returns false it has given up: the target stays as it was and the
// result is empty, the writer having kept its own reason.
std::string writeFileAtomically(const std::string& path,
                                const std::function<bool(std::ostream&)>& write);

}  // namespace tramor::files
