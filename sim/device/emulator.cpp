/*
 * Simulates a device for the program: its flash is loaded from a file or generated from a seed,
 * and `plugIn` registers it in a private device folder as a USB socket, a pseudo-terminal serial
 * port, a drive of files and a control socket, listing these in an owner record so that a later
 * emulator can remove them once this process is gone. `run` repeats `serveOnce`, which polls the
 * listeners, the serial line and the USB clients, runs USB commands against the flash, drives the
 * serial sentence and block exchange, and paces output. Configured faults damage records and make
 * commands fail, freeze, trickle or stop midway. `unplug` undoes the registration and can run in
 * the middle of serving, from the control socket or a fault, so callers check `pluggedIn_` after
 * each step.
 */
#include "device/emulator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "device/vendor_commands.h"
#include "device_dir.h"
#include "device_owner.h"
#include "fixtures/logger_dump_writer.h"
#include "fixtures/track_region_writer.h"

namespace tramor::sim {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// receiveUploadByte reads the checksum at index 3 + kBlockData, the last byte of such a block.
constexpr std::size_t kUploadBlockSize = 1028;  // STX, number, complement, data, checksum
// Like ESC, both flow-control bytes reset the serial state unless an upload is being received.
constexpr std::uint8_t kDc1 = 0x11;
constexpr std::uint8_t kDc3 = 0x13;

// Makes a non-blocking Unix stream socket listening at path, replacing whatever was there; returns
// -1 with error set when the path does not fit or any step fails.
int listenOn(const std::string& path, std::string& error) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero, so a path of sizeof sun_path bytes or more is
    // refused.
    if (fd < 0 || path.size() >= sizeof address.sun_path) {
        error = "cannot make a socket at " + path;
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // A socket file left at the path would make bind fail with the address in use.
    unlink(path.c_str());
    // The socket file is narrowed to 0600 before listen starts accepting connections.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 8) != 0) {
        error = "cannot listen at " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

// A file is replaced whole, so that a reader never sees it half written; only
// this user may read it.
void writeFile(const fs::path& path, const void* data, std::size_t size) {
    // The data go to a file beside the target that is then renamed over it; a rename within one
    // folder replaces the file in one step.
    const fs::path temporary = path.string() + ".new";
    const int fd =
        open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Failures are silent: the old file, if any, stays as it was.
    if (fd < 0) {
        return;
    }
    // A short write counts as failure: the temporary file is removed and the target is untouched.
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    std::error_code ignored;
    if (written) {
        fs::rename(temporary, path, ignored);
    } else {
        fs::remove(temporary, ignored);
    }
}

// A file that cannot be opened reads as an empty string.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Removes an entry that a gone emulator made; a symlink only while it still
// points where that emulator made it point.
void removeEntry(const fs::path& deviceDir, const common::RegisteredEntry& entry) {
    // Entries that emulatorEntryPath refuses are left alone.
    if (!common::emulatorEntryPath(entry.path)) {
        return;
    }
    const fs::path path = deviceDir / entry.path;
    std::error_code ignored;
    // A non-empty target marks the serial symlink entry; the other entries are sockets or the
    // drive folder.
    if (!entry.target.empty()) {
        // A link that now points elsewhere is kept.
        if (fs::is_symlink(path, ignored) && fs::read_symlink(path, ignored) == entry.target) {
            fs::remove(path, ignored);
        }
        return;
    }
    fs::remove_all(path, ignored);
}

// Narrows a folder of this user's that no one else may write to (0755, as an
// earlier emulator made it) to 0700. A link, a folder of another user or one
// that others may write to is left as it is, for the check to refuse.
void makePrivate(const fs::path& folder) {
    // The folder is opened without following links and checked and changed through that
    // descriptor, so the mode is set on the very folder that was examined.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    struct stat status {};
    // 022 are the group and other write bits.
    if (fstat(fd, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 022) == 0) {
        fchmod(fd, 0700);
    }
    close(fd);
}

// MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and MSG_DONTWAIT turns a full socket into
// a failure instead of a wait, so a blocked or short send returns false.
bool sendAnswer(int fd, const std::uint8_t* data, std::size_t size) {
    return send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT) == static_cast<ssize_t>(size);
}

}  // namespace

// fd becomes -1 once the client is closed; serveOnce erases such clients only after its loops.
// input gathers bytes until a whole command is there.
struct Emulator::UsbClient {
    int fd = -1;
    std::vector<std::uint8_t> input;
    // Answer bytes that wait to be trickled out, and when the next may go.
    std::deque<std::uint8_t> output;
    Clock::time_point nextByte{};
};

// Serial protocol state; handleSerialByte replaces it whole with a default one on a break-off
// byte, which also drops queued output, so every field's default must mean idle.
struct Emulator::SerialState {
    // Sentences reads text lines, AwaitStart waits for a download's start request, Sending sends a
    // block per ACK, Ended waits for CAN after EOT, and Receiving collects upload blocks.
    enum class Mode { Sentences, AwaitStart, Sending, Ended, Receiving };
    Mode mode = Mode::Sentences;
    std::string line;
    std::vector<std::uint8_t> image;
    // Blocks queued so far; a NAK steps it back by one so the same block goes again.
    std::size_t blocksSent = 0;
    SentenceKind upload = SentenceKind::UploadPlan;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> block;
    int blocksReceived = 0;
    int naksSent = 0;
    std::deque<std::uint8_t> output;
    Clock::time_point lastPump = Clock::now();
    // Bytes the line may still send, earned from elapsed time at the baud rate; fractions carry
    // over between pumps.
    double credit = 0;
};

Emulator::Emulator(EmulatorOptions options)
    : options_(std::move(options)),
      content_(generateContent(options_.seed, options_.planFormat)),
      serial_(std::make_unique<SerialState>()) {
    // A named flash file that loads is used as it stands; otherwise, also when loading fails, the
    // flash is programmed from the generated content.
    if (options_.flashFile.empty() || !flash_.load(options_.flashFile)) {
        programFlash(flash_, content_);
    }
    for (int i = 0; i < options_.faults.corruptRecords; ++i) {
        // Damages the checksum of every 97th point record of the first track.
        std::vector<std::uint8_t> byte(1);
        // Example: i = 1 gives kTrackAddress + 4096 + 20 × 97 + 18 = kTrackAddress + 6054, byte 18
        // of the 98th 20-byte record.
        const std::uint32_t at =
            kTrackAddress + 4096 + 20 * static_cast<std::uint32_t>(97 * i) + 18;
        flash_.read(at, byte);
        byte[0] ^= 0x5A;
        // Read, flip, program back: corruptRecords = 3 damages the records at indices 0, 97 and
        // 194.
        flash_.program(at, byte);
    }
}

Emulator::~Emulator() {
    unplug();
}

// The paths depend only on deviceDir, name and usbGuise, so unplug can remove them even after a
// plugIn that failed partway.
std::string Emulator::serialPath() const {
    return (fs::path(options_.deviceDir) / "serial" / "Silabser0").string();
}

std::string Emulator::usbSocketPath() const {
    return (fs::path(options_.deviceDir) / "usb" / options_.usbGuise / (options_.name + ".sock"))
        .string();
}

std::string Emulator::drivePath() const {
    return (fs::path(options_.deviceDir) / "drive" / options_.name).string();
}

std::string Emulator::controlSocketPath() const {
    return (fs::path(options_.deviceDir) / "control" / (options_.name + ".sock")).string();
}

void Emulator::log(const std::string& line) const {
    if (options_.log) {
        std::cerr << "tramor-sim: " << line << "\n";
    }
}

std::string Emulator::ownerRecordPath() const {
    return (common::ownersFolder(options_.deviceDir) / options_.name).string();
}

bool Emulator::plugIn(std::string& error) {
    if (!makeFolders(error)) {
        return false;
    }
    // Runs before anything is opened, so a gone emulator's entries do not linger beside the new
    // ones.
    removeStaleEntries();
    // The control socket is always opened; any failure calls unplug, which closes and removes
    // whatever was made so far.
    if ((options_.usb && !openUsb(error)) || (options_.serial && !openSerial(error)) ||
        !openControl(error)) {
        unplug();
        return false;
    }
    if (options_.drive) {
        writeDriveFiles();
    }
    // Written last, once every entry it lists exists.
    writeOwnerRecord();
    pluggedIn_ = true;
    return true;
}

bool Emulator::makeFolders(std::string& error) {
    const fs::path root(options_.deviceDir);
    std::error_code ignored;
    // Only the parents are made freely; the device folder itself is made by mkdir so that 0700 is
    // set when it is created.
    fs::create_directories(root.parent_path(), ignored);
    // An existing folder is accepted here and judged by deviceFolderProblem below.
    if (mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the device folder " + root.string() + ": " + std::strerror(errno);
        return false;
    }
    // A 0755 folder from an earlier emulator is narrowed first so that it can pass the check that
    // follows.
    makePrivate(root);
    error = common::deviceFolderProblem(root.string());
    if (!error.empty()) {
        return false;
    }
    // Parents come before children: usb is made before usb/<guise>. Errors are ignored, and
    // existing folders are narrowed like new ones.
    for (const std::string& folder :
         {std::string("serial"), std::string("usb"), "usb/" + options_.usbGuise,
          std::string("drive"), std::string("control"), std::string("owners")}) {
        mkdir((root / folder).c_str(), 0700);
        makePrivate(root / folder);
    }
    return true;
}

void Emulator::removeStaleEntries() {
    std::error_code error;
    // An owners folder that cannot be read leaves the loop empty.
    for (const auto& file :
         fs::directory_iterator(common::ownersFolder(options_.deviceDir), error)) {
        // Temporary files from writeFile are not owner records.
        if (file.path().extension() == ".new") {
            continue;
        }
        const auto owner = common::parseOwnerRecord(readText(file.path()));
        // A record whose process still runs is kept together with its entries.
        if (owner && common::processAlive(owner->pid, owner->start)) {
            continue;
        }
        // A record that does not parse removes no entries, but the record file itself is still
        // deleted.
        for (const auto& entry : owner ? owner->entries : std::vector<common::RegisteredEntry>{}) {
            removeEntry(options_.deviceDir, entry);
        }
        std::error_code ignored;
        fs::remove(file.path(), ignored);
        log("removed what a gone emulator left: " + file.path().filename().string());
    }
}

void Emulator::writeOwnerRecord() {
    // The process start time is stored with the pid for the alive check that a later emulator
    // makes.
    common::EntryOwner owner{getpid(), common::processStart(getpid()), {}};
    if (options_.serial) {
        // Only the serial entry has a target, the pty it links to; removeEntry uses it to tell
        // that the link is still this emulator's.
        owner.entries.push_back({"serial/Silabser0", ptySlave_});
    }
    if (options_.usb) {
        owner.entries.push_back({"usb/" + options_.usbGuise + "/" + options_.name + ".sock", ""});
    }
    if (options_.drive) {
        owner.entries.push_back({"drive/" + options_.name, ""});
    }
    owner.entries.push_back({"control/" + options_.name + ".sock", ""});
    const std::string text = common::ownerRecordText(owner);
    writeFile(ownerRecordPath(), text.data(), text.size());
}

void Emulator::unplug() {
    // Runs while pluggedIn_ is still true, so pending flash changes also refresh the drive files
    // before they are removed.
    syncAfterWrites();
    std::error_code ignored;
    for (auto& client : usbClients_) {
        close(client->fd);
    }
    usbClients_.clear();
    // Each descriptor is set to -1, so a second unplug, such as the destructor's, closes nothing
    // twice.
    for (int* fd : {&usbListener_, &controlListener_, &ptyMaster_, &ptyHold_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
    fs::remove(usbSocketPath(), ignored);
    fs::remove(controlSocketPath(), ignored);
    // The serial link is removed only while it still points at this emulator's pty.
    if (fs::is_symlink(serialPath(), ignored) &&
        fs::read_symlink(serialPath(), ignored) == ptySlave_) {
        fs::remove(serialPath(), ignored);
    }
    fs::remove_all(drivePath(), ignored);
    fs::remove(ownerRecordPath(), ignored);
    pluggedIn_ = false;
}

bool Emulator::openUsb(std::string& error) {
    usbListener_ = listenOn(usbSocketPath(), error);
    return usbListener_ >= 0;
}

bool Emulator::openControl(std::string& error) {
    controlListener_ = listenOn(controlSocketPath(), error);
    return controlListener_ >= 0;
}

bool Emulator::openSerial(std::string& error) {
    ptyMaster_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (ptyMaster_ < 0 || grantpt(ptyMaster_) != 0 || unlockpt(ptyMaster_) != 0) {
        error = std::string("cannot open a pseudo terminal: ") + std::strerror(errno);
        return false;
    }
    ptySlave_ = ptsname(ptyMaster_);
    // A slave descriptor is kept open for the emulator's life, and the terminal settings are made
    // through it.
    ptyHold_ = open(ptySlave_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    tcgetattr(ptyHold_, &settings);
    cfmakeraw(&settings);
    // Starts raw at 9600; baudRate reads back whatever speed the program sets later.
    cfsetspeed(&settings, B9600);
    tcsetattr(ptyHold_, TCSANOW, &settings);
    std::error_code ignored;
    fs::remove(serialPath(), ignored);
    // create_symlink fails on an existing name, hence the removal just before.
    fs::create_symlink(ptySlave_, serialPath(), ignored);
    if (ignored) {
        error = "cannot register the serial port at " + serialPath() + ": " + ignored.message();
        return false;
    }
    return true;
}

// Plans and POIs come from the current flash, so syncAfterWrites calls this again after flash
// changes; tracks come from the generated content.
void Emulator::writeDriveFiles() {
    const fs::path folder = fs::path(drivePath()) / "GPSDATA";
    mkdir(drivePath().c_str(), 0700);
    mkdir(folder.c_str(), 0700);
    const std::string tracks = trackFileOf(content_.tracks, options_.timeZoneHours);
    writeFile(folder / "TRK0000.trk", tracks.data(), tracks.size());
    const auto plans = planImageOf(flash_, options_.planFormat);
    writeFile(folder / "PLN0000.rte", plans.data(), plans.size());
    const auto pois = flatPoiRecords();
    writeFile(folder / "POI0000.wpt", pois.data(), pois.size());
}

std::vector<std::uint8_t> Emulator::flatPoiRecords() const {
    auto records = poiRecordsOf(flash_);
    if (!options_.poiAltitudes) {
        return records;
    }
    // The 24-byte form: each record followed by its altitude in tenths of a metre.
    std::vector<std::uint8_t> long_form;
    // Only whole 16-byte records are taken; a trailing partial one is dropped.
    for (std::size_t at = 0; at + 16 <= records.size(); at += 16) {
        long_form.insert(long_form.end(), records.begin() + static_cast<long>(at),
                         records.begin() + static_cast<long>(at + 16));
        // Byte 7 of the record just added (9 from the end of its 16) becomes 0xEF, the mark by
        // which finishUpload recognises the 24-byte form.
        long_form[long_form.size() - 9] = 0xEF;
        // Example: a record whose byte 6 is 8 gets 4000 + 125 × 8 = 5000 tenths, written as four
        // little-endian bytes and followed by four zero bytes to make 24.
        const auto tenths = static_cast<std::int32_t>(4000 + 125 * records[at + 6]);
        for (int i = 0; i < 4; ++i) {
            long_form.push_back(static_cast<std::uint8_t>(tenths >> (8 * i)));
        }
        long_form.insert(long_form.end(), 4, 0);
    }
    return long_form;
}

void Emulator::syncAfterWrites() {
    if (!flashChanged_) {
        return;
    }
    // Cleared first, so each batch of writes is saved once; the drive files are refreshed only
    // while plugged in.
    flashChanged_ = false;
    if (options_.drive && pluggedIn_) {
        writeDriveFiles();
    }
    if (!options_.flashFile.empty()) {
        flash_.save(options_.flashFile);
    }
}

// Any speed other than 115200 counts as 9600, as does a closed or unreadable terminal.
int Emulator::baudRate() const {
    termios settings{};
    if (ptyMaster_ < 0 || tcgetattr(ptyMaster_, &settings) != 0) {
        return 9600;
    }
    return cfgetospeed(&settings) == B115200 ? 115200 : 9600;
}

void Emulator::run(const std::atomic<bool>& stop) {
    // Returns once stop is set or the device unplugs itself; each pass waits at most 5 ms.
    while (!stop && pluggedIn_) {
        serveOnce(5);
    }
}

void Emulator::serveOnce(int timeoutMs) {
    std::vector<pollfd> fds;
    for (int fd : {usbListener_, controlListener_, ptyMaster_}) {
        if (fd >= 0) {
            fds.push_back({fd, POLLIN, 0});
        }
    }
    // A frozen device leaves its requests waiting where they are.
    const bool frozen = usbFrozen();
    bool trickling = false;
    for (auto& client : usbClients_) {
        if (!frozen) {
            fds.push_back({client->fd, POLLIN, 0});
        }
        trickling = trickling || !client->output.empty();
    }
    // Waits the full time-out only when nothing is queued for pacing; otherwise 1 ms, so queued
    // output keeps moving.
    poll(fds.data(), fds.size(), serial_->output.empty() && !trickling ? timeoutMs : 1);
    for (const pollfd& entry : fds) {
        // A hang-up is handled like input: the read then returns 0 or fails and the client is
        // closed.
        if ((entry.revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        if (entry.fd == usbListener_) {
            const int fd = accept4(usbListener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                // A new client is not in this pass's poll list; it is served from the next pass
                // on.
                usbClients_.push_back(std::make_unique<UsbClient>(UsbClient{fd, {}, {}, {}}));
            }
        } else if (entry.fd == controlListener_) {
            serveControl();
        } else if (entry.fd == ptyMaster_) {
            serveSerialInput();
        } else {
            for (auto& client : usbClients_) {
                if (client->fd == entry.fd) {
                    // Serving may unplug the device, which ends every client.
                    serveUsbClient(*client);
                    break;
                }
            }
        }
        if (!pluggedIn_) {
            return;
        }
    }
    // Runs commands already buffered, such as those held back by a freeze that has since thawed.
    for (auto& client : usbClients_) {
        if (!usbFrozen() && client->fd >= 0) {
            serveUsbCommands(*client);
        }
        if (!pluggedIn_) {
            return;
        }
    }
    // Closed clients are erased only here, after both loops have finished walking the list.
    std::erase_if(usbClients_, [](const auto& client) { return client->fd < 0; });
    pumpUsbOutput();
    pumpSerialOutput();
}

void Emulator::serveControl() {
    // The accepted socket is blocking, so the read waits until the sender writes or closes; at
    // most 63 bytes are read, zero-terminated by the buffer's zeros.
    const int fd = accept4(controlListener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    char command[64] = {};
    const ssize_t n = read(fd, command, sizeof command - 1);
    close(fd);
    // Any command beginning with "unplug" unplugs; anything else is ignored.
    if (n > 0 && std::string(command).rfind("unplug", 0) == 0) {
        log("unplugged by its control socket");
        unplug();
    }
}

// A client speaks in commands: the 31-byte wrapper, then the data of a
// write. The answer is one status byte (0 success, 1 failure), then the data
// of a read or an identification when it succeeded.
void Emulator::serveUsbClient(UsbClient& client) {
    std::uint8_t buffer[65536];
    const ssize_t n = read(client.fd, buffer, sizeof buffer);
    // A closed peer or a read error closes the client and saves pending flash changes.
    if (n <= 0) {
        close(client.fd);
        client.fd = -1;
        syncAfterWrites();
        return;
    }
    // Bytes accumulate, so a command split across reads is served once it is whole.
    client.input.insert(client.input.end(), buffer, buffer + n);
    serveUsbCommands(client);
}

void Emulator::serveUsbCommands(UsbClient& client) {
    while (client.input.size() >= kWrapperSize && !usbFrozen()) {
        const auto wrapper =
            std::span<const std::uint8_t, kWrapperSize>(client.input.data(), kWrapperSize);
        const auto command = parseWrapper(wrapper);
        // Only a parsed command towards the device carries data after the wrapper; a malformed
        // wrapper consumes just its own bytes.
        const std::uint32_t dataOut = command && !command->toHost ? command->dataLength : 0;
        // The wrapper stays at the front of input until the rest of a write's data arrives.
        if (client.input.size() < kWrapperSize + dataOut) {
            return;
        }
        std::vector<std::uint8_t> dataIn;
        // Commands are counted from 1 across all clients, malformed ones included; failUsbCommand,
        // the freeze and the unplug fault all refer to this count.
        ++usbCommands_;
        // Example: failUsbCommand = 3 answers the third command with status 1 without touching the
        // flash.
        bool ok = command.has_value() && usbCommands_ != options_.faults.failUsbCommand;
        if (ok) {
            ok = executeCommand(flash_, *command,
                                std::span(client.input).subspan(kWrapperSize, dataOut), dataIn,
                                options_.faults.wrongIdentification);
        }
        log((command ? describe(*command) : std::string("malformed wrapper")) +
            (ok ? "" : " -> failed"));
        // Only successful commands other than read and identify mark the flash changed; ok is true
        // only when command holds a value.
        flashChanged_ = flashChanged_ || (ok && command->operation != Operation::Read &&
                                          command->operation != Operation::Identify);
        client.input.erase(client.input.begin(), client.input.begin() + kWrapperSize + dataOut);
        std::vector<std::uint8_t> answer{static_cast<std::uint8_t>(ok ? 0 : 1)};
        if (ok) {
            answer.insert(answer.end(), dataIn.begin(), dataIn.end());
        }
        // A failed or short send closes this client; when answers trickle they are only queued and
        // this cannot fail.
        if (!answerUsbClient(client, answer)) {
            close(client.fd);
            client.fd = -1;
            return;
        }
        if (usbCommands_ == options_.faults.unplugAfterUsbCommands) {
            log("vanished after " + std::to_string(usbCommands_) + " USB commands");
            unplug();
            return;
        }
    }
}

bool Emulator::usbFrozen() {
    const Faults& faults = options_.faults;
    // A negative freezeUsbAfterCommands never freezes.
    if (faults.freezeUsbAfterCommands < 0 || usbCommands_ < faults.freezeUsbAfterCommands) {
        return false;
    }
    // The thaw time is fixed once, by the first call after the threshold: freezeSeconds later, or
    // never when freezeSeconds is 0 or less. It is never reset, so the device freezes only once.
    if (thawAt_ == Clock::time_point{}) {
        log("frozen after " + std::to_string(usbCommands_) + " USB commands");
        thawAt_ = faults.freezeSeconds > 0
                      ? Clock::now() + std::chrono::seconds(faults.freezeSeconds)
                      : Clock::time_point::max();
    }
    return Clock::now() < thawAt_;
}

bool Emulator::answerUsbClient(UsbClient& client, const std::vector<std::uint8_t>& answer) {
    if (options_.faults.trickleUsbMs <= 0) {
        return sendAnswer(client.fd, answer.data(), answer.size());
    }
    // An empty queue restarts the clock, so the first byte goes at the next pump instead of after
    // a stale wait.
    if (client.output.empty()) {
        client.nextByte = Clock::now();
    }
    client.output.insert(client.output.end(), answer.begin(), answer.end());
    return true;
}

void Emulator::pumpUsbOutput() {
    const auto now = Clock::now();
    for (auto& client : usbClients_) {
        // At most one byte per client per call, and not before nextByte: trickleUsbMs = 50 sends a
        // 5-byte answer over at least 200 ms.
        if (client->output.empty() || now < client->nextByte) {
            continue;
        }
        if (!sendAnswer(client->fd, &client->output.front(), 1)) {
            // The program gave up waiting: the rest of the answer has no one to go to.
            close(client->fd);
            client->fd = -1;
            client->output.clear();
            continue;
        }
        client->output.pop_front();
        client->nextByte = now + std::chrono::milliseconds(options_.faults.trickleUsbMs);
    }
}

void Emulator::serveSerialInput() {
    std::uint8_t buffer[4096];
    const ssize_t n = read(ptyMaster_, buffer, sizeof buffer);
    // A read error or end gives n ≤ 0 and nothing is handled.
    for (ssize_t i = 0; i < n; ++i) {
        handleSerialByte(buffer[i]);
        // A byte can unplug the device, which closes the pty; the rest of the buffer is dropped.
        if (!pluggedIn_) {
            return;
        }
    }
}

void Emulator::queueSerial(std::vector<std::uint8_t> bytes) {
    if (serial_->output.empty()) {
        // The line was idle: its time starts now.
        serial_->lastPump = Clock::now();
        serial_->credit = 0;
    }
    serial_->output.insert(serial_->output.end(), bytes.begin(), bytes.end());
}

void Emulator::handleSerialByte(std::uint8_t byte) {
    SerialState& s = *serial_;
    using Mode = SerialState::Mode;
    // During an upload these bytes can be block data, so they break nothing off there.
    if ((byte == kEsc || byte == kDc1 || byte == kDc3) && s.mode != Mode::Receiving) {
        // The program's break-off bytes end whatever was going on.
        s = SerialState{};
        return;
    }
    switch (s.mode) {
        case Mode::Sentences:
            s.line += static_cast<char>(byte);
            if (byte == '\n') {
                // The sentence runs from the last '$' on the line to the first '*' after it, both
                // kept: "xx$PABC*1F\r\n" passes "$PABC*". A line without both is dropped.
                const std::size_t start = s.line.rfind('$');
                const std::size_t star = s.line.find('*', start == std::string::npos ? 0 : start);
                if (start != std::string::npos && star != std::string::npos) {
                    handleSentence(s.line.substr(start, star - start + 1));
                }
                s.line.clear();
            }
            break;
        case Mode::AwaitStart:
            // Other bytes are ignored while waiting for the start request.
            if (byte == kStartRequest) {
                s.mode = Mode::Sending;
                sendNextBlock();
            }
            break;
        case Mode::Sending:
            if (byte == kAck) {
                sendNextBlock();
            } else if (byte == kNak || byte == kStartRequest) {
                // A NAK or a repeated start request steps back one block so the same block is
                // queued again.
                --s.blocksSent;
                sendNextBlock();
            }
            break;
        case Mode::Ended:
            // After EOT only CAN returns to sentences; other bytes are ignored.
            if (byte == kCan) {
                s.mode = Mode::Sentences;
            }
            break;
        case Mode::Receiving:
            receiveUploadByte(byte);
            break;
    }
}

void Emulator::receiveUploadByte(std::uint8_t byte) {
    SerialState& s = *serial_;
    // EOT and CAN count only between blocks; inside a block they are data.
    if (s.block.empty() && byte == kEot) {
        queueSerial({kAck});
        finishUpload();
        return;
    }
    if (s.block.empty() && byte == kCan) {
        // The sender gave up: nothing of the upload is stored.
        log("upload cancelled after " + std::to_string(s.blocksReceived) + " blocks");
        s.mode = SerialState::Mode::Sentences;
        return;
    }
    // Bytes other than STX between blocks are skipped.
    if (s.block.empty() && byte != kStx) {
        return;
    }
    s.block.push_back(byte);
    if (s.block.size() < kUploadBlockSize) {
        return;
    }
    // The checksum is the byte sum modulo 256 of the data bytes at indices 3 to 3 + kBlockData -
    // 1.
    std::uint8_t sum = 0;
    for (std::size_t i = 3; i < 3 + kBlockData; ++i) {
        sum = static_cast<std::uint8_t>(sum + s.block[i]);
    }
    const int number = s.blocksReceived + 1;
    // Example: nakUploadBlock = 2 and nakUploadTimes = 1 refuse the second block once, then take
    // its resend.
    const bool refused =
        number == options_.faults.nakUploadBlock && s.naksSent < options_.faults.nakUploadTimes;
    if (sum != s.block[3 + kBlockData] || refused) {
        s.naksSent += refused ? 1 : 0;
        log("upload block " + std::to_string(number) + " refused");
        queueSerial({kNak});
    } else {
        // Only the data bytes are kept, without the three header bytes and the checksum.
        s.received.insert(s.received.end(), s.block.begin() + 3, s.block.begin() + 3 + kBlockData);
        ++s.blocksReceived;
        queueSerial({kAck});
    }
    s.block.clear();
}

void Emulator::handleSentence(const std::string& sentence) {
    const auto kind = parseSentence(sentence);
    log("serial " + sentence + (kind ? "" : " (unknown)"));
    if (!kind) {
        return;
    }
    if (options_.faults.lineNoise) {
        // With lineNoise, stray bytes go out before the reply.
        queueSerial({0x00, 0x7F, '#', 0x13, '*'});
    }
    const std::string reply = replyTo(*kind);
    queueSerial(std::vector<std::uint8_t>(reply.begin(), reply.end()));
    SerialState& s = *serial_;
    switch (*kind) {
        case SentenceKind::DownloadTracks: {
            auto dump = encodeLoggerDump(content_.tracks);
            // The dump is padded with zeros up to loggerDumpBytes but never cut: a longer dump
            // stays as it is.
            dump.resize(std::max(dump.size(), options_.loggerDumpBytes), 0);
            startDownload(dump);
            break;
        }
        case SentenceKind::DownloadPlan:
            startDownload(serialPlanImage());
            break;
        case SentenceKind::DownloadPois:
            startDownload(flatPoiRecords());
            break;
        case SentenceKind::UploadPlan:
        case SentenceKind::UploadPois:
            s.mode = SerialState::Mode::Receiving;
            s.upload = *kind;
            s.received.clear();
            s.blocksReceived = 0;
            s.naksSent = 0;
            // This NAK is queued right after the reply, before any block arrives.
            queueSerial({kNak});
            break;
        // These get only their reply; the mode stays Sentences.
        case SentenceKind::Settings:
        case SentenceKind::Logger:
        case SentenceKind::Data:
            break;
    }
}

std::vector<std::uint8_t> Emulator::serialPlanImage() const {
    // Format 2 sends over serial only what singlePlanImageOfFirstPlan makes of the format-2 image;
    // format 1 sends the whole image.
    if (options_.planFormat == 2) {
        return singlePlanImageOfFirstPlan(planImageOf(flash_, 2));
    }
    return planImageOf(flash_, 1);
}

void Emulator::startDownload(const std::vector<std::uint8_t>& image) {
    SerialState& s = *serial_;
    // The image is copied, so later flash changes do not alter a download in progress; nothing is
    // sent until the start request.
    s.image = image;
    s.blocksSent = 0;
    s.mode = SerialState::Mode::AwaitStart;
}

void Emulator::sendNextBlock() {
    SerialState& s = *serial_;
    // Rounded up, so a last partial block counts: 2 × kBlockData + 1 bytes take 3 blocks.
    const std::size_t blocks = (s.image.size() + kBlockData - 1) / kBlockData;
    // Faults are checked before each block: unplugAfterBlocks = 2 vanishes when the third block is
    // due, and silentAfterBlocks stops answering at that point, leaving the mode Sending.
    if (static_cast<int>(s.blocksSent) == options_.faults.unplugAfterBlocks) {
        log("vanishing in the middle of a download");
        unplug();
        return;
    }
    if (static_cast<int>(s.blocksSent) == options_.faults.silentAfterBlocks) {
        return;
    }
    // Once every block has gone, the next ACK gets EOT.
    if (s.blocksSent >= blocks) {
        queueSerial({kEot});
        s.mode = SerialState::Mode::Ended;
        return;
    }
    const auto data = std::span(s.image).subspan(
        s.blocksSent * kBlockData,
        std::min(kBlockData, s.image.size() - s.blocksSent * kBlockData));
    ++s.blocksSent;
    // Block numbers start at 1 and wrap modulo 256 through the cast.
    queueSerial(deviceBlock(static_cast<std::uint8_t>(s.blocksSent), data));
}

void Emulator::finishUpload() {
    SerialState& s = *serial_;
    const fs::path folder = fs::path(drivePath()) / "GPSDATA";
    if (s.upload == SentenceKind::UploadPlan) {
        // Each flash block of the 0x10000-byte plan region is erased, then at most 0x10000 bytes
        // of what arrived are written from its start.
        for (std::uint32_t block = 0; block < 0x10000; block += NorFlash::kBlockSize) {
            flash_.erase(kPlanAddress + block);
        }
        flash_.write(
            kPlanAddress,
            std::span(s.received).first(std::min<std::size_t>(s.received.size(), 0x10000)));
        log("plan upload stored, " + std::to_string(s.received.size()) + " bytes");
    } else {
        // Records come as 16 bytes, or 24 with altitudes; the region keeps 16.
        const std::size_t size = s.received.size() > 7 && s.received[7] == 0xEF ? 24 : 16;
        std::vector<std::uint8_t> records;
        std::size_t count = 0;
        for (std::size_t at = 0;
             at + size <= s.received.size() && s.received[at] < 201 && count < 50;
             at += size, ++count) {
            records.insert(records.end(), s.received.begin() + static_cast<long>(at),
                           s.received.begin() + static_cast<long>(at + 16));
            // Only the first 16 bytes of each record are kept, with byte 7 set to 0xFF.
            records[records.size() - 9] = 0xFF;
        }
        const std::vector<std::uint8_t> region = poiRegionOfRecords(records);
        flash_.erase(kPoiAddress);
        flash_.write(kPoiAddress, region);
        log("POI upload stored, " + std::to_string(count) + " POIs");
    }
    // Saved at once, not when a USB client leaves.
    flashChanged_ = true;
    syncAfterWrites();
    s.mode = SerialState::Mode::Sentences;
}

void Emulator::pumpSerialOutput() {
    SerialState& s = *serial_;
    const auto now = Clock::now();
    // With nothing queued the clock and credit restart, so idle time never earns a burst later.
    if (ptyMaster_ < 0 || s.output.empty()) {
        s.lastPump = now;
        s.credit = 0;
        return;
    }
    // Ten bits a byte on an 8N1 line.
    s.credit += std::chrono::duration<double>(now - s.lastPump).count() * baudRate() / 10.0;
    s.lastPump = now;
    // Without pace, everything queued is written at once.
    std::size_t count = options_.pace ? static_cast<std::size_t>(s.credit) : s.output.size();
    count = std::min(count, s.output.size());
    if (count == 0) {
        return;
    }
    std::vector<std::uint8_t> chunk(s.output.begin(), s.output.begin() + static_cast<long>(count));
    // A short write on the non-blocking master leaves the rest queued, and only the bytes written
    // spend credit.
    const ssize_t written = write(ptyMaster_, chunk.data(), chunk.size());
    if (written > 0) {
        s.output.erase(s.output.begin(), s.output.begin() + written);
        s.credit -= static_cast<double>(written);
    }
}

}  // namespace tramor::sim
