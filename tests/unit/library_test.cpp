/*
 * Tests the track library on SQLite files in a temporary folder, along with its point blob,
 * duplicate rules, source naming, export and default path. Helpers build synthetic rides of points
 * one second apart and pass them to Library::import through a callback that writes into a
 * TrackSink; the tests then read them back through list, track and totals. The checks cover point
 * round trips within the stored step, duplicate detection and replacement by a richer copy, date
 * and text filters, totals by period and time zone, rename and delete, and migration from version
 * 1. They also cover refusal of foreign or damaged files, a second writer holding the lock, and an
 * export that comes back unchanged. Each LibraryTest fixture opens one library at `path`, and a
 * test that needs a fresh file for each case changes `path` before calling open.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>

#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/track_set.h"
#include "library/library.h"
#include "library/point_blob.h"
#include "library/same_ride.h"
#include "library/schema.h"
#include "library/shown_tracks.h"
#include "library/track_files.h"
#include "sqlite/statement.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono;
using tramor::files::TrackSink;
using tramor::library::Library;
using tramor::library::Period;
using tramor::library::TrackSource;
using tramor::testing_support::TempDir;
using tramor::tracks::TrackPoint;

// Builds a UTC instant from calendar parts; for example, at(2024, 3, 5, 7) is 2024-03-05 07:00:00
// UTC.
sys_seconds at(int y, unsigned m, unsigned d, int hour = 0, int minute = 0) {
    return sys_days{year{y} / m / d} + hours{hour} + minutes{minute};
}

// A ride of `count` points a second apart going north-east at about 18 km/h,
// climbing and dropping, with speed and heart rate.
std::vector<TrackPoint> ride(sys_seconds start, int count, double latitude = 22.5) {
    // Each step moves about 3.4 m north (0.000031 degrees) and 3.4 m east (0.000033 degrees at
    // 22.5 N), about 4.8 m in all. Elevation swings between 10 and 70 m over about 1885 points,
    // speed stays between 17 and 19 km/h, and heart rate rises by one every 30 points, from 120 to
    // 159, then wraps after 1200 points.
    std::vector<TrackPoint> points(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TrackPoint& p = points[static_cast<std::size_t>(i)];
        p.time = start + seconds{i};
        p.latitude = latitude + i * 0.000031;
        p.longitude = 114.1 + i * 0.000033;
        p.elevation = 40 + 30 * std::sin(i / 300.0);
        p.speedKmh = 18 + std::sin(i / 50.0);
        p.heartRate = 120 + (i / 30) % 40;
    }
    return points;
}

using Track = std::pair<std::string, std::vector<TrackPoint>>;

// Writes each track into the sink as begin, points, end, then returns `failure`; a non-empty
// failure makes the whole import fail, as AnImportThatFailsLeavesNothing checks.
tramor::library::ImportResult addFrom(Library& library, const TrackSource& source,
                                      const std::vector<Track>& tracks,
                                      const std::string& failure = {}) {
    return library.import(source, [&](TrackSink& sink) {
        for (const auto& [name, points] : tracks) {
            sink.beginTrack(name);
            for (const TrackPoint& p : points) {
                sink.point(p);
            }
            sink.endTrack();
        }
        return failure;
    });
}

tramor::library::ImportResult add(Library& library, const std::vector<Track>& tracks,
                                  const std::string& failure = {}) {
    // Every track added this way has the source name "test", which
    // ListsATrackWithItsStatisticsAndSource checks.
    return addFrom(library, {"test"}, tracks, failure);
}

class LibraryTest : public testing::Test {
  protected:
    // Uses EXPECT rather than ASSERT because the helper returns a value; on an error the caller
    // gets a null pointer. The folders in `path` are not created here, so Library::open has to
    // create them.
    std::unique_ptr<Library> open(const tramor::library::OpenOptions& options = {}) {
        auto opened = Library::open(path, options);
        EXPECT_EQ(opened.error, "");
        return std::move(opened.library);
    }

    TempDir dir;
    // The path is nested under folders that do not exist yet.
    std::string path = dir.file("data/tramor/library.sqlite");
};

// Each value comes back within the step it is kept to; what a point lacks stays lacking.
void expectSamePoint(const TrackPoint& kept, const TrackPoint& original, std::size_t i) {
    // Each tolerance is half the step a value is stored to: 1e-6 degree for positions, 0.1 for
    // elevation and temperature, 0.0036 km/h (0.001 m/s) for speed, and 1 for heart rate, cadence
    // and power. The extra 1e-9 absorbs rounding at an exact half step.
    SCOPED_TRACE("point " + std::to_string(i + 1));
    EXPECT_EQ(kept.time, original.time);
    EXPECT_NEAR(kept.latitude, original.latitude, 0.5e-6);
    EXPECT_NEAR(kept.longitude, original.longitude, 0.5e-6);
    const auto near = [](const std::optional<double>& a, const std::optional<double>& b,
                         double step) {
        // An ASSERT here returns only from the lambda, so the remaining fields are still compared.
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a) {
            EXPECT_NEAR(*a, *b, step / 2 + 1e-9);
        }
    };
    near(kept.elevation, original.elevation, 0.1);
    near(kept.speedKmh, original.speedKmh, 0.0036);
    near(kept.heartRate, original.heartRate, 1);
    near(kept.cadence, original.cadence, 1);
    near(kept.power, original.power, 1);
    near(kept.temperature, original.temperature, 0.1);
    EXPECT_EQ(kept.startsSegment, original.startsSegment);
}

TEST_F(LibraryTest, KeepsEveryValueOfEveryPoint) {
    // The points reach the poles and the antimeridian, a negative elevation, a time before 1970,
    // one in 2099 and a time that goes back 5 s. Some points lack a time or other values, and two
    // start a segment, so zero has to stay apart from absent.
    const std::optional<double> none;
    std::vector<TrackPoint> points = {
        {at(2023, 6, 1, 8), 22.123456, 114.654321, 12.3, 17.5, 131, 88, 245, 21.4, false},
        {at(2023, 6, 1, 8) + 1s, 90, 180, -415.7, 0, 0, 0, 0, -12.5, false},
        {std::nullopt, -90, -180, none, none, none, none, none, none, true},
        {at(1969, 12, 31, 23), 0.000001, -0.000001, 8848.9, 199.99, 255, 254, 2000, 0, false},
        {at(2099, 1, 1), 51.4778, -0.0015, none, 3.2, none, 90, none, none, true},
        {at(2099, 1, 1) - 5s, 51.4779, -0.0016, 99999.9, none, 60, none, 180, 35.1, false},
    };
    auto library = open();
    ASSERT_EQ(add(*library, {{"Every value", points}}).added, 1);

    const auto listed = library->list();
    ASSERT_EQ(listed.value.size(), 1u);
    const auto kept = library->track(listed.value[0].id);
    ASSERT_EQ(kept.error, "");
    EXPECT_EQ(kept.value.name, "Every value");
    ASSERT_EQ(kept.value.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        expectSamePoint(kept.value.points[i], points[i], i);
    }
}

// A log of five points a second keeps its milliseconds, before 1970 too; a
// track in whole seconds is kept as libraries before milliseconds kept it,
// so that the copies they hold are found again.
TEST_F(LibraryTest, KeepsTheMillisecondsOfAFastLog) {
    // Times 200 ms apart; point 1 is moved to 250 ms before 1970, so the encoder must handle a
    // negative millisecond time.
    std::vector<TrackPoint> fast = ride(at(2024, 5, 9, 18), 50);
    for (std::size_t i = 0; i < fast.size(); ++i) {
        fast[i].time = at(2024, 5, 9, 18) + milliseconds{200 * static_cast<int>(i)};
    }
    fast[1].time = at(1969, 12, 31, 23, 59) + 59s + 750ms;
    auto library = open();
    ASSERT_EQ(add(*library, {{"Sprints", fast}}).added, 1);
    const auto kept = library->track(library->list().value.at(0).id);
    ASSERT_EQ(kept.error, "");
    ASSERT_EQ(kept.value.points.size(), fast.size());
    for (std::size_t i = 0; i < fast.size(); ++i) {
        expectSamePoint(kept.value.points[i], fast[i], i);
    }

    // The blob of three points of ride() as the library wrote it before.
    const std::vector<std::uint8_t> before = {
        1,   3,  15,  128, 130, 144, 217, 12, 192, 202, 186, 21, 192, 156, 232, 108, 160, 6,
        144, 78, 240, 1,   15,  2,   62,  66, 2,   12,  0,   15, 2,   62,  66,  2,   10,  0};
    // A whole-second ride must still encode to the same bytes as before, so that the hashes of
    // tracks already kept match again.
    EXPECT_EQ(tramor::library::encodePoints(ride(at(2024, 1, 1), 3)), before);
}

// The colour a track is shown in goes into the library with it and comes back
// when the track is opened again; a track from a file without colours has none.
TEST_F(LibraryTest, KeepsTheColourOfAShownTrack) {
    // The library lists colours with the bytes swapped, so 0x0080FF in the record is listed as
    // 0xFF8000.
    constexpr std::int32_t orange = 0x0080FF;  // as a track record keeps it: 0x00BBGGRR
    tramor::files::TrackSet shown;
    const auto keep = [&shown](const std::string& name, int hour, std::int32_t colour) {
        shown.startTrack(name).colour = colour;
        for (const TrackPoint& p : ride(at(2024, 4, 1, hour), 60)) {
            shown.addPoint(p, 0);
        }
        shown.endTrack();
    };
    keep("Orange", 7, orange);
    // The default colour is listed as 0xFF0000; a track added through add() never calls
    // trackColour and is listed with no colour.
    keep("Red", 9, tramor::tracks::kDefaultTrackColour);
    auto library = open();
    ASSERT_EQ(
        library
            ->import("the Track page",
                     [&](TrackSink& sink) { return tramor::files::writeTrackSet(shown, 0, sink); })
            .added,
        2);
    ASSERT_EQ(add(*library, {{"From a file", ride(at(2024, 4, 1, 11), 60)}}).added, 1);

    const auto listed = library->list();
    ASSERT_EQ(listed.value.size(), 3u);
    std::vector<std::int64_t> ids;
    std::map<std::string, std::optional<std::int32_t>> colours;
    for (const auto& track : listed.value) {
        ids.push_back(track.id);
        colours[track.name] = track.colour;
    }
    EXPECT_EQ(colours["Orange"], 0xFF8000);
    EXPECT_EQ(colours["Red"], 0xFF0000);
    EXPECT_EQ(colours["From a file"], std::nullopt);

    tramor::files::TrackSet reopened;
    tramor::files::TrackSetSink sink(reopened, 0);
    // Writing the stored tracks back gives the record form again: the orange track returns
    // 0x0080FF and the others the default colour, including the one kept without a colour.
    ASSERT_EQ(tramor::library::writeStoredTracks(*library, ids, sink), "");
    ASSERT_EQ(reopened.trackCount, 3);
    for (int t = 0; t < reopened.trackCount; ++t) {
        const auto& info = reopened.infos[static_cast<std::size_t>(t)];
        const std::string name = info.nameUtf8();
        SCOPED_TRACE(name);
        EXPECT_EQ(info.colour, name == "Orange" ? orange : tramor::tracks::kDefaultTrackColour);
    }
}

TEST_F(LibraryTest, ListsATrackWithItsStatisticsAndSource) {
    auto library = open();
    ASSERT_EQ(add(*library, {{"Morning", ride(at(2024, 3, 5, 7), 3600)}}).added, 1);
    const auto listed = library->list();
    ASSERT_EQ(listed.value.size(), 1u);
    const auto& track = listed.value[0];
    EXPECT_EQ(track.name, "Morning");
    EXPECT_EQ(track.source, "test");
    EXPECT_EQ(track.start, at(2024, 3, 5, 7));
    EXPECT_EQ(track.points, 3600);
    // 3600 points one second apart span 3599 s from first to last.
    EXPECT_EQ(track.duration, 3599s);
    // 3599 steps of about 4.8 m come to roughly 17 km, inside the 14.5 to 17.5 km range allowed.
    EXPECT_NEAR(track.distanceM, 16000, 1500);
    EXPECT_GT(track.ascentM, 50);
    EXPECT_TRUE(track.averageHeartRate.has_value());
}

TEST_F(LibraryTest, PointsTakeFarLessThanTwentyFourBytesEach) {
    const auto blob = tramor::library::encodePoints(ride(at(2024, 1, 1), 32768));
    // 32768 points must average under 12 bytes each.
    EXPECT_LT(static_cast<double>(blob.size()) / 32768, 12.0);
}

TEST(PointBlob, ADamagedBlobIsRefusedWherePointsEnd) {
    const auto blob = tramor::library::encodePoints(ride(at(2024, 1, 1), 20));
    // Every cut from 0 bytes up to one byte short must be refused with an error, never read as a
    // shorter track.
    for (std::size_t size = 0; size < blob.size(); ++size) {
        std::string error;
        EXPECT_FALSE(tramor::library::decodePoints({blob.data(), size}, error)) << size;
        EXPECT_NE(error, "");
    }
    auto longer = blob;
    longer.push_back(0);
    std::string error;
    EXPECT_FALSE(tramor::library::decodePoints(longer, error));
    // A single trailing byte is named in the error rather than ignored.
    EXPECT_EQ(error, "the points are followed by 1 unknown bytes");
}

TEST_F(LibraryTest, ATrackAlreadyKeptIsNotAddedAgain) {
    auto library = open();
    const auto morning = ride(at(2024, 3, 5, 7), 600);
    auto moved = morning;
    moved[300].heartRate = 99;
    auto later = ride(at(2024, 3, 5, 7) + 1s, 600);

    // The second copy in the same import is already a duplicate of the first.
    EXPECT_EQ(add(*library, {{"Morning", morning}, {"Again in the same import", morning}}).added,
              1);
    const auto again =
        add(*library,
            {{"Renamed", morning}, {"One value differs", moved}, {"Starts a second later", later}});
    // The renamed copy has the same points, so it is a duplicate whatever its name; one changed
    // heart rate and a start one second later each make a new ride.
    EXPECT_EQ(again.added, 2);
    EXPECT_EQ(again.duplicates, 1);
    EXPECT_EQ(library->list().value.size(), 3u);

    // Tracks without times are told apart by their points alone.
    auto untimed = morning;
    for (auto& p : untimed) {
        p.time.reset();
    }
    // Without times only identical points match; the second identical untimed import is a
    // duplicate.
    EXPECT_EQ(add(*library, {{"Untimed", untimed}}).added, 1);
    EXPECT_EQ(add(*library, {{"Untimed", untimed}}).duplicates, 1);
}

// The ride as the serial link gives it: no heart rate, and each position and
// elevation about a metre off (the link keeps earth-centred whole metres).
std::vector<TrackPoint> overSerial(std::vector<TrackPoint> points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        TrackPoint& p = points[i];
        // Elevation is dereferenced, so this needs points that all have an elevation.
        p.heartRate.reset();
        // Latitude takes -1, 0, +1 times 1e-5 degrees in turn on each point, and longitude the
        // same times 1.2e-5 on each run of three points, so no copy is shifted uniformly.
        p.latitude += (static_cast<int>(i % 3) - 1) * 1.0e-5;       // 1.1 m
        p.longitude += (static_cast<int>(i / 3 % 3) - 1) * 1.2e-5;  // 1.2 m at 22.5 N
        p.elevation = *p.elevation + 0.8;
    }
    return points;
}

std::vector<TrackPoint> withoutHeartRate(std::vector<TrackPoint> points) {
    for (TrackPoint& p : points) {
        p.heartRate.reset();
    }
    return points;
}

// `points` with `change` made to point `i`.
template <typename Change>
std::vector<TrackPoint> changed(std::vector<TrackPoint> points, std::size_t i,
                                const Change& change) {
    change(points[i]);
    return points;
}

// `points` with `change` made to every point.
template <typename Change>
std::vector<TrackPoint> everyPoint(std::vector<TrackPoint> points, const Change& change) {
    for (TrackPoint& p : points) {
        change(p);
    }
    return points;
}

TrackSource linkSource(std::uint8_t linkState) {
    // From the checks below, 0x81 is the serial port, 0x82 USB and 0x83 the device drive. Only the
    // serial link carries a position error; the other two carry zero.
    tramor::form::ProcessState process;
    process.linkState = linkState;
    process.serialPortName = "/dev/ttyUSB0";
    process.driveRoot = "/media/TRAMOR";
    return tramor::library::downloadSource(process);
}

TEST(DownloadSource, NamesTheLinkAndItsPositionError) {
    EXPECT_EQ(linkSource(0x81).name, "device over the serial port /dev/ttyUSB0");
    EXPECT_EQ(linkSource(0x81).positionErrorM, tramor::records::kLoggerDumpPositionErrorM);
    EXPECT_EQ(linkSource(0x82).name, "device over USB");
    EXPECT_EQ(linkSource(0x83).name, "device drive /media/TRAMOR");
    for (const std::uint8_t link : {0x82, 0x83}) {
        EXPECT_EQ(linkSource(link).positionErrorM, 0) << int{link};
    }
}

// One ride is kept once, whichever link or file brought each copy: the copy
// with more in it stays. Rides that only look alike are all kept.
TEST_F(LibraryTest, ARideIsKeptOnceInItsRichestCopy) {
    const TrackSource usb = linkSource(0x82);
    const TrackSource serial = linkSource(0x81);
    // A file source is built from its name alone.
    const TrackSource file{"/home/user/ride.gpx"};
    const sys_seconds start = at(2024, 3, 5, 7);
    const auto rich = ride(start, 600);
    const auto noHeartRate = withoutHeartRate(rich);
    const auto noElevation = everyPoint(rich, [](TrackPoint& p) { p.elevation.reset(); });
    // untimed drops every time, so copies of it can only be matched by their points.
    const auto untimed = everyPoint(rich, [](TrackPoint& p) { p.time.reset(); });
    struct Copy {
        TrackSource source;
        std::vector<TrackPoint> points;
    };
    struct Case {
        const char* what;
        Copy kept;
        Copy arriving;
        int added;
        int duplicates;
        int replaced;
    };
    // Each case keeps one copy and then imports another, and records whether the arriving copy is
    // added, counted as a duplicate or replaces the kept one.
    const Case cases[] = {
        {"the serial copy of a ride kept from USB",
         {usb, rich},
         {serial, overSerial(rich)},
         0,
         1,
         0},
        {"the USB copy of a ride kept from the serial link",
         {serial, overSerial(rich)},
         {usb, rich},
         0,
         0,
         1},
        {"a finer copy without heart rate",
         {serial, overSerial(rich)},
         {usb, noHeartRate},
         0,
         0,
         1},
        {"a coarser copy without heart rate",
         {usb, noHeartRate},
         {serial, overSerial(rich)},
         0,
         1,
         0},
        {"the serial copy again", {serial, overSerial(rich)}, {serial, overSerial(rich)}, 0, 1, 0},
        {"a copy that adds elevations", {file, noElevation}, {file, rich}, 0, 0, 1},
        {"a file written from a serial download", {usb, rich}, {file, overSerial(rich)}, 0, 1, 0},
        {"another ride starting the same second",
         {usb, rich},
         {usb, ride(start, 600, 22.6)},
         1,
         0,
         0},
        {"a ride with one point further off than a link puts it",
         {usb, rich},
         {serial, changed(overSerial(rich), 300, [](TrackPoint& p) { p.latitude += 9e-5; })},
         1,
         0,
         0},
        {"a ride with one point fewer",
         {usb, rich},
         {serial, overSerial(ride(start, 599))},
         1,
         0,
         0},
        {"a ride with one point a second later",
         {usb, rich},
         {serial, changed(overSerial(rich), 300, [](TrackPoint& p) { *p.time += 1s; })},
         1,
         0,
         0},
        {"a ride with one other heart rate",
         {usb, rich},
         {usb, changed(rich, 300, [](TrackPoint& p) { p.heartRate = 99; })},
         1,
         0,
         0},
        {"a ride with an elevation far off",
         {usb, rich},
         {usb, changed(rich, 300, [](TrackPoint& p) { *p.elevation += 20; })},
         1,
         0,
         0},
        {"the same points without times", {file, untimed}, {file, untimed}, 0, 1, 0},
        {"points without times a metre apart",
         {usb, untimed},
         {serial, overSerial(untimed)},
         1,
         0,
         0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file, so earlier cases leave nothing behind.
        path = dir.file("case" + std::to_string(++n) + ".sqlite");
        auto library = open();
        ASSERT_EQ(addFrom(*library, c.kept.source, {{"Kept", c.kept.points}}).added, 1);
        const auto arrived =
            addFrom(*library, c.arriving.source, {{"Arriving", c.arriving.points}});
        EXPECT_EQ(arrived.added, c.added);
        EXPECT_EQ(arrived.duplicates, c.duplicates);
        EXPECT_EQ(arrived.replaced, c.replaced);
        const auto listed = library->list().value;
        ASSERT_EQ(listed.size(), 1u + static_cast<std::size_t>(c.added));
        // When the arriving copy stays, whether added as a new row or put in place of the kept
        // one, the last listed row must carry its source. Otherwise it must carry the kept copy's
        // source.
        const bool arrivingStays = c.replaced == 1 || c.added == 1;
        EXPECT_EQ(listed.back().source, (arrivingStays ? c.arriving : c.kept).source.name);
    }
}

// The replacing copy takes the ride's place: the ID, the name the user gave
// it and its colour stay; the points, statistics and source are the new ones.
TEST_F(LibraryTest, ARicherCopyTakesThePlaceOfThePoorerOne) {
    auto library = open();
    const auto rich = ride(at(2024, 3, 5, 7), 1200);
    // The serial copy has no heart rate because overSerial removes it, so the drive copy from 0x83
    // with heart rate is richer.
    ASSERT_EQ(addFrom(*library, linkSource(0x81), {{"Track0", overSerial(rich)}}).added, 1);
    const auto before = library->list().value;
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(library->rename(before[0].id, "Lake loop"), "");
    EXPECT_FALSE(before[0].averageHeartRate.has_value());

    const auto arrived = addFrom(*library, linkSource(0x83), {{"Track0", rich}});
    EXPECT_EQ(arrived.replaced, 1);
    // A replacement adds no new points to the import's point count.
    EXPECT_EQ(arrived.points, 0);
    const auto after = library->list().value;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].id, before[0].id);
    EXPECT_EQ(after[0].name, "Lake loop");
    EXPECT_EQ(after[0].source, "device drive /media/TRAMOR");
    EXPECT_TRUE(after[0].averageHeartRate.has_value());
    EXPECT_NE(after[0].distanceM, before[0].distanceM);
    const auto kept = library->track(after[0].id);
    ASSERT_EQ(kept.error, "");
    ASSERT_EQ(kept.value.points.size(), rich.size());
    // Checks every 97th point, from the start to near the end.
    for (std::size_t i = 0; i < rich.size(); i += 97) {
        expectSamePoint(kept.value.points[i], rich[i], i);
    }
    // The month totals follow the replacing copy's distance, not the old one's.
    const auto months = library->totals(Period::Month, 0).value;
    ASSERT_EQ(months.size(), 1u);
    EXPECT_EQ(months[0].tracks, 1);
    EXPECT_DOUBLE_EQ(months[0].distanceM, after[0].distanceM);
}

TEST_F(LibraryTest, AReplacedRideKeepsItsColourOrTakesTheRicherCopys) {
    // red is listed as 0xFF0000 and blue as 0x0000FF.
    constexpr std::int32_t red = 0x0000FF;  // as a track record keeps it: 0x00BBGGRR
    constexpr std::int32_t blue = 0xFF0000;
    const auto coloured = [](const TrackSource& source, std::optional<std::int32_t> colour,
                             const std::vector<TrackPoint>& points) {
        return [=](Library& library) {
            return library.import(source, [&](TrackSink& sink) {
                sink.beginTrack("Coloured");
                if (colour) {
                    sink.trackColour(*colour);
                }
                for (const TrackPoint& p : points) {
                    sink.point(p);
                }
                sink.endTrack();
                return std::string();
            });
        };
    };
    const auto early = ride(at(2024, 3, 5, 7), 300);
    const auto late = ride(at(2024, 3, 5, 9), 300);
    auto library = open();
    ASSERT_EQ(coloured(linkSource(0x81), red, overSerial(early))(*library).added, 1);
    ASSERT_EQ(coloured(linkSource(0x81), std::nullopt, overSerial(late))(*library).added, 1);
    EXPECT_EQ(coloured(linkSource(0x82), blue, early)(*library).replaced, 1);
    // The early ride was kept red and keeps red. The late ride was kept without a colour and takes
    // blue from the replacing copy.
    EXPECT_EQ(coloured(linkSource(0x82), blue, late)(*library).replaced, 1);
    const auto listed = library->list().value;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].colour, 0xFF0000);
    EXPECT_EQ(listed[1].colour, 0x0000FF);
}

TEST(ReplacedText, FollowsTheAddedCountOnlyWhenACopyWasReplaced) {
    // With no replacements the text is empty; otherwise it starts with the given separator.
    EXPECT_EQ(tramor::library::replacedText(0, "; "), "");
    EXPECT_EQ(tramor::library::replacedText(2, ", "),
              ", 2 replaced a poorer copy of the same ride");
}

TEST(RicherCopy, HeartRateCountsFirstThenElevationThenFinerPositions) {
    using tramor::library::CopyContent;
    struct Case {
        CopyContent a;
        CopyContent b;
        bool aRicher;
    };
    // Fields are heart rate, elevation and position error in metres. Heart rate outranks
    // elevation, and elevation outranks position error. Between equal content the smaller error is
    // richer, and an exact tie is not richer, so the kept copy stays.
    const Case cases[] = {
        {{true, false, 2.5}, {false, true, 0}, true}, {{false, true, 2.5}, {false, false, 0}, true},
        {{true, true, 0}, {true, true, 2.5}, true},   {{true, true, 2.5}, {true, true, 0}, false},
        {{true, true, 0}, {true, true, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tramor::library::richer(c.a, c.b), c.aRicher)
            << c.a.heartRate << c.a.elevation << c.a.positionErrorM << " against " << c.b.heartRate
            << c.b.elevation << c.b.positionErrorM;
    }
}

TEST_F(LibraryTest, AnImportThatFailsLeavesNothing) {
    auto library = open();
    // This track is kept before the failing import and must survive it.
    add(*library, {{"Kept", ride(at(2024, 1, 1), 100)}});
    const auto failed =
        add(*library, {{"One", ride(at(2024, 2, 1), 100)}, {"Two", ride(at(2024, 2, 2), 100)}},
            "file.gpx: line 9: not well-formed");
    // The tracks already written to the sink before the failure string is returned are dropped as
    // well.
    EXPECT_EQ(failed.error, "file.gpx: line 9: not well-formed");
    EXPECT_EQ(failed.added, 0);
    const auto listed = library->list();
    ASSERT_EQ(listed.value.size(), 1u);
    EXPECT_EQ(listed.value[0].name, "Kept");
}

TEST_F(LibraryTest, AnImportThatThrowsLeavesNothingAndTheLibraryWritable) {
    auto library = open();
    const auto throwing = [](TrackSink& sink) -> std::string {
        sink.beginTrack("Half");
        sink.point(ride(at(2024, 2, 1), 1)[0]);
        sink.endTrack();
        throw std::runtime_error("out of memory");
    };
    // The exception reaches the caller, and the half-written track is not kept.
    EXPECT_THROW(library->import("test", throwing), std::runtime_error);
    EXPECT_TRUE(library->list().value.empty());
    // A later import succeeds, so the failed one did not leave the library locked or inside a
    // transaction.
    EXPECT_EQ(add(*library, {{"Next", ride(at(2024, 2, 2), 10)}}).added, 1);
}

TEST_F(LibraryTest, FiltersByDateRangeAndText) {
    auto library = open();
    add(*library, {{"Harbour loop", ride(at(2024, 1, 31, 23, 59), 60)},
                   {"Hill climb", ride(at(2024, 2, 1), 60)},
                   {"harbour again", ride(at(2024, 2, 29, 12), 60)},
                   {"March", ride(at(2024, 3, 1), 60)}});
    const auto names = [&](const tramor::library::ListFilter& filter) {
        std::vector<std::string> out;
        for (const auto& t : library->list(filter).value) {
            out.push_back(t.name);
        }
        return out;
    };
    using V = std::vector<std::string>;
    // The start bound is inclusive and the end bound exclusive: Hill climb at exactly 2024-02-01
    // 00:00 is in, March at 2024-03-01 00:00 is out.
    EXPECT_EQ(names({at(2024, 2, 1), at(2024, 3, 1), ""}), (V{"Hill climb", "harbour again"}));
    EXPECT_EQ(names({std::nullopt, at(2024, 2, 1), ""}), (V{"Harbour loop"}));
    // Filters compare start times only, so a ride starting at 12:00 is excluded by a start bound
    // of 12:01 even though it runs until 12:00:59.
    EXPECT_EQ(names({at(2024, 2, 29, 12, 1), std::nullopt, ""}), (V{"March"}));
    // Text matching ignores case.
    EXPECT_EQ(names({std::nullopt, std::nullopt, "HARBOUR"}), (V{"Harbour loop", "harbour again"}));
    EXPECT_EQ(names({at(2024, 2, 1), std::nullopt, "harbour"}), (V{"harbour again"}));
}

TEST_F(LibraryTest, TotalsByWeekMonthAndYearInTheTimeZone) {
    auto library = open();
    // 2024-03-03 is a Sunday, 2024-03-04 a Monday.
    add(*library, {{"Sunday night UTC", ride(at(2024, 3, 3, 23), 600)},
                   {"Monday", ride(at(2024, 3, 4, 10), 1200)},
                   {"New Year's Eve", ride(at(2024, 12, 31, 20), 600)},
                   {"New Year", ride(at(2025, 1, 1, 9), 600)}});
    struct Case {
        Period period;
        int timeZoneHours;
        std::vector<std::pair<std::string, std::int64_t>> expected;
    };
    // Weeks are labelled by their Monday. At UTC+0 the Sunday ride (23:00 UTC on the 3rd) falls in
    // the week of 2024-02-26; at UTC+2 it becomes 01:00 on Monday the 4th. At UTC+8 the New Year's
    // Eve ride at 20:00 UTC falls on 2025-01-01 at 04:00.
    const Case cases[] = {
        {Period::Week, 0, {{"2024-02-26", 1}, {"2024-03-04", 1}, {"2024-12-30", 2}}},
        {Period::Week, 2, {{"2024-03-04", 2}, {"2024-12-30", 2}}},
        {Period::Month, 0, {{"2024-03", 2}, {"2024-12", 1}, {"2025-01", 1}}},
        {Period::Year, 0, {{"2024", 3}, {"2025", 1}}},
        {Period::Year, 8, {{"2024", 2}, {"2025", 2}}},
    };
    for (const Case& c : cases) {
        const auto totals = library->totals(c.period, c.timeZoneHours);
        ASSERT_EQ(totals.error, "");
        std::vector<std::pair<std::string, std::int64_t>> got;
        for (const auto& total : totals.value) {
            got.emplace_back(total.period, total.tracks);
        }
        EXPECT_EQ(got, c.expected) << static_cast<int>(c.period) << " tz " << c.timeZoneHours;
    }
    const auto years = library->totals(Period::Year, 0).value;
    double distance = 0;
    for (const auto& track : library->list().value) {
        if (track.start < at(2025, 1, 1)) {
            distance += track.distanceM;
        }
    }
    EXPECT_DOUBLE_EQ(years[0].distanceM, distance);
    // The three 2024 rides of 600, 1200 and 600 points last 599 + 1199 + 599 = 2397 s.
    EXPECT_EQ(years[0].duration, 599s + 1199s + 599s);
}

TEST_F(LibraryTest, RenamesAndDeletesTracks) {
    auto library = open();
    add(*library, {{"A", ride(at(2024, 1, 1), 10)}, {"B", ride(at(2024, 1, 2), 10)}});
    const auto ids = library->list().value;
    EXPECT_EQ(library->rename(ids[0].id, "Renamed"), "");
    // Renaming a missing ID fails with its number.
    EXPECT_EQ(library->rename(999, "X"), "the library holds no track 999.");
    // One missing ID makes the whole removal fail, so the existing track is not removed either, as
    // the next check shows.
    EXPECT_EQ(library->remove({ids[1].id, 999}), "the library holds no track 999.");
    EXPECT_EQ(library->list().value.size(), 2u);
    EXPECT_EQ(library->remove({ids[1].id}), "");
    const auto listed = library->list().value;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Renamed");
    // A removed track can no longer be read.
    EXPECT_EQ(library->track(ids[1].id).error,
              "the library holds no track " + std::to_string(ids[1].id) + ".");
}

TEST_F(LibraryTest, KeepsWhatItHoldsWhenReopened) {
    {
        auto library = open();
        add(*library, {{"Kept", ride(at(2024, 1, 1), 100)}});
    }
    auto library = open();
    EXPECT_EQ(library->list().value.size(), 1u);
    // The hash kept in the file still finds the same ride after reopening.
    EXPECT_EQ(add(*library, {{"Kept", ride(at(2024, 1, 1), 100)}}).duplicates, 1);
}

// Keeps a track as the first version of the library did: its distance and
// duration made up, the rest of its statistics unknown.
void keepInVersion1(tramor::sqlite::Connection& old, std::int64_t id, const std::string& name,
                    const std::string& source, const std::vector<TrackPoint>& points) {
    // The version-1 row gets a fixed distance of 8000 m and a duration of 1799 s, with its start
    // time in whole seconds and the hash of the point blob.
    tramor::sqlite::Statement insert(
        old,
        "INSERT INTO track (id, name, source, start_time, point_count, distance_m, "
        "duration_s, point_hash) VALUES (?1, ?2, ?3, ?4, ?5, 8000, 1799, ?6)");
    const auto blob = tramor::library::encodePoints(points);
    const auto inserted = insert.bind(1, id)
                              .bind(2, std::string_view(name))
                              .bind(3, std::string_view(source))
                              .bind(4, floor<seconds>(*points[0].time).time_since_epoch().count())
                              .bind(5, points.size())
                              .bind(6, static_cast<std::int64_t>(tramor::library::blobHash(blob)))
                              .run();
    ASSERT_TRUE(inserted.ok()) << inserted.error().text();
    tramor::sqlite::Statement blobRow(
        old, "INSERT INTO track_points (track_id, points) VALUES (?1, ?2)");
    const auto kept = blobRow.bind(1, id).bind(2, std::span<const std::uint8_t>(blob)).run();
    ASSERT_TRUE(kept.ok()) << kept.error().text();
}

// A library file of the first version, holding what `keep` puts into it.
template <typename Keep>
void makeVersion1Library(const std::string& path, const Keep& keep) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    auto old = tramor::sqlite::Connection::open(path, tramor::sqlite::Access::ReadWriteCreate,
                                                std::chrono::milliseconds(1000));
    ASSERT_TRUE(old.ok()) << old.error().text();
    // Runs the schema steps only up to version 1, so that opening the file as a library has to
    // migrate the rest.
    const auto migrated = tramor::library::migrate(old.value(), 1);
    ASSERT_TRUE(migrated.ok()) << migrated.error().text();
    ASSERT_EQ(old.value().integer("PRAGMA user_version").value(), 1);
    keep(old.value());
}

TEST_F(LibraryTest, AnOlderLibraryIsBroughtUpToDate) {
    const auto points = ride(at(2024, 5, 1, 6), 1800);
    makeVersion1Library(path, [&](tramor::sqlite::Connection& old) {
        keepInVersion1(old, 7, "Old", "old.gpx", points);
    });
    auto library = open();
    const auto listed = library->list().value;
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, "Old");
    // The row itself held no moving time, ascent or heart rate; these values can only come from
    // reading the points during the upgrade.
    EXPECT_GT(listed[0].movingTime, 1700s);
    EXPECT_GT(listed[0].ascentM, 20);
    EXPECT_TRUE(listed[0].maxHeartRate.has_value());
    EXPECT_EQ(library->track(7).value.points.size(), points.size());
    // The migrated hash still matches a fresh import of the same points.
    EXPECT_EQ(add(*library, {{"Same", points}}).duplicates, 1);
}

// Tracks kept from the serial link before the library kept each link's
// error are known by their source: a finer copy replaces them, while a track
// from elsewhere stays as it is.
TEST_F(LibraryTest, AnOlderLibraryKnowsWhichTracksCameOverTheSerialLink) {
    const auto serialRide = ride(at(2024, 5, 1, 6), 600);
    const auto fileRide = ride(at(2024, 5, 2, 6), 600);
    makeVersion1Library(path, [&](tramor::sqlite::Connection& old) {
        keepInVersion1(old, 3, "Over serial", "device over the serial port /dev/ttyUSB0",
                       overSerial(serialRide));
        keepInVersion1(old, 4, "From a file", "/home/user/ride.gpx", overSerial(fileRide));
    });
    auto library = open();
    const auto finer =
        addFrom(*library, linkSource(0x82),
                {{"Track0", withoutHeartRate(serialRide)}, {"Track1", withoutHeartRate(fileRide)}});
    EXPECT_EQ(finer.replaced, 1);
    EXPECT_EQ(finer.duplicates, 1);
    const auto listed = library->list().value;
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "Over serial");
    EXPECT_EQ(listed[0].source, "device over USB");
    EXPECT_EQ(listed[1].source, "/home/user/ride.gpx");
}

// Files that are not a library: the message names what is wrong, the bytes stay.
TEST_F(LibraryTest, ADamagedOrForeignFileIsRefusedAndLeftAsItIs) {
    // Creates a SQLite file by running `sql` and ignores any errors.
    const auto sqlite = [&](const std::string& name, const char* sql) {
        const std::string file = dir.file(name);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    };
    std::string damaged = TempDir::read(sqlite("damaged.sqlite", "CREATE TABLE t(x)"));
    // The first 16 bytes of a SQLite file are its header string; overwriting them makes the file
    // unreadable as a database.
    damaged.replace(0, 16, "not a database!!");
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {dir.write("text.sqlite", "<gpx>this is a GPX file, not a library</gpx>\n"),
         "is damaged or is not a track library"},
        {dir.write("damaged.sqlite", damaged), "is damaged or is not a track library"},
        {sqlite("other.sqlite",
                "CREATE TABLE photo(id INTEGER PRIMARY KEY); "
                "INSERT INTO photo VALUES (1)"),
         "is a database of another program, not a track library"},
        {sqlite("newer.sqlite",
                "PRAGMA application_id = 1416784994; PRAGMA user_version = 99; "
                "CREATE TABLE track(id)"),
         "was written by a newer version of the program (library version 99)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before = TempDir::read(c.file);
        const auto opened = Library::open(c.file);
        EXPECT_EQ(opened.library, nullptr);
        EXPECT_NE(opened.error.find(c.file + " " + c.message), std::string::npos) << opened.error;
        EXPECT_NE(opened.error.find("it was left as it is."), std::string::npos);
        // A refused file must keep its exact bytes.
        EXPECT_EQ(TempDir::read(c.file), before);
        // No write-ahead log file may appear beside a refused file.
        EXPECT_FALSE(std::filesystem::exists(c.file + "-wal"));
    }
}

TEST_F(LibraryTest, ASecondWriterIsToldTheLibraryIsInUse) {
    // The short busy timeout makes blocked writes give up after 50 ms instead of waiting.
    auto library = open({.busyTimeoutMs = 50});
    add(*library, {{"Kept", ride(at(2024, 1, 1), 10)}});
    const auto id = library->list().value[0].id;

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock on this second connection and holds it until the
    // ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_EQ(add(*library, {{"New", ride(at(2024, 2, 1), 10)}}).error,
              tramor::library::kLibraryInUse);
    EXPECT_EQ(library->rename(id, "X"), tramor::library::kLibraryInUse);
    EXPECT_EQ(library->remove({id}), tramor::library::kLibraryInUse);
    // Reading goes on beside the writer.
    EXPECT_EQ(library->list().value.size(), 1u);
    // A second open of the same file still succeeds while the lock is held.
    auto second = Library::open(path, {.busyTimeoutMs = 50});
    ASSERT_EQ(second.error, "");
    EXPECT_EQ(second.library->list().value.size(), 1u);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is released, writing works again on the first library.
    EXPECT_EQ(add(*library, {{"New", ride(at(2024, 2, 1), 10)}}).added, 1);
}

TEST_F(LibraryTest, ANewLibraryThatAnotherCopyIsCreatingIsInUse) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // The other connection holds an exclusive lock while it creates the file, so even opening the
    // library must report that it is in use.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; CREATE TABLE t(x)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto opened = Library::open(path, {.busyTimeoutMs = 50});
    EXPECT_EQ(opened.error, tramor::library::kLibraryInUse);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Library::open(path).error, "");
}

// A GPX file that the writers wrote comes back point for point: adding the
// exported tracks again adds nothing.
TEST_F(LibraryTest, ExportsTracksThatComeBackTheSame) {
    auto library = open();
    const std::string original = dir.file("original.gpx");
    {
        std::ofstream out(original);
        tramor::files::GpxTrackWriter writer(out);
        for (const auto& [name, points] :
             std::vector<Track>{{"One", ride(at(2024, 4, 1, 9), 500)},
                                {"Two", ride(at(2024, 4, 2, 9), 700, -33.9)}}) {
            writer.beginTrack(name);
            for (const auto& p : points) {
                writer.point(p);
            }
            writer.endTrack();
        }
        writer.finish();
    }
    std::vector<std::string> notices;
    const auto added = tramor::library::importTrackFile(*library, original, 0, notices);
    ASSERT_EQ(added.error, "");
    EXPECT_EQ(added.added, 2);
    // Two tracks of 500 and 700 points give 1200 points.
    EXPECT_EQ(added.points, 1200);
    const auto listed = library->list().value;
    // A track imported from a file keeps the file path as its source.
    EXPECT_EQ(listed[0].source, original);

    for (const char* name : {"export.gpx", "export.kml"}) {
        SCOPED_TRACE(name);
        const std::string exported = dir.file(name);
        // Exporting the tracks to GPX and to KML and then importing each file again must find both
        // tracks as duplicates, so no value changes on the way out and back.
        EXPECT_EQ(tramor::library::exportTracks(*library, {listed[1].id, listed[0].id}, exported,
                                                "https://maps.example"),
                  "");
        const auto again = tramor::library::importTrackFile(*library, exported, 0, notices);
        EXPECT_EQ(again.error, "");
        EXPECT_EQ(again.duplicates, 2);
    }
    // The file extension chooses the format, and an unknown one is refused with the supported
    // list.
    EXPECT_EQ(tramor::library::exportTracks(*library, {listed[0].id}, dir.file("out.trk"), ""),
              "cannot export tracks to " + dir.file("out.trk") +
                  ": they are written to .kml, .gpx and .tcx files.");
    EXPECT_EQ(tramor::library::exportTracks(*library, {999}, dir.file("none.gpx"), ""),
              "the library holds no track 999.");
    // A failed export leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.gpx")));
    // None of the imports above produced a notice.
    EXPECT_TRUE(notices.empty());
}

TEST(LibraryPath, FollowsTheDataFolder) {
    EXPECT_EQ(tramor::library::defaultLibraryPath("/data", "/home/u"),
              "/data/tramor/library.sqlite");
    // A missing or empty data folder falls back to .local/share under the home folder.
    EXPECT_EQ(tramor::library::defaultLibraryPath(nullptr, "/home/u"),
              "/home/u/.local/share/tramor/library.sqlite");
    EXPECT_EQ(tramor::library::defaultLibraryPath("", "/home/u"),
              "/home/u/.local/share/tramor/library.sqlite");
}

}  // namespace
