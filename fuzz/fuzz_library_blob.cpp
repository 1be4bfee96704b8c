// Any bytes as the point blob of a library track: decoded or refused with a reason.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "library/point_blob.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    if (!tramor::library::decodePoints(std::span<const std::uint8_t>(data, size), error) &&
        error.empty()) {
        std::abort();
    }
    return 0;
}
