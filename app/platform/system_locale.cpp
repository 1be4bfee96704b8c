/*
 * Reads locale facts from the C library and the environment, and places the single-instance lock
 * and socket in a runtime folder of the user's own.
 */
#include "platform/system_locale.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "private_folder.h"

namespace tramor::platform {

std::string systemDecimalSeparator() {
    // localeconv reflects the C locale last set with setlocale; in the default "C" locale this is
    // ".".
    const std::lconv* conventions = std::localeconv();
    return conventions != nullptr && conventions->decimal_point != nullptr &&
                   *conventions->decimal_point != '\0'
               ? std::string(conventions->decimal_point)
               : std::string(".");
}

bool systemLanguageIsSimplifiedChinese() {
    // The first variable that is set and not empty decides alone: LC_MESSAGES=en_US wins over
    // LANG=zh_CN.UTF-8 and gives false.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return std::string(value).rfind("zh_CN", 0) == 0;
        }
    }
    return false;
}

namespace {

const char* systemRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime != nullptr && *runtime != '\0' ? runtime : nullptr;
}

std::filesystem::path runtimeFolder() {
    if (const char* runtime = systemRuntimeFolder()) {
        return runtime;
    }
    // The fallback is, for example, /tmp/tramor-1000 for user 1000.
    return std::filesystem::temp_directory_path() / ("tramor-" + std::to_string(::geteuid()));
}

}  // namespace

std::string runtimeFolderProblem() {
    // Only the fallback folder is made or checked.
    return systemRuntimeFolder() != nullptr
               ? std::string()
               : common::privateFolder(runtimeFolder().string(), "the program's runtime folder");
}

std::string singleInstanceSocket(const std::string& name) {
    return (runtimeFolder() / (name + ".socket")).string();
}

bool acquireSingleInstance(const std::string& name) {
    const std::string path = (runtimeFolder() / (name + ".lock")).string();
    // The descriptor stays open, and the lock held, until the process ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    // LOCK_NB makes a held lock fail at once instead of waiting; a failed open also gives false.
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

}  // namespace tramor::platform
