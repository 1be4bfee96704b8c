// The device transfers of the main form: the bridge library, the flash link
// and the device's files on its removable drive; the serial link is in
// main_form_serial.cpp.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "files/file_io.h"
#include "files/native_files.h"
#include "form/bytes.h"
#include "main_form.h"
#include "usb/bridge_binding.h"

namespace tramor {

namespace {

using form::kConnected;
using form::kDriveLink;
using form::kFlashLink;
using form::kLinkKind;
// The names of the device's plan and POI files; deviceFilePath places them in the GPSDATA folder
// under the drive root that findDeviceDrive picked.
constexpr const char* kPlanFile = "PLN0000.rte";
constexpr const char* kPoiFile = "POI0000.wpt";

}  // namespace

// Loads libbridge.so from the Dll folder under the start directory, and usb::bindBridge fills
// bridgeModule, bridge and protocolLoaded. Each failed outcome shows its own language line and
// returns false. Once bound, it returns true even when no USB device answers: only the connected
// bit of linkState records whether one did.
bool TfmMain::bindBridge() {
    // Without a start directory the library path cannot be built, so nothing is loaded.
    if (process.startDirectory.empty()) {
        dialogs.messageBox(
            "The program's own folder cannot be found, so its device libraries are not loaded: "
            "the USB links are not available.",
            languageLine(100), form::MessageButtons::Ok);
        return false;
    }
    const std::string path =
        (std::filesystem::path(process.startDirectory) / "Dll" / "libbridge.so").string();
    switch (usb::bindBridge(modules, path, bridgeModule, bridge, protocolLoaded)) {
        case usb::BindOutcome::LibraryMissing:
            dialogs.messageBox(languageLine(106), languageLine(100), form::MessageButtons::Ok);
            return false;
        case usb::BindOutcome::EntryPointMissing:
            dialogs.messageBox(languageLine(105), languageLine(100), form::MessageButtons::Ok);
            return false;
        case usb::BindOutcome::LoadFailed:
            dialogs.messageBox(languageLine(104), languageLine(100), form::MessageButtons::Ok);
            return false;
        case usb::BindOutcome::Bound:
            break;
    }
    // With a serial port name set, the USB handle is not opened: usbReady stays 0 while the
    // connected bit is still set.
    if (!process.serialPortName.empty()) {
        usbReady = 0;
        process.linkState |= kConnected;
        return true;
    }
    // The handle is opened only when at least one device is counted, so with no device usbReady is
    // 0 and the connected bit is cleared.
    bridge.CF_Reinitialize();
    usbDeviceCount = bridge.CF_GetConnectCount();
    usbReady = usbDeviceCount == 0 ? 0 : bridge.CF_InitUsbHandle();
    if (usbReady != 0) {
        process.linkState |= kConnected;
    } else {
        // Clears only the connected bit and leaves the link-kind bits as they were.
        process.linkState &= static_cast<std::uint8_t>(~kConnected);
    }
    return true;
}

// FormClose and FormDestroy release the same bridge handles through the same call.
void TfmMain::FormClose() {
    usb::releaseBridge(modules, bridgeModule, bridge, protocolLoaded);
}

void TfmMain::FormDestroy() {
    usb::releaseBridge(modules, bridgeModule, bridge, protocolLoaded);
}

// The format number is the first two bytes of deviceInfo, read little-endian: bytes 02 00 give 2.
// It is meaningful only after checkUsbFlashLink has read deviceInfo from the device.
int TfmMain::planFormatVersion() const {
    return form::readLe<std::uint16_t>(process.deviceInfo, 0);
}

// Shows the plan-name grid only in the multi-plan layout, and moves gridPlan's top to just under
// it (235) or up to 70. The bottom edge stays where it was: with top 235 and height 358 the bottom
// is 593, so switching to single-plan gives top 70 and height 523.
void TfmMain::showPlanLayout(bool multiPlan) {
    gridPlanName.setEnabled(multiPlan);
    gridPlanName.setVisible(multiPlan);
    // The bottom is taken before the top moves; taking it afterwards would shift the whole grid
    // instead of stretching it.
    const int bottom = gridPlan.top() + gridPlan.height();
    gridPlan.setTop(multiPlan ? 235 : 70);
    gridPlan.setHeight(bottom - gridPlan.top());
}

// Picks the link kind. Without a bound bridge and protocol, the serial link is used. A removable
// FAT volume holding GPSDATA gives a connected drive link. Anything else is left to the flash-link
// probe. linkState is assigned whole here, so earlier bits are dropped.
void TfmMain::checkUsbLinks() {
    if (bridgeModule == nullptr || protocolLoaded == 0) {
        process.linkState = form::kSerialLink;
        showPlanLayout(false);
        showStatus(sbDevice, "device1_un");
    } else if (findDeviceDrive()) {
        showPlanLayout(true);
        process.linkState = kConnected | kDriveLink;
        showStatus(sbDevice, "device3_co");
    } else {
        checkUsbFlashLink();
    }
}

// Only the exact strings FAT and FAT32 count; any other file system name fails the test.
bool TfmMain::isFatVolume(const form::Volume& volume) const {
    return volume.fileSystem == "FAT" || volume.fileSystem == "FAT32";
}

// driveRoot is overwritten for each removable volume tried. When nothing matches, it keeps the
// last removable root seen, or its old value if there was none. exists is called with an
// error_code, so a volume that cannot be read counts as no match instead of throwing.
bool TfmMain::findDeviceDrive() {
    for (const form::Volume& volume : volumes.list()) {
        if (!volume.removable) {
            continue;
        }
        process.driveRoot = volume.root;
        std::error_code error;
        if (isFatVolume(volume) &&
            std::filesystem::exists(std::filesystem::path(volume.root) / "GPSDATA", error)) {
            return true;
        }
    }
    return false;
}

// When the handle is ready and the probe read succeeds, the link becomes a connected flash link
// and deviceInfo is read. A plan format of 1 or 2 then sets the layout, with multi-plan for 2. Any
// other format drops to the unconnected state below. When the probe fails, the devices are counted
// again. If one is found, the handle is opened and the call returns after a one-second pause,
// leaving the probe to a later call.
void TfmMain::checkUsbFlashLink() {
    std::uint8_t probe[usb::kLinkProbeLength];
    if (usbReady != 0 && bridge.CF_Read(0, static_cast<std::int32_t>(usb::kLinkProbeAddress), probe,
                                        static_cast<std::int32_t>(usb::kLinkProbeLength)) != 0) {
        process.linkState = kConnected | kFlashLink;
        bridge.CF_Read(0, static_cast<std::int32_t>(usb::kDeviceInfoAddress),
                       process.deviceInfo.data(),
                       static_cast<std::int32_t>(process.deviceInfo.size()));
        const int version = planFormatVersion();
        if (version == 1 || version == 2) {
            showPlanLayout(version == 2);
            showStatus(sbDevice, "device2_co");
            return;
        }
    } else {
        // Reset first, so that a failed reinitialize counts as no device.
        usbDeviceCount = 0;
        if (bridge.CF_Reinitialize() != 0) {
            usbDeviceCount = bridge.CF_GetConnectCount();
        }
        if (usbDeviceCount != 0) {
            usbReady = bridge.CF_InitUsbHandle();
            clock.sleep(1000);
            return;
        }
    }
    // Reached when the probe fails and no device is counted, or when the plan format is neither 1
    // nor 2. The flash link is kept, but without the connected bit.
    usbReady = 0;
    process.linkState = kFlashLink;
    showPlanLayout(true);
    showStatus(sbDevice, "device2_un");
}

// Groups the bridge, clock, progress bar and check timer that the usb flash helpers use for one
// transfer.
usb::FlashPort TfmMain::flashPort() {
    return {bridge, clock, pbarLoading, timerCheck};
}

// Marks the flash link as not connected and turns the check timer back on, so the links are
// checked again before the next transfer.
void TfmMain::flashFailed(const std::string& message) {
    usbReady = 0;
    process.linkState = kFlashLink;
    timerCheck.setEnabled(true);
    dialogs.messageBox(message, languageLine(100), form::MessageButtons::Ok);
}

bool TfmMain::readFlashRegion(std::uint32_t address, std::uint8_t* destination, int pause,
                              std::uint32_t length) {
    if (!usb::readFlashRegion(flashPort(), address, destination, pause, length)) {
        flashFailed(languageLine(100));
        return false;
    }
    return true;
}

bool TfmMain::writeFlashRegion(std::uint32_t address, const std::uint8_t* source, int pause,
                               std::uint32_t length) {
    // A write erases whole blocks first: what they hold is read beforehand, so
    // that a write that fails can be undone instead of leaving them empty.
    std::vector<std::uint8_t> held(length);
    // The backup read uses the download pause, not the pause given for the write.
    if (!usb::readFlashRegion(flashPort(), address, held.data(), usb::kPlanPoiDownloadPause,
                              length)) {
        flashFailed(languageLine(100));
        return false;
    }
    // The write is tried at most twice before the held bytes are written back.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (usb::writeFlashRegion(flashPort(), address, source, pause, length)) {
            return true;
        }
    }
    // The restore is tried only once. Either way the method returns false and the link is marked
    // as not connected.
    const bool restored = usb::writeFlashRegion(flashPort(), address, held.data(), pause, length);
    flashFailed(restored ? "The upload failed twice. The device holds what it held before."
                         : "The upload failed, and what the device held could not be written "
                           "back: it may hold neither. Upload again once it answers.");
    return false;
}

// Only the connected bit is tested; runDeviceTransfer has already picked the flash path from the
// link-kind bits.
bool TfmMain::flashLinkConnected() {
    if ((process.linkState & kConnected) == 0) {
        dialogs.messageBox(languageLine(101), languageLine(100), form::MessageButtons::Ok);
        return false;
    }
    return true;
}

// The track region is decoded, and tracksDownloaded runs, only when the link is connected and the
// whole region was read.
void TfmMain::downloadTracksFlash() {
    if (flashLinkConnected() &&
        readFlashRegion(usb::kTrackRegionAddress, process.DeviceBuffer.data(),
                        usb::kTrackDownloadPause, usb::kTrackRegionLength)) {
        decodeTrackImage();
        tracksDownloaded();
    }
}

// The format number is read first because it decides the region length and which decoder runs.
void TfmMain::downloadPlansFlash() {
    const int version = planFormatVersion();
    if (!flashLinkConnected() ||
        !readFlashRegion(usb::kPlanRegionAddress, process.DeviceBuffer.data(),
                         usb::kPlanPoiDownloadPause, usb::planRegionLength(version))) {
        return;
    }
    // Checked as the device's plan file is: an upload cut short leaves plans
    // that only look whole.
    const auto region =
        std::span<const std::uint8_t>(process.DeviceBuffer).first(usb::planRegionLength(version));
    if (!soundFile(files::checkPlanFile("The plan memory read from the device over USB", region))) {
        return;
    }
    // The device's plans replace the plans held.
    planEditor.clearAllPlans();
    if (version == 2) {
        decodePlanImageV2();
    } else {
        decodePlanImageV1();
    }
    plans.markKept();
}

// On success only the encoded length is stored. The upload paths then write from DeviceBuffer: the
// flash path writes the whole region, and the drive path writes deviceDataLength bytes.
bool TfmMain::encodedForUpload(const records::EncodeResult& encoded) {
    if (!encoded.ok()) {
        dialogs.messageBox(encoded.error, languageLine(100), form::MessageButtons::Ok);
        return false;
    }
    process.deviceDataLength = encoded.length;
    return true;
}

// The format number picks both the encoder and the region length. Plans are marked as kept only
// after the write, including its retries, succeeds.
void TfmMain::uploadPlansFlash() {
    const int version = planFormatVersion();
    if (flashLinkConnected() &&
        encodedForUpload(version == 2 ? encodePlanImageV2() : encodePlanImageV1()) &&
        // The whole region is written, whatever the encoded length.
        writeFlashRegion(usb::kPlanRegionAddress, process.DeviceBuffer.data(),
                         usb::kPlanPoiUploadPause, usb::planRegionLength(version))) {
        plans.markKept();
        tell("The plans were written to the device over USB.");
    }
}

void TfmMain::downloadPoisFlash() {
    if (flashLinkConnected() &&
        readFlashRegion(usb::kPoiRegionAddress, process.DeviceBuffer.data(),
                        usb::kPlanPoiDownloadPause, usb::kPoiRegionLength)) {
        decodePoiDirectory();
    }
}

void TfmMain::uploadPoisFlash() {
    if (flashLinkConnected() && encodedForUpload(encodePoiDirectory()) &&
        writeFlashRegion(usb::kPoiRegionAddress, process.DeviceBuffer.data(),
                         usb::kPlanPoiUploadPause, usb::kPoiRegionLength)) {
        pois.markKept();
        tell("The POIs were written to the device over USB.");
    }
}

// Joins driveRoot, the GPSDATA folder and the given name; driveRoot is whatever findDeviceDrive
// last set.
std::string TfmMain::deviceFilePath(const char* name) const {
    return (std::filesystem::path(process.driveRoot) / "GPSDATA" / name).string();
}

// The check timer is off while the file is read and is turned back on at every exit. progressFirst
// decides whether the half-way mark is shown before the file is opened, or only once it opened. An
// empty file returns false without a message.
bool TfmMain::readDriveFile(const char* name, bool progressFirst) {
    timerCheck.setEnabled(false);
    const std::string path = deviceFilePath(name);
    const auto halfway = [this] {
        pbarLoading.setPosition(pbarLoading.max() / 2);
        clock.sleep(200);
    };
    if (progressFirst) {
        halfway();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        timerCheck.setEnabled(true);
        dialogs.messageBox(languageLine(109), languageLine(100), form::MessageButtons::Ok);
        return false;
    }
    if (!progressFirst) {
        halfway();
    }
    // A file longer than DeviceBuffer is cut at its end.
    in.read(reinterpret_cast<char*>(process.DeviceBuffer.data()),
            static_cast<std::streamsize>(process.DeviceBuffer.size()));
    // gcount is the number of bytes actually read, so it is at most DeviceBuffer's size.
    process.deviceDataLength = static_cast<std::uint32_t>(in.gcount());
    pbarLoading.setPosition(pbarLoading.max());
    // Lets the full bar be drawn before the pause.
    pump.processMessages();
    clock.sleep(500);
    timerCheck.setEnabled(true);
    return process.deviceDataLength != 0;
}

// In the multi-plan layout the file's plans are added with addPlanImage; otherwise they are
// decoded as format 1. Save and upload are enabled only after the check passes.
void TfmMain::downloadPlansDrive() {
    if (!readDriveFile(kPlanFile, true) ||
        !soundFile(files::checkPlanFile(deviceFilePath(kPlanFile), heldDeviceData()))) {
        return;
    }
    planEditor.clearAllPlans();
    btnSavePlan.setEnabled(true);
    btnStorePlan.setEnabled(true);
    if (gridPlanName.enabled()) {
        addPlanImage();
    } else {
        decodePlanImageV1();
    }
    plans.markKept();
}

// Unlike plans, the POIs held are not cleared first here.
void TfmMain::downloadPoisDrive() {
    if (!readDriveFile(kPoiFile, false) ||
        !soundFile(files::checkPoiFile(deviceFilePath(kPoiFile), heldDeviceData()))) {
        return;
    }
    btnSavePoi.setEnabled(true);
    btnStorePoi.setEnabled(true);
    decodePoiRecords();
}

bool TfmMain::writeDriveFile(const char* name,
                             const std::function<records::EncodeResult()>& encode) {
    timerCheck.setEnabled(false);
    pbarLoading.setPosition(pbarLoading.max() / 2);
    clock.sleep(200);
    if (!encodedForUpload(encode())) {
        timerCheck.setEnabled(true);
        return false;
    }
    const std::string error = files::writeFileAtomically(
        deviceFilePath(name),
        std::string_view(reinterpret_cast<const char*>(process.DeviceBuffer.data()),
                         process.deviceDataLength));
    if (!error.empty()) {
        timerCheck.setEnabled(true);
        showFileMessage(110, error);
        return false;
    }
    pbarLoading.setPosition(pbarLoading.max());
    pump.processMessages();
    clock.sleep(500);
    timerCheck.setEnabled(true);
    return true;
}

// Plans count as kept only when the file was written.
void TfmMain::uploadPlansDrive() {
    if (writeDriveFile(kPlanFile, [this] { return encodeShownPlans(); })) {
        plans.markKept();
        tell("The plans were written to the device's drive: " + deviceFilePath(kPlanFile));
    }
}

void TfmMain::uploadPoisDrive() {
    if (writeDriveFile(kPoiFile, [this] { return encodePoiRecords(); })) {
        pois.markKept();
        tell("The POIs were written to the device's drive: " + deviceFilePath(kPoiFile));
    }
}

// The status line is cleared, then the link-kind bits pick the path. Every value other than the
// drive or flash link goes to the serial function, which is left to manage the progress bar
// itself. For drive and flash the bar is reset and shown before the transfer, then reset and
// hidden after it.
void TfmMain::runDeviceTransfer(const std::function<void()>& flash,
                                const std::function<void()>& drive,
                                const std::function<void()>& serial) {
    tell("");
    const std::uint8_t kind = process.linkState & kLinkKind;
    if (kind != kDriveLink && kind != kFlashLink) {
        // The serial exchange goes on in the receive timer, which hides the bar at its end.
        serial();
        return;
    }
    pbarLoading.setPosition(0);
    pbarLoading.setVisible(true);
    if (kind == kDriveLink) {
        drive();
    } else {
        flash();
    }
    pbarLoading.setPosition(0);
    pbarLoading.setVisible(false);
}

// A download replaces the tracks held, so the user is asked first and nothing runs if they refuse.
void TfmMain::btnDownloadFrTramorClick() {
    if (!mayReplaceTracks()) {
        return;
    }
    runDeviceTransfer([this] { downloadTracksFlash(); }, [this] { readDeviceTrackFile(); },
                      [this] { downloadTracksSerial(); });
}

void TfmMain::btnLoadPlanClick() {
    if (!mayReplacePlans()) {
        return;
    }
    runDeviceTransfer([this] { downloadPlansFlash(); }, [this] { downloadPlansDrive(); },
                      [this] { downloadPlansSerial(); });
}

// No mayReplace question comes before an upload; only the device's copy is overwritten.
void TfmMain::btnStorePlanClick() {
    runDeviceTransfer([this] { uploadPlansFlash(); }, [this] { uploadPlansDrive(); },
                      [this] { uploadPlansSerial(); });
}

void TfmMain::btnLoadPOIClick() {
    if (!mayReplacePois()) {
        return;
    }
    runDeviceTransfer([this] { downloadPoisFlash(); }, [this] { downloadPoisDrive(); },
                      [this] { downloadPoisSerial(); });
}

void TfmMain::btnStorePoiClick() {
    runDeviceTransfer([this] { uploadPoisFlash(); }, [this] { uploadPoisDrive(); },
                      [this] { uploadPoisSerial(); });
}

}  // namespace tramor
