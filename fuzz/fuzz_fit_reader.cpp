// Any bytes as a FIT file, and the same behind a FIT header whose data ends
// two bytes before them (the last two taken as its CRC), so that the messages
// and the files chained after them are explored.
#include <cstdint>
#include <span>
#include <vector>

#include "files/fit.h"
#include "form/bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    tramor::files::TrackSet tracks;
    tramor::files::TrackSetSink sink(tracks, 8);
    tramor::files::readTrackFitBytes("fuzz.fit", bytes, sink);

    std::vector<std::uint8_t> file = {12, 0x20, 0x54, 0x08, 0, 0, 0, 0, '.', 'F', 'I', 'T'};
    tramor::form::writeLe<std::uint32_t>(file, 4,
                                         static_cast<std::uint32_t>(size >= 2 ? size - 2 : 0));
    file.insert(file.end(), bytes.begin(), bytes.end());
    tramor::files::readTrackFitBytes("fuzz.fit", file, sink);
    return 0;
}
