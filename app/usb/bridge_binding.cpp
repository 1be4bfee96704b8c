/*
 * Loads a bridge library through a ModuleLoader, binds eight named functions into a
 * BridgeEntryPoints table and calls CF_Load, whose result later decides whether releaseBridge
 * calls CF_Release. Any failure after the library loads unloads it and clears the table, leaving a
 * null module and empty entries.
 */
#include "usb/bridge_binding.h"

namespace tramor::usb {

namespace {

template <typename Function>
bool bind(form::ModuleLoader& loader, void* module, const char* name, Function& target) {
    // The looked-up address is converted to the entry's function-pointer type, and a null result
    // counts as missing.
    target = reinterpret_cast<Function>(loader.symbol(module, name));
    return target != nullptr;
}

bool bindAll(form::ModuleLoader& loader, void* module, BridgeEntryPoints& entries) {
    // The && chain stops at the first missing name and leaves the earlier entries bound; forget
    // clears them.
    return bind(loader, module, "CF_Load", entries.CF_Load) &&
           bind(loader, module, "CF_Erase", entries.CF_Erase) &&
           bind(loader, module, "CF_GetConnectCount", entries.CF_GetConnectCount) &&
           bind(loader, module, "CF_InitUsbHandle", entries.CF_InitUsbHandle) &&
           bind(loader, module, "CF_Read", entries.CF_Read) &&
           bind(loader, module, "CF_Reinitialize", entries.CF_Reinitialize) &&
           bind(loader, module, "CF_Release", entries.CF_Release) &&
           bind(loader, module, "CF_Write", entries.CF_Write);
}

void forget(form::ModuleLoader& loader, void*& module, BridgeEntryPoints& entries) {
    loader.release(module);
    // Nulling the module makes a later releaseBridge return at once instead of releasing the
    // library a second time.
    module = nullptr;
    entries = {};
}

}  // namespace

BindOutcome bindBridge(form::ModuleLoader& loader, const std::string& path, void*& module,
                       BridgeEntryPoints& entries, std::int32_t& protocolLoaded) {
    module = loader.load(path);
    if (module == nullptr) {
        return BindOutcome::LibraryMissing;
    }
    if (!bindAll(loader, module, entries)) {
        forget(loader, module, entries);
        return BindOutcome::EntryPointMissing;
    }
    protocolLoaded = entries.CF_Load();
    // On 0 the library is unloaded here, and protocolLoaded stays 0, so releaseBridge will not
    // call CF_Release.
    if (protocolLoaded == 0) {
        forget(loader, module, entries);
        return BindOutcome::LoadFailed;
    }
    return BindOutcome::Bound;
}

void releaseBridge(form::ModuleLoader& loader, void*& module, BridgeEntryPoints& entries,
                   std::int32_t protocolLoaded) {
    if (module == nullptr) {
        return;
    }
    if (protocolLoaded != 0) {
        entries.CF_Release();
    }
    forget(loader, module, entries);
}

}  // namespace tramor::usb
