#include <gtest/gtest.h>

#include <filesystem>

#include "form/doubles/memory_settings.h"
#include "support/fake_bridge.h"
#include "support/temp_dir.h"
#include "testing/form_harness.h"

namespace tramor {
namespace {

using form::MessageAnswer;

class StartUpTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    StartUpTest() {
        std::vector<std::string> lines(113);
        for (int i = 100; i <= 112; ++i) {
            lines[static_cast<std::size_t>(i)] = "line " + std::to_string(i);
        }
        fm.memoLanguage.setLines(lines);
        fm.settings = &settings;
        fm.internet = &net;
        fm.process.startDirectory = "/opt/tramor";
        fm.pageResource = [this](const std::string& name) {
            pages.push_back(name);
            return "<html>" + name + "</html>";
        };
    }
    std::vector<std::string> messageTexts() const {
        std::vector<std::string> texts;
        for (const auto& message : dialogs.messages) {
            texts.push_back(message.text);
        }
        return texts;
    }
    std::vector<int> positionsDuring(const std::function<void()>& work) {
        std::vector<int> positions;
        const int id = fm.pbarLoading.subscribe([&] {
            if (positions.empty() || positions.back() != fm.pbarLoading.position()) {
                positions.push_back(fm.pbarLoading.position());
            }
        });
        work();
        fm.pbarLoading.unsubscribe(id);
        return positions;
    }

    form::MemorySettings settings;
    form::ListedReachability net;
    std::vector<std::string> pages;
};

TEST_F(StartUpTest, WithNothingReachableTheUserContinuesOffline) {
    dialogs.answers = {MessageAnswer::Ok, MessageAnswer::Continue};
    fm.timerShowLogo.setEnabled(true);
    fm.timerShowLogoTimer();
    EXPECT_FALSE(fm.timerShowLogo.enabled());
    EXPECT_EQ(dialogs.startLogoShown, 1);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"line 106", "line 103"}));
    EXPECT_EQ(dialogs.messages[1].buttons, form::MessageButtons::CancelTryAgainContinue);
    EXPECT_EQ(fm.process.internetOnline, 0);
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(fm.timerCheck.enabled());
    EXPECT_FALSE(fm.terminateRequested);
    EXPECT_EQ(pages, (std::vector<std::string>{"trackV3", "planV3", "poiV3"}));
}

TEST_F(StartUpTest, TryAgainRepeatsTheCheckWithItsProgress) {
    dialogs.answers = {MessageAnswer::Ok, MessageAnswer::TryAgain, MessageAnswer::Cancel};
    bool terminated = false;
    fm.onTerminate = [&terminated] { terminated = true; };
    const auto positions = positionsDuring([this] { fm.timerShowLogoTimer(); });
    EXPECT_EQ(net.probed.size(), 2u);
    EXPECT_EQ(positions, (std::vector<int>{0, 60, 120, 200, 0, 60, 120, 200, 0}));
    EXPECT_TRUE(terminated);
}

TEST_F(StartUpTest, TheMainlandSetFollowsTheSecondAndThirdAddresses) {
    fm.comboLang.setText("简体中文");
    net.reachable = {fm.endpoints.mainland};
    const auto positions = positionsDuring([this] { fm.timerShowLogoTimer(); });
    EXPECT_EQ(positions, (std::vector<int>{0, 60, 120, 180, 200, 0}));
    EXPECT_EQ(fm.process.internetOnline, 1);
    EXPECT_EQ(fm.process.worldMapSite, 0);
    EXPECT_EQ(fm.process.calibrationAvailable, 0);
    EXPECT_EQ(pages, (std::vector<std::string>{"CHStrackV3", "CHSplanV3", "CHSpoiV3"}));

    pages.clear();
    net.reachable.insert(fm.endpoints.calibration);
    fm.timerShowLogoTimer();
    EXPECT_EQ(fm.process.calibrationAvailable, 1);
    EXPECT_EQ(pages[1], "CHSplancali");
}

TEST_F(StartUpTest, EnglishDoesNotTryTheMainlandAddress) {
    fm.comboLang.setText("English");
    net.reachable = {fm.endpoints.mainland};
    fm.timerShowLogoTimer();
    EXPECT_EQ(net.probed, std::vector<std::string>{fm.endpoints.international});
    EXPECT_EQ(fm.process.internetOnline, 0);
}

TEST_F(StartUpTest, FormCreateSetsTheTimeZoneSeparatorAndLanguage) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.file("language"));
    dir.write("language/English.man", "\xEF\xBB\xBFTramor\r\nTrack Name\r\n");
    dir.write("language/简体中文.man", "\xEF\xBB\xBF途锐\r\n轨迹名称\r\n");
    fm.process.startDirectory = dir.file("");
    fm.FormCreate({-3, ",", true});
    EXPECT_EQ(fm.comboTimeZoneTrk.text(), "-3");
    EXPECT_EQ(fm.comboTimeZone.itemIndex(), 9);
    EXPECT_EQ(fm.process.decimalSeparator, ",");
    EXPECT_EQ(fm.comboLang.text(), "简体中文");
    EXPECT_EQ(fm.languageLine(0), "途锐");
    EXPECT_EQ(settings.read("Language"), "简体中文");
    EXPECT_TRUE(settings.ensured);
    EXPECT_TRUE(fm.timerShowLogo.enabled());
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetMap);

    settings.write("LANGUAGE", "English");
    fm.FormCreate({0, ".", true});
    EXPECT_EQ(fm.languageLine(1), "Track Name");
}

TEST_F(StartUpTest, EitherTimeZoneComboSetsBoth) {
    fm.comboTimeZoneTrk.setText("+8");
    fm.comboTimeZoneChange(fm.comboTimeZoneTrk);
    EXPECT_EQ(fm.process.timeZoneHours, 8);
    EXPECT_EQ(fm.comboTimeZone.text(), "+8");
    EXPECT_EQ(fm.comboTimeZone.itemIndex(), 20);
}

// The presence monitor's ticks on a fake bridge.
struct MonitorBridge {
    testing_support::FakeBridge bridge;
};

class MonitorTest : public ::testing::Test,
                    protected MonitorBridge,
                    protected testing::FormHarness {
  protected:
    MonitorTest() {
        fm.process.startDirectory = "/opt/tramor";
        modules.libraries["/opt/tramor/Dll/libbridge.so"] = bridge.functions();
    }
};

TEST_F(MonitorTest, TheSerialPortWinsOverTheUsbLinks) {
    fm.bindBridge();
    serialPorts.ports["\\Device\\Silabser0"] = "/dev/ttyUSB0";
    bridge.calls.clear();
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x81);
    EXPECT_EQ(fm.sbDevice.iconName(), "device1_co");
    EXPECT_FALSE(fm.gridPlanName.visible());
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_EQ(fm.process.monitorTicks, 1);
    EXPECT_EQ(fm.sbInternet.iconName(), "internet_co");
}

TEST_F(MonitorTest, TheDriveWinsOverTheFlashAndNoBridgeMeansNoUsb) {
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x01);
    EXPECT_EQ(fm.sbDevice.iconName(), "device1_un");

    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.file("stick/GPSDATA"));
    volumes.volumes = {{dir.file("ntfs"), "NTFS", true}, {dir.file("stick"), "FAT32", true}};
    fm.bindBridge();
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x83);
    EXPECT_EQ(fm.process.driveRoot, dir.file("stick"));
    EXPECT_EQ(fm.sbDevice.iconName(), "device3_co");

    volumes.volumes.clear();
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x82);
    EXPECT_EQ(fm.sbDevice.iconName(), "device2_co");
}

}  // namespace
}  // namespace tramor
