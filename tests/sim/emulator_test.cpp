// The emulator's own behaviour that the program's link tests rely on.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "device/emulator.h"
#include "device/serial_protocol.h"
#include "device/vendor_commands.h"
#include "fixtures/logger_dump_writer.h"
#include "support/running_emulator.h"
#include "support/temp_dir.h"
#include "support/test_names.h"

namespace tramor::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing_support::RunningEmulator;

// Reads until count bytes have arrived, polling with whatever is left of one overall deadline, so
// several short reads together still share the single timeout. It returns false on timeout, poll
// error, end of file or read error, and out may then be partly filled.
bool readExactly(int fd, std::uint8_t* out, std::size_t count, int timeoutMs = 5000) {
    std::size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < count) {
        pollfd entry{fd, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // left is recomputed on each pass. Once the deadline has passed, the function returns
        // false without polling again.
        if (left <= 0 || poll(&entry, 1, static_cast<int>(left)) <= 0) {
            return false;
        }
        const ssize_t n = read(fd, out + got, count - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A stream connection to the emulator's USB socket. Each command is a wrapper followed by any
// data, and the reply is one status byte and then any answer.
class UsbClient {
  public:
    explicit UsbClient(const std::string& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // A failed connect only leaves connected_ false, so tests must check connected() before
        // sending.
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~UsbClient() { close(fd_); }
    bool connected() const { return connected_; }

    // Sends a command; returns the data of a successful command, or nothing.
    std::optional<Bytes> command(Operation operation, std::uint32_t address, std::uint32_t count,
                                 const Bytes& data = {}) {
        // The wrapper and its data go out in one write, and a short write counts as failure.
        auto wrapper = makeWrapper(operation, address, count);
        Bytes message(wrapper.begin(), wrapper.end());
        message.insert(message.end(), data.begin(), data.end());
        if (write(fd_, message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
            return std::nullopt;
        }
        // Any status other than 0 means the command failed, and no data is read after it.
        std::uint8_t status = 1;
        if (!readExactly(fd_, &status, 1) || status != 0) {
            return std::nullopt;
        }
        // Identify answers 11 bytes, the length of the device name the tests expect. Read answers
        // count bytes, and Erase and Write answer nothing.
        const std::size_t expected =
            operation == Operation::Identify ? 11 : (operation == Operation::Read ? count : 0);
        Bytes answer(expected);
        if (expected > 0 && !readExactly(fd_, answer.data(), expected)) {
            return std::nullopt;
        }
        return answer;
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

// The emulator's serial port, opened as a terminal in raw mode. It starts at 9600 baud, as the
// sentences are sent.
class SerialClient {
  public:
    explicit SerialClient(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        setBaud(9600);
    }
    ~SerialClient() { close(fd_); }
    void setBaud(int baud) {
        termios settings{};
        tcgetattr(fd_, &settings);
        cfmakeraw(&settings);
        // Only 115200 and 9600 are supported; any other value falls back to 9600.
        cfsetspeed(&settings, baud == 115200 ? B115200 : B9600);
        tcsetattr(fd_, TCSANOW, &settings);
    }
    void send(const Bytes& bytes) {
        // An ASSERT is allowed here because send returns void. It ends only send itself, so
        // callers go on after a failed write.
        ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void send(const std::string& text) { send(Bytes(text.begin(), text.end())); }
    std::optional<Bytes> receive(std::size_t count, int timeoutMs = 5000) {
        Bytes bytes(count);
        if (!readExactly(fd_, bytes.data(), count, timeoutMs)) {
            return std::nullopt;
        }
        return bytes;
    }
    bool open() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

class EmulatorTest : public ::testing::Test {
  protected:
    // A test skipped in SetUp runs no body, so the tests below never open a serial path that
    // cannot exist.
    void SetUp() override {
        // The serial port is a pseudo terminal; a system without them cannot offer one.
        const int pty = posix_openpt(O_RDWR | O_NOCTTY);
        if (pty < 0) {
            GTEST_SKIP() << "this system has no pseudo terminals (/dev/pts)";
        }
        close(pty);
    }
    EmulatorOptions options() {
        EmulatorOptions o;
        o.deviceDir = dir.file("devices");
        // With pacing off, serial bytes are not delayed to the baud rate. Only
        // SerialBytesArePacedAtTheBaudRate turns it back on.
        o.pace = false;
        return o;
    }
    testing_support::TempDir dir;
};

TEST_F(EmulatorTest, RegistersEachLinkAndUnplugsCleanly) {
    std::string serialPath;
    {
        RunningEmulator emulator(options());
        const Emulator& device = emulator.device();
        serialPath = device.serialPath();
        EXPECT_TRUE(std::filesystem::is_symlink(device.serialPath()));
        EXPECT_TRUE(std::filesystem::is_socket(device.usbSocketPath()));
        EXPECT_TRUE(std::filesystem::exists(device.drivePath() + "/GPSDATA/TRK0000.trk"));
        EXPECT_TRUE(std::filesystem::exists(device.drivePath() + "/GPSDATA/PLN0000.rte"));
        EXPECT_TRUE(std::filesystem::exists(device.drivePath() + "/GPSDATA/POI0000.wpt"));

        const int control = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, device.controlSocketPath().c_str(),
                     sizeof address.sun_path - 1);
        ASSERT_EQ(connect(control, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // The control socket takes text lines. "unplug\n" is 7 bytes long and is sent without a
        // terminating zero.
        ASSERT_EQ(write(control, "unplug\n", 7), 7);
        close(control);
        // Waits up to 200 × 5 ms = 1 s for the emulator to report itself unplugged.
        for (int i = 0; i < 200 && emulator.device().pluggedIn(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // After unplugging, the serial link must be gone and both drive folders must be left empty.
    EXPECT_FALSE(std::filesystem::exists(serialPath));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("devices/usb/drive")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("devices/drive")));
}

TEST_F(EmulatorTest, UsbCommandsReachTheFlash) {
    auto o = options();
    o.planFormat = 1;
    RunningEmulator emulator(o);
    UsbClient usb(emulator.device().usbSocketPath());
    ASSERT_TRUE(usb.connected());
    const auto name = usb.command(Operation::Identify, 0, 0);
    ASSERT_TRUE(name);
    EXPECT_EQ(std::string(name->begin(), name->end()), "ZEPHIRAUSBD");
    const auto info = usb.command(Operation::Read, 0x301000, 122);
    ASSERT_TRUE(info);
    EXPECT_EQ((*info)[0], 1);

    // Only the first 16384 of these 20000 bytes are written.
    const Bytes data(20000, 0x42);
    EXPECT_TRUE(usb.command(Operation::Erase, 0x340000, 0));
    EXPECT_TRUE(
        usb.command(Operation::Write, 0x340000, 16384, Bytes(data.begin(), data.begin() + 16384)));
    const auto back = usb.command(Operation::Read, 0x340000, 16384);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Bytes(16384, 0x42));
    // Writing over data without an erase only clears bits.
    EXPECT_TRUE(usb.command(Operation::Write, 0x340000, 1, Bytes{0x24}));
    // 0x42 & 0x24 is 0x00. A write without an erase can only clear bits, so the byte reads back as
    // 0x00 and not as 0x24.
    EXPECT_EQ(usb.command(Operation::Read, 0x340000, 1)->at(0), 0x42 & 0x24);
    EXPECT_FALSE(usb.command(Operation::Read, 0x3FFFF0, 0x20));
}

TEST_F(EmulatorTest, TheDriveFollowsWhatUsbWrites) {
    RunningEmulator emulator(options());
    const std::string planFile = emulator.device().drivePath() + "/GPSDATA/PLN0000.rte";
    const auto before = testing_support::TempDir::read(planFile);
    {
        UsbClient usb(emulator.device().usbSocketPath());
        ASSERT_TRUE(usb.command(Operation::Erase, 0x340000, 0));
        ASSERT_TRUE(usb.command(Operation::Write, 0x340000, 4, Bytes{2, 0, 0, 0}));
    }
    std::string after = before;
    // Polls for up to 1 s until the plan file on the drive differs from its earlier content.
    for (int i = 0; i < 200 && after == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        after = testing_support::TempDir::read(planFile);
    }
    ASSERT_EQ(after.size(), 0x20000u);
    EXPECT_TRUE(after != before);
    // Only 4 bytes were written after erasing the block, so byte 4 keeps the erased value.
    EXPECT_EQ(static_cast<unsigned char>(after[4]), 0xFF);  // erased, not rewritten
}

TEST_F(EmulatorTest, TheChosenUsbCommandFails) {
    auto o = options();
    o.faults.failUsbCommand = 2;
    RunningEmulator emulator(o);
    UsbClient usb(emulator.device().usbSocketPath());
    // With failUsbCommand = 2, only the second command fails. The third succeeds again, so the
    // fault is used once.
    EXPECT_TRUE(usb.command(Operation::Read, 0x310000, 512));
    EXPECT_FALSE(usb.command(Operation::Read, 0x310000, 512));
    EXPECT_TRUE(usb.command(Operation::Read, 0x310000, 512));
}

// sentence is what is sent, without its line end. length is the exact length of the single reply
// line. number is the three characters expected right after "$POEM" in that reply.
struct ReplyCase {
    const char* sentence;
    std::size_t length;
    const char* number;
};

class SerialReplyTest : public EmulatorTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(SerialReplyTest, EachSentenceGetsOneLineOfItsLength) {
    const auto& c = GetParam();
    RunningEmulator emulator(options());
    SerialClient serial(emulator.device().serialPath());
    ASSERT_TRUE(serial.open());
    serial.send(std::string(c.sentence) + "\r\n");
    const auto reply = serial.receive(c.length);
    ASSERT_TRUE(reply);
    const std::string line(reply->begin(), reply->end());
    // "$POEM" is 5 characters, and the 3 characters of the number follow it, so 8 characters are
    // compared.
    EXPECT_EQ(line.substr(0, 8), std::string("$POEM") + c.number);
    EXPECT_EQ(line.substr(line.size() - 3), "*\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, SerialReplyTest,
    ::testing::Values(ReplyCase{"$POEM12,14*", 16, "200"}, ReplyCase{"$POEM12,12*", 17, "200"},
                      ReplyCase{"$POEM12,2*", 17, "200"}, ReplyCase{"$POEM12,11*", 20, "200"},
                      ReplyCase{"$POEM12,4*", 16, "200"}, ReplyCase{"$POEM14,0*", 34, "103"},
                      ReplyCase{"$POEM06*", 54, "101"}),
    [](const auto& info) {
        // The leading "$" and the trailing "*" are removed before the sentence becomes a test
        // name, e.g. "$POEM06*" becomes "POEM06".
        const std::string sentence = info.param.sentence;
        return testing_support::testNameOf(sentence.substr(1, sentence.size() - 2));
    });

TEST(SerialProtocol, BlocksCarryTheirNumberAndCrc16) {
    // 0x31C3 is the standard check value of CRC-16/XMODEM over "123456789".
    EXPECT_EQ(crc16Xmodem(Bytes{'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0x31C3);
    const Bytes data(1000, 0x11);
    const Bytes block = deviceBlock(3, data);
    // A block holds STX, the block number, its complement (255 − 3 = 252), 1024 data bytes and 2
    // CRC bytes, which makes 1029 bytes.
    ASSERT_EQ(block.size(), 1029u);
    EXPECT_EQ(block[0], kStx);
    EXPECT_EQ(block[1], 3);
    EXPECT_EQ(block[2], 252);
    // The 1000 data bytes occupy offsets 3 to 1002, so offset 1003 is the first padding byte.
    EXPECT_EQ(block[1003], 0x1A);  // padding
    // The CRC covers only the 1024 data bytes and is stored high byte first.
    const std::uint16_t crc = crc16Xmodem(std::span(block).subspan(3, 1024));
    EXPECT_EQ(block[1027], crc >> 8);
    EXPECT_EQ(block[1028], crc & 0xFF);
}

TEST_F(EmulatorTest, ATrackDownloadSendsTheLoggerDumpInBlocks) {
    RunningEmulator emulator(options());
    SerialClient serial(emulator.device().serialPath());
    serial.send("$POEM12,14*\r\n");
    // The 16-byte reply must be consumed before the baud rate changes, or it would be read at the
    // wrong speed.
    ASSERT_TRUE(serial.receive(16));
    serial.setBaud(115200);
    // "C" asks the sender for blocks checked by CRC-16.
    serial.send("C");
    Bytes received;
    // number is 8 bits wide, so it wraps at 256 as the block number in the protocol does.
    for (std::uint8_t number = 1;; ++number) {
        const auto first = serial.receive(1);
        ASSERT_TRUE(first);
        if ((*first)[0] == kEot) {
            break;
        }
        ASSERT_EQ((*first)[0], kStx);
        const auto rest = serial.receive(1028);
        ASSERT_TRUE(rest);
        EXPECT_EQ((*rest)[0], number);
        // rest holds the number, the complement, 1024 data bytes and the CRC, so data starts at
        // offset 2.
        received.insert(received.end(), rest->begin() + 2, rest->begin() + 2 + 1024);
        serial.send(Bytes{kAck});
    }
    serial.send(Bytes{kCan});
    // The emulator's default content is expected to match generateContent(1, 2). The last block is
    // padded, so received may be longer, and only its prefix is compared.
    const Bytes expected = encodeLoggerDump(generateContent(1, 2).tracks);
    ASSERT_GE(received.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), received.begin()));
}

TEST_F(EmulatorTest, TheDeviceFallsSilentOrVanishesMidDownloadWhenAsked) {
    for (const bool vanish : {false, true}) {
        auto o = options();
        (vanish ? o.faults.unplugAfterBlocks : o.faults.silentAfterBlocks) = 1;
        RunningEmulator emulator(o);
        SerialClient serial(emulator.device().serialPath());
        serial.send("$POEM12,2*\r\n");
        ASSERT_TRUE(serial.receive(17));
        serial.setBaud(115200);
        serial.send("C");
        ASSERT_TRUE(serial.receive(1029));
        serial.send(Bytes{kAck});
        // After the first block is acknowledged, no byte may arrive within 300 ms in either mode.
        EXPECT_FALSE(serial.receive(1, 300));
        for (int i = 0; i < 200 && vanish && emulator.device().pluggedIn(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The serial link stays registered when the device only falls silent, and it is gone when
        // the device vanishes.
        EXPECT_EQ(std::filesystem::exists(emulator.device().serialPath()), !vanish);
    }
}

TEST_F(EmulatorTest, AnUploadIsCheckedBlockByBlockAndStored) {
    auto o = options();
    o.faults.nakUploadBlock = 2;
    RunningEmulator emulator(o);
    SerialClient serial(emulator.device().serialPath());
    serial.send("$POEM12,11*\r\n");
    ASSERT_TRUE(serial.receive(20));
    serial.setBaud(115200);
    // Starting with NAK instead of "C" asks for blocks with a one-byte checksum, which is how the
    // lambda below builds them.
    ASSERT_EQ(serial.receive(1)->at(0), kNak);
    auto block = [](std::uint8_t number, std::uint8_t fill, bool damaged) {
        Bytes b{kStx, number, static_cast<std::uint8_t>(255 - number)};
        b.insert(b.end(), 1024, fill);
        // The checksum is the sum of the data bytes mod 256. 1024 equal bytes always add up to a
        // multiple of 256, e.g. 0x21 × 1024 = 33792 ≡ 0, so an intact block carries 0 and a
        // damaged one carries 1.
        b.push_back(static_cast<std::uint8_t>(fill * 1024 % 256 + (damaged ? 1 : 0)));
        return b;
    };
    serial.send(block(1, 0x21, true));
    EXPECT_EQ(serial.receive(1)->at(0), kNak);  // a damaged block is refused
    serial.send(block(1, 0x21, false));
    EXPECT_EQ(serial.receive(1)->at(0), kAck);
    serial.send(block(2, 0x22, false));
    EXPECT_EQ(serial.receive(1)->at(0), kNak);  // the fault refuses block 2 once
    serial.send(block(2, 0x22, false));
    EXPECT_EQ(serial.receive(1)->at(0), kAck);
    serial.send(Bytes{kEot});
    EXPECT_EQ(serial.receive(1)->at(0), kAck);
    // The upload is stored after the final ACK, so the test waits briefly before it reads the
    // flash.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto flash = emulator.device().flash().bytes();
    EXPECT_EQ(flash[0x340000], 0x21);
    EXPECT_EQ(flash[0x340000 + 1024], 0x22);
}

TEST_F(EmulatorTest, SerialBytesArePacedAtTheBaudRate) {
    auto o = options();
    o.pace = true;
    RunningEmulator emulator(o);
    SerialClient serial(emulator.device().serialPath());
    const auto start = std::chrono::steady_clock::now();
    serial.send("$POEM06*\r\n");
    ASSERT_TRUE(serial.receive(54));
    // 54 bytes of 10 bits each at 9600 baud take 56 ms, and 50 ms leaves room for timer slack.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 54 bytes of 10 bits at 9600 baud take 56 ms.
    EXPECT_GE(elapsed, std::chrono::milliseconds(50));
}

}  // namespace
}  // namespace tramor::sim
