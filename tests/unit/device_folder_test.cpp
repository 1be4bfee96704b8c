// The device folder against other local users: a folder someone else can
// write to, and entries left behind by an emulator that is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "device/emulator.h"
#include "device_dir.h"
#include "device_owner.h"
#include "os/emulated_device_os.h"
#include "platform/system_serial_ports.h"
#include "platform/system_volumes.h"
#include "support/ptys.h"
#include "support/temp_dir.h"

namespace tramor {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

constexpr uid_t kOtherUser = 65534;

// A pseudo terminal standing in for a serial line, open for the test's life.
struct Terminal {
    Terminal() {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
            path = ttyname(slave);
        }
    }
    ~Terminal() {
        close(master);
        close(slave);
    }
    int master = -1;
    int slave = -1;
    std::string path;
};

// A device folder holding one of each entry, as an emulator registers them:
// a serial port owned by a running process (this one), a USB socket and a drive.
struct PlantedFolder {
    explicit PlantedFolder(const std::string& root) : path(root) {
        for (const char* folder : {"serial", "usb/drive", "drive/fake/GPSDATA", "owners"}) {
            fs::create_directories(fs::path(path) / folder);
        }
        fs::create_symlink(terminal.path, fs::path(path) / "serial" / "Silabser0");
        std::ofstream(fs::path(path) / "usb" / "drive" / "fake.sock") << "";
        record(getpid(), common::processStart(getpid()));
    }
    void record(long pid, const std::string& start) const {
        common::EntryOwner owner{pid, start, {{"serial/Silabser0", terminal.path}}};
        std::ofstream(fs::path(path) / "owners" / "fake") << common::ownerRecordText(owner);
    }

    std::size_t serialPorts() const {
        platform::SystemSerialPorts ports(path, dir.file("no-ttys"));
        return ports.read()->size();
    }
    std::size_t drives() const {
        std::size_t count = 0;
        for (const auto& volume :
             platform::SystemVolumes(path, dir.file("no-mounts"), dir.file("no-block")).list()) {
            count += volume.root.rfind(path, 0) == 0 ? 1 : 0;
        }
        return count;
    }
    std::size_t usbDrives() const {
        return devlink::os::EmulatedDeviceOs(path).listDrives().size();
    }

    TempDir dir;
    std::string path;
    Terminal terminal;
};

// What another local user could have done to the folder before it is used.
struct FolderFault {
    const char* name;
    mode_t mode;
    uid_t owner;  // 0: this user
    bool trusted;
};

class DeviceFolderFaultTest : public ::testing::TestWithParam<FolderFault> {};

TEST_P(DeviceFolderFaultTest, AFolderOthersCanWriteToRegistersNothing) {
    const FolderFault& fault = GetParam();
    if (!testing_support::havePtys()) {
        GTEST_SKIP() << "no pseudo terminals here";
    }
    if (fault.owner != 0 && geteuid() != 0) {
        GTEST_SKIP() << "handing a folder to another user needs root";
    }
    TempDir dir;
    PlantedFolder folder(dir.file("devices"));
    ASSERT_EQ(chmod(folder.path.c_str(), fault.mode), 0);
    ASSERT_EQ(chown(folder.path.c_str(), fault.owner == 0 ? geteuid() : fault.owner, -1), 0);

    const std::size_t expected = fault.trusted ? 1 : 0;
    EXPECT_EQ(folder.serialPorts(), expected);
    EXPECT_EQ(folder.drives(), expected);
    EXPECT_EQ(folder.usbDrives(), expected);
    EXPECT_EQ(common::deviceFolderProblem(folder.path).empty(), fault.trusted);

    // An emulator does not register in it either, and says why.
    sim::EmulatorOptions options;
    options.deviceDir = folder.path;
    options.serial = false;
    sim::Emulator device(options);
    std::string error;
    EXPECT_EQ(device.plugIn(error), fault.trusted);
    if (!fault.trusted) {
        EXPECT_NE(error.find(folder.path), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFolderFaultTest,
                         ::testing::Values(FolderFault{"Private", 0700, 0, true},
                                           FolderFault{"OpenToAll", 0777, 0, false},
                                           FolderFault{"ReadableByAll", 0755, 0, false},
                                           FolderFault{"OpenToTheGroup", 0770, 0, false},
                                           FolderFault{"OfAnotherUser", 0700, kOtherUser, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceFolder, WithoutARuntimeFolderItIsOneOfThisUsersOwn) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtime = saved != nullptr ? saved : "";
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("TRAMOR_DEVICE_DIR");
    EXPECT_EQ(common::deviceDirectory(), "/tmp/tramor-devices-" + std::to_string(geteuid()));
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
}

TEST(DeviceFolder, TheEmulatorMakesItsFoldersAndFilesPrivate) {
    TempDir dir;
    sim::EmulatorOptions options;
    options.deviceDir = dir.file("runtime/devices");
    options.serial = false;
    sim::Emulator device(options);
    std::string error;
    ASSERT_TRUE(device.plugIn(error)) << error;
    for (const auto& entry : fs::recursive_directory_iterator(options.deviceDir)) {
        const auto mode = entry.symlink_status().permissions();
        EXPECT_EQ(mode & (fs::perms::group_all | fs::perms::others_all), fs::perms::none)
            << entry.path();
    }
    EXPECT_EQ(fs::status(options.deviceDir).permissions(), fs::perms::owner_all);
}

// A serial entry whose emulator is gone may point at a pseudo terminal that
// by now is someone's shell: it is not offered as the device's port.
struct OwnerCase {
    const char* name;
    bool recorded;
    bool ownerRuns;
    bool samePort;
    bool listed;
};

class SerialOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(SerialOwnerTest, OnlyAPortOfARunningEmulatorIsListed) {
    const OwnerCase& owner = GetParam();
    if (!testing_support::havePtys()) {
        GTEST_SKIP() << "no pseudo terminals here";
    }
    TempDir dir;
    PlantedFolder folder(dir.file("devices"));
    fs::permissions(folder.path, fs::perms::owner_all);
    long pid = getpid();
    if (!owner.ownerRuns) {
        pid = fork();
        if (pid == 0) {
            _exit(0);
        }
        waitpid(static_cast<pid_t>(pid), nullptr, 0);
    }
    fs::remove(fs::path(folder.path) / "owners" / "fake");
    if (owner.recorded) {
        folder.record(pid, common::processStart(getpid()));
    }
    if (!owner.samePort) {
        // The entry was pointed elsewhere after the emulator made it.
        const Terminal other;
        fs::remove(fs::path(folder.path) / "serial" / "Silabser0");
        fs::create_symlink(other.path, fs::path(folder.path) / "serial" / "Silabser0");
    }
    EXPECT_EQ(folder.serialPorts(), owner.listed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Owners, SerialOwnerTest,
                         ::testing::Values(OwnerCase{"OfARunningEmulator", true, true, true, true},
                                           OwnerCase{"WithoutARecord", false, true, true, false},
                                           OwnerCase{"OfAGoneEmulator", true, false, true, false},
                                           OwnerCase{"PointedElsewhere", true, true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An emulator killed without unplugging: its entries stay behind until the
// next emulator starts in the folder.
TEST(DeviceFolder, TheNextEmulatorRemovesWhatAKilledOneLeft) {
    if (!testing_support::havePtys()) {
        GTEST_SKIP() << "no pseudo terminals here";
    }
    TempDir dir;
    const std::string devices = dir.file("devices");
    const pid_t child = fork();
    if (child == 0) {
        sim::EmulatorOptions options;
        options.deviceDir = devices;
        options.name = "killed";
        // Never unplugged: the process ends as a killed one does.
        auto* device = new sim::Emulator(options);
        std::string error;
        _exit(device->plugIn(error) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(fs::is_symlink(devices + "/serial/Silabser0"));
    ASSERT_TRUE(fs::exists(devices + "/drive/killed"));
    EXPECT_EQ(platform::SystemSerialPorts(devices, dir.file("no-ttys")).read()->size(), 0u);

    sim::EmulatorOptions options;
    options.deviceDir = devices;
    options.name = "next";
    options.serial = false;
    sim::Emulator next(options);
    std::string error;
    ASSERT_TRUE(next.plugIn(error)) << error;
    EXPECT_FALSE(fs::is_symlink(devices + "/serial/Silabser0"));
    EXPECT_FALSE(fs::exists(devices + "/drive/killed"));
    EXPECT_FALSE(fs::exists(devices + "/usb/drive/killed.sock"));
    EXPECT_FALSE(fs::exists(devices + "/control/killed.sock"));
    EXPECT_FALSE(fs::exists(devices + "/owners/killed"));
    EXPECT_TRUE(fs::exists(devices + "/drive/next"));
}

}  // namespace
}  // namespace tramor
