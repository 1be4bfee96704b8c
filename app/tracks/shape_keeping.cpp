#include "tracks/shape_keeping.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <queue>
#include <tuple>

#include "tracks/geodesy.h"

namespace tramor::tracks {

namespace {

struct PlanePoint {
    double east = 0;   // metres
    double north = 0;  // metres
};

// Equirectangular metres around the first point; longitudes are taken the
// short way round, so a line across the date line stays whole.
std::vector<PlanePoint> onTangentPlane(std::span<const ShapePoint> points) {
    constexpr double kMetresPerDegree = earthRadiusKm * 1000 * std::numbers::pi / 180;
    const ShapePoint& origin = points.front();
    const double eastScale = std::cos(origin.latitude * std::numbers::pi / 180) * kMetresPerDegree;
    std::vector<PlanePoint> plane;
    plane.reserve(points.size());
    for (const ShapePoint& point : points) {
        plane.push_back({std::remainder(point.longitude - origin.longitude, 360.0) * eastScale,
                         (point.latitude - origin.latitude) * kMetresPerDegree});
    }
    return plane;
}

double triangleArea(const PlanePoint& a, const PlanePoint& b, const PlanePoint& c) {
    return std::abs((b.east - a.east) * (c.north - a.north) -
                    (c.east - a.east) * (b.north - a.north)) /
           2;
}

// What dropping a point costs: an unpreferred point always costs less than a
// preferred one, then the smaller triangle, then the earlier point.
struct Cost {
    bool preferred = false;
    double area = 0;
    std::size_t index = 0;

    bool operator>(const Cost& other) const {
        return std::tie(preferred, area, index) >
               std::tie(other.preferred, other.area, other.index);
    }
};

// The kept points as a doubly linked list over their indices, with the cost
// of dropping each inner one; a cost in the queue that no longer matches the
// point's current cost is stale and passed over.
class Thinning {
  public:
    explicit Thinning(std::span<const ShapePoint> points)
        : points_(points),
          plane_(onTangentPlane(points)),
          previous_(points.size()),
          next_(points.size()),
          area_(points.size()),
          kept_(points.size(), true) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            previous_[i] = i - 1;
            next_[i] = i + 1;
        }
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            measure(i);
        }
    }

    void dropCheapest() {
        while (true) {
            const Cost cheapest = queue_.top();
            queue_.pop();
            if (kept_[cheapest.index] && cheapest.area == area_[cheapest.index]) {
                drop(cheapest.index);
                return;
            }
        }
    }

    std::vector<std::size_t> keptIndices() const {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < kept_.size(); ++i) {
            if (kept_[i]) {
                indices.push_back(i);
            }
        }
        return indices;
    }

  private:
    void measure(std::size_t i) {
        area_[i] = triangleArea(plane_[previous_[i]], plane_[i], plane_[next_[i]]);
        queue_.push({points_[i].preferred, area_[i], i});
    }

    void drop(std::size_t i) {
        kept_[i] = false;
        const std::size_t before = previous_[i];
        const std::size_t after = next_[i];
        next_[before] = after;
        previous_[after] = before;
        if (before != 0) {
            measure(before);
        }
        if (after + 1 != points_.size()) {
            measure(after);
        }
    }

    std::span<const ShapePoint> points_;
    std::vector<PlanePoint> plane_;
    std::vector<std::size_t> previous_;
    std::vector<std::size_t> next_;
    std::vector<double> area_;
    std::vector<bool> kept_;
    std::priority_queue<Cost, std::vector<Cost>, std::greater<>> queue_;
};

}  // namespace

std::vector<std::size_t> pointsKeepingShape(std::span<const ShapePoint> points, std::size_t limit) {
    limit = std::max<std::size_t>(limit, 2);
    if (points.size() <= limit) {
        std::vector<std::size_t> all(points.size());
        std::iota(all.begin(), all.end(), std::size_t{0});
        return all;
    }
    Thinning thinning(points);
    for (std::size_t kept = points.size(); kept > limit; --kept) {
        thinning.dropCheapest();
    }
    return thinning.keptIndices();
}

}  // namespace tramor::tracks
