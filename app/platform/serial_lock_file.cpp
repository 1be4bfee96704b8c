/*
 * Serial-device lock files in the shared form. A lock is created exclusively and holds this
 * process's id. When one is already there it is tested for staleness, removed and tried once more,
 * and on release it is removed only when it is ours.
 */
#include "platform/serial_lock_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace tramor::platform {

namespace {

// A lock file being written is empty or partial for an instant: one that
// stays unreadable longer than this was left half written by a crash.
constexpr auto kWritingTime = std::chrono::seconds(2);

std::optional<long> lockOwner(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    // The formatted number's leading blanks are skipped by >>; empty, non-numeric or non-positive
    // content gives no owner.
    if (!(in >> pid) || pid <= 0) {
        return std::nullopt;
    }
    return pid;
}

bool running(long pid) {
    // Signal 0 only checks that the process exists; EPERM means it exists under another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// With no owner, the lock counts as stale only once its change time is more than two seconds old;
// a time that cannot be read keeps it.
bool stale(const std::string& path) {
    if (const auto pid = lockOwner(path)) {
        return !running(*pid);
    }
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    return !error && std::filesystem::file_time_type::clock::now() - written > kWritingTime;
}

bool create(const std::string& path) {
    // O_EXCL lets only one process create the file, and O_NOFOLLOW refuses a symbolic link planted
    // at the path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    char text[16];
    // Process 4242 gives six blanks, "4242" and a line end: 11 bytes.
    const int length = std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(getpid()));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    if (!written) {
        ::unlink(path.c_str());
        // EIO makes takeLockFile report Unavailable instead of testing a lock that was just
        // removed.
        errno = EIO;
    }
    return written;
}

}  // namespace

std::string serialLockFolder() {
    struct stat folder {};
    return stat("/run/lock", &folder) == 0 && S_ISDIR(folder.st_mode) ? "/run/lock" : "/var/lock";
}

std::string lockFileName(const std::string& devicePath) {
    constexpr std::string_view kDevices = "/dev/";
    // "/dev/pts/3" becomes "pts/3" and then "pts_3"; a path outside /dev keeps only its last
    // component.
    std::string name = devicePath.rfind(kDevices, 0) == 0
                           ? devicePath.substr(kDevices.size())
                           : std::filesystem::path(devicePath).filename().string();
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    return "LCK.." + name;
}

LockOutcome takeLockFile(const std::string& path) {
    // A second try after taking away a stale lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (create(path)) {
            return LockOutcome::Taken;
        }
        if (errno != EEXIST) {
            return LockOutcome::Unavailable;
        }
        if (!stale(path)) {
            return LockOutcome::HeldByAnother;
        }
        ::unlink(path.c_str());
    }
    return LockOutcome::HeldByAnother;
}

void releaseLockFile(const std::string& path) {
    if (lockOwner(path) == static_cast<long>(getpid())) {
        ::unlink(path.c_str());
    }
}

}  // namespace tramor::platform
