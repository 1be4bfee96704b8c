#pragma once

#include <span>

#include "records/track_decoding.h"
#include "tracks/track_point.h"

namespace tramor::library {

// How far apart two copies of one device record may put a point, in metres:
// each copy lies within its link's error of the record, and the serial link,
// the coarsest, puts a position up to kLoggerDumpPositionErrorM off. Copies
// whose links went unrecorded (a file written from a download) are within it
// too.
inline constexpr double kSameRideDistanceM = 2 * records::kLoggerDumpPositionErrorM;

// Whether two tracks with times are copies of one ride as the device recorded
// it: as many points, each at the same time, their positions and elevations
// within kSameRideDistanceM, and the heart rates that both carry equal.
// Speeds are left out: the links record them in different steps (whole km/h
// beside a heart rate, tenths of a metre per second otherwise).
bool sameRide(std::span<const tracks::TrackPoint> a, std::span<const tracks::TrackPoint> b);

// What a copy of a ride carries that another copy of it may lack.
struct CopyContent {
    bool heartRate = false;
    bool elevation = false;
    double positionErrorM = 0;  // as TrackSource
};

// Whether `a` holds more than `b`: a heart rate counts first, then
// elevations, then finer positions.
bool richer(const CopyContent& a, const CopyContent& b);

}  // namespace tramor::library
