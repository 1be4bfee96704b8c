#pragma once

#include <cstdint>

#include "sqlite/connection.h"

namespace tramor::library {

// Marks a database file as a track library ("Trlb").
inline constexpr std::int64_t kLibraryApplicationId = 0x54726C62;
// The layout this program writes. 1: tracks with their distance, duration
// and point count; 2: the full statistics of each track; 3: how far the
// positions of each track may lie from the device's record.
inline constexpr int kSchemaVersion = 3;

// Brings the library from its version up to `toVersion`, one step at a time,
// each step in its own transaction.
sqlite::Status migrate(sqlite::Connection& connection, int toVersion = kSchemaVersion);

// Computes the statistics of every track from its points.
sqlite::Status refreshStatistics(sqlite::Connection& connection);

}  // namespace tramor::library
