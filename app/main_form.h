#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/file_point_tracks.h"
#include "files/kml.h"
#include "files/track_set.h"
#include "form/chart.h"
#include "form/clock.h"
#include "form/comm_port.h"
#include "form/controls.h"
#include "form/dialog_forms.h"
#include "form/dialogs.h"
#include "form/message_pump.h"
#include "form/module_loader.h"
#include "form/process_state.h"
#include "form/reachability.h"
#include "form/serial_port_map.h"
#include "form/settings.h"
#include "form/string_grid.h"
#include "form/volumes.h"
#include "form/web_browser.h"
#include "map/function_object.h"
#include "map/page_bridge.h"
#include "map/plan_editor.h"
#include "map/poi_editor.h"
#include "records/glyphs.h"
#include "records/plan_image.h"
#include "records/plan_store.h"
#include "records/poi_records.h"
#include "serial/serial_link.h"
#include "tracks/chart_series.h"
#include "tracks/header_texts.h"
#include "tracks/track_workspace.h"
#include "usb/bridge_entry_points.h"
#include "usb/flash_transfer.h"

namespace tramor {

inline constexpr int kPlanCapacity = 50;

// The platform behind the form.
struct FormSeams {
    form::Dialogs& dialogs;
    form::Clock& clock;
    form::MessagePump& pump;
    records::GlyphRenderer& glyphs;
    form::ModuleLoader& modules;
    form::Volumes& volumes;
    form::CommPort& commPort;
    form::SerialPortMap& serialPorts;
    // The settings key and the network probe; without them nothing is kept
    // and the network counts as unreachable.
    form::Settings* settings = nullptr;
    form::Reachability* internet = nullptr;
};

// What start-up takes from the system.
struct StartFacts {
    int timeZoneHours = 0;
    std::string decimalSeparator = ".";
    bool simplifiedChinese = false;  // the system's language is Simplified Chinese
    // The process-wide security of the platform's object services could be set
    // up; always so on Linux.
    bool securityReady = true;
};

// The three addresses the reachability check opens.
struct InternetEndpoints {
    std::string international = "https://tile.openstreetmap.org/";
    std::string mainland = "https://www.amap.com/";
    std::string calibration = "http://calibration.invalid/";
};

// The main form: every component under its documented name, the state the
// program shares, and the event handlers, which delegate to the subsystems.
class TfmMain : private tracks::TrackViewHooks {
  public:
    explicit TfmMain(FormSeams seams);
    TfmMain(const TfmMain&) = delete;
    TfmMain& operator=(const TfmMain&) = delete;
    ~TfmMain() override;

    // Every component in creation order, for the view and the language walk.
    const std::vector<form::Component*>& components() const { return components_; }
    form::Component* findComponent(const std::string& name) const;

    // Line `index` of the current language file; a missing line is empty.
    std::string languageLine(int index) const { return memoLanguage.line(index); }

    // Track page and Data page handlers.
    void gridTrackNameClick();
    std::optional<std::int32_t> gridTrackNameDrawCell(int col, int row) const;
    void Modify1Click();
    void menuDeleteClick();
    void ClearAll1Click();
    void SetGridHeaders() override;
    void RebuildChartSeries() override;
    void StoreCleared() override;
    void TrackDeleted(int track) override;
    void sheetDataShow();
    void cbPathAltitudeClick();
    void cbPathSpeedClick();
    void cbPathHRMClick();
    void rbMetricClick();
    void rbImperialClick();
    void webMapDocumentComplete();
    void webPlanDocumentComplete();
    void webPoiDocumentComplete();
    void btnDrawMapClick();
    void btnClearMapClick();

    // The file buttons.
    void btnSaveTrackFileClick();
    void btnOpenTrackFileClick();
    void btnSavePlanClick();
    void btnOpenPlanClick();
    void btnSavePoiClick();
    void btnOpenPoiClick();
    // Opens a track file of any kind; the tracks held stay when it fails.
    void openTrackFile(const std::string& path);
    // Holds the tracks read from a file or the library in place of the held
    // ones, with the points they were read from beside the store's rows.
    void holdReadTracks(files::TrackSet set, files::FilePointTracks points);
    // Open a file as the page's Open button does once a file is chosen.
    void openTracksFrom(const std::string& path);
    void openPlansFrom(const std::string& path);
    void openPoisFrom(const std::string& path);
    // Reads the track file of the device's drive at `driveRoot`, showing progress.
    void readDeviceTrackFile();
    // Reads a whole file (1 MiB at most) into DeviceBuffer and sets deviceDataLength;
    // false, with the reason shown, when it cannot.
    bool readIntoDeviceBuffer(const std::string& path);

    // Start-up, the presence monitor and the settings.
    void FormCreate(const StartFacts& facts);
    void timerShowLogoTimer();
    void timerCheckTimer();
    bool checkInternet();
    void ensureSettingsKey();
    void writeSetting(const std::string& name, const std::string& text);
    std::string readSetting(const std::string& name);
    void comboTimeZoneChange(form::ComboBox& sender);
    // Languages: the files beside the program, the chosen one's lines.
    bool FillLanguageCombo(bool simplifiedChinese);
    void comboLangChange();
    bool LoadLanguage(const std::string& name);
    void ApplyLanguage();
    void WriteUIText1Click();

    // The bridge library: bound from Dll/ beside the program at start, released
    // once when the window closes or is destroyed, whichever comes first.
    bool bindBridge();
    void FormClose();
    void FormDestroy();
    // The device's plan format: the first word of its information block.
    int planFormatVersion() const;
    // The plan page for a single-plan or a multi-plan device.
    void showPlanLayout(bool multiPlan);
    // The buttons of a page that keyboard shortcuts press; null where the page
    // has none. The Map and Data pages use the Track page's.
    struct PageButtons {
        form::TabSheet* sheet;
        form::Button* open;
        form::Button* save;
        form::Button* download;
        form::Button* upload;
        form::Button* draw;
    };
    std::vector<PageButtons> pageButtons();
    PageButtons shownPageButtons();
    // Asks before work held is thrown away; true when the user agrees.
    bool mayThrowAway(const std::string& question);
    // What is held and neither saved nor uploaded, one sentence a kind;
    // empty when nothing would be lost.
    std::vector<std::string> unsavedWork();
    // Before the window closes: lists the unsaved work and offers Save, Discard
    // and Cancel; Save saves each kind through its page's Save. True when the
    // window may close.
    bool mayClose();
    // The host of the KML pushpin icon for the map site in use.
    std::string pushpinHost() const;
    // Says in the status line what was just written, and where; the next
    // transfer or file opened clears it.
    void tell(const std::string& text);
    // Shows a status picture with the hint that says what it means.
    void showStatus(form::StatusIcon& icon, const std::string& iconName);
    // The presence monitor's look at the USB links once the serial port is ruled
    // out: no bridge, the device's drive, or its flash through the bridge.
    void checkUsbLinks();
    void checkUsbFlashLink();
    // Looks for the device as a removable FAT drive holding "GPSDATA"; sets driveRoot.
    bool findDeviceDrive();
    bool isFatVolume(const form::Volume& volume) const;

    // Flash transfers through the bridge; false, with the failure shown, when a chunk fails.
    bool readFlashRegion(std::uint32_t address, std::uint8_t* destination, int pause,
                         std::uint32_t length);
    bool writeFlashRegion(std::uint32_t address, const std::uint8_t* source, int pause,
                          std::uint32_t length);
    void downloadTracksFlash();
    void downloadPlansFlash();
    void uploadPlansFlash();
    void downloadPoisFlash();
    void uploadPoisFlash();
    // The device's files on its removable drive under `driveRoot`.
    void downloadPlansDrive();
    void uploadPlansDrive();
    void downloadPoisDrive();
    void uploadPoisDrive();
    // The serial link: the device's port from the serial-port map, the
    // receive timer's handler and the exchanges of the device buttons.
    void findSerialPort();
    void pollSerialLink();
    void downloadTracksSerial();
    void downloadPlansSerial();
    void downloadPoisSerial();
    void uploadPlansSerial();
    void uploadPoisSerial();
    void decodeSerialTransfer(std::int32_t kind);
    // The Status page's service buttons.
    void btnLoadTrackClick();
    void btnDownloadTramorClick();
    void btnLoggerClick();
    void btnLoadDataClick();
    void btnAutoFindClick();
    // The device buttons: each takes the link that `linkState` names.
    void btnDownloadFrTramorClick();
    void btnLoadPlanClick();
    void btnStorePlanClick();
    void btnLoadPOIClick();
    void btnStorePoiClick();

    // Device images in DeviceBuffer into the stores, and the stores into images.
    void decodeTrackImage();
    void decodeLoggerDump();
    void decodePlanImageV1();
    void decodePlanImageV2();
    void addPlanImage();
    records::EncodeResult encodePlanImageV1();
    records::EncodeResult encodePlanImageV2();
    void decodePoiDirectory();
    void decodePoiRecords();
    records::EncodeResult encodePoiDirectory();
    records::EncodeResult encodePoiRecords();

    form::ProcessState process;
    // The last reply line of the serial link, without its "$".
    std::string lastReplyLine;
    // The loaded bridge library (null when not bound) and what binding it gave.
    void* bridgeModule = nullptr;
    usb::BridgeEntryPoints bridge;
    std::int32_t protocolLoaded = 0;
    std::int32_t usbReady = 0;
    std::int32_t usbDeviceCount = 0;
    form::Dialogs& dialogs;
    form::Clock& clock;
    form::MessagePump& pump;
    records::GlyphRenderer& glyphs;
    form::ModuleLoader& modules;
    form::Volumes& volumes;
    form::CommPort& commPort;
    form::SerialPortMap& serialPorts;
    form::Settings* settings;
    form::Reachability* internet;
    // The text of a map page resource by name ("trackV3", ...).
    std::function<std::string(const std::string&)> pageResource;
    InternetEndpoints endpoints;
    // Set when the user chose Cancel at start; the program then ends through
    // onTerminate, as it does for "Exit" in the tools menu.
    bool terminateRequested = false;
    std::function<void()> onTerminate;
    // Runs once start-up is through and the program goes on.
    std::function<void()> onStarted;
    // Runs when a download from the device has filled the track store.
    std::function<void()> onTracksDownloaded;

    // The form itself: its caption is the window title.
    form::CaptionedControl fmMain{"fmMain", "Fenwar GPS Application Ver"};
    // The designed client size is the smallest; grids, maps and the chart take
    // what the window grows by.
    static constexpr int kSmallestClientWidth = 983;
    static constexpr int kSmallestClientHeight = 630;
    int clientWidth = kSmallestClientWidth;
    int clientHeight = kSmallestClientHeight;
    void resizeClient(int width, int height);

    // Page control and pages.
    form::PageControl pgctlMain{"pgctlMain"};
    form::TabSheet sheetMap{"sheetMap", "Map"};
    form::TabSheet sheetData{"sheetData", "Data"};
    form::TabSheet sheetPlan{"sheetPlan", "Plan"};
    form::TabSheet sheetPOI{"sheetPOI", "POI"};
    form::TabSheet sheetTrack{"sheetTrack", "Track"};
    form::TabSheet sheetStatus{"sheetStatus", "Status"};

    // Map page.
    form::WebBrowser webMap{"webMap"};

    // Data page.
    form::Label Label2{"Label2", "Language"};
    form::ComboBox comboLang{"comboLang"};
    form::GroupBox GroupBox17{"GroupBox17", "Chart"};
    form::Chart chartAltitude = tracks::makeAltitudeChart();
    form::CheckBox cbPathAltitude{"cbPathAltitude", "Path Altitude"};
    form::CheckBox cbPathSpeed{"cbPathSpeed", "Path Speed"};
    form::CheckBox cbPathHRM{"cbPathHRM", "HRM"};
    form::GroupBox GroupBox1{"GroupBox1", "Unit Setting"};
    form::RadioButton rbMetric{"rbMetric", "Metric "};
    form::RadioButton rbImperial{"rbImperial", "Imperial"};

    // Plan page.
    form::WebBrowser webPlan{"webPlan"};
    form::GroupBox GroupBox13{"GroupBox13", "Device Operations"};
    form::Button btnLoadPlan{"btnLoadPlan", form::ButtonKind::Speed};
    form::Button btnStorePlan{"btnStorePlan", form::ButtonKind::Speed};
    form::GroupBox GroupBox16{"GroupBox16", "File Operations"};
    form::Button btnOpenPlan{"btnOpenPlan", form::ButtonKind::Bit, "Open"};
    form::Button btnSavePlan{"btnSavePlan", form::ButtonKind::Bit, "Save"};
    form::StringGrid gridPlanName{"gridPlanName", 1, kPlanCapacity + 1};
    form::StringGrid gridPlan{"gridPlan", 3, kPlanCapacity + 1};

    // POI page.
    form::WebBrowser webPoi{"webPoi"};
    form::Label Label1{"Label1", "Time Zone"};
    form::GroupBox GroupBox14{"GroupBox14", "Device Operations"};
    form::Button btnLoadPOI{"btnLoadPOI", form::ButtonKind::Speed};
    form::Button btnStorePoi{"btnStorePoi", form::ButtonKind::Speed};
    form::GroupBox GroupBox15{"GroupBox15", "File Operations"};
    form::Button btnOpenPoi{"btnOpenPoi", form::ButtonKind::Bit, "Open"};
    form::Button btnSavePoi{"btnSavePoi", form::ButtonKind::Bit, "Save"};
    form::ComboBox comboTimeZone{"comboTimeZone"};
    // Column 4 holds altitudes and is not shown.
    form::StringGrid gridPoi{"gridPoi", 6, kPlanCapacity + 1};

    // Track page.
    form::Label Label5{"Label5", "Time Zone"};
    form::GroupBox GroupBox8{"GroupBox8", "Device Operations"};
    form::Button btnDownloadFrTramor{"btnDownloadFrTramor", form::ButtonKind::Speed};
    form::GroupBox GroupBox9{"GroupBox9", "File Operations"};
    form::Button btnOpenTrackFile{"btnOpenTrackFile", form::ButtonKind::Bit, "Open"};
    form::Button btnSaveTrackFile{"btnSaveTrackFile", form::ButtonKind::Bit, "Save"};
    form::GroupBox GroupBox10{"GroupBox10", "Track Summaries"};
    form::GroupBox GroupBox11{"GroupBox11", "Time"};
    form::Label lblStart{"lblStart", "Start"};
    form::Edit edStartTime{"edStartTime"};
    form::Label lblTotal{"lblTotal", "Total"};
    form::Edit edTotalTime{"edTotalTime"};
    form::Label lblEnd{"lblEnd", "End"};
    form::Edit edEndTime{"edEndTime"};
    form::GroupBox GroupBox12{"GroupBox12", "Routes"};
    form::Label lblDistance{"lblDistance", "Logged distance"};
    form::Edit edDistance{"edDistance"};
    form::Label lblPoints{"lblPoints", "Points"};
    form::Edit edPoints{"edPoints"};
    form::Label Label3{"Label3", "KM"};
    form::Edit edMile{"edMile"};
    form::Label Label4{"Label4", "Mile"};
    form::Button btnDrawMap{"btnDrawMap", form::ButtonKind::Bit, "Draw"};
    form::Button btnClearMap{"btnClearMap", form::ButtonKind::Bit, "Clear All"};
    form::ComboBox comboTimeZoneTrk{"comboTimeZoneTrk"};
    form::StringGrid gridTrackName{"gridTrackName", 3, static_cast<int>(tracks::kMaxTracks) + 1};
    form::StringGrid gridTrack{"gridTrack", tracks::kTrackColumns, 2};
    form::Image imgTool{"imgTool"};

    // Status page (never shown to the user).
    form::GroupBox GroupBox3{"GroupBox3", "Port"};
    form::Label lblComPort{"lblComPort", "COM Port"};
    form::ComboBox comboPort{"comboPort"};
    form::Button btnAutoFind{"btnAutoFind", form::ButtonKind::Bit, "Auto Find"};
    form::GroupBox GroupBox4{"GroupBox4", "Settings"};
    form::Label lblBackLight{"lblBackLight", "Back Light"};
    form::Edit edBackLight{"edBackLight"};
    form::Label lblSuspend{"lblSuspend", "Suspend"};
    form::Edit edSuspend{"edSuspend"};
    form::Button btnDownloadTramor{"btnDownloadTramor", form::ButtonKind::Speed};
    form::Label lblTimeZone{"lblTimeZone", "Time Zone Home"};
    form::Edit edTimeZoneHome{"edTimeZoneHome"};
    form::Label lblTimeZoneLocal{"lblTimeZoneLocal", "Time Zone Local"};
    form::Edit edTimeZoneLocal{"edTimeZoneLocal"};
    form::Label lblRoute{"lblRoute", "Route"};
    form::Edit edRoute{"edRoute"};
    form::Label lblUnit{"lblUnit", "Unit"};
    form::Edit edUnit{"edUnit"};
    form::GroupBox GroupBox5{"GroupBox5", "Logger"};
    form::Label lblRecordTime{"lblRecordTime", "Record Time"};
    form::Edit edRecordTime{"edRecordTime"};
    form::Label lblRecordDistance{"lblRecordDistance", "Record Distance"};
    form::Edit edRecordDistance{"edRecordDistance"};
    form::Button btnLogger{"btnLogger", form::ButtonKind::Speed};
    form::Label lblRecordSpeed{"lblRecordSpeed", "Record Speed"};
    form::Edit edRecordSpeed{"edRecordSpeed"};
    form::Label lblStorage{"lblStorage", "Storage"};
    form::GroupBox GroupBox6{"GroupBox6", "Track"};
    form::Button btnLoadTrack{"btnLoadTrack", form::ButtonKind::Speed};
    form::GroupBox GroupBox7{"GroupBox7", "Data"};
    form::Button btnLoadData{"btnLoadData", form::ButtonKind::Speed};
    form::Memo memoData{"memoData"};
    form::Edit edCurrentData{"edCurrentData"};
    form::Edit edAck{"edAck"};
    form::Memo memoLanguage{"memoLanguage"};

    // Pop-up menus.
    form::PopupMenu menuPlan{"menuPlan"};
    form::MenuItem Modify2{"Modify2", "Modify"};
    form::MenuItem Delete1{"Delete1", "Delete"};
    form::MenuItem menuClear{"menuClear", "Clear All"};
    form::MenuItem menuRedraw{"menuRedraw", "Redraw Map"};
    form::PopupMenu menuTrack{"menuTrack"};
    form::MenuItem Modify1{"Modify1", "Modify"};
    form::MenuItem menuDelete{"menuDelete", "Delete"};
    form::MenuItem ClearAll1{"ClearAll1", "Clear All"};
    form::PopupMenu menuPOI{"menuPOI"};
    form::MenuItem menuDeletePoi{"menuDeletePoi", "Delete"};
    form::MenuItem menuClearAll{"menuClearAll", "Clear All"};
    form::PopupMenu menuTools{"menuTools"};
    form::MenuItem WriteUIText1{"WriteUIText1", "Write UI Text"};
    form::MenuItem Exit1{"Exit1", "Exit"};
    form::PopupMenu menuPlanName{"menuPlanName"};
    form::MenuItem MenuItem0{"MenuItem0", "Add"};
    form::MenuItem MenuItem1{"MenuItem1", "Modify"};
    form::MenuItem MenuItem2{"MenuItem2", "Delete"};
    form::MenuItem MenuItem3{"MenuItem3", "Clear All"};

    // Outside the page control.
    form::StatusIcon sbDevice{"sbDevice"};
    // What was last written, and where, beside the page tabs.
    form::Label lblStatus{"lblStatus", ""};
    form::StatusIcon sbInternet{"sbInternet"};
    form::ProgressBar pbarLoading{"pbarLoading"};
    form::Timer timerShowLogo{"timerShowLogo", 1, false};
    form::Timer timerCommRead{"timerCommRead", 20, true};
    form::Timer timerCheck{"timerCheck", 1000, false};

    // Dialogs, created once and shown modally.
    form::TdlgStartLogo dlgStartLogo;
    form::TdlgModifyTrackName dlgModifyTrackName;
    form::TdlgPlanName dlgPlanName;

    // Texts and stores.
    tracks::HeaderTexts headerTexts = tracks::defaultHeaderTexts();
    tracks::TrackWorkspace trackWorkspace;
    // The points of the held tracks as the file they were opened from gave them.
    files::FilePointTracks fileTrackPoints;
    tracks::ChartValues chartValues;
    // The units chosen and the series checked on the Data page.
    tracks::Units units() const;
    tracks::ChartSelection chartSelection() const;
    files::KmlIconHosts iconHosts;
    records::PlanStore plans;
    records::PoiStore pois;

    // The map pages and what is drawn on them.
    map::PageBridge pageBridge;
    map::PlanEditor planEditor;
    map::PoiEditor poiEditor;
    serial::SerialLink serialLink;

  private:
    void registerComponents();
    void designLayout();
    void anchorControls();
    void wireHandlers();
    // Tells what a finished piece of work could not keep; nothing when `message` is empty.
    void noticeIfAny(const std::string& message);
    // Calls onTracksDownloaded when it is set.
    void tracksDownloaded();
    // Rebuilds the chart values under the chosen units and draws them again.
    void replotChart();
    int shownTimeZoneHours() const;
    void showFileMessage(int line, const std::string& detail);
    void showReadFailure(const files::ReadStatus& status);
    // Shows why a file was refused; true when `status` is Ok.
    bool soundFile(const files::ReadStatus& status);
    // The bytes that the last read or encode left in DeviceBuffer.
    std::span<const std::uint8_t> heldDeviceData() const;
    // Saves a file; a failure shows language line `failureLine` with the reason.
    // Says a save went well in the status line, or shows why it failed.
    bool saved(const std::string& path, const std::string& error, int failureLine);
    // The writers return whether the file was written; a failure has been told.
    bool writeDocument(const std::string& path, std::string_view content, int failureLine);
    bool writeXml(const std::string& path, const pugi::xml_document& document, int failureLine);
    // Writes the first `length` bytes of DeviceBuffer, or shows why they could not be encoded.
    bool writeEncoded(const std::string& path, const std::string& encodeError,
                      std::uint32_t length);
    records::EncodeResult encodeShownPlans();
    // The texts the language files fill, in the order of the component walk.
    // With `asRead`, the walk of ApplyLanguage: the components it leaves out are
    // left out and comboLang takes a line it does not use.
    struct LanguageText {
        std::function<std::string()> get;
        std::function<void(const std::string&)> set;
    };
    std::vector<LanguageText> languageTexts(bool asRead);
    void loadMapPages(bool mainland);
    // Both time-zone combos show the text with the item of timeZoneHours selected.
    void showTimeZone(const std::string& text);
    // Device transfers.
    usb::FlashPort flashPort();
    // The line-101 box when the flash link is not connected.
    bool flashLinkConnected();
    // Drops the flash link after a failed command and says `message`.
    void flashFailed(const std::string& message);
    // Shows the bar at 0, runs the transfer of the link `linkState` names, hides the bar.
    void runDeviceTransfer(const std::function<void()>& flash, const std::function<void()>& drive,
                           const std::function<void()>& serial);
    // Sends a device button's sentence with the progress bar at (barLeft, barTop).
    void startSerialExchange(const std::string& sentence, int replyLength,
                             serial::TransferKind kind, int barLeft, int barTop);
    std::string deviceFilePath(const char* name) const;
    // Reads a device file of the drive into DeviceBuffer; false when it is missing or empty.
    bool readDriveFile(const char* name, bool progressFirst);
    // Encodes for an upload; false, with the reason shown, when the data cannot be encoded.
    bool encodedForUpload(const records::EncodeResult& encoded);
    bool writeDriveFile(const char* name, const std::function<records::EncodeResult()>& encode);
    // Whether the plans held may be replaced: asks when they hold changes that
    // were neither uploaded nor saved.
    bool mayReplacePlans();
    // The same for tracks renamed, recoloured or deleted, and for POIs edited.
    bool mayReplaceTracks();
    bool mayReplacePois();
    // Asks before the track, plan or POI of list row `row` is deleted; false,
    // asking nothing, when the row holds none.
    bool mayDeleteTrack(int row);
    bool mayDeletePlan(int row);
    bool mayDeletePoi(int row);
    // A kind of work held: whether it has unsaved changes, what they are, and
    // its page's Save.
    struct HeldWork {
        std::function<bool()> unsaved;
        std::string what;
        std::function<void()> save;
    };
    std::vector<HeldWork> heldWork();
    void openPlanFile(const std::string& path);
    void openPoiXml(const std::string& path);
    void addStagedPlans(const std::vector<files::StagedPlan>& staged);
    std::optional<map::CFunctionObject> planEvents_;

    std::vector<form::Component*> components_;
};

}  // namespace tramor
