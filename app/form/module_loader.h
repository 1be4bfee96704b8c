#pragma once

#include <string>

namespace tramor::form {

// Shared libraries loaded by path at run time, and their functions by name.
class ModuleLoader {
  public:
    virtual ~ModuleLoader() = default;
    // Null when the library cannot be loaded.
    virtual void* load(const std::string& path) = 0;
    // Null when the library has no such function.
    virtual void* symbol(void* module, const char* name) = 0;
    virtual void release(void* module) = 0;
};

}  // namespace tramor::form
