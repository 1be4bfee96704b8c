#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "form/clock.h"
#include "form/comm_port.h"
#include "form/controls.h"
#include "form/dialogs.h"
#include "form/process_state.h"

namespace tramor::serial {

// What the serial exchanges are about, kept in the tag of the receive timer.
enum TransferKind : std::int32_t {
    kTrackDump = 0,
    kDeviceSettings = 1,
    kLoggerSettings = 2,
    kPlanDownload = 3,
    kPoiDownload = 4,
    kPoiUpload = 5,
    kPlanUpload = 6,
};

inline constexpr int kIdleTicks = 300;
inline constexpr std::size_t kRxRingSize = 65536;
inline constexpr std::size_t kBlockBytes = 1024;
// How often a block the device refuses is sent again before the upload fails.
inline constexpr int kBlockRetries = 10;

// The bytes received and not yet handled.
struct RxRing {
    std::array<std::uint8_t, kRxRingSize> bytes{};
    std::size_t writeIndex = 0;
    std::size_t readIndex = 0;
    std::size_t count = 0;

    void push(const std::uint8_t* data, std::size_t size);
};

// The form the serial link works on.
struct SerialLinkForm {
    form::CommPort& commPort;
    form::Clock& clock;
    form::Dialogs& dialogs;
    form::ProcessState& process;
    form::Timer& timerCommRead;
    form::ProgressBar& pbarLoading;
    form::Memo& memoData;
    form::Edit& edCurrentData;
    form::Edit& edAck;
    // Fields 1..6 of the device settings reply.
    std::array<form::Edit*, 6> settingEdits;
    // Fields 0, 2 and 4 of the logger settings reply.
    std::array<form::Edit*, 3> loggerEdits;
    form::Button& btnLoadPlan;
    form::Button& btnStorePlan;
    form::Button& btnDownloadFrTramor;
    form::Button& btnLoadPOI;
    form::Button& btnStorePoi;
    form::Button& btnLoadTrack;
    std::string& lastReplyLine;
    std::function<void()> findSerialPort;
    std::function<std::string(int)> languageLine;
    // Decodes DeviceBuffer after a download of that kind.
    std::function<void(std::int32_t kind)> decode;
    // Told when an upload of that kind has been taken by the device to its end.
    std::function<void(std::int32_t kind)> uploaded;
};

// The serial link: command sentences at 9600 baud answered by fixed-length
// reply lines, and block transfers at 115200 baud, all driven by the 20 ms
// receive timer.
class SerialLink {
  public:
    explicit SerialLink(SerialLinkForm form);

    // Sends a sentence on the device's port; true when there is no port.
    bool sendSentence(const std::string& sentence);
    // Asks for a reply line of `length` bytes for an exchange of `kind`.
    void expectReply(int length, std::int32_t kind);
    // The handler of the receive timer.
    void pollSerialLink();
    // Breaks off whatever the device is doing and brings the link to rest.
    void resetSerialLink();
    std::uint8_t readRxByte();
    // Handles a reply line (without its "$"); true when it is the one awaited.
    bool handleReply(std::int32_t kind, const std::string& line);

    RxRing rxRing;
    int linkPhase = 0;
    int replyLength = 0;
    int idleTicks = kIdleTicks;
    int startRetryTicks = 0;
    int rxBlockCount = 0;
    std::uint8_t txBlockIndex = 0;
    // How often the block last sent has been sent again after a refusal.
    int blockRetries = 0;
    // Set when a download has been decoded or an upload has been sent to its end.
    bool transferCompleted = false;
    // Set while the progress bar shows a serial exchange.
    bool showsProgress = false;

  private:
    void replyPhase();
    void downloadPhase();
    void blockPhase();
    void uploadPhase();
    void sendNextBlock();
    void hideProgress();
    void resendRefusedBlock();
    void failUpload();
    // Gives the upload buttons back and says why the upload ended.
    void tellUploadBrokenOff(const std::string& message);
    void uploadEndPhase();
    void acceptDownload(const std::vector<std::string>& fields);
    void acceptUpload(const std::vector<std::string>& fields);
    void finishDownload();
    void cancelOverlongDownload();
    void sendBlock(std::uint8_t number);
    void sendByte(std::uint8_t byte);
    void countDownIdle(int ticks);
    void restWithoutPort();
    void setProgressPercent(int percent);
    void addProgressPercent(int percent);
    void enable(std::initializer_list<form::Button*> buttons);

    SerialLinkForm form_;
};

}  // namespace tramor::serial
