// Damaged ".trk", ".rte" and ".wpt" files given to the command line, made from
// sound files the device writes: a damaged plan or POI file fails, naming the
// file and the fault, and never reaches the device; a damaged track file gives
// its sound tracks with a warning; sound files pass without a word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fixtures/device_content.h"
#include "support/device_folder.h"
#include "support/random_bytes.h"
#include "support/running_emulator.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

using testing_support::Command;
using testing_support::DeviceFolder;
using testing_support::randomBytes;
using testing_support::RunningEmulator;
using testing_support::shellQuoted;
using testing_support::TempDir;

// Every generated content in this file comes from this one seed, so a file built by a helper and
// the same kind of file built inside a test hold the same plans, POIs and tracks.
constexpr std::uint32_t kSeed = 6;

// Copies each encoded byte into one char, so binary images can be written with dir.write and cut
// with substr like text.
std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Each call regenerates the content, so every damaged case starts from a fresh copy of the same
// file and can change its bytes freely.
std::string multiPlanFile() {
    return text(sim::encodeMultiPlanImage(sim::generateContent(kSeed, 2).plans));
}

std::string poiFile() {
    return text(sim::encodePoiRecords(sim::generateContent(kSeed, 2).pois, true));
}

std::string trackFile() {
    return sim::trackFileOf(sim::generateContent(kSeed, 2).tracks, 0);
}

// Counts matches that do not overlap, because each search resumes after the whole match:
// count("aaaa", "aa") gives 2, not 3.
std::size_t count(const std::string& haystack, const std::string& needle) {
    std::size_t found = 0;
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++found;
    }
    return found;
}

class DamagedFilesCliTest : public ::testing::Test {
  protected:
    // Runs the CLI binary whose path is compiled in as TRAMOR_CLI, quoting it for the shell; the
    // Command holds the exit code and the output that the tests compare.
    Command tramor(const std::string& arguments) const {
        return testing_support::run(shellQuoted(TRAMOR_CLI) + " " + arguments);
    }
    Command convert(const std::string& in, const std::string& out) const {
        return tramor("convert " + shellQuoted(in) + " " + shellQuoted(out));
    }

    // Each test gets its own temporary folder: write stores bytes and returns the path, and file
    // only builds a path inside the folder.
    TempDir dir;
};

// Covers one sound file of each kind, including a single-plan image and POI records encoded with
// false instead of true. Each must convert with exit code 0 and print nothing at all.
TEST_F(DamagedFilesCliTest, FilesTheDeviceWritesConvertWithoutAWord) {
    const auto content = sim::generateContent(kSeed, 1);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"plans.rte", multiPlanFile()},
        {"plan.rte", text(sim::encodeSinglePlanImage(content.plans.at(0)))},
        {"pois.wpt", poiFile()},
        {"short.wpt", text(sim::encodePoiRecords(content.pois, false))},
        {"tracks.trk", trackFile()},
    };
    for (const auto& [name, bytes] : files) {
        const Command result = convert(dir.write(name, bytes), dir.file(name + ".kml"));
        EXPECT_EQ(result.exitCode(), 0) << name << ": " << result.output;
        EXPECT_EQ(result.output, "") << name;
    }
}

// One damaged-input case: the file name, a builder run only when the test runs, the expected exit
// code (0 means only a warning), and the message text that follows the path.
struct DamagedFile {
    const char* name;
    std::function<std::string()> bytes;
    int exitCode;
    const char* told;  // what follows "tramor: " or "tramor: warning: " and the file's path
};

class DamagedFileCli : public DamagedFilesCliTest,
                       public ::testing::WithParamInterface<DamagedFile> {};

TEST_P(DamagedFileCli, FailsOrWarnsNamingTheFileAndTheFault) {
    const DamagedFile& c = GetParam();
    const std::string path = dir.write(c.name, c.bytes());
    const Command result = convert(path, dir.file(std::string(c.name) + ".kml"));
    EXPECT_EQ(result.exitCode(), c.exitCode) << result.output;
    // Exit code 0 selects the warning prefix. Because rfind(start, 0) == 0 only checks that the
    // output begins with prefix, path and told, told may be just the start of the message, as with
    // " is damaged: " for random bytes.
    const std::string start =
        std::string(c.exitCode == 0 ? "tramor: warning: " : "tramor: ") + path + c.told;
    EXPECT_EQ(result.output.rfind(start, 0), 0u) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedFileCli,
    ::testing::Values(
        DamagedFile{"cut.rte", [] { return multiPlanFile().substr(0, 100); }, 1,
                    " is damaged: it ends at byte 100, before the points of plan 1. Nothing was "
                    "taken from it.\n"},
        DamagedFile{"flipped.rte",
                    [] {
                        std::string bytes = multiPlanFile();
                        // Flips one bit of byte 50, which is enough to make plan 1 fail its header
                        // checksum.
                        bytes[50] ^= 0x04;
                        return bytes;
                    },
                    1, " is damaged: plan 1 fails its header checksum."},
        DamagedFile{"random.rte", [] { return randomBytes(0x20000, 1); }, 1, " is damaged: "},
        DamagedFile{"cut.wpt", [] { return poiFile().substr(0, 24 * 3 + 10); }, 1,
                    " is damaged: it ends inside POI 4 (10 of its 24 bytes)."},
        DamagedFile{"random.wpt", [] { return "\x64" + randomBytes(1000, 2); }, 1, " is damaged: "},
        DamagedFile{"random.trk", [] { return randomBytes(100000, 3); }, 1, " is damaged: "},
        DamagedFile{"count.trk",
                    [] {
                        std::string bytes = trackFile();
                        // The last track's point count, one more than its rows.
                        std::size_t last = 63;
                        // The loop treats the track area as 66-byte slots and slot 63 as the
                        // highest. A slot whose byte 2 is zero counts as unused, so the loop stops
                        // at the last filled slot.
                        while (bytes[66 * last + 2] == 0) {
                            --last;
                        }
                        // Raising byte 52 of that slot by one makes the header claim one point
                        // more than its rows hold. The expected exit code is 0: only a warning.
                        ++bytes[66 * last + 52];
                        return bytes;
                    },
                    0, " is damaged: its tracks give "}),
    [](const auto& info) {
        // Test names cannot contain '.', so the first dot becomes '_': "cut.rte" becomes
        // "cut_rte".
        std::string name = info.param.name;
        name[name.find('.')] = '_';
        return name;
    });

TEST_F(DamagedFilesCliTest, ATrackFileCutInTheMiddleGivesEveryWholeRowItHoldsWithAWarning) {
    const std::string whole = trackFile();
    // Cutting at half the size can end the file partway through a row. The GPX file must then hold
    // exactly as many points as there are "@#" markers left in the cut bytes, and the warning must
    // say what was dropped.
    const std::string cut = whole.substr(0, whole.size() / 2);
    const std::string path = dir.write("cut.trk", cut);
    const Command result = convert(path, dir.file("cut.gpx"));
    ASSERT_EQ(result.exitCode(), 0) << result.output;
    EXPECT_EQ(result.output.rfind("tramor: warning: " + path + " is damaged: ", 0), 0u)
        << result.output;
    EXPECT_NE(result.output.find("Dropped: "), std::string::npos) << result.output;
    EXPECT_EQ(count(TempDir::read(dir.file("cut.gpx")), "<trkpt "), count(cut, "@#"));
}

TEST_F(DamagedFilesCliTest, ATrackRowThatHoldsNoPlaceIsDroppedWithAWarningInEveryFormat) {
    std::string damaged = trackFile();
    // The latitude of the sixth row.
    std::size_t at = 66 * 64;
    for (int row = 0; row < 5; ++row) {
        at = damaged.find("@#", at) + 2;
    }
    // After the fifth marker is skipped, the field runs from just past the next CRLF up to the
    // following CRLF. The replacement is a latitude outside -90 to 90, so that row holds no place.
    at = damaged.find("\r\n", at) + 2;
    damaged.replace(at, damaged.find("\r\n", at) - at, "999.00000");
    const std::string path = dir.write("row.trk", damaged);
    // Rows are counted in the damaged file, so every output whose points are counted must hold
    // exactly one fewer.
    const std::size_t rows = count(damaged, "@#");
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {"row.kml", "</coordinates>"}, {"row.gpx", "<trkpt "}, {"row.trk", "@#"}};
    for (const auto& [name, point] : outputs) {
        const Command result = convert(path, dir.file(name));
        ASSERT_EQ(result.exitCode(), 0) << name << ": " << result.output;
        EXPECT_EQ(
            result.output.rfind("tramor: warning: " + path + " is damaged: 1 row(s) hold ", 0), 0u)
            << result.output;
        EXPECT_NE(result.output.find("the latitude \"999.00000\" is outside -90 to 90"),
                  std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("Dropped: 1 damaged row(s)."), std::string::npos)
            << result.output;
        if (name != "row.kml") {
            EXPECT_EQ(count(TempDir::read(dir.file(name)), point), rows - 1) << name;
        }
    }
}

// A raw image is taken as it stands; what cannot be stored again is refused
// when it is written, naming the row and the cells.
TEST_F(DamagedFilesCliTest, APositionOffTheGlobeInARawImageIsNotWrittenToANativeFile) {
    const std::string latitude95("\x60\xF5\x90\x00", 4);  // 95 degrees, as the device stores it
    std::string pois = poiFile();
    pois.replace(8, 4, latitude95);  // POI 1
    std::string plans = multiPlanFile();
    plans.replace(4096 + 32, 4, latitude95);  // the first point of plan 1
    // Each case gives the kind passed to --from, a raw file, its bytes, and a native output name.
    // The raw input is read without complaint, but writing it fails with exit code 1.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
        {"poi-records", "pois.bin", pois, "pois.wpt"},
        {"plan-image", "plans.bin", plans, "plans.rte"},
    };
    for (const auto& [kind, name, bytes, out] : cases) {
        const Command result =
            tramor("convert --from " + kind + " " + shellQuoted(dir.write(name, bytes)) + " " +
                   shellQuoted(dir.file(out)));
        EXPECT_EQ(result.exitCode(), 1) << kind << ": " << result.output;
        EXPECT_EQ(result.output.rfind("tramor: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find(" has a position off the globe: \"95.00000\", \""),
                  std::string::npos)
            << result.output;
        // The failed write must leave no output file behind, not even a partial one.
        EXPECT_FALSE(std::filesystem::exists(dir.file(out))) << kind;
    }
}

class DamagedUploadTest : public DamagedFilesCliTest {
  protected:
    // The emulator uses plan format 2, the shared seed, and has pace and serial turned off; its
    // device folder lies inside the test's temporary folder.
    sim::EmulatorOptions options() const {
        sim::EmulatorOptions o;
        o.deviceDir = devices.path();
        o.planFormat = 2;
        o.seed = kSeed;
        o.pace = false;
        o.serial = false;
        return o;
    }
    // Downloads one kind of content from the running emulator into a file in dir and returns its
    // bytes. A failed download is reported, and the test still goes on with whatever bytes the
    // file holds.
    std::string held(const std::string& what, const std::string& name) const {
        const std::string path = dir.file(name);
        const Command download = tramor("download " + what + " " + shellQuoted(path));
        EXPECT_EQ(download.exitCode(), 0) << download.output;
        return TempDir::read(path);
    }

    // Built from dir, which the base class constructs first, so the device folder lies inside the
    // test's temporary folder.
    DeviceFolder devices{dir};
};

TEST_F(DamagedUploadTest, ADamagedPlanOrPoiFileNeverReachesTheDevice) {
    RunningEmulator emulator(options());
    // The device's content is saved before the uploads, so the test can prove afterwards that no
    // failed upload changed it.
    const std::string plansBefore = held("plans", "before.rte");
    const std::string poisBefore = held("pois", "before.wpt");
    std::string flipped = poisBefore;
    // 13 lies outside the months 1 to 12, so the POI has no calendar time.
    flipped[1] = 13;  // the first POI's month
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> uploads = {
        {"plans", "cut.rte", plansBefore.substr(0, 100), "it ends at byte 100"},
        {"pois", "cut.wpt", poisBefore.substr(0, poisBefore.size() - 5), "it ends inside POI"},
        {"pois", "month.wpt", flipped, "POI 1 has no calendar time"},
    };
    // Each damaged upload is tried over both links, and each must fail with exit code 1 and name
    // the file and the fault.
    for (const char* link : {"usb", "drive"}) {
        for (const auto& [what, name, bytes, fault] : uploads) {
            const std::string path = dir.write(name, bytes);
            const Command upload =
                tramor("upload " + what + " " + shellQuoted(path) + " --link " + link);
            EXPECT_EQ(upload.exitCode(), 1) << link << " " << name;
            EXPECT_EQ(upload.output.rfind("tramor: " + path + " is damaged: " + fault, 0), 0u)
                << link << " " << name << ": " << upload.output;
        }
    }
    // Byte-for-byte equality with the saved content shows that nothing from the six failed uploads
    // reached the device.
    EXPECT_EQ(held("plans", "after.rte"), plansBefore);
    EXPECT_EQ(held("pois", "after.wpt"), poisBefore);
}

TEST_F(DamagedUploadTest, TheDevicesOwnDamagedPlanFileIsNotTaken) {
    RunningEmulator emulator(options());
    const std::string plans = emulator.device().drivePath() + "/GPSDATA/PLN0000.rte";
    const std::string sound = TempDir::read(plans);
    {
        std::ofstream out(plans, std::ios::binary | std::ios::trunc);
        out << sound.substr(0, 100);
    }
    const Command download =
        tramor("download plans " + shellQuoted(dir.file("plans.kml")) + " --link drive");
    EXPECT_EQ(download.exitCode(), 1);
    EXPECT_EQ(download.output.rfind("tramor: " + plans + " is damaged: it ends at byte 100", 0), 0u)
        << download.output;
}

}  // namespace
}  // namespace tramor
