#pragma once

namespace tramor::tracks {

// The factors the Track page and the charts show imperial figures with.
inline constexpr double kMilesPerKm = 0.6213881811967936;
inline constexpr double kFeetPerMetre = 1 / 0.3048;

}  // namespace tramor::tracks
