#pragma once

#include <string>

namespace tramor::platform {

// The folder where serial programs leave their lock files: /run/lock, else /var/lock.
std::string serialLockFolder();

// The lock file name of a serial device: "LCK..ttyUSB0" for /dev/ttyUSB0,
// "LCK..pts_3" for /dev/pts/3.
std::string lockFileName(const std::string& devicePath);

enum class LockOutcome {
    Taken,          // the lock file is ours
    HeldByAnother,  // a running process holds it
    Unavailable,    // the lock folder cannot take files: go on without one
};

// Takes the lock file at `path`, in the form serial programs share: the
// owner's process id in ten characters and a line end. One left by a process
// that is gone is taken over.
LockOutcome takeLockFile(const std::string& path);
// Removes the lock file when it is this process's.
void releaseLockFile(const std::string& path);

}  // namespace tramor::platform
