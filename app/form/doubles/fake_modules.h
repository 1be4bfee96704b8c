/*
 * Stands in for a library loader: a module is the address of a function table in `libraries`, and
 * loads and releases are only counted.
 */
#pragma once

#include <map>
#include <string>

#include "form/module_loader.h"

namespace tramor::form {

// Libraries that exist only as tables of functions, by path.
class FakeModules : public ModuleLoader {
  public:
    using Functions = std::map<std::string, void*>;

    void* load(const std::string& path) override {
        const auto found = libraries.find(path);
        if (found == libraries.end()) {
            return nullptr;
        }
        ++loads;
        // The map entry's address is the handle that symbol() casts back; it stays valid while the
        // entry remains.
        return &found->second;
    }
    void* symbol(void* module, const char* name) override {
        const auto& functions = *static_cast<Functions*>(module);
        const auto found = functions.find(name);
        return found == functions.end() ? nullptr : found->second;
    }
    void release(void*) override { ++releases; }

    std::map<std::string, Functions> libraries;
    int loads = 0;
    int releases = 0;
};

}  // namespace tramor::form
