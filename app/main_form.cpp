/*
 * Builds the main window and connects its controls to the helpers for tracks, plans, POIs, the map
 * pages and the serial link. The constructor gives each helper the controls and callbacks it uses,
 * then wires the handlers, loads the built-in English lines and fills the grid headers. Most
 * handlers pass the work on to trackWorkspace, planEditor, poiEditor or pageBridge, and actions
 * that lose data ask first through mayThrowAway or a mayDelete check. The decode and encode
 * methods move records between process.DeviceBuffer and the models, and report records that were
 * left out through noticeIfAny.
 */
#include "main_form.h"

#include "form/number_text.h"
#include "language/language_file.h"
#include "map/track_drawing.h"
#include "records/track_decoding.h"

namespace tramor {

namespace {

constexpr int kSymbolHeaderLine = 113;

}  // namespace

// Members are built in the order the class declares them, not in the order of this list. Helpers
// given other members, such as planEditor with plans and pageBridge, depend on those being
// declared earlier.
TfmMain::TfmMain(FormSeams seams)
    : dialogs(seams.dialogs),
      clock(seams.clock),
      pump(seams.pump),
      glyphs(seams.glyphs),
      modules(seams.modules),
      volumes(seams.volumes),
      commPort(seams.commPort),
      serialPorts(seams.serialPorts),
      settings(seams.settings),
      internet(seams.internet),
      trackWorkspace({gridTrackName, gridTrack, edStartTime, edEndTime, edTotalTime, edPoints,
                      edDistance, edMile, btnSaveTrackFile, cbPathHRM},
                     *this, process.decimalSeparator),
      plans({gridPlan, gridPlanName, btnSavePlan, btnStorePlan, [this] { SetGridHeaders(); }}),
      pois({gridPoi, btnSavePoi, btnStorePoi, [this] { SetGridHeaders(); }}),
      pageBridge({webMap, webPlan, webPoi}, process, pump),
      planEditor(
          plans, pageBridge, dialogs, dlgPlanName, [this](int line) { return languageLine(line); },
          process.decimalSeparator),
      poiEditor(pois, pageBridge),
      serialLink({commPort,
                  clock,
                  dialogs,
                  process,
                  timerCommRead,
                  pbarLoading,
                  memoData,
                  edCurrentData,
                  edAck,
                  {&edRoute, &edBackLight, &edSuspend, &edTimeZoneHome, &edTimeZoneLocal, &edUnit},
                  {&edRecordTime, &edRecordDistance, &edRecordSpeed},
                  btnLoadPlan,
                  btnStorePlan,
                  btnDownloadFrTramor,
                  btnLoadPOI,
                  btnStorePoi,
                  btnLoadTrack,
                  lastReplyLine,
                  [this] { findSerialPort(); },
                  [this](int line) { return languageLine(line); },
                  [this](std::int32_t kind) { decodeSerialTransfer(kind); },
                  [this](std::int32_t kind) {
                      // The upload callback marks the plans as kept for a plan upload and the POIs
                      // for any other kind, so that later changedSinceKept checks only ask about
                      // unsaved changes.
                      if (kind == serial::kPlanUpload) {
                          plans.markKept();
                      } else {
                          pois.markKept();
                      }
                      tell(kind == serial::kPlanUpload
                               ? "The plans were written to the device over its serial port."
                               : "The POIs were written to the device over its serial port.");
                  }}) {
    registerComponents();
    designLayout();
    wireHandlers();
    // The language lines are loaded before the caption and the grid headers read them through
    // languageLine.
    memoLanguage.setLines(language::builtInEnglish());
    // The program's name captions its windows and the boxes not about the device.
    fmMain.setCaption(languageLine(0) + process.programVersion);
    SetGridHeaders();
}

TfmMain::~TfmMain() {
    FormDestroy();
}

// This is a linear search by name that returns the first match, or nullptr when no component has
// that name.
form::Component* TfmMain::findComponent(const std::string& name) const {
    for (form::Component* component : components_) {
        if (component->name() == name) {
            return component;
        }
    }
    return nullptr;
}

void TfmMain::wireHandlers() {
    sheetData.onShow = [this] { sheetDataShow(); };
    gridTrackName.onClick = [this] { gridTrackNameClick(); };
    gridTrackName.onDrawCell = [this](int col, int row) { return gridTrackNameDrawCell(col, row); };
    Modify1.onClick = [this] { Modify1Click(); };
    // The delete only runs once mayDeleteTrack has allowed it for the selected row.
    menuDelete.onClick = [this] {
        if (mayDeleteTrack(gridTrackName.row())) {
            menuDeleteClick();
        }
    };
    // With no tracks held there is nothing to lose, so the list is cleared without asking.
    ClearAll1.onClick = [this] {
        if (trackWorkspace.trackCount == 0 ||
            mayThrowAway("Clear all " + std::to_string(trackWorkspace.trackCount) +
                         " tracks? Tracks that were not saved to a file are lost.")) {
            ClearAll1Click();
        }
    };
    cbPathAltitude.onClick = [this] { cbPathAltitudeClick(); };
    cbPathSpeed.onClick = [this] { cbPathSpeedClick(); };
    cbPathHRM.onClick = [this] { cbPathHRMClick(); };
    rbMetric.onClick = [this] { rbMetricClick(); };
    rbImperial.onClick = [this] { rbImperialClick(); };
    rbMetric.joinGroup({&rbMetric, &rbImperial});
    rbImperial.joinGroup({&rbMetric, &rbImperial});
    dlgModifyTrackName.btnColor.onClick = [this] { dlgModifyTrackName.btnColorClick(dialogs); };
    btnDrawMap.onClick = [this] { btnDrawMapClick(); };
    btnClearMap.onClick = [this] { btnClearMapClick(); };
    gridPlan.onClick = [this] { planEditor.gridPlanClick(); };
    Modify2.onClick = [this] { planEditor.Modify2Click(); };
    Delete1.onClick = [this] { planEditor.Delete1Click(); };
    // The question is asked only when the plan changed after it was last kept, and with no changes
    // the points are cleared at once.
    menuClear.onClick = [this] {
        if (!plans.changedSinceKept() ||
            mayThrowAway("Clear the points of this plan? Its changes were neither uploaded nor "
                         "saved.")) {
            planEditor.menuClearClick();
        }
    };
    menuRedraw.onClick = [this] { planEditor.menuRedrawClick(); };
    gridPlanName.onClick = [this] { planEditor.gridPlanNameClick(); };
    MenuItem0.onClick = [this] { planEditor.MenuItem0Click(); };
    MenuItem1.onClick = [this] { planEditor.MenuItem1Click(); };
    MenuItem2.onClick = [this] {
        if (mayDeletePlan(gridPlanName.row())) {
            planEditor.MenuItem2Click();
        }
    };
    MenuItem3.onClick = [this] { planEditor.MenuItem3Click(); };
    gridPoi.onClick = [this] { poiEditor.gridPoiClick(); };
    // Only cells of the POI type column below the header row are drawn as a symbol; returning
    // nullopt leaves every other cell shown as its text.
    gridPoi.onShowCell = [this](int col, int row) -> std::optional<form::StringGrid::ShownCell> {
        if (col != map::kPoiTypeColumn || row == 0) {
            return std::nullopt;
        }
        return map::shownPoiSymbol(gridPoi.cell(col, row));
    };
    menuDeletePoi.onClick = [this] {
        if (mayDeletePoi(gridPoi.row())) {
            poiEditor.menuDeletePoiClick();
        }
    };
    menuClearAll.onClick = [this] {
        if (pois.poiCount == 0 ||
            mayThrowAway("Clear all " + std::to_string(pois.poiCount) +
                         " POIs? POIs that were not saved or uploaded are lost.")) {
            poiEditor.menuClearAllClick();
        }
    };
    btnSaveTrackFile.onClick = [this] { btnSaveTrackFileClick(); };
    btnOpenTrackFile.onClick = [this] { btnOpenTrackFileClick(); };
    btnSavePlan.onClick = [this] { btnSavePlanClick(); };
    btnOpenPlan.onClick = [this] { btnOpenPlanClick(); };
    btnSavePoi.onClick = [this] { btnSavePoiClick(); };
    btnOpenPoi.onClick = [this] { btnOpenPoiClick(); };
    btnDownloadFrTramor.onClick = [this] { btnDownloadFrTramorClick(); };
    btnLoadPlan.onClick = [this] { btnLoadPlanClick(); };
    btnStorePlan.onClick = [this] { btnStorePlanClick(); };
    btnLoadPOI.onClick = [this] { btnLoadPOIClick(); };
    btnStorePoi.onClick = [this] { btnStorePoiClick(); };
    timerCommRead.onTimer = [this] { pollSerialLink(); };
    timerShowLogo.onTimer = [this] { timerShowLogoTimer(); };
    timerCheck.onTimer = [this] { timerCheckTimer(); };
    // Both time zone boxes share one handler, which is told which box changed.
    comboTimeZone.onChange = [this] { comboTimeZoneChange(comboTimeZone); };
    comboTimeZoneTrk.onChange = [this] { comboTimeZoneChange(comboTimeZoneTrk); };
    comboLang.onChange = [this] { comboLangChange(); };
    WriteUIText1.onClick = [this] { WriteUIText1Click(); };
    Exit1.onClick = [this] {
        // Exit does nothing until the owner sets onTerminate.
        if (onTerminate) {
            onTerminate();
        }
    };
    webMap.onDocumentComplete = [this] { webMapDocumentComplete(); };
    webPlan.onDocumentComplete = [this] { webPlanDocumentComplete(); };
    webPoi.onDocumentComplete = [this] { webPoiDocumentComplete(); };
    btnLoadTrack.onClick = [this] { btnLoadTrackClick(); };
    btnDownloadTramor.onClick = [this] { btnDownloadTramorClick(); };
    btnLogger.onClick = [this] { btnLoggerClick(); };
    btnLoadData.onClick = [this] { btnLoadDataClick(); };
    btnAutoFind.onClick = [this] { btnAutoFindClick(); };
}

void TfmMain::SetGridHeaders() {
    using namespace tracks;
    const auto& h = headerTexts;
    // Row 0 of every grid is its header row, and headerTexts is indexed by the header constants,
    // so the titles follow the loaded language.
    gridTrackName.setCell(0, 0, h[kHeaderTrackName]);
    gridTrackName.setCell(1, 0, h[kHeaderColor]);
    gridTrackName.setCell(2, 0, h[kHeaderTime]);
    // The grid holds metric values whatever the chart's units.
    const std::array<std::string, kTrackColumns> trackTitles{h[kHeaderTime],
                                                             h[kHeaderLatitude],
                                                             h[kHeaderLongitude],
                                                             h[kHeaderAltitude] + " (m)",
                                                             h[kHeaderSpeed] + " (km/h)",
                                                             "HRM (bpm)"};
    // The title array has exactly kTrackColumns entries, so each track column gets one title.
    for (int c = 0; c < kTrackColumns; ++c) {
        gridTrack.setCell(c, 0, trackTitles[static_cast<std::size_t>(c)]);
    }
    gridPlanName.setCell(0, 0, h[kHeaderTitle]);
    gridPlan.setCell(0, 0, h[kHeaderTitle]);
    gridPlan.setCell(1, 0, h[kHeaderLatitude]);
    gridPlan.setCell(2, 0, h[kHeaderLongitude]);
    gridPoi.setCell(0, 0, h[kHeaderDateTime]);
    gridPoi.setCell(1, 0, h[kHeaderLatitude]);
    gridPoi.setCell(2, 0, h[kHeaderLongitude]);
    // The symbol column's title comes from the language lines, not from headerTexts.
    gridPoi.setCell(map::kPoiTypeColumn, 0, languageLine(kSymbolHeaderLine));
}

void TfmMain::gridTrackNameClick() {
    const int row = gridTrackName.row();
    // Row 0 is the header, so the list's row r shows track r - 1; clicking row 1 shows track 0.
    if (!trackWorkspace.listRowHasName(row)) {
        return;
    }
    trackWorkspace.ShowTrack(row - 1);
    trackWorkspace.currentTrackColour = trackWorkspace.listColour(row);
    RebuildChartSeries();
}

std::optional<std::int32_t> TfmMain::gridTrackNameDrawCell(int col, int row) const {
    return trackWorkspace.listCellColour(col, row);
}

void TfmMain::Modify1Click() {
    const int row = gridTrackName.row();
    if (!trackWorkspace.listRowHasName(row)) {
        return;
    }
    auto& dlg = dlgModifyTrackName;
    dlg.setCaption(languageLine(87));
    dlg.lblTrackName.setCaption(languageLine(1));
    // The list takes as long a name as the track's record keeps, and no longer.
    dlg.edTrackName.setMaxLength(static_cast<int>(tracks::kMaxTrackNameLength));
    dlg.edTrackName.setText(gridTrackName.cell(0, row));
    // Shown again until the track has a name.
    do {
        // A cancelled dialog reaches continue, which in a do-while jumps to the condition. On a
        // row without a name the dialog opens again, and on a named row it closes.
        if (dialogs.showModal(dlg) != form::ModalResult::Ok) {
            continue;
        }
        const std::string name = dlg.edTrackName.text();
        gridTrackName.setCell(0, row, name);
        gridTrackName.setCell(1, row, std::to_string(dlg.colour()));
        // The list row is mapped to its track index the same way as in gridTrackNameClick.
        tracks::TrackInfo& info = trackWorkspace.trackInfos[static_cast<std::size_t>(row - 1)];
        info.setName(name);
        info.colour = dlg.colour();
        trackWorkspace.currentTrackColour = dlg.colour();
    } while (!trackWorkspace.listRowHasName(row));
}

void TfmMain::menuDeleteClick() {
    const int row = gridTrackName.row();
    if (!trackWorkspace.listRowHasName(row)) {
        return;
    }
    trackWorkspace.DeleteTrack(row);
}

void TfmMain::ClearAll1Click() {
    // The list, the stored points and the view are all cleared before the counters are set to
    // zero.
    trackWorkspace.ClearTrackList();
    trackWorkspace.ClearTrackStore();
    trackWorkspace.ResetTrackView();
    // Nothing is held any more, so there is nothing to save.
    trackWorkspace.trackCount = 0;
    trackWorkspace.storeRowCount = 0;
    // Nothing is held any more, so there is nothing to save, and the map's track is removed as
    // well.
    btnSaveTrackFile.setEnabled(false);
    pageBridge.removeTrackMap();
}

tracks::Units TfmMain::units() const {
    return rbImperial.checked() ? tracks::Units::Imperial : tracks::Units::Metric;
}

tracks::ChartSelection TfmMain::chartSelection() const {
    return {cbPathAltitude.checked(), cbPathSpeed.checked(), cbPathHRM.checked()};
}

void TfmMain::RebuildChartSeries() {
    // The series are rebuilt from gridTrack's metric values in the units the radio buttons choose.
    tracks::RebuildChartSeries(gridTrack, units(), process.decimalSeparator, chartValues);
}

void TfmMain::StoreCleared() {
    fileTrackPoints.clear();
}

void TfmMain::TrackDeleted(int track) {
    fileTrackPoints.forgetTrack(track);
}

void TfmMain::sheetDataShow() {
    tracks::sheetDataShow(chartSelection(), units(), headerTexts, gridTrack,
                          process.decimalSeparator, chartValues, chartAltitude);
}

// The check boxes and the unit buttons all go through here, so the series are rebuilt before the
// sheet shows them.
void TfmMain::replotChart() {
    RebuildChartSeries();
    sheetDataShow();
}

void TfmMain::cbPathAltitudeClick() {
    replotChart();
}

void TfmMain::cbPathSpeedClick() {
    replotChart();
}

void TfmMain::cbPathHRMClick() {
    replotChart();
}

void TfmMain::rbMetricClick() {
    replotChart();
}

void TfmMain::rbImperialClick() {
    replotChart();
}

void TfmMain::webMapDocumentComplete() {
    // Tag 1 marks the map page as loaded, and btnDrawMapClick does nothing until it is set.
    btnDrawMap.setEnabled(true);
    btnClearMap.setEnabled(true);
    webMap.setTag(1);
}

void TfmMain::webPlanDocumentComplete() {
    // Every click and mouse button change on the page reads the markers back.
    planEvents_.emplace([this] { planEditor.PlanSync(); });
    if (form::PageHost* host = webPlan.host()) {
        host->onBodyEvent = [this](form::BodyEvent) { planEvents_->Invoke(0); };
    }
    webPlan.setTag(1);
}

void TfmMain::webPoiDocumentComplete() {
    webPoi.setTag(1);
}

void TfmMain::btnDrawMapClick() {
    if (webMap.tag() != 1) {
        return;
    }
    // The button stays disabled while the track is drawn, then the map sheet is brought to the
    // front.
    btnDrawMap.setEnabled(false);
    RebuildChartSeries();
    map::drawShownTrack(pageBridge, gridTrack, trackWorkspace.currentTrackColour,
                        process.decimalSeparator);
    btnDrawMap.setEnabled(true);
    pgctlMain.setActivePage(sheetMap);
}

void TfmMain::btnClearMapClick() {
    btnClearMap.setEnabled(false);
    pageBridge.removeTrackMap();
    btnClearMap.setEnabled(true);
}

void TfmMain::noticeIfAny(const std::string& message) {
    // An empty message means nothing was left out, so no notice is shown.
    if (!message.empty()) {
        dialogs.notice(message, fmMain.caption());
    }
}

void TfmMain::tracksDownloaded() {
    if (onTracksDownloaded) {
        onTracksDownloaded();
    }
}

void TfmMain::decodeTrackImage() {
    records::decodeTrackImage(process.DeviceBuffer,
                              {process.timeZoneHours, process.decimalSeparator}, trackWorkspace);
    // The notice names where the points came from, so that it differs from the logger dump's
    // notice.
    noticeIfAny(tracks::leftOutMessage(trackWorkspace.leftOut, "the device's track memory"));
}

void TfmMain::decodePlanImageV1() {
    planEditor.show(
        records::decodePlanImageV1(process.DeviceBuffer, plans, process.decimalSeparator));
}

void TfmMain::decodePlanImageV2() {
    planEditor.show(
        records::decodePlanImageV2(process.DeviceBuffer, plans, process.decimalSeparator));
}

void TfmMain::addPlanImage() {
    planEditor.show(records::addPlanImage(process.DeviceBuffer, plans, process.decimalSeparator));
    noticeIfAny(records::plansLeftOutMessage(plans.plansLeftOut, "the plan file"));
}

records::EncodeResult TfmMain::encodePlanImageV1() {
    auto result =
        records::encodePlanImageV1(process.DeviceBuffer, plans, glyphs, process.decimalSeparator);
    // The encoded length is stored in process.deviceDataLength, the same field the POI record and
    // logger decoders read as the buffer's length.
    process.deviceDataLength = result.length;
    return result;
}

records::EncodeResult TfmMain::encodePlanImageV2() {
    auto result =
        records::encodePlanImageV2(process.DeviceBuffer, plans, glyphs, process.decimalSeparator);
    process.deviceDataLength = result.length;
    return result;
}

void TfmMain::decodePoiDirectory() {
    if (records::decodePoiDirectory(process.DeviceBuffer, pois, process.timeZoneHours,
                                    process.decimalSeparator)) {
        poiEditor.DrawPois();
    }
    // The directory decoder is held to records::kMaxPois, and the notice quotes that same limit.
    noticeIfAny(records::poisLeftOutMessage(pois.poisLeftOut, records::kMaxPois));
}

void TfmMain::decodePoiRecords() {
    // The limit depends on the link, and passing it to both the decoder and the notice makes the
    // notice name the limit that was applied.
    const int limit = records::poiLimitForLink(process.linkState);
    if (records::decodePoiRecords(process.DeviceBuffer, process.deviceDataLength, pois,
                                  process.timeZoneHours, process.decimalSeparator, limit)) {
        poiEditor.DrawPois();
    }
    noticeIfAny(records::poisLeftOutMessage(pois.poisLeftOut, limit));
}

int TfmMain::shownTimeZoneHours() const {
    // Text that does not parse counts as 0 hours. The encoders use this shown zone, while the
    // decoders use process.timeZoneHours.
    return static_cast<int>(form::parseCellInteger(comboTimeZone.text()).value_or(0));
}

records::EncodeResult TfmMain::encodePoiDirectory() {
    auto result = records::encodePoiDirectory(process.DeviceBuffer, pois, shownTimeZoneHours(),
                                              process.decimalSeparator);
    process.deviceDataLength = result.length;
    return result;
}

records::EncodeResult TfmMain::encodePoiRecords() {
    auto result = records::encodePoiRecords(process.DeviceBuffer, pois, shownTimeZoneHours(),
                                            process.decimalSeparator);
    process.deviceDataLength = result.length;
    return result;
}

void TfmMain::decodeLoggerDump() {
    // The logger dump is decoded only up to process.deviceDataLength bytes of the buffer.
    records::decodeLoggerDump(process.DeviceBuffer, process.deviceDataLength,
                              {process.timeZoneHours, process.decimalSeparator}, trackWorkspace);
    noticeIfAny(tracks::leftOutMessage(trackWorkspace.leftOut, "the device's track log"));
}

}  // namespace tramor
