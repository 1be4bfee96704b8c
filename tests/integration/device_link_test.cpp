// The device links through the real bridge and device-access libraries,
// loaded from the build's Dll folder, against the emulator.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "fixtures/device_content.h"
#include "form/doubles/counting_pump.h"
#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/scripted_port.h"
#include "form/doubles/virtual_clock.h"
#include "language/language_file.h"
#include "main_form.h"
#include "platform/dynamic_modules.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "records/doubles/pattern_glyphs.h"
#include "records/plan_image.h"
#include "support/device_folder.h"
#include "support/ptys.h"
#include "support/running_emulator.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"
#include "usb/flash_transfer.h"

namespace tramor {
namespace {

using testing_support::DeviceFolder;
using testing_support::havePtys;
using testing_support::RunningEmulator;
using testing_support::TempDir;

// Seed shared by every emulator and by the generated content that the tests compare with what the
// program reads.
constexpr std::uint32_t kSeed = 11;

// The program's side: the main form on the real libraries and volumes.
struct Program {
    // The volumes are rooted at the device folder. The start directory is the build's bin folder,
    // so the bridge is loaded from its Dll folder and the language file comes from there too.
    explicit Program(const std::string& deviceDir) : volumes(deviceDir) {
        fm.process.startDirectory = TRAMOR_BIN_DIR;
        fm.memoLanguage.setLines(
            *language::readLanguageFile(std::string(TRAMOR_BIN_DIR) + "/language/English.man"));
    }

    // Binds the bridge and lets the presence monitor look until the link is up.
    void connect() {
        fm.bindBridge();
        // The link state starts at 0x02, and bit 0x80 marks the link as up. The tests expect 0x81
        // over serial, 0x82 over USB and 0x83 over the drive; the presence monitor gets at most
        // three ticks to set that bit.
        fm.process.linkState = 0x02;
        for (int tick = 0; tick < 3 && (fm.process.linkState & 0x80) == 0; ++tick) {
            fm.checkUsbLinks();
        }
    }

    form::ScriptedDialogs dialogs;
    form::VirtualClock clock;
    form::CountingPump pump;
    records::PatternGlyphs glyphs;
    platform::DynamicModules modules;
    platform::SystemVolumes volumes;
    form::ScriptedPort port;
    form::ListedSerialPorts serialPorts;
    // Declared last, so that every double it is given is already built when the form is
    // constructed; members are built in the order they are declared.
    TfmMain fm{{dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts}};
};

class DeviceLinkTest : public ::testing::Test {
  protected:
    std::string deviceDir() const { return devices.path(); }
    // Serial is off, so only USB (and the drive, when asked for) can be found. Plan format 2, the
    // default, means the device holds a list of plans.
    sim::EmulatorOptions options(int planFormat = 2, bool drive = false) const {
        sim::EmulatorOptions o;
        o.deviceDir = deviceDir();
        o.serial = false;
        o.drive = drive;
        o.planFormat = planFormat;
        o.seed = kSeed;
        return o;
    }

    TempDir dir;
    DeviceFolder devices{dir};
};

TEST_F(DeviceLinkTest, TrackRecordsThatFailTheirChecksumAreLeftOutAndCounted) {
    sim::EmulatorOptions o = options();
    // Three damaged records in the track memory. The test expects all three to be left out of the
    // first track, whose row count must be its generated point count minus 3.
    o.faults.corruptRecords = 3;
    RunningEmulator emulator(o);
    Program program(deviceDir());
    program.connect();
    program.fm.btnDownloadFrTramor.click();
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text,
              "3 point record(s) of the device's track memory failed their checksum or held no "
              "time and were left out.");
    const int points =
        static_cast<int>(sim::generateContent(kSeed, 2).tracks.front().points.size());
    EXPECT_EQ(program.fm.trackWorkspace.rowsOfTrack(0).count, points - 3);
}

TEST_F(DeviceLinkTest, TrackDownloadGivesTheTracksTheDeviceMade) {
    RunningEmulator emulator(options());
    Program program(deviceDir());
    program.connect();
    ASSERT_EQ(program.fm.process.linkState, 0x82);
    EXPECT_EQ(program.fm.sbDevice.iconName(), "device2_co");
    int downloads = 0;
    program.fm.onTracksDownloaded = [&downloads] { ++downloads; };
    program.fm.btnDownloadFrTramor.click();
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(downloads, 1);

    // The same image decoded straight from the emulator's flash: every record agrees.
    testing::FormHarness reference;
    // A second form decodes the 0x80000 bytes at 0x370000 straight from the emulator's flash.
    // Equal track infos show that the USB download returned that region unchanged.
    reference.loadDeviceBuffer(emulator.device().flash().bytes().subspan(0x370000, 0x80000));
    reference.fm.decodeTrackImage();
    EXPECT_TRUE(program.fm.trackWorkspace.trackInfos == reference.fm.trackWorkspace.trackInfos);

    const sim::DeviceContent content = sim::generateContent(kSeed, 2);
    const auto& ws = program.fm.trackWorkspace;
    ASSERT_EQ(ws.trackCount, static_cast<int>(content.tracks.size()));
    for (std::size_t t = 0; t < content.tracks.size(); ++t) {
        const auto& points = content.tracks[t].points;
        const tracks::TrackInfo& info = ws.trackInfos[t];
        EXPECT_EQ(info.nameUtf8(), "Track" + std::to_string(t));
        ASSERT_EQ(info.pointCount, static_cast<int>(points.size()));
        const int first = info.firstRow;
        const int last = first + info.pointCount - 1;
        // Only the first and last row of each track are compared, with column 1 as latitude and
        // column 2 as longitude, to within 1e-5, which is five decimal places.
        for (const auto& [row, point] :
             {std::pair{first, points.front()}, std::pair{last, points.back()}}) {
            EXPECT_NEAR(std::stod(ws.trackStore.cell(1, row)), point.latitude, 1e-5);
            EXPECT_NEAR(std::stod(ws.trackStore.cell(2, row)), point.longitude, 1e-5);
        }
    }
}

class UsbGuiseTest : public DeviceLinkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(UsbGuiseTest, EachGuiseOfTheDeviceIsFoundAndRead) {
    sim::EmulatorOptions o = options();
    // Each parameter names a USB guise of the emulator; every guise must connect at 0x82 and give
    // the full POI count with no message.
    o.usbGuise = GetParam();
    RunningEmulator emulator(o);
    Program program(deviceDir());
    program.connect();
    ASSERT_EQ(program.fm.process.linkState, 0x82);
    program.fm.btnLoadPOI.click();
    EXPECT_EQ(program.fm.pois.poiCount,
              static_cast<int>(sim::generateContent(kSeed, 2).pois.size()));
    EXPECT_TRUE(program.dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Guises, UsbGuiseTest, ::testing::Values("drive", "upgrade", "normal"),
                         [](const auto& info) { return std::string(info.param); });

class PlanFormatLinkTest : public DeviceLinkTest, public ::testing::WithParamInterface<int> {
  protected:
    // The points of the one plan of a single-plan device, or of the first plan of a list.
    form::StringGrid& planCells(TfmMain& fm) const {
        // With plan format 2 the first plan of the list lives in the plan store; a single-plan
        // device's points are in gridPlan.
        return GetParam() == 2 ? fm.plans.store(0) : fm.gridPlan;
    }
};

TEST_P(PlanFormatLinkTest, UploadsReachTheFlashIntactAndComeBackEqual) {
    RunningEmulator emulator(options(GetParam()));
    {
        // The first Program lives in an inner block, so it is destroyed before the second one
        // connects. The values are then read back by a fresh form and not taken from the state the
        // first form held.
        Program program(deviceDir());
        program.connect();
        ASSERT_EQ(program.fm.process.linkState, 0x82);
        program.fm.btnLoadPlan.click();
        program.fm.btnLoadPOI.click();
        // Changed values come back only when each block was erased before it was written.
        planCells(program.fm).setCell(1, 1, "12.34567");
        program.fm.gridPoi.setCell(2, 1, "98.76543");
        program.fm.btnStorePlan.click();
        program.fm.btnStorePoi.click();
        EXPECT_TRUE(program.dialogs.messages.empty());
    }
    Program again(deviceDir());
    again.connect();
    again.fm.btnLoadPlan.click();
    again.fm.btnLoadPOI.click();
    EXPECT_EQ(planCells(again.fm).cell(1, 1), "12.34567");
    EXPECT_EQ(again.fm.gridPoi.cell(2, 1), "98.76543");
    const sim::DeviceContent content = sim::generateContent(kSeed, GetParam());
    EXPECT_EQ(again.fm.pois.poiCount, static_cast<int>(content.pois.size()));
    if (GetParam() == 2) {
        EXPECT_EQ(again.fm.plans.planCount, static_cast<int>(content.plans.size()));
    }
    EXPECT_TRUE(again.dialogs.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Formats, PlanFormatLinkTest, ::testing::Values(1, 2),
                         [](const auto& info) {
                             return "PlanFormat" + std::to_string(info.param);
                         });

TEST_F(DeviceLinkTest, TheDriveTakesPrecedenceAndCarriesPlansAndPois) {
    RunningEmulator emulator(options(2, true));
    Program program(deviceDir());
    program.connect();
    // With a drive offered, the link state is 0x83 and the drive root is the emulator's drive
    // path. Tracks, plans and POIs all load from it, and a POI edit survives a store followed by a
    // fresh load.
    ASSERT_EQ(program.fm.process.linkState, 0x83);
    EXPECT_EQ(program.fm.process.driveRoot, emulator.device().drivePath());
    program.fm.btnDownloadFrTramor.click();
    program.fm.btnLoadPlan.click();
    program.fm.btnLoadPOI.click();
    const sim::DeviceContent content = sim::generateContent(kSeed, 2);
    EXPECT_EQ(program.fm.trackWorkspace.trackCount, static_cast<int>(content.tracks.size()));
    EXPECT_EQ(program.fm.plans.planCount, static_cast<int>(content.plans.size()));
    EXPECT_EQ(program.fm.pois.poiCount, static_cast<int>(content.pois.size()));
    program.fm.gridPoi.setCell(1, 1, "11.11111");
    program.fm.btnStorePoi.click();
    program.fm.btnLoadPOI.click();
    EXPECT_EQ(program.fm.gridPoi.cell(1, 1), "11.11111");
    EXPECT_TRUE(program.dialogs.messages.empty());
}

class PlanDownloadTest : public DeviceLinkTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PlanDownloadTest, ASecondDownloadReplacesThePlansAndAsksBeforeDroppingChanges) {
    RunningEmulator emulator(options(2, GetParam()));
    Program program(deviceDir());
    program.connect();
    TfmMain& fm = program.fm;
    auto& asked = program.dialogs.messages;
    const int plans = static_cast<int>(sim::generateContent(kSeed, 2).plans.size());
    fm.btnLoadPlan.click();
    const std::string title = fm.plans.store(0).cell(0, 1);
    // Showing another plan of the list changes nothing held.
    fm.gridPlanName.click(3);
    fm.btnLoadPlan.click();
    EXPECT_EQ(fm.plans.planCount, plans);
    EXPECT_EQ(fm.gridPlanName.cell(0, plans + 1), "");
    EXPECT_TRUE(asked.empty());

    fm.plans.store(0).setCell(0, 1, "Changed");
    // Two queued answers: the first load is declined and keeps "Changed", the second is accepted
    // and brings back the downloaded title. One question is asked per load.
    program.dialogs.answers = {form::MessageAnswer::No, form::MessageAnswer::Yes};
    fm.btnLoadPlan.click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, form::MessageButtons::YesNo);
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), "Changed");
    fm.btnLoadPlan.click();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), title);
    EXPECT_EQ(fm.plans.planCount, plans);

    // Uploaded changes are kept on the device: nothing to ask.
    fm.plans.store(0).setCell(0, 1, "Uploaded");
    fm.btnStorePlan.click();
    fm.btnLoadPlan.click();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(fm.plans.store(0).cell(0, 1), "Uploaded");
}

// Plans that an upload cut short left only looking whole are refused, over
// USB as over the drive, with the reason, and nothing is taken from them.
TEST_P(PlanDownloadTest, ADamagedPlanMemoryIsRefusedWithItsReason) {
    sim::EmulatorOptions o = options(2, GetParam());
    o.flashFile = dir.file("flash.bin");
    std::vector<std::uint8_t> flash;
    {
        const sim::Emulator made(o);
        flash.assign(made.flash().bytes().begin(), made.flash().bytes().end());
    }
    const auto region = std::span(flash).subspan(usb::kPlanRegionAddress, usb::planRegionLength(2));
    std::string fault;
    // Bytes of the plan region are flipped one at a time with XOR 0x5A. A flip that planImageFault
    // still accepts is undone, and the loop stops at the first flip that gives a fault, which
    // stays in place (XOR 0 changes nothing). Only the first 512 bytes are tried.
    for (std::size_t at = 0; at < 512 && fault.empty(); ++at) {
        region[at] ^= 0x5A;
        fault = records::planImageFault(region);
        region[at] ^= fault.empty() ? 0x5A : 0;
    }
    ASSERT_FALSE(fault.empty());
    std::ofstream(o.flashFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(flash.data()),
               static_cast<std::streamsize>(flash.size()));

    RunningEmulator emulator(o);
    Program program(deviceDir());
    program.connect();
    program.fm.btnLoadPlan.click();
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    const std::string& said = program.dialogs.messages[0].text;
    EXPECT_NE(said.find(" is damaged: " + fault + ". Nothing was taken from it."),
              std::string::npos)
        << said;
    // Only the USB case checks how the message begins; the drive case checks only the fault and
    // that nothing was taken.
    if (!GetParam()) {
        EXPECT_EQ(said.rfind("The plan memory read from the device over USB", 0), 0u) << said;
    }
    EXPECT_EQ(program.fm.plans.planCount, 0);
}

INSTANTIATE_TEST_SUITE_P(FlashAndDrive, PlanDownloadTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Drive" : "Flash");
});

// failCommand is the number of the USB command made to fail, and unplugAfter is the number of
// commands after which the device is unplugged. The cases use 0 and -1 where that fault is not
// wanted.
struct FailureCase {
    const char* name;
    int failCommand;
    int unplugAfter;
};

class FlashFailureTest : public DeviceLinkTest,
                         public ::testing::WithParamInterface<FailureCase> {};

// The scan identifies (1), the monitor probes and reads the information block
// (2, 3), so the third chunk of the download is command 6.
TEST_P(FlashFailureTest, AFailedThirdChunkStopsTheDownload) {
    sim::EmulatorOptions o = options();
    o.faults.failUsbCommand = GetParam().failCommand;
    o.faults.unplugAfterUsbCommands = GetParam().unplugAfter;
    RunningEmulator emulator(o);
    Program program(deviceDir());
    program.connect();
    ASSERT_EQ(program.fm.process.linkState, 0x82);
    auto& buffer = program.fm.process.DeviceBuffer;
    // Filling the buffer with 0xEE makes any byte the download never touched stand out.
    std::fill(buffer.begin(), buffer.end(), 0xEE);
    bool downloaded = false;
    program.fm.onTracksDownloaded = [&downloaded] { downloaded = true; };
    program.fm.btnDownloadFrTramor.click();

    EXPECT_FALSE(downloaded);
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text, program.fm.languageLine(100));
    EXPECT_EQ(program.fm.process.linkState, 0x02);
    EXPECT_EQ(program.fm.usbReady, 0);
    EXPECT_EQ(program.fm.trackWorkspace.trackCount, 0);
    const auto flash = emulator.device().flash().bytes();
    // Commands 4 and 5 carry the first two 0x4000-byte chunks, which must match the flash. Byte
    // 0x8000, where the failed third chunk starts, must read zero, and byte 0xC000 still holds
    // 0xEE, so no later chunk was read.
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 0x8000, flash.begin() + 0x370000));
    EXPECT_EQ(buffer[0x8000], 0);
    EXPECT_EQ(buffer[0xC000], 0xEE);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlashFailureTest,
                         ::testing::Values(FailureCase{"CommandFails", 6, -1},
                                           FailureCase{"DeviceVanishes", 0, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// Connecting takes commands 1-3 and the POI download 4-7; the upload reads
// the region (8-11), erases it (12) and writes it (13-16).
TEST_P(FlashFailureTest, AnUploadStruckMidWayEndsWithTheDeviceSaidToHoldOneContent) {
    sim::EmulatorOptions o = options();
    // The CommandFails case fails command 14, the second write. The DeviceVanishes case unplugs
    // after command 12, the erase, so neither the upload nor a write-back of the old content can
    // reach the device.
    o.faults.failUsbCommand = GetParam().failCommand == 0 ? 0 : 14;
    o.faults.unplugAfterUsbCommands = GetParam().unplugAfter < 0 ? -1 : 12;
    RunningEmulator emulator(o);
    Program program(deviceDir());
    program.connect();
    program.fm.btnLoadPOI.click();
    program.fm.gridPoi.setCell(1, 1, "12.34567");
    program.fm.btnStorePoi.click();
    if (GetParam().failCommand != 0) {
        // One failed write is tried again, and the second try stores the upload.
        EXPECT_TRUE(program.dialogs.messages.empty());
        program.fm.btnLoadPOI.click();
        EXPECT_EQ(program.fm.gridPoi.cell(1, 1), "12.34567");
        return;
    }
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text,
              "The upload failed, and what the device held could not be written back: it may "
              "hold neither. Upload again once it answers.");
    EXPECT_EQ(program.fm.process.linkState, 0x02);
}

TEST_F(DeviceLinkTest, AnUnpluggedDeviceIsSeenGoneOnTheNextTick) {
    sim::EmulatorOptions o = options();
    // Unplugging after five commands ends the link during the download, after connecting (commands
    // 1 to 3) and two chunks (4 and 5). The extra tick must find the device gone and show the
    // unplugged icon.
    o.faults.unplugAfterUsbCommands = 5;
    RunningEmulator emulator(o);
    Program program(deviceDir());
    program.connect();
    program.fm.btnDownloadFrTramor.click();
    program.fm.checkUsbLinks();
    EXPECT_EQ(program.fm.process.linkState, 0x02);
    EXPECT_EQ(program.fm.sbDevice.iconName(), "device2_un");
}

TEST_F(DeviceLinkTest, TheMonitorFollowsDevicesPluggedInAndOutBetweenTicks) {
    // Serial discovery needs pseudo terminals; without them the test is skipped and not failed.
    if (!havePtys()) {
        GTEST_SKIP() << "no pseudo terminals here";
    }
    form::ScriptedDialogs dialogs;
    form::VirtualClock clock;
    form::CountingPump pump;
    records::PatternGlyphs glyphs;
    platform::DynamicModules modules;
    platform::SystemVolumes volumes(deviceDir());
    form::ScriptedPort port;
    platform::SystemSerialPorts serialPorts(deviceDir());
    // Built by hand instead of with Program, so the real serial port list of the device folder
    // replaces the listed one.
    TfmMain fm({dialogs, clock, pump, glyphs, modules, volumes, port, serialPorts});
    fm.process.startDirectory = TRAMOR_BIN_DIR;
    {
        sim::EmulatorOptions both = options();
        both.serial = true;
        // The emulator with serial on lives only in this block. The next tick runs after it is
        // destroyed and must find the device gone.
        RunningEmulator emulator(both);
        fm.findSerialPort();
        fm.bindBridge();
        fm.timerCheckTimer();
        EXPECT_EQ(fm.process.linkState, 0x81);
        EXPECT_EQ(fm.sbDevice.iconName(), "device1_co");
    }
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x02);
    EXPECT_EQ(fm.sbDevice.iconName(), "device2_un");

    RunningEmulator usbOnly(options());
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x02);
    // The first tick after the USB-only device appears still reports 0x02 and records a 1000 ms
    // sleep; the device is only reported connected at 0x82 on the tick after that.
    EXPECT_EQ(clock.sleeps.back(), 1000);
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x82);
    EXPECT_EQ(fm.sbDevice.iconName(), "device2_co");
}

// The bridge's own rules, called as plain C functions.
class BridgeLibraryTest : public DeviceLinkTest {
  protected:
    using Call = std::int32_t (*)();
    using Transfer = std::int32_t (*)(std::int32_t, std::int32_t, std::uint8_t*, std::int32_t);

    // RTLD_NOW resolves every symbol when the library is opened, and RTLD_LOCAL keeps those
    // symbols from other modules. dlsym returns null for a missing name, and the cast turns that
    // into a null function pointer.
    static void* open(const std::string& path) {
        return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    template <typename Function>
    static Function find(void* module, const char* name) {
        return reinterpret_cast<Function>(dlsym(module, name));
    }
};

TEST_F(BridgeLibraryTest, ForwardsWithTheSixteenBitLengthAndReleasesOnce) {
    RunningEmulator emulator(options());
    void* bridge = open(std::string(TRAMOR_BIN_DIR) + "/Dll/libbridge.so");
    ASSERT_NE(bridge, nullptr);
    const auto read = find<Transfer>(bridge, "CF_Read");
    const auto release = find<Call>(bridge, "CF_Release");
    // A read before CF_Load must fail with 0 and not touch the null buffer.
    EXPECT_EQ(read(0, 0x370000, nullptr, 16), 0);
    ASSERT_EQ(find<Call>(bridge, "CF_Load")(), 1);
    EXPECT_EQ(find<Call>(bridge, "CF_Reinitialize")(), 1);
    EXPECT_EQ(find<Call>(bridge, "CF_GetConnectCount")(), 1);
    EXPECT_EQ(find<Call>(bridge, "CF_InitUsbHandle")(), 1);
    std::vector<std::uint8_t> buffer(0x10000);
    // 0x10000 does not fit in 16 bits, so that length is refused with 0, while 0x4000 succeeds and
    // matches the flash at 0x370000.
    EXPECT_EQ(read(0, 0x370000, buffer.data(), 0x10000), 0);
    EXPECT_EQ(read(0, 0x370000, buffer.data(), 0x4000), 1);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 0x4000,
                           emulator.device().flash().bytes().begin() + 0x370000));
    // The first release reports work done; the second finds nothing left to release and returns 0.
    EXPECT_NE(release(), 0);
    EXPECT_EQ(release(), 0);
    dlclose(bridge);
}

TEST_F(BridgeLibraryTest, LoadFailsWithoutTheDeviceLibraryBesideIt) {
    // A copy of the bridge alone in a folder cannot find the device library beside it, so CF_Load
    // returns 0 and a later CF_Release has nothing to release.
    std::filesystem::create_directories(dir.file("alone"));
    const std::string copy = dir.file("alone/libbridge.so");
    std::filesystem::copy_file(std::string(TRAMOR_BIN_DIR) + "/Dll/libbridge.so", copy);
    void* bridge = open(copy);
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(find<Call>(bridge, "CF_Load")(), 0);
    EXPECT_EQ(find<Call>(bridge, "CF_Release")(), 0);
    dlclose(bridge);
}

// Devices that hang or trickle their answers: each command gives up at its
// own deadline, and a late answer never passes for that of a later command.
// The deadline is a second instead of the device's five, so that hangs longer
// than a command may take are short ones.
class CommandDeadlineTest : public BridgeLibraryTest {
  protected:
    void SetUp() override {
        // Set before the bridge is opened and before any emulator is started in the test body;
        // TearDown removes it so later tests get the normal deadline.
        setenv("TRAMOR_SIM_COMMAND_DEADLINE_MS", "1000", 1);
        bridge_ = open(std::string(TRAMOR_BIN_DIR) + "/Dll/libbridge.so");
        ASSERT_NE(bridge_, nullptr);
        ASSERT_EQ(find<Call>(bridge_, "CF_Load")(), 1);
    }
    void TearDown() override {
        // bridge_ stays null when opening fails, and then there is nothing to release or close.
        if (bridge_ != nullptr) {
            find<Call>(bridge_, "CF_Release")();
            dlclose(bridge_);
        }
        unsetenv("TRAMOR_SIM_COMMAND_DEADLINE_MS");
    }
    // Scans for the device and opens it; 1 when it was found.
    std::int32_t rescan() {
        // Only the scan's result counts; what CF_InitUsbHandle returns is ignored.
        const std::int32_t found = find<Call>(bridge_, "CF_Reinitialize")();
        find<Call>(bridge_, "CF_InitUsbHandle")();
        return found;
    }
    std::int32_t read(std::uint32_t address, std::vector<std::uint8_t>& buffer) {
        return find<Transfer>(bridge_, "CF_Read")(0, static_cast<std::int32_t>(address),
                                                  buffer.data(),
                                                  static_cast<std::int32_t>(buffer.size()));
    }
    // The device information block, read and compared with the flash.
    void expectTheInformationBlock(RunningEmulator& emulator) {
        // The information block is 122 bytes at 0x301000.
        std::vector<std::uint8_t> block(122);
        ASSERT_EQ(read(0x301000, block), 1);
        const auto flash = emulator.device().flash().bytes().subspan(0x301000, block.size());
        EXPECT_TRUE(std::equal(block.begin(), block.end(), flash.begin()));
    }

  private:
    void* bridge_ = nullptr;
};

TEST_F(CommandDeadlineTest, ATricklingDeviceDoesNotStretchACommand) {
    sim::EmulatorOptions o = options();
    // A byte every 2 ms: 16 KiB would take more than half a minute, the
    // information block a quarter of a second.
    o.faults.trickleUsbMs = 2;
    RunningEmulator emulator(o);
    ASSERT_EQ(rescan(), 1);
    std::vector<std::uint8_t> buffer(0x4000);
    // At 2 ms per byte, 0x4000 bytes would take about 32.8 s, far past the one-second deadline, so
    // the read fails with 0. A fresh scan is needed before the short read that follows.
    EXPECT_EQ(read(0x370000, buffer), 0);
    ASSERT_EQ(rescan(), 1);
    expectTheInformationBlock(emulator);
}

TEST_F(CommandDeadlineTest, ADeviceThatHangsFailsTheCommandAndIsFoundOnceItAnswers) {
    sim::EmulatorOptions o = options();
    // Hangs after the identification of the first scan, longer than a command may take.
    o.faults.freezeUsbAfterCommands = 1;
    o.faults.freezeSeconds = 3;
    RunningEmulator emulator(o);
    ASSERT_EQ(rescan(), 1);
    std::vector<std::uint8_t> buffer(122);
    // The device hangs for 3 s after its first command, so this read runs into the one-second
    // deadline. Up to four scans are allowed for it to answer again, and its answer must then be
    // the right block and not a late one.
    EXPECT_EQ(read(0x301000, buffer), 0);
    int found = 0;
    for (int scan = 0; scan < 4 && found == 0; ++scan) {
        found = rescan();
    }
    ASSERT_EQ(found, 1);
    expectTheInformationBlock(emulator);
}

TEST_F(DeviceLinkTest, WithoutItsOwnPathTheProgramLoadsNoLibraryFromTheWorkingFolder) {
    // A bridge planted where a fallback to the working folder would find it.
    std::filesystem::create_directories(dir.file("cwd/Dll"));
    const std::string planted = dir.file("cwd/Dll/libbridge.so");
    std::filesystem::copy_file(std::string(TRAMOR_BIN_DIR) + "/Dll/libbridge.so", planted);
    const auto home = std::filesystem::current_path();
    // The working folder is changed to the one holding the planted bridge, and it is changed back
    // right after bindBridge, before any assertion could end the test early.
    std::filesystem::current_path(dir.file("cwd"));
    Program program(deviceDir());
    // A path that does not exist gives no program directory, so the start directory must end up
    // empty.
    program.fm.process.startDirectory = platform::programDirectory(dir.file("no-self-link"));
    program.fm.bindBridge();
    std::filesystem::current_path(home);

    EXPECT_EQ(program.fm.process.startDirectory, "");
    // RTLD_NOLOAD returns null unless the library is already loaded, so this proves the planted
    // copy was never opened.
    EXPECT_EQ(dlopen(planted.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text.rfind("The program's own folder cannot be found", 0),
              0u);
}

}  // namespace
}  // namespace tramor
