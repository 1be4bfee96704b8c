// A whole track download through the bridge, the device-access library and the
// emulator, with the program's real pauses: 32 chunks with 50 ms after each.
#include <benchmark/benchmark.h>

#include "form/doubles/counting_pump.h"
#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/scripted_port.h"
#include "main_form.h"
#include "platform/dynamic_modules.h"
#include "platform/system_clock.h"
#include "platform/system_volumes.h"
#include "records/doubles/pattern_glyphs.h"
#include "support/device_folder.h"
#include "support/running_emulator.h"
#include "support/temp_dir.h"

namespace {

// Each download carries 1600 ms of fixed waiting; the counter shows it beside the measured time so
// the rest of the time can be read off.
constexpr double kPausesMs = 32 * 50;

// Everything before the loop is set up once; only the download click is timed, over five runs, in
// wall time since most of it is waiting.
void BM_TrackDownloadOverUsb(benchmark::State& state) {
    tramor::testing_support::TempDir dir;
    const tramor::testing_support::DeviceFolder devices(dir);
    const std::string& deviceDir = devices.path();
    tramor::sim::EmulatorOptions options;
    options.deviceDir = deviceDir;
    options.serial = false;
    options.drive = false;
    // The emulator registers in the temporary device folder, which the volumes are given as well,
    // so the program and the emulator meet there alone.
    tramor::testing_support::RunningEmulator emulator(options);

    tramor::form::ScriptedDialogs dialogs;
    tramor::platform::SystemClock clock;
    tramor::form::CountingPump pump;
    tramor::records::PatternGlyphs glyphs;
    tramor::platform::DynamicModules modules;
    tramor::platform::SystemVolumes volumes(deviceDir);
    tramor::form::ScriptedPort port;
    tramor::form::ListedSerialPorts serialPorts;
    tramor::TfmMain fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts});
    fm.process.startDirectory = TRAMOR_BIN_DIR;
    fm.bindBridge();
    fm.checkUsbLinks();
    // Any link state other than 0x82 ends the benchmark before timing starts, so no run is timed
    // without the device.
    if (fm.process.linkState != 0x82) {
        state.SkipWithError("the emulated device was not found");
        return;
    }
    for (auto _ : state) {
        fm.btnDownloadFrTramor.click();
    }
    // Checked once after all runs: a dialog message from any download, or an empty workspace,
    // marks the whole result as an error.
    if (!dialogs.messages.empty() || fm.trackWorkspace.trackCount == 0) {
        state.SkipWithError("the download failed");
    }
    state.counters["pauses_ms"] = kPausesMs;
}
BENCHMARK(BM_TrackDownloadOverUsb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
