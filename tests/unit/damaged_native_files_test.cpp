// Damaged ".trk", ".rte" and ".wpt" files opened in the window: a track file
// gives what is sound of it and says what was dropped; a damaged plan or POI
// file is refused whole, so nothing of it can reach the device.
#include <gtest/gtest.h>

#include <functional>

#include "files/native_files.h"
#include "fixtures/device_content.h"
#include "form/bytes.h"
#include "support/file_buttons.h"
#include "support/random_bytes.h"
#include "support/track_loading.h"

namespace tramor::files {
namespace {

using testing_support::randomBytes;
using testing_support::TempDir;

// Size of one track record in the info table, as the offsets below use it: the second record
// starts at kRecord, the third at 2 * kRecord.
constexpr std::size_t kRecord = 66;

// The offset just after the `rows`-th row mark of a version-3 file.
std::size_t afterRow(const std::string& content, int rows) {
    // The search starts past the info table so only marks among the rows count; afterRow(content,
    // 0) is the table's end and afterRow(content, n) is where row n (from 0) starts, as setCell
    // relies on.
    std::size_t at = tracks::kTrackInfoTableSize;
    for (int r = 0; r < rows; ++r) {
        at = content.find("@#", at) + 2;
    }
    return at;
}

// Puts `text` into cell `cell` of row `row` (both from 0) of a version-3 file.
void setCell(std::string& content, int row, int cell, const std::string& text) {
    std::size_t at = afterRow(content, row);
    for (int c = 0; c < cell; ++c) {
        // Cells of a row are separated by "\r\n"; cell 0 holds the time, 1 the latitude, 2 the
        // longitude and 3 the altitude, as the expected messages show.
        at = content.find("\r\n", at) + 2;
    }
    // The whole old cell up to its closing "\r\n" is replaced, so the new text may be longer or
    // shorter than the old.
    content.replace(at, content.find("\r\n", at) - at, text);
}

class DamagedNativeFilesTest : public testing_support::FileButtonsTest {
  protected:
    // Three tracks of 30, 40 and 50 points as the program saves them.
    std::string savedTracks() {
        // The window writes its own file text for 30 + 40 + 50 = 120 rows and is then cleared, so
        // each test opens the file into an empty window.
        testing_support::loadGeneratedTracks(fm, {30, 40, 50});
        std::string content = trackFileContent(fm.trackWorkspace);
        fm.ClearAll1Click();
        return content;
    }

    // Message texts in the order the dialogs showed them; an empty list means the open said
    // nothing.
    std::vector<std::string> texts() const {
        std::vector<std::string> all;
        for (const auto& message : dialogs.messages) {
            all.push_back(message.text);
        }
        return all;
    }

    void openPois(const std::string& path) {
        // The name is queued before the click, since the open dialog answers with it.
        dialogs.openNames.push_back(path);
        fm.btnOpenPoi.click();
    }
};

// A file saved by the program and one written as the device writes it both read with an ok status
// and no damage text; after both opens the count equals the device file's tracks alone, so an open
// replaces what was held.
TEST_F(DamagedNativeFilesTest, TrackFilesTheProgramAndTheDeviceWriteOpenWithoutAWord) {
    const std::string own = dir.write("own.trk", savedTracks());
    const auto content = sim::generateContent(4, 2);
    const std::string device = dir.write("device.trk", sim::trackFileOf(content.tracks, 8));
    for (const std::string& path : {own, device}) {
        const TrackFileRead read = readTrackFile(path);
        ASSERT_TRUE(read.status.ok()) << read.status.detail;
        EXPECT_EQ(read.damage, "") << path;
        openTracks(path);
    }
    EXPECT_EQ(texts(), std::vector<std::string>{});
    EXPECT_EQ(fm.trackWorkspace.trackCount, static_cast<int>(content.tracks.size()));
}

TEST_F(DamagedNativeFilesTest, ATrackFileCutInTheMiddleKeepsWhatItHoldsAndSaysWhatWasDropped) {
    const std::string whole = savedTracks();
    // The file keeps rows 1 to 40 plus 7 bytes of row 41: Track0's 30 rows whole, 10 of Track1's
    // 40 and none of Track2's, so 40 rows and 2 tracks remain.
    const std::string path = dir.write("cut.trk", whole.substr(0, afterRow(whole, 40) + 7));
    openTracks(path);
    EXPECT_EQ(texts(),
              std::vector<std::string>{
                  path + " is damaged: its last row is cut off, and its tracks give 120 points "
                         "of which it holds 40. Kept: 1 whole track(s); 10 of the 40 points of "
                         "\"Track1\". Dropped: 1 track(s) without a point in the file "
                         "(\"Track2\"); the cut-off row."});
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 40);
    EXPECT_EQ(fm.trackWorkspace.trackCount, 2);
    EXPECT_EQ(fm.trackWorkspace.trackInfos[1].pointCount, 10);
    // The grid's third track entry is empty because Track2 was dropped; showing Track1 then
    // reports its shortened count of 10.
    EXPECT_EQ(fm.gridTrackName.cell(0, 3), "");
    fm.trackWorkspace.ShowTrack(1);
    EXPECT_EQ(fm.edPoints.text(), "10");
}

// One damage of a saved three-track file: `damage` changes the text in place, `told` is the
// expected message after the path, and `rows` the rows the window keeps.
struct TrackDamage {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* told;  // what follows the file's name
    int rows;
};

// Joins the file fixture with a parameter so each damage runs against a fresh window and folder.
class DamagedTrackFile : public DamagedNativeFilesTest,
                         public ::testing::WithParamInterface<TrackDamage> {};

TEST_P(DamagedTrackFile, KeepsTheSoundTracksAndTellsWhy) {
    std::string content = savedTracks();
    // The damage is applied before the text is written, so the reader only ever sees the damaged
    // form.
    GetParam().damage(content);
    const std::string path = dir.write("damaged.trk", content);
    openTracks(path);
    EXPECT_EQ(texts(), std::vector<std::string>{path + GetParam().told});
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, GetParam().rows);
}

// Raising Track2's count to 55 claims 30 + 40 + 55 = 125 points against 120 rows, so 50 are kept;
// moving Track1's first row past the end loses its 40 rows, leaving 80; an unreadable name keeps
// all 120 rows under "Track1".
INSTANTIATE_TEST_SUITE_P(
    Header, DamagedTrackFile,
    ::testing::Values(
        TrackDamage{"CountBeyondTheRows",
                    [](std::string& content) {
                        content[2 * kRecord + 52] = 55;  // the third track's point count
                    },
                    " is damaged: its tracks give 125 points of which it holds 120. Kept: 2 "
                    "whole track(s); 50 of the 55 points of \"Track2\".",
                    120},
        TrackDamage{"FirstRowBeyondTheRows",
                    [](std::string& content) {
                        content[kRecord + 61] = 0x7F;  // the second track's first row
                    },
                    " is damaged: its tracks give 120 points of which it holds 80. Kept: 2 "
                    "whole track(s). Dropped: 1 track(s) without a point in the file "
                    "(\"Track1\").",
                    80},
        TrackDamage{
            "ErasedName",
            [](std::string& content) { std::fill_n(content.begin() + kRecord + 2, 8, '\xFF'); },
            " is damaged: 1 track name(s) hold characters no name can hold. Kept: 2 "
            "whole track(s); track 2 as \"Track1\", its name being unreadable.",
            120}),
    [](const auto& info) { return std::string(info.param.what); });

// Rows 30 to 69 are those of "Track1".
INSTANTIATE_TEST_SUITE_P(
    Rows, DamagedTrackFile,
    ::testing::Values(
        TrackDamage{"LatitudeBeyondThePole",
                    [](std::string& content) { setCell(content, 35, 1, "999.00000"); },
                    " is damaged: 1 row(s) hold a time, position or altitude that is no value "
                    "(row 36: the latitude \"999.00000\" is outside -90 to 90). Kept: 2 whole "
                    "track(s); 39 of the 40 points of \"Track1\". Dropped: 1 damaged row(s).",
                    119},
        TrackDamage{"LongitudeNotANumber",
                    [](std::string& content) {
                        // The first and last rows of Track1 are both spoiled: the count says 2 and
                        // Track1 keeps 38, but the message quotes only the first, row 31, numbered
                        // from 1.
                        setCell(content, 30, 2, "xyz");
                        setCell(content, 69, 2, "8.5.1");
                    },
                    " is damaged: 2 row(s) hold a time, position or altitude that is no value "
                    "(row 31: the longitude \"xyz\" is not a number). Kept: 2 whole track(s); "
                    "38 of the 40 points of \"Track1\". Dropped: 2 damaged row(s).",
                    118},
        TrackDamage{"AltitudeOfAnOverflow",
                    [](std::string& content) { setCell(content, 40, 3, "1e300"); },
                    " is damaged: 1 row(s) hold a time, position or altitude that is no value "
                    "(row 41: the altitude \"1e300\" is outside -100000 to 100000). Kept: 2 "
                    "whole track(s); 39 of the 40 points of \"Track1\". Dropped: 1 damaged "
                    "row(s).",
                    119},
        TrackDamage{"MonthThirteen",
                    [](std::string& content) { setCell(content, 50, 0, "2026/13/14  9:0:0"); },
                    " is damaged: 1 row(s) hold a time, position or altitude that is no value "
                    "(row 51: the time \"2026/13/14  9:0:0\" is not a date and time). Kept: 2 "
                    "whole track(s); 39 of the 40 points of \"Track1\". Dropped: 1 damaged "
                    "row(s).",
                    119},
        TrackDamage{"HourTwentyFive",
                    [](std::string& content) { setCell(content, 50, 0, "2026/6/14  25:0:0"); },
                    " is damaged: 1 row(s) hold a time, position or altitude that is no value "
                    "(row 51: the time \"2026/6/14  25:0:0\" is not a date and time). Kept: 2 "
                    "whole track(s); 39 of the 40 points of \"Track1\". Dropped: 1 damaged "
                    "row(s).",
                    119},
        TrackDamage{"HourTwentyFourAfterABlank",
                    [](std::string& content) { setCell(content, 50, 0, " 2026/6/14 24:0:0"); },
                    " is damaged: 1 row(s) hold a time, position or altitude that is no value "
                    "(row 51: the time \" 2026/6/14 24:0:0\" is not a date and time). Kept: 2 "
                    "whole track(s); 39 of the 40 points of \"Track1\". Dropped: 1 damaged "
                    "row(s).",
                    119},
        TrackDamage{"EveryPointOfATrack",
                    [](std::string& content) {
                        // Spoiling all of Track0's rows drops the track itself: 120 - 30 = 90 rows
                        // remain and the track is listed as wholly damaged.
                        for (int row = 0; row < 30; ++row) {
                            setCell(content, row, 1, "x");
                        }
                    },
                    " is damaged: 30 row(s) hold a time, position or altitude that is no value "
                    "(row 1: the latitude \"x\" is not a number). Kept: 2 whole track(s). "
                    "Dropped: 1 track(s) whose every point is damaged (\"Track0\"); 30 damaged "
                    "row(s).",
                    90}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DamagedNativeFilesTest, ATrackFileSavedWhereNumbersTakeACommaOpensWithoutAWord) {
    // Numbers are written with a comma and read back under a point, so the reader must take
    // either; the assertion makes sure commas really appear in the rows after the info table.
    fm.process.decimalSeparator = ",";
    const std::string content = savedTracks();
    ASSERT_NE(content.find(",", tracks::kTrackInfoTableSize), std::string::npos);
    fm.process.decimalSeparator = ".";
    openTracks(dir.write("comma.trk", content));
    EXPECT_EQ(texts(), std::vector<std::string>{});
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 120);
}

TEST_F(DamagedNativeFilesTest, ATrackFileOfRandomBytesIsRefusedAndTheTracksHeldStay) {
    // A 20-point track is held first, so the test can show that a refused file leaves it in place.
    testing_support::loadGeneratedTracks(fm, {20});
    const std::string path = dir.write("random.trk", randomBytes(40000, 3));
    openTracks(path);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // rfind(prefix, 0) == 0 checks that the message starts with the path and the damage wording,
    // without fixing the rest, which depends on the bytes.
    EXPECT_EQ(dialogs.messages[0].text.rfind(path + " is damaged: ", 0), 0u)
        << dialogs.messages[0].text;
    EXPECT_NE(dialogs.messages[0].text.find("Nothing in it could be taken."), std::string::npos);
    EXPECT_EQ(fm.trackWorkspace.storeRowCount, 20);
    // The earlier track is still there, by row count and by its name in the grid's first track
    // entry.
    EXPECT_EQ(fm.gridTrackName.cell(0, 1), "Track0");
}

TEST_F(DamagedNativeFilesTest, ADamagedPlanFileIsRefusedWholeAndCannotBeUploaded) {
    const auto content = sim::generateContent(4, 2);
    const auto image = sim::encodeMultiPlanImage(content.plans);
    const std::string sound = dir.write("sound.rte", std::string(image.begin(), image.end()));
    // Only the first 100 bytes of a sound image, so the reader runs out before plan 1's points.
    const std::string cut = dir.write("cut.rte", std::string(image.begin(), image.begin() + 100));
    fm.gridPlanName.setEnabled(true);

    openPlans(cut);
    EXPECT_EQ(texts(),
              std::vector<std::string>{cut + " is damaged: it ends at byte 100, before the "
                                             "points of plan 1. Nothing was taken from it."});
    // A refused plan file leaves no plan and keeps the store button off, so nothing of it can be
    // uploaded.
    EXPECT_EQ(fm.plans.planCount, 0);
    EXPECT_FALSE(fm.btnStorePlan.enabled());

    openPlans(sound);
    const int held = fm.plans.planCount;
    ASSERT_EQ(held, static_cast<int>(content.plans.size()));
    // Opening the cut file again over good plans shows a second message and leaves the held plans
    // untouched.
    openPlans(cut);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(fm.plans.planCount, held);
}

TEST_F(DamagedNativeFilesTest, ADamagedPoiFileIsRefusedWholeAndCannotBeUploaded) {
    // The generated POIs are encoded as records, then one byte is changed to a day no calendar
    // has.
    auto records = sim::encodePoiRecords(sim::generateContent(4, 2).pois, false);
    records[16 + 2] = 32;  // the second POI's day
    const std::string path = dir.write("bad.wpt", std::string(records.begin(), records.end()));
    openPois(path);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    const std::string& text = dialogs.messages[0].text;
    // The message must name POI 2, numbered from 1, quote its time with day 32 and end by saying
    // nothing was taken; the rest of the time text is left open.
    EXPECT_EQ(text.rfind(path + " is damaged: POI 2 has no calendar time (", 0), 0u) << text;
    EXPECT_NE(text.find("/32 "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("). Nothing was taken from it.")) << text;
    // Refused whole: no POI is held and the store button stays off.
    EXPECT_EQ(fm.pois.poiCount, 0);
    EXPECT_FALSE(fm.btnStorePoi.enabled());
}

}  // namespace
}  // namespace tramor::files
