// Speed of geotagging: 1,000 photos matched to a 32,768-point track, from
// the photos' capture times (the matching alone, and with the GPX file read),
// and reading the capture times of 1,000 photos; writing is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "geotag/geotag_plan.h"
#include "long_track_files.h"
#include "platform/exiv2_photos.h"
#include "support/tiny_photos.h"

namespace {

using namespace std::chrono;
using tramor::geotag::Photo;

// Number of photos each geotag benchmark generates and matches.
constexpr int kPhotos = 1000;

// Collects every track the reader gives. On an error the message is printed and whatever the sink
// already holds is still returned, and notices are discarded.
std::vector<std::vector<tramor::tracks::TrackPoint>> tracksOf(const std::string& path) {
    tramor::geotag::TrackPointSink sink;
    std::vector<std::string> notices;
    const std::string error = tramor::files::readTracksOf(path, 0, sink, notices);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    return std::move(sink.tracks);
}

// Formats as EXIF's "YYYY:MM:DD HH:MM:SS", splitting the time into a civil date and the time of
// day since midnight.
std::string exifTime(sys_seconds time) {
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02u:%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// Photos taken evenly over the track's time, a few of them before and after it.
std::vector<Photo> photosAlong(const std::vector<tramor::tracks::TrackPoint>& track) {
    // The photos start five minutes before the first point and span the track's duration plus ten
    // minutes, so some fall outside the track at both ends.
    const sys_seconds first = floor<seconds>(*track.front().time) - minutes(5);
    const seconds span = floor<seconds>(*track.back().time - *track.front().time) + minutes(10);
    std::vector<Photo> photos;
    for (int i = 0; i < kPhotos; ++i) {
        Photo photo;
        photo.path = "photo" + std::to_string(i) + ".jpg";
        // Photo i sits at first + span*i/1000, truncated to whole seconds. With a 4200 s span,
        // photo 1 is at 4 s and photo 2 at 8 s. The last photo falls just short of first + span.
        photo.read.tags.dateTimeOriginal = exifTime(first + span * i / kPhotos);
        photos.push_back(photo);
    }
    return photos;
}

// The camera zone is zero seconds, matching the UTC sys_seconds that exifTime writes from the
// track times.
tramor::geotag::GeotagSettings utcCamera() {
    tramor::geotag::GeotagSettings settings;
    settings.cameraZone = seconds(0);
    return settings;
}

// The GPX read, the photo list and the timeline are all built before the loop, so only planGeotags
// is timed.
void BM_MatchPhotos(benchmark::State& state) {
    const tramor::bench::LongTrackFiles files;
    const auto tracks = tracksOf(files.path("gpx"));
    const std::vector<Photo> photos = photosAlong(tracks.front());
    const tramor::geotag::TrackTimeline timeline(tracks);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tramor::geotag::planGeotags(photos, timeline, utcCamera()));
    }
    // One extra untimed run after the loop supplies the count of photos marked Placed for the
    // counters.
    const auto plans = tramor::geotag::planGeotags(photos, timeline, utcCamera());
    state.counters["placed"] = static_cast<double>(
        std::count_if(plans.begin(), plans.end(), [](const tramor::geotag::PhotoPlan& plan) {
            return plan.outcome == tramor::geotag::Outcome::Placed;
        }));
    state.counters["points"] = static_cast<double>(timeline.pointCount());
    state.counters["photos"] = kPhotos;
}
BENCHMARK(BM_MatchPhotos)->Unit(benchmark::kMillisecond);

// The photos are built once, but every pass rereads the GPX and rebuilds the timeline before
// matching.
void BM_MatchPhotosReadingTheGpx(benchmark::State& state) {
    const tramor::bench::LongTrackFiles files;
    const std::vector<Photo> photos = photosAlong(tracksOf(files.path("gpx")).front());
    for (auto _ : state) {
        const tramor::geotag::TrackTimeline timeline(tracksOf(files.path("gpx")));
        benchmark::DoNotOptimize(tramor::geotag::planGeotags(photos, timeline, utcCamera()));
    }
    state.counters["photos"] = kPhotos;
}
BENCHMARK(BM_MatchPhotosReadingTheGpx)->Unit(benchmark::kMillisecond);

// Writes 1000 copies of a tiny JPEG into a folder named by process id, times only the capture-time
// reads, then deletes the folder.
void BM_ReadPhotoTimes(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tramor-bench-photos-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < kPhotos; ++i) {
        paths.push_back((folder / ("photo" + std::to_string(i) + ".jpg")).string());
        tramor::testing_support::writePhoto(paths.back(), tramor::testing_support::kTinyJpeg);
    }
    tramor::platform::Exiv2Photos metadata;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tramor::geotag::readPhotos(paths, metadata));
    }
    std::filesystem::remove_all(folder);
    state.counters["photos"] = kPhotos;
}
BENCHMARK(BM_ReadPhotoTimes)->Unit(benchmark::kMillisecond);

}  // namespace
