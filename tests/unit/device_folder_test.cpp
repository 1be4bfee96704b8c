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
        common::EntryOwner owner{
            pid,
            start,
            {{"serial/Silabser0", terminal.path}, {"usb/drive/fake.sock", ""}, {"drive/fake", ""}}};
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

// What another local user could have done to the folder before it is used,
// or what an earlier emulator left (a folder others may read but not write).
struct FolderFault {
    const char* name;
    mode_t mode;
    uid_t owner;  // 0: this user
    bool trusted;
    bool emulatorPlugsIn;  // narrowing the folder to this user first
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

    // An emulator registers in it only when no one else can write there (it
    // then closes the folder to others), else says why.
    // Its own subfolders as an earlier emulator made them.
    ASSERT_EQ(chmod((folder.path + "/serial").c_str(), 0755), 0);
    sim::EmulatorOptions options;
    options.deviceDir = folder.path;
    options.serial = false;
    sim::Emulator device(options);
    std::string error;
    EXPECT_EQ(device.plugIn(error), fault.emulatorPlugsIn);
    if (fault.emulatorPlugsIn) {
        EXPECT_EQ(fs::status(folder.path).permissions(), fs::perms::owner_all);
        EXPECT_EQ(fs::status(folder.path + "/serial").permissions(), fs::perms::owner_all);
    } else {
        EXPECT_NE(error.find(folder.path), std::string::npos) << error;
        EXPECT_EQ(fs::status(folder.path).permissions(), static_cast<fs::perms>(fault.mode));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, DeviceFolderFaultTest,
                         ::testing::Values(FolderFault{"Private", 0700, 0, true, true},
                                           FolderFault{"OpenToAll", 0777, 0, false, false},
                                           FolderFault{"ReadableByAll", 0755, 0, false, true},
                                           FolderFault{"ReadableByTheGroup", 0750, 0, false, true},
                                           FolderFault{"OpenToTheGroup", 0770, 0, false, false},
                                           FolderFault{"WritableByOthers", 0703, 0, false, false},
                                           FolderFault{"OfAnotherUser", 0700, kOtherUser, false,
                                                       false}),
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
    ASSERT_TRUE(fs::exists(devices + "/usb/drive/killed.sock"));
    // None of what it left is taken for a device: a save there would be
    // reported as a save to the device.
    EXPECT_EQ(platform::SystemSerialPorts(devices, dir.file("no-ttys")).read()->size(), 0u);
    EXPECT_TRUE(platform::SystemVolumes(devices, dir.file("no-mounts"), dir.file("no-block"))
                    .list()
                    .empty());
    EXPECT_TRUE(devlink::os::EmulatedDeviceOs(devices).listDrives().empty());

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

// An owner record damaged or written by hand, of an emulator that is gone:
// the next emulator's cleanup removes only entries inside the entry folders.
struct DamagedEntry {
    const char* name;
    const char* path;
    bool absolute;  // `path` then names a place beside the device folder
};

class DamagedOwnerRecordTest : public ::testing::TestWithParam<DamagedEntry> {};

TEST_P(DamagedOwnerRecordTest, RemovesNothingOutsideTheEntryFolders) {
    const DamagedEntry& damaged = GetParam();
    TempDir dir;
    const std::string devices = dir.file("devices");
    for (const char* folder : {"drive/kept", "owners", "keep/inner"}) {
        fs::create_directories(fs::path(devices) / folder);
    }
    fs::permissions(devices, fs::perms::owner_all);
    const std::string victim = dir.write("victim", "mine");
    fs::create_directory(dir.file("home"));
    const pid_t gone = fork();
    if (gone == 0) {
        _exit(0);
    }
    waitpid(gone, nullptr, 0);
    const std::string named = damaged.absolute ? dir.file(damaged.path) : damaged.path;
    std::ofstream(fs::path(devices) / "owners" / "damaged")
        << common::ownerRecordText({gone, "", {{named, ""}}});

    sim::EmulatorOptions options;
    options.deviceDir = devices;
    options.serial = false;
    sim::Emulator next(options);
    std::string error;
    ASSERT_TRUE(next.plugIn(error)) << error;
    EXPECT_FALSE(fs::exists(fs::path(devices) / "owners" / "damaged"));
    EXPECT_EQ(TempDir::read(victim), "mine");
    EXPECT_TRUE(fs::is_directory(dir.file("home")));
    EXPECT_TRUE(fs::is_directory(devices + "/drive/kept"));
    EXPECT_TRUE(fs::is_directory(devices + "/keep/inner"));
}

INSTANTIATE_TEST_SUITE_P(Paths, DamagedOwnerRecordTest,
                         ::testing::Values(DamagedEntry{"AbsoluteFolder", "home", true},
                                           DamagedEntry{"AbsoluteFile", "victim", true},
                                           DamagedEntry{"Climbing", "drive/../../victim", false},
                                           DamagedEntry{"AWholeEntryFolder", "drive", false},
                                           DamagedEntry{"Dotted", "drive/./kept", false},
                                           DamagedEntry{"OutsideTheEntryFolders", "keep/inner",
                                                        false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tramor
