#pragma once

#include <cstdint>
#include <string>

namespace tramor::records {

// An encoded image's length, or why the held data could not be encoded.
struct EncodeResult {
    std::uint32_t length = 0;
    std::string error;
    bool ok() const { return error.empty(); }
};

}  // namespace tramor::records
