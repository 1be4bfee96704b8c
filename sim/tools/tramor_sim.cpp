// tramor-sim: a stand-in Tramor device for tests, demos and work without the hardware.
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "device/emulator.h"
#include "device_dir.h"
#include "time_zone.h"

namespace {

// Printed as is for --help; the option parser below accepts exactly the spellings listed here, and
// any other word ends the program with status 2.
constexpr const char* kUsage =
    "usage: tramor-sim [--demo] [options]\n"
    "\n"
    "Plugs in a stand-in Tramor device: its flash behind the USB vendor commands,\n"
    "its removable drive folder GPSDATA and its serial port, registered in the\n"
    "device folder, and serves it until stopped (Ctrl+C), which unplugs it.\n"
    "\n"
    "options:\n"
    "  --demo                 a plausible device on all three links (the default links)\n"
    "  --device-dir DIR       where to register (default: $TRAMOR_DEVICE_DIR, else\n"
    "                         $XDG_RUNTIME_DIR/tramor-devices, else\n"
    "                         /tmp/tramor-devices-UID); a folder of this user's that\n"
    "                         no one else may enter, made so when it is missing\n"
    "  --name NAME            the device's name in the folder (default tramor0)\n"
    "  --links LIST           which links to offer, of usb,drive,serial (default all)\n"
    "  --usb-guise GUISE      how the USB side shows: drive (a removable disk taking\n"
    "                         vendor commands, the default), upgrade or normal (a\n"
    "                         device interface of that USB mode)\n"
    "  --plan-format 1|2      single-plan or multi-plan device (default 2)\n"
    "  --tz HOURS             the zone of the device's clock, -12 to +12: its drive's\n"
    "                         track file holds times as the device shows them\n"
    "                         (default: the system's zone, as the program's)\n"
    "  --seed N               the seed of the generated tracks, plans and POIs (default 1)\n"
    "  --flash FILE           keep the flash in FILE, so uploads survive a restart\n"
    "  --log                  print one line for each command served\n"
    "  --no-pace              send serial bytes at once instead of at the baud rate\n"
    "  --poi-altitudes        serve flat POI records in the 24-byte form with altitudes\n"
    "faults:\n"
    "  --fail-usb-command N   the N-th USB command fails\n"
    "  --wrong-identification answer the identification with other bytes\n"
    "  --corrupt-records N    give N track records bad checksums\n"
    "  --line-noise           send noise before every serial reply\n"
    "  --silent-after N       stop answering after N download blocks\n"
    "  --nak-block N          refuse block N of each upload once\n"
    "  --nak-times K          refuse it K times instead of once\n"
    "  --unplug-after N       vanish after N download blocks\n"
    "  --unplug-after-usb N   vanish after serving N USB commands\n"
    "  --freeze-usb-after N   stop answering USB commands after serving N of them\n"
    "  --freeze-seconds S     stay frozen S seconds, then answer what waits\n"
    "                         (default: for good)\n"
    "  --trickle-usb MS       send each USB answer a byte at a time, MS ms apart\n"
    "  --help                 shows this text\n";

// Written only by the signal handler and read by device.run, which is handed a reference to it; it
// is atomic so the handler's store is seen by the serving code.
std::atomic<bool> stopRequested{false};

// Installed for SIGINT and SIGTERM; it only raises the flag, leaving the unplugging to main once
// run returns.
void requestStop(int) {
    stopRequested = true;
}

// Parses a whole argument as a base-10 integer, for example "-3" gives -3, while "", "3h" or "x"
// give nullopt, since strtol either consumes nothing or stops before the terminating NUL.
std::optional<int> number(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0') {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace

// Exit status 0 after a normal unplug, 1 when plugging in fails and 2 for any bad command line.
int main(int argc, char** argv) {
    tramor::sim::EmulatorOptions options;
    // The device folder and clock zone are filled in before parsing so that --device-dir and --tz
    // can overwrite them; a later repeat of any option wins, so "--tz 2 --tz -3" ends at -3.
    options.deviceDir = tramor::common::deviceDirectory();
    options.timeZoneHours = tramor::common::systemTimeZoneHours();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options taking a value match only when one follows; a trailing "--name" with nothing
        // after it falls through to the unknown-option branch instead.
        const bool hasValue = i + 1 < argc;
        // Advances the loop index, so the value is not seen again as an option.
        auto value = [&]() -> const char* { return argv[++i]; };
        // A missing or unparsable number ends the program at once with status 2; when a value is
        // present it is consumed even if it fails to parse.
        auto numeric = [&](int& target) {
            const auto parsed = hasValue ? number(value()) : std::nullopt;
            if (!parsed) {
                std::cerr << "tramor-sim: " << arg << " takes a number\n";
                std::exit(2);
            }
            target = *parsed;
        };
        // The --demo branch below sets nothing, so "--demo" on its own serves the options as they
        // stand.
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--demo") {
        } else if (arg == "--device-dir" && hasValue) {
            options.deviceDir = value();
        } else if (arg == "--name" && hasValue) {
            options.name = value();
        } else if (arg == "--links" && hasValue) {
            // Each link is on when its name appears anywhere in the list, so "serial,usb" leaves
            // the drive off and a list naming none turns all three off.
            const std::string links = value();
            options.usb = links.find("usb") != std::string::npos;
            options.drive = links.find("drive") != std::string::npos;
            options.serial = links.find("serial") != std::string::npos;
        } else if (arg == "--usb-guise" && hasValue) {
            // Stored before it is checked, but a bad guise returns before the options are ever
            // used.
            options.usbGuise = value();
            if (options.usbGuise != "drive" && options.usbGuise != "upgrade" &&
                options.usbGuise != "normal") {
                std::cerr << "tramor-sim: --usb-guise is drive, upgrade or normal\n";
                return 2;
            }
        } else if (arg == "--plan-format") {
            // numeric has already exited on a non-number, so only the 1-or-2 range is left to
            // check here.
            numeric(options.planFormat);
            if (options.planFormat != 1 && options.planFormat != 2) {
                std::cerr << "tramor-sim: --plan-format is 1 or 2\n";
                return 2;
            }
        } else if (arg == "--tz") {
            numeric(options.timeZoneHours);
            if (options.timeZoneHours < -12 || options.timeZoneHours > 12) {
                std::cerr << "tramor-sim: --tz takes whole hours from -12 to +12\n";
                return 2;
            }
        } else if (arg == "--seed") {
            // Read as a signed int and converted, so "-1" becomes the seed 4294967295.
            int seed = 0;
            numeric(seed);
            options.seed = static_cast<std::uint32_t>(seed);
        } else if (arg == "--flash" && hasValue) {
            options.flashFile = value();
        } else if (arg == "--log") {
            options.log = true;
        } else if (arg == "--no-pace") {
            options.pace = false;
        } else if (arg == "--poi-altitudes") {
            options.poiAltitudes = true;
        } else if (arg == "--fail-usb-command") {
            // The fault counts and switches are only stored here; their meaning lies in the
            // emulator, as the usage text describes.
            numeric(options.faults.failUsbCommand);
        } else if (arg == "--wrong-identification") {
            options.faults.wrongIdentification = true;
        } else if (arg == "--corrupt-records") {
            numeric(options.faults.corruptRecords);
        } else if (arg == "--line-noise") {
            options.faults.lineNoise = true;
        } else if (arg == "--silent-after") {
            numeric(options.faults.silentAfterBlocks);
        } else if (arg == "--nak-block") {
            numeric(options.faults.nakUploadBlock);
        } else if (arg == "--nak-times") {
            numeric(options.faults.nakUploadTimes);
        } else if (arg == "--unplug-after") {
            numeric(options.faults.unplugAfterBlocks);
        } else if (arg == "--unplug-after-usb") {
            numeric(options.faults.unplugAfterUsbCommands);
        } else if (arg == "--freeze-usb-after") {
            numeric(options.faults.freezeUsbAfterCommands);
        } else if (arg == "--freeze-seconds") {
            numeric(options.faults.freezeSeconds);
        } else if (arg == "--trickle-usb") {
            numeric(options.faults.trickleUsbMs);
        } else {
            std::cerr << "tramor-sim: unknown option " << arg << " (see tramor-sim --help)\n";
            return 2;
        }
    }
    // Built only after every argument parsed, so a bad option never registers a device in the
    // folder.
    tramor::sim::Emulator device(options);
    std::string error;
    // On failure nothing was plugged in, so the program returns without calling unplug.
    if (!device.plugIn(error)) {
        std::cerr << "tramor-sim: " << error << "\n";
        return 1;
    }
    // Handlers go in only once the device is registered; a Ctrl+C before this point ends the
    // process the default way with nothing left to unplug.
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::cout << "tramor-sim: plugged in as " << options.name << " in " << options.deviceDir
              << "\n";
    // Only the links that were turned on have a path to print.
    if (options.usb) {
        std::cout << "  usb     " << device.usbSocketPath() << "\n";
    }
    if (options.drive) {
        std::cout << "  drive   " << device.drivePath() << "\n";
    }
    if (options.serial) {
        std::cout << "  serial  " << device.serialPath() << "\n";
    }
    // Flushed before run blocks, so a process reading this output through a pipe gets the paths
    // while the device is being served.
    std::cout.flush();
    device.run(stopRequested);
    // Reached once run returns after the stop flag is raised, taking the device back out of the
    // folder before the final line is printed.
    device.unplug();
    std::cout << "tramor-sim: unplugged\n";
    return 0;
}
