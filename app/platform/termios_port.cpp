#include "platform/termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace tramor::platform {

namespace {

speed_t speedOf(int baud) {
    switch (baud) {
        case 115200:
            return B115200;
        case 57600:
            return B57600;
        case 19200:
            return B19200;
        default:
            return B9600;
    }
}

// A write waits at most this long for room in the driver's buffer.
constexpr int kWriteTimeoutMs = 5000;

// Serial commands go only to a terminal: never to a file or a folder that a
// port's name was made to point at.
bool isTerminal(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && isatty(fd) == 1;
}

// True when the open descriptor is the file that was looked at, not one put
// in its place in the meantime.
bool sameFile(int fd, const struct stat& named) {
    struct stat status {};
    return fstat(fd, &status) == 0 && status.st_dev == named.st_dev &&
           status.st_ino == named.st_ino && status.st_rdev == named.st_rdev;
}

}  // namespace

TermiosPort::TermiosPort(std::string lockFolder) : lockFolder_(std::move(lockFolder)) {}

TermiosPort::~TermiosPort() {
    setActive(false);
}

void TermiosPort::setBaudRate(int baud) {
    baud_ = baud;
    if (active()) {
        applySettings();
    }
}

void TermiosPort::setActive(bool activate) {
    if (!activate) {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
        releaseLockFile(lockFile_);
        lockFile_.clear();
        return;
    }
    if (fd_ < 0) {
        open();
    }
}

void TermiosPort::open() {
    heldByAnother_ = false;
    // The device itself, so that the name checked is the one opened.
    std::error_code error;
    const std::string device = std::filesystem::canonical(name_, error).string();
    struct stat named {};
    // Looked at before it is opened: only a character device may be a port.
    if (error || ::stat(device.c_str(), &named) != 0 || !S_ISCHR(named.st_mode)) {
        return;
    }
    lockFile_ = lockFolder_ + "/" + lockFileName(device);
    const LockOutcome lock = takeLockFile(lockFile_);
    if (lock != LockOutcome::Taken) {
        lockFile_.clear();
        heldByAnother_ = lock == LockOutcome::HeldByAnother;
        if (heldByAnother_) {
            return;
        }
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // EBUSY: another program put the terminal in exclusive mode.
    const bool busy = fd < 0 && errno == EBUSY;
    const bool usable = fd >= 0 && sameFile(fd, named) && isTerminal(fd);
    // The result of the lock itself, kept before any other call can change errno.
    const int lockError = !usable ? EBADF : flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (lockError == 0) {
        fd_ = fd;
        applySettings();
        return;
    }
    heldByAnother_ = busy || lockError == EWOULDBLOCK;
    if (fd >= 0) {
        ::close(fd);
    }
    releaseLockFile(lockFile_);
    lockFile_.clear();
}

void TermiosPort::applySettings() {
    termios settings{};
    if (tcgetattr(fd_, &settings) != 0) {
        return;
    }
    cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS | CSIZE);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speedOf(baud_));
    cfsetospeed(&settings, speedOf(baud_));
    tcsetattr(fd_, TCSANOW, &settings);
}

std::size_t TermiosPort::read(std::uint8_t* data, std::size_t max) {
    if (fd_ < 0) {
        return 0;
    }
    const ssize_t got = ::read(fd_, data, max);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

void TermiosPort::write(const std::uint8_t* data, std::size_t size) {
    while (fd_ >= 0 && size > 0) {
        const ssize_t sent = ::write(fd_, data, size);
        if (sent > 0) {
            data += sent;
            size -= static_cast<std::size_t>(sent);
            continue;
        }
        pollfd room{fd_, POLLOUT, 0};
        if ((sent < 0 && errno != EAGAIN && errno != EINTR) ||
            ::poll(&room, 1, kWriteTimeoutMs) <= 0) {
            return;
        }
    }
}

void TermiosPort::discardInput() {
    if (fd_ >= 0) {
        tcflush(fd_, TCIFLUSH);
    }
}

}  // namespace tramor::platform
