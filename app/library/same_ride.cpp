/*
 * Compares two copies of a ride point by point and ranks copies by what they carry. sameRide walks
 * both spans together through samePoint, which needs equal times and then checks place, elevation
 * and heart rate. Each of the last two passes when either point lacks the value. richer orders
 * CopyContent by heart rate, then elevations, then the smaller position error.
 */
#include "library/same_ride.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tracks/geodesy.h"

namespace tramor::library {

namespace {

using tracks::TrackPoint;

// The length of one degree of a great circle, which turns the distance limit in metres into an
// angle that can be compared with degrees of latitude and longitude.
constexpr double kMetresPerDegree = tracks::earthRadiusKm * 1000 * std::numbers::pi / 180;
constexpr double kSameRideDegrees = kSameRideDistanceM / kMetresPerDegree;

// The limit is squared so that it can be compared with nearnessSquare's result.
bool samePlace(const tracks::TrackPoint& a, const tracks::TrackPoint& b) {
    return tracks::nearnessSquare(a.latitude, a.longitude, b.latitude, b.longitude) <=
           kSameRideDegrees * kSameRideDegrees;
}

// A point without an elevation matches any elevation, so a copy from a link that drops elevations
// still counts as the same ride.
bool sameElevation(const tracks::TrackPoint& a, const tracks::TrackPoint& b) {
    return !a.elevation || !b.elevation ||
           std::abs(*a.elevation - *b.elevation) <= kSameRideDistanceM;
}

// Every link that carries a heart rate carries it in whole beats.
bool sameHeartRate(const tracks::TrackPoint& a, const tracks::TrackPoint& b) {
    return !a.hasHeartRate() || !b.hasHeartRate() ||
           std::lround(*a.heartRate) == std::lround(*b.heartRate);
}

// The times are compared first, and && skips the other checks as soon as one of them fails.
bool samePoint(const tracks::TrackPoint& a, const tracks::TrackPoint& b) {
    return a.time == b.time && samePlace(a, b) && sameElevation(a, b) && sameHeartRate(a, b);
}

}  // namespace

// The four-iterator std::equal gives false when the spans differ in length, so tracks with
// different point counts never match.
bool sameRide(std::span<const tracks::TrackPoint> a, std::span<const tracks::TrackPoint> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), samePoint);
}

// For example, if both copies have a heart rate and only b has elevations, the second test returns
// false. If both also have elevations, a wins only when its position error is the smaller one.
bool richer(const CopyContent& a, const CopyContent& b) {
    if (a.heartRate != b.heartRate) {
        return a.heartRate;
    }
    if (a.elevation != b.elevation) {
        return a.elevation;
    }
    return a.positionErrorM < b.positionErrorM;
}

}  // namespace tramor::library
