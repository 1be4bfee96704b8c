// A 512 KiB logger dump over a pseudo terminal from the emulator, paced at
// 115200 baud, into the program's serial link driven by its 20 ms timer.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "form/doubles/counting_pump.h"
#include "form/doubles/fake_modules.h"
#include "form/doubles/listed_volumes.h"
#include "form/doubles/scripted_dialogs.h"
#include "main_form.h"
#include "platform/system_clock.h"
#include "platform/system_serial_ports.h"
#include "platform/termios_port.h"
#include "records/doubles/pattern_glyphs.h"
#include "support/running_emulator.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kDumpBytes = 512 * 1024;
// The line carries 10 bits a byte: 115200 baud is 11520 bytes a second.
constexpr double kLineBytesPerSecond = 11520;
// The fixed pauses after the device's EOT: 200 ms before the reset and its 3.1 s.
constexpr double kPausesAfterEndSeconds = 3.3;

void BM_LoggerDumpOverSerial(benchmark::State& state) {
    tramor::testing_support::TempDir dir;
    tramor::sim::EmulatorOptions options;
    options.deviceDir = dir.file("devices");
    options.usb = false;
    options.drive = false;
    options.loggerDumpBytes = kDumpBytes;
    tramor::testing_support::RunningEmulator emulator(options);

    tramor::form::ScriptedDialogs dialogs;
    tramor::platform::SystemClock clock;
    tramor::form::CountingPump pump;
    tramor::records::PatternGlyphs glyphs;
    tramor::form::FakeModules modules;
    tramor::form::ListedVolumes volumes;
    tramor::platform::TermiosPort port;
    tramor::platform::SystemSerialPorts ports(options.deviceDir);
    tramor::TfmMain fm({dialogs, clock, pump, glyphs, modules, volumes, port, ports});
    fm.process.linkState = 0x81;
    double transferSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        fm.btnDownloadFrTramor.click();
        while (fm.pbarLoading.visible()) {
            fm.timerCommRead.fire();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        transferSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() -
            kPausesAfterEndSeconds;
    }
    if (!fm.serialLink.transferCompleted || fm.process.deviceDataLength < kDumpBytes) {
        state.SkipWithError("the download did not complete");
        return;
    }
    const double bytesPerSecond = fm.process.deviceDataLength / transferSeconds;
    state.counters["bytes_per_s"] = bytesPerSecond;
    state.counters["of_line_rate_pct"] = 100 * bytesPerSecond / kLineBytesPerSecond;
}
BENCHMARK(BM_LoggerDumpOverSerial)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
