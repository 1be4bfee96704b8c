#pragma once

// Rides for the track library's tests: points every 5 s whose places depend
// on the ride alone, so that a ride written twice is the same track.
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "files/gpx.h"
#include "files/track_sink.h"
#include "library/library.h"
#include "library/track_files.h"

namespace tramor::testing_support {

struct Ride {
    std::string name;
    std::chrono::sys_seconds start;
    int points;
};

// Rides in two years, three months and four weeks.
inline const std::vector<Ride> kRides = [] {
    using namespace std::chrono;
    return std::vector<Ride>{
        {"Morning ride", sys_days{2024y / 1 / 3} + hours{7}, 120},
        {"Lake loop", sys_days{2024y / 1 / 10} + hours{17}, 300},
        {"Hill climb", sys_days{2024y / 2 / 5} + hours{9}, 200},
        {"Commute", sys_days{2024y / 2 / 6} + hours{8}, 60},
        {"Evening run", sys_days{2025y / 3 / 1} + hours{18}, 90},
    };
}();

// Each point 0.0002 degree north and 0.0001 degree east of the one before,
// climbing 1 m a point for 49 points and then back down at once.
inline void addRide(files::TrackSink& sink, const Ride& ride) {
    sink.beginTrack(ride.name);
    for (int i = 0; i < ride.points; ++i) {
        tracks::TrackPoint point;
        point.time = ride.start + std::chrono::seconds{5 * i};
        point.latitude = 47.37 + i * 0.0002;
        point.longitude = 8.54 + static_cast<double>(ride.name.size()) * 0.01 + i * 0.0001;
        point.elevation = 400 + (i % 50);
        sink.point(point);
    }
    sink.endTrack();
}

inline std::string writeGpx(const std::string& path, const std::vector<Ride>& rides) {
    std::ofstream out(path);
    files::GpxTrackWriter writer(out);
    for (const Ride& ride : rides) {
        addRide(writer, ride);
    }
    writer.finish();
    return path;
}

// Keeps the rides, written to `gpxPath`, in the library at `libraryFile`;
// why they were not all added, empty when they were.
inline std::string keepRides(const std::string& libraryFile, const std::string& gpxPath,
                             const std::vector<Ride>& rides) {
    const library::Opened opened = library::Library::open(libraryFile);
    if (!opened.library) {
        return opened.error;
    }
    std::vector<std::string> notices;
    const library::ImportResult added =
        library::importTrackFile(*opened.library, writeGpx(gpxPath, rides), 0, notices);
    if (added.added != static_cast<int>(rides.size())) {
        return "added " + std::to_string(added.added) + " rides: " + added.error;
    }
    return {};
}

}  // namespace tramor::testing_support
