// Geotagging the photos of real cameras and phones (tests/data/cameras): each
// photo is written with nothing but its GPS tags changed, as exiftool reads
// it, or left byte for byte as it was with the reason; what a photo cannot
// take safely goes into an XMP sidecar on request; and a position taken off
// again leaves every other tag as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

namespace fs = std::filesystem;
using testing_support::Command;
using testing_support::shellQuoted;
using testing_support::TempDir;

// The expected result for one photo, taken from one line of the manifest.
struct CameraFile {
    std::string path;     // inside the corpus
    std::string outcome;  // "written", or "refused", "sidecar" or "skipped" ...
    std::string reason;   // ... with the text its line holds
};

// Only spaces are trimmed; a string of nothing but spaces gives "", and "  a b " gives "a b".
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// Blank lines and lines starting with '#' are skipped. The path is the text before the first '|',
// and the outcome the text after the last '|', split at its first ':'. For example "x.jpg | ... |
// refused: too big" gives path "x.jpg", outcome "refused" and reason "too big".
std::vector<CameraFile> corpus() {
    std::ifstream manifest(std::string(TRAMOR_CAMERA_DIR) + "/manifest.txt");
    std::vector<CameraFile> files;
    for (std::string line; std::getline(manifest, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string path = trimmed(line.substr(0, line.find('|')));
        const std::string outcome = trimmed(line.substr(line.rfind('|') + 1));
        const std::size_t colon = outcome.find(':');
        files.push_back({path, outcome.substr(0, colon),
                         colon == std::string::npos ? "" : trimmed(outcome.substr(colon + 1))});
    }
    return files;
}

// The manifest is read again on each call, and the files whose outcome is in the set are kept in
// manifest order.
std::vector<CameraFile> withOutcome(const std::set<std::string>& outcomes) {
    std::vector<CameraFile> chosen;
    for (const CameraFile& file : corpus()) {
        if (outcomes.contains(file.outcome)) {
            chosen.push_back(file);
        }
    }
    return chosen;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What exiftool reads of a file: every tag but the GPS ones and those of
// the file itself, sorted, its GPS tags and its warnings.
struct ExiftoolView {
    std::vector<std::string> tags;
    std::vector<std::string> gps;
    std::set<std::string> warnings;
};

// exiftool run once over many files: what it reads of each, by path.
std::map<std::string, ExiftoolView> exiftoolViews(const std::vector<std::string>& paths) {
    // These well-known exiftool options report duplicate tags, the group of each tag, short tag
    // names, unknown tags, validation and warnings. With several files, each file's block starts
    // with a "======== path" header.
    std::string command = "exiftool -a -G1 -s -u -validate -warning";
    for (const std::string& path : paths) {
        command += " " + shellQuoted(path);
    }
    std::map<std::string, ExiftoolView> views;
    ExiftoolView* view = nullptr;
    for (const std::string& line : linesOf(testing_support::run(command).output)) {
        if (line.rfind("======== ", 0) == 0) {
            // The header "======== " is 9 characters long, so the rest of the line is the path as
            // it was passed.
            view = &views[line.substr(9)];
            continue;
        }
        // The group is the text up to and including the first ']', for example "[GPS]".
        const std::string group = line.substr(0, line.find(']') + 1);
        // Lines before the first header, and indented continuation lines, are skipped.
        if (view == nullptr || line.rfind("    ", 0) == 0) {
            continue;
        }
        // Tags in the GPS group, and GPS tags in XMP-exif, are the ones geotagging may change, so
        // they are kept apart.
        if (group == "[GPS]" || (group == "[XMP-exif]" && line.find(" GPS") != std::string::npos)) {
            view->gps.push_back(line);
        } else if (line.find(" Warning ") != std::string::npos) {
            // A warning is keyed by the text after its first ':', so the same warning matches
            // before and after.
            view->warnings.insert(line.substr(line.find(':') + 1));
        } else if (group != "[Composite]" && group != "[System]" && group != "[File]" &&
                   group != "[ExifTool]") {
            // A rewritten PNG keeps its thumbnail, at another offset.
            view->tags.push_back(
                line.find(" ThumbnailOffset ") == std::string::npos ? line : "ThumbnailOffset");
        }
    }
    for (auto& [path, read] : views) {
        // Sorting makes the comparison independent of the order in which tags appear.
        std::sort(read.tags.begin(), read.tags.end());
    }
    return views;
}

struct Place {
    // NAN marks a coordinate that was never read.
    double latitude = NAN;
    double longitude = NAN;
};

// The decimal degrees exiftool reads, signed by their references, by path.
std::map<std::string, Place> placesOf(const std::vector<std::string>& paths,
                                      const std::string& group) {
    // With -n the degrees are signed decimals, and with -T each file gives one tab-separated row;
    // `group` (for example "XMP:") picks the group the GPS tags are read from.
    std::string command =
        "exiftool -n -T -Directory -FileName -" + group + "GPSLatitude -" + group + "GPSLongitude";
    for (const std::string& path : paths) {
        command += " " + shellQuoted(path);
    }
    std::map<std::string, Place> places;
    for (const std::string& line : linesOf(testing_support::run(command).output)) {
        std::istringstream fields(line);
        std::string folder, name, latitude, longitude;
        if (std::getline(fields, folder, '\t') && std::getline(fields, name, '\t') &&
            std::getline(fields, latitude, '\t') && std::getline(fields, longitude, '\t') &&
            latitude != "-") {
            // The key joins the folder and the file name back into the path that was passed.
            places[folder + "/" + name] = {std::stod(latitude), std::stod(longitude)};
        }
    }
    return places;
}

// The place of each "PATH: placed at LAT, LON, ..." line, by path.
std::map<std::string, Place> placedBy(const std::string& output) {
    std::map<std::string, Place> placed;
    for (const std::string& line : linesOf(output)) {
        const std::size_t at = line.find(": placed at ");
        if (at == std::string::npos) {
            continue;
        }
        // ": placed at " is 12 characters long, so the numbers start right after it.
        std::istringstream numbers(line.substr(at + 12));
        Place place;
        char comma = 0;
        // The comma character takes up the ','. For example "a.jpg: placed at 46.5, 7.5, ..."
        // gives {46.5, 7.5} under "a.jpg".
        numbers >> place.latitude >> comma >> place.longitude;
        placed[line.substr(0, at)] = place;
    }
    return placed;
}

// The line the command printed for `path`.
std::string lineFor(const std::string& output, const std::string& path) {
    for (const std::string& line : linesOf(output)) {
        // The line must start with the path followed by ": "; when none does, "" is returned, and
        // any search for a reason in it fails.
        if (line.rfind(path + ": ", 0) == 0) {
            return line;
        }
    }
    return {};
}

// The asserts here end only this helper, and SCOPED_TRACE names the photo in any failure.
void expectSamePlaces(const std::map<std::string, Place>& read,
                      const std::map<std::string, Place>& placed, const std::string& path) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(read.contains(path));
    ASSERT_TRUE(placed.contains(path));
    // Read and printed places must agree to within 1e-6 degrees.
    EXPECT_NEAR(read.at(path).latitude, placed.at(path).latitude, 1e-6);
    EXPECT_NEAR(read.at(path).longitude, placed.at(path).longitude, 1e-6);
}

// Copies of the corpus files with a track: a day either side of each
// photo's capture time, which covers any camera zone.
class CameraFilesTest : public ::testing::Test {
  protected:
    std::vector<std::string> copy(const std::vector<CameraFile>& files) {
        std::vector<std::string> photos;
        // With TZ=UTC and -d %s, exiftool prints each photo's capture time as epoch seconds,
        // treating the camera's clock time as UTC.
        std::string command = "TZ=UTC exiftool -T -d %s -DateTimeOriginal";
        for (const CameraFile& file : files) {
            // Each copy keeps only the corpus file's name and is placed in the temporary folder.
            photos.push_back(dir.file(fs::path(file.path).filename().string()));
            fs::copy_file(std::string(TRAMOR_CAMERA_DIR) + "/" + file.path, photos.back());
            command += " " + shellQuoted(photos.back());
        }
        std::string tracks;
        for (const std::string& line : linesOf(testing_support::run(command).output)) {
            // Lines that are not all digits, such as "-" for a photo without DateTimeOriginal, are
            // skipped, so no track is made for that photo.
            if (line.empty() || line.find_first_not_of("0123456789") != std::string::npos) {
                continue;
            }
            const long long second = std::stoll(line);
            // Each track runs from (46, 7) a day before the capture time to (47, 8) a day after
            // it, so the capture time falls inside the track whatever zone the camera used.
            tracks += "<trk><trkseg>" + trackPoint(46, 7, second - 86400) +
                      trackPoint(47, 8, second + 86400) + "</trkseg></trk>";
        }
        track = dir.write("tracks.gpx",
                          "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\" "
                          "xmlns=\"http://www.topografix.com/GPX/1/1\">" +
                              tracks + "</gpx>");
        return photos;
    }

    Command geotag(const std::vector<std::string>& photos, const std::string& options) const {
        std::string command = shellQuoted(TRAMOR_CLI) + " geotag";
        for (const std::string& photo : photos) {
            command += " " + shellQuoted(photo);
        }
        // --remove is given without the track, the zone or the gap options.
        if (options != "--remove") {
            command += " --track " + shellQuoted(track) + " --camera-tz 0 --max-gap 90000";
        }
        return testing_support::run(command + " " + options);
    }

    static std::string trackPoint(double latitude, double longitude, long long second) {
        // For example, second 90061 gives day 1 and a clock of 1:01:01, which prints as
        // "1970-01-02T01:01:01Z".
        const std::chrono::sys_seconds time{std::chrono::seconds(second)};
        const auto day = std::chrono::floor<std::chrono::days>(time);
        const std::chrono::year_month_day date{day};
        const std::chrono::hh_mm_ss clock{time - day};
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02ldZ",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                      static_cast<long>(clock.minutes().count()),
                      static_cast<long>(clock.seconds().count()));
        return "<trkpt lat=\"" + std::to_string(latitude) + "\" lon=\"" +
               std::to_string(longitude) + "\"><ele>1000</ele><time>" + text + "</time></trkpt>";
    }

    TempDir dir;
    std::string track;
};

TEST_F(CameraFilesTest, EachPhotoGetsItsPositionWithNothingElseChangedOrStaysByteForByte) {
    const std::vector<CameraFile> files = corpus();
    const std::vector<std::string> photos = copy(files);
    std::vector<std::string> originals;
    for (const std::string& photo : photos) {
        // The original bytes are kept so that photos meant to stay unchanged can be compared byte
        // for byte.
        originals.push_back(TempDir::read(photo));
    }
    const auto before = exiftoolViews(photos);

    const Command run = geotag(photos, "--overwrite");
    const auto after = exiftoolViews(photos);
    const auto placed = placedBy(run.output);
    const auto read = placesOf(photos, "");
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        const std::string& photo = photos[i];
        const std::string line = lineFor(run.output, photo);
        // A photo that is not written must have its reason in its output line and keep every byte.
        if (files[i].outcome != "written") {
            EXPECT_NE(line.find(files[i].reason), std::string::npos) << line;
            EXPECT_TRUE(TempDir::read(photo) == originals[i]) << "changed";
            continue;
        }
        EXPECT_NE(line.find(": placed at "), std::string::npos) << line;
        // The position exiftool reads must be the one the command printed.
        expectSamePlaces(read, placed, photo);
        // Apart from the GPS tags, the sorted tags must match exactly, and any warning after
        // writing must already have been there before.
        EXPECT_EQ(after.at(photo).tags, before.at(photo).tags);
        for (const std::string& warning : after.at(photo).warnings) {
            EXPECT_TRUE(before.at(photo).warnings.contains(warning)) << "new warning:" << warning;
        }
        // exiv2 must still parse the written photo and exit with 0.
        EXPECT_EQ(
            testing_support::run("exiv2 -pa " + shellQuoted(photo) + " >/dev/null").exitCode(), 0);
    }
}

TEST_F(CameraFilesTest, WhatAPhotoCannotTakeSafelyGoesIntoItsSidecarAndComesOffAgain) {
    const std::vector<CameraFile> files = withOutcome({"refused", "sidecar"});
    const std::vector<std::string> photos = copy(files);
    std::vector<std::string> originals;
    std::vector<std::string> sidecars;
    for (const std::string& photo : photos) {
        originals.push_back(TempDir::read(photo));
        // The sidecar sits beside the photo, with the extension replaced by ".xmp".
        sidecars.push_back(fs::path(photo).replace_extension(".xmp").string());
    }
    const auto before = exiftoolViews(photos);

    const Command run = geotag(photos, "--sidecar --overwrite");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    const auto placed = placedBy(run.output);
    // The positions are read from the XMP group of the sidecars, not from the photos.
    const auto read = placesOf(sidecars, "XMP:");
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        EXPECT_NE(lineFor(run.output, photos[i]).find(files[i].reason), std::string::npos);
        EXPECT_TRUE(TempDir::read(photos[i]) == originals[i]) << "changed";
        ASSERT_TRUE(fs::exists(sidecars[i])) << run.output;
        SCOPED_TRACE(sidecars[i]);
        ASSERT_TRUE(read.contains(sidecars[i]));
        ASSERT_TRUE(placed.contains(photos[i]));
        EXPECT_NEAR(read.at(sidecars[i]).latitude, placed.at(photos[i]).latitude, 1e-6);
        EXPECT_NEAR(read.at(sidecars[i]).longitude, placed.at(photos[i]).longitude, 1e-6);
        // exiv2, as a second reader, must also find the latitude in the sidecar.
        const Command exiv2 = testing_support::run("exiv2 -px " + shellQuoted(sidecars[i]));
        EXPECT_NE(exiv2.output.find("Xmp.exif.GPSLatitude"), std::string::npos) << exiv2.output;
    }

    // The sidecars' positions count as the photos'.
    const Command again = geotag(photos, "--sidecar");
    // "0 of N photos placed" shows that no photo was placed again because each already counts its
    // sidecar's position.
    EXPECT_NE(again.output.find("0 of " + std::to_string(photos.size()) + " photos placed"),
              std::string::npos)
        << again.output;
    // Taken off, the position goes from the sidecar, and from the photo
    // where the photo held one of its own and can be written.
    const Command removed = geotag(photos, "--remove");
    const auto after = exiftoolViews(photos);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].path);
        // After removal, every sidecar must be gone.
        EXPECT_FALSE(fs::exists(sidecars[i]));
        const std::string line = lineFor(removed.output, photos[i]);
        if (TempDir::read(photos[i]) == originals[i]) {
            // A photo never written into may keep a position of its own.
            EXPECT_TRUE(line.find("not written") == std::string::npos ||
                        (files[i].outcome == "sidecar" &&
                         line.find("its own GPS tags stay") != std::string::npos))
                << line;
        } else {
            // A photo that was rewritten must have lost all its GPS tags and kept every other tag.
            EXPECT_EQ(after.at(photos[i]).gps, std::vector<std::string>{});
            EXPECT_EQ(after.at(photos[i]).tags, before.at(photos[i]).tags);
        }
    }
}

TEST_F(CameraFilesTest, APositionTakenOffLeavesEveryOtherTagAsItWas) {
    const std::vector<std::string> photos = copy(withOutcome({"written"}));
    const auto before = exiftoolViews(photos);
    // The removal below only means something if the photos were actually written first.
    ASSERT_EQ(geotag(photos, "--overwrite").exitCode(), 0);

    const Command removed = geotag(photos, "--remove");
    EXPECT_EQ(removed.exitCode(), 0) << removed.output;
    const auto after = exiftoolViews(photos);
    for (const std::string& photo : photos) {
        SCOPED_TRACE(photo);
        EXPECT_EQ(after.at(photo).tags, before.at(photo).tags);
        EXPECT_EQ(after.at(photo).gps, std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tramor
