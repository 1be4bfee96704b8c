#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "device/nor_flash.h"
#include "device/serial_protocol.h"
#include "fixtures/device_content.h"

namespace tramor::sim {

// Ways to make the device misbehave, for the failure paths of the program.
struct Faults {
    int failUsbCommand = 0;  // the n-th USB command fails (1-based; 0: none)
    bool wrongIdentification = false;
    int corruptRecords = 0;           // track records given bad checksums
    bool lineNoise = false;           // noise bytes before every serial reply
    int silentAfterBlocks = -1;       // stop sending after this many download blocks
    int nakUploadBlock = 0;           // answer this upload block with NAK
    int nakUploadTimes = 1;           // ... this many times
    int unplugAfterBlocks = -1;       // vanish after this many download blocks
    int unplugAfterUsbCommands = -1;  // vanish after serving this many USB commands
    int freezeUsbAfterCommands = -1;  // stop answering USB commands after serving this many
    int freezeSeconds = 0;            // ... for this long, then answer what waits (0: for good)
    int trickleUsbMs = 0;             // send USB answers a byte at a time, this far apart
};

struct EmulatorOptions {
    std::string deviceDir;  // where the device registers itself
    std::string name = "tramor0";
    bool usb = true;
    // How the USB side presents itself: "drive" (a removable disk taking vendor
    // commands), "upgrade" or "normal" (a device interface of that mode).
    std::string usbGuise = "drive";
    bool drive = true;
    bool serial = true;
    int planFormat = 2;
    // The zone of the device's own clock, in whole hours: its drive's track
    // file holds the times it shows, which are UTC shifted into this zone.
    int timeZoneHours = 0;
    std::uint32_t seed = 1;
    std::string flashFile;  // kept across runs when set
    bool log = false;
    bool pace = true;                 // bytes leave the serial port at the line's baud rate
    bool poiAltitudes = false;        // flat POI records in the 24-byte form with altitudes
    std::size_t loggerDumpBytes = 0;  // the logger dump padded to this length (0: as logged)
    Faults faults;
};

// A stand-in Tramor device: its flash behind the USB vendor commands, its
// removable drive folder and its serial port, registered in a device folder.
class Emulator {
  public:
    explicit Emulator(EmulatorOptions options);
    ~Emulator();
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // Creates the device's entries; false with `error` when it cannot.
    bool plugIn(std::string& error);
    // Removes every entry; the device is gone for the program.
    void unplug();
    bool pluggedIn() const { return pluggedIn_; }

    // Serves until `stop` is set or the device unplugs itself.
    void run(const std::atomic<bool>& stop);
    // One pass of the loop: waits at most `timeoutMs` for something to do.
    void serveOnce(int timeoutMs);

    std::string serialPath() const;
    std::string usbSocketPath() const;
    std::string drivePath() const;
    std::string controlSocketPath() const;
    const NorFlash& flash() const { return flash_; }

  private:
    struct UsbClient;
    struct SerialState;

    // Makes the device folder and its subfolders, private to this user.
    bool makeFolders(std::string& error);
    // Removes the entries that emulators which are gone left behind.
    void removeStaleEntries();
    void writeOwnerRecord();
    std::string ownerRecordPath() const;
    bool usbFrozen();
    // Sends an answer at once, or queues it to be trickled out; false when the client is gone.
    bool answerUsbClient(UsbClient& client, const std::vector<std::uint8_t>& answer);
    void pumpUsbOutput();
    bool openUsb(std::string& error);
    bool openSerial(std::string& error);
    bool openControl(std::string& error);
    void writeDriveFiles();
    void serveUsbClient(UsbClient& client);
    // Answers the whole commands the client has sent, unless the device is frozen.
    void serveUsbCommands(UsbClient& client);
    void serveSerialInput();
    void handleSerialByte(std::uint8_t byte);
    void handleSentence(const std::string& sentence);
    void startDownload(const std::vector<std::uint8_t>& image);
    void sendNextBlock();
    void receiveUploadByte(std::uint8_t byte);
    void finishUpload();
    // The plan image served on the serial link, which carries a single plan.
    std::vector<std::uint8_t> serialPlanImage() const;
    void pumpSerialOutput();
    void queueSerial(std::vector<std::uint8_t> bytes);
    void serveControl();
    // Brings the drive files and the flash file in step after USB writes.
    void syncAfterWrites();
    std::vector<std::uint8_t> flatPoiRecords() const;
    void log(const std::string& line) const;
    int baudRate() const;

    EmulatorOptions options_;
    DeviceContent content_;
    NorFlash flash_;
    bool pluggedIn_ = false;
    int usbListener_ = -1;
    int controlListener_ = -1;
    int ptyMaster_ = -1;
    int ptyHold_ = -1;  // our own open end of the port, so the line stays up between users
    std::string ptySlave_;
    std::vector<std::unique_ptr<UsbClient>> usbClients_;
    std::unique_ptr<SerialState> serial_;
    int usbCommands_ = 0;
    std::chrono::steady_clock::time_point thawAt_{};
    bool flashChanged_ = false;
};

}  // namespace tramor::sim
