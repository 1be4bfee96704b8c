// Files written by the program against independent readers (xmllint with the
// GPX 1.1 and KML 2.2 schemas, GPSBabel), and files GPSBabel writes read back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <sstream>

#include "files/native_files.h"
#include "fixtures/track_generator.h"
#include "fixtures/track_region_writer.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::run;
using testing_support::shellQuoted;
using testing_support::TempDir;

// Each test gets a fresh TempDir and, from SetUp, a three-track image at imagePath; the helpers
// run the command-line tool, xmllint or GPSBabel through the shell and return a Command holding
// the status and the captured output.
class InteropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace std::chrono;
        std::vector<sim::FixtureTrack> tracks;
        // Three tracks of 300, 350 and 400 points, starting 30 hours apart, with heart rate only
        // on the second and seeds 11 to 13; later tests count on 1050 points in all, with tracks
        // starting at indices 0, 300 and 650.
        for (std::uint32_t i = 0; i < 3; ++i) {
            sim::TrackRecipe recipe;
            recipe.points = 300 + 50 * i;
            recipe.start = sys_days(2026y / June / 14) + hours(30 * i);
            recipe.heartRate = i == 1;
            tracks.push_back(sim::generateTrack(recipe, i + 11));
        }
        // The three tracks go into one region image on disk, which convertImage reads back with
        // --from track-image.
        const auto image = sim::encodeTrackRegion(tracks).bytes;
        imagePath = dir.write("tracks.img", std::string(image.begin(), image.end()));
    }

    Command tramor(const std::string& arguments) {
        // Only the program path is quoted here; callers quote each path they put into arguments.
        return run(shellQuoted(TRAMOR_CLI) + " " + arguments);
    }

    void convertImage(const std::string& out) {
        const Command result = tramor("convert " + shellQuoted(imagePath) + " " + shellQuoted(out) +
                                      " --from track-image --tz 2");
        // An ASSERT in a helper returns from the helper only, so the calling test goes on after a
        // failed conversion.
        ASSERT_EQ(result.status, 0) << result.output;
    }

    // Converts `in` to `out` in the test's folder and checks it against `schema`.
    void convertAndValidate(const std::string& in, const std::string& out,
                            const std::string& schema) {
        // The output name is relative to the test's folder, and the same full path goes to the
        // conversion and to xmllint.
        const Command converted =
            tramor("convert " + shellQuoted(in) + " " + shellQuoted(dir.file(out)));
        ASSERT_EQ(converted.exitCode(), 0) << converted.output;
        const Command valid = run("xmllint --noout --schema " +
                                  shellQuoted(std::string(TRAMOR_SCHEMA_DIR) + "/" + schema) + " " +
                                  shellQuoted(dir.file(out)));
        EXPECT_EQ(valid.status, 0) << valid.output;
    }

    // Track points of a file as GPSBabel reads them (lines of its CSV output).
    std::vector<std::string> gpsbabelPoints(const std::string& format, const std::string& path) {
        // With -t GPSBabel reads the file's tracks and writes them as unicsv to standard output,
        // one line per point.
        const Command result =
            run("gpsbabel -t -i " + format + " -f " + shellQuoted(path) + " -o unicsv -F -");
        // EXPECT rather than ASSERT, so the lines are still parsed and the caller's size checks
        // report as well.
        EXPECT_EQ(result.status, 0) << result.output;
        std::vector<std::string> lines;
        std::istringstream in(result.output);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            lines.push_back(line);
        }
        return lines;
    }

    TempDir dir;
    std::string imagePath;
};

TEST_F(InteropTest, OurGpxAndKmlValidateAgainstTheirSchemas) {
    convertImage(dir.file("tracks.gpx"));
    convertImage(dir.file("tracks.kml"));
    const std::string schemas = TRAMOR_SCHEMA_DIR;
    Command gpx = run("xmllint --noout --schema " + shellQuoted(schemas + "/gpx11.xsd") + " " +
                      shellQuoted(dir.file("tracks.gpx")));
    EXPECT_EQ(gpx.status, 0) << gpx.output;
    Command kml = run("xmllint --noout --schema " + shellQuoted(schemas + "/kml22gx.xsd") + " " +
                      shellQuoted(dir.file("tracks.kml")));
    EXPECT_EQ(kml.status, 0) << kml.output;

    // The tracks make a round trip into a plan file and back to KML; ASSERT because each step
    // reads the previous step's output.
    ASSERT_EQ(tramor("convert " + shellQuoted(dir.file("tracks.kml")) + " " +
                     shellQuoted(dir.file("plans.rte")))
                  .status,
              0);
    ASSERT_EQ(tramor("convert " + shellQuoted(dir.file("plans.rte")) + " " +
                     shellQuoted(dir.file("plans.kml")))
                  .status,
              0);
    // KML written from plans is checked against the plain ogckml22.xsd, not the gx schema used for
    // tracks.
    Command plans = run("xmllint --noout --schema " + shellQuoted(schemas + "/ogckml22.xsd") + " " +
                        shellQuoted(dir.file("plans.kml")));
    EXPECT_EQ(plans.status, 0) << plans.output;
}

TEST_F(InteropTest, PoiKmlValidates) {
    std::string records;
    // Eighteen 16-byte records that differ only in their seventh byte, which holds the index 0 to
    // 17.
    for (int i = 0; i < 18; ++i) {
        const std::uint8_t bytes[16] = {120,  1,    2,    3, 4, 5,    static_cast<std::uint8_t>(i),
                                        0xFF, 0x10, 0x27, 0, 0, 0x20, 0x4E,
                                        0,    0};
        records.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // Written raw as pois.wpt, then converted to KML and checked against kml22gx.xsd.
    const std::string wpt = dir.write("pois.wpt", records);
    ASSERT_EQ(
        tramor("convert " + shellQuoted(wpt) + " " + shellQuoted(dir.file("pois.kml"))).status, 0);
    Command kml = run("xmllint --noout --schema " +
                      shellQuoted(std::string(TRAMOR_SCHEMA_DIR) + "/kml22gx.xsd") + " " +
                      shellQuoted(dir.file("pois.kml")));
    EXPECT_EQ(kml.status, 0) << kml.output;
}

TEST_F(InteropTest, GpsbabelReadsOurTracksPointForPoint) {
    convertImage(dir.file("tracks.gpx"));
    convertImage(dir.file("tracks.kml"));
    const auto fromGpx = gpsbabelPoints("gpx", dir.file("tracks.gpx"));
    const auto fromKml = gpsbabelPoints("kml", dir.file("tracks.kml"));
    // 300 + 350 + 400 = 1050 points, one line each, from the three tracks of SetUp.
    EXPECT_EQ(fromGpx.size(), 300u + 350u + 400u);
    // GPSBabel reads each track twice from our KML: the line every viewer
    // draws, and its timed twin, which matches the GPX point for point.
    ASSERT_EQ(fromKml.size(), 2 * fromGpx.size());
    // Latitude, longitude, altitude, date and time: the columns between
    // differ with what else the file carries.
    const auto sameAfterNumber = [](const std::string& line) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, ',');) {
            fields.push_back(field);
        }
        // Field 0, the point number, always goes; on a line such as "1,a,b,c,x,y,D,T" the result
        // is "a,b,c,D,T", and shorter lines are compared whole.
        return fields.size() < 6 ? line
                                 : fields[1] + "," + fields[2] + "," + fields[3] + "," +
                                       fields[fields.size() - 2] + "," + fields.back();
    };
    // kmlAt skips each track's untimed KML copy to reach its timed twin: at i = 0 it becomes 300,
    // so GPX 0 to 299 meet KML 300 to 599; at i = 300 it goes from 600 to 950; at i = 650 from
    // 1300 to 1700, ending at 2099, the last of 2100 lines.
    for (std::size_t i = 0, kmlAt = 0; i < fromGpx.size(); ++i, ++kmlAt) {
        if (i == 0 || i == 300 || i == 650) {
            kmlAt += i == 0 ? 300 : i == 300 ? 350 : 400;
        }
        EXPECT_EQ(sameAfterNumber(fromKml[kmlAt]), sameAfterNumber(fromGpx[i])) << i;
    }
    // "No,Latitude,Longitude,Altitude,Date,Time": the first point of the first track.
    ASSERT_FALSE(fromGpx.empty());
    // rfind with position 0 only matches at the start, so this is a starts-with test on the whole
    // line, point number included.
    EXPECT_EQ(fromGpx[0].rfind("1,47.376900,8.541700,", 0), 0u) << fromGpx[0];
    EXPECT_NE(fromGpx[0].find("2026/06/14,00:00:00"), std::string::npos);
}

TEST_F(InteropTest, WeReadWhatGpsbabelWrites) {
    for (const char* format : {"gpx", "kml"}) {
        const std::string path = dir.file(std::string("random.") + format);
        // GPSBabel's random source makes 500 track points from the fixed seed 7, so each run reads
        // the same file; /dev/null only fills the input slot.
        Command made = run(std::string("gpsbabel -t -i random,points=500,seed=7 -f /dev/null -o ") +
                           format + " -F " + shellQuoted(path));
        ASSERT_EQ(made.status, 0) << made.output;
        // The native track file sits beside the source, as random.gpx.trk, and is read back
        // directly with files::readTrackFile.
        const std::string trk = path + ".trk";
        const Command converted = tramor("convert " + shellQuoted(path) + " " + shellQuoted(trk));
        ASSERT_EQ(converted.status, 0) << converted.output;
        const auto read = files::readTrackFile(trk);
        ASSERT_TRUE(read.status.ok()) << read.status.detail;
        EXPECT_EQ(read.tracks.rows.size(), 500u) << format;
        const auto reference = gpsbabelPoints(format, path);
        ASSERT_EQ(reference.size(), 500u);
        // Same first position, to the five decimals the store keeps.
        const std::string& first = reference[0];
        // Skipping past the first comma drops the point number; stod stops at the next comma,
        // leaving the latitude.
        const double lat = std::stod(first.substr(first.find(',') + 1));
        // 0.000006 is just above 0.000005, the largest error of rounding to five decimals.
        EXPECT_NEAR(std::stod(read.tracks.rows[0][1]), lat, 0.000006) << format;
    }
}

TEST_F(InteropTest, BadInputGivesOneLineAndAFailureStatus) {
    const Command missing = tramor("convert " + shellQuoted(dir.file("none.gpx")) + " " +
                                   shellQuoted(dir.file("x.kml")));
    // A missing input gives a nonzero status and one line that starts with "tramor: " and names
    // the file.
    EXPECT_NE(missing.status, 0);
    EXPECT_EQ(missing.output.rfind("tramor: ", 0), 0u);
    EXPECT_NE(missing.output.find(dir.file("none.gpx") + " does not exist.\n"), std::string::npos);
    EXPECT_EQ(std::count(missing.output.begin(), missing.output.end(), '\n'), 1);
    // A single file argument is a usage error whose message points to tramor --help.
    const Command usage = tramor("convert only-one");
    EXPECT_NE(usage.status, 0);
    EXPECT_NE(usage.output.find("tramor --help"), std::string::npos);
    const Command kind = tramor("convert a.img b.gpx --from flash-dump");
    EXPECT_NE(kind.status, 0);
    EXPECT_NE(kind.output.find("--from takes track-image, logger-dump, plan-image, poi-region or "
                               "poi-records, not \"flash-dump\""),
              std::string::npos)
        << kind.output;
    // +14 lies outside the whole hours -12 to +12 that --tz accepts.
    const Command zone = tramor("convert a.gpx b.kml --tz +14");
    EXPECT_NE(zone.status, 0);
    EXPECT_NE(zone.output.find("-12 to +12"), std::string::npos);
    const Command image = tramor("convert " + shellQuoted(dir.file("none.img")) + " " +
                                 shellQuoted(dir.file("z.gpx")) + " --from track-image");
    EXPECT_NE(image.status, 0);
    EXPECT_NE(image.output.find("does not exist"), std::string::npos);
    const Command broken = tramor("convert " + shellQuoted(dir.write("b.gpx", "<gpx><trk>")) + " " +
                                  shellQuoted(dir.file("y.kml")));
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.output.find("line 1"), std::string::npos);
}

// Each case pairs an input and an output kind that do not fit; the tool must exit with status 2,
// give a message starting "tramor: ", and leave no output file behind.
TEST_F(InteropTest, KindsThatDoNotMatchAreRefusedBeforeAnythingIsWritten) {
    convertImage(dir.file("ride.gpx"));
    convertImage(dir.file("ride.trk"));
    const std::string gpx = shellQuoted(dir.file("ride.gpx"));
    const std::string trk = shellQuoted(dir.file("ride.trk"));
    // The image read with --from poi-records and the empty p.wpt are both taken as POIs, which a
    // .trk file cannot hold; the upload case has no output, so nothing is appended.
    const struct {
        std::string arguments;
        std::string out;
        std::string says;
    } cases[] = {
        {"convert " + trk + " ", "x.wpt", "is not a file of POIs"},
        {"convert " + trk + " ", "x.rte", "is not a file of plans"},
        {"convert " + gpx + " ", "x.txt", "cannot write tracks to "},
        {"convert " + shellQuoted(imagePath) + " --from poi-records ", "x.trk",
         "cannot write POIs to "},
        {"convert " + shellQuoted(dir.write("p.wpt", "")) + " ", "x.trk", "cannot write POIs to "},
        {"download plans ", "x.trk", "cannot write plans to "},
        {"upload pois " + trk + " --link usb", "", "is not a file of POIs"},
    };
    for (const auto& c : cases) {
        // An empty out leaves the arguments as they are and skips the existence check.
        const std::string out = c.out.empty() ? "" : dir.file(c.out);
        const Command result = tramor(c.arguments + (out.empty() ? "" : shellQuoted(out)));
        EXPECT_EQ(WEXITSTATUS(result.status), 2) << c.arguments << c.out;
        EXPECT_EQ(result.output.rfind("tramor: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
        if (!out.empty()) {
            EXPECT_FALSE(std::filesystem::exists(out)) << out;
        }
    }
}

// The statistics of GPSBabel's ride (20 points with heart rates) and a bad
// file beside it: the good file's figures, as text and as JSON, and the bad
// one's error with a failure status.
TEST_F(InteropTest, WrongCallsAreToldInOneSentenceAndHelpListsEveryCommand) {
    // Each wrong call exits with status 2 and prints exactly one line, which must begin with
    // "tramor: " and the expected sentence or its start.
    const struct {
        std::string arguments;
        std::string says;
    } cases[] = {
        {"", "expected: tramor convert IN OUT, tramor download WHAT OUT or tramor upload WHAT IN"},
        {"frobnicate", "expected: tramor convert IN OUT"},
        {"download tracks x.gpx --link bluetooth",
         "--link takes usb, drive or serial, not \"bluetooth\""},
        {"download tracks x.gpx --link", "--link needs a value"},
        {"convert a.gpx b.kml --link usb", "unknown option --link"},
        {"upload tracks x.gpx", "WHAT takes plans or pois, not \"tracks\""},
        {"download maps x.gpx", "WHAT takes tracks, plans or pois, not \"maps\""},
        {"stats", "expected: tramor stats FILE..."},
        {"stats a.gpx --max-hr 400",
         "--max-hr: The maximum heart rate must lie above 0 and at most 300 beats per minute."},
        {"stats a.gpx --tz=-13", "--tz takes whole hours from -12 to +12, not \"-13\""},
        {"geotag a.jpg --track t.gpx --sidecar --sidecar-only",
         "--sidecar excludes --sidecar-only"},
    };
    for (const auto& c : cases) {
        const Command result = tramor(c.arguments);
        EXPECT_EQ(WEXITSTATUS(result.status), 2) << c.arguments << "\n" << result.output;
        EXPECT_EQ(result.output.rfind("tramor: " + c.says, 0), 0u) << result.output;
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    }
    const Command help = tramor("--help");
    EXPECT_EQ(help.status, 0);
    // In the general help each command must start a line, indented by two spaces and followed by a
    // space.
    for (const char* command : {"convert", "download", "upload", "stats", "library", "geotag"}) {
        EXPECT_NE(help.output.find("\n  " + std::string(command) + " "), std::string::npos)
            << help.output;
    }
    // Help for one command lists its own options, here --max-hr with its argument.
    const Command statsHelp = tramor("stats --help");
    EXPECT_EQ(statsHelp.status, 0);
    EXPECT_NE(statsHelp.output.find("--max-hr BPM"), std::string::npos) << statsHelp.output;
}

TEST_F(InteropTest, StatsPrintEveryTrackOfTheFilesAsTextAndJson) {
    const std::string ride = shellQuoted(TRAMOR_FOREIGN_DIR "/gpsbabel/ride-garmin-ext.gpx");
    // Figures of the 20-point ride: 1.108 km is 0.689 mi (1.108 × 0.621371 ≈ 0.6885), and 410 m
    // and 414 m are 1345 ft and 1358 ft at 3.28084 ft per metre.
    const Command text = tramor("stats " + ride);
    EXPECT_EQ(text.status, 0) << text.output;
    for (const char* line : {"track 1 \"\": 20 points", "distance        1.108 km (0.689 mi)",
                             "heart rate      120 to 158 bpm, average 139",
                             "altitude        410 m (1345 ft) to 414 m (1358 ft)"}) {
        EXPECT_NE(text.output.find(line), std::string::npos) << text.output;
    }
    const std::string bad = dir.write("bad.gpx", "<gpx><trk><trkseg><trkpt lat=\"95\" lon=\"1\"/>");
    // With one bad file among the inputs the status is 1, yet the good file's figures are still
    // printed.
    const Command json = tramor("stats --json " + ride + " " + shellQuoted(bad));
    EXPECT_EQ(json.exitCode(), 1);
    EXPECT_NE(json.output.find("\"points\":20,\"segments\":1,\"distance_m\":1108.4,"),
              std::string::npos)
        << json.output;
    // The five zone times add up to 0 + 14 + 18 + 6 + 0 = 38 s, and cadence_average is null for
    // this ride.
    EXPECT_NE(json.output.find(
                  "\"heart_rate_max\":158,\"zone_time_s\":[0,14,18,6,0],\"cadence_average\":null"),
              std::string::npos)
        << json.output;
    EXPECT_NE(json.output.find("tramor: " + bad + ", line 1: track 1, point 1: the latitude"),
              std::string::npos)
        << json.output;
}

std::string gpxPoint(const std::string& attributes, const std::string& children) {
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"x\" "
           "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n"
           "<trkpt lat=\"47.1\" lon=\"8.5\"/>\n<trkpt " +
           attributes + ">" + children + "</trkpt>\n</trkseg></trk>\n</gpx>\n";
}

TEST_F(InteropTest, BadInputFilesAreRefusedNamingTheCauseTheLineAndTheValue) {
    // Inputs that are not regular files: two folders, a FIFO open to its owner only, and two links
    // to /dev/zero.
    std::filesystem::create_directory(dir.file("folder.gpx"));
    std::filesystem::create_directory(dir.file("folder.rte"));
    ASSERT_EQ(::mkfifo(dir.file("pipe.gpx").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.kml"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.wpt"));
    const std::string sparse = dir.write("sparse.gpx", "");
    // 1 << 30 bytes, one GiB of zeros the file system need not store; the very first byte is
    // already NUL.
    std::filesystem::resize_file(sparse, std::uintmax_t{1} << 30);
    const std::string time = "lat=\"47.2\" lon=\"8.6\"";
    // 400000 open <a> tags, far beyond the nesting depth of 256 that the message names.
    std::string deep = "<gpx>";
    for (int i = 0; i < 400000; ++i) {
        deep += "<a>";
    }
    std::string longTrack = gpxPoint(time, "<time>2011-05-03T08:00:00Z</time>");
    // Each pass copies every point, from the first "<trkpt " up to "</trkseg>", back in before
    // "</trkseg>": 2 points become 2^16 = 65536 after 15 passes, each on its own line.
    for (int i = 0; i < 15; ++i) {
        longTrack.insert(longTrack.find("</trkseg>"),
                         longTrack.substr(longTrack.find("<trkpt "),
                                          longTrack.find("</trkseg>") - longTrack.find("<trkpt ")));
    }
    const struct {
        std::string in;
        std::string out;
        std::string says;
    } cases[] = {
        {dir.write("cut.gpx", longTrack.substr(0, longTrack.size() * 2 / 3)), "a.kml",
         "cut.gpx, line 43694: the document ends inside a tag."},
        {dir.write("deep.gpx", deep), "a.gpx",
         "deep.gpx, line 1: elements nested deeper than 256."},
        {dir.file("folder.gpx"), "a.kml", "folder.gpx is a folder, not a file."},
        {dir.file("folder.rte"), "a.kml", "folder.rte is a folder, not a file."},
        {dir.file("pipe.gpx"), "a.kml", "pipe.gpx is not a regular file"},
        {dir.file("zero.kml"), "a.gpx", "zero.kml is not a regular file"},
        {dir.file("zero.wpt"), "a.kml", "zero.wpt is not a regular file"},
        {sparse, "a.kml", "sparse.gpx, line 1: a NUL byte, which no XML text holds."},
        {dir.write("lat.gpx", gpxPoint("lat=\"91\" lon=\"8\"", "")), "a.kml",
         "lat.gpx, line 5: track 1, point 2: the latitude \"91\" is outside -90 to 90."},
        {dir.write("lon.gpx", gpxPoint("lat=\"1\" lon=\"500\"", "")), "a.kml",
         "lon.gpx, line 5: track 1, point 2: the longitude \"500\" is outside -180 to 180."},
        {dir.write("clock.gpx", gpxPoint(time, "<time>2011-05-03T99:99:99Z</time>")), "a.kml",
         "clock.gpx, line 5: track 1, point 2: the time \"2011-05-03T99:99:99Z\" is not a valid"},
        {dir.write("year.gpx", gpxPoint(time, "<time>99999999-05-03T08:00:00Z</time>")), "a.kml",
         "the time \"99999999-05-03T08:00:00Z\" is not a valid time."},
        {dir.write("seconds.gpx", gpxPoint(time, "<time>2011-05-03T08:00:1e300Z</time>")), "a.kml",
         "the time \"2011-05-03T08:00:1e300Z\" is not a valid time."},
        {dir.write("nan.gpx", gpxPoint(time, "<ele>NaN</ele>")), "a.kml",
         "nan.gpx, line 5: track 1, point 2: the elevation \"NaN\" is not a number."},
        {dir.write("high.gpx", gpxPoint(time, "<ele>1e300</ele>")), "a.kml",
         "the elevation \"1e300\" is outside -100000 to 100000."},
        {dir.write("lon.kml",
                   "<kml><Document><Placemark><name>Ride</name>\n"
                   "<LineString><coordinates>8.5,47.1,0\n"
                   "  8.6,47.2,0\n  500,47.3,0\n</coordinates></LineString>"
                   "</Placemark></Document></kml>"),
         "a.rte", "lon.kml, line 4: the longitude \"500\" is outside -180 to 180 in"},
    };
    // Every bad input must fail with status 1, name its cause in a message starting "tramor: ",
    // and leave no output file.
    for (const auto& c : cases) {
        const std::string out = dir.file(c.out);
        const Command result = tramor("convert " + shellQuoted(c.in) + " " + shellQuoted(out));
        EXPECT_EQ(result.exitCode(), 1) << c.in;
        EXPECT_EQ(result.output.rfind("tramor: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.in;
    }
}

TEST_F(InteropTest, ASaveThatCannotReplaceItsTargetSaysWhyAndLeavesNothingBehind) {
    const std::string readOnly = dir.write("read-only.gpx", "old");
    // owner_read alone removes the write bit, so replacing the file must fail.
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    std::filesystem::create_directory(dir.file("isdir.gpx"));
    const struct {
        std::string prefix;  // run before the program in the same shell
        std::string out;
        std::string says;
    } cases[] = {
        {"", dir.file("isdir.gpx"), "Cannot save " + dir.file("isdir.gpx") + ": it is a folder."},
        {"", readOnly, "Cannot replace " + readOnly + ": the file is read-only."},
        {"ulimit -f 1 && ", dir.write("limited.gpx", "old"), ": File too large"},
    };
    // In the third case ulimit -f 1 caps the file size at one block for the program, so its write
    // fails with "File too large".
    for (const auto& c : cases) {
        const Command result =
            run(c.prefix + shellQuoted(TRAMOR_CLI) + " convert " + shellQuoted(imagePath) + " " +
                shellQuoted(c.out) + " --from track-image");
        EXPECT_EQ(result.exitCode(), 1) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    }
    // After the failures each old target keeps its content and the folder target stays empty.
    EXPECT_EQ(TempDir::read(readOnly), "old");
    EXPECT_EQ(TempDir::read(dir.file("limited.gpx")), "old");
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("isdir.gpx")));
    // dir.file("") is the test's folder itself; no name in it may start with a dot after the
    // failed saves.
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(""))) {
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
}

TEST_F(InteropTest, AFullDiskFailsTheSaveAndKeepsTheOldFile) {
    // unshare -rm gives the command a new user namespace, mapped to root, with its own mounts, so
    // a tmpfs can be mounted without privileges.
    if (run("unshare -rm true").status != 0) {
        GTEST_SKIP() << "no mount namespace for a small file system";
    }
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    const std::string target = shellQuoted(disk + "/tracks.gpx");
    // One inner shell mounts a 16 KiB tmpfs on disk, writes "old" to the target, converts, then
    // prints the status, the target and the listing; the backslash keeps $? for the inner sh.
    const Command result =
        run("unshare -rm sh -c \"mount -t tmpfs -o size=16k tmpfs " + shellQuoted(disk) +
            " && printf old > " + target + " && " + shellQuoted(TRAMOR_CLI) + " convert " +
            shellQuoted(imagePath) + " " + target + " --from track-image; echo status=\\$?; cat " +
            target + "; echo; ls -A " + shellQuoted(disk) + "\"");
    // The expected tail: the error, status 1, the old content, the newline from echo, and
    // tracks.gpx as the only entry in the listing.
    EXPECT_NE(result.output.find(": No space left on device\nstatus=1\nold\ntracks.gpx\n"),
              std::string::npos)
        << result.output;
}

TEST_F(InteropTest, ASaveGoesThroughALinkAndTakesALongName) {
    std::filesystem::create_directory(dir.file("real"));
    dir.write("real/ride.gpx", "old");
    // link.gpx is a relative link to real/ride.gpx, which holds "old" before the save.
    std::filesystem::create_symlink("real/ride.gpx", dir.file("link.gpx"));
    convertImage(dir.file("link.gpx"));
    // The save writes the XML into the link's target and leaves link.gpx a link.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.gpx")));
    EXPECT_EQ(TempDir::read(dir.file("real/ride.gpx")).rfind("<?xml", 0), 0u);
    // 251 + 4 = 255 bytes, the longest file name most Linux file systems allow.
    const std::string longName = dir.file(std::string(251, 'r') + ".gpx");
    convertImage(longName);
    EXPECT_EQ(gpsbabelPoints("gpx", longName).size(), 300u + 350u + 400u);
}

// A hike in two segments with heart rate, cadence, temperature and power:
// what we write validates against the GPX schema with TrackPointExtension v2
// and against KML 2.2, and GPSBabel reads every channel back.
TEST_F(InteropTest, SegmentsAndSensorChannelsValidateAndGpsbabelReadsThem) {
    const std::string hike = std::string(TRAMOR_DEVICES_DIR) + "/hand/hike-two-segments.gpx";
    convertAndValidate(hike, "hike.gpx", "gpx11-with-trackpointextension.xsd");
    convertAndValidate(hike, "hike.kml", "kml22gx.xsd");
    const Command csv =
        run("gpsbabel -t -i gpx -f " + shellQuoted(dir.file("hike.gpx")) + " -o unicsv -F -");
    ASSERT_EQ(csv.status, 0) << csv.output;
    // The header must open the output: unicsv gives temperature, heart rate and cadence their own
    // columns and ends lines with CR LF.
    EXPECT_EQ(csv.output.rfind("No,Latitude,Longitude,Altitude,Temperature,Heartrate,Cadence,"
                               "Date,Time\r\n",
                               0),
              0u)
        << csv.output;
    // The first point: 12.5 degrees, 100 bpm, 60 rpm, at 06:00:00.000.
    EXPECT_NE(csv.output.find(",12.500,100,60,2024/05/05,06:00:00"), std::string::npos)
        << csv.output;
    // GPSBabel keeps the power element and reads the segments as we wrote them.
    const Command gpx =
        run("gpsbabel -t -i gpx -f " + shellQuoted(dir.file("hike.gpx")) + " -o gpx -F -");
    ASSERT_EQ(gpx.status, 0) << gpx.output;
    EXPECT_NE(gpx.output.find("<gpxpx:PowerInWatts>180</gpxpx:PowerInWatts>"), std::string::npos);
    std::size_t segments = 0;
    // Counts each "<trkseg>" in GPSBabel's GPX; searching from at + 1 moves past the match just
    // found.
    for (std::size_t at = gpx.output.find("<trkseg>"); at != std::string::npos;
         at = gpx.output.find("<trkseg>", at + 1)) {
        ++segments;
    }
    EXPECT_EQ(segments, 2u);
}

TEST_F(InteropTest, CharactersXmlCannotHoldAreLeftOutOfWhatWeWrite) {
    // A name with a control character, U+FFFF, a lone surrogate and a byte that is not UTF-8.
    const std::string kml =
        dir.write("names.kml",
                  "<kml><Document><Placemark><name>A\x01"
                  "B\xEF\xBF\xBF"
                  "C\xED\xA0\x80"
                  "D\xFF</name><LineString><coordinates>8.5,47.1,0 8.6,47.2,0</coordinates>"
                  "</LineString></Placemark></Document></kml>");
    // The literal is split after each escape so that B, C and D, which are hex digits, are not
    // read into the \x escape before them; written out, the control character and U+FFFF are
    // dropped, while the surrogate and the 0xFF byte each become U+FFFD, EF BF BD in UTF-8.
    for (const auto& [out, schema] :
         {std::pair{"names.gpx", "gpx11.xsd"}, std::pair{"names-out.kml", "kml22gx.xsd"}}) {
        convertAndValidate(kml, out, schema);
        EXPECT_NE(TempDir::read(dir.file(out))
                      .find("<name>ABC\xEF\xBF\xBD"
                            "D\xEF\xBF\xBD</name>"),
                  std::string::npos);
    }
    // GPSBabel still reads both points of the GPX written from that name.
    EXPECT_EQ(gpsbabelPoints("gpx", dir.file("names.gpx")).size(), 2u);
}

}  // namespace
}  // namespace tramor
