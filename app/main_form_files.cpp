// The file buttons of the Track, Plan and POI pages.
#include <chrono>
#include <filesystem>

#include "files/file_io.h"
#include "files/gpx.h"
#include "files/held_tracks.h"
#include "files/kml.h"
#include "files/native_files.h"
#include "files/plans_and_pois.h"
#include "files/track_formats.h"
#include "files/xml_files.h"
#include "files/xml_text.h"
#include "main_form.h"

namespace tramor {

namespace {

// The track formats in the dialogs: KML, the device's own and GPX first, as
// they always were, then the others of the table of track formats.
form::FileDialogOptions trackDialog(bool save) {
    // Saving offers the written formats with kml as the default extension; only the open dialog
    // also gets the pattern list of the read formats.
    if (save) {
        return {files::trackFileFilter(files::Formats::Written), "kml", "", ""};
    }
    return {files::trackFileFilter(files::Formats::Read), "", "",
            files::trackFilePatterns(files::Formats::Read)};
}

// The device's native formats come first in the plan and POI filters, and the save dialogs default
// to the native extension.
const form::FileDialogOptions kSavePlanDialog{"Route Plan|*.rte|KML Files|*.kml|GPX Files|*.gpx",
                                              "rte", "", ""};
const form::FileDialogOptions kOpenPlanDialog{"Route Plan|*.rte|KML Files|*.kml|GPX Files|*.gpx",
                                              "", "", "*.rte;*.kml;*.gpx"};
const form::FileDialogOptions kSavePoiDialog{
    "Point of Interest|*.wpt|KML Files|*.kml|GPX Files|*.gpx", "wpt", "", ""};
const form::FileDialogOptions kOpenPoiDialog{
    "Point of Interest|*.wpt|KML Files|*.kml|GPX Files|*.gpx", "", "", "*.wpt;*.kml;*.gpx"};

}  // namespace

// An empty language line leaves the detail alone, and an empty detail leaves the line alone. When
// both are present, they are joined by a newline.
void TfmMain::showFileMessage(int line, const std::string& detail) {
    const std::string text = languageLine(line);
    dialogs.messageBox(text.empty() ? detail : (detail.empty() ? text : text + "\n" + detail),
                       fmMain.caption(), form::MessageButtons::Ok);
}

void TfmMain::showReadFailure(const files::ReadStatus& status) {
    switch (status.kind) {
        case files::ReadStatus::Kind::Ok:
            break;
        case files::ReadStatus::Kind::NoRows:
            showFileMessage(108, status.detail);
            break;
        case files::ReadStatus::Kind::Missing:
            showFileMessage(109, status.detail);
            break;
        // The detail names the real cause; "does not exist or cannot be used" would not.
        case files::ReadStatus::Kind::Unusable:
        case files::ReadStatus::Kind::Damaged:
            dialogs.messageBox(status.detail, fmMain.caption(), form::MessageButtons::Ok);
            break;
    }
}

// The mainland host is chosen only when worldMapSite is 0 and the language combo shows Simplified
// Chinese; every other case gets the international host.
std::string TfmMain::pushpinHost() const {
    const bool mainland = process.worldMapSite == 0 && comboLang.text() == "简体中文";
    return mainland ? iconHosts.mainland : iconHosts.international;
}

// An empty error string means the write succeeded, and only then is the saved path put on the
// status line.
bool TfmMain::saved(const std::string& path, const std::string& error, int failureLine) {
    if (!error.empty()) {
        showFileMessage(failureLine, error);
        return false;
    }
    tell("Saved " + path);
    return true;
}

void TfmMain::tell(const std::string& text) {
    lblStatus.setCaption(text);
    // The whole text, for when the line is too short to show it.
    lblStatus.setHint(text);
}

bool TfmMain::writeDocument(const std::string& path, std::string_view content, int failureLine) {
    return saved(path, files::writeFileAtomically(path, content), failureLine);
}

bool TfmMain::writeXml(const std::string& path, const pugi::xml_document& document,
                       int failureLine) {
    return saved(path, files::saveXmlAtomically(path, document), failureLine);
}

bool TfmMain::writeEncoded(const std::string& path, const std::string& encodeError,
                           std::uint32_t length) {
    if (!encodeError.empty()) {
        dialogs.messageBox(encodeError, fmMain.caption(), form::MessageButtons::Ok);
        return false;
    }
    return writeDocument(
        path, std::string_view(reinterpret_cast<const char*>(process.DeviceBuffer.data()), length),
        110);
}

void TfmMain::btnSaveTrackFileClick() {
    const auto path = dialogs.saveFileName(trackDialog(true));
    if (!path) {
        return;
    }
    const files::TrackFormat* format = files::trackFormatToWrite(*path);
    if (format == nullptr) {
        if (writeDocument(*path, files::trackFileContent(trackWorkspace), 107)) {
            trackWorkspace.markKept();
        }
        return;
    }
    std::string conversionError;
    std::vector<std::string> leftOut;
    // The writer streams into the atomic write, and the callback returns whether the conversion
    // succeeded.
    const std::string error = files::writeFileAtomically(*path, [&](std::ostream& out) {
        const std::unique_ptr<files::TrackWriter> writer =
            format->writer(out, {*path, pushpinHost()});
        conversionError =
            files::writeHeldTracks(trackWorkspace, gridTrackName, process.decimalSeparator,
                                   process.timeZoneHours, fileTrackPoints, *writer);
        // finish runs before the writer's own error is read, so errors raised while finishing are
        // caught too.
        writer->finish();
        // The first error wins: the writer's error is taken only when writeHeldTracks reported
        // none.
        if (conversionError.empty()) {
            conversionError = writer->error();
        }
        leftOut = writer->notices();
        return conversionError.empty();
    });
    // A conversion error is shown instead of any file error, and the tracks are not marked as
    // kept.
    if (!conversionError.empty()) {
        dialogs.messageBox(conversionError, fmMain.caption(), form::MessageButtons::Ok);
    } else if (saved(*path, error, 107)) {
        trackWorkspace.markKept();
        noticeIfAny(files::joinedLines(leftOut));
    }
}

void TfmMain::holdReadTracks(files::TrackSet set, files::FilePointTracks points) {
    trackWorkspace.ReplaceStore(set.infos, std::move(set.rows));
    // After the store: replacing it forgets the points of the tracks it held.
    fileTrackPoints = std::move(points);
}

void TfmMain::openTrackFile(const std::string& path) {
    if (!files::isNativeTrackPath(path)) {
        files::TrackSet set;
        files::TrackSetSink store(set, process.timeZoneHours);
        files::FilePointKeeper sink(set, store);
        std::vector<std::string> notices;
        const files::ReadStatus status =
            files::readTrackFormat(path, process.timeZoneHours, sink, notices);
        if (!status.ok()) {
            showReadFailure(status);
            return;
        }
        // The message is built before holdReadTracks moves the set away.
        const std::string leftOut = tracks::leftOutMessage(set.leftOut, path);
        holdReadTracks(std::move(set), sink.take());
        for (const std::string& notice : notices) {
            noticeIfAny(notice);
        }
        noticeIfAny(leftOut);
        return;
    }
    // Native track files keep their body length in deviceDataLength, in the same way as a read
    // from the device's drive.
    files::TrackFileRead read = files::readTrackFile(path);
    if (!read.status.ok()) {
        showReadFailure(read.status);
        return;
    }
    trackWorkspace.ReplaceStore(read.tracks.infos, std::move(read.tracks.rows));
    process.deviceDataLength = static_cast<std::uint32_t>(read.bodyBytes);
    noticeIfAny(read.damage);
    noticeIfAny(tracks::leftOutMessage(read.tracks.leftOut, path));
}

// Reads TRK0000.trk from the device's GPSDATA folder while reporting progress. Tracks are replaced
// only on success. The chart is rebuilt whatever the outcome, and tracksDownloaded runs only on
// success.
void TfmMain::readDeviceTrackFile() {
    const std::string path =
        (std::filesystem::path(process.driveRoot) / "GPSDATA" / "TRK0000.trk").string();
    timerCheck.setEnabled(false);
    pbarLoading.setPosition(0);
    pbarLoading.setVisible(true);
    files::TrackFileRead read = files::readTrackFile(path, [this](std::size_t taken,
                                                                  std::size_t total) {
        // Scales progress to the bar. For example, 512 of 2048 bytes with a maximum of 100 gives
        // 25. The max with 1 keeps an empty file from dividing by zero.
        pbarLoading.setPosition(static_cast<int>(
            taken * static_cast<std::size_t>(pbarLoading.max()) / std::max<std::size_t>(total, 1)));
    });
    pbarLoading.setPosition(pbarLoading.max());
    if (read.status.ok()) {
        clock.sleep(500);
        trackWorkspace.ReplaceStore(read.tracks.infos, std::move(read.tracks.rows));
        process.deviceDataLength = static_cast<std::uint32_t>(read.bodyBytes);
    }
    // The bar is hidden before any message, so the dialog does not appear over a full bar.
    pbarLoading.setVisible(false);
    if (!read.status.ok()) {
        showReadFailure(read.status);
    } else {
        noticeIfAny(read.damage);
        noticeIfAny(tracks::leftOutMessage(read.tracks.leftOut, path));
    }
    RebuildChartSeries();
    if (read.status.ok()) {
        tracksDownloaded();
    }
    timerCheck.setEnabled(true);
}

void TfmMain::btnOpenTrackFileClick() {
    if (const auto path = dialogs.openFileName(trackDialog(false))) {
        openTracksFrom(*path);
    }
}

// The chart is rebuilt even when the read failed.
void TfmMain::openTracksFrom(const std::string& path) {
    if (!mayReplaceTracks()) {
        return;
    }
    tell("");
    openTrackFile(path);
    RebuildChartSeries();
}

// An enabled name grid means the multi-plan layout, which is encoded in format 2; otherwise format
// 1 is used.
records::EncodeResult TfmMain::encodeShownPlans() {
    return gridPlanName.enabled() ? encodePlanImageV2() : encodePlanImageV1();
}

void TfmMain::btnSavePlanClick() {
    // The encoding is done before the dialog opens, but it is only used for a native save.
    const records::EncodeResult encoded = encodeShownPlans();
    const auto path = dialogs.saveFileName(kSavePlanDialog);
    if (!path) {
        return;
    }
    bool written = false;
    // KML and GPX are built from the plans held, not from the encoded bytes; a conversion error
    // stops the save before any file is touched.
    if (files::isKmlPath(*path) || files::isGpxPath(*path)) {
        std::string error;
        const auto held = files::heldPlans(plans, process.decimalSeparator, error);
        if (!error.empty()) {
            dialogs.messageBox(error, fmMain.caption(), form::MessageButtons::Ok);
            return;
        }
        written = writeXml(*path,
                           files::isKmlPath(*path) ? files::planKml(*path, held, pushpinHost())
                                                   : files::planGpx(held),
                           110);
    } else {
        written = writeEncoded(*path, encoded.error, encoded.length);
    }
    if (written) {
        plans.markKept();
    }
}

// Appends each staged plan after the ones held, stopping once kMaxPlans is reached. An empty title
// becomes Plan followed by the index, so the plan at index 3 is named Plan3. Three columns of each
// row go to grid rows from 1 up, and the name goes to the name grid at row index plus 1.
void TfmMain::addStagedPlans(const std::vector<files::StagedPlan>& staged) {
    for (const files::StagedPlan& plan : staged) {
        const int index = plans.planCount;
        if (index >= records::kMaxPlans) {
            break;
        }
        const std::string title = plan.title.empty() ? "Plan" + std::to_string(index) : plan.title;
        records::PlanInfo& info = plans.planInfos[static_cast<std::size_t>(index)];
        info = records::PlanInfo{};
        info.format = 2;
        info.pointCount = static_cast<std::uint16_t>(plan.rows.size());
        info.setTitle(title);
        form::StringGrid& store = plans.store(index);
        store.clearAll();
        for (std::size_t r = 0; r < plan.rows.size(); ++r) {
            for (int c = 0; c < 3; ++c) {
                store.setCell(c, static_cast<int>(r) + 1,
                              plan.rows[r][static_cast<std::size_t>(c)]);
            }
        }
        gridPlanName.setCell(0, index + 1, title);
        ++plans.planCount;
    }
}

void TfmMain::btnOpenPlanClick() {
    if (const auto path = dialogs.openFileName(kOpenPlanDialog)) {
        openPlansFrom(*path);
    }
}

void TfmMain::openPlansFrom(const std::string& path) {
    tell("");
    // Plans read from a file are kept there, unless they join changes not kept.
    const bool keptBefore = !plans.changedSinceKept();
    openPlanFile(path);
    if (keptBefore) {
        plans.markKept();
    }
}

void TfmMain::openPlanFile(const std::string& path) {
    if (files::isKmlPath(path) || files::isGpxPath(path)) {
        // Only as many plans as there are free slots are asked for: with 2 held, kMaxPlans minus
        // 2.
        const files::PlanRead read =
            files::readPlansFromXml(path, records::kMaxPlans - plans.planCount);
        if (!read.status.ok()) {
            showReadFailure(read.status);
            return;
        }
        addStagedPlans(read.plans.plans);
        noticeIfAny(read.status.warning);
        noticeIfAny(files::planSetMessage(read.plans, path));
        // The test comes after the plans are added, so the message appears only when none are held
        // at all.
        if (plans.planCount == 0) {
            showFileMessage(109, path + " holds no plan.");
            return;
        }
        if (!read.plans.plans.empty()) {
            // The summary shown is that of the last plan, which is the newest one added.
            planEditor.dispPlanSummaryV2(plans.planCount - 1);
            plans.enablePlanButtons(true);
        }
        return;
    }
    if (!readIntoDeviceBuffer(path) || !soundFile(files::checkPlanFile(path, heldDeviceData()))) {
        return;
    }
    // An empty file passes the reads but changes nothing.
    if (process.deviceDataLength != 0) {
        plans.enablePlanButtons(true);
        if (gridPlanName.enabled()) {
            addPlanImage();
        } else {
            decodePlanImageV1();
        }
    }
}

std::span<const std::uint8_t> TfmMain::heldDeviceData() const {
    return std::span(process.DeviceBuffer).first(process.deviceDataLength);
}

bool TfmMain::soundFile(const files::ReadStatus& status) {
    showReadFailure(status);
    return status.ok();
}

// Reads at most DeviceBuffer's size. The buffer is filled with 0xFF first, so the bytes past the
// file's end hold 0xFF rather than earlier data. deviceDataLength becomes the file's length.
bool TfmMain::readIntoDeviceBuffer(const std::string& path) {
    const files::FileBytes file = files::readFileBytes(path, process.DeviceBuffer.size());
    if (!file.exists) {
        showFileMessage(109, path + " does not exist.");
        return false;
    }
    if (!file.error.empty()) {
        dialogs.messageBox(file.error, fmMain.caption(), form::MessageButtons::Ok);
        return false;
    }
    std::fill(process.DeviceBuffer.begin(), process.DeviceBuffer.end(), 0xFF);
    std::copy(file.bytes.begin(), file.bytes.end(), process.DeviceBuffer.begin());
    process.deviceDataLength = static_cast<std::uint32_t>(file.bytes.size());
    return true;
}

void TfmMain::btnSavePoiClick() {
    const records::EncodeResult encoded = encodePoiRecords();
    const auto path = dialogs.saveFileName(kSavePoiDialog);
    if (!path) {
        return;
    }
    if (files::isKmlPath(*path) || files::isGpxPath(*path)) {
        std::string error;
        const auto held =
            files::heldPois(gridPoi, process.decimalSeparator, shownTimeZoneHours(), error);
        if (!error.empty()) {
            dialogs.messageBox(error, fmMain.caption(), form::MessageButtons::Ok);
            return;
        }
        // POI KML always uses the international host, while plan KML goes through pushpinHost.
        if (writeXml(*path,
                     files::isKmlPath(*path) ? files::poiKml(*path, held, iconHosts.international)
                                             : files::poiGpx(held),
                     110)) {
            pois.markKept();
        }
        return;
    }
    if (writeEncoded(*path, encoded.error, encoded.length)) {
        pois.markKept();
        // After a native save, any POI names that were left out of the file are reported.
        noticeIfAny(files::poiNamesLeftOutMessage(gridPoi, *path));
    }
}

void TfmMain::btnOpenPoiClick() {
    if (const auto path = dialogs.openFileName(kOpenPoiDialog)) {
        openPoisFrom(*path);
    }
}

// The user is asked first because the POIs held are replaced; a plan file, by contrast, adds
// plans.
void TfmMain::openPoisFrom(const std::string& path) {
    if (!mayReplacePois()) {
        return;
    }
    tell("");
    if (files::isKmlPath(path) || files::isGpxPath(path)) {
        openPoiXml(path);
        return;
    }
    if (!readIntoDeviceBuffer(path) || !soundFile(files::checkPoiFile(path, heldDeviceData()))) {
        return;
    }
    if (process.deviceDataLength != 0) {
        btnSavePoi.setEnabled(true);
        btnStorePoi.setEnabled(true);
        decodePoiRecords();
    }
}

void TfmMain::openPoiXml(const std::string& path) {
    // The current time, cut to whole seconds, is passed along with the shown time zone.
    const files::PoiRead read = files::readPoisFromXml(
        path, shownTimeZoneHours(),
        std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
    if (!read.status.ok()) {
        showReadFailure(read.status);
        return;
    }
    pois.replaceRows(read.pois.rows, read.pois.withAltitude);
    noticeIfAny(files::poiSetMessage(read.pois, path));
    poiEditor.DrawPois();
}

}  // namespace tramor
