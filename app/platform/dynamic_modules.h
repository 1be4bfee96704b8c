#pragma once

#include <string>

#include "form/module_loader.h"

namespace tramor::platform {

// dlopen and dlsym. Only absolute paths are loaded.
class DynamicModules : public form::ModuleLoader {
  public:
    void* load(const std::string& path) override;
    void* symbol(void* module, const char* name) override;
    void release(void* module) override;
};

// The folder of the running program, where Dll/, language/ and images/ lie;
// empty when `selfLink` cannot be read. The libraries are then refused rather
// than looked for in the working directory.
std::string programDirectory(const std::string& selfLink = "/proc/self/exe");

}  // namespace tramor::platform
