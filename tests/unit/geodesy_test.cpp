/*
 * Tests for the tracks geodesy routines: GPS seconds to calendar time, a squared nearness measure
 * in degrees, haversine distance in radians, conversion from earth-centred coordinates to
 * latitude, longitude and height, a datum shift with translation, scale and rotation, and
 * table-driven sine and cosine. The round-trip suite builds its inputs with the local toEcef so
 * that EcefToGeodetic is checked against known positions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/test_names.h"
#include "tracks/geodesy.h"

namespace tramor::tracks {
namespace {

struct CalendarCase {
    std::uint32_t seconds;
    int year, month, day, hour, minute, second;
};

class GpsTimeToCalendarTest : public testing::TestWithParam<CalendarCase> {};

TEST_P(GpsTimeToCalendarTest, GivesTheCalendarTime) {
    const CalendarCase& c = GetParam();
    const CalendarTime t = GpsTimeToCalendar(c.seconds, 0);
    // yearSince1900 is an offset, so 1900 is added before comparing.
    EXPECT_EQ(t.yearSince1900 + 1900, c.year);
    EXPECT_EQ(t.month, c.month);
    EXPECT_EQ(t.day, c.day);
    EXPECT_EQ(t.hour, c.hour);
    EXPECT_EQ(t.minute, c.minute);
    EXPECT_EQ(t.second, c.second);
}

// In the leap-day case, (366 - 5) days from the start covers the 361 days left of a 366-day year
// after its first five, so one second less is that year's last second. 4294967295 is the largest
// uint32 value.
INSTANTIATE_TEST_SUITE_P(
    Cases, GpsTimeToCalendarTest,
    testing::Values(CalendarCase{0, 1980, 1, 6, 0, 0, 0},
                    CalendarCase{619315200, 1999, 8, 22, 0, 0, 0},
                    CalendarCase{1073741823, 2014, 1, 14, 13, 37, 3},
                    // The leap day of 1980 counts.
                    CalendarCase{(366 - 5) * 86400u - 1, 1980, 12, 31, 23, 59, 59},
                    CalendarCase{4294967295u, 2116, 2, 12, 6, 28, 15}),
    [](const auto& info) { return "Second" + std::to_string(info.param.seconds); });

TEST(GpsTimeToCalendar, KeepsNanosecondsBelowOneSecond) {
    // 1500000000 ns carries one whole second and leaves 500000000.
    EXPECT_EQ(GpsTimeToCalendar(0, 1500000000).nanoseconds, 500000000);
}

struct NearnessCase {
    const char* name;
    double latitude, longitude, otherLatitude, otherLongitude;
    double square;
};

TEST(NearnessSquare, ScalesTheLongitudeAndGoesTheShortWayRound) {
    // Longitude differences are scaled by the cosine of latitude before squaring: cos 60 degrees
    // is 0.5, so a degree east gives 0.25. Across the 180th meridian the short way is 0.2 degrees,
    // giving 0.04 in either direction.
    const NearnessCase cases[] = {
        {"same place", 47, 8, 47, 8, 0},
        {"a degree north", 47, 8, 48, 8, 1},
        {"a degree east at 60 degrees is half a degree", 60, 8, 60, 9, 0.25},
        {"across the 180th meridian", 0, 179.9, 0, -179.9, 0.04},
        {"across it the other way", 0, -179.9, 0, 179.9, 0.04},
    };
    for (const NearnessCase& c : cases) {
        EXPECT_NEAR(nearnessSquare(c.latitude, c.longitude, c.otherLatitude, c.otherLongitude),
                    c.square, 1e-9)
            << c.name;
    }
}

TEST(GreatCircleKm, AReferenceOnTheZeroLinesMeansNoPreviousPoint) {
    // A zero in either coordinate of the first pair returns 0, though the points differ.
    EXPECT_EQ(GreatCircleKm(0, 0.2, 0.7, 0.2), 0);
    EXPECT_EQ(GreatCircleKm(0.7, 0, 0.7, 0.2), 0);
}

TEST(GreatCircleKm, UsesTheEquatorialRadius) {
    // 0.001 radian of latitude times 6378.137 km is 6.378137 km.
    EXPECT_NEAR(GreatCircleKm(0.7, 0.2, 0.701, 0.2), 6.378137, 1e-9);
    // Along a parallel the haversine gives the great circle, a little under the arc.
    EXPECT_NEAR(GreatCircleKm(0.5, 0.1, 0.5, 0.11), 0.01 * std::cos(0.5) * 6378.137, 1e-3);
}

// Forward conversion written from the ellipsoid's textbook formulas.
void toEcef(double lat, double lng, double h, double& x, double& y, double& z) {
    // WGS84 axis and flattening; e2 is the eccentricity squared and n the prime vertical radius.
    const double a = 6378137.0;
    const double f = 1 / 298.257223563;
    const double e2 = f * (2 - f);
    const double n = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
    x = (n + h) * std::cos(lat) * std::cos(lng);
    y = (n + h) * std::cos(lat) * std::sin(lng);
    z = (n * (1 - e2) + h) * std::sin(lat);
}

struct RoundTripCase {
    double lat, lng, height;
    double toleranceMetres;
};

class EcefToGeodeticTest : public testing::TestWithParam<RoundTripCase> {};

// The height's sine and cosine come from the k/16 table with a single-precision
// remainder, good to a millimetre near the table steps and to a centimetre anywhere.
TEST_P(EcefToGeodeticTest, ConvertsBackToTheGeodeticPosition) {
    const RoundTripCase& c = GetParam();
    double x, y, z;
    toEcef(c.lat, c.lng, c.height, x, y, z);
    const Geodetic g = EcefToGeodetic(x, y, z);
    const double metresPerRadian = 6378137.0;
    // A millimetre divided by the equatorial radius gives the matching angle.
    EXPECT_NEAR(g.latitude, c.lat, 1e-3 / metresPerRadian);
    EXPECT_NEAR(g.longitude, c.lng, 1e-3 / metresPerRadian);
    EXPECT_NEAR(g.height, c.height, c.toleranceMetres);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EcefToGeodeticTest,
    testing::Values(RoundTripCase{0.7, 0.2, 100, 1e-3}, RoundTripCase{-0.6, -1.2, 2500, 1e-2},
                    RoundTripCase{1.4, 3.0, 0, 1e-2}, RoundTripCase{0.0, 0.5, 50, 1e-3}),
    [](const auto& info) {
        // The streamed doubles hold '.' and '-', which gtest does not accept in parameter names,
        // so the text goes through numberNameOf.
        std::ostringstream name;
        name << "Lat" << info.param.lat << "Lng" << info.param.lng << "Height" << info.param.height;
        return testing_support::numberNameOf(name.str());
    });

TEST(EcefToGeodetic, OnThePolarAxisGivesThePoleAndTheDistanceFromTheMinorAxis) {
    // b is the polar radius, the equatorial radius times one minus the flattening.
    const double b = 6378137.0 * (1 - 0.0033528106647474805);
    const Geodetic north = EcefToGeodetic(0.5, 0.5, b + 200);
    // On the axis the latitude is exactly this rounded half pi and the longitude 0, though x and y
    // are not zero; the height is 200 above b.
    EXPECT_EQ(north.latitude, 1.570796326795);
    EXPECT_EQ(north.longitude, 0);
    EXPECT_NEAR(north.height, 200, 1e-6);
    const Geodetic south = EcefToGeodetic(0, 0, -b);
    EXPECT_EQ(south.latitude, -1.570796326795);
    // Closer than 6300 km to the centre: treated the same way.
    EXPECT_EQ(EcefToGeodetic(1000, 1000, 10).latitude, 1.570796326795);
}

TEST(HelmertShift, LeavesWgs84PositionsUnchanged) {
    // Position x, y, z, then velocity vx, vy, vz.
    const EcefState in{4e6, 6e5, 4.9e6, 1, 2, 3};
    const EcefState out = HelmertShift(in);
    EXPECT_EQ(out.x, in.x);
    EXPECT_EQ(out.y, in.y);
    EXPECT_EQ(out.z, in.z);
    EXPECT_EQ(out.vz, in.vz);
}

TEST(HelmertShift, AppliesTranslationScaleAndRotation) {
    // Translation 10, 20, 30; scale 0.5 acts as a factor of 1.5; a rotation of 0.25 mixes x and y.
    // So x = 1.5 * 150 + 10 = 235, y = 1.5 * 175 + 20 = 282.5 and z = 1.5 * 300 + 30 = 480.
    // Velocity is scaled and rotated but not translated.
    const DatumParams datum{6378137.0, 0.0033528106647474805, 10, 20, 30, 0.5f, 0, 0, 0.25f};
    const EcefState out = HelmertShift({100, 200, 300, 1, 0, 0}, datum);
    EXPECT_DOUBLE_EQ(out.x, 1.5 * (100 + 0.25 * 200) + 10);
    EXPECT_DOUBLE_EQ(out.y, 1.5 * (200 - 0.25 * 100) + 20);
    EXPECT_DOUBLE_EQ(out.z, 1.5 * 300 + 30);
    EXPECT_DOUBLE_EQ(out.vy, 1.5 * -0.25);
}

TEST(TableSinCos, HoldsNineSignificantDigitsAndAgreesWithTheLibrary) {
    // 1/16 is a table step, so both values are the table's nine-digit entries.
    const SinCos atStep = TableSinCos(1 / 16.0);
    EXPECT_DOUBLE_EQ(atStep.sine, 0.0624593178);
    EXPECT_DOUBLE_EQ(atStep.cosine, 0.998047511);
    // The 0.0137 steps fall between table steps across minus to plus half pi.
    for (double x = -std::numbers::pi / 2; x <= std::numbers::pi / 2; x += 0.0137) {
        const SinCos sc = TableSinCos(x);
        EXPECT_NEAR(sc.sine, std::sin(x), 2e-8) << x;
        EXPECT_NEAR(sc.cosine, std::cos(x), 2e-8) << x;
    }
}

}  // namespace
}  // namespace tramor::tracks
