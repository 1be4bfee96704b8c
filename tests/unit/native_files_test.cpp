/*
 * Tests the program's own track, plan and POI files. The extension chooses the format, and a saved
 * track file is a binary header followed by text rows, each ended by "@#". Older header versions,
 * whose rows are five or six lines without marks, still parse. A failed open or save leaves the
 * held tracks and any existing file as they were. Each test drives the form `fm` of the
 * FileButtonsTest fixture through its buttons and file helpers, then checks grid cells, edit
 * texts, the recorded dialog messages and the temp directory.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "files/file_io.h"
#include "files/native_files.h"
#include "support/file_buttons.h"
#include "support/test_names.h"
#include "support/track_loading.h"
#include "testing/form_harness.h"

namespace tramor::files {
namespace {

using testing_support::TempDir;

// Adds to the form fixture a builder of raw track-file content, so parser tests can set header
// versions that the program itself never writes.
class NativeFilesTest : public testing_support::FileButtonsTest {
  protected:
    // A header of 64 records whose first has `version`, and a body.
    std::string trackFile(std::uint8_t version, const std::string& body, int namedRecords = 1) {
        // Value-initialised, so records past `namedRecords` stay all zero.
        tracks::TrackInfoTable infos{};
        for (int t = 0; t < namedRecords; ++t) {
            infos[static_cast<std::size_t>(t)].setName("T" + std::to_string(t));
            // Gives each record its own colour, so swapped records would show in the checks.
            infos[static_cast<std::size_t>(t)].colour = 0x00FF00 + t;
            infos[static_cast<std::size_t>(t)].pointCount = 2;
            // With two points per record, record t covers rows 2t and 2t+1, so consecutive records
            // tile the body without overlap.
            infos[static_cast<std::size_t>(t)].firstRow = static_cast<std::uint16_t>(2 * t);
        }
        // Only the first record carries the version, and the parser reads the file's version from
        // there.
        infos[0].version = version;
        // The serialised table of 64 records of 66 bytes is 4224 bytes long, the offset at which
        // the body starts.
        const auto header = tracks::toBytes(infos);
        return std::string(header.begin(), header.end()) + body;
    }
};

struct ExtensionCase {
    const char* name;
    const char* extension;
    bool kml;
};

class ExtensionTest : public ::testing::TestWithParam<ExtensionCase> {};

// The extension is the text after the last dot, so "a.b/walk.TRK" gives "TRK", and a name with no
// dot gives the whole name. sameExtension returns 0 on a match and ignores case, as the "Kml" and
// "KML" cases show.
TEST_P(ExtensionTest, ChoosesTheFormatByExtension) {
    const auto& c = GetParam();
    EXPECT_EQ(extensionOf(c.name), c.extension);
    EXPECT_EQ(sameExtension("kml", extensionOf(c.name)) == 0, c.kml);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtensionTest,
                         ::testing::Values(ExtensionCase{"walk.kml", "kml", true},
                                           ExtensionCase{"walk.Kml", "Kml", true},
                                           ExtensionCase{"walk.KML", "KML", true},
                                           ExtensionCase{"a.b/walk.TRK", "TRK", false},
                                           ExtensionCase{"walk", "walk", false},
                                           ExtensionCase{"walk.kmz", "kmz", false}),
                         [](const auto& info) {
                             return testing_support::testNameOf(info.param.name);
                         });

// A round trip: three generated tracks are saved, the form is cleared, and opening the file must
// restore rows, track count, grid cells and the summary edits.
TEST_F(NativeFilesTest, SavingAndOpeningKeepsTracksRowsAndSummaries) {
    testing_support::loadGeneratedTracks(fm, {30, 40, 50});
    // Track 1's colour is set both in the grid and in its header record, so the saved header
    // carries it and the reopened grid shows it again.
    fm.gridTrackName.setCell(1, 2, "65280");
    fm.trackWorkspace.trackInfos[1].colour = 65280;
    const auto rowsBefore = fm.trackWorkspace.storeRowCount;
    const auto listBefore = fm.gridTrackName.cell(2, 3);
    const auto distanceBefore = fm.edDistance.text();
    saveTracksAs(dir.file("three.trk"));
    EXPECT_TRUE(dialogs.messages.empty());

    fm.ClearAll1Click();
    openTracks(dir.file("three.trk"));
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, rowsBefore);
    EXPECT_EQ(fm.trackWorkspace.trackCount, 3);
    // Grid row n shows track n-1, so row 3 holds the third generated track.
    EXPECT_EQ(fm.gridTrackName.cell(0, 3), "Track2");
    EXPECT_EQ(fm.gridTrackName.cell(1, 2), "65280");
    EXPECT_EQ(fm.gridTrackName.cell(2, 3), listBefore);
    EXPECT_EQ(fm.edDistance.text(), distanceBefore);
    // The points edit shows 30, the count of the first of the loaded tracks (30, 40, 50).
    EXPECT_EQ(fm.edPoints.text(), "30");
    EXPECT_TRUE(fm.btnSaveTrackFile.enabled());
}

// Pins the written layout: a 4224-byte header, then for each store row its six cells, each
// followed by CRLF, and then the "@#" mark.
TEST_F(NativeFilesTest, TheFileIsTheHeaderThenRowsEndedByTheirMark) {
    testing_support::loadGeneratedTracks(fm, {2});
    const std::string content = trackFileContent(fm.trackWorkspace);
    // Guards the substr below and shows there is a body at all.
    ASSERT_GT(content.size(), 4224u);
    // The program writes version 3, and it sits at byte 1 of the first header record.
    EXPECT_EQ(content[1], 3);
    const std::string body = content.substr(4224);
    const auto& store = fm.trackWorkspace.trackStore;
    std::string expected;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 6; ++c) {
            expected += store.cell(c, r) + "\r\n";
        }
        expected += "@#";
    }
    EXPECT_EQ(body, expected);
}

// Header version, number of body lines, expected row count and lines per row for old files, whose
// bodies have no "@#" marks.
struct OldFormatCase {
    std::uint8_t version;
    int lines;
    int rows;
    int cellsPerRow;
};

class OldTrackFormatTest : public NativeFilesTest,
                           public ::testing::WithParamInterface<OldFormatCase> {};

// Line `i` of a body of rows of `cellsPerRow` lines: a cell of its column
// that names the line.
std::string oldFormatLine(int i, int cellsPerRow) {
    // Column 0 is a timestamp, and every line embeds its index `i`, so a misread line shows which
    // line landed where.
    switch (i % cellsPerRow) {
        case 0:
            return "2011/5/3  8:5:" + std::to_string(i);
        case 1:
        case 2:
        case 3:
            return std::to_string(i) + ".00000";  // latitude, longitude, altitude
        default:
            return "cell" + std::to_string(i);
    }
}

// Version 2 reads rows of six lines and version 0 rows of five. With 13 lines under version 2, the
// incomplete 13th line is dropped and there are still 2 rows.
TEST_P(OldTrackFormatTest, ReadsRowsOfSixOrFiveLines) {
    const auto& c = GetParam();
    std::string body;
    for (int i = 0; i < c.lines; ++i) {
        body += oldFormatLine(i, c.cellsPerRow) + "\r\n";
    }
    const auto read = parseTrackFile("old.trk", trackFile(c.version, body));
    ASSERT_TRUE(read.status.ok());
    ASSERT_EQ(static_cast<int>(read.tracks.rows.size()), c.rows);
    EXPECT_EQ(read.tracks.rows[1][0], oldFormatLine(c.cellsPerRow, c.cellsPerRow));
    EXPECT_EQ(read.tracks.rows[1][5], c.cellsPerRow == 6 ? "cell11" : "");
}

INSTANTIATE_TEST_SUITE_P(Versions, OldTrackFormatTest,
                         ::testing::Values(OldFormatCase{2, 12, 2, 6}, OldFormatCase{0, 10, 2, 5},
                                           OldFormatCase{2, 13, 2, 6}),
                         [](const auto& info) {
                             return "Version" + std::to_string(info.param.version) + "With" +
                                    std::to_string(info.param.lines) + "Lines";
                         });

// A version-4 header is 64 records of 90 bytes (5760). Each record is the 66-byte record followed
// by 24 trailing bytes, here filled with 0x7F, so reading them as data would break the names and
// the body offset.
TEST_F(NativeFilesTest, VersionFourHeadersSkipTheirTrailingBytes) {
    std::string header(5760, '\0');
    for (int t = 0; t < 2; ++t) {
        tracks::TrackInfo info;
        info.version = 4;
        info.setName(t == 0 ? "First" : "Second");
        info.colour = t == 0 ? 255 : 0xFF0000;
        info.pointCount = 1;
        info.firstRow = static_cast<std::uint16_t>(t);
        std::array<std::uint8_t, 66> bytes{};
        info.toBytes(bytes);
        std::copy(bytes.begin(), bytes.end(), header.begin() + 90 * t);
        std::fill_n(header.begin() + 90 * t + 66, 24, '\x7F');
    }
    const std::string body =
        "2011/5/3  8:5:0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n@#"
        "2011/5/4  9:0:0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n@#";
    openTracks(dir.write("v4.trk", header + body));
    // Grid row 2 is the second track.
    EXPECT_EQ(fm.gridTrackName.cell(0, 2), "Second");
    // 16711680 is the decimal form of the colour 0xFF0000.
    EXPECT_EQ(fm.gridTrackName.cell(1, 2), "16711680");
    // The record read from a version-4 file is held as version 3, the version the program writes.
    EXPECT_EQ(fm.trackWorkspace.trackInfos[1].version, 3);
    // Column 2 shows the track's first point time, the first line of body row 1.
    EXPECT_EQ(fm.gridTrackName.cell(2, 2), "2011/5/4  9:0:0");
}

// Three failing opens in turn add one message each: a version-3 body without a "@#" mark, a
// missing file, and a file shorter than a header. None of them disturbs the 20 held rows.
TEST_F(NativeFilesTest, AFailedOpenKeepsTheTracksHeld) {
    testing_support::loadGeneratedTracks(fm, {20});
    // With every language line empty, the messages still carry their English text, as the finds
    // below show.
    fm.memoLanguage.setLines(std::vector<std::string>(113, ""));
    openTracks(dir.write("nomark.trk", trackFile(3, "a\r\nb\r\n")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("no track point"), std::string::npos);
    openTracks(dir.file("missing.trk"));
    EXPECT_NE(dialogs.messages.at(1).text.find("does not exist"), std::string::npos);
    openTracks(dir.write("short.trk", "too short"));
    EXPECT_NE(dialogs.messages.at(2).text.find("too short"), std::string::npos);
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 20);
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Track0");
    EXPECT_EQ(fm.edPoints.text(), "20");
}

TEST_F(NativeFilesTest, MessagesUseTheLanguageLines) {
    std::vector<std::string> lines(113, "");
    lines[100] = "Device communication failed";
    lines[108] = "The track file holds no point.";
    fm.memoLanguage.setLines(lines);
    openTracks(dir.write("nomark.trk", trackFile(3, "x\r\n")));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // A file's box is captioned with the program's name, not as a device fault.
    EXPECT_EQ(dialogs.messages[0].caption, fm.fmMain.caption());
    // An rfind at 0 that returns 0 is a starts-with check.
    EXPECT_EQ(dialogs.messages[0].text.rfind("The track file holds no point.", 0), 0u);
}

// A save onto a non-empty directory must fail with a message naming it, must not touch other
// files, and a later save to a real file must overwrite it.
TEST_F(NativeFilesTest, AFailedSaveLeavesTheExistingFileAlone) {
    testing_support::loadGeneratedTracks(fm, {5});
    const std::string target = dir.write("keep.trk", "precious");
    std::filesystem::create_directory(dir.file("blocked"));
    // The file inside keeps the directory non-empty.
    dir.write("blocked/inside", "x");
    saveTracksAs(dir.file("blocked"));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("blocked"), std::string::npos);
    EXPECT_EQ(TempDir::read(target), "precious");
    saveTracksAs(target);
    // The body starts at byte 4224 with the first store cell.
    EXPECT_EQ(TempDir::read(target).substr(4224, 10),
              fm.trackWorkspace.trackStore.cell(0, 0).substr(0, 10));
}

// A plan file is the device image exactly, as long as deviceDataLength. A POI file of one POI
// without altitude is 16 bytes. Each must reopen into its grid.
TEST_F(NativeFilesTest, PlanAndPoiFilesHoldTheirImagesByteForByte) {
    fm.gridPlan.setCell(0, 1, "Hut");
    fm.gridPlan.setCell(1, 1, "46.50000");
    fm.gridPlan.setCell(2, 1, "7.50000");
    fm.plans.planPointCount = 1;
    dialogs.saveNames.push_back(dir.file("plan.rte"));
    fm.btnSavePlan.click();
    const std::string image = TempDir::read(dir.file("plan.rte"));
    EXPECT_EQ(image.size(), fm.process.deviceDataLength);
    fm.gridPlan.clearAll();
    dialogs.openNames.push_back(dir.file("plan.rte"));
    fm.btnOpenPlan.click();
    EXPECT_EQ(fm.gridPlan.cell(0, 1), "Hut");
    EXPECT_TRUE(fm.btnStorePlan.enabled());

    fm.gridPoi.setCell(0, 1, "2020/01/02 03:04:05");
    fm.gridPoi.setCell(1, 1, "1.00000");
    fm.gridPoi.setCell(2, 1, "2.00000");
    fm.gridPoi.setCell(3, 1, "7");
    fm.pois.poiCount = 1;
    dialogs.saveNames.push_back(dir.file("pois.wpt"));
    fm.btnSavePoi.click();
    EXPECT_EQ(TempDir::read(dir.file("pois.wpt")).size(), 16u);
    fm.gridPoi.clearAll();
    dialogs.openNames.push_back(dir.file("pois.wpt"));
    fm.btnOpenPoi.click();
    EXPECT_EQ(fm.gridPoi.cell(0, 1), "2020/01/02 03:04:05");
    EXPECT_EQ(fm.gridPoi.cell(3, 1), "7");
}

// Reads TRK0000.trk from the drive's GPSDATA folder, 2200 rows in all. The test checks the
// progress bar's positions, one 500 sleep on the clock, the bar hidden afterwards and the check
// timer re-enabled. A missing drive then gives a message and keeps the rows.
TEST_F(NativeFilesTest, TheDevicesTrackFileIsReadWithProgress) {
    testing_support::loadGeneratedTracks(fm, {1500, 700});
    std::filesystem::create_directories(dir.file("drive/GPSDATA"));
    dir.write("drive/GPSDATA/TRK0000.trk", trackFileContent(fm.trackWorkspace));
    fm.ClearAll1Click();
    fm.process.driveRoot = dir.file("drive");
    fm.timerCheck.setEnabled(true);
    std::vector<int> positions;
    // Records every position the bar reports, so their order and last value can be checked.
    fm.pbarLoading.subscribe([&] { positions.push_back(fm.pbarLoading.position()); });
    fm.readDeviceTrackFile();
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 2200);
    EXPECT_EQ(fm.gridTrackName.cell(0, 2), "Track1");
    ASSERT_GE(positions.size(), 4u);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    // A middle position above 0 shows the bar advanced during the read, not only at its end.
    EXPECT_GT(positions[positions.size() / 2], 0);
    EXPECT_EQ(positions.back(), 200);
    EXPECT_EQ(clock.sleeps, std::vector<int>{500});
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(fm.timerCheck.enabled());

    fm.process.driveRoot = dir.file("nodrive");
    fm.readDeviceTrackFile();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("TRK0000.trk does not exist"), std::string::npos);
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 2200);
}

// A latitude that is not a number stops the save before any file is created, and the message
// quotes the offending text.
TEST_F(NativeFilesTest, PlansThatCannotBeEncodedAreNotSaved) {
    fm.gridPlan.setCell(0, 1, "Hut");
    fm.gridPlan.setCell(1, 1, "north");
    fm.gridPlan.setCell(2, 1, "7.5");
    fm.plans.planPointCount = 1;
    dialogs.saveNames.push_back(dir.file("bad.rte"));
    fm.btnSavePlan.click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("north"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.rte")));
}

TEST_F(NativeFilesTest, AFileLargerThanTheDeviceBufferIsRefused) {
    // One byte more than 1 MiB (1048576 + 1) is refused before anything is parsed, so the POI
    // count stays 0.
    const std::string big = dir.write("big.wpt", std::string((1u << 20) + 1, '\x10'));
    dialogs.openNames.push_back(big);
    fm.btnOpenPoi.click();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("too large"), std::string::npos);
    EXPECT_EQ(fm.pois.poiCount, 0);
}

}  // namespace
}  // namespace tramor::files
