#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tracks/shape_keeping.h"

namespace tramor::tracks {
namespace {

// Longitudes east of 180 as files write them, west of -180.
double wrapped(double longitude) {
    return longitude > 180 ? longitude - 360 : longitude;
}

// A zig-zag near 47 N, 8 E: corner i lies 0.001 degrees east of corner i - 1
// and alternately 0.001 degrees north and south. `between` points lie evenly
// on each leg, so only the corners carry the shape.
std::vector<ShapePoint> zigZag(int corners, int between, double longitude = 8) {
    std::vector<ShapePoint> points;
    for (int corner = 0; corner < corners; ++corner) {
        const double lat = 47 + (corner % 2 == 0 ? 0 : 0.001);
        const double lng = longitude + corner * 0.001;
        points.push_back({lat, wrapped(lng), false});
        if (corner + 1 == corners) {
            break;
        }
        const double nextLat = 47 + (corner % 2 == 0 ? 0.001 : 0);
        for (int step = 1; step <= between; ++step) {
            const double part = static_cast<double>(step) / (between + 1);
            points.push_back({lat + (nextLat - lat) * part, wrapped(lng + 0.001 * part), false});
        }
    }
    return points;
}

std::vector<std::size_t> cornersOf(int corners, int between) {
    std::vector<std::size_t> indices;
    for (int corner = 0; corner < corners; ++corner) {
        indices.push_back(static_cast<std::size_t>(corner * (between + 1)));
    }
    return indices;
}

std::vector<ShapePoint> straightLine(int count) {
    std::vector<ShapePoint> points;
    for (int i = 0; i < count; ++i) {
        points.push_back({47 + i * 0.001, 8 + i * 0.002, false});
    }
    return points;
}

// A straight line with a named point on it at 3, a named turn just off it at
// 6 and a sharp unnamed corner at 8: the named points outlast the corner.
std::vector<ShapePoint> namedOnALine() {
    std::vector<ShapePoint> points = straightLine(10);
    points[3].preferred = true;
    points[6].preferred = true;
    points[6].latitude += 0.0005;
    points[8].latitude += 0.05;
    return points;
}

// 55 route points: a zig-zag of 50 corners with 5 more points on its legs.
std::vector<ShapePoint> fiftyFiveRoutePoints() {
    std::vector<ShapePoint> points = zigZag(50, 0);
    for (const std::size_t leg : {40, 30, 20, 10, 0}) {
        const ShapePoint& a = points[leg];
        const ShapePoint& b = points[leg + 1];
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(leg) + 1,
                      {(a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2, false});
    }
    return points;
}

std::vector<std::size_t> fiftyFiveKept() {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < 55; ++i) {
        if (i != 1 && i != 12 && i != 23 && i != 34 && i != 45) {
            kept.push_back(i);
        }
    }
    return kept;
}

std::vector<std::size_t> upTo(std::size_t count) {
    std::vector<std::size_t> indices;
    for (std::size_t i = 0; i < count; ++i) {
        indices.push_back(i);
    }
    return indices;
}

struct ShapeCase {
    std::string what;
    std::vector<ShapePoint> points;
    std::size_t limit;
    std::vector<std::size_t> kept;
};

class PointsKeepingShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(PointsKeepingShapeTest, KeepsThePointsThatCarryTheShape) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(pointsKeepingShape(c.points, c.limit), c.kept) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PointsKeepingShapeTest,
    testing::Values(
        ShapeCase{"a straight line keeps its ends", straightLine(10), 2, {0, 9}},
        ShapeCase{"a limit below two keeps the ends", straightLine(10), 0, {0, 9}},
        ShapeCase{"a zig-zag keeps its corners", zigZag(5, 3), 5, cornersOf(5, 3)},
        ShapeCase{"a zig-zag across the date line keeps its corners", zigZag(6, 2, 179.997), 6,
                  cornersOf(6, 2)},
        ShapeCase{"a line of exactly the limit is untouched", zigZag(50, 0), 50, upTo(50)},
        ShapeCase{"a line below the limit is untouched", straightLine(3), 50, upTo(3)},
        ShapeCase{"55 points to 50 keep the corners, the first and the last",
                  fiftyFiveRoutePoints(), 50, fiftyFiveKept()},
        ShapeCase{"named points outlast an unnamed corner", namedOnALine(), 4, {0, 3, 6, 9}},
        ShapeCase{"named points go last of all, the flattest first", namedOnALine(), 3, {0, 6, 9}}),
    [](const testing::TestParamInfo<ShapeCase>& info) {
        return "Case" + std::to_string(info.index);
    });

}  // namespace
}  // namespace tramor::tracks
