#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace tramor::testing_support {

// Whether anything opened the file at `path` (for a link: what it names)
// while `action` ran, as the kernel reports it; nothing when the file cannot
// be watched. The report is queued by the open itself, so nothing is waited for.
inline std::optional<bool> openedDuring(const std::string& path,
                                        const std::function<void()>& action) {
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watcher < 0) {
        return std::nullopt;
    }
    if (inotify_add_watch(watcher, path.c_str(), IN_OPEN) < 0) {
        close(watcher);
        return std::nullopt;
    }
    action();
    char events[4096];
    const bool opened = read(watcher, events, sizeof events) > 0;
    close(watcher);
    return opened;
}

}  // namespace tramor::testing_support
