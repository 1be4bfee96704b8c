// The serial link of the main form: the device's port and the exchanges that
// the device buttons and the Status page start.
#include "main_form.h"

namespace tramor {

namespace {

// Right of the Track page's time zone box, which the bar would cover.
constexpr int kTrackBarLeft = 460;
constexpr int kTrackBarTop = 41;
// Where the bar sits for the other pages' exchanges, both plan and POI downloads and uploads.
constexpr int kPageBarLeft = 689;
constexpr int kPageBarTop = 6;

// The logger dump holds earth-centred positions in whole metres and no heart
// rate, while the track image the other links read holds both.
constexpr const char* kSerialTracksNote =
    "The serial link gives no heart rate and positions only to metres; USB or the drive gives "
    "both.";

}  // namespace

// Takes the name listed under the first device key and falls back to the second only when the
// first is absent or empty. With no map at all, the held name and the combo keep what they had.
void TfmMain::findSerialPort() {
    const auto map = serialPorts.read();
    if (!map) {
        return;
    }
    const auto value = [&map](const char* name) {
        const auto found = map->find(name);
        return found == map->end() ? std::string() : found->second;
    };
    process.serialPortName = value("\\Device\\Silabser0");
    if (process.serialPortName.empty()) {
        process.serialPortName = value("\\Device\\Slabser0");
    }
    // When neither key is found, the combo shows an empty name, which timerCheckTimer takes as no
    // serial link.
    comboPort.setText(process.serialPortName);
}

void TfmMain::pollSerialLink() {
    serialLink.pollSerialLink();
}

// Shows the bar at the given place and sends the sentence. Only when sendSentence returns false
// does it move the bar to 2 percent, arm a reply of the given length and kind, and disable the
// plan and POI buttons. A true return leaves the bar shown at zero and the buttons enabled.
void TfmMain::startSerialExchange(const std::string& sentence, int replyLength,
                                  serial::TransferKind kind, int barLeft, int barTop) {
    pbarLoading.setPosition(0);
    pbarLoading.setVisible(true);
    pbarLoading.setLeft(barLeft);
    pbarLoading.setTop(barTop);
    serialLink.showsProgress = true;
    serialLink.linkPhase = 0;
    if (serialLink.sendSentence(sentence)) {
        return;
    }
    // E.g. a maximum of 100 gives position 2; integer division rounds down, so any maximum under
    // 50 gives 0.
    pbarLoading.setPosition(pbarLoading.max() * 2 / 100);
    serialLink.expectReply(replyLength, kind);
    for (form::Button* button :
         {&btnLoadPlan, &btnStorePlan, &btnDownloadFrTramor, &btnLoadPOI, &btnStorePoi}) {
        button->setEnabled(false);
    }
}

void TfmMain::downloadTracksSerial() {
    startSerialExchange("$POEM12,14*\r\n", 16, serial::kTrackDump, kTrackBarLeft, kTrackBarTop);
}

void TfmMain::downloadPlansSerial() {
    startSerialExchange("$POEM12,12*\r\n", 17, serial::kPlanDownload, kPageBarLeft, kPageBarTop);
}

void TfmMain::downloadPoisSerial() {
    startSerialExchange("$POEM12,2*\r\n", 17, serial::kPoiDownload, kPageBarLeft, kPageBarTop);
}

void TfmMain::uploadPlansSerial() {
    serialLink.txBlockIndex = 0;
    // The block index is reset before encoding so the upload starts at the first block; nothing is
    // sent when encodedForUpload returns false.
    if (encodedForUpload(encodePlanImageV1())) {
        startSerialExchange("$POEM12,11*\r\n", 20, serial::kPlanUpload, kPageBarLeft, kPageBarTop);
    }
}

void TfmMain::uploadPoisSerial() {
    serialLink.txBlockIndex = 0;
    if (pois.poiCount > records::kMaxSerialPois) {
        // The device would keep only the first ones: nothing is cut without a word.
        dialogs.messageBox("The device takes at most " + std::to_string(records::kMaxSerialPois) +
                               " POIs over its serial link, and the page holds " +
                               std::to_string(pois.poiCount) +
                               ". Delete some before uploading; nothing was sent.",
                           languageLine(100), form::MessageButtons::Ok);
        return;
    }
    if (encodedForUpload(encodePoiRecords())) {
        startSerialExchange("$POEM12,4*\r\n", 16, serial::kPoiUpload, kPageBarLeft, kPageBarTop);
    }
}

// Decodes received data of the given kind. The upload and settings kinds reach the default branch
// and do nothing here.
void TfmMain::decodeSerialTransfer(std::int32_t kind) {
    switch (kind) {
        case serial::kTrackDump:
            decodeLoggerDump();
            if (trackWorkspace.trackCount > 0) {
                tell(kSerialTracksNote);
            }
            // tracksDownloaded runs whether or not a track was decoded; only the note depends on
            // the count.
            tracksDownloaded();
            break;
        case serial::kPlanDownload:
            // Plans are cleared first, so the decoded image replaces them instead of adding to
            // them.
            planEditor.clearAllPlans();
            decodePlanImageV1();
            plans.markKept();
            break;
        case serial::kPoiDownload:
            decodePoiRecords();
            break;
        default:
            break;
    }
}

// Unlike downloadTracksSerial, this path shows no progress bar and disables only its own button,
// then waits with clock.sleep(200).
void TfmMain::btnLoadTrackClick() {
    serialLink.linkPhase = 0;
    if (serialLink.sendSentence("$POEM12,14*\r\n")) {
        return;
    }
    serialLink.expectReply(16, serial::kTrackDump);
    btnLoadTrack.setEnabled(false);
    clock.sleep(200);
}

void TfmMain::btnDownloadTramorClick() {
    serialLink.linkPhase = 0;
    if (!serialLink.sendSentence("$POEM14,0*\r\n")) {
        serialLink.expectReply(34, serial::kDeviceSettings);
    }
}

void TfmMain::btnLoggerClick() {
    serialLink.linkPhase = 0;
    if (!serialLink.sendSentence("$POEM06*\r\n")) {
        serialLink.expectReply(54, serial::kLoggerSettings);
    }
}

void TfmMain::btnLoadDataClick() {
    serialLink.linkPhase = 0;
    if (!serialLink.sendSentence("$POEM12,1*\r\n")) {
        // The reply length is set directly, and handleReply runs at once on the last reply line
        // instead of a reply being armed through expectReply.
        serialLink.replyLength = 17;
        serialLink.handleReply(serial::kLoggerSettings, lastReplyLine);
    }
}

void TfmMain::btnAutoFindClick() {
    findSerialPort();
}

}  // namespace tramor
