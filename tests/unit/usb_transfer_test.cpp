/*
 * Tests how the form binds the USB bridge library, watches the flash link, and moves tracks, plans
 * and POIs in chunks through a fake bridge, or through files on the device's drive. The fixture
 * pairs a FakeBridge with a FormHarness and registers the bridge's functions under a fixed library
 * path. It also fills the language memo so that any message the form takes from it reads as its
 * index. Most tests first call connectFlashLink, which clears recorded calls and sleeps so that
 * assertions see only the action under test. Parameterized suites cover bind failures and upload
 * fault sequences, and the drive suite points the process at a temporary directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_bridge.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor {
namespace {

using testing_support::FakeBridge;

// The library sits in Dll under the start directory the fixture sets, "/opt/tramor", which is the
// only place the tests expect the form to look for it.
constexpr const char* kBridgePath = "/opt/tramor/Dll/libbridge.so";

std::vector<std::string> languageLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < 120; ++i) {
        lines.push_back("line " + std::to_string(i));
    }
    return lines;
}

// The bridge outlives the form, which releases it as it goes.
struct BridgeHolder {
    explicit BridgeHolder(int planFormat) : bridge(planFormat) {}
    FakeBridge bridge;
};

// Bases are built in the order listed and destroyed in reverse. BridgeHolder comes before
// FormHarness, so the bridge exists before the form and is still alive while the form is torn
// down.
class UsbTransferTest : public ::testing::Test,
                        protected BridgeHolder,
                        protected testing::FormHarness {
  protected:
    // planFormat defaults to 2. SinglePlanUsbTest passes 1 to get the smaller plan region.
    explicit UsbTransferTest(int planFormat = 2) : BridgeHolder(planFormat) {
        fm.memoLanguage.setLines(languageLines());
        fm.process.startDirectory = "/opt/tramor";
        modules.libraries[kBridgePath] = bridge.functions();
    }

    // Bound, and the monitor has seen the flash link twice: found, then probed.
    void connectFlashLink() {
        fm.bindBridge();
        fm.checkUsbFlashLink();
        ASSERT_EQ(fm.process.linkState, 0x82);
        // Binding and probing have already called the bridge and slept; dropping those records
        // lets tests compare exact call lists and delays.
        bridge.calls.clear();
        clock.sleeps.clear();
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages) {
            texts.push_back(message.text);
        }
        return texts;
    }
    // rfind(what, 0) == 0 is a prefix test, so "read" matches entries such as "read 370000 4000".
    std::vector<std::string> callsStartingWith(const std::string& what) const {
        std::vector<std::string> found;
        for (const std::string& call : bridge.calls) {
            if (call.rfind(what, 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }
};

struct BindCase {
    const char* name;
    // Runs before bindBridge to break the loader or the fake bridge in one way.
    std::function<void(form::FakeModules&, FakeBridge&)> arrange;
    // The exact message texts bindBridge must show, in order; empty when binding succeeds.
    std::vector<std::string> messages;
    bool bound;
};

class BridgeBindingTest : public UsbTransferTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(BridgeBindingTest, ReportsEachFailureWithItsLine) {
    GetParam().arrange(modules, bridge);
    fm.bindBridge();
    EXPECT_EQ(messageTexts(), GetParam().messages);
    EXPECT_EQ(fm.bridgeModule != nullptr, GetParam().bound);
    // Every library load must be released except the one a successful bind keeps. For example, a
    // failed bind with one load must show one release, and a good bind with one load must show
    // none.
    EXPECT_EQ(modules.releases, modules.loads - (GetParam().bound ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BridgeBindingTest,
    ::testing::Values(
        BindCase{"LibraryMissing",
                 [](auto& loader, auto&) { loader.libraries.clear(); },
                 {"line 106"},
                 false},
        BindCase{"EntryPointMissing",
                 [](auto& loader, auto&) { loader.libraries[kBridgePath].erase("CF_Write"); },
                 {"line 105"},
                 false},
        BindCase{"LoadFails", [](auto&, auto& fake) { fake.loadResult = 0; }, {"line 104"}, false},
        BindCase{"Bound", [](auto&, auto&) {}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UsbTransferTest, TheBridgeComesOnlyFromBesideTheProgram) {
    // The library is registered only under the /opt/tramor path, so moving the start directory
    // makes binding report the same missing-library message.
    fm.process.startDirectory = "/somewhere/else";
    fm.bindBridge();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"line 106"});
}

TEST_F(UsbTransferTest, BindingOpensTheDeviceUnlessTheSerialPortIsThere) {
    fm.bindBridge();
    EXPECT_EQ(fm.usbReady, 1);
    EXPECT_EQ(fm.process.linkState, 0x81);
    // With no serial port, binding reinitializes and inits the device, sets usbReady and moves the
    // link state from 0 to 0x81.
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"reinitialize", "init"}));

    // A second harness shares the bridge's functions but has its own form. Because its serial port
    // name is set, binding must leave the device untouched, yet the state still goes from 0x01 to
    // 0x81.
    testing::FormHarness other;
    other.modules.libraries[kBridgePath] = bridge.functions();
    other.fm.process.startDirectory = "/opt/tramor";
    other.fm.process.serialPortName = "/dev/ttyUSB0";
    other.fm.process.linkState = 0x01;
    bridge.calls.clear();
    other.fm.bindBridge();
    EXPECT_EQ(other.fm.usbReady, 0);
    EXPECT_EQ(other.fm.process.linkState, 0x81);
    EXPECT_TRUE(bridge.calls.empty());
}

TEST_F(UsbTransferTest, NoDeviceLeavesTheLinkUnconnected) {
    // With zero devices the state goes from 0x82 to 0x02: 0x80 is cleared and the low part is
    // kept.
    bridge.devices = 0;
    fm.process.linkState = 0x82;
    fm.bindBridge();
    EXPECT_EQ(fm.usbReady, 0);
    EXPECT_EQ(fm.process.linkState, 0x02);
}

TEST_F(UsbTransferTest, TheBridgeIsReleasedExactlyOnce) {
    fm.bindBridge();
    // Close and destroy both run, and together they must release the bridge and its module once.
    fm.FormClose();
    fm.FormDestroy();
    EXPECT_EQ(bridge.releases, 1);
    EXPECT_EQ(modules.releases, 1);
    EXPECT_EQ(fm.bridgeModule, nullptr);
}

TEST_F(UsbTransferTest, TrackDownloadReadsTheTrackRegionAndDecodesIt) {
    connectFlashLink();
    fm.btnDownloadFrTramor.click();
    const auto reads = callsStartingWith("read");
    // The track region is 32 chunks of 0x4000 bytes. The last one starts at 0x370000 + 31 × 0x4000
    // = 0x3EC000, and each read is followed by a 50 ms sleep.
    ASSERT_EQ(reads.size(), 32u);
    EXPECT_EQ(reads.front(), "read 370000 4000");
    EXPECT_EQ(reads.back(), "read 3EC000 4000");
    EXPECT_EQ(clock.sleeps, std::vector<int>(32, 50));
    // The decoded track count is capped at 64 even when the device holds more.
    EXPECT_EQ(fm.trackWorkspace.trackCount,
              static_cast<int>(std::min<std::size_t>(bridge.content.tracks.size(), 64)));
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(fm.timerCheck.enabled());
}

TEST_F(UsbTransferTest, ProgressMovesBeforeEachChunkAndEndsAtTheMaximum) {
    connectFlashLink();
    std::vector<int> positions;
    // Records the bar's position just before each transfer. The four POI chunks must see 0, 50,
    // 100 and 150, each followed by a 200 ms sleep.
    bridge.beforeTransfer = [&] { positions.push_back(fm.pbarLoading.position()); };
    fm.btnLoadPOI.click();
    EXPECT_EQ(positions, (std::vector<int>{0, 50, 100, 150}));
    EXPECT_EQ(clock.sleeps, (std::vector<int>{200, 200, 200, 200}));
    EXPECT_EQ(fm.pois.poiCount, static_cast<int>(bridge.content.pois.size()));
}

TEST_F(UsbTransferTest, AFailedChunkStopsTheTransferOnceAndKeepsWhatWasRead) {
    connectFlashLink();
    // Filling the buffer with 0xEE shows which bytes the failed download rewrote.
    fm.process.DeviceBuffer.assign(fm.process.DeviceBuffer.size(), 0xEE);
    // The third chunk read fails, so only chunks at 0x370000 and 0x374000 arrive.
    bridge.failTransfer = 3;
    fm.btnDownloadFrTramor.click();
    EXPECT_EQ(callsStartingWith("read").size(), 3u);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"line 100"});
    EXPECT_EQ(dialogs.messages[0].caption, "line 100");
    EXPECT_EQ(fm.process.linkState, 0x02);
    EXPECT_EQ(fm.usbReady, 0);
    EXPECT_EQ(fm.trackWorkspace.trackCount, 0);
    EXPECT_TRUE(fm.timerCheck.enabled());
    const auto flash = bridge.flash.bytes();
    // The two good chunks, 0x8000 bytes, match the flash, and the byte where the failed third
    // chunk would start is 0 rather than 0xEE.
    EXPECT_TRUE(std::equal(flash.begin() + 0x370000, flash.begin() + 0x378000,
                           fm.process.DeviceBuffer.begin()));
    EXPECT_EQ(fm.process.DeviceBuffer[0x8000], 0);

    fm.btnDownloadFrTramor.click();
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"line 100", "line 101"}));
}

TEST_F(UsbTransferTest, UploadsEraseEachBlockOnceAndComeBackEqual) {
    connectFlashLink();
    fm.btnLoadPlan.click();
    fm.btnLoadPOI.click();
    const int plans = fm.plans.planCount;
    const int pois = fm.pois.poiCount;
    ASSERT_GT(plans, 1);
    // A changed position: written over the old one without an erase, it would come back wrong.
    fm.gridPoi.setCell(1, 1, "12.34567");
    bridge.calls.clear();
    fm.btnStorePlan.click();
    fm.btnStorePoi.click();
    // Format 2 plans take two erase blocks, 0x340000 and 0x350000, written in 8 chunks; the POIs
    // take one block at 0x320000, written in 4.
    EXPECT_EQ(callsStartingWith("erase"),
              (std::vector<std::string>{"erase 340000 0", "erase 350000 0", "erase 320000 0"}));
    EXPECT_EQ(callsStartingWith("write").size(), 8u + 4u);
    // After the POI store, the buffer's first 0x10000 bytes are the POI image just written, and it
    // must match flash at 0x320000 after the reload.
    const auto planImage = std::vector<std::uint8_t>(fm.process.DeviceBuffer.begin(),
                                                     fm.process.DeviceBuffer.begin() + 0x10000);

    fm.btnLoadPlan.click();
    fm.btnLoadPOI.click();
    EXPECT_EQ(fm.plans.planCount, plans);
    EXPECT_EQ(fm.pois.poiCount, pois);
    EXPECT_EQ(fm.gridPoi.cell(1, 1), "12.34567");
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].text;
    EXPECT_TRUE(
        std::equal(planImage.begin(), planImage.end(), bridge.flash.bytes().begin() + 0x320000));
}

TEST_F(UsbTransferTest, APositionOffTheGlobeTypedIntoACellNeverReachesTheDevice) {
    connectFlashLink();
    fm.btnLoadPlan.click();
    fm.btnLoadPOI.click();
    const std::vector<std::uint8_t> before(bridge.flash.bytes().begin(),
                                           bridge.flash.bytes().end());
    // A latitude of 95 and a longitude of -181.5 lie outside ±90 and ±180. Each store must refuse
    // before any erase or write, and the flash must be left byte for byte as it was.
    fm.gridPoi.setCell(1, 1, "95");
    fm.plans.store(0).setCell(2, 1, "-181.5");
    bridge.calls.clear();
    fm.btnStorePoi.click();
    fm.btnStorePlan.click();
    const auto texts = messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].rfind("POI 1 has a position off the globe: \"95\", \"", 0), 0u) << texts[0];
    EXPECT_NE(texts[1].find(") has a position off the globe: \""), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("\"-181.5\""), std::string::npos) << texts[1];
    EXPECT_EQ(callsStartingWith("erase"), std::vector<std::string>{});
    EXPECT_EQ(callsStartingWith("write"), std::vector<std::string>{});
    EXPECT_TRUE(std::ranges::equal(bridge.flash.bytes(), before));
}

struct FailedUploadCase {
    const char* name;
    std::vector<int> failing;  // counted from the upload's first transfer
    const char* message;       // empty: the upload went through
};

class FailedUploadTest : public UsbTransferTest,
                         public ::testing::WithParamInterface<FailedUploadCase> {};

// A POI upload reads the region (transfers 1-4), erases (5) and writes (6-9);
// a second try erases (10) and writes (11-14); undoing it erases (15) and writes back.
TEST_P(FailedUploadTest, AFailedWriteIsTriedAgainThenUndone) {
    connectFlashLink();
    fm.btnLoadPOI.click();
    const auto region = [this] {
        const auto bytes = bridge.flash.bytes();
        return std::vector<std::uint8_t>(bytes.begin() + 0x320000, bytes.begin() + 0x330000);
    };
    // A snapshot of the POI region at 0x320000 to 0x330000, taken before the change, is used to
    // check for an unchanged device after a failed upload.
    const auto held = region();
    fm.gridPoi.setCell(1, 1, "12.34567");
    bridge.calls.clear();
    bridge.failTransfers = GetParam().failing;
    fm.btnStorePoi.click();
    const std::string message = GetParam().message;
    // An empty message means the upload went through: the region changed, and reloading shows the
    // edited cell.
    if (message.empty()) {
        EXPECT_TRUE(dialogs.messages.empty());
        EXPECT_NE(region(), held);
        fm.btnLoadPOI.click();
        EXPECT_EQ(fm.gridPoi.cell(1, 1), "12.34567");
        return;
    }
    EXPECT_EQ(messageTexts(), std::vector<std::string>{message});
    EXPECT_EQ(fm.usbReady, 0);
    EXPECT_EQ(fm.process.linkState, 0x02);
    // Unless even undoing failed, the device holds what it held.
    if (message.find("neither") == std::string::npos) {
        EXPECT_EQ(region(), held);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedUploadTest,
    ::testing::Values(
        FailedUploadCase{"OnceThenWritten", {7}, ""},
        FailedUploadCase{"TwiceThenUndone",
                         {7, 12},
                         "The upload failed twice. The device holds what it held before."},
        FailedUploadCase{"UndoingFailsToo",
                         {7, 12, 16},
                         "The upload failed, and what the device held could not be written back: "
                         "it may hold neither. Upload again once it answers."},
        FailedUploadCase{"TheReadingFails", {2}, "line 100"}),
    [](const auto& info) { return std::string(info.param.name); });

class SinglePlanUsbTest : public UsbTransferTest {
  protected:
    SinglePlanUsbTest() : UsbTransferTest(1) {}
};

// Format 1 hides plan names behind a disabled grid, and its plan region is one erase block at
// 0x340000, read and written in 4 chunks instead of 8.
TEST_F(SinglePlanUsbTest, ASinglePlanDeviceHasAPlanRegionOfFourChunks) {
    connectFlashLink();
    EXPECT_FALSE(fm.gridPlanName.enabled());
    fm.btnLoadPlan.click();
    EXPECT_EQ(callsStartingWith("read").size(), 4u);
    EXPECT_GT(fm.plans.planPointCount, 0);
    fm.btnStorePlan.click();
    EXPECT_EQ(callsStartingWith("erase"), std::vector<std::string>{"erase 340000 0"});
    EXPECT_EQ(callsStartingWith("write").size(), 4u);
}

TEST_F(UsbTransferTest, TheMonitorRefusesAnUnknownPlanFormatAndReopensAfterAFailedProbe) {
    fm.bindBridge();
    const std::uint8_t version3[] = {3, 0};
    // Writing 3, 0 at 0x301000 makes the probe see a plan format the form refuses. The link drops
    // to 0x02 and the status icon becomes "device2_un".
    bridge.flash.program(0x301000, version3);
    fm.checkUsbFlashLink();
    EXPECT_EQ(fm.process.linkState, 0x02);
    EXPECT_EQ(fm.usbReady, 0);
    EXPECT_EQ(fm.sbDevice.iconName(), "device2_un");
    EXPECT_TRUE(fm.gridPlanName.visible());

    bridge.calls.clear();
    // The next monitor pass reinitializes and inits the bridge after a 1000 ms sleep, and the
    // state stays 0x02.
    fm.checkUsbFlashLink();
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"reinitialize", "init"}));
    EXPECT_EQ(clock.sleeps.back(), 1000);
    EXPECT_EQ(fm.process.linkState, 0x02);
}

TEST_F(UsbTransferTest, DeviceButtonsNeedAConnectedLink) {
    fm.bindBridge();
    fm.process.linkState = 0x02;
    bridge.calls.clear();
    fm.btnLoadPlan.click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"line 101"});
    EXPECT_TRUE(bridge.calls.empty());
}

class DriveTransferTest : public UsbTransferTest {
  protected:
    // The drive root is a temporary directory with GPSDATA already present. The 0x83 state sends
    // the buttons' transfers through files there.
    DriveTransferTest() {
        fm.process.driveRoot = dir.file("drive");
        std::filesystem::create_directories(dir.file("drive/GPSDATA"));
        fm.process.linkState = 0x83;
        fm.showPlanLayout(true);
    }
    std::string deviceFile(const char* name) const { return dir.file("drive/GPSDATA/") + name; }

    testing_support::TempDir dir;
};

TEST_F(DriveTransferTest, PlansAndPoisGoThroughTheDeviceFiles) {
    // A format 2 plan image becomes PLN0000.rte. Loading it sleeps 200 ms, then 500 ms.
    const auto image = sim::planImageOf(bridge.flash, 2);
    dir.write("drive/GPSDATA/PLN0000.rte", std::string(image.begin(), image.end()));
    fm.btnLoadPlan.click();
    EXPECT_EQ(fm.plans.planCount, static_cast<int>(bridge.content.plans.size()));
    EXPECT_TRUE(fm.btnStorePlan.enabled());
    EXPECT_EQ(clock.sleeps, (std::vector<int>{200, 500}));

    const std::string firstTitle = fm.gridPlanName.cell(0, 1);
    fm.btnStorePlan.click();
    // The stored file is exactly deviceDataLength bytes, and reloading it gives the same plan
    // count and first title.
    EXPECT_EQ(std::filesystem::file_size(deviceFile("PLN0000.rte")), fm.process.deviceDataLength);
    EXPECT_EQ(fm.lblStatus.caption(),
              "The plans were written to the device's drive: " + deviceFile("PLN0000.rte"));
    fm.btnLoadPlan.click();
    EXPECT_EQ(fm.plans.planCount, static_cast<int>(bridge.content.plans.size()));
    EXPECT_EQ(fm.gridPlanName.cell(0, 1), firstTitle);

    const auto records = sim::poiRecordsOf(bridge.flash);
    // The POI file must come back byte for byte after a load and store.
    dir.write("drive/GPSDATA/POI0000.wpt", std::string(records.begin(), records.end()));
    fm.btnLoadPOI.click();
    EXPECT_EQ(fm.pois.poiCount, static_cast<int>(bridge.content.pois.size()));
    fm.btnStorePoi.click();
    EXPECT_TRUE(testing_support::TempDir::read(deviceFile("POI0000.wpt")) ==
                std::string(records.begin(), records.end()));
    EXPECT_EQ(fm.lblStatus.caption(),
              "The POIs were written to the device's drive: " + deviceFile("POI0000.wpt"));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(DriveTransferTest, MissingEmptyAndUnwritableFilesAreHandled) {
    fm.btnLoadPOI.click();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"line 109"});

    dir.write("drive/GPSDATA/POI0000.wpt", "");
    // An empty file adds no message but leaves the POI save button disabled.
    fm.btnLoadPOI.click();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(fm.btnSavePoi.enabled());

    std::filesystem::remove_all(dir.file("drive/GPSDATA"));
    fm.btnStorePoi.click();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    // The failed write says why.
    EXPECT_EQ(dialogs.messages[1].text, "line 110\nCannot save " +
                                            dir.file("drive/GPSDATA/POI0000.wpt") +
                                            ": No such file or directory");
    EXPECT_TRUE(fm.timerCheck.enabled());
}

TEST_F(DriveTransferTest, AFileLongerThanTheBufferIsCutAtItsEnd) {
    // A file 100 bytes longer than the buffer loads with its length capped at kDeviceBufferSize.
    dir.write("drive/GPSDATA/PLN0000.rte", std::string(form::kDeviceBufferSize + 100, '\0'));
    fm.btnLoadPlan.click();
    EXPECT_EQ(fm.process.deviceDataLength, form::kDeviceBufferSize);
}

}  // namespace
}  // namespace tramor
