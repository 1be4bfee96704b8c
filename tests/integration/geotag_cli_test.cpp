// Geotagging through the command line on JPEGs the tests make: positions read
// back with exiftool, every other tag and the image data unchanged, photos
// that cannot be written left as they were, and the positions side by side
// with gpscorrelate's on the same photos and GPX.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "support/temp_dir.h"
#include "support/tiny_photos.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::shellQuoted;
using testing_support::TempDir;

// Two tracks. The first has two segments (a minute apart) and a pause of
// 300 s in its first; the second starts below sea level and then has no
// altitude.
constexpr const char* kTracks =
    R"(<?xml version="1.0"?><gpx version="1.1" creator="test" xmlns="http://www.topografix.com/GPX/1/1">
<trk><name>walk</name><trkseg>
<trkpt lat="47.0" lon="8.0"><ele>400</ele><time>2026-05-01T08:00:00Z</time></trkpt>
<trkpt lat="47.001" lon="8.002"><ele>420</ele><time>2026-05-01T08:01:40Z</time></trkpt>
<trkpt lat="47.002" lon="8.002"><ele>410</ele><time>2026-05-01T08:06:40Z</time></trkpt>
</trkseg><trkseg>
<trkpt lat="47.003" lon="8.003"><ele>415</ele><time>2026-05-01T08:07:40Z</time></trkpt>
<trkpt lat="47.004" lon="8.004"><ele>425</ele><time>2026-05-01T08:08:40Z</time></trkpt>
</trkseg></trk>
<trk><name>ride</name><trkseg>
<trkpt lat="-47.01" lon="-8.01"><ele>-20</ele><time>2026-05-01T09:00:00Z</time></trkpt>
<trkpt lat="-47.011" lon="-8.012"><time>2026-05-01T09:01:00Z</time></trkpt>
</trkseg></trk></gpx>)";

// With exiftool's -f, a missing tag prints as "-": the numbers then have no value, while the
// strings keep "-", which is why expected times use "-".
struct Gps {
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::string time;     // GPSTimeStamp
    std::string date;     // GPSDateStamp
    std::string datum;    // GPSMapDatum
    std::string version;  // GPSVersionID
};

// Flat approximation on a 6371 km sphere, about 111195 m per degree; east is scaled by the cosine
// of the first latitude. A difference of 0.001 degrees of latitude gives about 111.2 m, precise
// enough for the 1 m and 25 m limits used here.
double metresBetween(double latitude1, double longitude1, double latitude2, double longitude2) {
    constexpr double kMetresPerDegree = 6371000 * std::numbers::pi / 180;
    const double north = (latitude2 - latitude1) * kMetresPerDegree;
    const double east =
        (longitude2 - longitude1) * kMetresPerDegree * std::cos(latitude1 * std::numbers::pi / 180);
    return std::hypot(north, east);
}

std::optional<double> numberOrNone(const std::string& text) {
    return text == "-" ? std::nullopt : std::optional<double>(std::stod(text));
}

// The GPS tags of each photo as exiftool reads them, numbers signed by their
// references, by path; one run of exiftool reads them all.
std::map<std::string, Gps> gpsOfEach(const std::vector<std::string>& photos) {
    std::string names;
    for (const std::string& photo : photos) {
        names += " " + shellQuoted(photo);
    }
    // -n prints numbers with signs from the reference tags, -f forces a line for each missing tag
    // and -s3 prints values only, so each photo gives seven lines in the order the tags are
    // listed.
    const Command command = testing_support::run(
        "exiftool -n -f -s3 -GPSLatitude -GPSLongitude -GPSAltitude -GPSTimeStamp "
        "-GPSDateStamp -GPSMapDatum -GPSVersionID" +
        names);
    EXPECT_EQ(command.exitCode(), 0) << command.output;
    // Several photos are each headed by "======== path" and followed by a count.
    std::map<std::string, std::vector<std::string>> values;
    // For a single photo exiftool prints no header, so its lines are given to that path up front;
    // with several, each header switches the current photo, and the summary line is skipped.
    std::string photo = photos.size() == 1 ? photos.front() : "";
    std::istringstream lines(command.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("======== ")) {
            photo = line.substr(9);
        } else if (!line.ends_with(" files read")) {
            values[photo].push_back(line);
        }
    }
    std::map<std::string, Gps> read;
    for (const std::string& path : photos) {
        const std::vector<std::string>& tags = values[path];
        // The header path must match the argument as passed, or the photo finds no lines; a photo
        // without exactly seven lines fails and is left out, so later lookups get a Gps with no
        // position.
        if (tags.size() != 7) {
            ADD_FAILURE() << path << "\n" << command.output;
            continue;
        }
        read[path] = {numberOrNone(tags[0]),
                      numberOrNone(tags[1]),
                      numberOrNone(tags[2]),
                      tags[3],
                      tags[4],
                      tags[5],
                      tags[6]};
    }
    return read;
}

Gps gpsOf(const std::string& photo) {
    return gpsOfEach({photo})[photo];
}

// Every tag exiv2 shows but the GPS ones.
std::string otherThanGps(const std::string& photo) {
    const Command dump = testing_support::run("exiv2 -pa " + shellQuoted(photo));
    std::istringstream lines(dump.output);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests for a prefix; the GPS tags and the pointer to their
        // directory are dropped because geotagging changes them.
        if (line.rfind("Exif.GPSInfo.", 0) == 0 || line.rfind("Exif.Image.GPSTag ", 0) == 0) {
            continue;
        }
        // The offsets of the Exif directory and the thumbnail move when the
        // GPS directory is added; their names stay.
        for (const char* pointer :
             {"Exif.Image.ExifTag ", "Exif.Thumbnail.JPEGInterchangeFormat "}) {
            // Keeps the tag name but drops the value, so a moved offset does not count as a
            // change.
            if (line.rfind(pointer, 0) == 0) {
                line = pointer;
            }
        }
        kept += line + "\n";
    }
    return kept;
}

// Every tag exiftool shows but the GPS ones and those of the file itself
// (its size and times), sorted: libexiv2 writes the IPTC segment after the
// XMP one even where another program had it before.
std::string otherThanGpsByExiftool(const std::string& photo) {
    // -a shows duplicate tags and -G1 prefixes each line with its group in brackets, which is cut
    // off up to the first ']'.
    const Command dump = testing_support::run("exiftool -a -G1 -s " + shellQuoted(photo));
    EXPECT_EQ(dump.exitCode(), 0) << dump.output;
    std::istringstream lines(dump.output);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);) {
        const std::string group = line.substr(0, line.find(']') + 1);
        // GPS is what geotagging changes, Composite is derived from it, and System, File and
        // ExifTool describe the file and the tool rather than its metadata.
        if (group != "[GPS]" && group != "[Composite]" && group != "[System]" &&
            group != "[File]" && group != "[ExifTool]") {
            // The thumbnail's offset moves when the GPS directory is added.
            kept.push_back(line.find(" ThumbnailOffset ") == std::string::npos ? line
                                                                               : "ThumbnailOffset");
        }
    }
    // Sorting makes the comparison blind to the order of the segments in the file.
    std::sort(kept.begin(), kept.end());
    std::string text;
    for (const std::string& line : kept) {
        text += line + "\n";
    }
    return text;
}

// The bytes of the thumbnail the photo holds, as exiftool extracts them, in hex.
std::string thumbnailOf(const std::string& photo) {
    // od prints the bytes as space-separated hex pairs, so the test can look for the JPEG start
    // "ff d8 ff".
    return testing_support::run("exiftool -b -ThumbnailImage " + shellQuoted(photo) +
                                " | od -An -v -tx1")
        .output;
}

// The image data of a JPEG: from the start of scan on.
std::string scanData(const std::string& photo) {
    const std::string bytes = TempDir::read(photo);
    // The last start-of-scan marker is taken, so one inside an embedded thumbnail earlier in the
    // file is passed over; a file without the marker throws std::out_of_range.
    return bytes.substr(bytes.rfind("\xff\xda"));
}

// Default member initialisers let recipes be written with only a name and a time, as the
// gpscorrelate test does.
struct PhotoRecipe {
    std::string name;
    std::optional<std::string> taken{};  // DateTimeOriginal
    std::optional<std::string> zone{};   // OffsetTimeOriginal
    bool tagged = false;                 // holds a position already
};

// A photo with a capture time, camera tags, a comment, IPTC and XMP: a PNG
// or a TIFF by its extension, otherwise a JPEG.
void makePhoto(const std::string& path, const PhotoRecipe& recipe) {
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".png") {
        testing_support::writePhoto(path, testing_support::kTinyPng);
    } else if (extension == ".tif") {
        testing_support::writePhoto(path, testing_support::kTinyTiff);
    } else {
        testing_support::writePhoto(path, testing_support::kTinyJpeg);
    }
    auto image = Exiv2::ImageFactory::open(path);
    image->readMetadata();
    Exiv2::ExifData& exif = image->exifData();
    exif["Exif.Image.Make"] = "Tramor Test";
    exif["Exif.Image.Model"] = "Cam 1";
    exif["Exif.Image.Artist"] = "A. Walker";
    // exiv2 reads the "charset=Ascii " prefix as the comment's character set, not as part of its
    // text.
    exif["Exif.Photo.UserComment"] = "charset=Ascii by the lake";
    exif["Exif.Photo.ExposureTime"] = "1/250";
    if (recipe.taken) {
        exif["Exif.Photo.DateTimeOriginal"] = *recipe.taken;
    }
    if (recipe.zone) {
        exif["Exif.Photo.OffsetTimeOriginal"] = *recipe.zone;
    }
    // An existing fix of 10 N, 20 E at 9999 m above sea level (reference 0), which the skipped
    // photo must keep unchanged.
    if (recipe.tagged) {
        exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
        exif["Exif.GPSInfo.GPSLatitude"] = "10/1 0/1 0/1";
        exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
        exif["Exif.GPSInfo.GPSLongitude"] = "20/1 0/1 0/1";
        exif["Exif.GPSInfo.GPSAltitudeRef"] = "0";
        exif["Exif.GPSInfo.GPSAltitude"] = "9999/1";
    }
    // IPTC and XMP are written too, so the checks of other tags cover all three kinds of metadata.
    image->iptcData()["Iptc.Application2.Caption"] = "Lake";
    image->xmpData()["Xmp.dc.subject"] = "walk";
    image->writeMetadata();
}

class GeotagCliTest : public ::testing::Test {
  protected:
    // Every test starts with the two tracks of kTracks in its own directory.
    void SetUp() override { track = dir.write("tracks.gpx", kTracks); }

    std::string photo(const PhotoRecipe& recipe) {
        const std::string path = dir.file(recipe.name);
        makePhoto(path, recipe);
        return path;
    }

    // Photos come first, then --track with the fixture's GPX, then the test's options as given.
    Command geotag(const std::vector<std::string>& photos, const std::string& options) const {
        std::string command = shellQuoted(TRAMOR_CLI) + " geotag";
        for (const std::string& path : photos) {
            command += " " + shellQuoted(path);
        }
        return testing_support::run(command + " --track " + shellQuoted(track) + " " + options);
    }

    TempDir dir;
    std::string track;
};

// line is what the CLI prints after the photo's path; time is the GPSTimeStamp expected
// afterwards, "-" when none is written.
struct Expected {
    std::string name;
    std::string line;  // after "PATH: "
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> altitude;
    std::string time;
};

TEST_F(GeotagCliTest, PlacesPhotosOnTheTracksAndTellsWhyOthersAreSkipped) {
    // With --camera-tz 2 each capture time minus two hours is UTC. mid at 10:00:25 is 08:00:25, a
    // quarter through the first 100 s leg: 47 + 0.00025, 8 + 0.0005, 400 + 5 m. own-zone's own
    // -03:00 wins over --camera-tz: 08:03:20 is a third into the 300 s pause, giving 416.7 m.
    const std::vector<PhotoRecipe> recipes = {
        {"mid.jpg", "2026:05:01 10:00:25", {}, false},
        {"point.jpg", "2026:05:01 10:01:40", {}, false},
        {"own-zone.jpg", "2026:05:01 05:03:20", "-03:00", false},
        {"south-west.jpg", "2026:05:01 11:00:30", {}, false},
        {"below-sea.jpg", "2026:05:01 11:00:00", {}, false},
        {"early.jpg", "2026:05:01 09:59:50", {}, false},
        {"pause.jpg", "2026:05:01 10:04:10", {}, false},
        {"between.jpg", "2026:05:01 10:30:00", {}, false},
        {"tagged.jpg", "2026:05:01 10:00:25", {}, true},
        {"no-time.jpg", {}, {}, false},
    };
    // pause at 08:04:10 is 150 s from both ends of the pause, over the 120 s gap. between at
    // 08:30:00 is 1280 s after the walk's end at 08:08:40 and 1800 s before the ride. south-west
    // is halfway along the ride, whose second point has no elevation, so no altitude is written.
    const std::vector<Expected> expected = {
        {"mid.jpg", "placed at 47.000250, 8.000500, 405.0 m, 2026-05-01 08:00:25 UTC", 47.00025,
         8.0005, 405, "08:00:25"},
        {"point.jpg", "placed at 47.001000, 8.002000, 420.0 m, 2026-05-01 08:01:40 UTC", 47.001,
         8.002, 420, "08:01:40"},
        {"own-zone.jpg", "placed at 47.001333, 8.002000, 416.7 m, 2026-05-01 08:03:20 UTC",
         47.001 + 0.001 / 3, 8.002, 420 - 10.0 / 3, "08:03:20"},
        {"south-west.jpg",
         "placed at -47.010500, -8.011000, 2026-05-01 09:00:30 UTC",
         -47.0105,
         -8.011,
         {},
         "09:00:30"},
        {"below-sea.jpg", "placed at -47.010000, -8.010000, -20.0 m, 2026-05-01 09:00:00 UTC",
         -47.01, -8.01, -20, "09:00:00"},
        {"early.jpg",
         "skipped: taken before the tracks begin (10 s before the first point)",
         {},
         {},
         {},
         "-"},
        {"pause.jpg",
         "skipped: no track point within 120 s (the nearest is 150 s away)",
         {},
         {},
         {},
         "-"},
        {"between.jpg",
         "skipped: taken between two tracks (1280 s from the nearest)",
         {},
         {},
         {},
         "-"},
        {"tagged.jpg", "skipped: has a position already", 10, 20, 9999, "-"},
        {"no-time.jpg", "skipped: no capture time (DateTimeOriginal)", {}, {}, {}, "-"},
    };
    std::vector<std::string> photos;
    for (const PhotoRecipe& recipe : recipes) {
        photos.push_back(photo(recipe));
    }
    const Command run = geotag(photos, "--camera-tz 2");
    EXPECT_EQ(run.exitCode(), 0) << run.output;

    std::string lines;
    for (const Expected& e : expected) {
        lines += dir.file(e.name) + ": " + e.line + "\n";
    }
    // The output is compared whole, one line per photo in argument order, then the count of placed
    // photos: five of the ten.
    EXPECT_EQ(run.output, lines + "5 of 10 photos placed\n");
    std::map<std::string, Gps> placed = gpsOfEach(photos);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const Gps gps = placed[dir.file(e.name)];
        // A skipped photo keeps the GPS it had: none, or the tagged photo's old fix, which has no
        // time.
        ASSERT_EQ(gps.latitude.has_value(), e.latitude.has_value());
        if (e.latitude) {
            EXPECT_LT(metresBetween(*gps.latitude, *gps.longitude, *e.latitude, *e.longitude), 1.0);
        }
        ASSERT_EQ(gps.altitude.has_value(), e.altitude.has_value());
        if (e.altitude) {
            EXPECT_NEAR(*gps.altitude, *e.altitude, 0.01);
        }
        EXPECT_EQ(gps.time, e.time);
        // Date, datum and version are checked only on photos this run placed.
        if (e.time != "-") {
            EXPECT_EQ(gps.date, "2026:05:01");
            EXPECT_EQ(gps.datum, "WGS-84");
            EXPECT_EQ(gps.version, "2 3 0 0");
        }
    }
}

TEST_F(GeotagCliTest, EveryOtherTagAndTheImageStayAsTheyWere) {
    // The zone "+02:00" matches --camera-tz 2, so the photo is placed at the same point as mid.
    const std::string placed = photo({"placed.jpg", "2026:05:01 10:00:25", "+02:00", false});
    const std::string replaced = photo({"replaced.jpg", "2026:05:01 10:00:25", {}, true});
    // A photo whose metadata another program wrote, with a thumbnail as
    // camera photos have, and more tags from it in the others; XMP with that
    // program's toolkit among them.
    const std::string foreign = dir.file("foreign.jpg");
    const std::string thumb = dir.file("thumb.jpg");
    testing_support::writePhoto(foreign, testing_support::kTinyJpeg);
    testing_support::writePhoto(thumb, testing_support::kTinyJpeg);
    // exiftool adds tags beside exiv2's to the first two photos; the third gets metadata from
    // exiftool alone, and its thumbnail is loaded from a file through exiftool's "<=" form.
    const Command more = testing_support::run(
        "exiftool -q -overwrite_original -XMP-dc:Title=Lake -XMP-dc:Creator=Walker "
        "-IPTC:Keywords=walk -Copyright=Walker -Software=Editor " +
        shellQuoted(placed) + " " + shellQuoted(replaced) +
        " && exiftool -q "
        "-overwrite_original -DateTimeOriginal='2026:05:01 10:00:25' -Make=Other "
        "-IPTC:Keywords=lake -XMP-dc:Subject=walk '-ThumbnailImage<=" +
        thumb + "' " + shellQuoted(foreign));
    ASSERT_EQ(more.exitCode(), 0) << more.output;
    const std::string foreignBefore = otherThanGps(foreign);
    const std::string foreignDump = otherThanGpsByExiftool(foreign);
    const std::string thumbnail = thumbnailOf(foreign);
    // The thumbnail must be a JPEG, or its later comparison would prove nothing.
    ASSERT_NE(thumbnail.find("ff d8 ff"), std::string::npos) << thumbnail;
    const std::string placedBefore = otherThanGps(placed);
    const std::string replacedBefore = otherThanGps(replaced);
    const std::string placedDump = otherThanGpsByExiftool(placed);
    const std::string replacedDump = otherThanGpsByExiftool(replaced);
    ASSERT_NE(placedDump.find("XMPToolkit"), std::string::npos);
    // Both photos start from kTinyJpeg, so the scan data taken from one serves for both after the
    // run.
    const std::string image = scanData(placed);
    ASSERT_NE(placedBefore.find("Iptc.Application2.Caption"), std::string::npos);
    ASSERT_NE(placedBefore.find("Xmp.dc.subject"), std::string::npos);

    // --overwrite lets the tagged photo be placed again, so its unrelated tags are checked after a
    // real write.
    const Command run = geotag({placed, replaced, foreign}, "--camera-tz 2 --overwrite");
    ASSERT_EQ(run.exitCode(), 0) << run.output;
    EXPECT_TRUE(gpsOf(placed).latitude);
    EXPECT_TRUE(gpsOf(foreign).latitude);
    EXPECT_EQ(otherThanGps(foreign), foreignBefore);
    EXPECT_EQ(otherThanGpsByExiftool(foreign), foreignDump);
    EXPECT_EQ(thumbnailOf(foreign), thumbnail);
    EXPECT_EQ(otherThanGps(placed), placedBefore);
    EXPECT_EQ(otherThanGps(replaced), replacedBefore);
    EXPECT_EQ(otherThanGpsByExiftool(placed), placedDump);
    EXPECT_EQ(otherThanGpsByExiftool(replaced), replacedDump);
    EXPECT_EQ(scanData(placed), image);
    EXPECT_EQ(scanData(replaced), image);
}

// The TIFF must be reported as skipped and keep every byte, while the PNG gets a position and
// keeps its other tags.
TEST_F(GeotagCliTest, PngIsWrittenAndTiffLeftAlone) {
    const std::string png = photo({"mid.png", "2026:05:01 10:00:25", {}, false});
    const std::string tiff = photo({"mid.tif", "2026:05:01 10:00:25", {}, false});
    const std::string pngTags = otherThanGps(png);
    const std::string tiffBytes = TempDir::read(tiff);
    ASSERT_NE(pngTags.find("Exif.Photo.DateTimeOriginal"), std::string::npos);

    const Command run = geotag({png, tiff}, "--camera-tz 2");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    EXPECT_NE(run.output.find(
                  tiff +
                  ": skipped: a TIF file is never written into; a sidecar can take its position\n"),
              std::string::npos)
        << run.output;
    const Gps gps = gpsOf(png);
    ASSERT_TRUE(gps.latitude);
    EXPECT_LT(metresBetween(*gps.latitude, *gps.longitude, 47.00025, 8.0005), 1.0);
    EXPECT_EQ(otherThanGps(png), pngTags);
    EXPECT_EQ(TempDir::read(tiff), tiffBytes);
}

// The output still reports the placement, but neither the photo nor a backup is written despite
// --backup.
TEST_F(GeotagCliTest, ADryRunWritesNothing) {
    const std::string mid = photo({"mid.jpg", "2026:05:01 10:00:25", {}, false});
    const std::string before = TempDir::read(mid);
    const Command run = geotag({mid}, "--camera-tz 2 --dry-run --backup");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    EXPECT_EQ(run.output, mid +
                              ": placed at 47.000250, 8.000500, 405.0 m, 2026-05-01 08:00:25 UTC\n"
                              "1 of 1 photos placed (dry run: nothing written)\n");
    EXPECT_EQ(TempDir::read(mid), before);
    EXPECT_FALSE(std::filesystem::exists(mid + ".bak"));
}

// The photo lands halfway along the ride at 09:00:30 UTC, where there is no elevation, so the old
// 9999 m altitude must be gone, not kept.
TEST_F(GeotagCliTest, OverwriteReplacesAPositionAndTheBackupKeepsTheOriginal) {
    // Placed on the track without altitudes: the altitude held before goes.
    const std::string tagged = photo({"tagged.jpg", "2026:05:01 11:00:30", {}, true});
    const std::string original = TempDir::read(tagged);
    const Command run = geotag({tagged}, "--camera-tz 2 --overwrite --backup");
    ASSERT_EQ(run.exitCode(), 0) << run.output;
    const Gps gps = gpsOf(tagged);
    ASSERT_TRUE(gps.latitude);
    EXPECT_LT(metresBetween(*gps.latitude, *gps.longitude, -47.0105, -8.011), 1.0);
    EXPECT_FALSE(gps.altitude);
    EXPECT_EQ(TempDir::read(tagged + ".bak"), original);

    // A second run keeps the first backup, which holds the original.
    ASSERT_EQ(geotag({tagged}, "--camera-tz 2 --overwrite --backup --offset 10").exitCode(), 0);
    EXPECT_EQ(TempDir::read(tagged + ".bak"), original);
}

// 02:59:50 at UTC-5 is 07:59:50 UTC, and adding 35 s gives 08:00:25, the same point as mid.
TEST_F(GeotagCliTest, CameraClockCorrectionAndZoneMoveThePhotoAlongTheTrack) {
    // The camera's clock was 35 s slow and set to UTC-5.
    const std::string mid = photo({"mid.jpg", "2026:05:01 02:59:50", {}, false});
    const Command run = geotag({mid}, "--camera-tz -5 --offset 35");
    ASSERT_EQ(run.exitCode(), 0) << run.output;
    const Gps gps = gpsOf(mid);
    ASSERT_TRUE(gps.latitude);
    EXPECT_LT(metresBetween(*gps.latitude, *gps.longitude, 47.00025, 8.0005), 1.0);
    EXPECT_EQ(gps.time, "08:00:25");
}

// The same tracks are read back from KML and from a ".trk" file, and each must place the photo
// exactly as the GPX does.
TEST_F(GeotagCliTest, TracksComeFromKmlAndTrkFilesToo) {
    const std::string mid = photo({"mid.jpg", "2026:05:01 10:00:25", {}, false});
    const std::string cli = shellQuoted(TRAMOR_CLI);
    const std::string kml = dir.file("tracks.kml");
    const std::string trk = dir.file("tracks.trk");
    ASSERT_EQ(testing_support::run(cli + " convert " + shellQuoted(track) + " " + shellQuoted(kml))
                  .exitCode(),
              0);
    // A .trk file holds its times as shown in a zone, here UTC+3.
    ASSERT_EQ(testing_support::run(cli + " convert " + shellQuoted(track) + " " + shellQuoted(trk) +
                                   " --tz 3")
                  .exitCode(),
              0);
    const std::string placed =
        mid + ": placed at 47.000250, 8.000500, 405.0 m, 2026-05-01 08:00:25 UTC\n";
    // The ".trk" is read with the same --tz 3 it was written with; only the first output line is
    // compared, as the second is the summary.
    for (const std::string& tracks : {shellQuoted(kml), shellQuoted(trk) + " --tz 3"}) {
        SCOPED_TRACE(tracks);
        const Command run = testing_support::run(cli + " geotag " + shellQuoted(mid) +
                                                 " --camera-tz 2 --dry-run --track " + tracks);
        EXPECT_EQ(run.exitCode(), 0) << run.output;
        EXPECT_EQ(run.output.substr(0, run.output.find('\n') + 1), placed);
    }
    // Read as UTC, the ".trk" first time 11:00:00 lies 10775 s after the photo's 08:00:25, the gap
    // the message must name.
    const Command utc =
        testing_support::run(cli + " geotag " + shellQuoted(mid) +
                             " --camera-tz 2 --dry-run --tz 0 --track " + shellQuoted(trk));
    EXPECT_NE(utc.output.find("skipped: taken before the tracks begin (10775 s before"),
              std::string::npos)
        << utc.output;
}

// A read-only photo counts as not written, a truncated or non-JPEG one as skipped, and any of
// these makes the exit code 1 while the good photo is still placed.
TEST_F(GeotagCliTest, AReadOnlyOrDamagedPhotoIsReportedAndLeftAsItWas) {
    const std::string readOnly = photo({"read-only.jpg", "2026:05:01 10:00:25", {}, false});
    ::chmod(readOnly.c_str(), 0444);
    const std::string cut = photo({"cut.jpg", "2026:05:01 10:00:25", {}, false});
    const std::string whole = TempDir::read(cut);
    // Cut inside its XMP segment.
    dir.write("cut.jpg", whole.substr(0, whole.find("http://ns.adobe.com/xap") + 200));
    const std::string notJpeg = dir.write("not-a-photo.jpg", "these are no photo bytes");
    const std::string good = photo({"good.jpg", "2026:05:01 10:00:25", {}, false});
    std::map<std::string, std::string> before;
    for (const std::string& path : {readOnly, cut, notJpeg}) {
        before[path] = TempDir::read(path);
    }

    const Command run = geotag({readOnly, cut, notJpeg, good}, "--camera-tz 2");
    EXPECT_EQ(run.exitCode(), 1) << run.output;
    EXPECT_NE(run.output.find(readOnly + ": not written: Cannot replace " + readOnly +
                              ": the file is read-only."),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(cut + ": skipped: cannot be read: "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(notJpeg + ": skipped: cannot be read: "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(good + ": placed at "), std::string::npos) << run.output;
    for (const auto& [path, bytes] : before) {
        EXPECT_EQ(TempDir::read(path), bytes) << path;
    }
    EXPECT_TRUE(gpsOf(good).latitude);
    // Nothing is left behind but the photos and the track.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("")),
                            std::filesystem::directory_iterator()),
              5);
}

// A FIFO would block a reader with no writer, so timeout bounds the run if the pipe is opened.
TEST_F(GeotagCliTest, APipeIsRefusedAtOnceAndTemporariesOfKilledRunsAreTidied) {
    const std::string good = photo({"good.jpg", "2026:05:01 10:00:25", {}, false});
    const std::string pipe = dir.file("pipe.jpg");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // A run killed before its rename left this; one still running owns the other.
    const pid_t gone = ::fork();
    if (gone == 0) {
        ::_exit(0);
    }
    ::waitpid(gone, nullptr, 0);
    // Temporaries named ".NAME.PID-N.tmp": those of a dead run for the photo and its ".xmp"
    // sidecar must be removed; one with this test's live id, and one for a file that is neither,
    // must stay.
    const std::string leftover =
        dir.write(".good.jpg." + std::to_string(gone) + "-0.tmp", "half a photo");
    const std::string sidecar =
        dir.write(".good.xmp." + std::to_string(gone) + "-1.tmp", "half a sidecar");
    const std::string others =
        dir.write(".notes.txt." + std::to_string(gone) + "-0.tmp", "another program's");
    const std::string running =
        dir.write(".good.jpg." + std::to_string(::getpid()) + "-0.tmp", "a photo being written");

    const Command run = testing_support::run("timeout 20 " + shellQuoted(TRAMOR_CLI) + " geotag " +
                                             shellQuoted(pipe) + " " + shellQuoted(good) +
                                             " --camera-tz 2 --track " + shellQuoted(track));
    EXPECT_EQ(run.exitCode(), 1) << run.output;
    EXPECT_NE(run.output.find(pipe + ": skipped: not a regular file"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(good + ": placed at "), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_FALSE(std::filesystem::exists(sidecar));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(others));
}

// The backup keeps both the bytes and the 0600 permissions of the photo as it was, and the written
// photo keeps 0600 as well.
TEST_F(GeotagCliTest, ABackupIsThePhotoAsItWasWithItsOwnPermissions) {
    const std::string mid = photo({"mid.jpg", "2026:05:01 10:00:25", {}, false});
    ::chmod(mid.c_str(), 0600);
    const std::string original = TempDir::read(mid);

    const Command run = geotag({mid}, "--camera-tz 2 --backup");
    EXPECT_EQ(run.exitCode(), 0) << run.output;
    struct stat backup {};
    ASSERT_EQ(::stat((mid + ".bak").c_str(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 0777, 0600u);
    EXPECT_EQ(TempDir::read(mid + ".bak"), original);
    struct stat written {};
    ASSERT_EQ(::stat(mid.c_str(), &written), 0);
    EXPECT_EQ(written.st_mode & 0777, 0600u);
    EXPECT_TRUE(gpsOf(mid).latitude);
}

TEST_F(GeotagCliTest, OverwriteReplacesTheWholeFixAndRemoveTakesItOff) {
    // Adds GPS tags beyond position and altitude, so the test can show that --overwrite drops the
    // whole old fix and not only the fields it writes.
    const std::string tagged = photo({"tagged.jpg", "2026:05:01 10:00:25", {}, true});
    {
        auto image = Exiv2::ImageFactory::open(tagged);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.GPSInfo.GPSSpeedRef"] = "K";
        exif["Exif.GPSInfo.GPSSpeed"] = "120/1";
        exif["Exif.GPSInfo.GPSImgDirectionRef"] = "T";
        exif["Exif.GPSInfo.GPSImgDirection"] = "90/1";
        exif["Exif.GPSInfo.GPSSatellites"] = "07";
        exif["Exif.GPSInfo.GPSDestLatitude"] = "1/1 0/1 0/1";
        image->writeMetadata();
    }
    const std::string others = otherThanGpsByExiftool(tagged);

    EXPECT_EQ(geotag({tagged}, "--camera-tz 2 --overwrite").exitCode(), 0);
    const Command fix = testing_support::run("exiftool -s -GPS:all " + shellQuoted(tagged));
    for (const char* old : {"GPSSpeed", "GPSImgDirection", "GPSSatellites", "GPSDestLatitude"}) {
        EXPECT_EQ(fix.output.find(old), std::string::npos) << old << "\n" << fix.output;
    }
    // The new position is read back to within 1e-6 degrees.
    EXPECT_NEAR(*gpsOf(tagged).latitude, 47.00025, 1e-6);

    // --remove needs no track; afterwards no GPS tag is left and every other tag is as it was.
    const Command removed = testing_support::run(shellQuoted(TRAMOR_CLI) + " geotag " +
                                                 shellQuoted(tagged) + " --remove");
    EXPECT_EQ(removed.exitCode(), 0) << removed.output;
    EXPECT_NE(removed.output.find(tagged + ": position removed"), std::string::npos);
    EXPECT_EQ(testing_support::run("exiftool -s -GPS:all " + shellQuoted(tagged)).output, "");
    EXPECT_EQ(otherThanGpsByExiftool(tagged), others);
}

// With --sidecar-only the photos keep every byte; positions go into a sidecar, whether an existing
// one or a new one.
TEST_F(GeotagCliTest, AnExistingSidecarKeepsItsOtherPropertiesAndOnlyTheSidecarIsWritten) {
    const std::string mid = photo({"mid.jpg", "2026:05:01 10:00:25", {}, false});
    const std::string late = photo({"late.jpg", "2026:05:01 10:00:25", {}, false});
    const std::string broken = photo({"broken.jpg", "2026:05:01 10:00:25", {}, false});
    // darktable's name for the first, Lightroom's for the second; the third's is no XMP.
    const std::string darktable = mid + ".xmp";
    // exiftool -o writes a new XMP file from the photo with a title and rating added, properties
    // the geotag run must keep.
    ASSERT_EQ(testing_support::run("exiftool -q -o " + shellQuoted(darktable) +
                                   " -XMP-dc:Title=Lake -XMP-xmp:Rating=4 " + shellQuoted(mid))
                  .exitCode(),
              0);
    const std::string damaged = dir.write("broken.xmp", "<x:xmpmeta half");
    std::map<std::string, std::string> photos;
    for (const std::string& path : {mid, late, broken}) {
        photos[path] = TempDir::read(path);
    }

    const Command run = geotag({mid, late, broken}, "--camera-tz 2 --sidecar-only");
    // One unreadable sidecar makes the exit code 1, and the damaged file is left exactly as it
    // was.
    EXPECT_EQ(run.exitCode(), 1) << run.output;
    EXPECT_NE(run.output.find(mid +
                              ": placed at 47.000250, 8.000500, 405.0 m, 2026-05-01 "
                              "08:00:25 UTC, into its sidecar " +
                              darktable),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(late + ": placed at "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(broken + ": not written: its sidecar " + damaged +
                              " is no XMP that can be read"),
              std::string::npos)
        << run.output;
    for (const auto& [path, bytes] : photos) {
        EXPECT_EQ(TempDir::read(path), bytes) << path;
    }
    EXPECT_EQ(TempDir::read(damaged), "<x:xmpmeta half");
    const Command kept = testing_support::run(
        "exiftool -n -s3 -XMP:Title -XMP:Rating "
        "-XMP:GPSLatitude " +
        shellQuoted(darktable));
    // -n prints the latitude as a plain number: the title and rating are kept beside the new
    // position.
    EXPECT_EQ(kept.output, "Lake\n4\n47.00025\n");
    EXPECT_TRUE(std::filesystem::exists(dir.file("late.xmp")));

    // --remove on the photo takes the position out of its sidecar and leaves the title and rating.
    const Command removed =
        testing_support::run(shellQuoted(TRAMOR_CLI) + " geotag " + shellQuoted(mid) + " --remove");
    EXPECT_EQ(removed.exitCode(), 0) << removed.output;
    EXPECT_EQ(testing_support::run("exiftool -n -s3 -XMP:Title -XMP:Rating -XMP:GPSLatitude " +
                                   shellQuoted(darktable))
                  .output,
              "Lake\n4\n");
}

// Each wrong call must exit 2 with the message after "tramor: "; t.gpx does not exist, so these
// calls are refused before any track is read.
TEST_F(GeotagCliTest, WrongCallsAreRefused) {
    const std::string mid = photo({"mid.jpg", "2026:05:01 10:00:25", {}, false});
    // 3155760000 s equals 36525 days; --offset accepts that range both ways, --max-gap from zero.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"geotag " + shellQuoted(mid), "expected: tramor geotag PHOTOS... --track FILE..."},
        {"geotag --track " + shellQuoted(track), "expected: tramor geotag PHOTOS..."},
        {"geotag " + shellQuoted(mid) + " --track", "--track needs a value"},
        {"geotag " + shellQuoted(mid) + " --track t.gpx --camera-tz 13",
         "--camera-tz takes whole hours from -12 to +12, not \"13\""},
        {"geotag " + shellQuoted(mid) + " --track t.gpx --offset 1.5",
         "--offset takes whole seconds from -3155760000 to 3155760000, not \"1.5\""},
        {"geotag " + shellQuoted(mid) + " --track t.gpx --offset 3155760001",
         "--offset takes whole seconds from -3155760000 to 3155760000, not \"3155760001\""},
        {"geotag " + shellQuoted(mid) + " --track t.gpx --max-gap -1",
         "--max-gap takes whole seconds from 0 to 3155760000, not \"-1\""},
        {"geotag " + shellQuoted(mid) + " --track t.gpx --fast", "unknown option --fast"},
    };
    const std::string before = TempDir::read(mid);
    for (const auto& [arguments, message] : calls) {
        SCOPED_TRACE(arguments);
        const Command run = testing_support::run(shellQuoted(TRAMOR_CLI) + " " + arguments);
        EXPECT_EQ(run.exitCode(), 2);
        EXPECT_NE(run.output.find("tramor: " + message), std::string::npos) << run.output;
    }
    // A missing track file is a failure of the run (exit code 1) rather than a usage error, and
    // the photo keeps every byte.
    const Command missingTrack =
        testing_support::run(shellQuoted(TRAMOR_CLI) + " geotag " + shellQuoted(mid) + " --track " +
                             shellQuoted(dir.file("none.gpx")));
    EXPECT_EQ(missingTrack.exitCode(), 1) << missingTrack.output;
    EXPECT_EQ(TempDir::read(mid), before);
}

// The positions gpscorrelate prints with --verbose, by photo name. It writes
// whole arc seconds into the photo (up to 15 m off), so its printed numbers,
// six decimals, are the ones compared.
std::map<std::string, std::pair<double, double>> gpscorrelatePlaces(const std::string& output) {
    // Each line holding "Lat x, Long y" after the photo's path gives its printed position; the key
    // is the bare file name because the two tools write into different directories.
    std::map<std::string, std::pair<double, double>> places;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("Lat ");
        double latitude = 0;
        double longitude = 0;
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "Lat %lf, Long %lf", &latitude, &longitude) == 2) {
            const std::string path = line.substr(0, line.find(": "));
            places[std::filesystem::path(path).filename().string()] = {latitude, longitude};
        }
    }
    return places;
}

// Photos placed by only one tool are allowed only when listed here; everything else must be placed
// by both or by neither.
struct SideBySide {
    int offset;                      // the camera clock correction, seconds
    std::set<std::string> onlyOurs;  // photos only we place
};

TEST_F(GeotagCliTest, AgreesWithGpscorrelateWhereverBothPlaceAPhoto) {
    const std::vector<PhotoRecipe> recipes = {
        {"exact.jpg", "2026:05:01 10:00:00"},      {"mid.jpg", "2026:05:01 10:00:25"},
        {"early.jpg", "2026:05:01 09:59:50"},      {"late.jpg", "2026:05:01 11:01:10"},
        {"pause-near.jpg", "2026:05:01 10:03:20"}, {"pause-far.jpg", "2026:05:01 10:04:10"},
        {"segments.jpg", "2026:05:01 10:07:10"},   {"between.jpg", "2026:05:01 10:30:00"},
        {"last.jpg", "2026:05:01 11:01:00"},       {"walk-end.jpg", "2026:05:01 10:08:40"},
        {"after-walk.jpg", "2026:05:01 10:08:45"}, {"south-west.jpg", "2026:05:01 11:00:30"},
    };
    // Our GPX reader joins the segments of a track, so a photo taken between
    // two segments is placed when a point is within the maximum gap;
    // gpscorrelate places none between segments unless told to (-t).
    const std::vector<SideBySide> cases = {{0, {"segments.jpg"}}, {45, {}}};
    // At offset 0 segments.jpg is 08:07:10, 30 s from each end of the walk's two segments, placed
    // by us alone. With 45 s added it is 08:07:55, inside the second segment, so both place it.
    for (const SideBySide& c : cases) {
        SCOPED_TRACE(c.offset);
        // Each tool gets its own copies of the same photos, so neither sees what the other wrote.
        TempDir ours;
        TempDir theirs;
        std::vector<std::string> ourPhotos;
        std::string theirPhotos;
        for (const PhotoRecipe& recipe : recipes) {
            makePhoto(ours.file(recipe.name), recipe);
            makePhoto(theirs.file(recipe.name), recipe);
            ourPhotos.push_back(ours.file(recipe.name));
            theirPhotos += " " + shellQuoted(theirs.file(recipe.name));
        }
        const std::string offset = std::to_string(c.offset);
        // The options match gpscorrelate's below: camera zone +2, maximum gap 120 s, the same
        // offset.
        const Command run = geotag(ourPhotos, "--camera-tz 2 --max-gap 120 --offset " + offset);
        ASSERT_EQ(run.exitCode(), 0) << run.output;
        const Command reference =
            testing_support::run("gpscorrelate --verbose -z +2 -m 120 -O " + offset + " -g " +
                                 shellQuoted(track) + theirPhotos);
        const auto places = gpscorrelatePlaces(reference.output);
        ASSERT_FALSE(places.empty()) << reference.output;
        std::vector<std::string> theirPaths;
        for (const PhotoRecipe& recipe : recipes) {
            theirPaths.push_back(theirs.file(recipe.name));
        }
        std::map<std::string, Gps> ourGps = gpsOfEach(ourPhotos);
        std::map<std::string, Gps> theirGps = gpsOfEach(theirPaths);

        std::set<std::string> onlyOurs;
        for (const PhotoRecipe& recipe : recipes) {
            SCOPED_TRACE(recipe.name);
            const Gps& our = ourGps[ours.file(recipe.name)];
            const Gps& their = theirGps[theirs.file(recipe.name)];
            const auto place = places.find(recipe.name);
            // What gpscorrelate printed is what it wrote.
            ASSERT_EQ(their.latitude.has_value(), place != places.end()) << reference.output;
            if (our.latitude && their.latitude) {
                // Ours must be within 1 m of gpscorrelate's printed six-decimal numbers; what it
                // wrote, in whole arc seconds, is allowed 25 m.
                EXPECT_LT(metresBetween(*our.latitude, *our.longitude, place->second.first,
                                        place->second.second),
                          1.0);
                EXPECT_LT(
                    metresBetween(*our.latitude, *our.longitude, *their.latitude, *their.longitude),
                    25.0);
            } else if (our.latitude) {
                onlyOurs.insert(recipe.name);
            } else {
                // A photo that only gpscorrelate places fails the case.
                EXPECT_FALSE(their.latitude) << "only gpscorrelate places it";
            }
        }
        EXPECT_EQ(onlyOurs, c.onlyOurs);
    }
}

}  // namespace
}  // namespace tramor
