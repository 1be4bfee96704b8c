// Start-up, the presence monitor, the settings and the language files of the main form.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "form/number_text.h"
#include "language/language_file.h"
#include "main_form.h"

namespace tramor {

namespace {

// Compared with the language combo's text to choose the mainland pages and endpoints.
constexpr char kSimplifiedChinese[] = "简体中文";
constexpr char kEnglish[] = "English";
// Language files are named after their language plus this four-character extension, which
// FillLanguageCombo strips when it lists them.
constexpr char kLanguageExtension[] = ".man";

}  // namespace

// Each settings helper does nothing, or returns an empty string, when no settings store is
// attached.
void TfmMain::ensureSettingsKey() {
    if (settings != nullptr) {
        settings->ensure();
    }
}

void TfmMain::writeSetting(const std::string& name, const std::string& text) {
    if (settings != nullptr) {
        settings->write(name, text);
    }
}

std::string TfmMain::readSetting(const std::string& name) {
    return settings != nullptr ? settings->read(name) : std::string();
}

// Runs start-up as far as the logo timer: settings key, security prompt, language, map sheet, the
// locale's separator, grid headers and time zone. The rest of start-up waits in
// timerShowLogoTimer.
void TfmMain::FormCreate(const StartFacts& facts) {
    ensureSettingsKey();
    // Cancel ends the program once start-up is through; the other answers go on.
    if (!facts.securityReady && dialogs.messageBox(languageLine(102), fmMain.caption(),
                                                   form::MessageButtons::CancelTryAgainContinue) ==
                                    form::MessageAnswer::Cancel) {
        terminateRequested = true;
    }
    // When the combo could be filled, comboLangChange stores and loads the chosen language;
    // otherwise the texts already held are applied.
    if (FillLanguageCombo(facts.simplifiedChinese)) {
        comboLangChange();
    } else {
        ApplyLanguage();
    }
    pgctlMain.setActivePage(sheetMap);
    // Only a separator other than a full stop replaces the held one.
    if (facts.decimalSeparator != ".") {
        process.decimalSeparator = facts.decimalSeparator;
    }
    plans.planCount = 0;
    SetGridHeaders();
    process.timeZoneHours = facts.timeZoneHours;
    // The zone is shown as a plain integer, e.g. -5 as "-5".
    showTimeZone(std::to_string(process.timeZoneHours));
    timerShowLogo.setEnabled(true);
}

void TfmMain::timerShowLogoTimer() {
    // Disabled first so the timer fires only once; the logo dialog is shown modally before the
    // port is probed.
    timerShowLogo.setEnabled(false);
    dialogs.showModal(dlgStartLogo);
    findSerialPort();
    if (!process.serialPortName.empty()) {
        commPort.setPortName(process.serialPortName);
        commPort.setActive(true);
        // The port is opened only to discard pending input and reset the link, then closed again
        // whether or not it opened.
        if (commPort.active()) {
            commPort.discardInput();
            serialLink.resetSerialLink();
        } else {
            dialogs.messageBox("commPort: " + process.serialPortName + " cannot be opened.", "",
                               form::MessageButtons::Ok);
        }
        commPort.setActive(false);
    }
    bindBridge();

    bool online = false;
    // Each pass recentres the bar and probes. TryAgain repeats the probe, Continue goes on
    // offline, and Cancel goes on offline and asks to terminate.
    for (;;) {
        pbarLoading.setPosition(0);
        pbarLoading.setVisible(true);
        // E.g. a client width of 800 and a bar 200 wide put the bar's left edge at 300.
        pbarLoading.setLeft((clientWidth - pbarLoading.width()) / 2);
        pbarLoading.setTop((clientHeight - pbarLoading.height()) / 2);
        if (checkInternet()) {
            online = true;
            break;
        }
        const form::MessageAnswer answer = dialogs.messageBox(
            languageLine(103), fmMain.caption(), form::MessageButtons::CancelTryAgainContinue);
        if (answer == form::MessageAnswer::TryAgain) {
            continue;
        }
        // This assignment replaces any termination request that FormCreate made.
        terminateRequested = answer == form::MessageAnswer::Cancel;
        break;
    }
    process.internetOnline = online ? 1 : 0;
    pbarLoading.setPosition(0);
    pbarLoading.setVisible(false);

    // Mainland pages load only when the mainland site was the one reached and the language is
    // Simplified Chinese.
    loadMapPages(process.worldMapSite == 0 && comboLang.text() == kSimplifiedChinese);
    timerCheck.setEnabled(true);
    // When termination is requested but onTerminate is empty, the code falls through to onStarted
    // if that is set.
    if (terminateRequested && onTerminate) {
        onTerminate();
    } else if (onStarted) {
        onStarted();
    }
}

// Mainland with calibration gives CHSplancali, mainland without it gives CHSplanV3, and anything
// else gives planV3. Each page text is held in process and loaded into its web view. Without a
// pageResource function, every text is empty.
void TfmMain::loadMapPages(bool mainland) {
    const std::string planPage = !mainland                           ? "planV3"
                                 : process.calibrationAvailable == 1 ? "CHSplancali"
                                                                     : "CHSplanV3";
    const auto resource = [this](const std::string& name) {
        return pageResource ? pageResource(name) : std::string();
    };
    process.trackPageHtml = resource(mainland ? "CHStrackV3" : "trackV3");
    pageBridge.LoadPageText(webMap, process.trackPageHtml);
    process.planPageHtml = resource(planPage);
    pageBridge.LoadPageText(webPlan, process.planPageHtml);
    process.poiPageHtml = resource(mainland ? "CHSpoiV3" : "poiV3");
    pageBridge.LoadPageText(webPoi, process.poiPageHtml);
}

bool TfmMain::checkInternet() {
    // Returns false without probing when there is no internet object, leaving worldMapSite as it
    // was.
    if (internet == nullptr) {
        return false;
    }
    const auto progress = [this](int percent) {
        // E.g. a maximum of 200 at 30 percent gives position 60; messages are pumped so the bar
        // repaints during the probes.
        pbarLoading.setPosition(pbarLoading.max() * percent / 100);
        pump.processMessages();
    };
    bool result = true;
    progress(30);
    // Assumes the international site; the mainland one is tried only when that probe fails under
    // Simplified Chinese, and worldMapSite becomes 0 only if it answers.
    process.worldMapSite = 1;
    const bool chinese = comboLang.text() == kSimplifiedChinese;
    bool reached = internet->probe(endpoints.international);
    if (!reached && chinese) {
        reached = internet->probe(endpoints.mainland);
        if (reached) {
            process.worldMapSite = 0;
        }
    }
    progress(60);
    clock.sleep(500);
    if (reached && process.worldMapSite == 0) {
        if (chinese) {
            // calibrationAvailable changes only on the mainland path; otherwise it keeps its
            // earlier value.
            process.calibrationAvailable = internet->probe(endpoints.calibration) ? 1 : 0;
        }
        progress(90);
        clock.sleep(500);
    } else if (!reached) {
        result = false;
    }
    progress(100);
    clock.sleep(500);
    return result;
}

namespace {

// The language line that says what each status picture means.
int statusHintLine(const std::string& iconName) {
    // Icon names missing from the table give -1, which showStatus turns into an empty hint.
    static const std::map<std::string, int> lines = {
        {"device1_un", 114}, {"device1_co", 115},  {"device3_co", 116}, {"device2_co", 117},
        {"device2_un", 118}, {"internet_co", 119}, {"internet_un", 120}};
    const auto found = lines.find(iconName);
    return found == lines.end() ? -1 : found->second;
}

constexpr int kToolsHintLine = 121;
// Says what the summary's distance counts, beside the Statistics box's own.
constexpr int kLoggedDistanceHintLine = 122;

}  // namespace

void TfmMain::showStatus(form::StatusIcon& icon, const std::string& iconName) {
    icon.setIconName(iconName);
    const int line = statusHintLine(iconName);
    icon.setHint(line < 0 ? std::string() : languageLine(line));
}

// Counts a tick, shows the held internet state, then rereads the serial port. A found port marks
// the link as connected serial and skips the USB check.
void TfmMain::timerCheckTimer() {
    ++process.monitorTicks;
    showStatus(sbInternet, process.internetOnline != 0 ? "internet_co" : "internet_un");
    findSerialPort();
    if (!process.serialPortName.empty()) {
        process.linkState = form::kConnected | form::kSerialLink;
        showPlanLayout(false);
        showStatus(sbDevice, "device1_co");
        return;
    }
    checkUsbLinks();
}

void TfmMain::comboTimeZoneChange(form::ComboBox& sender) {
    const int shownBefore = process.timeZoneHours;
    // A text that is not an integer sets the zone to 0.
    process.timeZoneHours = static_cast<int>(form::parseCellInteger(sender.text()).value_or(0));
    showTimeZone(sender.text());
    // The held times are shown anew in the chosen zone, so that what the grids
    // show and what the files and the device get keep meaning the same instants.
    const int shift = process.timeZoneHours - shownBefore;
    trackWorkspace.ShiftShownTimes(shift);
    // POIs are redrawn only when shiftShownPoiTimes returns true.
    if (records::shiftShownPoiTimes(pois, shift)) {
        poiEditor.DrawPois();
    }
}

void TfmMain::showTimeZone(const std::string& text) {
    for (form::ComboBox* combo : {&comboTimeZone, &comboTimeZoneTrk}) {
        combo->setText(text);
        // The item index is the zone plus 12, so zone -12 selects item 0 and zone 8 selects item
        // 20.
        combo->setItemIndex(process.timeZoneHours + 12);
    }
}

// Returns true only when at least one language file was listed. The wanted language is the stored
// setting, else the start-up default, and it is selected only when a file of that name exists.
bool TfmMain::FillLanguageCombo(bool simplifiedChinese) {
    std::string wanted = readSetting("Language");
    if (wanted.empty()) {
        wanted = simplifiedChinese ? kSimplifiedChinese : kEnglish;
    }
    // Without the program's own folder nothing is read from the working folder.
    if (process.startDirectory.empty()) {
        return false;
    }
    std::vector<std::string> names;
    std::error_code error;
    const auto folder = std::filesystem::path(process.startDirectory) / "language";
    // A missing folder sets error and yields no entries, which leads to the message below.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        // The size check skips a file named only ".man"; the stem drops the four extension
        // characters, e.g. "English.man" is listed as "English".
        if (file.size() > 4 && file.ends_with(kLanguageExtension)) {
            names.push_back(file.substr(0, file.size() - 4));
        }
    }
    if (names.empty()) {
        dialogs.messageBox(languageLine(111), fmMain.caption(), form::MessageButtons::Ok);
        return false;
    }
    std::sort(names.begin(), names.end());
    comboLang.setItems(names);
    const auto found = std::find(names.begin(), names.end(), wanted);
    if (found != names.end()) {
        comboLang.setItemIndex(static_cast<int>(found - names.begin()));
        comboLang.setText(wanted);
    }
    return true;
}

void TfmMain::comboLangChange() {
    writeSetting("language", comboLang.text());
    LoadLanguage(comboLang.text());
    // Map pages reload only after start-up has enabled the monitor timer and only while the
    // mainland site is in use, so switching to or from Simplified Chinese swaps the pages.
    if (process.worldMapSite == 0 && timerCheck.enabled()) {
        loadMapPages(comboLang.text() == kSimplifiedChinese);
    }
}

bool TfmMain::LoadLanguage(const std::string& name) {
    // An empty name falls back to English, and the extension is added unless it is already given,
    // e.g. "English" becomes "English.man".
    std::string file = name.empty() ? "English" : name;
    if (!file.ends_with(kLanguageExtension)) {
        file += kLanguageExtension;
    }
    if (process.startDirectory.empty()) {
        return false;
    }
    const auto path = std::filesystem::path(process.startDirectory) / "language" / file;
    // An unreadable file keeps the texts shown: the last language read, else built-in English.
    const auto lines = language::readLanguageFile(path.string());
    if (lines) {
        memoLanguage.setLines(language::completedWithEnglish(*lines));
    } else {
        dialogs.messageBox(path.string() + " cannot be read.", fmMain.caption(),
                           form::MessageButtons::Ok);
    }
    // Texts are applied and headers set even after a read failure, so they come from whatever
    // lines memoLanguage holds.
    ApplyLanguage();
    SetGridHeaders();
    return lines.has_value();
}

// Builds getter and setter pairs in component order, and ApplyLanguage maps them to language lines
// in that order. Bit buttons give a caption entry then a hint entry, speed buttons only a hint,
// combos their text, and the six captioned kinds one caption each; other components give nothing.
// With asRead, the six controls that ApplyLanguage captions by hand are left out, and comboLang's
// setter ignores its text. The pairs hold references to form controls.
std::vector<TfmMain::LanguageText> TfmMain::languageTexts(bool asRead) {
    std::vector<LanguageText> texts;
    const auto captionOf = [&texts](form::CaptionedControl& control) {
        texts.push_back({[&control] { return control.caption(); },
                         [&control](const std::string& text) { control.setCaption(text); }});
    };
    const auto hintOf = [&texts](form::Control& control) {
        texts.push_back({[&control] { return control.hint(); },
                         [&control](const std::string& text) { control.setHint(text); }});
    };
    const auto leftOut = [asRead, this](const form::Component* component) {
        return asRead &&
               (component == &btnClearMap || component == &cbPathHRM || component == &MenuItem0 ||
                component == &MenuItem1 || component == &MenuItem2 || component == &MenuItem3);
    };
    for (form::Component* component : components_) {
        if (leftOut(component)) {
            continue;
        }
        if (auto* button = dynamic_cast<form::Button*>(component)) {
            if (button->kind() == form::ButtonKind::Bit) {
                captionOf(*button);
                hintOf(*button);
            } else if (button->kind() == form::ButtonKind::Speed) {
                hintOf(*button);
            }
        } else if (auto* combo = dynamic_cast<form::ComboBox*>(component)) {
            const bool unused = asRead && combo == &comboLang;
            texts.push_back({[combo] { return combo->text(); },
                             [combo, unused](const std::string& text) {
                                 if (!unused) {
                                     combo->setText(text);
                                 }
                             }});
        } else if (dynamic_cast<form::Label*>(component) != nullptr ||
                   dynamic_cast<form::TabSheet*>(component) != nullptr ||
                   dynamic_cast<form::GroupBox*>(component) != nullptr ||
                   dynamic_cast<form::RadioButton*>(component) != nullptr ||
                   dynamic_cast<form::CheckBox*>(component) != nullptr ||
                   dynamic_cast<form::MenuItem*>(component) != nullptr) {
            captionOf(*static_cast<form::CaptionedControl*>(component));
        }
    }
    return texts;
}

void TfmMain::ApplyLanguage() {
    fmMain.setCaption(languageLine(0) + process.programVersion);
    for (std::size_t i = 0; i < headerTexts.size(); ++i) {
        headerTexts[i] = languageLine(static_cast<int>(i) + 1);
    }
    int line = 11;
    for (const LanguageText& text : languageTexts(true)) {
        text.set(languageLine(line++));
    }
    MenuItem0.setCaption(languageLine(112));
    // These copy the current captions of Modify2, Delete1 and menuClear, so they follow whatever
    // those hold after the loop.
    MenuItem1.setCaption(Modify2.caption());
    MenuItem2.setCaption(Delete1.caption());
    MenuItem3.setCaption(menuClear.caption());
    GroupBox17.setCaption(languageLine(18));
    cbPathAltitude.setCaption(languageLine(19));
    cbPathSpeed.setCaption(languageLine(20));
    cbPathHRM.setCaption("HRM");
    GroupBox1.setCaption(languageLine(14));
    rbImperial.setCaption(languageLine(16));
    rbMetric.setCaption(languageLine(15));
    btnClearMap.setCaption(languageLine(89));
    btnClearMap.setHint(languageLine(89));
    imgTool.setHint(languageLine(kToolsHintLine));
    for (form::Control* distance :
         std::initializer_list<form::Control*>{&lblDistance, &edDistance, &edMile}) {
        distance->setHint(languageLine(kLoggedDistanceHintLine));
    }
    for (form::StatusIcon* icon : {&sbDevice, &sbInternet}) {
        // Icons with no name yet are skipped; the others get their hints again in the new
        // language.
        if (!icon->iconName().empty()) {
            showStatus(*icon, icon->iconName());
        }
    }
    sheetDataShow();
    showTimeZone(std::to_string(process.timeZoneHours));
}

void TfmMain::WriteUIText1Click() {
    dialogs.messageBox("Write UI Text to ENGLISH.MAN", "TOOLS", form::MessageButtons::Ok);
    // Written where the program was started from: its own folder may not be writable.
    std::ofstream out("ENGLISH.MAN", std::ios::binary | std::ios::app);
    // The caption, every header and every text from languageTexts(false) are written one per line,
    // each ended with CR LF.
    out << fmMain.caption() << "\r\n";
    for (const std::string& header : headerTexts) {
        out << header << "\r\n";
    }
    for (const LanguageText& text : languageTexts(false)) {
        out << text.get() << "\r\n";
    }
}

}  // namespace tramor
