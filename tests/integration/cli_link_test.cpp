// The command line's downloads and uploads over each link, run as a user runs
// them, against the emulator in a device folder of the test's own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <pugixml.hpp>
#include <sstream>

#include "fixtures/device_content.h"
#include "form/utf.h"
#include "support/device_folder.h"
#include "support/ptys.h"
#include "support/running_emulator.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::DeviceFolder;
using testing_support::havePtys;
using testing_support::RunningEmulator;
using testing_support::shellQuoted;
using testing_support::TempDir;

// The emulator and generateContent share this seed, so the test can regenerate the very content
// the device holds.
constexpr std::uint32_t kSeed = 3;

// For example, the epoch itself gives "1970-01-01T00:00:00Z".
std::string utcText(std::chrono::sys_seconds time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The first way in which a GPX file's tracks differ from the tracks the device
// logged: names, point counts and instants exactly, positions to within what
// each link carries (the serial logger keeps whole metres); "" when none.
std::string firstDifference(const std::vector<sim::FixtureTrack>& logged, const std::string& gpx) {
    pugi::xml_document document;
    if (!document.load_file(gpx.c_str())) {
        return "cannot read " + gpx;
    }
    const auto tracks = document.child("gpx").children("trk");
    const auto trackCount = static_cast<std::size_t>(std::distance(tracks.begin(), tracks.end()));
    if (trackCount != logged.size()) {
        return std::to_string(trackCount) + " tracks";
    }
    std::size_t t = 0;
    for (const pugi::xml_node track : tracks) {
        const std::string where = "track " + std::to_string(t);
        // The tracks must be named Track0, Track1 and so on, in logged order; t++ then moves on to
        // the next logged track.
        if (track.child("name").child_value() != "Track" + std::to_string(t)) {
            return where + " named " + track.child("name").child_value();
        }
        const auto& points = logged[t++].points;
        std::size_t i = 0;
        for (const pugi::xml_node point : track.child("trkseg").children("trkpt")) {
            // This check comes before indexing, so a GPX track with more points than were logged
            // is reported rather than read past the end.
            if (i == points.size()) {
                return where + " has more points";
            }
            const sim::FixturePoint& expected = points[i];
            const std::string at = where + " point " + std::to_string(i++);
            if (point.child("time").child_value() != utcText(expected.time)) {
                return at + " at " + point.child("time").child_value() + " instead of " +
                       utcText(expected.time);
            }
            // Latitude and longitude may differ by up to 2e-5 degrees, and elevation by up to 1.5
            // m.
            if (std::abs(point.attribute("lat").as_double() - expected.latitude) > 2e-5 ||
                std::abs(point.attribute("lon").as_double() - expected.longitude) > 2e-5 ||
                std::abs(point.child("ele").text().as_double() - expected.altitude) > 1.5) {
                return at + " elsewhere";
            }
        }
        // Fewer points than were logged is also a difference.
        if (i != points.size()) {
            return where + " has " + std::to_string(i) + " points";
        }
    }
    return "";
}

class CliLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePtys()) {
            GTEST_SKIP() << "no pseudo terminals here";
        }
    }
    sim::EmulatorOptions options(int planFormat) const {
        sim::EmulatorOptions o;
        o.deviceDir = devices.path();
        o.planFormat = planFormat;
        o.seed = kSeed;
        o.pace = false;
        return o;
    }
    // The arguments are passed unquoted, so callers quote any path themselves.
    Command tramor(const std::string& arguments) const {
        return testing_support::run(shellQuoted(TRAMOR_CLI) + " " + arguments);
    }

    TempDir dir;
    DeviceFolder devices{dir};
};

TEST_F(CliLinkTest, EveryLinkGivesTheTracksAtTheInstantsTheDeviceLoggedThem) {
    // The device's clock and the program both show UTC+8, which is not this
    // machine's zone: the drive's track file holds times as the device shows them.
    sim::EmulatorOptions o = options(2);
    // The device shows UTC+8 and the download is given --tz 8, so the two agree.
    o.timeZoneHours = 8;
    RunningEmulator emulator(o);
    const auto logged = sim::generateContent(kSeed, 2).tracks;
    // Each link downloads into a GPX file of its own, and each is compared against the same
    // generated tracks.
    for (const char* link : {"usb", "drive", "serial"}) {
        const std::string gpx = dir.file(std::string(link) + ".gpx");
        const Command download =
            tramor("download tracks " + shellQuoted(gpx) + " --link " + link + " --tz 8");
        ASSERT_EQ(download.status, 0) << link << ": " << download.output;
        EXPECT_EQ(firstDifference(logged, gpx), "") << link;
    }
}

TEST_F(CliLinkTest, ASingleDevicePlanIsExportedOnEveryLink) {
    RunningEmulator emulator(options(1));
    // With plan format 1 the device holds a single plan, which is the one compared here.
    const sim::FixturePlan plan = sim::generateContent(kSeed, 1).plans.at(0);
    for (const char* link : {"usb", "drive", "serial"}) {
        const std::string kml = dir.file(std::string(link) + ".kml");
        const Command download = tramor("download plans " + shellQuoted(kml) + " --link " + link);
        ASSERT_EQ(download.status, 0) << link << ": " << download.output;
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(kml.c_str()));
        const auto folders = document.child("kml").child("Document").children("Folder");
        ASSERT_EQ(std::distance(folders.begin(), folders.end()), 1) << link;
        // The line's coordinates are read as pairs of longitude, comma and latitude, in the order
        // the plan's points are in.
        std::istringstream coordinates(folders.begin()
                                           ->child("Placemark")
                                           .child("LineString")
                                           .child("coordinates")
                                           .child_value());
        // The named placemarks in the inner folder are walked alongside the line's points, one per
        // point.
        auto named = folders.begin()->child("Folder").children("Placemark").begin();
        std::size_t count = 0;
        double longitude = 0;
        double latitude = 0;
        char comma = 0;
        while (coordinates >> longitude >> comma >> latitude) {
            // The assert stops the loop before it indexes past the plan's points.
            ASSERT_LT(count, plan.points.size()) << link;
            EXPECT_NEAR(latitude, plan.points[count].latitude, 1e-5) << link;
            EXPECT_NEAR(longitude, plan.points[count].longitude, 1e-5) << link;
            // Each point keeps its name beside the line.
            EXPECT_EQ(tramor::form::utf8ToUtf16(named->child_value("name")),
                      plan.points[count].name)
                << link;
            ++named;
            ++count;
        }
        EXPECT_EQ(count, plan.points.size()) << link;
    }
}

TEST_F(CliLinkTest, AnUploadTheDeviceKeepsRefusingFailsWithItsReason) {
    sim::EmulatorOptions o = options(1);
    // With USB and the drive turned off, only the serial link is left.
    o.usb = false;
    o.drive = false;
    o.faults.nakUploadBlock = 1;
    // The device would refuse block 1 up to 1000 times, but the program gives up earlier: the
    // message below reports 11 refusals.
    o.faults.nakUploadTimes = 1000;
    RunningEmulator emulator(o);
    const std::string pois = dir.file("pois.wpt");
    // Downloading first gives a valid file to upload and a baseline for the later comparison.
    ASSERT_EQ(tramor("download pois " + shellQuoted(pois)).status, 0);

    const Command upload = tramor("upload pois " + shellQuoted(pois));
    EXPECT_EQ(upload.exitCode(), 1);
    EXPECT_EQ(upload.output,
              "tramor: The device refused block 1 of the upload 11 times; the upload was broken "
              "off.\n");

    // The device kept what it held and still answers.
    const std::string again = dir.file("again.wpt");
    ASSERT_EQ(tramor("download pois " + shellQuoted(again)).status, 0);
    // A second download equal to the first shows that the device's points of interest were left
    // untouched.
    EXPECT_EQ(TempDir::read(again), TempDir::read(pois));
}

// An emulator killed without unplugging leaves its drive folder and socket
// behind; an upload to them must not be reported as an upload to the device.
TEST_F(CliLinkTest, AnUploadToAKilledEmulatorFails) {
    const std::string plans = dir.file("plans.rte");
    {
        RunningEmulator emulator(options(1));
        ASSERT_EQ(tramor("download plans " + shellQuoted(plans) + " --link drive").status, 0);
    }
    // The child plugs in a new emulator and ends with _exit without destroying it, so its drive
    // folder and socket are left behind.
    const pid_t killed = fork();
    if (killed == 0) {
        sim::EmulatorOptions o = options(1);
        o.name = "killed";
        // Never unplugged: the process ends as a killed one does.
        auto* device = new sim::Emulator(o);
        std::string error;
        _exit(device->plugIn(error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    // An exit status of 0 means the child's plug-in succeeded.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The plan file in the killed device's drive folder must exist and be non-empty before the
    // uploads.
    const std::string left = devices.path() + "/drive/killed/GPSDATA/PLN0000.rte";
    const std::string before = TempDir::read(left);
    ASSERT_FALSE(before.empty());

    // Uploads over both USB and the drive must fail with exit code 1, and the file left behind
    // must stay unchanged.
    for (const char* link : {"usb", "drive"}) {
        const Command upload = tramor("upload plans " + shellQuoted(plans) + " --link " + link);
        EXPECT_EQ(upload.exitCode(), 1) << link << ": " << upload.output;
    }
    EXPECT_EQ(TempDir::read(left), before);
}

}  // namespace
}  // namespace tramor
