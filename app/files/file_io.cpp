#include "files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <streambuf>

namespace tramor::files {

namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kTemporaryAttempts = 100;

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes now, so that an error of the last write-back is seen; errno on failure.
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

std::string reasonOf(int error) {
    return std::strerror(error);
}

// Why a path that exists cannot be read as a file; empty when it can.
std::string notAFile(const std::string& path, const struct stat& status) {
    if (S_ISDIR(status.st_mode)) {
        return path + " is a folder, not a file.";
    }
    if (!S_ISREG(status.st_mode)) {
        return path + " is not a regular file (it is a device, a pipe or a socket).";
    }
    return {};
}

// Reads until `size` bytes are in or the file ends; errno on failure.
int readFully(int fd, std::uint8_t* into, std::size_t& size) {
    std::size_t taken = 0;
    while (taken < size) {
        const ssize_t got = ::read(fd, into + taken, size - taken);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        taken += static_cast<std::size_t>(got);
    }
    size = taken;
    return 0;
}

// Writes everything, going on after interruptions and partial writes; errno on failure.
int writeFully(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0) {
            return errno;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

// An output stream buffer over a file descriptor that keeps the first error.
class DescriptorBuffer : public std::streambuf {
  public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    int error() const { return error_; }

  protected:
    int_type overflow(int_type c) override {
        if (!drain()) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

  private:
    bool drain() {
        if (error_ == 0) {
            error_ = writeFully(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0;
    }

    int fd_;
    int error_ = 0;
    std::array<char, 64 * 1024> buffer_{};
};

// Writing past the file size limit (ulimit -f) then fails with EFBIG, which
// is reported, instead of ending the program with SIGXFSZ.
void ignoreFileSizeSignal() {
    [[maybe_unused]] static const bool ignored = [] {
        struct sigaction current {};
        if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            std::signal(SIGXFSZ, SIG_IGN);
        }
        return true;
    }();
}

// Where a save of `path` writes: the path itself, or the file that a symbolic
// link there names. The kernel resolves the link, so that its protection of
// shared folders (fs.protected_symlinks) holds; a link that another user
// planted in a shared folder is refused even where that protection is off.
struct SaveTarget {
    fs::path path;
    std::string refused;
};

// As the kernel's protection has it: a link in a sticky folder that everyone
// may write to is followed only when this user or the folder's owner made it.
bool plantedInSharedFolder(const fs::path& link, const struct stat& linkStatus) {
    const fs::path folder = link.has_parent_path() ? link.parent_path() : fs::path(".");
    struct stat folderStatus {};
    if (::stat(folder.c_str(), &folderStatus) != 0) {
        return false;
    }
    const bool shared =
        (folderStatus.st_mode & S_ISVTX) != 0 && (folderStatus.st_mode & S_IWOTH) != 0;
    return shared && linkStatus.st_uid != ::geteuid() && linkStatus.st_uid != folderStatus.st_uid;
}

SaveTarget saveTarget(const std::string& path) {
    struct stat linkStatus {};
    if (::lstat(path.c_str(), &linkStatus) != 0 || !S_ISLNK(linkStatus.st_mode)) {
        return {path, {}};
    }
    if (plantedInSharedFolder(path, linkStatus)) {
        return {
            {},
            "Cannot save " + path + ": it is a link that another user made in a shared folder."};
    }
    // O_PATH follows the link without opening what it names (a device stays untouched).
    Descriptor named(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!named.valid()) {
        if (errno == ENOENT) {
            return {{}, "Cannot save " + path + ": it is a link to a file that does not exist."};
        }
        return {{}, "Cannot save " + path + ": " + reasonOf(errno)};
    }
    std::error_code error;
    const fs::path resolved =
        fs::read_symlink("/proc/self/fd/" + std::to_string(named.get()), error);
    if (error) {
        return {{}, "Cannot save " + path + ": " + error.message()};
    }
    return {resolved, {}};
}

// A temporary file created anew in `folder`, never through a link or over a
// file that is already there, and private until it is complete.
struct Temporary {
    fs::path path;
    int fd = -1;
    int error = 0;
};

Temporary createTemporary(const fs::path& folder, const std::string& fileName) {
    Temporary temporary;
    for (std::uint32_t attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        temporary.path = folder / temporaryFileName(fileName, attempt);
        temporary.fd = ::open(temporary.path.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (temporary.fd >= 0 || errno != EEXIST) {
            temporary.error = temporary.fd >= 0 ? 0 : errno;
            return temporary;
        }
    }
    temporary.error = EEXIST;
    return temporary;
}

// Removes the temporary file unless it has become the target.
class RemoveUnlessKept {
  public:
    explicit RemoveUnlessKept(fs::path path) : path_(std::move(path)) {}
    ~RemoveUnlessKept() {
        if (!kept_) {
            ::unlink(path_.c_str());
        }
    }
    RemoveUnlessKept(const RemoveUnlessKept&) = delete;
    RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
    void keep() { kept_ = true; }

  private:
    fs::path path_;
    bool kept_ = false;
};

// Why the target cannot be replaced; empty when it can (or does not exist yet).
std::string cannotReplace(const std::string& path, const fs::path& target, struct stat& status,
                          bool& exists) {
    exists = ::stat(target.c_str(), &status) == 0;
    if (!exists) {
        return errno == ENOENT ? std::string() : "Cannot save " + path + ": " + reasonOf(errno);
    }
    if (S_ISDIR(status.st_mode)) {
        return "Cannot save " + path + ": it is a folder.";
    }
    if (!S_ISREG(status.st_mode)) {
        return "Cannot save " + path + ": it is not a regular file (a device, a pipe or a socket).";
    }
    // The write bits, not access(): a read-only file is kept for every user.
    if ((status.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
        return "Cannot replace " + path + ": the file is read-only.";
    }
    return {};
}

// The process's file mode mask, read without changing it where /proc tells it.
mode_t fileModeMask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// Puts the folder's entries on disk. Best effort: some file systems cannot
// sync a folder, and a folder may be writable but not readable.
void syncFolder(const fs::path& folder) {
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.valid()) {
        ::fsync(directory.get());
    }
}

}  // namespace

std::string temporaryFileName(const std::string& fileName, std::uint32_t number) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u.tmp", static_cast<long>(::getpid()), number);
    const std::size_t room = NAME_MAX - 1 - std::strlen(suffix);
    return "." + fileName.substr(0, room) + suffix;
}

namespace {

// A temporary file's name split into the name of the file it was to replace
// and the process that made it.
struct TemporaryName {
    std::string fileName;
    pid_t owner = 0;
};

std::optional<TemporaryName> splitTemporaryName(const std::string& name) {
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() <= kEnd.size() + 2 || name[0] != '.' || !name.ends_with(kEnd)) {
        return std::nullopt;
    }
    const std::size_t pidDot = name.rfind('.', name.size() - kEnd.size() - 1);
    if (pidDot == std::string::npos || pidDot < 2) {
        return std::nullopt;
    }
    long pid = 0;
    unsigned number = 0;
    int used = 0;
    if (std::sscanf(name.c_str() + pidDot + 1, "%ld-%u.tmp%n", &pid, &number, &used) != 2 ||
        pidDot + 1 + static_cast<std::size_t>(used) != name.size() || pid <= 0) {
        return std::nullopt;
    }
    return TemporaryName{name.substr(1, pidDot - 1), static_cast<pid_t>(pid)};
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int removeLeftoverTemporaries(const std::string& folder,
                              const std::function<bool(const std::string&)>& saved) {
    std::error_code error;
    int removed = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::optional<TemporaryName> temporary =
            splitTemporaryName(entry.path().filename().string());
        if (temporary && processGone(temporary->owner) && entry.is_regular_file(error) &&
            saved(temporary->fileName) && fs::remove(entry.path(), error)) {
            ++removed;
        }
    }
    return removed;
}

std::string joinedLines(const std::vector<std::string>& parts) {
    std::string message;
    for (const std::string& part : parts) {
        if (!part.empty()) {
            message += (message.empty() ? "" : "\n") + part;
        }
    }
    return message;
}

std::string extensionOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

bool hasExtension(std::string_view name, std::string_view extension) {
    return sameExtension(extension, extensionOf(name)) == 0;
}

int sameExtension(std::string_view literal, std::string_view extension) {
    if (literal.size() != extension.size()) {
        return 1;
    }
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char wanted = literal[i];
        const char given = extension[i];
        const bool upperForm = wanted >= 'a' && wanted <= 'z' && given == wanted - 32;
        if (given != wanted && !upperForm) {
            return 1;
        }
    }
    return 0;
}

// What a failure to reach or open `path` means for the reader.
template <typename Result>
void failedToReach(const std::string& path, int error, Result& result) {
    result.exists = error != ENOENT && error != ENOTDIR;
    if (error == EACCES || error == EPERM) {
        result.error = path + " cannot be read: permission denied.";
    } else if (result.exists) {
        result.error = path + ": " + reasonOf(error);
    }
}

ReadableFile::~ReadableFile() {
    if (fd >= 0) {
        ::close(fd);
    }
}

ReadableFile::ReadableFile(const std::string& path) {
    ReadableFile& result = *this;
    // Looked at before it is opened: opening a terminal or a device may
    // already do something (modem lines, a controlling terminal).
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        failedToReach(path, errno, result);
        return;
    }
    result.exists = true;
    result.error = notAFile(path, named);
    if (!result.error.empty()) {
        return;
    }
    // Not blocking and never a controlling terminal, should the name have
    // been pointed elsewhere in the meantime.
    result.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (result.fd < 0) {
        failedToReach(path, errno, result);
        return;
    }
    struct stat status {};
    if (::fstat(result.fd, &status) != 0) {
        result.error = path + ": " + reasonOf(errno);
    } else if (status.st_dev != named.st_dev || status.st_ino != named.st_ino) {
        result.error = path + " was replaced while it was being opened.";
    }
    result.size = static_cast<std::uintmax_t>(status.st_size);
}

std::string readChunk(const std::string& path, const ReadableFile& file, std::uint8_t* into,
                      std::size_t& size) {
    const int error = readFully(file.fd, into, size);
    return error == 0 ? std::string() : path + " cannot be read: " + reasonOf(error);
}

FileRead readWholeFile(const std::string& path, std::size_t maxBytes,
                       const std::function<std::uint8_t*(std::size_t)>& allocate) {
    FileRead result;
    const ReadableFile file(path);
    result.exists = file.exists;
    result.error = file.error;
    if (!file.ok()) {
        return result;
    }
    if (file.size > maxBytes) {
        result.error = path + " is too large (" + std::to_string(file.size) + " bytes; at most " +
                       std::to_string(maxBytes) + " bytes can be read).";
        return result;
    }
    result.size = static_cast<std::size_t>(file.size);
    std::uint8_t* const into = allocate(result.size);
    if (into == nullptr && result.size != 0) {
        result.error = path + " cannot be read: " + reasonOf(ENOMEM);
        result.size = 0;
        return result;
    }
    result.error = readChunk(path, file, into, result.size);
    if (!result.error.empty()) {
        result.size = 0;
    }
    return result;
}

FileBytes readFileBytes(const std::string& path, std::size_t maxBytes) {
    FileBytes result;
    const FileRead read = readWholeFile(path, maxBytes, [&result](std::size_t size) {
        result.bytes.resize(size);
        return result.bytes.data();
    });
    result.bytes.resize(read.size);
    result.exists = read.exists;
    result.error = read.error;
    return result;
}

std::string writeFileAtomically(const std::string& path, std::string_view content) {
    return writeFileAtomically(path, [content](std::ostream& out) {
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        return true;
    });
}

std::string writeFileAtomically(const std::string& path,
                                const std::function<bool(std::ostream&)>& write,
                                NewFileSync newFileSync) {
    ignoreFileSizeSignal();
    const SaveTarget named = saveTarget(path);
    if (!named.refused.empty()) {
        return named.refused;
    }
    const fs::path& target = named.path;
    struct stat status {};
    bool exists = false;
    if (std::string refused = cannotReplace(path, target, status, exists); !refused.empty()) {
        return refused;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    Temporary temporary = createTemporary(folder, target.filename().string());
    if (temporary.fd < 0) {
        return "Cannot save " + path + ": " + reasonOf(temporary.error);
    }
    RemoveUnlessKept removal(temporary.path);
    Descriptor file(temporary.fd);
    DescriptorBuffer buffer(file.get());
    std::ostream out(&buffer);
    if (!write(out)) {
        return {};
    }
    out.flush();
    int error = buffer.error();
    // The content is complete: now it may have the mode the file is to have.
    const mode_t mode = exists ? (status.st_mode & 07777) : (0666 & ~fileModeMask());
    if (error == 0 && ::fchmod(file.get(), mode) != 0) {
        error = errno;
    }
    const bool synced = exists || newFileSync == NewFileSync::Forced;
    if (error == 0 && synced && ::fsync(file.get()) != 0) {
        error = errno;
    }
    if (const int closing = file.close(); error == 0) {
        error = closing;
    }
    if (error != 0) {
        return "Cannot write " + path + ": " + reasonOf(error);
    }
    if (::rename(temporary.path.c_str(), target.c_str()) != 0) {
        return "Cannot replace " + path + ": " + reasonOf(errno);
    }
    removal.keep();
    // The file itself is on disk and has replaced the old one; a folder that
    // cannot be synced leaves only the rename to the system's next
    // write-back, so the save counts as done.
    if (synced) {
        syncFolder(folder);
    }
    return {};
}

}  // namespace tramor::files
