// Any bytes as a KMZ file: the zip archive is read from a file in memory.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "files/kmz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = memfd_create("fuzz.kmz", 0);
    if (fd < 0) {
        return 0;
    }
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        tramor::files::TrackSet tracks;
        tramor::files::TrackSetSink sink(tracks, 8);
        tramor::files::readTrackKmz("/proc/self/fd/" + std::to_string(fd), sink);
    }
    ::close(fd);
    return 0;
}
