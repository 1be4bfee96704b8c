// The serial link over real pseudo terminals: against the emulator, at its
// paced baud rates where the line's speed or silence matters, and against
// lrzsz's XMODEM as an independent peer.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "fixtures/device_content.h"
#include "form/doubles/counting_pump.h"
#include "form/doubles/fake_modules.h"
#include "form/doubles/listed_volumes.h"
#include "form/doubles/scripted_dialogs.h"
#include "form/doubles/scripted_port.h"
#include "main_form.h"
#include "platform/serial_lock_file.h"
#include "platform/system_serial_ports.h"
#include "platform/termios_port.h"
#include "records/doubles/pattern_glyphs.h"
#include "support/file_opens.h"
#include "support/ptys.h"
#include "support/running_emulator.h"
#include "support/short_pauses_clock.h"
#include "support/temp_dir.h"
#include "support/test_names.h"
#include "tracks/geodesy.h"

namespace tramor {
namespace {

using testing_support::havePtys;
using testing_support::RunningEmulator;
using testing_support::TempDir;

constexpr std::uint32_t kSeed = 5;
constexpr auto kTick = std::chrono::milliseconds(20);
// The program counts a silent device's time in ticks of its receive timer:
// faster ticks reach the same count sooner.
constexpr auto kQuickTick = std::chrono::milliseconds(5);

bool startsWith(const std::vector<std::uint8_t>& buffer, const std::string& bytes) {
    return bytes.size() <= buffer.size() &&
           std::equal(bytes.begin(), bytes.end(), buffer.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The program on a real serial port, its pauses shortened.
struct SerialProgram {
    explicit SerialProgram(form::SerialPortMap& ports)
        : fm({dialogs, clock, pump, glyphs, modules, volumes, port, ports}) {
        std::vector<std::string> lines(113);
        lines[100] = "caption";
        lines[101] = "not connected";
        fm.memoLanguage.setLines(lines);
        fm.process.linkState = 0x81;
        fm.showPlanLayout(false);
    }

    // Presses a device button and runs the receive timer, a tick every `tick`,
    // until the exchange is over.
    bool exchange(form::Button& button, std::chrono::milliseconds tick = kTick) {
        button.click();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (fm.pbarLoading.visible() && std::chrono::steady_clock::now() < deadline) {
            fm.timerCommRead.fire();
            std::this_thread::sleep_for(tick);
        }
        return fm.serialLink.transferCompleted;
    }

    form::ScriptedDialogs dialogs;
    testing_support::ShortPausesClock clock;
    form::CountingPump pump;
    records::PatternGlyphs glyphs;
    form::FakeModules modules;
    form::ListedVolumes volumes;
    platform::TermiosPort port;
    TfmMain fm;
};

class SerialEmulatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePtys()) {
            GTEST_SKIP() << "no pseudo terminals here";
        }
    }
    // A device whose bytes leave at the line's baud rate.
    sim::EmulatorOptions options() const {
        sim::EmulatorOptions o;
        o.deviceDir = dir.file("devices");
        o.usb = false;
        o.drive = false;
        o.planFormat = 1;
        o.seed = kSeed;
        return o;
    }
    // A device that sends at once, for the tests about what is carried, not how fast.
    sim::EmulatorOptions unpaced() const {
        sim::EmulatorOptions o = options();
        o.pace = false;
        return o;
    }
    // An unpaced device that refuses the first block of each upload `times` times.
    sim::EmulatorOptions refusingFirstBlock(int times) const {
        sim::EmulatorOptions o = unpaced();
        o.faults.nakUploadBlock = 1;
        o.faults.nakUploadTimes = times;
        return o;
    }

    TempDir dir;
};

double metresBetween(double lat1, double lng1, double lat2, double lng2) {
    const double r = tracks::radiansPerDegree;
    return tracks::GreatCircleKm(lat1 * r, lng1 * r, lat2 * r, lng2 * r) * 1000;
}

TEST_F(SerialEmulatorTest, TheLoggerDumpGivesTheTracksTheDeviceLogged) {
    RunningEmulator emulator(unpaced());
    platform::SystemSerialPorts ports(dir.file("devices"));
    SerialProgram program(ports);
    int downloads = 0;
    program.fm.onTracksDownloaded = [&downloads] { ++downloads; };
    ASSERT_TRUE(program.exchange(program.fm.btnDownloadFrTramor));
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(downloads, 1);

    const sim::DeviceContent content = sim::generateContent(kSeed, 1);
    const auto& ws = program.fm.trackWorkspace;
    ASSERT_EQ(ws.trackCount, static_cast<int>(content.tracks.size()));
    for (std::size_t t = 0; t < content.tracks.size(); ++t) {
        const auto& points = content.tracks[t].points;
        const tracks::TrackInfo& info = ws.trackInfos[t];
        ASSERT_EQ(info.pointCount, static_cast<int>(points.size()));
        const int first = info.firstRow;
        const int last = first + info.pointCount - 1;
        for (const auto& [row, point] :
             {std::pair{first, points.front()}, std::pair{last, points.back()}}) {
            const double lat = std::stod(ws.trackStore.cell(1, row));
            const double lng = std::stod(ws.trackStore.cell(2, row));
            // Whole metres in earth-centred coordinates, shown to five decimals.
            EXPECT_LT(metresBetween(lat, lng, point.latitude, point.longitude), 1.0)
                << "track " << t << " row " << row;
        }
    }
}

// How often the device refuses the first block of each upload before it takes it.
class SerialRoundTripTest : public SerialEmulatorTest, public ::testing::WithParamInterface<int> {};

// 18 POIs and a single plan fit one block each: a refused block is the last.
TEST_P(SerialRoundTripTest, PlansAndPoisComeBackAsTheyWereUploaded) {
    RunningEmulator emulator(refusingFirstBlock(GetParam()));
    platform::SystemSerialPorts ports(dir.file("devices"));
    {
        SerialProgram program(ports);
        ASSERT_TRUE(program.exchange(program.fm.btnLoadPlan));
        ASSERT_TRUE(program.exchange(program.fm.btnLoadPOI));
        program.fm.gridPlan.setCell(1, 1, "12.34567");
        program.fm.gridPoi.setCell(2, 1, "98.76543");
        ASSERT_TRUE(program.exchange(program.fm.btnStorePlan));
        ASSERT_TRUE(program.exchange(program.fm.btnStorePoi));
        // The uploaded plan is kept on the device: downloading it asks nothing.
        ASSERT_TRUE(program.exchange(program.fm.btnLoadPlan));
        EXPECT_TRUE(program.dialogs.messages.empty());
    }
    SerialProgram again(ports);
    ASSERT_TRUE(again.exchange(again.fm.btnLoadPlan));
    ASSERT_TRUE(again.exchange(again.fm.btnLoadPOI));
    EXPECT_EQ(again.fm.gridPlan.cell(1, 1), "12.34567");
    EXPECT_EQ(again.fm.gridPoi.cell(2, 1), "98.76543");
    EXPECT_EQ(again.fm.pois.poiCount, static_cast<int>(sim::generateContent(kSeed, 1).pois.size()));
}

INSTANTIATE_TEST_SUITE_P(Refusals, SerialRoundTripTest, ::testing::Values(0, 2),
                         [](const auto& info) {
                             return "Refused" + std::to_string(info.param) + "Times";
                         });

TEST_F(SerialEmulatorTest, MorePoisThanTheSerialLinkKeepsAreNotCutButRefused) {
    RunningEmulator emulator(unpaced());
    platform::SystemSerialPorts ports(dir.file("devices"));
    int held = 0;
    {
        SerialProgram program(ports);
        ASSERT_TRUE(program.exchange(program.fm.btnLoadPOI));
        held = program.fm.pois.poiCount;
        for (int row = held + 1; row <= 40; ++row) {
            program.fm.gridPoi.copyRowFrom(program.fm.gridPoi, (row - 1) % held + 1, row);
        }
        program.fm.pois.poiCount = 40;
        program.exchange(program.fm.btnStorePoi);
        ASSERT_EQ(program.dialogs.messages.size(), 1u);
        EXPECT_NE(program.dialogs.messages[0].text.find("at most 30 POIs"), std::string::npos);
    }
    SerialProgram again(ports);
    ASSERT_TRUE(again.exchange(again.fm.btnLoadPOI));
    EXPECT_EQ(again.fm.pois.poiCount, held);
}

TEST_F(SerialEmulatorTest, LineNoiseBeforeTheRepliesDoesNotMatter) {
    sim::EmulatorOptions o = options();
    o.faults.lineNoise = true;
    RunningEmulator emulator(o);
    platform::SystemSerialPorts ports(dir.file("devices"));
    SerialProgram program(ports);
    ASSERT_TRUE(program.exchange(program.fm.btnLoadPOI));
    EXPECT_GT(program.fm.pois.poiCount, 0);
}

TEST_F(SerialEmulatorTest, ASilentDeviceEndsInAResetWithoutAMessage) {
    sim::EmulatorOptions o = options();
    o.faults.silentAfterBlocks = 0;
    RunningEmulator emulator(o);
    platform::SystemSerialPorts ports(dir.file("devices"));
    SerialProgram program(ports);
    EXPECT_FALSE(program.exchange(program.fm.btnLoadPOI, kQuickTick));
    EXPECT_TRUE(program.dialogs.messages.empty());
    EXPECT_EQ(program.fm.pois.poiCount, 0);
    EXPECT_TRUE(program.fm.btnLoadPOI.enabled());
}

TEST_F(SerialEmulatorTest, ABlockTheDeviceKeepsRefusingFailsTheUploadAndSpoilsNothing) {
    RunningEmulator emulator(refusingFirstBlock(1000));
    platform::SystemSerialPorts ports(dir.file("devices"));
    SerialProgram program(ports);
    ASSERT_TRUE(program.exchange(program.fm.btnLoadPOI));
    const std::string held = program.fm.gridPoi.cell(2, 1);
    program.fm.gridPoi.setCell(2, 1, "98.76543");
    EXPECT_FALSE(program.exchange(program.fm.btnStorePoi));
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_NE(program.dialogs.messages[0].text.find("refused block 1"), std::string::npos);
    EXPECT_TRUE(program.fm.btnStorePoi.enabled());

    SerialProgram again(ports);
    ASSERT_TRUE(again.exchange(again.fm.btnLoadPOI));
    EXPECT_EQ(again.fm.pois.poiCount, static_cast<int>(sim::generateContent(kSeed, 1).pois.size()));
    EXPECT_EQ(again.fm.gridPoi.cell(2, 1), held);
}

TEST_F(SerialEmulatorTest, AMultiPlanDeviceServesItsFirstPlan) {
    sim::EmulatorOptions o = options();
    o.planFormat = 2;
    RunningEmulator emulator(o);
    platform::SystemSerialPorts ports(dir.file("devices"));
    SerialProgram program(ports);
    ASSERT_TRUE(program.exchange(program.fm.btnLoadPlan));
    EXPECT_TRUE(program.dialogs.messages.empty());

    const sim::FixturePlan first = sim::generateContent(kSeed, 2).plans.at(0);
    const std::vector<std::string> names = {"Start", "Bridge", "Hut", "Summit", "山顶", "桥"};
    ASSERT_EQ(program.fm.plans.planPointCount, static_cast<int>(first.points.size()));
    ASSERT_EQ(names.size(), first.points.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        EXPECT_EQ(program.fm.gridPlan.cell(0, row), names[i]);
        EXPECT_NEAR(std::stod(program.fm.gridPlan.cell(1, row)), first.points[i].latitude, 1e-5);
        EXPECT_NEAR(std::stod(program.fm.gridPlan.cell(2, row)), first.points[i].longitude, 1e-5);
    }
}

// Two programs on one port: the second is told, instead of both failing.
TEST_F(SerialEmulatorTest, ASecondProgramOnThePortIsToldItIsInUse) {
    RunningEmulator emulator(options());
    platform::SystemSerialPorts ports(dir.file("devices"));
    platform::TermiosPort other;
    other.setPortName(emulator.device().serialPath());
    other.setActive(true);
    ASSERT_TRUE(other.active());

    SerialProgram program(ports);
    EXPECT_FALSE(program.exchange(program.fm.btnLoadPOI, kQuickTick));
    ASSERT_EQ(program.dialogs.messages.size(), 1u);
    EXPECT_EQ(program.dialogs.messages[0].text, "the serial port is in use by another program");
    EXPECT_TRUE(program.fm.btnLoadPOI.enabled());

    other.setActive(false);
    ASSERT_TRUE(program.exchange(program.fm.btnLoadPOI));
    EXPECT_EQ(program.fm.pois.poiCount,
              static_cast<int>(sim::generateContent(kSeed, 1).pois.size()));
}

// A pseudo terminal as the port, and a lock folder of the test's own.
class PortLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePtys()) {
            GTEST_SKIP() << "no pseudo terminals here";
        }
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        device = ttyname(slave_);
        lockFile = dir.file(platform::lockFileName(device));
    }
    void TearDown() override {
        close(master_);
        close(slave_);
    }
    // The lock file's text for `pid`, as serial programs write it.
    static std::string lockText(long pid) {
        char text[16];
        std::snprintf(text, sizeof text, "%10ld\n", pid);
        return text;
    }

    TempDir dir;
    std::string device;
    std::string lockFile;

  private:
    int master_ = -1;
    int slave_ = -1;
};

// What the lock folder holds for the port before it is opened.
enum class Holder { Nobody, RunningProcess, GoneProcess, HalfWrittenLongAgo };

struct LockCase {
    const char* name;
    Holder holder;
    bool opens;
};

class PortLockCaseTest : public PortLockTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(PortLockCaseTest, ALiveHolderKeepsThePortAndAGoneOneDoesNot) {
    const LockCase& lock = GetParam();
    pid_t sleeper = -1;
    if (lock.holder == Holder::RunningProcess || lock.holder == Holder::GoneProcess) {
        sleeper = fork();
        if (sleeper == 0) {
            pause();
            _exit(0);
        }
        dir.write(platform::lockFileName(device), lockText(sleeper));
    }
    if (lock.holder == Holder::GoneProcess) {
        kill(sleeper, SIGKILL);
        waitpid(sleeper, nullptr, 0);
    }
    if (lock.holder == Holder::HalfWrittenLongAgo) {
        dir.write(platform::lockFileName(device), "");
        std::filesystem::last_write_time(
            lockFile, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    }
    const std::string before = TempDir::read(lockFile);

    platform::TermiosPort port(dir.file(""));
    port.setPortName(device);
    port.setActive(true);
    EXPECT_EQ(port.active(), lock.opens);
    EXPECT_EQ(port.heldByAnother(), !lock.opens);
    EXPECT_EQ(TempDir::read(lockFile), lock.opens ? lockText(getpid()) : before);
    port.setActive(false);
    EXPECT_EQ(std::filesystem::exists(lockFile), !lock.opens);

    if (lock.holder == Holder::RunningProcess) {
        kill(sleeper, SIGKILL);
        waitpid(sleeper, nullptr, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Holders, PortLockCaseTest,
    ::testing::Values(LockCase{"Nobody", Holder::Nobody, true},
                      LockCase{"RunningProcess", Holder::RunningProcess, false},
                      LockCase{"GoneProcess", Holder::GoneProcess, true},
                      LockCase{"HalfWrittenLongAgo", Holder::HalfWrittenLongAgo, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortLockTest, AProgramThatSkipsTheLockFileIsStillKeptOut) {
    platform::TermiosPort first(dir.file(""));
    platform::TermiosPort second(dir.file("no-lock-folder"));
    first.setPortName(device);
    second.setPortName(device);
    first.setActive(true);
    ASSERT_TRUE(first.active());
    second.setActive(true);
    EXPECT_FALSE(second.active());
    EXPECT_TRUE(second.heldByAnother());
    first.setActive(false);
    // Without a lock folder the port still opens.
    second.setActive(true);
    EXPECT_TRUE(second.active());
}

// A port name made to point at something that is not a terminal: serial
// commands must never be written into it, it is not even opened (opening a
// pipe or a device may already do something), and nothing is taken for
// "in use by another program".
class NotATerminalTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NotATerminalTest, IsNeverOpenedAsAPort) {
    TempDir dir;
    const std::string kind = GetParam();
    if (kind == "pipe") {
        ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    }
    const std::string target = kind == "file"     ? dir.write("notes.txt", "mine")
                               : kind == "folder" ? dir.file("")
                               : kind == "pipe"   ? dir.file("pipe")
                                                  : "/dev/null";
    const std::string entry = dir.file("Silabser0");
    std::filesystem::create_symlink(target, entry);
    platform::TermiosPort port(dir.file(""));
    port.setPortName(entry);
    const auto opened = testing_support::openedDuring(target, [&port] {
        // A failed lock elsewhere left this behind; it must not count as the port's.
        errno = EWOULDBLOCK;
        port.setActive(true);
    });
    EXPECT_FALSE(port.active());
    EXPECT_FALSE(port.heldByAnother());
    // /dev/null is opened all the time by everyone.
    if (opened && kind != "character_device") {
        EXPECT_FALSE(*opened);
    }
    const std::uint8_t sentence[] = {'$', 'P', 'O', 'E', 'M', '\r', '\n'};
    port.write(sentence, sizeof sentence);
    if (kind == "file") {
        EXPECT_EQ(TempDir::read(target), "mine");
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file(platform::lockFileName(target))));
}

INSTANTIATE_TEST_SUITE_P(Targets, NotATerminalTest,
                         ::testing::Values("file", "folder", "pipe", "character_device"),
                         [](const auto& info) { return testing_support::caseNameOf(info.param); });

// lrzsz on the other end of a pty, after a few lines that answer the sentence.
class XmodemPeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!havePtys() ||
            std::system("command -v rx >/dev/null && command -v sx >/dev/null") != 0) {
            GTEST_SKIP() << "needs pseudo terminals and lrzsz (rx, sx)";
        }
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
        termios raw{};
        tcgetattr(master_, &raw);
        cfmakeraw(&raw);
        tcsetattr(master_, TCSANOW, &raw);
        ports.ports["\\Device\\Silabser0"] = ttyname(slave_);
    }
    void TearDown() override {
        if (peer_.joinable()) {
            peer_.join();
        }
        close(master_);
        close(slave_);
    }

    // Ends the peer once the program is done with it, whatever it still waits for.
    void stopPeer() { programDone_ = true; }

    // Reads the sentence, answers it with `reply`, then hands the line to `command`.
    void startPeer(const std::string& reply, const std::string& command) {
        peer_ = std::thread([this, reply, command] {
            std::string sentence;
            char c = 0;
            while (sentence.find('\n') == std::string::npos && ::read(master_, &c, 1) == 1) {
                sentence += c;
            }
            const std::string line = "$" + reply + "\r\n";
            EXPECT_EQ(::write(master_, line.data(), line.size()),
                      static_cast<ssize_t>(line.size()));
            // The device takes a moment to switch speed before it speaks again;
            // the program drops what arrives while it switches.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            runRelayed(command);
        });
    }

    // Runs `command` on pipes whose bytes are carried to and from the pty.
    // On the pty itself lrzsz would restore its terminal modes on exit and so
    // flush its own last answer before the program had read it.
    void runRelayed(const std::string& command) const {
        int toPeer[2];
        int fromPeer[2];
        ASSERT_EQ(pipe(toPeer), 0);
        ASSERT_EQ(pipe(fromPeer), 0);
        const pid_t child = fork();
        if (child == 0) {
            // A group of its own, so that stopping the peer reaches the shell's children.
            setpgid(0, 0);
            dup2(toPeer[0], 0);
            dup2(fromPeer[1], 1);
            for (int fd : {toPeer[0], toPeer[1], fromPeer[0], fromPeer[1]}) {
                close(fd);
            }
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toPeer[0]);
        close(fromPeer[1]);
        relay(fromPeer[0], toPeer[1]);
        kill(-child, SIGTERM);
        close(toPeer[1]);
        close(fromPeer[0]);
        int status = 0;
        waitpid(child, &status, 0);
    }

    // Carries bytes both ways until the peer closes its output or is stopped.
    void relay(int fromPeer, int toPeer) const {
        char buffer[4096];
        while (!programDone_) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {fromPeer, POLLIN, 0}};
            if (poll(fds, 2, 100) < 0) {
                return;
            }
            if ((fds[0].revents & POLLIN) != 0) {
                const ssize_t n = ::read(master_, buffer, sizeof buffer);
                if (n > 0 && ::write(toPeer, buffer, static_cast<std::size_t>(n)) != n) {
                    return;
                }
            }
            if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
                const ssize_t n = ::read(fromPeer, buffer, sizeof buffer);
                if (n <= 0 || ::write(master_, buffer, static_cast<std::size_t>(n)) != n) {
                    return;
                }
            }
        }
    }

    form::ListedSerialPorts ports;
    TempDir dir;

  private:
    int master_ = -1;
    int slave_ = -1;
    std::atomic<bool> programDone_{false};
    std::thread peer_;
};

TEST_F(XmodemPeerTest, APlanUploadArrivesWholeAtRx) {
    SerialProgram program(ports);
    program.fm.gridPlan.setCell(0, 1, "Start");
    program.fm.gridPlan.setCell(1, 1, "47.37690");
    program.fm.gridPlan.setCell(2, 1, "8.54170");
    program.fm.gridPlan.setCell(0, 2, "End");
    program.fm.gridPlan.setCell(1, 2, "47.40000");
    program.fm.gridPlan.setCell(2, 2, "8.60000");
    program.fm.plans.planPointCount = 2;
    const std::string received = dir.file("plan.bin");
    // 20 bytes with its "$" and line end, as a plan upload's reply is.
    // rx takes names in its own folder only.
    startPeer("POEM200,12345678*", "cd " + dir.file("") + " && timeout 20 rx -q plan.bin");
    ASSERT_TRUE(program.exchange(program.fm.btnStorePlan)) << program.dialogs.messages.size();
    const std::string file = TempDir::read(received);
    const std::uint32_t length = program.fm.process.deviceDataLength;
    ASSERT_GE(file.size(), length);
    EXPECT_TRUE(startsWith(program.fm.process.DeviceBuffer, file.substr(0, length)));
}

TEST_F(XmodemPeerTest, ADownloadFromSxFillsTheBuffer) {
    // Whole 1024-byte blocks: lrzsz sends a shorter tail in 128-byte blocks,
    // which the device never does.
    std::string image(3072, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 13 + 1);
    }
    const std::string sent = dir.write("image.bin", image);
    SerialProgram program(ports);
    startPeer("POEM200,12345*", "timeout 8 sx -k -q " + sent);
    program.exchange(program.fm.btnLoadPOI);
    // sx would wait out its time for an answer to its end of transfer, which the
    // program never gives.
    stopPeer();
    EXPECT_EQ(program.fm.process.deviceDataLength, image.size());
    EXPECT_TRUE(startsWith(program.fm.process.DeviceBuffer, image));
}

}  // namespace
}  // namespace tramor
