// Start-up, the presence monitor, the settings and the language files of the main form.
#include <algorithm>
#include <filesystem>

#include "form/number_text.h"
#include "language/language_file.h"
#include "main_form.h"

namespace tramor {

namespace {

constexpr char kSimplifiedChinese[] = "简体中文";
constexpr char kEnglish[] = "English";
constexpr char kLanguageExtension[] = ".man";

}  // namespace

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

void TfmMain::FormCreate(const StartFacts& facts) {
    ensureSettingsKey();
    FillLanguageCombo(facts.simplifiedChinese);
    comboLangChange();
    pgctlMain.setActivePage(sheetMap);
    if (facts.decimalSeparator != ".") {
        process.decimalSeparator = facts.decimalSeparator;
    }
    plans.planCount = 0;
    SetGridHeaders();
    process.timeZoneHours = facts.timeZoneHours;
    for (form::ComboBox* combo : {&comboTimeZone, &comboTimeZoneTrk}) {
        combo->setText(std::to_string(process.timeZoneHours));
        combo->setItemIndex(process.timeZoneHours + 12);
    }
    timerShowLogo.setEnabled(true);
}

void TfmMain::timerShowLogoTimer() {
    timerShowLogo.setEnabled(false);
    dialogs.showModal(dlgStartLogo);
    findSerialPort();
    if (!process.serialPortName.empty()) {
        commPort.setPortName(process.serialPortName);
        commPort.setActive(true);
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
    for (;;) {
        pbarLoading.setPosition(0);
        pbarLoading.setVisible(true);
        pbarLoading.setLeft((clientWidth - pbarLoading.width()) / 2);
        pbarLoading.setTop((clientHeight - pbarLoading.height()) / 2);
        if (checkInternet()) {
            online = true;
            break;
        }
        const form::MessageAnswer answer = dialogs.messageBox(
            languageLine(103), languageLine(100), form::MessageButtons::CancelTryAgainContinue);
        if (answer == form::MessageAnswer::TryAgain) {
            continue;
        }
        terminateRequested = answer == form::MessageAnswer::Cancel;
        break;
    }
    process.internetOnline = online ? 1 : 0;
    pbarLoading.setPosition(0);
    pbarLoading.setVisible(false);

    const bool mainland = process.worldMapSite == 0 && comboLang.text() == kSimplifiedChinese;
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
    timerCheck.setEnabled(true);
    if (terminateRequested && onTerminate) {
        onTerminate();
    }
}

bool TfmMain::checkInternet() {
    if (internet == nullptr) {
        return false;
    }
    const auto progress = [this](int percent) {
        pbarLoading.setPosition(pbarLoading.max() * percent / 100);
        pump.processMessages();
    };
    bool result = true;
    progress(30);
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

void TfmMain::timerCheckTimer() {
    ++process.monitorTicks;
    sbInternet.setIconName(process.internetOnline != 0 ? "internet_co" : "internet_un");
    findSerialPort();
    if (!process.serialPortName.empty()) {
        process.linkState = 0x81;
        showPlanLayout(false);
        sbDevice.setIconName("device1_co");
        return;
    }
    checkUsbLinks();
}

void TfmMain::comboTimeZoneChange(form::ComboBox& sender) {
    process.timeZoneHours = static_cast<int>(form::parseCellInteger(sender.text()).value_or(0));
    const std::string text = sender.text();
    for (form::ComboBox* combo : {&comboTimeZone, &comboTimeZoneTrk}) {
        combo->setText(text);
        combo->setItemIndex(process.timeZoneHours + 12);
    }
}

void TfmMain::FillLanguageCombo(bool simplifiedChinese) {
    std::string wanted = readSetting("Language");
    if (wanted.empty()) {
        wanted = simplifiedChinese ? kSimplifiedChinese : kEnglish;
    }
    std::vector<std::string> names;
    std::error_code error;
    const auto folder = std::filesystem::path(process.startDirectory) / "language";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 4 && file.ends_with(kLanguageExtension)) {
            names.push_back(file.substr(0, file.size() - 4));
        }
    }
    std::sort(names.begin(), names.end());
    comboLang.setItems(names);
    const auto found = std::find(names.begin(), names.end(), wanted);
    if (found != names.end()) {
        comboLang.setItemIndex(static_cast<int>(found - names.begin()));
    }
    comboLang.setText(wanted);
}

void TfmMain::comboLangChange() {
    LoadLanguage(comboLang.text());
    writeSetting("language", comboLang.text());
}

bool TfmMain::LoadLanguage(const std::string& name) {
    const auto lines = language::readLanguageFile(
        (std::filesystem::path(process.startDirectory) / "language" / (name + kLanguageExtension))
            .string());
    if (!lines) {
        return false;
    }
    memoLanguage.setLines(*lines);
    SetGridHeaders();
    return true;
}

}  // namespace tramor
