#pragma once

#include "tracks/units.h"

namespace tramor::stats {

// The statistics are metric; these give the imperial figures the Track page
// and the charts show, with the same factors.
constexpr double kilometresToMiles(double km) {
    return km * tracks::kMilesPerKm;
}
constexpr double milesToKilometres(double miles) {
    return miles / tracks::kMilesPerKm;
}
constexpr double metresToFeet(double metres) {
    return metres * tracks::kFeetPerMetre;
}
constexpr double feetToMetres(double feet) {
    return feet / tracks::kFeetPerMetre;
}

}  // namespace tramor::stats
