// tramor: converts tracks, plans and POIs between the program's file formats,
// reads raw device images, downloads from and uploads to the device, and
// gives the statistics, the library and geotagging, with the same readers,
// writers and transfers as the window.
#include <exception>
#include <iostream>

#include "cli/cli_text.h"
#include "cli/commands.h"
#include "platform/memory_reuse.h"
#include "time_zone.h"

int main(int argc, char** argv) try {
    tramor::platform::keepFreedMemoryForReuse();
    const int zone = tramor::common::systemTimeZoneHours();
    tramor::cli::CommandLine line(
        "Exit status: 0 when everything succeeded, 1 when it failed, 2 for a wrong call, such "
        "as a file whose extension names another kind.");
    tramor::cli::addConvertCommand(line, zone);
    tramor::cli::addDeviceCommands(line, zone);
    tramor::cli::addStatsCommand(line, zone);
    tramor::cli::addLibraryCommand(line, zone);
    tramor::cli::addGeotagCommand(line, zone);
    return line.run(argc, argv);
} catch (const std::exception& error) {
    std::cerr << "tramor: " << tramor::cli::oneLine(error.what()) << "\n";
    return 1;
}
