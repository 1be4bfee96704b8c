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
// Whether the file's name ends in the lower-case `extension` in either case.
bool hasExtension(std::string_view name, std::string_view extension);

// The texts one to a line, the empty ones left out.
std::string joinedLines(const std::vector<std::string>& parts);

struct FileBytes {
    std::vector<std::uint8_t> bytes;
    bool exists = false;
    // Set when the path names something that cannot be read: a folder, a
    // device or pipe, a file without read permission or one that is too large.
    std::string error;
};

// Reads a whole regular file of at most `maxBytes`. Anything else is refused
// without being opened.
FileBytes readFileBytes(const std::string& path, std::size_t maxBytes);

// The same into memory that `allocate` gives for the file's size (called
// once, only for a file that can be read). `size` is what was read.
struct FileRead {
    bool exists = false;
    std::string error;
    std::size_t size = 0;
};
// A regular file opened for reading as it streams by, refused as
// readWholeFile refuses what is not a file; closed when it goes.
struct ReadableFile {
    int fd = -1;
    bool exists = false;
    std::string error;
    std::uintmax_t size = 0;

    explicit ReadableFile(const std::string& path);
    ~ReadableFile();
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    bool ok() const { return fd >= 0 && error.empty(); }
};
// Reads the next `size` bytes, fewer at the end of the file (`size` is then
// what was read); an error text naming the file, empty on success.
std::string readChunk(const std::string& path, const ReadableFile& file, std::uint8_t* into,
                      std::size_t& size);

FileRead readWholeFile(const std::string& path, std::size_t maxBytes,
                       const std::function<std::uint8_t*(std::size_t)>& allocate);

// Writes the file through a temporary file in the same folder that replaces
// the target only once it is complete and on disk, so a failed save never
// destroys an existing file. A symbolic link is written through to the file
// it names, except a link to nothing or one that another user made in a
// shared folder; the temporary file is private until complete, then has the
// replaced file's permissions (a new one those of the file mode mask); a
// read-only file, a folder or a device is not replaced. Returns an error
// text, empty on success.
std::string writeFileAtomically(const std::string& path, std::string_view content);
// Whether a new file is forced to disk before its save counts as done. A
// file that replaces one always is, so that neither version can be lost; a
// new file need not be when what it holds is kept elsewhere, as the input
// of a conversion is.
enum class NewFileSync { Forced, Deferred };

// The same with the content written by `write` straight into the file. When
// `write` returns false it has given up: the target stays as it was and the
// result is empty, the writer having kept its own reason.
std::string writeFileAtomically(const std::string& path,
                                const std::function<bool(std::ostream&)>& write,
                                NewFileSync newFileSync = NewFileSync::Forced);

// The name of the temporary file that the `number`-th try of a save of
// `fileName` creates: hidden, named after this process and never longer than
// the 255 bytes a name may have. The file is created only where nothing is.
std::string temporaryFileName(const std::string& fileName, std::uint32_t number);

// Removes the temporary files in `folder` that saves left when their process
// was killed: named as above by a process that is gone, for a file name that
// `saved` says this program saves there. How many were removed.
int removeLeftoverTemporaries(const std::string& folder,
                              const std::function<bool(const std::string&)>& saved);

}  // namespace tramor::files
