/*
 * Drives one exchange with the device over the serial port from a polling timer. sendSentence
 * writes a text command at 9600 baud and expectReply records the reply's length and kind. Each
 * tick pollSerialLink moves bytes from the port into a ring buffer and hands them to the step that
 * linkPhase names: 0 reads '$' replies, 1 waits for a block start, 2 copies a block into
 * DeviceBuffer, 10 sends blocks and 12 ends an upload. An accepted reply switches the port to
 * 115200 baud for the block transfer. idleTicks counts down while nothing useful arrives, and
 * resetSerialLink returns the port, the state and the buttons to rest.
 */
#include "serial/serial_link.h"

#include <algorithm>

namespace tramor::serial {

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;
constexpr std::uint8_t kCan = 0x18;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kDc1 = 0x11;
constexpr std::uint8_t kDc3 = 0x13;
constexpr std::uint8_t kStartRequest = 'C';
constexpr int kSentenceBaud = 9600;
constexpr int kBlockBaud = 115200;
constexpr std::size_t kReadChunk = 1024;
// A device block after its STX: number, complement, data, two check bytes.
constexpr int kBlockBodyBytes = 1028;
constexpr int kStartRetryTick = 70;
constexpr std::size_t kBufferBlocks = form::kDeviceBufferSize / kBlockBytes;

// Fields of a reply after "POEM" and its three-digit number: "200,1234*" gives {"1234"}.
std::vector<std::string> replyFields(const std::string& line) {
    std::vector<std::string> fields;
    const std::size_t start = line.find(',');
    if (start == std::string::npos) {
        return fields;
    }
    // Without '*' the fields run to the end of the line; the text after the last comma always
    // makes one more field, possibly empty.
    const std::size_t end = std::min(line.find('*', start), line.size());
    std::string field;
    for (std::size_t i = start + 1; i < end; ++i) {
        if (line[i] == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field += line[i];
        }
    }
    fields.push_back(field);
    return fields;
}

std::string fieldAt(const std::vector<std::string>& fields, std::size_t index) {
    // Missing fields read as empty text, so a short reply blanks the edits it cannot fill.
    return index < fields.size() ? fields[index] : std::string();
}

}  // namespace

void RxRing::push(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[writeIndex] = data[i];
        writeIndex = (writeIndex + 1) % kRxRingSize;
        // A full ring drops its oldest byte rather than losing count.
        if (count == kRxRingSize) {
            // readIndex follows writeIndex, so count stays at the ring size.
            readIndex = (readIndex + 1) % kRxRingSize;
        } else {
            ++count;
        }
    }
}

SerialLink::SerialLink(SerialLinkForm form) : form_(std::move(form)) {}

std::uint8_t SerialLink::readRxByte() {
    if (rxRing.count == 0) {
        return 0;
    }
    const std::uint8_t byte = rxRing.bytes[rxRing.readIndex];
    rxRing.readIndex = (rxRing.readIndex + 1) % kRxRingSize;
    --rxRing.count;
    return byte;
}

bool SerialLink::sendSentence(const std::string& sentence) {
    form_.findSerialPort();
    auto& port = form_.commPort;
    if (!form_.process.serialPortName.empty()) {
        port.setPortName(form_.process.serialPortName);
        port.setBaudRate(kSentenceBaud);
        port.setActive(true);
    }
    // A port that cannot be opened is as good as none: say so rather than wait for nothing.
    if (form_.process.serialPortName.empty() || !port.active()) {
        startRetryTicks = 0;
        const bool held = port.heldByAnother();
        port.setActive(false);
        form_.dialogs.messageBox(
            held ? "the serial port is in use by another program" : form_.languageLine(101),
            form_.languageLine(100), form::MessageButtons::Ok);
        // true means nothing was sent and the user has been told; false means the sentence went
        // out and a reply can be awaited.
        return true;
    }
    transferCompleted = false;
    port.write(reinterpret_cast<const std::uint8_t*>(sentence.data()), sentence.size());
    return false;
}

void SerialLink::expectReply(int length, std::int32_t kind) {
    replyLength = length;
    // The timer's tag carries the reply kind to handleReply and later to decode or uploaded.
    form_.timerCommRead.setTag(kind);
}

void SerialLink::pollSerialLink() {
    auto& port = form_.commPort;
    // The bar may show other work (the start-up check, a USB transfer); only a
    // serial exchange's bar is taken down when its port is gone.
    if (!port.active() && form_.pbarLoading.visible() && showsProgress) {
        form_.findSerialPort();
        if (form_.process.serialPortName.empty()) {
            restWithoutPort();
            return;
        }
    }
    if (port.active()) {
        std::uint8_t chunk[kReadChunk];
        // Each tick moves at most kReadChunk bytes from the port into the ring.
        rxRing.push(chunk, port.read(chunk, sizeof chunk));
    }
    if (rxRing.count == 0) {
        // acceptDownload sets startRetryTicks to 1, so after 69 polls with nothing received the
        // 'C' goes out again and the count stops until it is set once more.
        if (startRetryTicks != 0 && ++startRetryTicks == kStartRetryTick) {
            sendByte(kStartRequest);
            setProgressPercent(8);
            startRetryTicks = 0;
        }
        countDownIdle(1);
        return;
    }
    switch (linkPhase) {
        case 0:
            replyPhase();
            break;
        case 1:
            downloadPhase();
            break;
        case 2:
            blockPhase();
            break;
        case 10:
            uploadPhase();
            break;
        case 12:
            uploadEndPhase();
            break;
        default:
            countDownIdle(1);
            break;
    }
}

// The countdown ends the exchange once it has run out; it is never left
// below zero unnoticed, whatever steps it was counted down by.
void SerialLink::countDownIdle(int ticks) {
    idleTicks -= ticks;
    if (idleTicks <= 0) {
        // The phase is read first because resetSerialLink sets it back to 0.
        const bool uploading = linkPhase == 10 || linkPhase == 12;
        resetSerialLink();
        if (uploading) {
            // Nothing says whether the device stored it: the user must know.
            tellUploadBrokenOff(
                "The device stopped answering during the upload; it may not hold what was sent.");
        }
    }
}

void SerialLink::replyPhase() {
    if (replyLength == 0) {
        return;
    }
    // Bytes before a '$' are dropped one at a time; each full reply goes to handleReply, and the
    // loop stops at the first one it takes.
    while (rxRing.count >= static_cast<std::size_t>(replyLength)) {
        idleTicks = kIdleTicks;
        if (readRxByte() != '$') {
            continue;
        }
        std::string line;
        // The reply is replyLength bytes counting the '$', which is not kept in the line.
        for (int i = 1; i < replyLength; ++i) {
            line += static_cast<char>(readRxByte());
        }
        form_.lastReplyLine = line;
        form_.memoData.addLine(line);
        form_.edCurrentData.setText(line);
        if (handleReply(form_.timerCommRead.tag(), line)) {
            break;
        }
    }
    // Waiting for a reply counts down twice as fast as the other phases.
    if (rxRing.count < static_cast<std::size_t>(replyLength)) {
        countDownIdle(2);
    }
}

bool SerialLink::handleReply(std::int32_t kind, const std::string& line) {
    const auto accepts = [&line](const char* number) {
        // A reply is taken only when it starts with POEM and the expected number.
        return line.rfind(std::string("POEM") + number, 0) == 0;
    };
    const std::vector<std::string> fields = replyFields(line);
    switch (kind) {
        case kTrackDump:
        case kPlanDownload:
        case kPoiDownload:
            if (!accepts("200")) {
                return false;
            }
            acceptDownload(fields);
            return true;
        case kPoiUpload:
        case kPlanUpload:
            if (!accepts("200")) {
                return false;
            }
            acceptUpload(fields);
            return true;
        case kDeviceSettings:
            if (!accepts("103")) {
                return false;
            }
            for (std::size_t i = 0; i < form_.settingEdits.size(); ++i) {
                // Field 0 is skipped: edit i shows field i + 1.
                form_.settingEdits[i]->setText(fieldAt(fields, i + 1));
            }
            return true;
        case kLoggerSettings:
            if (!accepts("101")) {
                return false;
            }
            for (std::size_t i = 0; i < form_.loggerEdits.size(); ++i) {
                // Logger edits take every other field: 0, 2, 4 and so on.
                form_.loggerEdits[i]->setText(fieldAt(fields, 2 * i));
            }
            return true;
        default:
            return false;
    }
}

void SerialLink::acceptDownload(const std::vector<std::string>& fields) {
    auto& port = form_.commPort;
    form_.edAck.setText(fieldAt(fields, 0));
    replyLength = 0;
    // Input still pending from the sentence speed is dropped before the port switches to block
    // speed.
    port.discardInput();
    port.setBaudRate(kBlockBaud);
    port.setActive(true);
    form_.clock.sleep(200);
    // 'C' asks the device to start sending blocks; startRetryTicks then arms the single repeat in
    // pollSerialLink.
    sendByte(kStartRequest);
    setProgressPercent(6);
    form_.clock.sleep(100);
    startRetryTicks = 1;
    linkPhase = 1;
}

void SerialLink::acceptUpload(const std::vector<std::string>& fields) {
    auto& port = form_.commPort;
    form_.edAck.setText(fieldAt(fields, 0));
    port.discardInput();
    port.setBaudRate(kBlockBaud);
    port.setActive(true);
    setProgressPercent(4);
    form_.clock.sleep(200);
    // The upload then waits in uploadPhase for the device's first NAK.
    linkPhase = 10;
}

void SerialLink::downloadPhase() {
    idleTicks = kIdleTicks;
    // Bytes other than STX, ETX and EOT are passed over, one per tick.
    switch (readRxByte()) {
        case kStx:
            startRetryTicks = 0;
            // Each block adds 2% only while the bar is below 98%, so it stays short of full until
            // finishDownload sets 100.
            if (form_.pbarLoading.position() < form_.pbarLoading.max() * 98 / 100) {
                addProgressPercent(2);
            }
            linkPhase = 2;
            replyLength = kBlockBodyBytes;
            break;
        case kEtx:
            sendByte(kStartRequest);
            form_.clock.sleep(1300);
            break;
        case kEot:
            finishDownload();
            break;
        default:
            break;
    }
}

void SerialLink::finishDownload() {
    linkPhase = 0;
    replyLength = 0;
    // CAN closes the transfer on the device side before the port is reset; decode runs after the
    // reset with the kind the timer tag carries.
    sendByte(kCan);
    form_.clock.sleep(200);
    setProgressPercent(100);
    resetSerialLink();
    enable({&form_.btnLoadTrack, &form_.btnDownloadFrTramor, &form_.btnLoadPlan, &form_.btnLoadPOI,
            &form_.btnStorePlan, &form_.btnStorePoi});
    hideProgress();
    form_.decode(form_.timerCommRead.tag());
    transferCompleted = true;
    form_.commPort.setActive(false);
}

void SerialLink::blockPhase() {
    // The whole body must be buffered before any of it is read.
    if (rxRing.count < static_cast<std::size_t>(kBlockBodyBytes)) {
        countDownIdle(1);
        return;
    }
    idleTicks = kIdleTicks;
    replyLength = 0;
    // rxBlockCount blocks already fill the buffer, so one more would run past its end.
    if (static_cast<std::size_t>(rxBlockCount) == kBufferBlocks) {
        cancelOverlongDownload();
        return;
    }
    // The block number and its complement are read and dropped; blocks are placed in the order
    // they arrive, so the third one goes to offset 2 * kBlockBytes.
    readRxByte();
    ++rxBlockCount;
    const std::size_t offset = static_cast<std::size_t>(rxBlockCount - 1) * kBlockBytes;
    readRxByte();
    auto& buffer = form_.process.DeviceBuffer;
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
        buffer[offset + i] = readRxByte();
    }
    // After n blocks deviceDataLength is n * kBlockBytes.
    form_.process.deviceDataLength = static_cast<std::uint32_t>(offset + kBlockBytes);
    // The two check bytes are read and dropped before the ACK.
    readRxByte();
    readRxByte();
    sendByte(kAck);
    linkPhase = 1;
}

// A device that sends more than DeviceBuffer holds would lose data silently:
// the transfer is cancelled and nothing is decoded.
void SerialLink::cancelOverlongDownload() {
    // The body still buffered is drained so it is not read as the next reply.
    for (int i = 0; i < kBlockBodyBytes; ++i) {
        readRxByte();
    }
    sendByte(kCan);
    resetSerialLink();
}

// The device asks for the first block with NAK and takes each block with ACK
// or refuses it with NAK. EOT goes only after the last block was taken.
void SerialLink::uploadPhase() {
    idleTicks = kIdleTicks;
    const std::uint8_t byte = readRxByte();
    if (byte == kNak && txBlockIndex == 0) {
        setProgressPercent(6);
        sendNextBlock();
    } else if (byte == kNak) {
        resendRefusedBlock();
    } else if (byte == kAck) {
        blockRetries = 0;
        if (form_.pbarLoading.position() < form_.pbarLoading.max() * 98 / 100) {
            addProgressPercent(2);
        }
        // The test is "greater than": data of whole blocks is followed by one more block.
        if (static_cast<std::uint32_t>(txBlockIndex) * kBlockBytes >
            form_.process.deviceDataLength) {
            linkPhase = 12;
            sendByte(kEot);
        } else {
            sendNextBlock();
        }
    }
}

void SerialLink::sendNextBlock() {
    blockRetries = 0;
    // Block numbers start at 1: the first NAK sends block 1 from offset 0.
    sendBlock(++txBlockIndex);
}

void SerialLink::resendRefusedBlock() {
    // A block is sent at most kBlockRetries + 1 times in all before the upload fails.
    if (blockRetries == kBlockRetries) {
        failUpload();
        return;
    }
    ++blockRetries;
    sendBlock(txBlockIndex);
}

// A device that keeps refusing a block has not stored the upload: the
// transfer is cancelled and the user told, and the upload buttons come back.
void SerialLink::failUpload() {
    // The number is kept for the message before the index is cleared.
    const int refused = txBlockIndex;
    txBlockIndex = 0;
    blockRetries = 0;
    sendByte(kCan);
    sendByte(kCan);
    resetSerialLink();
    tellUploadBrokenOff("The device refused block " + std::to_string(refused) + " of the upload " +
                        std::to_string(kBlockRetries + 1) + " times; the upload was broken off.");
}

void SerialLink::tellUploadBrokenOff(const std::string& message) {
    enable({&form_.btnStorePoi, &form_.btnStorePlan});
    form_.dialogs.messageBox(message, form_.languageLine(100), form::MessageButtons::Ok);
}

void SerialLink::sendBlock(std::uint8_t number) {
    std::array<std::uint8_t, 1027> block{};
    block[0] = number;
    // The complement lets the device check the number: block 1 goes with 254.
    block[1] = static_cast<std::uint8_t>(255 - number);
    const auto& buffer = form_.process.DeviceBuffer;
    const std::size_t offset = static_cast<std::size_t>(number - 1) * kBlockBytes;
    std::uint8_t checksum = 0;
    for (std::size_t i = 0; i < kBlockBytes; ++i) {
        // Bytes past the end of DeviceBuffer are sent as 0.
        const std::uint8_t byte = offset + i < buffer.size() ? buffer[offset + i] : 0;
        block[2 + i] = byte;
        // The check byte is the 8-bit sum of the data bytes, wrapping at 256.
        checksum = static_cast<std::uint8_t>(checksum + byte);
    }
    block[2 + kBlockBytes] = checksum;
    sendByte(kStx);
    form_.commPort.write(block.data(), block.size());
}

void SerialLink::uploadEndPhase() {
    idleTicks = kIdleTicks;
    const std::uint8_t byte = readRxByte();
    // EOT is repeated whatever came back; only ACK, STX, NAK or ETX put the phase and block index
    // back to 0.
    sendByte(kEot);
    if (byte == kAck || byte == kStx || byte == kNak || byte == kEtx) {
        linkPhase = 0;
        txBlockIndex = 0;
    }
    // The waits give the device 3 s in all before the buttons come back and uploaded runs with the
    // reply kind.
    form_.clock.sleep(2000);
    setProgressPercent(100);
    form_.clock.sleep(1000);
    enable({&form_.btnStorePoi, &form_.btnStorePlan, &form_.btnLoadPlan, &form_.btnLoadPOI,
            &form_.btnDownloadFrTramor});
    hideProgress();
    transferCompleted = true;
    form_.commPort.setActive(false);
    form_.uploaded(form_.timerCommRead.tag());
}

void SerialLink::resetSerialLink() {
    form_.findSerialPort();
    const std::string& name = form_.process.serialPortName;
    if (!name.empty()) {
        auto& port = form_.commPort;
        port.setActive(false);
        // The port is reopened at block speed to send ESC and CAN, breaking off any block
        // transfer, then at sentence speed to send DC1 and DC3, and the device is given 3 s.
        port.discardInput();
        port.setPortName(name);
        port.setBaudRate(kBlockBaud);
        port.setActive(true);
        sendByte(kEsc);
        sendByte(kCan);
        form_.clock.sleep(100);
        port.setActive(false);
        port.setBaudRate(kSentenceBaud);
        port.setActive(true);
        sendByte(kDc1);
        sendByte(kDc3);
        form_.clock.sleep(3000);
    }
    // With or without a port, the state goes back to rest.
    restWithoutPort();
}

void SerialLink::restWithoutPort() {
    rxBlockCount = 0;
    startRetryTicks = 0;
    linkPhase = 0;
    idleTicks = kIdleTicks;
    form_.commPort.setActive(false);
    enable(
        {&form_.btnLoadPlan, &form_.btnDownloadFrTramor, &form_.btnLoadTrack, &form_.btnLoadPOI});
    // The bar is left alone when it shows other work.
    if (showsProgress) {
        hideProgress();
    }
}

void SerialLink::hideProgress() {
    form_.pbarLoading.setPosition(0);
    form_.pbarLoading.setVisible(false);
    showsProgress = false;
}

void SerialLink::sendByte(std::uint8_t byte) {
    form_.commPort.write(&byte, 1);
}

void SerialLink::setProgressPercent(int percent) {
    // Percent of the bar's maximum: with a maximum of 500, 6% sets 30.
    form_.pbarLoading.setPosition(form_.pbarLoading.max() * percent / 100);
}

void SerialLink::addProgressPercent(int percent) {
    form_.pbarLoading.setPosition(form_.pbarLoading.position() +
                                  form_.pbarLoading.max() * percent / 100);
}

void SerialLink::enable(std::initializer_list<form::Button*> buttons) {
    for (form::Button* button : buttons) {
        button->setEnabled(true);
    }
}

}  // namespace tramor::serial
