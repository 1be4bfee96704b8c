#pragma once

#include <array>
#include <string>

#include "pages/track_host.h"
#include "stats/heart_rate.h"

namespace tramor::pages {

// The figures of the "Statistics" box, in the order the box lists them.
enum StatsFigure {
    kSegments,
    kDistance,
    kTotalTime,
    kMovingTime,
    kPauses,
    kAverageSpeed,
    kMovingAverage,
    kMaximumSpeed,
    kAscent,
    kDescent,
    kAltitude,
    kHeartRate,
    kAverageHeartRate,
    kZone1,
    kCadence = kZone1 + static_cast<int>(stats::kHeartRateZones),
    kPower,
    kTemperature,
    kStatsFigureCount
};

// The captions of the box's own controls.
namespace stats_captions {
inline constexpr const char* kTitle = "Statistics";
inline constexpr const char* kMaxHeartRate = "Max heart rate";
inline constexpr const char* kBeatsSuffix = " bpm";
}  // namespace stats_captions

// The "Statistics" box of the Track page without its widgets: the figures of
// the track the point grid shows, in the units chosen on the Data page, with
// the user's decimal separator. The maximum heart rate that the zones are
// parts of is a setting.
class StatsPresenter {
  public:
    static constexpr int kLowestMaxHeartRate = 100;
    static constexpr int kHighestMaxHeartRate = 250;

    explicit StatsPresenter(TrackHost& host);

    // Works the figures out again from the shown track.
    void refresh();
    // The name beside a figure (the zones name their heart rates), its text,
    // and whether the track has anything for it.
    const std::string& name(int figure) const { return names_[index(figure)]; }
    const std::string& value(int figure) const { return values_[index(figure)]; }
    bool shown(int figure) const { return shown_[index(figure)]; }
    // The figure's name that never changes, for finding its widget.
    static std::string key(int figure);
    // What a figure means, where its name does not say all; empty otherwise.
    static std::string hint(int figure);

    int maxHeartRate() const { return static_cast<int>(zones_.maxHeartRate); }
    // Keeps the maximum heart rate in the settings; refresh() shows its zones.
    void setMaxHeartRate(int beatsPerMinute);

  private:
    static std::size_t index(int figure) { return static_cast<std::size_t>(figure); }

    TrackHost& host_;
    stats::HeartRateZones zones_;
    std::array<std::string, kStatsFigureCount> names_;
    std::array<std::string, kStatsFigureCount> values_;
    std::array<bool, kStatsFigureCount> shown_{};
};

}  // namespace tramor::pages
