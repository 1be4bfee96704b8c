#pragma once

#include <string>

#include "form/module_loader.h"

namespace tramor::platform {

// dlopen and dlsym.
class DynamicModules : public form::ModuleLoader {
  public:
    void* load(const std::string& path) override;
    void* symbol(void* module, const char* name) override;
    void release(void* module) override;
};

// The folder of the running program, where Dll/, language/ and images/ lie.
std::string programDirectory();

}  // namespace tramor::platform
