#pragma once

#include <cstdint>

namespace tramor::tracks {

// The degree/radian factors of the track writers take pi as 3.14159.
inline constexpr double radiansPerDegree = 0.017453277777777776;
inline constexpr double degreesPerRadian = 57.295827908797776;
inline constexpr double earthRadiusKm = 6378.137;

// Haversine distance in km between two points given in radians. A reference
// point with latitude or longitude exactly 0 stands for "no previous point"
// and gives 0.
double GreatCircleKm(double refLat, double refLng, double lat, double lng);

// How near a place is to another, as squared degrees with the longitude
// scaled to the first place's latitude and taken the short way round the
// earth. Over short distances that ranks places as distance does, cheaply.
double nearnessSquare(double latitude, double longitude, double otherLatitude,
                      double otherLongitude);

struct CalendarTime {
    std::uint8_t yearSince1900 = 0;
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::int32_t nanoseconds = 0;
};

// Date and time of 1980-01-06 00:00:00 plus `seconds` on the GPS time scale
// (no leap seconds applied).
CalendarTime GpsTimeToCalendar(std::uint32_t seconds, std::int32_t nanoseconds);

struct DatumParams {
    double a;
    double f;
    float tx, ty, tz;
    float s;
    float rx, ry, rz;
};

inline constexpr DatumParams wgs84{6378137.0, 0.0033528106647474805, 0, 0, 0, 0, 0, 0, 0};

struct EcefState {
    double x, y, z;
    double vx, vy, vz;
};

// Seven-parameter similarity transform into the datum (identity for WGS-84).
EcefState HelmertShift(const EcefState& in, const DatumParams& datum = wgs84);

struct Geodetic {
    double latitude;   // radians
    double longitude;  // radians
    double height;     // metres above the ellipsoid
};

// Earth-centred X, Y, Z in metres to latitude, longitude and height
// (Borkowski's closed form).
Geodetic EcefToGeodetic(double x, double y, double z, const DatumParams& datum = wgs84);

struct SinCos {
    double sine;
    double cosine;
};

// Sine and cosine from a table of k/16 steps and a short series; for |x| up
// to 101/16 rad.
SinCos TableSinCos(double x);

}  // namespace tramor::tracks
