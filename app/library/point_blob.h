#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tracks/track_point.h"

namespace tramor::library {

// The points of a track as the library keeps them: one blob per track, each
// value the varint of its zigzagged difference from the same value of the
// previous point that carries it. Times are kept to the second, or to the
// millisecond when a point has parts of a second. Positions are kept to 1e-6 degrees,
// elevations to decimetres, speeds to millimetres per second, heart rates,
// cadences and powers to whole beats, turns and watts and temperatures to
// tenths of a degree; a flag of each point marks the start of a segment. A
// point of a track recorded once a second takes about ten bytes.
std::vector<std::uint8_t> encodePoints(std::span<const tracks::TrackPoint> points);

// The points of a blob; empty with `error` set when the blob is damaged.
std::optional<std::vector<tracks::TrackPoint>> decodePoints(std::span<const std::uint8_t> blob,
                                                            std::string& error);

// A 64-bit FNV-1a hash of the blob, to find a track already kept.
std::uint64_t blobHash(std::span<const std::uint8_t> blob);

}  // namespace tramor::library
