#include "platform/dynamic_modules.h"

#include <dlfcn.h>

#include <filesystem>

namespace tramor::platform {

void* DynamicModules::load(const std::string& path) {
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* DynamicModules::symbol(void* module, const char* name) {
    return dlsym(module, name);
}

void DynamicModules::release(void* module) {
    dlclose(module);
}

std::string programDirectory() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : program.parent_path().string();
}

}  // namespace tramor::platform
