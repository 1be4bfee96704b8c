// Writes device fixture images for trying the program without a device.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "fixtures/logger_dump_writer.h"
#include "fixtures/track_generator.h"
#include "fixtures/track_region_writer.h"

namespace {

using namespace std::chrono;
using tramor::sim::Activity;

std::vector<tramor::sim::FixtureTrack> sampleTracks(std::uint32_t seed) {
    // A fixed start at 07:00 UTC means the same seed always yields the same images.
    const sys_seconds morning = sys_days(2026y / June / 14) + 7h;
    // The later tracks start 26, 50 and 75 hours after the first, so each falls on a different
    // day.
    const std::vector<tramor::sim::TrackRecipe> recipes = {
        {Activity::Walk, 1800, morning, 47.3769, 8.5417, 410, 5, false},
        {Activity::Run, 2400, morning + 26h, 47.3600, 8.5300, 420, 2, true},
        {Activity::Ride, 3000, morning + 50h, 46.9480, 7.4474, 540, 3, false},
        {Activity::Walk, 900, morning + 75h, 46.5197, 6.6323, 380, 5, true},
    };
    std::vector<tramor::sim::FixtureTrack> tracks;
    // Track i gets seed + i, so the four tracks differ while the whole set can still be made again
    // from one seed.
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        tracks.push_back(
            tramor::sim::generateTrack(recipes[i], seed + static_cast<std::uint32_t>(i)));
    }
    return tracks;
}

int usage() {
    std::cerr << "usage: tramor-fixture track-image|logger-dump OUT [SEED]\n"
                 "  track-image  the device's track region image (0x80000 bytes)\n"
                 "  logger-dump  the serial logger dump of the same tracks\n";
    // Exit status 2 marks a usage error, which keeps it apart from status 1 for a failed write.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        return usage();
    }
    const std::string kind = argv[1];
    // Without a third argument the seed is 1, the same default as EmulatorOptions.
    const std::uint32_t seed = argc == 4 ? static_cast<std::uint32_t>(std::stoul(argv[3])) : 1;
    std::vector<std::uint8_t> bytes;
    if (kind == "track-image") {
        bytes = tramor::sim::encodeTrackRegion(sampleTracks(seed)).bytes;
    } else if (kind == "logger-dump") {
        bytes = tramor::sim::encodeLoggerDump(sampleTracks(seed));
    } else {
        return usage();
    }
    std::ofstream out(argv[2], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write catches both a file that could not be opened and a write
    // that failed.
    if (!out) {
        std::cerr << "tramor-fixture: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
