// The Statistics box's presenter: the figures of a track of known figures as
// texts in both unit systems and with the user's decimal separator, the rows
// a track has nothing for, and the maximum heart rate kept in the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/doubles/fake_host.h"
#include "pages/stats_presenter.h"
#include "support/stats_track.h"

namespace tramor::pages {
namespace {

using testing_support::walk;

// Ten minutes north, 100 m a minute, climbing 10 m a minute at a heart rate
// of 150; then a five-minute stop at 100. The time from a point to the next
// counts in the zone of the first: the step into the stop is one more minute
// at 150. The average heart rate is that of the points.
std::vector<tracks::TrackPoint> knownTrack() {
    std::vector<tracks::TrackPoint> track;
    walk(track, 10, 100, 60);
    for (std::size_t i = 0; i < track.size(); ++i) {
        track[i].elevation = 400 + 10.0 * static_cast<double>(i);
        track[i].heartRate = 150;
    }
    const tracks::TrackPoint last = track.back();
    for (int minute = 1; minute <= 5; ++minute) {
        tracks::TrackPoint standing = last;
        standing.time = *last.time + std::chrono::minutes(minute);
        standing.heartRate = 100;
        track.push_back(standing);
    }
    return track;
}

std::vector<std::string> values(const StatsPresenter& presenter) {
    std::vector<std::string> shown;
    for (int figure = kDistance; figure <= kZone1 + 4; ++figure) {
        shown.push_back(presenter.value(figure));
    }
    return shown;
}

TEST(StatsPresenter, ShowsTheFiguresInTheUnitsAndWithTheSeparatorChosen) {
    FakeHost host;
    host.shown = {knownTrack(), 1};
    StatsPresenter presenter(host);
    EXPECT_EQ(presenter.value(kDistance), "-") << "no figures before the first refresh";
    presenter.refresh();
    EXPECT_EQ(
        values(presenter),
        (std::vector<std::string>{"1.000 km", "0:15:0", "0:10:0", "0:5:0", "4.0 km/h", "6.0 km/h",
                                  "6.0 km/h", "100 m", "0 m", "400 to 500 m", "100 to 150 bpm",
                                  "134 bpm", "0:4:0", "0:0:0", "0:11:0", "0:0:0", "0:0:0"}));
    EXPECT_EQ(presenter.name(kZone1 + 2), "Zone 3 (133-152)");
    EXPECT_EQ(presenter.name(kZone1 + 4), "Zone 5 (171+)");

    host.imperial = true;
    host.separator = ",";
    presenter.refresh();
    EXPECT_EQ(presenter.value(kDistance), "0,621 mi");
    EXPECT_EQ(presenter.value(kAverageSpeed), "2,5 mph");
    EXPECT_EQ(presenter.value(kAltitude), "1312 to 1640 ft");
}

TEST(StatsPresenter, RowsATrackHasNothingForAreHiddenOrSayNothing) {
    FakeHost host;
    StatsPresenter presenter(host);
    for (const StatsFigure hidden : {kSegments, kCadence, kPower, kTemperature}) {
        EXPECT_FALSE(presenter.shown(hidden)) << StatsPresenter::key(hidden);
    }
    std::vector<tracks::TrackPoint> bare;
    walk(bare, 2, 50, 30);
    bare[1].cadence = 80;
    bare[2].cadence = 90;
    host.shown = {bare, 3};
    presenter.refresh();
    EXPECT_TRUE(presenter.shown(kSegments));
    EXPECT_EQ(presenter.value(kSegments), "3");
    EXPECT_TRUE(presenter.shown(kCadence));
    EXPECT_EQ(presenter.value(kCadence), "85 / 90 rpm");
    EXPECT_FALSE(presenter.shown(kPower));
    for (const StatsFigure none : {kAltitude, kHeartRate, kAverageHeartRate, kZone1}) {
        EXPECT_EQ(presenter.value(none), "-") << StatsPresenter::key(none);
        EXPECT_TRUE(presenter.shown(none));
    }
    EXPECT_TRUE(StatsPresenter::hint(kDistance).starts_with("The full distance"));
    EXPECT_TRUE(StatsPresenter::hint(kAscent).empty());
    EXPECT_EQ(StatsPresenter::key(kZone1 + 1), "Zone 2");
}

TEST(StatsPresenter, TheMaximumHeartRateIsKeptAndOnlyASensibleOneIsTaken) {
    struct Case {
        const char* kept;
        int taken;
    };
    for (const Case& c :
         {Case{"", 190}, Case{"160", 160}, Case{"99", 190}, Case{"251", 190}, Case{"fast", 190}}) {
        SCOPED_TRACE(c.kept);
        FakeHost host;
        host.memorySettings.write("MaxHeartRate", c.kept);
        EXPECT_EQ(StatsPresenter(host).maxHeartRate(), c.taken);
    }
    FakeHost host;
    host.shown = {knownTrack(), 1};
    StatsPresenter presenter(host);
    presenter.setMaxHeartRate(160);
    EXPECT_EQ(host.memorySettings.read("MaxHeartRate"), "160");
    presenter.refresh();
    EXPECT_EQ(presenter.name(kZone1), "Zone 1 (80-96)");
    EXPECT_EQ(presenter.value(kZone1 + 4), "0:11:0");
    EXPECT_EQ(presenter.value(kZone1 + 1), "0:4:0");
}

}  // namespace
}  // namespace tramor::pages
