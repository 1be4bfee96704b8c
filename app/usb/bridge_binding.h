#pragma once

#include <string>

#include "form/module_loader.h"
#include "usb/bridge_entry_points.h"

namespace tramor::usb {

enum class BindOutcome {
    Bound,
    LibraryMissing,     // the library cannot be loaded
    EntryPointMissing,  // one of the eight functions is missing; the library is released
    LoadFailed,         // CF_Load returned 0; the library is released
};

// Loads the bridge library at `path` into `module`, binds its eight functions
// and keeps the result of CF_Load in `protocolLoaded`.
BindOutcome bindBridge(form::ModuleLoader& loader, const std::string& path, void*& module,
                       BridgeEntryPoints& entries, std::int32_t& protocolLoaded);

// Releases the protocol object and the library; nothing when `module` is null.
void releaseBridge(form::ModuleLoader& loader, void*& module, BridgeEntryPoints& entries,
                   std::int32_t protocolLoaded);

}  // namespace tramor::usb
