// The points of tracks opened from a file, kept as the file gave them beside
// the store's rounded rows: one for each store row, segment by segment, and
// in step with the store when tracks are opened, downloaded, deleted or cleared.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "files/file_point_tracks.h"
#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/kml.h"
#include "files/xml_files.h"
#include "library/library.h"
#include "main_form_pages.h"
#include "support/collecting_sink.h"
#include "support/temp_dir.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::files {
namespace {

using testing_support::CollectingSink;

std::string devicesFile(const std::string& name) {
    // The corpus file name is joined onto the folder given by TRAMOR_DEVICES_DIR.
    return std::string(TRAMOR_DEVICES_DIR) + "/" + name;
}

// The columns of the corpus manifest, counted by an independent reader:
// file | tracks | segments | points | ... | cadence | power | temperature | ...
std::vector<std::string> manifestColumns(const std::string& file) {
    std::ifstream manifest(devicesFile("manifest.txt"));
    // Each line is split on '|' and each field is trimmed of spaces, so "a.gpx | 1 | 2" gives
    // {"a.gpx", "1", "2"}. The columns of the first line whose first column is `file` are
    // returned, or none if no line matches.
    for (std::string line; std::getline(manifest, line);) {
        std::vector<std::string> columns;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '|');) {
            const auto first = field.find_first_not_of(' ');
            columns.push_back(first == std::string::npos
                                  ? ""
                                  : field.substr(first, field.find_last_not_of(' ') - first + 1));
        }
        if (!columns.empty() && columns[0] == file) {
            return columns;
        }
    }
    return {};
}

ReadStatus readInto(const std::string& path, TrackSink& sink) {
    // The reader is chosen by the path: KML when isKmlPath says so, GPX otherwise.
    return isKmlPath(path) ? readTrackKml(path, sink) : readTrackGpx(path, sink);
}

bool samePoint(const tracks::TrackPoint& a, const tracks::TrackPoint& b) {
    // Doubles are compared with ==, so a kept point must equal the file's reading exactly, with no
    // rounding.
    return a.time == b.time && a.latitude == b.latitude && a.longitude == b.longitude &&
           a.elevation == b.elevation && a.speedKmh == b.speedKmh && a.heartRate == b.heartRate &&
           a.cadence == b.cadence && a.power == b.power && a.temperature == b.temperature &&
           a.startsSegment == b.startsSegment;
}

std::size_t countOf(std::span<const tracks::TrackPoint> points,
                    std::optional<double> tracks::TrackPoint::*channel) {
    // `channel` points to a member holding an optional double, and each point where it has a value
    // is counted.
    return static_cast<std::size_t>(
        std::count_if(points.begin(), points.end(),
                      [channel](const tracks::TrackPoint& p) { return (p.*channel).has_value(); }));
}

struct Opened {
    TrackSet set;
    FilePointTracks kept;
};

Opened open(const std::string& path) {
    Opened opened;
    TrackSetSink store(opened.set, 0);
    // The keeper wraps the store's sink: the store receives the points as rows, while the keeper
    // holds the file's own values, which take() then hands over.
    FilePointKeeper keeper(opened.set, store);
    EXPECT_TRUE(readInto(path, keeper).ok()) << path;
    opened.kept = keeper.take();
    return opened;
}

int rowsOf(const TrackSet& set, int track) {
    return set.infos[static_cast<std::size_t>(track)].pointCount;
}

// Every point of the file is kept unrounded, one for each row of its store
// track; the segments of a file's track, each a track of the store, make up
// the whole track again, which counts as the manifest's reader counts it.
TEST(FilePointTracksTest, EachStoreRowKeepsItsPointAsTheFileGaveIt) {
    for (const char* file : {"hand/hike-two-segments.gpx", "hand/watch-run-pauses.kml",
                             "gpxpy/korita-zbevnica.gpx", "gpxpy/Mojstrovka.gpx"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> counted = manifestColumns(file);
        ASSERT_GE(counted.size(), 12u);
        const Opened opened = open(devicesFile(file));
        CollectingSink reader;
        ASSERT_TRUE(readInto(devicesFile(file), reader).ok());

        // fileTrack and atPoint track which of the file's tracks the current store track belongs
        // to and at which point of it that store track begins.
        std::size_t fileTrack = 0;
        std::size_t atPoint = 0;
        std::size_t points = 0;
        std::size_t cadence = 0;
        std::size_t temperature = 0;
        for (int track = 0; track < opened.set.trackCount; ++track) {
            const auto segment = opened.kept.segmentPoints(track, rowsOf(opened.set, track));
            ASSERT_EQ(segment.size(), static_cast<std::size_t>(rowsOf(opened.set, track)));
            // Once the earlier segments have used up the file track's points, the next store track
            // begins the next file track. With segments of 5 and 3, track 1 starts at atPoint 5,
            // and after it atPoint reaches 8 and moves on to the next file track.
            if (atPoint == reader.tracks.at(fileTrack).points.size()) {
                ++fileTrack;
                atPoint = 0;
            }
            const std::vector<tracks::TrackPoint>& read = reader.tracks.at(fileTrack).points;
            // Asked through any of its segments, wholeTrackPoints gives the whole file track.
            const auto whole = opened.kept.wholeTrackPoints(track, rowsOf(opened.set, track));
            ASSERT_EQ(whole.size(), read.size());
            EXPECT_TRUE(std::equal(whole.begin(), whole.end(), read.begin(), samePoint));
            EXPECT_TRUE(
                std::equal(segment.begin(), segment.end(), read.begin() + atPoint, samePoint));
            // A segment's first point starts a segment only when it is not the first point of its
            // file track.
            EXPECT_EQ(segment.front().startsSegment, atPoint != 0);
            atPoint += segment.size();
            points += segment.size();
            cadence += countOf(segment, &tracks::TrackPoint::cadence);
            temperature += countOf(segment, &tracks::TrackPoint::temperature);
        }
        // Every track the reader found was reached.
        EXPECT_EQ(fileTrack + 1, reader.tracks.size());
        EXPECT_EQ(std::to_string(points), counted[3]);
        // The manifest's segment column must equal the store's track count, since each segment
        // becomes one store track.
        EXPECT_EQ(std::to_string(opened.set.trackCount), counted[2]) << "one store track a segment";
        EXPECT_EQ(std::to_string(cadence), counted[8]);
        EXPECT_EQ(std::to_string(temperature), counted[10]);
    }
}

TEST(FilePointTracksTest, OnlyThePointsTheStoreTookAreKept) {
    TrackSet set;
    TrackSetSink store(set, 0);
    FilePointKeeper keeper(set, store);
    tracks::TrackPoint point;
    point.latitude = 47.123456789;
    point.cadence = 80;
    // One track more than the store can hold. The first track takes all but 100 of the store's
    // rows, and each track after it has 2 points.
    for (std::size_t track = 0; track < tracks::kMaxTracks + 1; ++track) {
        keeper.beginTrack("T");
        const int count = track == 0 ? tracks::kTrackStoreRows - 100 : 2;
        for (int i = 0; i < count; ++i) {
            keeper.point(point);
        }
        keeper.endTrack();
    }
    const FilePointTracks kept = keeper.take();
    // The store is full to exactly its row limit.
    ASSERT_EQ(set.rows.size(), static_cast<std::size_t>(tracks::kTrackStoreRows));
    std::size_t total = 0;
    for (int track = 0; track < set.trackCount; ++track) {
        total += kept.segmentPoints(track, rowsOf(set, track)).size();
    }
    // Only points that got a store row are kept: one for each row.
    EXPECT_EQ(total, set.rows.size());
    // The index just past the last store track belongs to a track that was left out.
    EXPECT_EQ(kept.segmentPoints(set.trackCount, 2).size(), 0u) << "a track left out keeps none";
    // Nine decimals survive in the kept point, which is the file's value and not the store's
    // rounded row.
    EXPECT_EQ(kept.segmentPoints(0, rowsOf(set, 0)).front().latitude, 47.123456789);
}

TEST(FilePointTracksTest, ATrackThatIsNotAsTheStoreHoldsItHasNoPoints) {
    Opened opened = open(devicesFile("hand/hike-two-segments.gpx"));
    ASSERT_EQ(opened.set.trackCount, 2);
    const int first = rowsOf(opened.set, 0);
    const int second = rowsOf(opened.set, 1);
    // A row count that differs from the store's, an index past the end, or -1 all give no points.
    EXPECT_TRUE(opened.kept.segmentPoints(0, first - 1).empty());
    EXPECT_TRUE(opened.kept.wholeTrackPoints(0, first + 1).empty());
    EXPECT_TRUE(opened.kept.segmentPoints(2, 0).empty());
    EXPECT_TRUE(opened.kept.segmentPoints(-1, 0).empty());
    // Track 1 is the second segment of a file track that has two segments.
    EXPECT_EQ(opened.kept.segmentCount(1), 2);

    // The first segment deleted: the second is all that is left of its track.
    opened.kept.forgetTrack(0);
    // After forgetTrack(0), the tracks after it move down by one, so index 1 is now past the end.
    EXPECT_TRUE(opened.kept.segmentPoints(1, second).empty());
    const auto left = opened.kept.wholeTrackPoints(0, second);
    ASSERT_EQ(left.size(), static_cast<std::size_t>(second));
    EXPECT_TRUE(left.front().startsSegment);
    // The whole track is the same memory as its only segment; no copy is made.
    EXPECT_EQ(left.data(), opened.kept.segmentPoints(0, second).data());
    EXPECT_EQ(opened.kept.segmentCount(0), 1);
}

// The window hands the points of an opened file to its model and keeps it in
// step: a deleted track takes its points along, tracks from the device and
// Clear All leave none, and a failed open leaves those held.
TEST(FilePointTracksTest, TheWindowKeepsThePointsInStepWithItsStore) {
    testing::FormHarness harness;
    TfmMain& fm = harness.fm;
    // The number of rows the window's workspace holds for a track.
    const auto heldRows = [&fm](int track) { return fm.trackWorkspace.rowsOfTrack(track).count; };
    fm.openTracksFrom(devicesFile("hand/hike-two-segments.gpx"));
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2);
    const int second = heldRows(1);
    // The whole file track is the sum of both segments' rows.
    EXPECT_EQ(fm.fileTrackPoints.wholeTrackPoints(1, second).size(),
              static_cast<std::size_t>(heldRows(0) + second));

    fm.openTracksFrom(devicesFile("no-such-file.gpx"));
    // A file that cannot be opened leaves the points already held untouched.
    EXPECT_EQ(fm.fileTrackPoints.segmentPoints(1, second).size(), static_cast<std::size_t>(second));

    fm.gridTrackName.setRow(1);
    fm.menuDeleteClick();
    ASSERT_EQ(fm.trackWorkspace.trackCount, 1);
    // The one track left has the other segment's row count and is now a file track with a single
    // segment.
    EXPECT_EQ(fm.fileTrackPoints.segmentPoints(0, heldRows(0)).size(),
              static_cast<std::size_t>(second));
    EXPECT_EQ(fm.fileTrackPoints.segmentCount(0), 1);

    fm.ClearAll1Click();
    EXPECT_TRUE(fm.fileTrackPoints.empty());

    fm.openTracksFrom(devicesFile("hand/watch-run-pauses.kml"));
    EXPECT_FALSE(fm.fileTrackPoints.empty());
    // Tracks loaded as if from the device replace the store, and the file points go with them.
    testing_support::loadGeneratedTracks(fm, {30});
    ASSERT_EQ(fm.trackWorkspace.trackCount, 1);
    EXPECT_TRUE(fm.fileTrackPoints.empty()) << "the device's tracks have only the store's rows";
}

// A ride logged five times a second with power, cadence and temperature, in
// two segments: what the store's rows cannot keep.
constexpr const char* kFastRide = R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1"
 xmlns:gpxtpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v2">
 <trk><name>Sprints</name>
  <trkseg>
   <trkpt lat="47.000001" lon="8.000001"><ele>400.25</ele><time>2024-06-01T12:00:00.000Z</time>
    <extensions><power>310</power><gpxtpx:TrackPointExtension><gpxtpx:atemp>21.5</gpxtpx:atemp><gpxtpx:hr>140</gpxtpx:hr><gpxtpx:cad>95</gpxtpx:cad></gpxtpx:TrackPointExtension></extensions></trkpt>
   <trkpt lat="47.000031" lon="8.000001"><time>2024-06-01T12:00:00.200Z</time>
    <extensions><power>320</power><gpxtpx:TrackPointExtension><gpxtpx:cad>96</gpxtpx:cad></gpxtpx:TrackPointExtension></extensions></trkpt>
   <trkpt lat="47.000061" lon="8.000001"><time>2024-06-01T12:00:00.400Z</time></trkpt>
  </trkseg>
  <trkseg>
   <trkpt lat="47.001" lon="8.001"><time>2024-06-01T12:05:00.600Z</time>
    <extensions><power>250</power></extensions></trkpt>
   <trkpt lat="47.00103" lon="8.001"><time>2024-06-01T12:05:00.800Z</time></trkpt>
  </trkseg>
 </trk>
</gpx>
)";

// Saving the held tracks and adding them to the library hand over the points
// the file gave, milliseconds and every channel, and the segments of one
// track of the file go as that one track again.
TEST(FilePointTracksTest, SavingAndKeepingTheHeldTracksHandOverTheFilesPointsWhole) {
    const testing_support::TempDir dir;
    const std::string ride = dir.write("sprints.gpx", kFastRide);
    CollectingSink original;
    ASSERT_TRUE(readTrackGpx(ride, original).ok());
    ASSERT_EQ(original.tracks.size(), 1u);
    const std::vector<tracks::TrackPoint>& points = original.tracks[0].points;

    testing::FormHarness harness;
    TfmMain& fm = harness.fm;
    fm.openTracksFrom(ride);
    // The two segments of the one file track become two store tracks.
    ASSERT_EQ(fm.trackWorkspace.trackCount, 2) << "a segment is a track of the store";
    CollectingSink handed;
    // Handing over the held tracks joins the segments again into the single track "Sprints", whose
    // points equal the file's, down to the milliseconds and every channel.
    ASSERT_EQ(writeHeldTracks(fm.trackWorkspace, fm.gridTrackName, fm.process.decimalSeparator,
                              fm.process.timeZoneHours, fm.fileTrackPoints, handed),
              "");
    ASSERT_EQ(handed.tracks.size(), 1u);
    EXPECT_EQ(handed.tracks[0].name, "Sprints");
    ASSERT_EQ(handed.tracks[0].points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_TRUE(samePoint(handed.tracks[0].points[i], points[i])) << "point " << i;
    }

    const std::string saved = dir.file("saved.gpx");
    // The harness's save dialog answers with this path when the save asks for a name.
    harness.dialogs.saveNames.push_back(saved);
    fm.btnSaveTrackFileClick();
    CollectingSink reread;
    ASSERT_TRUE(readTrackGpx(saved, reread).ok());
    ASSERT_EQ(reread.tracks.size(), 1u);
    ASSERT_EQ(reread.tracks[0].points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_TRUE(samePoint(reread.tracks[0].points[i], points[i])) << "saved point " << i;
    }

    library::Opened opened = library::Library::open(dir.file("rides.db"));
    ASSERT_EQ(opened.error, "");
    const MainFormHost host(fm);
    const library::ImportResult kept =
        opened.library->import(library::TrackSource{"test"},
                               [&host](TrackSink& sink) { return host.writeHeldTracks(sink); });
    ASSERT_EQ(kept.error, "");
    ASSERT_EQ(kept.added, 1);
    const auto stored = opened.library->track(opened.library->list({}).value.at(0).id);
    ASSERT_TRUE(stored.ok()) << stored.error;
    ASSERT_EQ(stored.value.points.size(), points.size());
    // Point 1's time includes its 200 ms.
    EXPECT_EQ(stored.value.points[1].time, points[1].time);
    EXPECT_EQ(stored.value.points[1].power, 320);
    EXPECT_EQ(stored.value.points[0].temperature, 21.5);
    // Point 3 is the first point of the file's second segment.
    EXPECT_TRUE(stored.value.points[3].startsSegment);

    fm.trackWorkspace.trackInfos[0].setName("First sprints");
    CollectingSink renamed;
    ASSERT_EQ(writeHeldTracks(fm.trackWorkspace, fm.gridTrackName, fm.process.decimalSeparator,
                              fm.process.timeZoneHours, fm.fileTrackPoints, renamed),
              "");
    // Once the first segment has a different name, the two segments are handed over as two tracks.
    EXPECT_EQ(renamed.tracks.size(), 2u) << "a track renamed apart stays apart";
}

}  // namespace
}  // namespace tramor::files
