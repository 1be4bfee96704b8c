/*
 * Stands in for the bridge library: functions() maps each exported name to a static function, and
 * every one of them acts on the bridge recorded by current(). The constructor programs generated
 * content into the NOR flash and records itself there, and the destructor clears the record.
 * Reads, erases and writes pass through transfer(), which logs each call to calls, runs
 * beforeTransfer and fails the call whose 1-based place among transfers a test chose. Tests change
 * the public fields to steer the result of loading, the device count and which transfers fail.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/nor_flash.h"
#include "fixtures/device_content.h"
#include "form/doubles/fake_modules.h"

namespace tramor::testing_support {

// The bridge library as a table of functions over an emulated NOR flash that
// holds a plausible device's content. One at a time: the functions reach the
// bridge made last.
class FakeBridge {
  public:
    // generateContent(7, planFormat) fills content, and that content is programmed into flash
    // before any function can be called.
    explicit FakeBridge(int planFormat = 2) : content(sim::generateContent(7, planFormat)) {
        sim::programFlash(flash, content);
        current() = this;
    }
    ~FakeBridge() { current() = nullptr; }
    FakeBridge(const FakeBridge&) = delete;
    FakeBridge& operator=(const FakeBridge&) = delete;

    // The entries are function addresses cast to void*. The caller must cast each one back to the
    // matching signature before calling it.
    form::FakeModules::Functions functions() const {
        return {{"CF_Load", reinterpret_cast<void*>(&load)},
                {"CF_Erase", reinterpret_cast<void*>(&erase)},
                {"CF_GetConnectCount", reinterpret_cast<void*>(&connectCount)},
                {"CF_InitUsbHandle", reinterpret_cast<void*>(&initUsbHandle)},
                {"CF_Read", reinterpret_cast<void*>(&read)},
                {"CF_Reinitialize", reinterpret_cast<void*>(&reinitialize)},
                {"CF_Release", reinterpret_cast<void*>(&release)},
                {"CF_Write", reinterpret_cast<void*>(&write)}};
    }

    sim::DeviceContent content;
    sim::NorFlash flash;
    std::int32_t loadResult = 1;
    std::int32_t devices = 1;
    // 0 never fails a call, because the first transfer is already number 1.
    int failTransfer = 0;            // the n-th read, erase or write fails (1-based)
    std::vector<int> failTransfers;  // and these too
    std::vector<std::string> calls;
    int releases = 0;
    std::function<void()> beforeTransfer;  // runs as each read, erase or write starts

  private:
    // A function-local static holds the only bridge the static functions can reach. A bridge
    // destroyed later clears it even while another bridge exists.
    static FakeBridge*& current() {
        static FakeBridge* bridge = nullptr;
        return bridge;
    }
    // The call is logged as its name, address and length in hexadecimal, e.g. "read 340000 4000".
    // The log is then scanned to count read, erase and write entries, including this one. That
    // count is the call's 1-based number, and "init" and "reinitialize" are not counted.
    static bool transfer(const std::string& what, std::int32_t address, std::int32_t length) {
        FakeBridge& b = *current();
        if (b.beforeTransfer) {
            b.beforeTransfer();
        }
        char line[64];
        std::snprintf(line, sizeof line, "%s %X %X", what.c_str(), static_cast<unsigned>(address),
                      static_cast<unsigned>(length));
        b.calls.push_back(line);
        int transfers = 0;
        for (const std::string& call : b.calls) {
            transfers += call.rfind("read", 0) == 0 || call.rfind("erase", 0) == 0 ||
                         call.rfind("write", 0) == 0;
        }
        // The call fails when its number equals failTransfer or appears in failTransfers. The
        // flash is then never touched.
        return transfers != b.failTransfer &&
               std::find(b.failTransfers.begin(), b.failTransfers.end(), transfers) ==
                   b.failTransfers.end();
    }
    static std::int32_t load() { return current()->loadResult; }
    static std::int32_t reinitialize() {
        current()->calls.push_back("reinitialize");
        // Reports success only while at least one device is connected.
        return current()->devices > 0 ? 1 : 0;
    }
    static std::int32_t connectCount() { return current()->devices; }
    static std::int32_t initUsbHandle() {
        current()->calls.push_back("init");
        return 1;
    }
    // The first argument is ignored. The erase is logged with length 0, and the bool result
    // becomes 1 or 0.
    static std::int32_t erase(std::int32_t, std::int32_t address) {
        return transfer("erase", address, 0) &&
               current()->flash.erase(static_cast<std::uint32_t>(address));
    }
    static std::int32_t write(std::int32_t, std::int32_t address, std::uint8_t* data,
                              std::int32_t length) {
        // Because of &&, a refused transfer skips the flash write, and a flash write that goes out
        // of range returns 0 as well.
        return transfer("write", address, length) &&
               current()->flash.write(static_cast<std::uint32_t>(address),
                                      std::span(data, static_cast<std::size_t>(length)));
    }
    static std::int32_t read(std::int32_t, std::int32_t address, std::uint8_t* data,
                             std::int32_t length) {
        return transfer("read", address, length) &&
               current()->flash.read(static_cast<std::uint32_t>(address),
                                     std::span(data, static_cast<std::size_t>(length)));
    }
    static std::int32_t release() {
        ++current()->releases;
        return 1;
    }
};

}  // namespace tramor::testing_support
