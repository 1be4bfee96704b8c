/*
 * Counts the total ascent and descent of the altitudes with a hysteresis, and finds their lowest
 * and highest value. measureClimb skips points without an altitude and starts a ClimbCounter at
 * the first altitude. It then feeds the counter each later altitude. The counter keeps the last
 * turning point and the extreme reached since then. It adds a climb or descent to its totals only
 * when the direction turns or the walk finishes.
 */
#include "stats/climb.h"

#include <algorithm>

namespace tramor::stats {

namespace {

// The hysteresis: `anchor` is the last turning point, `extreme` the highest
// (climbing) or lowest (descending) altitude since then.
class ClimbCounter {
  public:
    ClimbCounter(double start, double thresholdM)
        : threshold_(thresholdM), anchor_(start), extreme_(start) {}

    void add(double elevation) {
        switch (direction_) {
            // Level lasts only until the altitude first moves a full threshold from the start. In
            // this state anchor_ and extreme_ are equal, so turn() adds nothing.
            case Direction::Level:
                if (elevation >= anchor_ + threshold_) {
                    turn(Direction::Up, elevation);
                } else if (elevation <= anchor_ - threshold_) {
                    turn(Direction::Down, elevation);
                }
                break;
            // Take threshold 5 and anchor 100. A rise to 110 and then a drop to 104 turns the
            // direction down: close() adds 10 of ascent and makes 110 the anchor.
            case Direction::Up:
                if (elevation > extreme_) {
                    extreme_ = elevation;
                } else if (elevation <= extreme_ - threshold_) {
                    turn(Direction::Down, elevation);
                }
                break;
            case Direction::Down:
                if (elevation < extreme_) {
                    extreme_ = elevation;
                } else if (elevation >= extreme_ + threshold_) {
                    turn(Direction::Up, elevation);
                }
                break;
        }
    }

    // The climb or descent under way counts up to its extreme.
    void finish(Climb& climb) {
        close();
        climb.ascentM = ascent_;
        climb.descentM = descent_;
    }

  private:
    enum class Direction { Level, Up, Down };

    void turn(Direction direction, double elevation) {
        close();
        direction_ = direction;
        extreme_ = elevation;
    }

    // Adds the run from anchor_ to extreme_ to the total of the current direction, then makes
    // extreme_ the new turning point.
    void close() {
        if (direction_ == Direction::Up) {
            ascent_ += extreme_ - anchor_;
        } else if (direction_ == Direction::Down) {
            descent_ += anchor_ - extreme_;
        }
        anchor_ = extreme_;
    }

    double threshold_;
    Direction direction_ = Direction::Level;
    double anchor_;
    double extreme_;
    double ascent_ = 0;
    double descent_ = 0;
};

}  // namespace

Climb measureClimb(std::span<const tracks::TrackPoint> points, double thresholdM) {
    Climb climb;
    std::optional<ClimbCounter> counter;
    for (const tracks::TrackPoint& point : points) {
        if (!point.elevation) {
            continue;
        }
        const double elevation = *point.elevation;
        climb.minElevationM = std::min(climb.minElevationM.value_or(elevation), elevation);
        climb.maxElevationM = std::max(climb.maxElevationM.value_or(elevation), elevation);
        if (counter) {
            counter->add(elevation);
        } else {
            // The first altitude only seeds the counter and is no step.
            counter.emplace(elevation, thresholdM);
        }
    }
    if (counter) {
        counter->finish(climb);
    }
    return climb;
}

}  // namespace tramor::stats
