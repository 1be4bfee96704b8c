#include <gtest/gtest.h>

#include <filesystem>

#include "form/doubles/listed_reachability.h"
#include "form/doubles/memory_settings.h"
#include "language/language_file.h"
#include "support/fake_bridge.h"
#include "support/progress_positions.h"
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
        // Each page the form asks for is recorded in order, so a test can check the set chosen,
        // such as trackV3, planV3, poiV3.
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
    // Returns the progress bar positions set while the work runs, in the order they were set.
    std::vector<int> positionsDuring(const std::function<void()>& work) {
        return testing_support::positionsDuring(fm.pbarLoading, work);
    }

    form::MemorySettings settings;
    form::ListedReachability net;
    std::vector<std::string> pages;
};

TEST_F(StartUpTest, WithNothingReachableTheUserContinuesOffline) {
    dialogs.answers = {MessageAnswer::Ok, MessageAnswer::Continue};
    fm.timerShowLogo.setEnabled(true);
    // net.reachable is left empty, so no address answers the probe.
    fm.timerShowLogoTimer();
    EXPECT_FALSE(fm.timerShowLogo.enabled());
    EXPECT_EQ(dialogs.startLogoShown, 1);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"line 106", "line 103"}));
    EXPECT_EQ(dialogs.messages[1].buttons, form::MessageButtons::CancelTryAgainContinue);
    // The device's box keeps the device caption; the network question has the program's name.
    EXPECT_EQ(dialogs.messages[0].caption, "line 100");
    EXPECT_EQ(dialogs.messages[1].caption, fm.fmMain.caption());
    // Continuing offline leaves internetOnline at 0, yet the monitor timer still starts and the
    // program is not ended.
    EXPECT_EQ(fm.process.internetOnline, 0);
    EXPECT_FALSE(fm.pbarLoading.visible());
    EXPECT_TRUE(fm.timerCheck.enabled());
    EXPECT_FALSE(fm.terminateRequested);
    EXPECT_EQ(pages, (std::vector<std::string>{"trackV3", "planV3", "poiV3"}));
}

TEST_F(StartUpTest, ASerialPortThatCannotBeOpenedIsSaidAndStartUpGoesOn) {
    // The serial port is listed but refuses to open, so the failure is shown in a box whose text
    // starts with the port's path.
    serialPorts.ports["\\Device\\Silabser0"] = "/dev/ttyUSB0";
    port.refuseOpen = true;
    fm.timerShowLogoTimer();
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].text.rfind("commPort: /dev/ttyUSB0", 0), 0u);
    // Nothing is written to a port that never opened.
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(fm.timerCheck.enabled());
}

TEST_F(StartUpTest, ExitInTheToolsMenuEndsTheProgram) {
    bool terminated = false;
    fm.onTerminate = [&terminated] { terminated = true; };
    fm.Exit1.click();
    EXPECT_TRUE(terminated);
}

TEST_F(StartUpTest, TryAgainRepeatsTheCheckWithItsProgress) {
    // Ok closes the device box, TryAgain answers the first network question and Cancel the second,
    // which ends the program.
    dialogs.answers = {MessageAnswer::Ok, MessageAnswer::TryAgain, MessageAnswer::Cancel};
    bool terminated = false;
    fm.onTerminate = [&terminated] { terminated = true; };
    const auto positions = positionsDuring([this] { fm.timerShowLogoTimer(); });
    EXPECT_EQ(net.probed.size(), 2u);
    // Two probe rounds of 0, 60, 120, 200, one per question, then a closing 0; a round without a
    // mainland probe has no 180 step.
    EXPECT_EQ(positions, (std::vector<int>{0, 60, 120, 200, 0, 60, 120, 200, 0}));
    EXPECT_TRUE(terminated);
}

TEST_F(StartUpTest, TheMainlandSetFollowsTheSecondAndThirdAddresses) {
    fm.comboLang.setText("简体中文");
    // With the Simplified Chinese language the mainland address is also probed; only it answers
    // here, which gives the 180 step and the CHS-prefixed pages.
    net.reachable = {fm.endpoints.mainland};
    const auto positions = positionsDuring([this] { fm.timerShowLogoTimer(); });
    EXPECT_EQ(positions, (std::vector<int>{0, 60, 120, 180, 200, 0}));
    EXPECT_EQ(fm.process.internetOnline, 1);
    EXPECT_EQ(fm.process.worldMapSite, 0);
    EXPECT_EQ(fm.process.calibrationAvailable, 0);
    EXPECT_EQ(pages, (std::vector<std::string>{"CHStrackV3", "CHSplanV3", "CHSpoiV3"}));

    pages.clear();
    // A second run with the calibration address also reachable sets calibrationAvailable and swaps
    // the plan page to CHSplancali.
    net.reachable.insert(fm.endpoints.calibration);
    fm.timerShowLogoTimer();
    EXPECT_EQ(fm.process.calibrationAvailable, 1);
    EXPECT_EQ(pages[1], "CHSplancali");
}

TEST_F(StartUpTest, EnglishDoesNotTryTheMainlandAddress) {
    fm.comboLang.setText("English");
    net.reachable = {fm.endpoints.mainland};
    fm.timerShowLogoTimer();
    // With English only the international address is probed, so a reachable mainland address still
    // leaves the program offline.
    EXPECT_EQ(net.probed, std::vector<std::string>{fm.endpoints.international});
    EXPECT_EQ(fm.process.internetOnline, 0);
}

TEST_F(StartUpTest, FormCreateSetsTheTimeZoneSeparatorAndLanguage) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.file("language"));
    // Files start with a UTF-8 byte order mark and end lines with CRLF; languageLine(0) shows the
    // mark is not part of the text.
    dir.write("language/English.man", "\xEF\xBB\xBFTramor\r\nTrack Name\r\n");
    dir.write("language/简体中文.man", "\xEF\xBB\xBFTramor 中文\r\n轨迹名称\r\n");
    fm.process.startDirectory = dir.file("");
    fm.FormCreate({-3, ",", true});
    EXPECT_EQ(fm.comboTimeZoneTrk.text(), "-3");
    // Index 9 for -3 and 20 for +8 fit a list that starts at -12: -12 + 9 = -3, -12 + 20 = 8.
    EXPECT_EQ(fm.comboTimeZone.itemIndex(), 9);
    EXPECT_EQ(fm.process.decimalSeparator, ",");
    EXPECT_EQ(fm.comboLang.text(), "简体中文");
    EXPECT_EQ(fm.languageLine(0), "Tramor 中文");
    // The chosen language is written to the settings under "Language", and the settings are
    // ensured.
    EXPECT_EQ(settings.read("Language"), "简体中文");
    EXPECT_TRUE(settings.ensured);
    EXPECT_TRUE(fm.timerShowLogo.enabled());
    EXPECT_EQ(fm.pgctlMain.activePage(), &fm.sheetMap);

    // The key is written in upper case, yet the second FormCreate still takes English from it.
    settings.write("LANGUAGE", "English");
    fm.FormCreate({0, ".", true});
    EXPECT_EQ(fm.languageLine(1), "Track Name");
}

TEST_F(StartUpTest, CancelAtTheSecurityBoxEndsTheProgramAfterStartUp) {
    dialogs.answers = {MessageAnswer::Cancel};
    StartFacts facts;
    facts.securityReady = false;
    fm.FormCreate(facts);
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_EQ(dialogs.messages[0].text, "line 102");
    EXPECT_EQ(dialogs.messages[0].buttons, form::MessageButtons::CancelTryAgainContinue);
    EXPECT_TRUE(fm.terminateRequested);
    EXPECT_TRUE(fm.timerShowLogo.enabled());
}

TEST_F(StartUpTest, EitherTimeZoneComboSetsBoth) {
    fm.comboTimeZoneTrk.setText("+8");
    // The handler takes the combo that changed, so either one updates the process hours and the
    // other combo.
    fm.comboTimeZoneChange(fm.comboTimeZoneTrk);
    EXPECT_EQ(fm.process.timeZoneHours, 8);
    EXPECT_EQ(fm.comboTimeZone.text(), "+8");
    EXPECT_EQ(fm.comboTimeZone.itemIndex(), 20);
}

// The presence monitor's ticks on a fake bridge.
struct MonitorBridge {
    // Records each call the form makes into the bridge, so a test can tell whether the USB links
    // were queried.
    testing_support::FakeBridge bridge;
};

class MonitorTest : public ::testing::Test,
                    protected MonitorBridge,
                    protected testing::FormHarness {
  protected:
    MonitorTest() {
        fm.process.startDirectory = "/opt/tramor";
        // Registered at the program folder's Dll path, where bindBridge looks for the library.
        modules.libraries["/opt/tramor/Dll/libbridge.so"] = bridge.functions();
    }
};

TEST_F(MonitorTest, TheSerialPortWinsOverTheUsbLinks) {
    fm.bindBridge();
    serialPorts.ports["\\Device\\Silabser0"] = "/dev/ttyUSB0";
    bridge.calls.clear();
    fm.timerCheckTimer();
    // Low digit of linkState matches the icon number: 0x81 gives device1_co, 0x83 device3_co, 0x82
    // device2_co, while 0x01 without the 0x80 bit gives device1_un.
    EXPECT_EQ(fm.process.linkState, 0x81);
    EXPECT_EQ(fm.sbDevice.iconName(), "device1_co");
    EXPECT_FALSE(fm.gridPlanName.visible());
    // With a serial port present the bridge is never called during the tick.
    EXPECT_TRUE(bridge.calls.empty());
    EXPECT_EQ(fm.process.monitorTicks, 1);
    EXPECT_EQ(fm.sbInternet.iconName(), "internet_co");
}

TEST_F(MonitorTest, TheDriveWinsOverTheFlashAndNoBridgeMeansNoUsb) {
    // Before bindBridge there is no bridge, so no USB link can be seen and the state stays 0x01.
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x01);
    EXPECT_EQ(fm.sbDevice.iconName(), "device1_un");

    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.file("stick/GPSDATA"));
    // The NTFS volume is passed over; the FAT32 stick holding GPSDATA becomes driveRoot.
    volumes.volumes = {{dir.file("ntfs"), "NTFS", true}, {dir.file("stick"), "FAT32", true}};
    fm.bindBridge();
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x83);
    EXPECT_EQ(fm.process.driveRoot, dir.file("stick"));
    EXPECT_EQ(fm.sbDevice.iconName(), "device3_co");

    // With no volumes left, the bridge's link gives state 0x82.
    volumes.volumes.clear();
    fm.timerCheckTimer();
    EXPECT_EQ(fm.process.linkState, 0x82);
    EXPECT_EQ(fm.sbDevice.iconName(), "device2_co");
}

}  // namespace
}  // namespace tramor

namespace tramor {
namespace {

class LanguageTest : public ::testing::Test, protected testing::FormHarness {
  protected:
    LanguageTest() {
        std::filesystem::create_directories(dir.file("language"));
        // Line i holds "Li", so each control's text shows which line it took.
        std::string numbered = "\xEF\xBB\xBF";
        for (int i = 0; i <= 122; ++i) {
            numbered += "L" + std::to_string(i) + "\r\n";
        }
        dir.write("language/Numbered.man", numbered);
        fm.process.startDirectory = dir.file("");
    }
    testing_support::TempDir dir;
};

TEST_F(LanguageTest, EveryComponentTakesItsLine) {
    ASSERT_TRUE(fm.LoadLanguage("Numbered"));
    EXPECT_EQ(fm.fmMain.caption(), "L0" + fm.process.programVersion);
    EXPECT_EQ(fm.gridTrackName.cell(0, 0), "L1");
    EXPECT_EQ(fm.gridPoi.cell(0, 0), "L10");
    // Some lines serve several controls, such as L87 and L89, and cbPathHRM keeps "HRM" rather
    // than taking a line.
    const std::vector<std::pair<form::CaptionedControl*, const char*>> captions = {
        {&fm.sheetMap, "L11"},     {&fm.sheetData, "L12"},      {&fm.Label2, "L13"},
        {&fm.GroupBox1, "L14"},    {&fm.rbMetric, "L15"},       {&fm.rbImperial, "L16"},
        {&fm.GroupBox17, "L18"},   {&fm.cbPathAltitude, "L19"}, {&fm.cbPathSpeed, "L20"},
        {&fm.cbPathHRM, "HRM"},    {&fm.sheetPlan, "L21"},      {&fm.btnOpenPlan, "L26"},
        {&fm.sheetTrack, "L41"},   {&fm.btnDrawMap, "L60"},     {&fm.sheetStatus, "L63"},
        {&fm.btnAutoFind, "L67"},  {&fm.Modify2, "L87"},        {&fm.menuClear, "L89"},
        {&fm.WriteUIText1, "L96"}, {&fm.Exit1, "L97"},          {&fm.MenuItem0, "L112"},
        {&fm.MenuItem1, "L87"},    {&fm.MenuItem3, "L89"},      {&fm.btnClearMap, "L89"},
        {&fm.lblDistance, "L56"}};
    for (const auto& [control, text] : captions) {
        EXPECT_EQ(control->caption(), text) << control->name();
    }
    const std::vector<std::pair<form::Control*, const char*>> hints = {
        {&fm.btnLoadPlan, "L23"}, {&fm.btnOpenPlan, "L27"},  {&fm.btnDownloadFrTramor, "L44"},
        {&fm.btnDrawMap, "L61"},  {&fm.btnAutoFind, "L68"},  {&fm.btnLoadData, "L86"},
        {&fm.btnClearMap, "L89"}, {&fm.lblDistance, "L122"}, {&fm.edDistance, "L122"},
        {&fm.edMile, "L122"}};
    for (const auto& [control, text] : hints) {
        EXPECT_EQ(control->hint(), text) << control->name();
    }
    EXPECT_EQ(fm.comboPort.text(), "L66");
}

TEST_F(LanguageTest, MissingFilesAreSaidAndChangeNothing) {
    ASSERT_TRUE(fm.LoadLanguage("Numbered"));
    // A missing file returns false, leaves the texts already loaded and names the missing file in
    // one box.
    EXPECT_FALSE(fm.LoadLanguage("Klingon"));
    EXPECT_EQ(fm.sheetMap.caption(), "L11");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("Klingon.man"), std::string::npos);

    fm.comboLang.setItems({"Numbered"});
    fm.process.startDirectory = dir.file("nowhere");
    fm.FillLanguageCombo(false);
    EXPECT_EQ(dialogs.messages.back().text, "L111");
    EXPECT_EQ(fm.comboLang.items(), std::vector<std::string>{"Numbered"});
}

TEST_F(LanguageTest, WriteUiTextAppendsEveryTextEachTime) {
    ASSERT_TRUE(fm.LoadLanguage("Numbered"));
    const auto previous = std::filesystem::current_path();
    // ENGLISH.MAN is written in the working folder, so the test moves into the temporary folder
    // and back.
    std::filesystem::current_path(dir.file(""));
    fm.WriteUIText1Click();
    fm.WriteUIText1Click();
    std::filesystem::current_path(previous);
    const std::string written = testing_support::TempDir::read(dir.file("ENGLISH.MAN"));
    // Two clicks append the same text, so the file must be its first half twice.
    const std::string once = written.substr(0, written.size() / 2);
    EXPECT_EQ(written, once + once);
    EXPECT_EQ(once.rfind("L0" + fm.process.programVersion + "\r\nL1\r\n", 0), 0u);
    EXPECT_EQ(dialogs.messages[0].text, "Write UI Text to ENGLISH.MAN");
}

// A program copied without its language folder still speaks: every box has
// its text and caption, and the window its English captions.
TEST_F(LanguageTest, WithoutLanguageFilesTheBuiltInEnglishTextsAreShown) {
    fm.process.startDirectory = dir.file("copied-alone");
    // The folder has no language files, so the built-in English texts are used and both boxes are
    // captioned with the program's name.
    fm.FormCreate({0, ".", false, false});
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].text, "The system's security settings could not be initialised.");
    EXPECT_EQ(dialogs.messages[1].text, "No language file was found.");
    // Neither box is about the device: the program's name captions them.
    for (const auto& message : dialogs.messages) {
        EXPECT_EQ(message.caption, "Tramor App Ver" + fm.process.programVersion);
    }
    EXPECT_EQ(fm.sheetMap.caption(), "Map");
    EXPECT_EQ(fm.btnLoadPlan.hint(), "Download plans from the device");
}

// Without its own folder the program reads nothing from the working folder:
// neither language files nor device libraries planted there.
TEST_F(LanguageTest, WithoutItsOwnFolderNothingIsTakenFromTheWorkingFolder) {
    dir.write("language/English.man", "PLANTED\r\nPLANTED\r\n");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.file(""));
    // An empty start directory, with a planted English.man and a library at a relative path, must
    // load neither: texts stay built in and modules.loads stays 0.
    fm.process.startDirectory.clear();
    modules.libraries["Dll/libbridge.so"] = {};
    fm.FormCreate({0, ".", false, true});
    const bool bound = fm.bindBridge();
    std::filesystem::current_path(previous);
    EXPECT_EQ(fm.sheetMap.caption(), "Map");
    EXPECT_FALSE(bound);
    EXPECT_EQ(modules.loads, 0);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text.rfind("The program's own folder cannot be found", 0), 0u);
}

TEST_F(LanguageTest, TheBuiltInTextsAreTheShippedEnglishFile) {
    // TRAMOR_LANGUAGE_DIR names the folder holding the shipped language files.
    const auto shipped =
        language::readLanguageFile(std::string(TRAMOR_LANGUAGE_DIR) + "/English.man");
    ASSERT_TRUE(shipped);
    EXPECT_EQ(language::builtInEnglish(), *shipped);
}

TEST_F(LanguageTest, AShorterFileTakesTheLinesItLacksFromEnglish) {
    std::string shorter = "\xEF\xBB\xBF";
    for (int i = 0; i < 100; ++i) {
        shorter += "S" + std::to_string(i) + "\n";
    }
    dir.write("language/Shorter.man", shorter);
    ASSERT_TRUE(fm.LoadLanguage("Shorter"));
    EXPECT_EQ(fm.languageLine(99), "S99");
    EXPECT_EQ(fm.languageLine(100), "Device communication failed");
    EXPECT_EQ(fm.languageLine(111), "No language file was found.");
}

TEST_F(LanguageTest, TheShippedFilesFillEveryLine) {
    for (const char* name : {"English.man", "简体中文.man"}) {
        const auto lines =
            language::readLanguageFile(std::string(TRAMOR_LANGUAGE_DIR) + "/" + name);
        ASSERT_TRUE(lines) << name;
        // Each shipped file needs at least 126 lines, and each listed line must be non-empty.
        ASSERT_GE(lines->size(), 126u) << name;
        for (int line :
             {0, 1, 11, 44, 56, 97, 100, 101, 103, 106, 109, 110, 111, 112, 122, 123, 124, 125}) {
            EXPECT_FALSE((*lines)[static_cast<std::size_t>(line)].empty()) << name << " " << line;
        }
    }
}

}  // namespace
}  // namespace tramor
