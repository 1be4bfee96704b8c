/*
 * Builds, for the benchmarks, one long generated track as GPX text. It writes that text, together
 * with its KML and .trk conversions, into a temporary folder named by process id. The folder lasts
 * as long as the LongTrackFiles object that made it.
 */
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/track_conversion.h"
#include "files/xml_time.h"
#include "fixtures/track_generator.h"
#include "form/number_text.h"

namespace tramor::bench {

// A 32768-point track as a logger's GPX file: position, elevation, time,
// heart rate and speed for each point.
inline std::string longGpx() {
    sim::TrackRecipe recipe;
    recipe.points = 32768;
    // A fixed seed of 1 gives the same track on every run.
    const sim::FixtureTrack track = sim::generateTrack(recipe, 1);
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\" "
        "version=\"1.1\" creator=\"bench\">\n<trk><name>Long ride</name><trkseg>\n";
    for (const auto& point : track.points) {
        // Latitude and longitude get six decimals and elevation one. Heart rate is always 130, and
        // speed is divided by 3.6 to turn km/h into metres per second.
        text += "<trkpt lat=\"" + form::formatFixed(point.latitude, 6, ".") + "\" lon=\"" +
                form::formatFixed(point.longitude, 6, ".") + "\"><ele>" +
                form::formatFixed(point.altitude, 1, ".") + "</ele><time>" +
                files::xmlDateTimeText(point.time) +
                "</time><extensions><gpxtpx:TrackPointExtension><gpxtpx:hr>130</gpxtpx:hr>"
                "<gpxtpx:speed>" +
                form::formatFixed(point.speedKmh / 3.6, 2, ".") +
                "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions></trkpt>\n";
    }
    return text + "</trkseg></trk></gpx>\n";
}

// The long track as a GPX, a KML and a .trk file, in a folder of their own.
struct LongTrackFiles {
    LongTrackFiles() {
        std::filesystem::create_directories(folder);
        // The temporary stream is flushed and closed at the end of this statement, so the GPX is
        // complete before the conversions read it.
        std::ofstream(path("gpx")) << longGpx();
        for (const char* format : {"kml", "trk"}) {
            // The KML and .trk files are converted from the GPX just written, and the results are
            // not checked.
            files::convertTracks(path("gpx"), path(format), 0, "https://host");
        }
    }
    ~LongTrackFiles() { std::filesystem::remove_all(folder); }
    // Copying is deleted so that only one object ever removes the folder.
    LongTrackFiles(const LongTrackFiles&) = delete;
    LongTrackFiles& operator=(const LongTrackFiles&) = delete;

    std::string path(const std::string& format) const {
        return (folder / ("long." + format)).string();
    }

    // Two objects alive in one process share this folder, and the first one destroyed removes it
    // for both.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tramor-bench-" + std::to_string(::getpid()));
};

}  // namespace tramor::bench
