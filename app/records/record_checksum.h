#pragma once

#include <cstdint>
#include <span>

namespace tramor::records {

// The 16-bit two's-complement negation of the 16-bit sum of the bytes.
std::uint16_t recordChecksum(std::span<const std::uint8_t> bytes);

// A 20-byte point record is valid when the checksum of its first 18 bytes
// equals the word stored at byte 18.
bool pointRecordValid(std::span<const std::uint8_t, 20> record);

}  // namespace tramor::records
