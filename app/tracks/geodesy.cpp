/*
 * Holds the geometry behind tracks: distances and nearness between places, the GPS time scale,
 * datum shifts, and conversion from earth-centred coordinates to latitude, longitude and height.
 * EcefToGeodetic takes its height from TableSinCos, whose table is built once on first use.
 */
#include "tracks/geodesy.h"

#include <array>
#include <chrono>
#include <cmath>
#include <numbers>

namespace tramor::tracks {

double nearnessSquare(double latitude, double longitude, double otherLatitude,
                      double otherLongitude) {
    const double north = otherLatitude - latitude;
    // remainder brings the longitude difference into -180 to 180, so 179 and -179 are 2 degrees
    // apart, not 358.
    const double east = std::remainder(otherLongitude - longitude, 360.0) *
                        std::cos(latitude * std::numbers::pi / 180);
    return north * north + east * east;
}

double GreatCircleKm(double refLat, double refLng, double lat, double lng) {
    if (refLat == 0 || refLng == 0) {
        return 0;
    }
    const double h = std::pow(std::sin((refLat - lat) / 2), 2.0) +
                     std::cos(refLat) * std::cos(lat) * std::pow(std::sin((refLng - lng) / 2), 2.0);
    return 2 * std::asin(std::sqrt(h)) * earthRadiusKm;
}

CalendarTime GpsTimeToCalendar(std::uint32_t seconds, std::int32_t nanoseconds) {
    using namespace std::chrono;
    // Only whole seconds go into the date; the nanoseconds pass through, reduced modulo one
    // second.
    constexpr sys_days gpsEpoch = 1980y / January / 6;
    const sys_seconds time = gpsEpoch + std::chrono::seconds(seconds);
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    CalendarTime result;
    result.yearSince1900 = static_cast<std::uint8_t>(static_cast<int>(date.year()) - 1900);
    result.month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
    result.day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
    result.hour = static_cast<std::uint8_t>(clock.hours().count());
    result.minute = static_cast<std::uint8_t>(clock.minutes().count());
    result.second = static_cast<std::uint8_t>(clock.seconds().count());
    result.nanoseconds = nanoseconds % 1000000000;
    return result;
}

EcefState HelmertShift(const EcefState& in, const DatumParams& d) {
    // Small-angle form: position and velocity are both rotated and scaled by 1 + s, but only the
    // position is translated.
    const double k = 1.0 + d.s;
    auto rotate = [&](double x, double y, double z) {
        return std::array<double, 3>{k * (x + d.rz * y - d.ry * z), k * (y - d.rz * x + d.rx * z),
                                     k * (z + d.ry * x - d.rx * y)};
    };
    const auto p = rotate(in.x, in.y, in.z);
    const auto v = rotate(in.vx, in.vy, in.vz);
    return {p[0] + d.tx, p[1] + d.ty, p[2] + d.tz, v[0], v[1], v[2]};
}

namespace {

constexpr double kHalfPi = 1.570796326795;

double signedCubeRoot(double x) {
    if (x == 0) {
        return 0;
    }
    // The cube root comes from exp and log of the magnitude, hence the separate zero case.
    const double root = std::exp(std::log(std::fabs(x)) / 3);
    return x < 0 ? -root : root;
}

}  // namespace

Geodetic EcefToGeodetic(double x, double y, double z, const DatumParams& datum) {
    const double a = datum.a;
    const double f = datum.f;
    const double e2 = 2 * f - f * f;
    const double p = std::sqrt(x * x + y * y);
    const double r = std::sqrt(p * p + z * z);
    // Points within 1 m of the polar axis, or less than 6300 km from the centre, get the pole on
    // the side of z, longitude 0 and the height beyond the polar radius.
    if (p <= 1.0 || r <= 6300000.0) {
        return {z < 0 ? -kHalfPi : kHalfPi, 0, std::fabs(z) - a * std::sqrt(1 - e2)};
    }
    const double longitude = std::atan2(y, x);
    if (z == 0) {
        // On the equatorial plane the closed form degenerates; the answer is exact.
        return {0, longitude, p - a};
    }
    // b is the polar radius, signed by hemisphere so one formula serves both.
    const double b = z > 0 ? a - a * f : a * f - a;
    const double E = ((z + b) * b / a - a) / p;
    const double F = ((z - b) * b / a + a) / p;
    const double P = (4.0 / 3.0) * (E * F + 1);
    const double Q = 2 * (E * E - F * F);
    const double D = P * P * P + Q * Q;
    const double u = signedCubeRoot(std::sqrt(D) + Q);
    double v = 0;
    // When u or P is 0 the correction is skipped and v stays 0.
    if (u != 0 && P != 0) {
        v = P / u - u;
        v = -(2 * Q + v * v * v) / (3 * P);
    }
    const double G = (std::sqrt(E * E + v) + E) / 2;
    const double t = std::sqrt(G * G + (F - v * G) / (2 * G - E)) - G;
    const double latitude = std::atan((1 - t * t) * a / (2 * b * t));
    const SinCos sc = TableSinCos(latitude);
    const double height = (p - a * t) * sc.cosine + (z - b) * sc.sine;
    return {latitude, longitude, height};
}

namespace {

constexpr int kTableSize = 102;

// Table entries keep nine significant digits.
double roundTo9(double value) {
    if (value == 0) {
        return 0;
    }
    // 0.8414709848 has a log10 floor of -1, so the scale is 10^9 and the entry becomes
    // 0.841470985.
    const double scale = std::pow(10.0, 8 - std::floor(std::log10(std::fabs(value))));
    return std::round(value * scale) / scale;
}

struct SinCosTable {
    std::array<double, kTableSize> sine{};
    std::array<double, kTableSize> cosine{};
    SinCosTable() {
        for (int k = 0; k < kTableSize; ++k) {
            sine[k] = roundTo9(std::sin(k / 16.0));
            cosine[k] = roundTo9(std::cos(k / 16.0));
        }
    }
};

const SinCosTable& sinCosTable() {
    // A function-local static, so the table is built once, on the first call.
    static const SinCosTable table;
    return table;
}

}  // namespace

SinCos TableSinCos(double x) {
    // The negated test also sends NaN to the library functions; the bound keeps k within the
    // table's 102 entries.
    if (!(std::fabs(x) < (kTableSize - 1) / 16.0)) {
        return {std::sin(x), std::cos(x)};
    }
    const auto& table = sinCosTable();
    // k truncates toward zero, so for negative x both k and rho are negative and the table is read
    // at -k.
    const int k = static_cast<int>(16 * x);
    const float rho = static_cast<float>(x - k / 16.0);
    const float rho2 = rho * rho;
    // s approximates sin(rho) and d approximates cos(rho) - 1, from their series up to the fifth
    // and fourth powers.
    const double s = rho * (1 - rho2 * (0.16666667 - rho2 * 0.008333334));
    const double d = -rho2 * (0.5 - rho2 * 0.041666668);
    if (x > 0) {
        const double sk = table.sine[k];
        const double ck = table.cosine[k];
        // Angle sum: sin(k/16 + rho) = sin(k/16) cos(rho) + cos(k/16) sin(rho), with cos(rho)
        // taken as 1 + d.
        return {ck * s + sk + sk * d, ck + ck * d - sk * s};
    }
    const double sk = table.sine[-k];
    const double ck = table.cosine[-k];
    // For negative x the table's sine changes sign, as sin(-a) = -sin(a), while its cosine does
    // not.
    return {ck * s - sk - sk * d, ck + ck * d + sk * s};
}

}  // namespace tramor::tracks
