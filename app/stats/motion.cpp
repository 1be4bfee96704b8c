#include "stats/motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "tracks/geodesy.h"

namespace tramor::stats {

namespace {

using std::chrono::milliseconds;

constexpr double kEarthRadiusM = tracks::earthRadiusKm * 1000;
constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// A latitude in radians with its cosine, which the next step needs again.
struct Latitude {
    explicit Latitude(double degrees)
        : radians(degrees * kRadiansPerDegree), cosine(std::cos(radians)) {}
    double radians;
    double cosine;
};

double haversineMetres(const Latitude& from, const Latitude& to, double lonDegrees) {
    const double sinHalfLat = std::sin((to.radians - from.radians) / 2);
    const double sinHalfLon = std::sin(lonDegrees * kRadiansPerDegree / 2);
    const double h = sinHalfLat * sinHalfLat + from.cosine * to.cosine * sinHalfLon * sinHalfLon;
    return 2 * kEarthRadiusM * std::asin(std::min(1.0, std::sqrt(h)));
}

double speedKmh(double metres, milliseconds time) {
    return metres / (static_cast<double>(time.count()) / 1000) * tracks::kKmhPerMetrePerSecond;
}

std::optional<double> speedOver(double metres, milliseconds time) {
    if (time.count() <= 0) {
        return std::nullopt;
    }
    return speedKmh(metres, time);
}

// The lower middle of at most kPeakSamples values.
double medianOf(std::span<const double> values) {
    std::array<double, kPeakSamples> run{};
    const auto end = std::copy(values.begin(), values.end(), run.begin());
    const auto middle = run.begin() + static_cast<std::ptrdiff_t>((values.size() - 1) / 2);
    std::nth_element(run.begin(), middle, end);
    return *middle;
}

// From the first to the last point of a segment that carries a time.
milliseconds segmentSpan(std::span<const tracks::TrackPoint> points) {
    const auto first = std::find_if(points.begin(), points.end(),
                                    [](const tracks::TrackPoint& p) { return p.time.has_value(); });
    const auto last = std::find_if(points.rbegin(), points.rend(),
                                   [](const tracks::TrackPoint& p) { return p.time.has_value(); });
    if (first == points.end()) {
        return milliseconds{0};
    }
    return std::max(milliseconds{0}, *last->time - *first->time);
}

// The time the track was recorded: the spans of its segments, without the
// gaps between them.
milliseconds timeSpan(std::span<const tracks::TrackPoint> points) {
    milliseconds total{0};
    std::size_t start = 0;
    for (std::size_t i = 1; i <= points.size(); ++i) {
        if (i == points.size() || points[i].startsSegment) {
            total += segmentSpan(points.subspan(start, i - start));
            start = i;
        }
    }
    return total;
}

std::optional<double> recordedPeak(std::span<const tracks::TrackPoint> points) {
    std::vector<double> speeds;
    for (const tracks::TrackPoint& point : points) {
        if (point.speedKmh) {
            speeds.push_back(*point.speedKmh);
        }
    }
    return heldPeak(speeds);
}

// Walks the points with a position, summing the distance and sorting the
// timed steps into moving and pause.
class StepWalk {
  public:
    StepWalk(Motion& motion, double movingSpeedKmh)
        : motion_(motion), movingSpeedKmh_(movingSpeedKmh) {}

    void add(const tracks::TrackPoint& point) {
        const Latitude latitude(point.latitude);
        if (previous_ != nullptr) {
            const double metres = haversineMetres(previousLatitude_, latitude,
                                                  point.longitude - previous_->longitude);
            motion_.distanceM += metres;
            stepMetres_ += metres;
        }
        previous_ = &point;
        previousLatitude_ = latitude;
        if (!point.time) {
            return;
        }
        if (stepStart_ != nullptr && *point.time == *stepStart_->time) {
            return;  // its distance joins the next step that takes time
        }
        if (stepStart_ != nullptr && *point.time > *stepStart_->time) {
            endStep(*point.time - *stepStart_->time);
        }
        stepStart_ = &point;
        stepMetres_ = 0;
    }

    // The recording stopped: the way to the next point is no step.
    void breakSegment() {
        previous_ = nullptr;
        stepStart_ = nullptr;
        stepMetres_ = 0;
    }

    const std::vector<double>& stepSpeeds() const { return stepSpeeds_; }
    // The distance of the steps that have a time: what the time was spent on.
    double timedDistanceM() const { return timedDistanceM_; }

  private:
    void endStep(milliseconds time) {
        const double speed = speedKmh(stepMetres_, time);
        stepSpeeds_.push_back(speed);
        timedDistanceM_ += stepMetres_;
        if (speed >= movingSpeedKmh_) {
            motion_.movingTime += time;
            motion_.movingDistanceM += stepMetres_;
        } else {
            motion_.pauseTime += time;
        }
    }

    Motion& motion_;
    double movingSpeedKmh_;
    const tracks::TrackPoint* previous_ = nullptr;  // the last point with a position
    Latitude previousLatitude_{0};
    const tracks::TrackPoint* stepStart_ = nullptr;  // the last timed one
    double stepMetres_ = 0;
    double timedDistanceM_ = 0;
    std::vector<double> stepSpeeds_;
};

}  // namespace

double stepMetres(double lat1, double lon1, double lat2, double lon2) {
    return haversineMetres(Latitude(lat1), Latitude(lat2), lon2 - lon1);
}

std::optional<double> heldPeak(std::span<const double> values) {
    if (values.empty()) {
        return std::nullopt;
    }
    const std::size_t run = std::min(kPeakSamples, values.size());
    // The lower middle of a run lies above `peak` only when more than half
    // of the run does, which most runs of a track do not: they are skipped.
    const auto above = static_cast<std::ptrdiff_t>(run - (run - 1) / 2);
    double peak = medianOf(values.first(run));
    for (std::size_t first = 1; first + run <= values.size(); ++first) {
        const auto window = values.subspan(first, run);
        if (std::count_if(window.begin(), window.end(), [peak](double v) { return v > peak; }) >=
            above) {
            peak = medianOf(window);
        }
    }
    return peak;
}

Motion measureMotion(std::span<const tracks::TrackPoint> points, double movingSpeedKmh) {
    Motion motion;
    StepWalk walk(motion, movingSpeedKmh);
    for (const tracks::TrackPoint& point : points) {
        if (point.startsSegment) {
            walk.breakSegment();
        }
        if (point.hasPosition()) {
            walk.add(point);
        }
    }
    // The time of the steps forward: the spans of the segments, unless a time
    // runs backwards somewhere, which would make moving time exceed the span.
    motion.totalTime = std::max(timeSpan(points), motion.movingTime + motion.pauseTime);
    motion.averageSpeedKmh = speedOver(walk.timedDistanceM(), motion.totalTime);
    motion.movingAverageSpeedKmh = speedOver(motion.movingDistanceM, motion.movingTime);
    motion.maxSpeedKmh = heldPeak(walk.stepSpeeds());
    motion.maxRecordedSpeedKmh = recordedPeak(points);
    return motion;
}

}  // namespace tramor::stats
