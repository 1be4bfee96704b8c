#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace tramor::common {

// Why `folder` cannot be trusted with what this user keeps there: it is no
// folder, or another user owns it (or the link to it), or its mode gives
// other users any of the `forbidden` permissions. `what` names it in the
// text ("the device folder"). Empty when it may be trusted, and when it
// does not exist.
inline std::string folderProblem(const std::string& folder, const std::string& what,
                                 mode_t forbidden) {
    struct stat link {};
    if (lstat(folder.c_str(), &link) != 0) {
        return {};
    }
    struct stat target {};
    if (stat(folder.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) {
        return what + " " + folder + " is not a folder";
    }
    if (link.st_uid != geteuid() || target.st_uid != geteuid()) {
        return what + " " + folder + " belongs to another user";
    }
    if ((target.st_mode & forbidden) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(target.st_mode & 07777));
        return what + " " + folder + " is open to other users (mode " + mode + ")";
    }
    return {};
}

// A folder of this user's that no one else may enter, made when it is not
// there; why it cannot be had, empty when it is ready.
inline std::string privateFolder(const std::string& folder, const std::string& what) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return "cannot make " + what + " " + folder;
    }
    return folderProblem(folder, what, 077);
}

}  // namespace tramor::common
