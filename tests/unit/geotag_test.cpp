/*
 * Tests for geotagging photos from GPS tracks. TrackTimeline gathers the timed, positioned points
 * of several tracks, and locate interpolates a position for a moment or reports a Miss. The
 * photo_time functions turn EXIF texts and settings into a UTC capture time, planGeotags decides
 * each photo's outcome, writeGeotags carries the plans out, and the clock_offset functions derive
 * a camera clock correction. The helpers work in metres north and east of a fixed origin, so
 * positions are checked to within a metre. Photos flow from FakePhotos through readPhotos,
 * planGeotags and writeGeotags; writing also takes the timeline and settings so it can plan a
 * photo again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "files/track_conversion.h"
#include "geotag/clock_offset.h"
#include "geotag/geotag_plan.h"
#include "geotag/photo_time.h"
#include "geotag/track_timeline.h"
#include "support/fake_photos.h"
#include "support/temp_dir.h"

namespace tramor::geotag {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;
using testing_support::FakePhotos;

// Metres per degree on a sphere of the equatorial radius, about 111319.5.
constexpr double kMetresPerDegree = 6378137 * std::numbers::pi / 180;
constexpr double kOriginLatitude = 47;
constexpr double kOriginLongitude = 8;
// With the camera at +2 h, a photo text of 10:00:00 lands exactly on kStart.
const sys_seconds kStart =
    std::chrono::sys_days{std::chrono::year{2026} / 5 / 1} + std::chrono::hours(8);

// A point `north` and `east` metres from the origin, `second` seconds after kStart.
tracks::TrackPoint pointAt(int second, double north, double east,
                           std::optional<double> elevation = std::nullopt) {
    tracks::TrackPoint point;
    point.time = kStart + seconds(second);
    // Flat approximation: north metres map straight to degrees, while east metres are widened by 1
    // / cos 47 degrees because a degree of longitude is shorter there.
    point.latitude = kOriginLatitude + north / kMetresPerDegree;
    point.longitude =
        kOriginLongitude +
        east / (kMetresPerDegree * std::cos(kOriginLatitude * std::numbers::pi / 180));
    point.elevation = elevation;
    return point;
}

// Metres between a placed position and the point `north` and `east` of the origin.
double metresFrom(const GpsPosition& position, double north, double east) {
    const tracks::TrackPoint truth = pointAt(0, north, east);
    // The same scaling in reverse, so that pointAt and metresFrom cancel.
    const double dNorth = (position.latitude - truth.latitude) * kMetresPerDegree;
    const double dEast = (position.longitude - truth.longitude) * kMetresPerDegree *
                         std::cos(kOriginLatitude * std::numbers::pi / 180);
    return std::hypot(dNorth, dEast);
}

// EXIF capture text, optional zone text, and whether a position is already held.
PhotoTags taken(std::optional<std::string> dateTime, std::optional<std::string> offset = {},
                bool hasPosition = false) {
    PhotoTags tags;
    tags.dateTimeOriginal = std::move(dateTime);
    tags.offsetTimeOriginal = std::move(offset);
    tags.hasPosition = hasPosition;
    return tags;
}

// One track: 0 s at the origin, 60 s 600 m north and 300 m east, 120 s
// 600 m north and 900 m east, then a pause of 400 s in the same place.
std::vector<tracks::TrackPoint> knownTrack() {
    // Elevations 400, 430 and 400; the last point has none.
    return {pointAt(0, 0, 0, 400), pointAt(60, 600, 300, 430), pointAt(120, 600, 900, 400),
            pointAt(520, 600, 900)};
}

struct PlacedCase {
    int second;
    double north;
    double east;
    std::optional<double> altitude;
};

TEST(TrackTimeline, PlacesPhotosBetweenTheTwoPointsAroundThem) {
    const TrackTimeline timeline({knownTrack()});
    // At 20 s, a third of the first 60 s step gives 200 north, 100 east and 400 + 30 / 3 = 410 m.
    // At 90 s, half the second step gives 600, 600 and (430 + 400) / 2 = 415. At 230 s the
    // surrounding points are 120 s and 520 s; the nearer is 110 s away, but the later one has no
    // elevation, so there is no altitude.
    const std::vector<PlacedCase> cases = {
        {0, 0, 0, 400},         // the first point itself
        {20, 200, 100, 410},    // a third of the first step
        {45, 450, 225, 422.5},  // three quarters of it
        {60, 600, 300, 430},    // a point inside the track
        {90, 600, 600, 415},    // half of the second step
        {120, 600, 900, 400},   // the point before the pause
        {230, 600, 900, {}},    // in the pause, 110 s from its start: no altitude after it
        {520, 600, 900, {}},    // the last point itself
    };
    for (const PlacedCase& c : cases) {
        SCOPED_TRACE(c.second);
        // The gap is compared with the distance to the nearer of the two surrounding points, as
        // the miss cases show.
        const Placement placement = timeline.locate(kStart + seconds(c.second), seconds(120));
        ASSERT_TRUE(placement.position);
        EXPECT_EQ(placement.miss, Miss::None);
        EXPECT_LT(metresFrom(*placement.position, c.north, c.east), 1.0);
        // The position carries the moment asked for as its time.
        EXPECT_EQ(placement.position->time, kStart + seconds(c.second));
        ASSERT_EQ(placement.position->altitude.has_value(), c.altitude.has_value());
        if (c.altitude) {
            EXPECT_NEAR(*placement.position->altitude, *c.altitude, 0.01);
        }
    }
}

struct MissCase {
    int second;
    int maxGap;
    Miss miss;
    int nearest;
    std::string reason;
};

TEST(TrackTimeline, TellsWhyAMomentIsNotPlaced) {
    std::vector<tracks::TrackPoint> later = {pointAt(1000, 0, 0), pointAt(1060, 100, 0)};
    // knownTrack ends at 520 s; the later track runs from 1000 s to 1060 s.
    const TrackTimeline timeline({knownTrack(), later});
    // At 900 s the nearest point, at 1000 s, is within 120 s, yet the moment is still a miss:
    // interpolation never crosses from one track to the next. At 330 s the surrounding points are
    // 210 s and 190 s away, and the nearer decides. At 50 s they are 50 s and 10 s away, and 10
    // exceeds 5.
    const std::vector<MissCase> cases = {
        {-30, 120, Miss::BeforeTracks, 30,
         "taken before the tracks begin (30 s before the first point)"},
        {1100, 120, Miss::AfterTracks, 40,
         "taken after the tracks end (40 s after the last point)"},
        {900, 120, Miss::BetweenTracks, 100, "taken between two tracks (100 s from the nearest)"},
        {330, 120, Miss::GapTooLong, 190,
         "no track point within 120 s (the nearest is 190 s away)"},
        {250, 120, Miss::GapTooLong, 130,
         "no track point within 120 s (the nearest is 130 s away)"},
        {50, 5, Miss::GapTooLong, 10, "no track point within 5 s (the nearest is 10 s away)"},
    };
    for (const MissCase& c : cases) {
        SCOPED_TRACE(c.second);
        const Placement placement = timeline.locate(kStart + seconds(c.second), seconds(c.maxGap));
        EXPECT_FALSE(placement.position);
        EXPECT_EQ(placement.miss, c.miss);
        EXPECT_EQ(placement.nearest, seconds(c.nearest));
        EXPECT_EQ(missReason(placement, seconds(c.maxGap)), c.reason);
    }
    // Within the gap at either end of the pause.
    EXPECT_TRUE(timeline.locate(kStart + seconds(240), seconds(120)).position);
    EXPECT_TRUE(timeline.locate(kStart + seconds(400), seconds(120)).position);
}

TEST(TrackTimeline, WithoutUsablePointsNothingIsPlaced) {
    // A point without a time, a point at 0, 0 and an empty track all leave nothing behind.
    tracks::TrackPoint timeless = pointAt(0, 0, 0);
    timeless.time.reset();
    tracks::TrackPoint nowhere = pointAt(10, 0, 0);
    nowhere.latitude = 0;
    nowhere.longitude = 0;
    const TrackTimeline timeline({{timeless, nowhere}, {}});
    EXPECT_EQ(timeline.pointCount(), 0u);
    const Placement placement = timeline.locate(kStart, seconds(120));
    EXPECT_EQ(placement.miss, Miss::NoTrackPoints);
    EXPECT_EQ(missReason(placement, seconds(120)),
              "the tracks hold no point with a time and a position");
}

TEST(TrackTimeline, PointsOutOfOrderAndWithoutTimeAreSortedAndLeftOut) {
    std::vector<tracks::TrackPoint> track = knownTrack();
    // Five entries result, four of them timed; sorting restores knownTrack's order, so 20 s still
    // falls in the first step.
    std::swap(track[0], track[2]);
    tracks::TrackPoint timeless = pointAt(0, 5000, 5000);
    timeless.time.reset();
    track.insert(track.begin() + 1, timeless);
    const TrackTimeline timeline({track});
    EXPECT_EQ(timeline.pointCount(), 4u);
    const Placement placement = timeline.locate(kStart + seconds(20), seconds(120));
    ASSERT_TRUE(placement.position);
    EXPECT_LT(metresFrom(*placement.position, 200, 100), 1.0);
}

TEST(TrackTimeline, OverlappingTracksPlaceOnTheOneWithTheNearerPoint) {
    // A second logger that recorded every 10 s over the same minute, 50 m further north.
    std::vector<tracks::TrackPoint> dense;
    for (int second = 0; second <= 60; second += 10) {
        dense.push_back(pointAt(second, 50 + second * 10, second * 5));
    }
    const TrackTimeline timeline({knownTrack(), dense});
    // knownTrack's nearest point is 25 s away and the dense track's is 5 s away. Halfway between
    // the dense points (250, 100) and (350, 150) gives (300, 125).
    const Placement placement = timeline.locate(kStart + seconds(25), seconds(120));
    ASSERT_TRUE(placement.position);
    EXPECT_LT(metresFrom(*placement.position, 300, 125), 1.0);
}

TEST(TrackTimeline, InterpolatesAcrossTheAntimeridian) {
    tracks::TrackPoint west = pointAt(0, 0, 0);
    // The two longitudes are 0.0004 degrees apart the short way, across 180.
    west.longitude = 179.9999;
    tracks::TrackPoint east = pointAt(10, 0, 0);
    east.longitude = -179.9997;
    const TrackTimeline timeline({{west, east}});
    const auto middle = timeline.locate(kStart + seconds(5), seconds(120)).position;
    ASSERT_TRUE(middle);
    // 179.9999 + 0.0002 = 180.0001, which wraps to -179.9999.
    EXPECT_NEAR(middle->longitude, -179.9999, 1e-9);
    const auto quarter = timeline.locate(kStart + seconds(2), seconds(120)).position;
    ASSERT_TRUE(quarter);
    // 2 s of 10 is a fifth of the step: 179.9999 + 0.00008, still west of 180.
    EXPECT_NEAR(quarter->longitude, 179.99998, 1e-9);
}

TEST(TrackPointSink, KeepsEachTrackOfAGpxFileApart) {
    testing_support::TempDir dir;
    // Two trk elements; the second has no ele.
    const std::string gpx = dir.write(
        "two.gpx",
        R"(<?xml version="1.0"?><gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<trk><name>a</name><trkseg>
<trkpt lat="47.0" lon="8.0"><ele>400</ele><time>2026-05-01T08:00:00Z</time></trkpt>
<trkpt lat="47.001" lon="8.002"><ele>420</ele><time>2026-05-01T08:01:40Z</time></trkpt>
</trkseg></trk>
<trk><name>b</name><trkseg>
<trkpt lat="47.01" lon="8.01"><time>2026-05-01T09:00:00Z</time></trkpt>
</trkseg></trk></gpx>)");
    TrackPointSink sink;
    std::vector<std::string> notices;
    ASSERT_EQ(files::readTracksOf(gpx, 0, sink, notices), "");
    // Each trk becomes its own entry in sink.tracks.
    ASSERT_EQ(sink.tracks.size(), 2u);
    EXPECT_EQ(sink.tracks[0].size(), 2u);
    EXPECT_EQ(sink.tracks[1].size(), 1u);
    const TrackTimeline timeline(sink.tracks);
    // 25 s is a quarter of the 100 s step: 47 + 0.001 / 4, 8 + 0.002 / 4 and 400 + 20 / 4.
    const auto position = timeline.locate(kStart + seconds(25), seconds(120)).position;
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->latitude, 47.00025, 1e-9);
    EXPECT_NEAR(position->longitude, 8.0005, 1e-9);
    EXPECT_NEAR(*position->altitude, 405, 1e-9);
}

// A photo taken between two points of a log written five times a second is
// placed by the milliseconds the file gives.
TEST(TrackPointSink, PlacesAPhotoByTheMillisecondsOfTheTrack) {
    testing_support::TempDir dir;
    const std::string gpx = dir.write(
        "fast.gpx",
        R"(<?xml version="1.0"?><gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<trk><trkseg>
<trkpt lat="47.0" lon="8.0"><time>2026-05-01T08:00:00.000Z</time></trkpt>
<trkpt lat="47.001" lon="8.0"><time>2026-05-01T08:00:00.200Z</time></trkpt>
<trkpt lat="47.002" lon="8.0"><time>2026-05-01T08:00:00.400Z</time></trkpt>
</trkseg></trk></gpx>)");
    TrackPointSink sink;
    std::vector<std::string> notices;
    ASSERT_EQ(files::readTracksOf(gpx, 0, sink, notices), "");
    const TrackTimeline timeline(sink.tracks);
    // 250 ms is a quarter of the way from 200 ms to 400 ms: 47.001 + 0.00025.
    const auto position =
        timeline.locate(kStart + std::chrono::milliseconds(250), seconds(120)).position;
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->latitude, 47.00125, 1e-9);
}

TEST(PhotoTime, ReadsTheCameraTextsAndRefusesOthers) {
    using std::chrono::local_days;
    // Parsed as local time, with no zone.
    EXPECT_EQ(parseExifDateTime("2026:05:01 10:20:30"),
              local_days{std::chrono::year{2026} / 5 / 1} + std::chrono::hours(10) +
                  std::chrono::minutes(20) + seconds(30));
    // Refused: empty and blank texts, an all-zero date, a day the month lacks, dash or T
    // separators, hour 24, a one-digit second, and a sign inside a number.
    for (const char* bad : {"", "    :  :     :  :  ", "0000:00:00 00:00:00", "2026:02:30 10:00:00",
                            "2026-05-01 10:20:30", "2026:05:01 24:00:00", "2026:05:01 10:20:3",
                            "2026:05:01T10:20:30", "2026:05:+1 10:20:30"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseExifDateTime(bad));
    }
    EXPECT_EQ(parseExifOffset("+02:00"), seconds(7200));
    // -(3 * 3600 + 30 * 60) = -12600 s.
    EXPECT_EQ(parseExifOffset("-03:30"), seconds(-12600));
    EXPECT_EQ(parseExifOffset("+00:00"), seconds(0));
    // Refused: a missing sign, Z, a one-digit hour, missing minutes, minute 60, +15:00 and a
    // non-digit.
    for (const char* bad : {"", "Z", "+2:00", "+02", "02:00", "+02:60", "+15:00", "+0a:00"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseExifOffset(bad));
    }
}

struct CaptureCase {
    std::optional<std::string> dateTime;
    std::optional<std::string> offset;
    // Hours ahead of UTC for the camera's zone.
    std::optional<int> cameraZoneHours;
    int cameraOffset;
    std::optional<int> utc;  // seconds after kStart, or none
    std::string reason;
};

TEST(PhotoTime, CaptureTimeTakesThePhotosZoneOrTheCamerasAndTheCorrection) {
    // utc = local - zone + cameraOffset. 10:00:00 at -03:30 is 13:30 UTC, 19800 s after kStart,
    // and 10:00:00 at +2 with -75 s gives -75. The photo's own zone wins when readable; "bad"
    // falls back to the camera's +1, giving 09:00, which is 3600 s.
    const std::vector<CaptureCase> cases = {
        {"2026:05:01 10:00:00", "+02:00", 5, 0, 0, ""},       // the photo's own zone wins
        {"2026:05:01 10:00:00", {}, 2, 0, 0, ""},             // the camera's zone
        {"2026:05:01 03:00:00", {}, -5, 0, 0, ""},            // west of UTC
        {"2026:05:01 10:00:00", "-03:30", {}, 0, 19800, ""},  // half hours
        {"2026:05:01 10:00:00", "bad", 1, 0, 3600, ""},       // an unreadable zone is none
        {"2026:05:01 10:00:00", {}, 2, -75, -75, ""},         // the camera clock was fast
        {"2026:05:01 10:00:00", {}, 2, 3600, 3600, ""},
        {"2026:05:01 10:00:00",
         {},
         {},
         0,
         {},
         "no time zone: the photo holds none and none is given for the camera"},
        {{}, {}, 2, 0, {}, "no capture time (DateTimeOriginal)"},
        {"    :  :     :  :  ",
         {},
         2,
         0,
         {},
         "the capture time \"    :  :     :  :  \" is no date and time"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.dateTime.value_or("-") + " " + c.offset.value_or("-"));
        GeotagSettings settings;
        if (c.cameraZoneHours) {
            settings.cameraZone = std::chrono::hours(*c.cameraZoneHours);
        }
        settings.cameraOffset = seconds(c.cameraOffset);
        // Either a time with an empty reason or no time with a reason.
        const CaptureTime capture = captureTime(taken(c.dateTime, c.offset), settings);
        EXPECT_EQ(capture.reason, c.reason);
        ASSERT_EQ(capture.utc.has_value(), c.utc.has_value());
        if (c.utc) {
            EXPECT_EQ(*capture.utc, kStart + seconds(*c.utc));
        }
    }
}

TEST(GeotagPlan, PlacesSkipsAndWritesOnlyThePlacedPhotos) {
    FakePhotos photos;
    // The sidecarOnly text opens the skip reason.
    PhotoTags raw = taken("2026:05:01 10:00:20");
    raw.sidecarOnly = "a NEF file is never written into";
    // At +2, on.jpg falls at 20 s, tagged.jpg at 90 s, late.jpg at 7200 s (6680 s past the last
    // point at 520 s) and fails.jpg at 60 s.
    photos.photos = {
        {"on.jpg", taken("2026:05:01 10:00:20")},
        {"tagged.jpg", taken("2026:05:01 10:01:30", {}, true)},
        {"late.jpg", taken("2026:05:01 12:00:00")},
        {"fails.jpg", taken("2026:05:01 10:01:00")},
        {"raw.nef", raw},
    };
    photos.failing = "fails.jpg";
    const TrackTimeline timeline({knownTrack()});
    GeotagSettings settings;
    settings.cameraZone = std::chrono::hours(2);
    // missing.jpg is not among the photos, yet it still gets a plan, so the plans line up with the
    // names.
    std::vector<Photo> read = readPhotos(
        {"on.jpg", "tagged.jpg", "late.jpg", "missing.jpg", "fails.jpg", "raw.nef"}, photos);

    std::vector<PhotoPlan> plans = planGeotags(read, timeline, settings);
    ASSERT_EQ(plans.size(), 6u);
    EXPECT_EQ(plans[0].outcome, Outcome::Placed);
    EXPECT_LT(metresFrom(*plans[0].position, 200, 100), 1.0);
    EXPECT_EQ(plans[1].outcome, Outcome::Skipped);
    EXPECT_EQ(plans[1].reason, "has a position already");
    EXPECT_EQ(plans[2].outcome, Outcome::Skipped);
    EXPECT_EQ(plans[2].reason, "taken after the tracks end (6680 s after the last point)");
    EXPECT_EQ(plans[3].outcome, Outcome::Unreadable);
    EXPECT_EQ(plans[3].reason, "missing.jpg: no such photo");
    // fails.jpg is placed; its failure shows only when writing.
    EXPECT_EQ(plans[4].outcome, Outcome::Placed);
    EXPECT_EQ(plans[5].outcome, Outcome::Skipped);
    EXPECT_EQ(plans[5].reason, "a NEF file is never written into; a sidecar can take its position");

    // Only on.jpg is written, and one backup is counted. The 1 matches the one failed write, whose
    // error is kept on its plan; the next test writes two photos and gets 0.
    EXPECT_EQ(writeGeotags(plans, read, {timeline, settings}, photos, true), 1);
    EXPECT_EQ(photos.written.size(), 1u);
    EXPECT_TRUE(photos.written.contains("on.jpg"));
    EXPECT_EQ(photos.backups, 1);
    EXPECT_EQ(plans[4].writeError, "fails.jpg: cannot be written");

    // overwrite lets tagged.jpg be placed at 90 s, (600, 600), and PhotoOrSidecar lets the NEF
    // file be placed.
    settings.overwrite = true;
    settings.destination = Destination::PhotoOrSidecar;
    plans = planGeotags(read, timeline, settings);
    EXPECT_EQ(plans[1].outcome, Outcome::Placed);
    EXPECT_LT(metresFrom(*plans[1].position, 600, 600), 1.0);
    EXPECT_EQ(plans[5].outcome, Outcome::Placed);
}

TEST(GeotagPlan, APhotoChangedBetweenItsPlanAndItsWritingIsPlacedAgain) {
    FakePhotos photos;
    photos.photos = {{"moved.jpg", taken("2026:05:01 10:00:20")},
                     {"tagged.jpg", taken("2026:05:01 10:00:20")},
                     {"kept.jpg", taken("2026:05:01 10:00:20")}};
    const TrackTimeline timeline({knownTrack()});
    GeotagSettings settings;
    settings.cameraZone = std::chrono::hours(2);
    std::vector<Photo> read = readPhotos({"moved.jpg", "tagged.jpg", "kept.jpg"}, photos);
    std::vector<PhotoPlan> plans = planGeotags(read, timeline, settings);

    // Hours later: one photo replaced by a later one, another given a position elsewhere.
    photos.replace("moved.jpg", taken("2026:05:01 10:01:30"));
    photos.replace("tagged.jpg", taken("2026:05:01 10:00:20", {}, true));
    // The two changed photos are planned again with the timeline and settings passed in: moved.jpg
    // is written at (600, 600) and tagged.jpg is skipped, while kept.jpg keeps its first plan.
    EXPECT_EQ(writeGeotags(plans, read, {timeline, settings}, photos, false), 0);

    EXPECT_TRUE(plans[0].replanned);
    EXPECT_TRUE(plans[0].written);
    ASSERT_TRUE(photos.written["moved.jpg"]);
    EXPECT_LT(metresFrom(*photos.written["moved.jpg"], 600, 600), 1.0);
    EXPECT_TRUE(plans[1].replanned);
    EXPECT_EQ(plans[1].outcome, Outcome::Skipped);
    EXPECT_EQ(plans[1].reason, "has a position already");
    EXPECT_FALSE(photos.written.contains("tagged.jpg"));
    EXPECT_FALSE(plans[2].replanned);
    EXPECT_TRUE(photos.written.contains("kept.jpg"));
}

TEST(GeotagPlan, RemovingTakesThePositionOffOnlyPhotosThatHoldOne) {
    FakePhotos photos;
    photos.photos = {{"tagged.jpg", taken("2026:05:01 10:00:20", {}, true)},
                     {"bare.jpg", taken("2026:05:01 10:00:20")}};
    std::vector<Photo> read = readPhotos({"tagged.jpg", "bare.jpg"}, photos);
    // tagged.jpg gets an empty position written; bare.jpg holds none, so nothing is written for
    // it.
    EXPECT_EQ(removeGeotag(read[0], photos, false), "");
    EXPECT_EQ(removeGeotag(read[1], photos, false), "");
    ASSERT_TRUE(photos.written.contains("tagged.jpg"));
    EXPECT_FALSE(photos.written["tagged.jpg"].has_value());
    EXPECT_FALSE(photos.written.contains("bare.jpg"));
}

TEST(GeotagPlan, ACameraOffsetMovesThePhotosAlongTheTrack) {
    FakePhotos photos;
    photos.photos = {{"a.jpg", taken("2026:05:01 08:01:30", "+00:00")}};
    const TrackTimeline timeline({knownTrack()});
    const std::vector<Photo> read = readPhotos({"a.jpg"}, photos);
    GeotagSettings settings;
    settings.cameraOffset = seconds(-70);  // 08:00:20 on the logger's clock
    const std::vector<PhotoPlan> plans = planGeotags(read, timeline, settings);
    ASSERT_EQ(plans[0].outcome, Outcome::Placed);
    // The corrected time, 90 - 70 = 20 s, sets both the plan's time and the position.
    EXPECT_EQ(plans[0].time, kStart + seconds(20));
    EXPECT_LT(metresFrom(*plans[0].position, 200, 100), 1.0);
}

TEST(ClockOffset, APhotoOfTheLoggersClockGivesTheCorrection) {
    GeotagSettings settings;
    settings.cameraZone = std::chrono::hours(2);
    settings.cameraOffset = seconds(999);  // the correction so far does not count
    const PhotoTags clock = taken("2026:05:01 10:00:00");
    // The photo shows kStart; if the logger's clock read kStart + 30 s, the correction is +30 s,
    // found without the existing cameraOffset.
    EXPECT_EQ(offsetFromLoggerClock(clock, kStart + seconds(30), settings).offset, seconds(30));
    EXPECT_EQ(offsetFromLoggerClock(clock, kStart - seconds(75), settings).offset, seconds(-75));
    // Empty tags give the same reason captureTime gives.
    const ClockOffset none = offsetFromLoggerClock({}, kStart, settings);
    EXPECT_FALSE(none.offset);
    EXPECT_EQ(none.reason, "no capture time (DateTimeOriginal)");
}

TEST(ClockOffset, APlaceOnTheMapGivesTheCorrectionThatPutsThePhotoThere) {
    const TrackTimeline timeline({knownTrack()});
    GeotagSettings settings;
    settings.cameraZone = std::chrono::hours(2);
    const PhotoTags photo = taken("2026:05:01 10:00:40");
    // Picked 15 m from the point of 60 s.
    const tracks::TrackPoint picked = pointAt(0, 610, 311);
    // The photo falls at 40 s; the picked place lies about 15 m (sqrt(10² + 11²)) from the 60 s
    // point, so +20 s moves the photo there.
    const ClockOffset found =
        offsetFromPlace(photo, timeline, picked.latitude, picked.longitude, settings);
    ASSERT_EQ(found.offset, seconds(20));

    settings.cameraOffset = *found.offset;
    // With the found offset, the photo lands on the 60 s point.
    const std::vector<PhotoPlan> plans =
        planGeotags({{"a.jpg", {{}, photo, {}}}}, timeline, settings);
    ASSERT_TRUE(plans[0].position);
    EXPECT_LT(metresFrom(*plans[0].position, 600, 300), 1.0);

    // Where the track stood still, the start of the pause.
    const tracks::TrackPoint paused = pointAt(0, 600, 900);
    // The track holds (600, 900) from 120 s to 520 s; the offset picks the start, 120 - 40 = 80 s.
    EXPECT_EQ(offsetFromPlace(photo, timeline, paused.latitude, paused.longitude, settings).offset,
              seconds(80));
    // An empty timeline gives no offset and the NoTrackPoints reason.
    const ClockOffset none = offsetFromPlace(
        photo, TrackTimeline(std::vector<std::vector<tracks::TrackPoint>>{}), 47, 8, settings);
    EXPECT_FALSE(none.offset);
    EXPECT_EQ(none.reason, "the tracks hold no point with a time and a position");
}

}  // namespace
}  // namespace tramor::geotag
