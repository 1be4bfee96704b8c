#include "platform/dynamic_modules.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>

namespace tramor::platform {

void* DynamicModules::load(const std::string& path) {
    // A relative path would be looked up from the working directory, where
    // anyone may have left a library of that name.
    if (!std::filesystem::path(path).is_absolute()) {
        std::cerr << "tramor: the program's own folder is unknown (/proc/self/exe cannot be "
                     "read), so the device library "
                  << path << " is not loaded\n";
        return nullptr;
    }
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DynamicModules::symbol(void* module, const char* name) {
    return dlsym(module, name);
}

void DynamicModules::release(void* module) {
    dlclose(module);
}

std::string programDirectory(const std::string& selfLink) {
    std::error_code error;
    const auto program = std::filesystem::read_symlink(selfLink, error);
    return error || !program.is_absolute() ? std::string() : program.parent_path().string();
}

}  // namespace tramor::platform
